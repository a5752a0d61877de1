/*
 * Turns the frames of a V4L2 camera into I420 pictures and hands them to a sink on a thread of its
 * own. start_camera_capture starts that thread and blocks on a promise until camera_capture_loop
 * has opened the device or failed; from then on a shared stop flag, set by the CameraCapture
 * destructor before it joins, ends the loop. A device must be configured and its stream opened
 * before the first grab, and a grabbed frame passes through decode_rgb and rgb24_to_i420 on its
 * way to the sink. The test camera needs no device and draws its frames from a counter.
 */
#include "zuna-video/src/linux/camera.hpp"

#include "zuna-video/src/thread.hpp"

#include <fcntl.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>

namespace zuna::video {

using namespace std::chrono_literals;

// "2" and "+2" both give index 2, while a lone "+", "2a" and "4294967296" come back unchanged as
// names, with any plus sign kept.
CameraSelector parse_camera_selector(const std::optional<std::string>& text) {
  if (!text) return uint32_t{0};
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return *text;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return *text;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v is at most UINT32_MAX before the next multiplication and the
    // 64-bit sum cannot wrap, however long the text is.
    if (v > UINT32_MAX) return *text;
  }
  return static_cast<uint32_t>(v);
}

// Searches a lower-case copy but returns the text as it came: "/dev/video0: Permission denied"
// gives "permission: /dev/video0: Permission denied". Text that matches neither group counts as
// not_found, so that kind also covers failures such as an unsupported format.
std::string camera_open_error(const std::string& msg) {
  std::string low = msg;
  std::transform(low.begin(), low.end(), low.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const char* kind = "not_found";
  if (low.find("denied") != std::string::npos || low.find("permission") != std::string::npos)
    kind = "permission";
  else if (low.find("busy") != std::string::npos)
    kind = "busy";
  return std::string(kind) + ": " + msg;
}

CameraCapture::~CameraCapture() {
  // The flag must be set before the join, or the loop would never end. Once the join returns, the
  // sink is not called again, so what it refers to may then be destroyed.
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

// ---- V4L2 ----

namespace {

// Repeats a call that a signal interrupted; any other failure returns -1 with errno intact for the
// caller to read.
int xioctl(int fd, unsigned long req, void* arg) {
  int r;
  do r = ioctl(fd, req, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

// Reads errno when called, so it has to follow the failed call directly, before anything else can
// change errno.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Owns the descriptor: an early error return in open_node closes it through this destructor.
struct V4l2Node {
  int fd = -1;
  std::string card;
  ~V4l2Node() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a node and checks that it captures video by streaming.
std::expected<std::unique_ptr<V4l2Node>, std::string> open_node(const std::string& path) {
  auto node = std::make_unique<V4l2Node>();
  // O_NONBLOCK makes VIDIOC_DQBUF fail with EAGAIN when no buffer is ready, which grab turns into
  // "no frame" instead of blocking past its timeout.
  node->fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (node->fd < 0) return std::unexpected(errno_text(path));
  v4l2_capability cap{};
  if (xioctl(node->fd, VIDIOC_QUERYCAP, &cap) != 0)
    return std::unexpected(path + ": não é um dispositivo de vídeo (" + std::strerror(errno) + ")");
  // capabilities describes the whole device and device_caps just this node, when the driver fills
  // it in. A camera may have a second node for metadata that would pass the test below if the
  // whole device's bits were used.
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
    return std::unexpected(path + ": não é um dispositivo de captura");
  // card is a fixed-size array, so the length is bounded by its size rather than by a terminator
  // alone.
  node->card.assign(reinterpret_cast<const char*>(cap.card),
                    strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
  return node;
}

// The order is the preference: the first entry that the camera also offers wins, whatever order
// the driver lists them in.
constexpr uint32_t kFormats[] = {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_NV12,
                                 V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24};

// Calls go configure, open_stream, then grab and decode_rgb in turn. The destructor also copes
// with a device that stopped partway through this sequence.
class V4l2Device final : public CameraDevice {
 public:
  explicit V4l2Device(std::unique_ptr<V4l2Node> node) : node_(std::move(node)) {}
  ~V4l2Device() override {
    // Streaming stops before the buffers are unmapped, and node_ closes the descriptor only after
    // this body has run, so both the ioctl and the converter still have an open one.
    if (streaming_) {
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(node_->fd, VIDIOC_STREAMOFF, &type);
    }
    for (auto& b : buffers_)
      if (b.first != MAP_FAILED) munmap(b.first, b.second);
    if (convert_) v4lconvert_destroy(convert_);
  }

  std::expected<void, std::string> configure() {
    const int fd = node_->fd;
    // The first offered format of our list, in our order of preference.
    std::vector<uint32_t> offered;
    for (uint32_t i = 0;; ++i) {
      v4l2_fmtdesc d{};
      d.index = i;
      d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      // The driver refuses the first index past its last format, which is what ends the
      // enumeration.
      if (xioctl(fd, VIDIOC_ENUM_FMT, &d) != 0) break;
      offered.push_back(d.pixelformat);
    }
    uint32_t chosen = 0;
    for (uint32_t f : kFormats)
      if (std::find(offered.begin(), offered.end(), f) != offered.end()) {
        chosen = f;
        break;
      }
    if (chosen == 0) return std::unexpected(std::string("nenhum formato de captura suportado"));
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = 1280;
    fmt.fmt.pix.height = 720;
    fmt.fmt.pix.pixelformat = chosen;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(fd, VIDIOC_S_FMT, &fmt) != 0) return std::unexpected(errno_text("VIDIOC_S_FMT"));
    // VIDIOC_S_FMT writes back what the driver really set, which may be another size than 1280 ×
    // 720. grab and decode_rgb take size and format from this copy, not from the request.
    fmt_ = fmt;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Time per frame as a fraction of a second: 1/30.
    parm.parm.capture.timeperframe = {1, 30};
    xioctl(fd, VIDIOC_S_PARM, &parm);  // a camera with a fixed rate refuses; that is fine
    convert_ = v4lconvert_create(fd);
    if (!convert_) return std::unexpected(std::string("v4lconvert_create falhou"));
    return {};
  }

  std::expected<void, std::string> open_stream() override {
    const int fd = node_->fd;
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd, VIDIOC_REQBUFS, &req) != 0) return std::unexpected(errno_text("VIDIOC_REQBUFS"));
    // VIDIOC_REQBUFS updates count to the number the driver granted, so the loop must not assume
    // four.
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (xioctl(fd, VIDIOC_QUERYBUF, &b) != 0) return std::unexpected(errno_text("VIDIOC_QUERYBUF"));
      void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, b.m.offset);
      // Stored before the check, so entry i belongs to driver buffer i; a failed mapping leaves a
      // MAP_FAILED entry that the destructor skips.
      buffers_.emplace_back(p, b.length);
      if (p == MAP_FAILED) return std::unexpected(errno_text("mmap"));
      // The driver fills only queued buffers, so each one is handed over before streaming starts.
      if (xioctl(fd, VIDIOC_QBUF, &b) != 0) return std::unexpected(errno_text("VIDIOC_QBUF"));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_STREAMON, &type) != 0) return std::unexpected(errno_text("VIDIOC_STREAMON"));
    streaming_ = true;
    return {};
  }

  std::string name() const override { return node_->card; }

  // An empty optional means "nothing yet, ask again", as on a timeout, a signal or a buffer that
  // was not ready; an error means that the device failed.
  std::expected<std::optional<GrabbedFrame>, std::string> grab(
      std::chrono::milliseconds timeout) override {
    pollfd p{node_->fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0) {
      if (errno == EINTR) return std::optional<GrabbedFrame>{};
      return std::unexpected(errno_text("poll"));
    }
    if (r == 0) return std::optional<GrabbedFrame>{};
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return std::unexpected(std::string("dispositivo perdido"));
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(node_->fd, VIDIOC_DQBUF, &b) != 0) {
      if (errno == EAGAIN) return std::optional<GrabbedFrame>{};
      return std::unexpected(errno_text("VIDIOC_DQBUF"));
    }
    GrabbedFrame f;
    f.width = fmt_.fmt.pix.width;
    f.height = fmt_.fmt.pix.height;
    f.format = fmt_.fmt.pix.pixelformat;
    if (b.index < buffers_.size()) {
      const auto* src = static_cast<const uint8_t*>(buffers_[b.index].first);
      // The copy is limited to the mapped length even if the driver reports more bytes, and it
      // must be finished before the buffer is queued again, because the driver may then overwrite
      // it.
      f.bytes.assign(src, src + std::min<size_t>(b.bytesused, buffers_[b.index].second));
    }
    xioctl(node_->fd, VIDIOC_QBUF, &b);
    return std::optional<GrabbedFrame>{std::move(f)};
  }

  std::expected<std::vector<uint8_t>, std::string> decode_rgb(const GrabbedFrame& f) override {
    v4l2_format dst = fmt_;
    dst.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    // Rows are packed without padding, matching the stride of width * 3 that the capture loop
    // passes on: at 1280 × 720 a row is 3840 bytes and the picture 2,764,800.
    dst.fmt.pix.bytesperline = f.width * 3;
    dst.fmt.pix.sizeimage = f.width * 3 * f.height;
    std::vector<uint8_t> out(dst.fmt.pix.sizeimage);
    // The source is described by the negotiated format, so f has to be a frame that this device
    // grabbed.
    v4l2_format src = fmt_;
    int n = v4lconvert_convert(convert_, &src, &dst, const_cast<uint8_t*>(f.bytes.data()),
                               static_cast<int>(f.bytes.size()), out.data(),
                               static_cast<int>(out.size()));
    if (n < 0) return std::unexpected(std::string(v4lconvert_get_error_message(convert_)));
    return out;
  }

 private:
  std::unique_ptr<V4l2Node> node_;
  v4l2_format fmt_{};
  v4lconvert_data* convert_ = nullptr;
  std::vector<std::pair<void*, size_t>> buffers_;
  bool streaming_ = false;
};

