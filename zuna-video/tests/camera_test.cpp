/*
 * Drives camera capture with a scripted device and checks what reaches the frame sink, how errors
 * are named and how fast it stops. A ScriptedFacility opens ScriptedDevices that follow a
 * ScriptedCamera owned by the test, and SinkFixture reads the results from the encoder's shared
 * slot and counters. Facility and device keep only references to the camera, so it must outlive
 * the capture. Other tests cover selector parsing, the V4L2 facility on a temporary directory, and
 * the generated test picture.
 */
#include "zuna-video/src/linux/camera.hpp"
#include "zuna-video/tests/codec_support.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace zuna;
using namespace zuna::video;
using namespace std::chrono_literals;

namespace {

struct Frames {
  std::mutex mu;
  std::vector<I420Frame> got;
  std::vector<Instant> at;
};

// A FrameSink over records of the test's own.
struct SinkFixture {
  // Declared before sink, because members are initialised in this order and sink is built from
  // parts.
  EncoderParts parts = EncoderParts::make(std::chrono::steady_clock::now());
  FrameSink sink{parts};
  uint64_t captured() {
    std::lock_guard l(parts.stats->mu);
    return parts.stats->stats.captured_frames;
  }
  // Empties the slot, so a second call gives nothing until another frame arrives.
  std::optional<I420Frame> take() {
    std::lock_guard l(parts.slot->mu);
    if (!parts.slot->frame) return std::nullopt;
    auto f = std::move(parts.slot->frame->first);
    parts.slot->frame.reset();
    return f;
  }
};

enum class Mode { frames, stalled, unplugged };

// The counters are atomic because the capture side changes them while the test reads; the plain
// fields must be set before capture starts.
struct ScriptedCamera {
  std::string open_error;
  std::string stream_error;
  Mode mode = Mode::frames;
  // Odd on both sides, so a delivered 640x480 shows the rounding down to even sizes.
  uint32_t width = 641, height = 481;
  std::atomic<int> grabs{0};
  std::atomic<bool> released{false};
};

class ScriptedDevice final : public CameraDevice {
 public:
  explicit ScriptedDevice(ScriptedCamera& c) : c_(c) {}
  // Lets a test see that the device was really destroyed, not merely left idle.
  ~ScriptedDevice() override { c_.released = true; }
  std::expected<void, std::string> open_stream() override {
    if (!c_.stream_error.empty()) return std::unexpected(c_.stream_error);
    return {};
  }
  std::string name() const override { return "Câmera de teste"; }
  std::expected<std::optional<GrabbedFrame>, std::string> grab(std::chrono::milliseconds t) override {
    c_.grabs++;
    switch (c_.mode) {
      case Mode::stalled:
        // Uses up the whole time limit and then reports no frame, which is not an error.
        std::this_thread::sleep_for(t);
        return std::optional<GrabbedFrame>{};
      case Mode::unplugged:
        // Fails at once without waiting, so pacing the retries is left to the caller.
        return std::unexpected(std::string("No such device"));
      case Mode::frames:
        break;
    }
    std::this_thread::sleep_for(5ms);
    GrabbedFrame f{c_.width, c_.height, 0, {}};
    // Three bytes per pixel, 641 * 481 * 3 = 924963 in all, already RGB; decode_rgb can therefore
    // return them unchanged.
    f.bytes.assign(size_t{c_.width} * c_.height * 3, 200);
    return std::optional<GrabbedFrame>{std::move(f)};
  }
  std::expected<std::vector<uint8_t>, std::string> decode_rgb(const GrabbedFrame& f) override {
    return f.bytes;
  }

 private:
  ScriptedCamera& c_;
};

class ScriptedFacility final : public CameraFacility {
 public:
  explicit ScriptedFacility(ScriptedCamera& c) : c_(c) {}
  // Keeps the selectors as received, so a test can check how the device text was parsed.
  std::vector<CameraSelector> opened;
  std::expected<std::vector<CameraDeviceInfo>, std::string> query() override {
    return std::vector<CameraDeviceInfo>{{"Integrada", "", "", uint32_t{0}},
                                         {"USB", "", "", uint32_t{2}},
                                         {"Rede", "", "", std::string("rtsp-1")}};
  }
  std::expected<std::unique_ptr<CameraDevice>, std::string> open(const CameraSelector& s) override {
    opened.push_back(s);
    if (!c_.open_error.empty()) return std::unexpected(c_.open_error);
    return std::make_unique<ScriptedDevice>(c_);
  }

