/*
 * Captures desktop audio through a PipeWire stream on a thread of its own and hands the floats to
 * a sink. start_screen_audio starts that thread and waits for its one answer, which
 * pipewire_screen_audio_loop gives once the stream is connected or a step has failed. The loop
 * then runs until the shared stop flag is raised, and tears everything down itself. Registry and
 * stream state callbacks feed the link rules, which decide what the stream hears, while the buffer
 * callback delivers the samples.
 */
#include "zuna-video/src/linux_audio/screen_audio.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-video/src/linux_audio/audio_pod.h"
#include "zuna-video/src/linux_audio/link_rules.hpp"
#include "zuna-video/src/linux_audio/pw_init.hpp"
#include "zuna-video/src/thread.hpp"

#include <pipewire/pipewire.h>
#include <spa/pod/pod.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <vector>

namespace zuna::video {

namespace {

std::string pw_error(const char* what, int err) {
  // Takes both positive errno values and the negative codes PipeWire functions return.
  return std::string("pipewire: ") + what + ": " + std::strerror(err < 0 ? -err : err);
}

// Makes links as proxies on a core it does not own, so they must be destroyed before that core is
// disconnected.
class CoreLinkMaker final : public LinkMaker {
 public:
  explicit CoreLinkMaker(pw_core* core) : core_(core) {}
  std::pair<LinkHandle, std::string> make_link(
      const std::string& factory,
      const std::vector<std::pair<std::string, std::string>>& props) override {
    pw_properties* p = pw_properties_new(nullptr, nullptr);
    for (const auto& [k, v] : props) pw_properties_set(p, k.c_str(), v.c_str());
    // Cleared so that an older error is not reported; a failure that sets no errno is reported as
    // EIO.
    errno = 0;
    void* proxy = pw_core_create_object(core_, factory.c_str(), PW_TYPE_INTERFACE_Link,
                                        PW_VERSION_LINK, &p->dict, 0);
    // Saved before pw_properties_free, which could change it.
    const int e = errno;
    pw_properties_free(p);
    if (proxy == nullptr) return {nullptr, std::strerror(e != 0 ? e : EIO)};
    return {proxy, {}};
  }
  void destroy_link(LinkHandle link) override {
    pw_proxy_destroy(static_cast<pw_proxy*>(link));
  }