class V4l2Facility final : public CameraFacility {
 public:
  explicit V4l2Facility(std::string dir) : dir_(std::move(dir)) {}

  // Probes video0 to video63. Gaps in the numbering and nodes that cannot be opened or do not
  // capture are skipped, so the result is a possibly empty list and not an error.
  std::expected<std::vector<CameraDeviceInfo>, std::string> query() override {
    std::vector<CameraDeviceInfo> out;
    for (uint32_t i = 0; i < 64; ++i) {
      const std::string path = node_path(i);
      if (::access(path.c_str(), F_OK) != 0) continue;
      auto node = open_node(path);
      if (!node) continue;
      out.push_back({(*node)->card, path, {}, i});
    }
    return out;
  }

  // An index goes straight to its node, even one beyond the range query probes. A name is looked
  // up through query, whose description field holds the node's path; if several cameras share the
  // name, the highest-numbered one is opened.
  std::expected<std::unique_ptr<CameraDevice>, std::string> open(
      const CameraSelector& selector) override {
    std::string path;
    if (const uint32_t* index = std::get_if<uint32_t>(&selector)) {
      path = node_path(*index);
    } else {
      const std::string& name = std::get<std::string>(selector);
      auto devices = query();
      if (devices) {
        for (const auto& d : *devices)
          if (d.name == name) path = d.description;
      }
      if (path.empty()) return std::unexpected("nenhuma câmera chamada \"" + name + "\"");
    }
    auto node = open_node(path);
    if (!node) return std::unexpected(std::move(node.error()));
    auto dev = std::make_unique<V4l2Device>(std::move(*node));
    if (auto ok = dev->configure(); !ok) return std::unexpected(std::move(ok.error()));
    return dev;
  }