 private:
  ScriptedCamera& c_;
};

}  // namespace

TEST(CameraSelector, DigitsAreIndicesAndEverythingElseIsAName) {
  struct Row {
    std::optional<std::string> text;
    CameraSelector want;
  };
  // Missing text means index 0, but an empty string is a name. 4294967296 no longer fits 32 bits
  // and becomes a name as well, not an error.
  for (const Row& r : {Row{std::nullopt, uint32_t{0}}, Row{"2", uint32_t{2}}, Row{"+2", uint32_t{2}},
                       Row{"4294967295", uint32_t{4294967295u}}, Row{"-1", std::string("-1")},
                       Row{"02a", std::string("02a")}, Row{"", std::string("")},
                       Row{"+", std::string("+")},
                       Row{"4294967296", std::string("4294967296")}})
    EXPECT_EQ(parse_camera_selector(r.text), r.want) << r.text.value_or("(none)");
}

TEST(CameraCapture, OpenFailuresAreNamedByKind) {
  struct Row {
    std::string open_error, stream_error, want;
  };
  // The first and last rows fail in open, the middle one in open_stream; both paths must add the
  // kind in front and keep the device's own text.
  for (const Row& r : {Row{"Permission DENIED", "", "permission: Permission DENIED"},
                       Row{"", "VIDIOC_STREAMON: Device or resource busy",
                           "busy: VIDIOC_STREAMON: Device or resource busy"},
                       Row{"/dev/video0: No such file or directory", "",
                           "not_found: /dev/video0: No such file or directory"}}) {
    ScriptedCamera cam;
    cam.open_error = r.open_error;
    cam.stream_error = r.stream_error;
    SinkFixture s;
    auto started = start_camera_capture(std::make_shared<ScriptedFacility>(cam), "0", s.sink);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), r.want);
  }
}

TEST(CameraCapture, FramesAreDeliveredAtTheEvenSizeAndStopReleasesTheDevice) {
  ScriptedCamera cam;
  SinkFixture s;
  auto facility = std::make_shared<ScriptedFacility>(cam);
  auto started = start_camera_capture(facility, "+2", s.sink);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ((*started)->name(), "Câmera de teste");
  EXPECT_EQ(facility->opened.at(0), CameraSelector(uint32_t{2}));
  // Polls for at most 200 * 5 ms, about a second, so a fast machine does not wait and a slow one
  // is not failed early.
  for (int i = 0; i < 200 && s.captured() < 3; ++i) std::this_thread::sleep_for(5ms);
  auto f = s.take();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 640u);
  EXPECT_EQ(f->height, 480u);
  // 219 * 200 / 255 is 171 in integers, so the expected luma is 187, give or take 1 for rounding.
  EXPECT_NEAR(f->y[0], 16 + 219 * 200 / 255, 1);  // grey 200 in limited range
  // Destroying the capture must release the device before this returns, as the next line checks
  // without waiting.
  started->reset();
  EXPECT_TRUE(cam.released);
}

TEST(CameraCapture, AStalledOrUnpluggedCameraStopsQuicklyWithoutSpinning) {
  for (Mode mode : {Mode::stalled, Mode::unplugged}) {
    ScriptedCamera cam;
    cam.mode = mode;
    SinkFixture s;
    auto started = start_camera_capture(std::make_shared<ScriptedFacility>(cam), std::nullopt, s.sink);
    ASSERT_TRUE(started);
    std::this_thread::sleep_for(500ms);
    // With a wait of 100 ms per attempt, 500 ms allows about 5 grabs; 7 leaves room for timing.
    EXPECT_LE(cam.grabs.load(), 7) << "a failing device must not be polled in a busy loop";
    const auto t0 = std::chrono::steady_clock::now();
    started->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);  // one 100 ms wait and the join
    EXPECT_EQ(s.captured(), 0u);
  }
}

