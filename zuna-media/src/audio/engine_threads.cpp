/*
 * Runs the two audio loops between the device queues and the rest of the engine. Capture drains
 * microphone samples, resamples them to 48 kHz and puts 480-sample blocks through the chain, whose
 * packets go to the session. Output mixes 480-frame blocks, shows them to the echo canceller and
 * resamples them to the device rate for the playback queue. Both meet the device side in `io`, and
 * each rebuilds its resampler when `stream_epoch` differs from the one it last saw. The threads
 * end once `shutdown` is set.
 */
#include "zuna-media/src/audio/engine_threads.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-media/src/music/mixer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace zuna::audio {
namespace {

constexpr std::string_view kTarget = "zuna_media::audio";

// Adds the real time one pass took, measured on the steady clock rather than the injected one;
// callers take it before sleeping, so the sleep is not counted.
void add_process_time(EngineShared& s, std::chrono::steady_clock::time_point start) {
  auto d = std::chrono::steady_clock::now() - start;
  if (d.count() > 0)
    s.process_ns.fetch_add(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()));
}

float round2(float x) { return std::round(x * 100.0f) / 100.0f; }

}  // namespace

// --- capture ---

std::optional<CaptureLoop> CaptureLoop::start(std::shared_ptr<EngineShared> shared,
                                              std::shared_ptr<dsp::EchoCanceller> echo,
                                              std::optional<dsp::TapSet> taps) {
  auto encoder = opus::VoiceEncoder::create(shared->clock->wall());
  if (!encoder) {
    log::error(kTarget, "Opus não iniciou: {}", encoder.error());
    return std::nullopt;
  }
  auto suppression = dsp::NoiseSuppression::setup(shared->clock);
  dsp::CaptureChain chain(std::move(*encoder), std::move(suppression), std::move(echo),
                          std::move(taps));
  return CaptureLoop(std::move(shared), std::move(chain));
}

bool CaptureLoop::pass() {
  EngineShared& s = *shared_;
  size_t drained = 0;
  bool input_open, output_open;
  {
    auto io = s.io.lock();
    // `epoch_` starts empty, so the first pass also lands here and picks up the device's actual
    // rate.
    if (epoch_ != io->stream_epoch) {
      resampler_ = dsp::Resampler(io->input_rate, 48000, 1);
      epoch_ = io->stream_epoch;
    }
    // Grown before the pop so that one pass can empty the whole queue; the buffer never shrinks,
    // which spares later allocations.
    if (scratch_.size() < io->capture_queue.size()) scratch_.resize(io->capture_queue.size());
    drained = io->capture_queue.pop_front(scratch_);
    input_open = io->input_open;
    output_open = io->output_open;
  }
  if (input_open) {
    if (drained > 0) resampler_.push(std::span<const float>(scratch_.data(), drained));
    // A block is 480 samples, 10 ms at 48 kHz. With 1000 samples waiting, two blocks run and 40
    // stay for the next pass.
    while (resampler_.output.size() >= block_.size()) {
      resampler_.output.pop_front(block_);
      run_block(output_open);
    }
  } else {
    // Samples drained in this pass are not pushed and leftovers are cleared, so old sound cannot
    // come out when the input opens again.
    resampler_.output.clear();
    // The zero level and the end of speaking are published only when the gate's reset returns
    // true, not on each pass with a closed input.
    if (chain_.gate.reset_for_closed_input()) {
      publish_mic_level(s, false, 0.0f);
      s.emit(MediaEvent{MediaEvent::LocalSpeaking{false}});
    }
  }
  return input_open;
}