 private:
  std::string node_path(uint32_t i) const { return dir_ + "/video" + std::to_string(i); }
  std::string dir_;
};

// Fulfils reply once on each path, before the first grab, since the starter is blocked on it. The
// sink runs on this thread, so a slow sink delays the next grab.
void camera_capture_loop(std::promise<std::expected<std::string, std::string>> reply,
                         CameraFacility& facility, CameraSelector selector,
                         const std::atomic<bool>& stop, const FrameSink& sink) {
  auto device = facility.open(selector);
  if (!device) {
    reply.set_value(std::unexpected(camera_open_error(device.error())));
    return;
  }
  if (auto ok = (*device)->open_stream(); !ok) {
    reply.set_value(std::unexpected(camera_open_error(ok.error())));
    return;
  }
  reply.set_value((*device)->name());
  while (!stop.load()) {
    auto grabbed = (*device)->grab(kGrabWait);
    if (!grabbed) {
      // An unplugged camera fails every grab at once: wait as long as a grab would.
      std::this_thread::sleep_for(kGrabWait);
      continue;
    }
    if (!*grabbed) continue;
    // Taken before decoding, so the time the conversion needs does not shift the frame's
    // timestamp.
    const Instant captured = std::chrono::steady_clock::now();
    const GrabbedFrame& g = **grabbed;
    auto rgb = (*device)->decode_rgb(g);
    // A frame that cannot be decoded is dropped and capture goes on; no pause is needed because
    // the next grab waits for a new frame.
    if (!rgb) continue;
    I420Frame frame = rgb24_to_i420(g.width, g.height, *rgb, size_t{g.width} * 3);
    sink(std::move(frame), captured);
  }
}

}  // namespace

std::shared_ptr<CameraFacility> v4l2_camera_facility(std::string dev_dir) {
  return std::make_shared<V4l2Facility>(std::move(dev_dir));
}

