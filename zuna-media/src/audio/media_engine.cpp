/*
 * Owns the engine's threads, network runtime and current media session behind a handle, and turns
 * the owner's calls into changes of `EngineShared`, which the audio threads and the session work
 * from. `create` only wires things together; the audio threads and the runtime start at first
 * need, once each. Setters write shared state and then wake the device thread or send the session
 * a command. `connect_sfu` ends the previous session before it installs new channels and starts
 * the next, and each stop raises the sequence number that tells sessions apart. Destroying the
 * handle stops the session, the runtime and the threads, in that order.
 */
#include "zuna-media/src/audio/media_engine.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-media/src/audio/engine_threads.hpp"
#include "zuna-media/src/imp/sfu_session.hpp"
#include "zuna-media/src/net/claims.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <cmath>
#include <system_error>

namespace zuna::audio {

namespace {
// The engine's threads. Each body reports its end here, so the engine waits for them with a
// bound and joins them; a straggler past the bound is detached and keeps this block alive.
struct ThreadSet {
  // An entry is listed before its thread exists, so `thread` stays empty until the starter
  // returns. `ended` is set by the thread itself as its last work under `mu`.
  struct Entry {
    uint64_t key;
    std::optional<std::thread> thread;
    bool ended = false;
  };
  std::mutex mu;
  std::condition_variable cv;
  std::list<Entry> entries;
  uint64_t next_key = 0;