void CaptureLoop::run_block(bool output_open) {
  EngineShared& s = *shared_;
  dsp::ChainInputs in;
  // The canceller is given played sound only while the output is open, so without an open output
  // there is no reference to cancel against.
  in.echo_cancel = output_open && s.echo_cancel.load();
  in.noise_mode = s.noise_mode.load();
  in.noise_max = s.noise_max.load();
  in.gate = {s.ptt_state.load(), s.muted.load(), s.deafened.load()};
  in.loss = {s.encoder_loss_pct.load(), s.server_loss_pct.load(), s.loss_report_ms.load(),
             s.now_ms()};
  // frames_sent counts blocks before framing; the chain frames inside process(), so the count
  // is taken first.
  s.frames_sent.fetch_add(1);
  auto r = chain_.process(block_, in);
  // The gate result and the packet are separate optionals: a block may update the meter without
  // sending anything, and LocalSpeaking goes out only when the gate supplies an event.
  if (r.gate) {
    publish_mic_level(s, r.gate->speaking, r.gate->meter);
    if (r.gate->speaking_event) s.emit(MediaEvent{MediaEvent::LocalSpeaking{*r.gate->speaking_event}});
  }
  if (r.packet) s.send_voice(std::move(*r.packet));
}

void run_capture_thread(std::shared_ptr<EngineShared> shared,
                        std::shared_ptr<dsp::EchoCanceller> echo) {
  auto loop = CaptureLoop::start(shared, std::move(echo));
  if (!loop) return;
  while (!shared->shutdown.load()) {
    auto start = std::chrono::steady_clock::now();
    bool open = loop->pass();
    add_process_time(*shared, start);
    // With the input open, 3 ms is well under a 10 ms block, which keeps the added delay small; a
    // closed input is polled more slowly to save CPU.
    std::this_thread::sleep_for(open ? std::chrono::milliseconds(3) : std::chrono::milliseconds(20));
  }
  loop->finish();
}

// --- output ---

uint64_t output_fill_target(uint32_t output_rate, uint64_t callback_frames) {
  // At 48000 Hz the floor is 960 frames: callbacks of 256 frames ask for 512 and get 960, while
  // callbacks of 1024 get 2048.
  return std::max<uint64_t>(2 * callback_frames, output_rate / 50);
}

void mix_block(EngineShared& s, std::span<float, 480> left, std::span<float, 480> right,
               Instant now, RecvStats& stats) {
  music::MixFlags flags;
  flags.deafened = s.deafened.load();
  // The guard is a temporary, so the status lock is released at the end of this statement and is
  // not held during the mix.
  flags.local_speaking = s.status.lock()->speaking;
  flags.in_call = s.in_call.load();
  flags.warmup_until_ms = s.warmup_until_ms.load();
  flags.engine_now_ms = engine_time_ms(s.started, now);
  flags.sfx_volume = s.sfx_volume.load();
  // Each field is handed over as its mutex plus the data behind it. Nothing is locked here; the
  // locking is left to the mixer.
  music::MixShared m{{s.peers.mutex(), s.peers.unlocked()},
                     {s.streams.mutex(), s.streams.unlocked()},
                     {s.duck_gain.mutex(), s.duck_gain.unlocked()},
                     {s.music.mutex(), s.music.unlocked()},
                     {s.sfx_queue.mutex(), s.sfx_queue.unlocked()}};
  music::mix_block(m, flags, left, right, now, stats);
}

// Copies what it needs from the voice buffers, then the speakers, and only then enters the status,
// so the three locks are taken one after another and never nested. It updates peers already in the
// status and neither adds nor removes any.
void publish_peer_levels(EngineShared& s) {
  struct Heard {
    std::string user;
    float level;
    float loss;
    bool flowing;
  };
  const Instant now = s.clock->now();
  std::vector<Heard> heard;
  {
    auto peers = s.peers.lock();
    heard.reserve(peers->size());
    for (const auto& [user, jb] : *peers) {
      // Voice counts as flowing for 500 ms after the last decode; a decode stamped later than
      // `now` counts too.
      bool flowing = jb.last_decode && (*jb.last_decode > now ||
                                        now - *jb.last_decode < std::chrono::milliseconds(500));
      heard.push_back({user, jb.level, jb.loss_ratio, flowing});
    }
  }
  const std::vector<std::string> speakers = s.speakers.copy();
  auto in_speakers = [&](const std::string& u) {
    return std::find(speakers.begin(), speakers.end(), u) != speakers.end();
  };
  s.announce([&](MediaSnapshot& st) {
    bool changed = false;
    for (PeerLevel& p : st.peers) {
      auto it = std::find_if(heard.begin(), heard.end(),
                             [&](const Heard& h) { return h.user == p.user; });
      float level = 0, loss = 0;
      // The speakers list decides only while no voice is flowing from this peer, and not for one
      // marked `listed`. Once voice flows, the measured level overrides it: 0.224 rounds to 0.22
      // and is not talking, 0.23 is.
      bool talking = in_speakers(p.user) && !p.listed;
      if (it != heard.end()) {
        level = round2(it->level);
        loss = it->loss;
        if (it->flowing) talking = level > 0.22f;
      }
      // Levels are whole hundredths, so half a step tells a real move from float noise.
      if (std::fabs(p.level - level) >= 0.005f || p.talking != talking ||
          std::fabs(p.loss - loss) >= 0.01f) {
        p.level = level;
        p.loss = loss;
        p.talking = talking;
        changed = true;
      }
    }
    return changed;
  });
}