 private:
  pw_core* core_;
};

struct RegistryState {
  AudioLinkState links;
  // Must be set before the registry listener is added, since the callbacks dereference it
  // unchecked.
  CoreLinkMaker* maker = nullptr;
  std::string own_pid;
};

void on_registry_global(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                        const spa_dict* props) {
  auto* st = static_cast<RegistryState*>(data);
  // A global without properties gives the link rules nothing to judge and is skipped.
  if (props == nullptr || type == nullptr) return;
  AudioProps map;
  const spa_dict_item* item;
  spa_dict_for_each(item, props) {
    if (item->key && item->value) map.emplace(item->key, item->value);
  }
  on_audio_global(st->links, *st->maker, id, type, map, st->own_pid);
}

void on_registry_global_remove(void* data, uint32_t id) {
  auto* st = static_cast<RegistryState*>(data);
  on_audio_global_remove(st->links, *st->maker, id);
}

struct CaptureState {
  RegistryState* registry = nullptr;
  pw_stream* stream = nullptr;
  std::shared_ptr<const ScreenAudioSink> sink;
  std::shared_ptr<std::atomic<bool>> stop;
  // Kept between buffers so that its memory is reused.
  std::vector<float> samples;
  // Atomic because the format arrives on the loop's thread, while PW_STREAM_FLAG_RT_PROCESS has
  // buffers handled on PipeWire's data thread.
  std::atomic<uint32_t> rate{0}, channels{0};
};

void on_capture_state_changed(void* data, pw_stream_state, pw_stream_state state, const char*) {
  auto* st = static_cast<CaptureState*>(data);
  // The node id is looked up only in these two states, and an invalid id is still ignored below.
  if (state != PW_STREAM_STATE_PAUSED && state != PW_STREAM_STATE_STREAMING) return;
  const uint32_t node = pw_stream_get_node_id(st->stream);
  if (node == SPA_ID_INVALID) return;
  on_own_node(st->registry->links, *st->registry->maker, node);
}

void on_audio_format(void* data, uint32_t id, const spa_pod* param) {
  auto* st = static_cast<CaptureState*>(data);
  // A null param means the format was cleared; the last rate and channel count are kept.
  if (id != SPA_PARAM_Format || param == nullptr) return;
  uint32_t rate = 0, channels = 0;
  zuna_audio_parse_format(param, &rate, &channels);
  st->rate = rate;
  st->channels = channels;
}

void on_audio_buffer(void* data) {
  auto* st = static_cast<CaptureState*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(st->stream);
  if (b == nullptr) return;
  // Both are 0 until a format has been read; the sink gets at least 1.
  const uint32_t rate = std::max(1u, st->rate.load());
  const uint32_t channels = std::max(1u, st->channels.load());
  spa_buffer* sb = b->buffer;
  std::span<const uint8_t> bytes;
  if (sb != nullptr && sb->n_datas > 0 && sb->datas[0].chunk != nullptr) {
    const spa_data& d = sb->datas[0];
    bytes = audio_chunk_bytes(static_cast<const uint8_t*>(d.data), d.maxsize, d.chunk->offset,
                              d.chunk->size);
  }
  st->samples.resize(bytes.size() / 4);
  // The samples are copied out before the buffer is queued again, because its memory may be
  // refilled from then on.
  if (!bytes.empty()) std::memcpy(st->samples.data(), bytes.data(), bytes.size());
  // Reached for empty buffers too: one that is not given back would be lost to the stream.
  pw_stream_queue_buffer(st->stream, b);
  // A start given up on raises the flag first: such a late stream must never send.
  if (!st->samples.empty() && !st->stop->load())
    (*st->sink)(std::span<const float>(st->samples), int32_t(rate), uint16_t(channels));
}

using Answer = std::promise<std::expected<void, std::string>>;

// Answers exactly once, by fail or by the success value, as a promise throws when set twice. Each
// early return first releases what has been created up to that point.
void pipewire_screen_audio_loop(std::shared_ptr<Answer> answer,
                                std::shared_ptr<std::atomic<bool>> stop,
                                std::shared_ptr<const ScreenAudioSink> sink) {
  pipewire_init_once();
  auto fail = [&](std::string e) { answer->set_value(std::unexpected(std::move(e))); };
  pw_main_loop* ml = pw_main_loop_new(nullptr);
  if (!ml) return fail(pw_error("pw_main_loop_new", errno));
  pw_loop* loop = pw_main_loop_get_loop(ml);
  pw_context* ctx = pw_context_new(loop, nullptr, 0);
  if (!ctx) {
    // The error is saved first because the clean-up may overwrite errno.
    const int e = errno;
    pw_main_loop_destroy(ml);
    return fail(pw_error("pw_context_new", e));
  }
  pw_core* core = pw_context_connect(ctx, nullptr, 0);
  if (!core) {
    const int e = errno;
    pw_context_destroy(ctx);
    pw_main_loop_destroy(ml);
    return fail(pw_error("pw_context_connect", e));
  }
  pw_registry* registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
  if (!registry) {
    const int e = errno;
    pw_core_disconnect(core);
    pw_context_destroy(ctx);
    pw_main_loop_destroy(ml);
    return fail(pw_error("pw_core_get_registry", e));
  }
  // maker, reg and cap live on this stack frame and the callbacks hold pointers to them, so
  // teardown has to run before the function returns.
  CoreLinkMaker maker(core);
  RegistryState reg;
  reg.maker = &maker;
  reg.own_pid = std::to_string(::getpid());
  pw_registry_events reg_events{};
  reg_events.version = PW_VERSION_REGISTRY_EVENTS;
  reg_events.global = on_registry_global;
  reg_events.global_remove = on_registry_global_remove;
  spa_hook reg_listener{};
  pw_registry_add_listener(registry, &reg_listener, &reg_events, &reg);

  // Autoconnect is off because link_app_audio_ports makes the links itself; a session manager
  // would otherwise pick a source.
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Screen",
      PW_KEY_NODE_NAME, "tavro-vimo-screen-audio", PW_KEY_NODE_AUTOCONNECT, "false",
      PW_KEY_NODE_DONT_RECONNECT, "true", nullptr);
  // The stream takes ownership of props, so they are not freed here.
  pw_stream* stream = pw_stream_new(core, "tavro-vimo-screen-audio", props);
  CaptureState cap;
  cap.registry = &reg;
  cap.stream = stream;
  cap.sink = std::move(sink);
  cap.stop = stop;
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = on_capture_state_changed;
  events.param_changed = on_audio_format;
  events.process = on_audio_buffer;
  spa_hook listener{};
  bool listening = false;
  // Links go first, while the core and the maker still work, then the stream, the registry and the
  // core, and the loop last because the others run on it.
  auto teardown = [&] {
    drop_all_links(reg.links, maker);
    if (stream) {
      pw_stream_disconnect(stream);
      if (listening) spa_hook_remove(&listener);
      pw_stream_destroy(stream);
    }
    spa_hook_remove(&reg_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    pw_core_disconnect(core);
    pw_context_destroy(ctx);
    pw_main_loop_destroy(ml);
  };
  if (!stream) {
    const int e = errno;
    teardown();
    return fail(pw_error("pw_stream_new", e));
  }
  pw_stream_add_listener(stream, &listener, &events, &cap);
  listening = true;

  alignas(8) uint8_t buf[1024];
  const spa_pod* format = zuna_audio_format_pod(buf, sizeof buf);
  if (!format) {
    teardown();
    return fail("pod: o formato não coube no buffer");
  }
  // A pod starts with an 8-byte header, and its size rounded up to 8 must still fit: 1020 bytes
  // round to 1024 and pass.
  if (SPA_POD_SIZE(format) < 8 || SPA_ROUND_UP_N(SPA_POD_SIZE(format), 8) > sizeof buf) {
    teardown();
    return fail("pod");
  }
  const spa_pod* params[1] = {format};
  const int r = pw_stream_connect(
      stream, PW_DIRECTION_INPUT, PW_ID_ANY,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS), params,
      1);
  if (r < 0) {
    teardown();
    return fail(pw_error("pw_stream_connect", r));
  }
  // Success means the connect call was accepted; format, links and sound come later through the
  // loop.
  answer->set_value({});
  answer.reset();
  // Each round waits at most 50 ms for events, so a raised stop flag is noticed soon even when
  // nothing happens.
  pw_loop_enter(loop);
  while (!stop->load()) pw_loop_iterate(loop, 50);
  pw_loop_leave(loop);
  teardown();
}

}  // namespace