  // Joins the threads whose bodies have returned (caller holds mu).
  void reap() {
    for (auto it = entries.begin(); it != entries.end();) {
      // Joining with `mu` held can't deadlock: whoever sees `ended` holds the mutex that the
      // finished body has already released. An entry that ended before its handle was stored is
      // kept, because `start_tracked` still looks it up by key.
      if (it->ended && it->thread) {
        if (it->thread->joinable()) it->thread->join();
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
};

bool start_tracked(const std::shared_ptr<ThreadSet>& set, const ThreadStarter& starter,
                   const std::string& name, std::function<void()> body) {
  uint64_t key;
  {
    std::lock_guard l(set->mu);
    set->reap();
    key = set->next_key++;
    // Registered before the launch, so a body that returns at once still finds its entry to mark
    // as ended.
    set->entries.push_back({key, std::nullopt, false});
  }
  auto tracked = [set, key, body = std::move(body)] {
    body();
    std::lock_guard l(set->mu);
    for (auto& e : set->entries)
      if (e.key == key) e.ended = true;
    set->cv.notify_all();
  };
  // Launched without holding `mu`, which the new thread needs when its body ends. The wrapper
  // holds `set` by shared pointer, so marking the end works even after the handle is gone.
  auto th = starter ? starter(name, std::move(tracked)) : start_named_thread(name, std::move(tracked));
  std::lock_guard l(set->mu);
  auto it = std::find_if(set->entries.begin(), set->entries.end(),
                         [&](const ThreadSet::Entry& e) { return e.key == key; });
  if (!th) {
    set->entries.erase(it);
    // A starter of the engine's owner may refuse on purpose (scripted media and tests run no
    // threads of their own): only the engine's own start failing is an error.
    if (starter)
      log::debug("zuna_media::audio", "a thread {} não iniciou: recusada por quem inicia as threads", name);
    else
      log::error("zuna_media::audio", "a thread {} não iniciou", name);
    return false;
  }
  it->thread = std::move(*th);
  return true;
}

// Waits up to `bound` for every thread but the calling one, joins those that ended and
// detaches the others.
void stop_tracked(ThreadSet& set, std::chrono::milliseconds bound) {
  // The last reference to the engine may be dropped on one of its own threads. That thread can't
  // join itself, so it is left out of the wait and detached below, and it is not counted among the
  // stragglers.
  const auto self = std::this_thread::get_id();
  std::unique_lock l(set.mu);
  set.cv.wait_for(l, bound, [&] {
    return std::all_of(set.entries.begin(), set.entries.end(), [&](const ThreadSet::Entry& e) {
      // An entry that has neither ended nor received its thread handle counts as still running, so
      // the wait covers it too, up to the bound.
      return e.ended || (e.thread && e.thread->get_id() == self);
    });
  });
  size_t left = 0;
  for (auto& e : set.entries) {
    if (!e.thread || !e.thread->joinable()) continue;
    if (e.ended && e.thread->get_id() != self) {
      e.thread->join();
    } else {
      if (e.thread->get_id() != self) ++left;
      e.thread->detach();
    }
  }
  set.entries.clear();
  if (left > 0)
    log::warn("zuna_media::audio", "{} thread(s) do motor seguem após {} ms", left, bound.count());
}
}  // namespace

// The state behind `MediaEngine`. Its destructor is the engine's shutdown, and the order there
// matters: the session is told to stop while the runtime it was started on still exists, and
// threads are waited for after `shutdown` is set.
struct MediaEngine::Handle {
  std::shared_ptr<EngineShared> shared;
  std::shared_ptr<std::atomic<uint64_t>> session_seq = std::make_shared<std::atomic<uint64_t>>(0);
  Guarded<std::shared_ptr<Runtime>> runtime;
  Guarded<std::optional<std::function<void()>>> session_stop;
  std::shared_ptr<ThreadSet> threads = std::make_shared<ThreadSet>();
  bool fake_audio = false;
  std::shared_ptr<AudioBackend> host;
  ThreadStarter start_thread;
  SessionStarter start_session;

  ~Handle() {
    // Ending the session: its stop signal fires once; the session clears its own links.
    std::optional<std::function<void()>> stop;
    {
      auto s = session_stop.lock();
      // Taking the function out under the lock makes it fire once, whether this destructor or
      // `stop_session` gets there first. It is called after the lock is released.
      stop = std::exchange(*s, std::nullopt);
    }
    if (stop && *stop) (*stop)();
    {
      // `ensure_audio` and `ensure_runtime` test `shutdown` under this same mutex. So either their
      // start is complete before the flag is set, or they see the flag and start nothing.
      std::lock_guard l(start_mu);
      shared->shutdown = true;
    }
    shared->wake_device_thread();
    std::shared_ptr<Runtime> rt;
    {
      auto r = runtime.lock();
      rt = std::exchange(*r, nullptr);
    }
    // A short bound: a session task still running past it ends on its own.
    if (rt) rt->shutdown(std::chrono::milliseconds(100));
    // Every engine thread (sound renders too) sees the shutdown at its next check; none may
    // outlive what it reads.
    stop_tracked(*threads, std::chrono::seconds(2));
  }

  // What the audio threads and the network runtime are made from when their work first comes.
  std::mutex start_mu;
  bool audio_started = false;
  bool runtime_made = false;
  std::optional<FakeAudio> fake;
  FileResampler resample_file;
  SleepUntil sleep_until;
  std::function<std::shared_ptr<Runtime>()> make_runtime;

  // The device (or file input), output and capture threads, once.
  void ensure_audio() {
    // Held until all threads are started, so a second caller waits instead of going on without
    // them. Starting a thread takes the thread set's mutex inside this one; taking the two in the
    // opposite order elsewhere could deadlock.
    std::lock_guard l(start_mu);
    if (audio_started || shared->shutdown.load()) return;
    // Set before the attempt, so a refused or failed start is not tried again by later calls. It
    // also means the file settings below are moved out at most once.
    audio_started = true;
    auto parker = std::make_shared<Parker>();
    bool started;
    if (fake) {
      started = start("zuna-arquivos", [shared = shared, cfg = std::move(*fake),
                                         resample = std::move(resample_file),
                                         sleep = std::move(sleep_until)]() mutable {
        run_file_input_thread(std::move(cfg), shared, std::move(resample), std::move(sleep));
      });
      fake.reset();
    } else {
      started = start("zuna-aparelhos", [shared = shared, parker, host = host] {
        run_device_thread(shared, host, parker);
      });
    }
    // `wake_device_thread` reaches the device thread through this parker. File input is not given
    // one: it reads the demand afresh on each tick, so a change shows within about 10 ms.
    if (started) *shared->device_thread.lock() = parker;

    // One canceller for both threads: the output feeds its far end, the capture runs its near end.
    std::shared_ptr<dsp::EchoCanceller> echo;
    // If the canceller can't be made, `echo` stays null and both threads start all the same, so a
    // call still has sound.
    if (auto e = dsp::EchoCanceller::create()) {
      echo = std::move(*e);
    } else {
      log::error("zuna_media::audio", "cancelamento de eco não iniciou: {}", e.error());
    }
    start("zuna-saida", [shared = shared, echo] { run_output_thread(shared, echo); });
    start("zuna-microfone", [shared = shared, echo] { run_capture_thread(shared, echo); });
  }

  // The network runtime, made on first use; null when it could not start.
  std::shared_ptr<Runtime> ensure_runtime() {
    {
      std::lock_guard l(start_mu);
      if (!runtime_made && !shared->shutdown.load()) {
        // Marks the attempt, not its success: after a failure this method keeps returning null
        // without trying again.
        runtime_made = true;
        std::shared_ptr<Runtime> rt;
        if (make_runtime) {
          rt = make_runtime();
        } else if (auto made = Runtime::create({.workers = 1, .blocking_threads = 1, .name = "zuna-rede"})) {
          rt = std::move(*made);
        } else {
          log::error("zuna_media::audio", "a rede de mídia não iniciou: {}", made.error());
        }
        *runtime.lock() = std::move(rt);
      }
    }
    return runtime.copy();
  }

  bool start(const std::string& name, std::function<void()> body) {
    return start_tracked(threads, start_thread, name, std::move(body));
  }
};

std::optional<std::thread> start_named_thread(const std::string& name, std::function<void()> body) {
  try {
    return std::thread([name, body = std::move(body)] {
      // Linux takes thread names of at most 15 characters plus the terminator and rejects longer
      // ones, which would leave the thread unnamed. "zuna-aparelhos" has 14 and passes whole.
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      body();
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

float clamp_volume(float v) {
  // NaN is tested by name because it fails both comparisons and would otherwise be returned as it
  // is. So -1 and NaN give 0, and 3 gives 2.
  if (std::isnan(v) || v < 0.0f) return 0.0f;
  return v > 2.0f ? 2.0f : v;
}

MediaEngine MediaEngine::create(ChangeCallback on_change, std::optional<FakeAudio> fake,
                                EngineOptions options) {
  auto h = std::make_shared<Handle>();
  // Read here, before `fake` is moved into the handle further down; `list_audio_devices` relies on
  // it after `ensure_audio` has used up the settings.
  h->fake_audio = fake.has_value();
  h->start_thread = std::move(options.start_thread);  // none: the engine's own named threads
  h->host = options.host ? std::move(options.host) : make_alsa_backend();
  h->start_session = options.start_session
                         ? std::move(options.start_session)
                         : imp::session_starter({options.session_clock, options.sfu_tls});

  auto video = options.make_video ? options.make_video() : video::VideoEngine::create();
  h->shared = std::make_shared<EngineShared>(std::move(options.clock), std::move(on_change),
                                             options.spawn_music ? std::move(options.spawn_music)
                                                                         : music::track_spawner(std::move(options.http_get)),
                                             video);
  auto& shared = h->shared;
  shared->proc_root = std::move(options.proc_root);
  // `std::clamp` passes NaN through, so it is replaced by 0 first.
  shared->recv_loss = std::isnan(options.recv_loss) ? 0.0f : std::clamp(options.recv_loss, 0.0f, 1.0f);

  // The sinks hold the engine weakly: the video engine's threads may outlive it.
  std::weak_ptr<EngineShared> weak = shared;
  video.set_encoded_video_sink([weak](EncodedVideoFrame frame) {
    auto s = weak.lock();
    if (!s) return;
    // With no session there is no command channel, and the frame is dropped. The lock is held
    // across the send, so `stop_session` can't remove the channel in between.
    auto cmds = s->session_cmds.lock();
    if (*cmds) (*cmds)->send(SessionCmd{SessionCmd::Video{std::move(frame)}});
  });
  video.set_screen_audio_sink([weak](std::span<const float> samples, int32_t rate,
                                     uint16_t channels) {
    if (auto s = weak.lock()) encode_screen_audio(*s, samples, rate, channels);
  });

  // No thread or runtime yet: the first sound, music, microphone test or call starts them.
  h->fake = std::move(fake);
  h->resample_file = std::move(options.resample_file);
  h->sleep_until = std::move(options.sleep_until);
  h->make_runtime = std::move(options.make_runtime);
  return MediaEngine(std::move(h));
}

MediaSnapshot MediaEngine::snapshot() const { return h_->shared->status.copy(); }

void MediaEngine::set_muted(bool muted) const {
  auto& s = *h_->shared;
  // The flag is stored before the Sync command goes out, since the session looks at it again on
  // receiving that command. Sync is sent even when the value did not change; the lambda reports a
  // change only when the snapshot's value differed.
  s.muted = muted;
  s.announce([&](MediaSnapshot& st) { return std::exchange(st.muted, muted) != muted; });
  notify_session();
}

void MediaEngine::set_deafened(bool deafened) const {
  auto& s = *h_->shared;
  s.deafened = deafened;
  s.announce([&](MediaSnapshot& st) { return std::exchange(st.deafened, deafened) != deafened; });
  notify_session();
}

void MediaEngine::set_mic_test(bool on) const {
  auto& s = *h_->shared;
  s.mic_test = on;
  if (on) h_->ensure_audio();
  s.wake_device_thread();
  // Outside a call nothing needs the meter once the test ends, so the last level is cleared
  // instead of staying on display. During a call the values are left alone.
  if (!on && !s.in_call.load()) {
    s.announce([](MediaSnapshot& st) {
      st.mic_level = 0;
      st.speaking = false;
      return true;
    });
  }
}

namespace {
// Replaces a wanted device name and bumps its generation only when the name differs; the old
// name is released after the lock.
void replace_device(EngineShared& s, std::optional<std::string> EngineSettings::*device,
                    uint64_t EngineSettings::*generation, std::optional<std::string> name) {
  std::optional<std::string> released;
  {
    auto st = s.settings.lock();
    // Choosing the current device again leaves the generation as it was, and so does clearing a
    // name that is already empty. The wake below is sent in either case.
    if ((*st).*device != name) {
      released = std::exchange((*st).*device, std::move(name));
      ++((*st).*generation);
    }
  }
  s.wake_device_thread();
}
}  // namespace

void MediaEngine::set_input_device(std::optional<std::string> name) const {
  replace_device(*h_->shared, &EngineSettings::input_device, &EngineSettings::input_generation,
                 std::move(name));
}

void MediaEngine::set_output_device(std::optional<std::string> name) const {
  replace_device(*h_->shared, &EngineSettings::output_device, &EngineSettings::output_generation,
                 std::move(name));
}

void MediaEngine::set_user_volume(const std::string& user, float volume) const {
  auto& s = *h_->shared;
  const float v = clamp_volume(volume);
  // The setting outlasts the peer entry, which `stop_session` clears, and it is stored even for
  // someone not in the call. This lock ends with the statement, before `peers` is locked, so the
  // two are not held together.
  s.settings.lock()->user_volumes[user] = v;
  auto peers = s.peers.lock();
  if (auto it = peers->find(user); it != peers->end()) it->second.gain = v;
}

void MediaEngine::set_stream_volume(const std::string& user, float volume) const {
  auto& s = *h_->shared;
  const float v = clamp_volume(volume);
  s.settings.lock()->stream_volumes[user] = v;
  auto streams = s.streams.lock();
  if (auto it = streams->find(user); it != streams->end()) it->second.gain = v;
}

void MediaEngine::set_peer_muted(const std::string& user, bool muted) const {
  auto& s = *h_->shared;
  {
    auto st = s.settings.lock();
    if (muted) {
      st->muted_peers.insert(user);
    } else {
      st->muted_peers.erase(user);
    }
  }
  auto peers = s.peers.lock();
  if (auto it = peers->find(user); it != peers->end()) it->second.muted = muted;
}

void MediaEngine::set_video_layer(const std::string& user, uint8_t source,
                                  std::optional<uint8_t> layer) const {
  bool changed;
  {
    auto layers = h_->shared->video_layers.lock();
    auto [it, inserted] = layers->try_emplace(VideoLayerKey{user, source}, layer);
    // A first entry counts as a change even when its layer is empty. For one user and source,
    // layer 1, then 1 again, then none sends Sync on the first and third calls. The layers lock is
    // released before the session is notified.
    changed = inserted || it->second != layer;
    it->second = layer;
  }
  if (changed) notify_session();
}

void MediaEngine::on_join_room() const {
  auto& s = *h_->shared;
  // For eight seconds after joining, `play_lobby_music` refuses to start a track, which covers the
  // gap until `in_call` is set. `connect_sfu` and `leave` reset the mark to 0, meaning no warm-up.
  s.warmup_until_ms = s.now_ms() + 8000;
  h_->ensure_audio();
  if (auto rt = runtime()) {
    // An empty path stops the lobby track, here with a fade-out of 0.25 seconds.
    s.music.lock()->play_lobby(std::nullopt, false, 0.0f, 0.25f);
  }
  s.wake_device_thread();
}

void MediaEngine::play_lobby_music(std::optional<std::string> path, float fade_in_s,
                                   float fade_out_s, bool looping) const {
  auto& s = *h_->shared;
  // Only starting a track is refused; a stop request goes through during a call or warm-up. With a
  // join at 10000 ms the mark is 18000, so a start at 17999 is ignored and one at 18000 plays.
  if (path) {
    if (s.in_call.load()) return;
    const uint64_t warmup = s.warmup_until_ms.load();
    if (warmup != 0 && s.now_ms() < warmup) return;
    h_->ensure_audio();
  }
  auto rt = runtime();
  if (!rt) return;
  {
    s.music.lock()->play_lobby(path, looping, fade_in_s, fade_out_s);
  }
  s.wake_device_thread();
}

void MediaEngine::play_radio_track(std::optional<std::string> path, double start_s) const {
  auto& s = *h_->shared;
  auto rt = runtime();
  if (!rt) return;
  // An empty string means stop, like no path at all. It is normalised before the next line so that
  // a stop does not start the audio threads.
  if (path && path->empty()) path.reset();
  if (path) h_->ensure_audio();
  // max() would keep a NaN start; a start that is not a number begins at 0 too.
  const double start = start_s > 0.0 ? start_s : 0.0;
  {
    s.music.lock()->play_radio(path, start);
  }
  s.wake_device_thread();
}

void MediaEngine::set_ambient_layer(const std::string& path, float volume) const {
  auto& s = *h_->shared;
  auto rt = runtime();
  if (!rt) return;
  // Zero, negative and NaN volumes all fail this test, so they reach the music state without
  // starting audio threads.
  if (volume > 0.0f) h_->ensure_audio();
  {
    s.music.lock()->set_ambient(path, volume);
  }
  s.wake_device_thread();
}

AudioStats MediaEngine::audio_stats() const {
  auto& s = *h_->shared;
  // Each group below is read under its own lock, one after the other, so the totals are not a
  // snapshot of a single instant. The `max_` fields keep the worst peer: jitters of 12, 30 and 18
  // ms report 30.
  AudioStats a;
  {
    RecvStats r = s.playout_stats.copy();
    a.lost = r.lost;
    a.concealed = r.concealed;
    a.fec_rebuilt = r.fec_rebuilt;
    a.dred_rebuilt = r.dred_rebuilt;
    a.dropped = r.dropped;
  }
  auto keep_max = [](float& m, float v) {
    if (!std::isnan(v) && v > m) m = v;
  };
  {
    auto peers = s.peers.lock();
    for (const auto& [user, b] : *peers) {
      keep_max(a.max_jitter_ms, b.jitter_ms);
      keep_max(a.max_target_ms, b.target_delay());
      keep_max(a.max_buffered_ms, b.buffered_ms());
      keep_max(a.max_frame_ms, b.frame_ms());
      a.voice_pushed += b.pushed;
      a.voice_late += b.late;
    }
  }
  {
    auto io = s.io.lock();
    a.underruns = io->underruns;
    a.frames_played = io->frames_played;
    a.frames_captured = io->frames_captured;
  }
  a.audio_written = s.audio_written.load();
  a.media_written = s.media_written.load();
  {
    auto streams = s.streams.lock();
    for (const auto& [user, buf] : *streams) a.stream_pushed += buf.pushed;
  }
  a.frames_sent = s.frames_sent.load();
  // Whole milliseconds, rounded down: 2999999 ns shows as 2.
  a.process_ms = s.process_ns.load() / 1'000'000;
  a.file_input_started = s.file_input_started.copy();
  return a;
}

AudioDeviceList MediaEngine::list_audio_devices() const {
  if (h_->fake_audio) return {};
  return audio::list_audio_devices(*h_->host);
}

void MediaEngine::notify_session() const {
  auto cmds = h_->shared->session_cmds.lock();
  if (*cmds) (*cmds)->send(SessionCmd{SessionCmd::Sync{}});
}

void MediaEngine::connect_sfu(const std::string& url, const std::string& token) const {
  auto& s = *h_->shared;
  stop_session();
  // Read after `stop_session` has raised the counter, so it is the new session's own number. If
  // the counter stood at 4, this session is 5, and the next connect or leave moves it on to 6.
  const uint64_t generation = h_->session_seq->load();
  s.in_call = true;
  s.warmup_until_ms = 0;
  h_->ensure_audio();
  s.wake_device_thread();
  auto [voice_tx, voice_rx] = channel<VoicePacket>();
  // Both channels are in place before the session starts, so voice packets and commands sent
  // meanwhile wait in the queue for it.
  s.audio_tx.set(std::move(voice_tx));
  auto [cmd_tx, cmd_rx] = channel<SessionCmd>();
  s.session_cmds.set(std::move(cmd_tx));
  auto [stop_tx, stop_rx] = channel<bool>();
  h_->session_stop.set(std::function<void()>([stop_tx = std::move(stop_tx)] { stop_tx.send(true); }));
  auto room = net::token_room(token);
  s.announce([&](MediaSnapshot& st) {
    st.connected = false;
    st.connecting = true;
    st.rtt_ms.reset();
    st.peers.clear();
    st.room = std::move(room);
    st.session_seq = generation;
    return true;
  });
  auto rt = h_->ensure_runtime();
  if (!rt) {
    log::error("zuna_media::audio", "sessão de mídia sem rede: nada foi iniciado");
    return;
  }
  if (!h_->start_session) {
    log::error("zuna_media::audio", "sessão de mídia indisponível nesta compilação");
    return;
  }
  // The session gets the live counter as well as its fixed number; once the two differ, a later
  // connect or leave has replaced it.
  h_->start_session(*rt, SessionStart{url, token, h_->shared, std::move(voice_rx),
                                       std::move(cmd_rx), std::move(stop_rx), h_->session_seq,
                                       generation});
}

// Shared by `connect_sfu` and `leave`. It leaves `in_call` alone, so a reconnect does not pass
// through a moment outside the call, and each caller sets the flag itself.
void MediaEngine::stop_session() const {
  auto& s = *h_->shared;
  h_->session_seq->fetch_add(1);
  // Must come before `peers` is emptied below, since the summary is built from those entries.
  log_call_summary(s);
  std::optional<std::function<void()>> stop;
  {
    auto st = h_->session_stop.lock();
    stop = std::exchange(*st, std::nullopt);
  }
  if (stop && *stop) (*stop)();
  // Dropping the senders closes the channels from this side; later commands find no channel and
  // are discarded until the next connect.
  s.audio_tx.set(std::nullopt);
  s.session_cmds.set(std::nullopt);
  s.peers.set({});
  s.streams.set({});
  s.speakers.set({});
  s.watching.set(std::nullopt);
  s.announce([](MediaSnapshot& st) { return std::exchange(st.screen_watching, false); });
}

void MediaEngine::leave() const {
  auto& s = *h_->shared;
  stop_session();
  // Cleared before the wake, so the device thread judges its demand with the call already over.
  s.in_call = false;
  s.warmup_until_ms = 0;
  s.wake_device_thread();
  const uint64_t seq = h_->session_seq->load();
  s.announce([&](MediaSnapshot& st) {
    st.connected = false;
    st.connecting = false;
    st.rtt_ms.reset();
    st.peers.clear();
    st.mic_level = 0;
    st.speaking = false;
    st.room.reset();
    st.session_seq = seq;
    return true;
  });
}

void MediaEngine::forward_rtc_signal(const std::string& from, const std::string& room,
                                     boost::json::value data) const {
  auto cmds = h_->shared->session_cmds.lock();
  if (*cmds) (*cmds)->send(SessionCmd{SessionCmd::Signal{from, room, std::move(data)}});
}

void MediaEngine::set_ice_servers(std::vector<IceServer> servers) const {
  // Only stores the list; a running session is sent no command about it.
  h_->shared->ice_servers.set(std::move(servers));
}

void log_call_summary(EngineShared& s) {
  constexpr std::string_view kImp = "zuna_media::imp";
  auto peers = s.peers.lock();
  // Without peers there is nothing to sum up, so a connect made outside a call logs nothing.
  if (peers->empty()) return;
  const uint32_t mode = s.noise_mode.load();
  const char* noise = mode == 0 ? "Strong" : mode == 1 ? "Light" : "Off";
  const uint64_t failures = s.speaker_failures.load();
  log::info(kImp, "fim da chamada: {} pessoa(s), ruído {}, VPIO {}, falhas do alto-falante {}",
            peers->size(), noise, s.echo_cancel.load(), failures);
  size_t i = 0;
  for (const auto& [user, jb] : *peers) {
    // Voices are listed by position, not by user id, which keeps identities out of the log. The
    // ratio is shown as a percentage, 0.034 as 3.4%, and the frame length comes from 48 samples
    // per millisecond, so 960 samples print as 20 ms.
    log::info(kImp,
              "voz {}: recebidos {} perdidos {} atrasados {} plc {} fec {} dred {} descartados {} | "
              "alvo {:.0f} ms, jitter {:.1f} ms, perda {:.1f}%, ressincronias {}, quadro {} ms",
              i++, jb.pushed, jb.lost, jb.late, jb.concealed, jb.fec_rebuilt, jb.dred_rebuilt,
              jb.dropped, jb.target_delay(), jb.jitter_ms, jb.loss_ratio * 100.0f, jb.resyncs,
              jb.decoder.frame_samples / 48);
  }
}

bool MediaEngine::start_engine_thread(const std::string& name, std::function<void()> body) const {
  return h_->start(name, std::move(body));
}

bool MediaEngine::start_owned_thread(const ThreadStarter& starter, const std::string& name,
                                     std::function<void()> body) const {
  // The caller's starter replaces the engine's, but the thread joins the same set, so shutdown
  // waits for it under the same bound.
  return start_tracked(h_->threads, starter, name, std::move(body));
}

const std::shared_ptr<EngineShared>& MediaEngine::shared() const { return h_->shared; }
const std::shared_ptr<std::atomic<uint64_t>>& MediaEngine::session_seq() const {
  return h_->session_seq;
}
// Not a plain getter: the first call creates the network runtime, and the result can be null.
std::shared_ptr<Runtime> MediaEngine::runtime() const { return h_->ensure_runtime(); }
void MediaEngine::start_audio() const { h_->ensure_audio(); }
bool MediaEngine::audio_started() const {
  std::lock_guard l(h_->start_mu);
  return h_->audio_started;
}
bool MediaEngine::runtime_started() const {
  std::lock_guard l(h_->start_mu);
  // True once creation was attempted, even if it failed.
  return h_->runtime_made;
}
size_t MediaEngine::thread_count() const {
  std::lock_guard l(h_->threads->mu);
  // Finished threads are joined and removed first, so the count leaves them out.
  h_->threads->reap();
  return h_->threads->entries.size();
}
Guarded<std::optional<std::function<void()>>>& MediaEngine::session_stop() const {
  return h_->session_stop;
}
bool MediaEngine::fake_audio() const { return h_->fake_audio; }

}  // namespace zuna::audio