TEST(CameraList, EntriesKeepTheFacilitysOrderAndIds) {
  ScriptedCamera cam;
  ScriptedFacility f(cam);
  // Numeric ids become decimal text, while the string id passes through as it is.
  EXPECT_EQ(list_cameras(f), (std::vector<CameraEntry>{{"0", "Integrada"}, {"2", "USB"}, {"rtsp-1", "Rede"}}));
}

TEST(V4l2Camera, ListsNothingWithoutDevicesAndRefusesANodeThatIsNoCaptureDevice) {
  test::TempDir dir;
  auto facility = v4l2_camera_facility(dir.path.string());
  EXPECT_TRUE(list_cameras(*facility).empty());
  // The node exists and can be opened but is no video device, so it must be left out of the list
  // and refused by index.
  std::filesystem::create_symlink("/dev/null", dir.path / "video0");
  EXPECT_TRUE(list_cameras(*facility).empty());
  SinkFixture s;
  auto started = start_camera_capture(facility, "0", s.sink);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("not_found: ")) << started.error();
  auto missing = start_camera_capture(facility, "3", s.sink);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("not_found: ")) << missing.error();
  auto by_name = start_camera_capture(facility, "Webcam", s.sink);
  ASSERT_FALSE(by_name);
  EXPECT_TRUE(by_name.error().starts_with("not_found: ")) << by_name.error();
  (void)list_cameras();  // the machine's own /dev: whatever is there, it must not fail
}

TEST(TestCamera, BarsAndSquareMoveAsFramesGoBy) {
  struct Row {
    uint64_t k;
    uint32_t x;
    uint8_t y_top, y_square_row;
  };
  // Row 0 shows the bars only; row 300 crosses the square.
  for (const Row& r : {Row{0, 0, 60, 235}, Row{0, 159, 60, 235}, Row{0, 160, 90, 90},
                       Row{0, 800, 210, 210}, Row{0, 959, 210, 210}, Row{0, 960, 60, 60},
                       Row{1, 151, 60, 235}, Row{1, 152, 90, 235}, Row{1, 11, 60, 60},
                       Row{1, 12, 60, 235}, Row{1, 171, 90, 235}, Row{1, 172, 90, 90},
                       Row{94, 7, 60 + 30 * (((7 + 752) / 160) % 6), 60 + 30 * (((7 + 752) / 160) % 6)},
                       Row{94, 8, 60 + 30 * (((8 + 752) / 160) % 6), 235}}) {
    I420Frame f = fake_camera_frame(r.k);
    EXPECT_EQ(f.y[r.x], r.y_top) << r.k << " " << r.x;
    EXPECT_EQ(f.y[300 * 1280 + r.x], r.y_square_row) << r.k << " " << r.x;
  }
  I420Frame f0 = fake_camera_frame(0);
  EXPECT_EQ(f0.width, 1280u);
  EXPECT_EQ(f0.height, 720u);
  EXPECT_EQ(f0.u[0], 90);
  // Chroma planes have half the width, so a bar covers 80 samples: 79 is the last of the first bar
  // and 80 opens the second.
  EXPECT_EQ(f0.v[79], 200);
  EXPECT_EQ(f0.u[80], 160);
  EXPECT_EQ(f0.v[359 * 640 + 80], 60);
  // The square fills rows 280 to 439, which centres its 160 rows in the height of 720.
  EXPECT_EQ(f0.y[279 * 1280], 60);  // just above the square
  EXPECT_EQ(f0.y[440 * 1280], 60);  // just below
}

TEST(TestCamera, RunsAtThirtyFramesPerSecondUntilStopped) {
  SinkFixture s;
  std::atomic<bool> stop{false};
  std::thread th([&] { fake_camera_loop(stop, s.sink); });
  std::this_thread::sleep_for(500ms);
  stop = true;
  // The thread holds references to stop and s, so it must be joined before they go out of scope.
  th.join();
  // Half a second at 30 frames per second is 15 frames, with 2 either way for scheduling.
  EXPECT_GE(s.captured(), 13u);
  EXPECT_LE(s.captured(), 17u);
}