// The flag must be raised before the join, or the thread would never leave its loop.
ScreenAudio::~ScreenAudio() {
  if (stop_) stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

std::expected<ScreenAudio, std::string> start_screen_audio(
    std::shared_ptr<const ScreenAudioSink> sink, std::chrono::milliseconds wait) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto answer = std::make_shared<Answer>();
  auto answered = answer->get_future();
  // Fixed before the thread starts, so the time to start it counts towards the wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The promise is moved into the thread, its only holder: if the thread ends without answering,
  // get throws instead of the wait running to its end.
  auto body = [answer = std::move(answer), stop, sink = std::move(sink)]() mutable {
    pipewire_screen_audio_loop(std::move(answer), stop, std::move(sink));
  };
  auto th = start_named_thread("zuna-screen-audio", std::move(body));
  if (!th) return std::unexpected(std::string("thread do som da tela: ") + std::strerror(EAGAIN));
  // This text stays when the deadline passes or the thread gives no answer.
  std::expected<void, std::string> result = std::unexpected(std::string("pipewire: sem resposta"));
  if (answered.wait_until(deadline) == std::future_status::ready) {
    try {
      result = answered.get();
    } catch (const std::future_error&) {  // ended without answering
    }
  }
  if (!result) {
    stop->store(true);  // before letting it go: a late thread must never start sending
    // Detached rather than joined, because the thread may still be held up in a PipeWire call. It
    // shares ownership of the flag and the sink, so it can outlive this call.
    th->detach();
    return std::unexpected(std::move(result.error()));
  }
  return ScreenAudio(std::move(stop), std::move(*th));
}

// Turns a failure into a logged warning and none, so the caller can go on without sound.
std::optional<ScreenAudio> try_start_screen_audio(std::shared_ptr<const ScreenAudioSink> sink) {
  auto audio = start_screen_audio(std::move(sink));
  if (!audio) {
    log::warn("zuna_video::linux", "som da tela: {}", audio.error());
    return std::nullopt;
  }
  return std::move(*audio);
}

}  // namespace zuna::video