// A failed query looks the same as having no cameras. A numeric index becomes decimal text, which
// parse_camera_selector turns back into the same index.
std::vector<CameraEntry> list_cameras(CameraFacility& facility) {
  auto devices = facility.query();
  if (!devices) return {};
  std::vector<CameraEntry> out;
  for (const auto& d : *devices) {
    std::string id = std::holds_alternative<uint32_t>(d.index)
                         ? std::to_string(std::get<uint32_t>(d.index))
                         : std::get<std::string>(d.index);
    out.push_back({std::move(id), d.name});
  }
  return out;
}

std::vector<CameraEntry> list_cameras() { return list_cameras(*v4l2_camera_facility()); }

std::expected<std::unique_ptr<CameraCapture>, std::string> start_camera_capture(
    std::shared_ptr<CameraFacility> facility, const std::optional<std::string>& selector_text,
    FrameSink sink) {
  // Shared ownership lets the thread and the CameraCapture each keep the flag alive.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::promise<std::expected<std::string, std::string>> reply;
  auto answer = reply.get_future();
  auto th = start_named_thread(
      "zuna-camera", [reply = std::make_shared<decltype(reply)>(std::move(reply)), facility,
                      selector = parse_camera_selector(selector_text), stop, sink]() mutable {
        camera_capture_loop(std::move(*reply), *facility, selector, *stop, sink);
      });
  if (!th) return std::unexpected(std::string("thread da câmera"));
  // Stays in place if the promise is destroyed unfulfilled, when get throws instead of returning a
  // value.
  std::expected<std::string, std::string> result = std::unexpected(std::string("error"));
  try {
    result = answer.get();
  } catch (const std::future_error&) {
    // the thread ended without replying
  }
  if (!result) {
    // The loop has already returned or is about to, so this is short; destroying a std::thread
    // that is still joinable would end the program.
    th->join();
    return std::unexpected(std::move(result.error()));
  }
  return std::make_unique<CameraCapture>(std::move(*result), std::move(stop), std::move(*th));
}

// ---- the test camera ----

I420Frame fake_camera_frame(uint64_t k) {
  static constexpr uint8_t kU[6] = {90, 160, 60, 200, 128, 40};
  static constexpr uint8_t kV[6] = {200, 60, 160, 90, 40, 128};
  I420Frame f = new_black_i420_frame(1280, 720);
  // Six bars of 160 pixels repeat every 960, so the shift wraps without a jump: frame 119 has 952
  // and frame 120 starts again at 0.
  const uint64_t shift = (8 * k) % 960;
  uint8_t row[1280];
  // Luma runs from 60 for bar 0 to 210 for bar 5. With shift 8, column 151 is still in bar 0 and
  // column 152 starts bar 1.
  for (uint32_t x = 0; x < 1280; ++x) row[x] = static_cast<uint8_t>(60 + 30 * (((x + shift) / 160) % 6));
  for (uint32_t r = 0; r < 720; ++r) std::memcpy(f.y.data() + size_t{r} * 1280, row, 1280);
  uint8_t urow[640], vrow[640];
  for (uint32_t c = 0; c < 640; ++c) {
    // Chroma column c covers luma columns 2c and 2c + 1, so doubling it keeps the colour edges on
    // the luma edges.
    const size_t b = ((2 * c + shift) / 160) % 6;
    urow[c] = kU[b];
    vrow[c] = kV[b];
  }
  for (uint32_t r = 0; r < 360; ++r) {
    std::memcpy(f.u.data() + size_t{r} * 640, urow, 640);
    std::memcpy(f.v.data() + size_t{r} * 640, vrow, 640);
  }
  // The bright square is 160 wide, so its left edge stays below 1280 - 160 = 1120 and memset never
  // runs into the next row. Only luma is written, so the bars' colour shows through.
  const uint32_t s = static_cast<uint32_t>((12 * k) % 1120);
  for (uint32_t r = 280; r < 440; ++r) std::memset(f.y.data() + size_t{r} * 1280 + s, 235, 160);
  return f;
}

void fake_camera_loop(const std::atomic<bool>& stop, FrameSink sink) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t k = 0;
  while (!stop.load()) {
    sink(fake_camera_frame(k), std::chrono::steady_clock::now());
    k += 1;
    // Computed from the start rather than from the previous frame, so delays do not add up: frame
    // 30 is due at 999,990 µs. After a slow sink the deadlines already past return at once until
    // the loop has caught up.
    const auto deadline = start + std::chrono::microseconds(33333) * k;
    // sleep_until resumes after a signal until the deadline; the stop flag is seen within a frame.
    std::this_thread::sleep_until(deadline);
  }
}

}  // namespace zuna::video
