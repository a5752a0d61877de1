/*
 * Starts a screen share and runs its picture stream. start_portal_capture gets a grant from the
 * portal, passes its descriptor and node id to a new thread and blocks on a promise until that
 * thread has connected the stream or failed. The thread then iterates the PipeWire loop, and the
 * stream callbacks run inside those iterations, so StreamState is touched by one thread and has no
 * lock. The threads share only the promise and the stop flag, which the returned capture's
 * destructor sets.
 */
#include "zuna-video/src/linux/screen_capture.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-video/src/linux/screen_frames.hpp"
#include "zuna-video/src/linux/screen_pod.h"
#include "zuna-video/src/linux_audio/pw_init.hpp"
#include "zuna-video/src/linux_audio/screen_audio.hpp"
#include "zuna-video/src/thread.hpp"

#include <pipewire/pipewire.h>
#include <spa/param/video/format.h>
#include <spa/pod/pod.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace zuna::video {

namespace {

// Takes either sign, because errno is positive while PipeWire results are negative: 2 and -2 give
// the same text.
std::string pw_error(const char* what, int err) {
  return std::string("pipewire: ") + what + ": " + std::strerror(err < 0 ? -err : err);
}

// Lives on the stack of pipewire_screen_loop, and the callbacks get its address as their data
// pointer, so it has to outlive the listener.
struct StreamState {
  ScreenFrameMaker maker;
  FrameSink sink;
  pw_stream* stream = nullptr;
};

void on_param_changed(void* data, uint32_t id, const spa_pod* param) {
  auto* st = static_cast<StreamState*>(data);
  // A null param means the format was cleared; the maker then keeps the previous one.
  if (id != SPA_PARAM_Format || param == nullptr) return;
  uint32_t pixels = 0, w = 0, h = 0;
  // The result can be ignored because the outputs are zeroed first: a param that is not raw video
  // leaves a width and height of 0, and take drops buffers for as long as that lasts.
  zuna_screen_parse_format(param, &pixels, &w, &h);
  st->maker.format = {static_cast<ScreenPixels>(pixels), w, h};
}

// Each dequeued buffer must be queued back, whether or not it gave a frame, or the stream runs out
// of buffers. A buffer with no data blocks still goes through take, which rejects it because
// has_chunk is false.
void on_process(void* data) {
  auto* st = static_cast<StreamState*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(st->stream);
  if (b == nullptr) return;
  const Instant now = std::chrono::steady_clock::now();
  ScreenBuffer view;
  spa_buffer* sb = b->buffer;
  if (sb != nullptr && sb->n_datas > 0) {
    const spa_data& d = sb->datas[0];
    view.data = static_cast<const uint8_t*>(d.data);
    view.max_size = d.maxsize;
    view.has_chunk = d.chunk != nullptr;
    if (d.chunk) {
      view.offset = d.chunk->offset;
      view.stride = d.chunk->stride;
    }
  } else {
    view.has_chunk = false;
  }
  // The view points into the buffer's own memory, so the frame has to be made before the buffer
  // goes back. The sink is called after that, so a slow sink does not hold a PipeWire buffer.
  auto frame = st->maker.take(view, now);
  pw_stream_queue_buffer(st->stream, b);
  if (frame) st->sink(std::move(*frame), now);
}

using Answer = std::promise<std::expected<void, std::string>>;

// Body of the capture thread. It owns the descriptor from entry and answers exactly once: a second
// set_value would throw. Failures after the core is connected tear everything down before they
// answer, so the waiting caller closes the portal session only when the stream is gone.
void pipewire_screen_loop(std::shared_ptr<Answer> answer, FrameSink sink,
                          std::shared_ptr<std::atomic<bool>> stop, int fd, ScreenPresetSize limits,
                          uint32_t node_id) {
  pipewire_init_once();
  auto fail = [&](std::string e) { answer->set_value(std::unexpected(std::move(e))); };
  pw_main_loop* ml = pw_main_loop_new(nullptr);
  if (!ml) {
    ::close(fd);
    return fail(pw_error("pw_main_loop_new", errno));
  }
  pw_loop* loop = pw_main_loop_get_loop(ml);
  pw_context* ctx = pw_context_new(loop, nullptr, 0);
  if (!ctx) {
    ::close(fd);
    pw_main_loop_destroy(ml);
    return fail(pw_error("pw_context_new", errno));
  }
  pw_core* core = pw_context_connect_fd(ctx, fd, nullptr, 0);  // owns fd from here
  if (!core) {
    // Saved first, since the destroy calls below may change errno.
    const int e = errno;
    pw_context_destroy(ctx);
    pw_main_loop_destroy(ml);
    return fail(pw_error("pw_context_connect_fd", e));
  }
  StreamState state{ScreenFrameMaker{limits, {}, std::nullopt}, std::move(sink), nullptr};
  pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                           "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr);
  // The stream takes ownership of props, so they are not freed here on any path.
  pw_stream* stream = pw_stream_new(core, "zuna-screen", props);
  // Releases in reverse order of creation, as each object depends on the one made before it. The
  // null check lets the failed pw_stream_new path use it too.
  auto teardown = [&] {
    if (stream) pw_stream_destroy(stream);
    pw_core_disconnect(core);
    pw_context_destroy(ctx);
    pw_main_loop_destroy(ml);
  };
  if (!stream) {
    const int e = errno;
    teardown();
    return fail(pw_error("pw_stream_new", e));
  }
  state.stream = stream;
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.param_changed = on_param_changed;
  events.process = on_process;
  spa_hook listener{};
  // Added before the connect so that the first format change is not missed.
  pw_stream_add_listener(stream, &listener, &events, &state);

  uint8_t buf[1024];
  // The pod lies inside buf, so buf must stay in scope until pw_stream_connect has read it.
  const spa_pod* format = zuna_screen_format_pod(buf, sizeof buf, limits.frame_rate);
  if (!format) {
    teardown();
    return fail("pod: o formato não coube no buffer");
  }
  if (SPA_POD_SIZE(format) < 8 || SPA_POD_SIZE(format) > sizeof buf) {
    teardown();
    return fail("pod");
  }
  const spa_pod* params[1] = {format};
  // MAP_BUFFERS makes PipeWire map the memory that on_process reads through data; take drops a
  // buffer whose pointer is null.
  int r = pw_stream_connect(stream, PW_DIRECTION_INPUT, node_id,
                            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                         PW_STREAM_FLAG_MAP_BUFFERS),
                            params, 1);
  if (r < 0) {
    teardown();
    return fail(pw_error("pw_stream_connect", r));
  }
  // Success means that the connect request was accepted, not that a format or picture has arrived.
  // Later stream trouble cannot reach the caller through this promise.
  answer->set_value({});
  pw_loop_enter(loop);
  while (!stop->load()) pw_loop_iterate(loop, 50);
  pw_loop_leave(loop);
  pw_stream_disconnect(stream);
  spa_hook_remove(&listener);
  teardown();
}