void OutputLoop::mix_now() {
  mix_block(*shared_, left_, right_, shared_->clock->now(), totals_);
}

bool OutputLoop::pass() {
  EngineShared& s = *shared_;
  bool open;
  uint32_t rate;
  uint64_t callback_frames;
  size_t queued_samples;
  {
    auto io = s.io.lock();
    // Both directions share one epoch, so this resampler is rebuilt whichever stream caused the
    // change.
    if (epoch_ != io->stream_epoch) {
      resampler_ = dsp::Resampler(48000, io->output_rate, 2);
      epoch_ = io->stream_epoch;
    }
    open = io->output_open;
    rate = io->output_rate;
    callback_frames = io->callback_frames;
    queued_samples = io->playback_queue.size();
  }
  if (open) {
    const uint64_t queued = queued_samples / 2;
    const uint64_t target = output_fill_target(rate, callback_frames);
    uint64_t produced = 0;
    while (resampler_.output.size() / 2 + queued + produced < target) {
      mix_now();
      for (size_t i = 0; i < 480; ++i) mono_[i] = (left_[i] + right_[i]) * 0.5f;
      // The canceller gets the mono average at 48 kHz, before the resampler turns the block into
      // the device's rate.
      if (echo_) echo_->process_render(mono_);
      for (size_t i = 0; i < 480; ++i) {
        interleaved_[2 * i] = left_[i];
        interleaved_[2 * i + 1] = right_[i];
      }
      resampler_.push(interleaved_);
      // Every sixth block is 60 ms of mixed sound, which limits how often the status is rebuilt.
      if (++blocks_ % 6 == 0) publish_peer_levels(s);
      produced += rate / 100;
    }
    if (!resampler_.output.empty()) {
      const size_t n = resampler_.output.size();
      if (drained_.size() < n) drained_.resize(n);
      resampler_.output.pop_front(std::span<float>(drained_.data(), n));
      // The samples were moved to `drained_` first, so the `io` lock, which the device side also
      // needs, covers only the push.
      auto io = s.io.lock();
      io->playback_queue.push_back(std::span<const float>(drained_.data(), n));
    }
  } else {
    const Instant now = s.clock->now();
    // With the output closed, a block is still mixed while any receive buffer exists, at most once
    // per 10 ms, and its sound is discarded. A last mix stamped after `now` counts as recent.
    const bool recent = last_idle_mix_ && (*last_idle_mix_ > now ||
                                           now - *last_idle_mix_ < std::chrono::milliseconds(10));
    if (!recent) {
      bool any = !s.peers.lock()->empty();
      if (!any) any = !s.streams.lock()->empty();
      if (any) mix_now();
      last_idle_mix_ = now;
    }
    // Drops sound made for the closed stream so that it is not played when an output opens.
    resampler_.output.clear();
  }
  *s.playout_stats.lock() = totals_;
  return open;
}

void run_output_thread(std::shared_ptr<EngineShared> shared,
                       std::shared_ptr<dsp::EchoCanceller> echo) {
  OutputLoop loop(shared, std::move(echo));
  while (!shared->shutdown.load()) {
    auto start = std::chrono::steady_clock::now();
    bool open = loop.pass();
    add_process_time(*shared, start);
    std::this_thread::sleep_for(open ? std::chrono::milliseconds(3) : std::chrono::milliseconds(20));
  }
}

}  // namespace zuna::audio