class ScreenCapture final : public LocalCapture {
 public:
  ScreenCapture(std::shared_ptr<std::atomic<bool>> stop, std::thread thread,
                std::function<void()> close_session)
      : stop_(std::move(stop)), thread_(std::move(thread)), close_(std::move(close_session)) {}
  // The join waits for the current iteration, including a sink call in progress, so the capture
  // must not be destroyed from inside the sink. Joining first also means that the stream is
  // disconnected before close_ ends the portal session.
  ~ScreenCapture() override {
    stop_->store(true);
    if (thread_.joinable()) thread_.join();
    audio_.reset();
    if (close_) close_();
  }
  std::optional<ScreenAudio> audio_;

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
  std::function<void()> close_;
};

}  // namespace

// Blocks the calling thread while the user picks a source and until the stream thread answers.
// Once the grant is in hand, every failure return calls close first.
std::expected<ScreenCaptureStarted, std::string> start_portal_capture(
    uint8_t preset, bool capture_audio, FrameSink sink,
    std::shared_ptr<const ScreenAudioSink> audio_sink, PortalCaptureDeps deps) {
  const ScreenPresetSize limits = screen_preset(preset);
  std::shared_ptr<PortalBus> bus;
  // With both portal functions supplied, no session bus is needed. Otherwise the default lambdas
  // hold the bus, which keeps it alive until the capture closes its session.
  if (!deps.run_portal || !deps.close_session) {
    auto b = PortalBus::session();
    if (!b) return std::unexpected("portal: " + b.error());
    bus = *b;
  }
  if (!deps.run_portal) deps.run_portal = [bus] { return portal_screencast_session(*bus); };
  if (!deps.close_session)
    deps.close_session = [bus](const std::string& path) { portal_close_session(*bus, path); };

  auto grant = deps.run_portal();
  if (!grant) return std::unexpected("portal: " + grant.error().text());
  auto close = [close = deps.close_session, path = grant->session_path] { close(path); };
  if (grant->node_id == 0) {
    close();
    return std::unexpected(
        "portal: " + ScreenCastError{ScreenCastError::Kind::refused, {}, {}}.text());
  }

  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto answer = std::make_shared<Answer>();
  auto answered = answer->get_future();
  // From here the grant no longer closes the descriptor: the thread does, or the branch below when
  // the thread did not start.
  const int fd = grant->pipewire_fd.release();
  const uint32_t node = grant->node_id;
  auto th = start_named_thread("zuna-screen-pw", [answer, sink, stop, fd, limits, node] {
    pipewire_screen_loop(answer, sink, stop, fd, limits, node);
  });
  if (!th) {
    ::close(fd);
    close();
    return std::unexpected(std::string("thread da captura de tela"));
  }
  std::expected<void, std::string> result = std::unexpected(std::string("pipewire"));
  try {
    result = answered.get();
  } catch (const std::future_error&) {
  }
  if (!result) {
    th->join();  // it has answered or ended: nothing is left running
    close();
    return std::unexpected(std::move(result.error()));
  }
  auto capture = std::make_unique<ScreenCapture>(std::move(stop), std::move(*th), std::move(close));
  // Audio starts only once the picture stream is connected, and its failure does not fail the
  // share.
  if (capture_audio && audio_sink) {
    auto audio = deps.start_audio ? deps.start_audio(std::move(audio_sink))
                                  : try_start_screen_audio(std::move(audio_sink));
    if (audio) capture->audio_.emplace(std::move(*audio));
  }
  ScreenCaptureStarted started;
  // Read before capture is moved away on the next line.
  started.no_audio = !capture->audio_.has_value();
  started.capture = std::move(capture);
  return started;
}

}  // namespace zuna::video
