/*
 * Turns raw frames of one camera or screen source into up to three encoded layers per pass. A
 * long-lived thread takes a frame from the slot, or reuses the held screen frame, applies queued
 * commands, refreshes the preview, encodes and then updates statistics before calling the sink.
 * EncoderState belongs to that thread; during a pass each layer thread changes just its own slot,
 * and what they share is a mutex-guarded name and atomic keyframe flags. Every layer thread is
 * joined before the pass returns, so commands never meet a running encode.
 */
#include "zuna-video/src/encode/pipeline.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-video/src/thread.hpp"

#include <chrono>
#include <exception>
#include <thread>

namespace zuna::video {

using namespace std::chrono_literals;

namespace {

constexpr const char* kTarget = "zuna_video::encode";

class SteadyClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall() const override { return std::chrono::system_clock::now(); }
};

// Clamps to zero when `to` is earlier, so a capture instant that runs backwards reads as no time
// passed.
std::chrono::nanoseconds since(Instant from, Instant to) {
  return to < from ? std::chrono::nanoseconds(0) : to - from;
}

// Drops the fraction of a microsecond and maps a negative duration to 0, which would otherwise
// become a huge unsigned value.
uint32_t micros(std::chrono::nanoseconds d) {
  if (d.count() < 0) return 0;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

// One layer's work for one pass, copied into its thread. The pointers are borrowed: they stay
// valid because encode_layers_scoped joins the threads before its images and results go out of
// scope.
struct LayerJob {
  Instant captured;
  std::chrono::milliseconds min_keyframe_gap;
  const I420Frame* image;
  LayerSlot* slot;
  EncoderState* state;
  uint32_t rtp;
};

// Encodes one layer, usually on its own thread. Nothing comes back both when the encoder fails and
// when it yields no bytes; only a failure costs the slot its encoder.
std::optional<EncodedLayer> encode_layer(const LayerJob& job) {
  LayerSlot& slot = *job.slot;
  EncoderState& st = *job.state;
  const I420Frame& image = *job.image;
  const std::string_view rid = layer_rid(slot.layer.index);
  bool force = false;
  // Encoders are built lazily, on the first due frame, after a deactivation or failure, and when
  // the image size changes. The new one starts with a forced keyframe, since receivers hold no
  // matching reference picture.
  if (!slot.encoder || slot.encoder->size() != std::pair{image.width, image.height}) {
    auto made = st.make_encoder(image.width, image.height, slot.layer.bitrate,
                                slot.layer.frame_rate, st.profile);
    if (!made) {
      log::warn(kTarget, "codificador {}: {}", rid, made.error());
      return std::nullopt;
    }
    slot.encoder = std::move(*made);
    force = true;
  }
  {
    std::lock_guard l(st.name->mu);
    st.name->name = slot.encoder->name();
  }
  auto& flag = st.keyframes->layer[slot.layer.index];
  // A request that comes too early stays set rather than being lost. With a 500 ms gap and the
  // last keyframe at 0 ms, a request at 200 ms waits for the first due frame at 500 ms or later.
  if (flag.load() && (!slot.last_keyframe ||
                      since(*slot.last_keyframe, job.captured) >= job.min_keyframe_gap)) {
    if (flag.exchange(false)) force = true;
  }
  const Instant t0 = st.clock->now();
  auto result = slot.encoder->encode(image, force);
  const uint32_t encode_us = micros(st.clock->now() - t0);
  // Set before the result is examined, so a failed or empty encode still counts for frame pacing.
  // last_output moves only when bytes came out, which lets an unchanged screen be tried again
  // sooner.
  slot.last_frame = job.captured;
  if (result && *result && !(*result)->bytes.empty()) {
    slot.last_output = job.captured;
    if ((*result)->keyframe) slot.last_keyframe = job.captured;
  }
  if (!result) {
    log::warn(kTarget, "codificação {}: {}", rid, result.error());
    // Dropping the encoder makes the next due pass build a new one and force a keyframe.
    slot.encoder.reset();
    return std::nullopt;
  }
  if (!*result || (*result)->bytes.empty()) return std::nullopt;
  EncodedLayer out;
  out.payload = std::move((*result)->bytes);
  out.capture_instant = job.captured;
  out.rtp_timestamp = job.rtp;
  out.width = image.width;
  out.height = image.height;
  out.encode_us = encode_us;
  out.source = static_cast<uint8_t>(st.source);
  out.keyframe = (*result)->keyframe;
  out.layer = slot.layer.index;
  out.codec = slot.encoder->codec();
  return out;
}

}  // namespace

EncoderFactory real_encoder_factory() {
  return [](uint32_t w, uint32_t h, uint32_t bitrate, uint32_t fps,
            const EncoderProfile& p) -> EncoderResult {
    if (p.codec == kCodecVp8) {
      auto e = Vp8Encoder::create(w, h, bitrate, fps);
      if (!e) return std::unexpected(std::move(e.error()));
      return std::unique_ptr<VideoEncoder>(std::move(*e));
    }
    auto e = OpenH264Encoder::create(w, h, bitrate, fps, p.screen_content, p.temporal_layers);
    if (!e) return std::unexpected(std::move(e.error()));
    return std::unique_ptr<VideoEncoder>(std::move(*e));
  };
}

// Empty dependencies are replaced by the real ones. `start` is read from the chosen clock, so it
// shares a time base with the instants taken from that clock and serves as the zero point of all
// layers' RTP timestamps.
EncoderState::EncoderState(VideoSource src, const LayerTable& layers, EncoderProfile prof,
                           PipelineDeps deps)
    : profile(prof), source(src) {
  clock = deps.clock ? std::move(deps.clock) : std::make_shared<SteadyClock>();
  make_encoder = deps.make_encoder ? std::move(deps.make_encoder) : real_encoder_factory();
  for (size_t i = 0; i < 3; ++i) slots[i].layer = layers[i];
  start = clock->now();
}

uint32_t rtp_timestamp_at(Instant start, Instant at) {
  if (at < start) return 0;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - start).count();
  // 90,000 ticks per second is 9 ticks per 100 µs: 33,333 µs gives 299,997 / 100 = 2999.
  // Multiplying in 64 bits first leaves the wrap to the final cast, after about 13 hours.
  return static_cast<uint32_t>(static_cast<uint64_t>(us) * 9 / 100);
}

void apply_layer_commands(EncoderState& state, const std::vector<LayerCommand>& commands) {
  for (const LayerCommand& c : commands) {
    LayerSlot* slot = nullptr;
    for (auto& s : state.slots)
      if (s.layer.index == c.layer) slot = &s;
    if (!slot) continue;
    if (c.kind == LayerCommand::Kind::set_active) {
      const bool on = c.value != 0;
      // Only a real change drops the encoder, so a repeated command does not cost a keyframe. A
      // layer switched back on gets a fresh encoder, and with it a keyframe.
      if (on != slot->layer.active) {
        slot->layer.active = on;
        slot->encoder.reset();
      }
    } else {
      // Stored even when no encoder exists, because encode_layer reads the bitrate from the slot
      // when it builds one.
      slot->layer.bitrate = c.value;
      if (slot->encoder) slot->encoder->reconfigure(c.value, slot->layer.frame_rate);
    }
  }
}

// Decides which layers are due, scales their images once and encodes them in parallel. For a
// screen it also keeps a copy of the last distinct frame, which is how it knows that nothing has
// changed.
std::vector<EncodedLayer> encode_layers_scoped(EncoderState& state, const I420Frame& frame,
                                               Instant captured) {
  const bool screen = state.source == VideoSource::screen;
  bool unchanged = false;
  if (screen) {
    if (!state.stored_screen) {
      state.stored_screen = frame;
      state.last_change = captured;
    } else if (*state.stored_screen == frame) {
      unchanged = true;
    } else {
      I420Frame& s = *state.stored_screen;
      s.width = frame.width;
      s.height = frame.height;
      // assign() reuses the vectors' storage where it is large enough, avoiding an allocation on
      // each screen change.
      s.y.assign(frame.y.begin(), frame.y.end());
      s.u.assign(frame.u.begin(), frame.u.end());
      s.v.assign(frame.v.begin(), frame.v.end());
      state.last_change = captured;
    }
  }
  const uint32_t rtp = rtp_timestamp_at(state.start, captured);
  auto resend = std::chrono::milliseconds(500);
  if (screen && state.last_change && (captured < *state.last_change + 3s)) resend = 66ms;

  std::array<bool, 3> due{};
  for (size_t i = 0; i < 3; ++i) {
    const LayerSlot& s = state.slots[i];
    if (!s.layer.active) continue;
    // A layer that has never been encoded is due at once, whatever its frame rate.
    bool d = !s.last_frame;
    if (!d) {
      float secs = std::chrono::duration<float>(captured - *s.last_frame).count();
      if (secs < 0) secs = 0;
      // The 0.8 tolerates jitter: at 30 fps the limit is about 26.7 ms, so a frame arriving 30 ms
      // after the last one is not skipped. A rate of 0 also keeps the division from being reached.
      d = s.layer.frame_rate > 0 && secs >= 0.8f / static_cast<float>(s.layer.frame_rate);
    }
    // For an unchanged screen a pending keyframe request bypasses the resend interval; otherwise a
    // viewer who just asked would wait up to 500 ms.
    if (d && unchanged && !state.keyframes->layer[s.layer.index].load())
      d = !s.last_output || since(*s.last_output, captured) >= resend;
    due[i] = d;
  }
  if (!due[0] && !due[1] && !due[2]) {
    // Counts whole passes without a due layer, not skipped layers.
    if (unchanged) state.unchanged_skipped += 1;
    return {};
  }

  std::optional<I420Frame> half, low;
  const bool low_by_four = state.slots[2].layer.scale_divisor == 4;
  // With divisor 4 the smallest image is half of the half image, so the half image is needed even
  // when layer 1 is not due. For 1280 × 720 that gives 640 × 360, then 320 × 180.
  if (due[1] || (due[2] && low_by_four)) half = half_size(frame);
  if (due[2]) low = low_by_four ? half_size(*half) : scale_down_by(frame, state.slots[2].layer.scale_divisor);
  const I420Frame* images[3] = {&frame, half ? &*half : nullptr, low ? &*low : nullptr};

  const auto gap = screen ? std::chrono::milliseconds(0) : std::chrono::milliseconds(500);
  std::array<std::optional<EncodedLayer>, 3> outs;
  std::array<std::thread, 3> threads;
  for (size_t i = 0; i < 3; ++i) {
    if (!due[i]) continue;
    LayerJob job{captured, gap, images[i], &state.slots[i], &state, rtp};
    // Captures the job by value, since the loop variable dies before the thread ends, and the
    // result by pointer into `outs`, which outlives the join.
    auto body = [job, out = &outs[i]] {
      try {
        *out = encode_layer(job);
      } catch (...) {
        // An exception leaving a thread's function would terminate the process; here it costs one
        // layer's output for this pass.
        out->reset();
      }
    };
    try {
      threads[i] = std::thread(body);
    } catch (const std::system_error&) {
      body();  // no thread to be had: encode this layer here
    }
  }
  std::vector<EncodedLayer> result;
  for (size_t i = 0; i < 3; ++i) {
    // Joining by index gives layer order whichever thread finishes first.
    if (threads[i].joinable()) threads[i].join();
    if (outs[i]) result.push_back(std::move(*outs[i]));
  }
  return result;
}

namespace {

void encoder_loop(EncoderParts parts, std::shared_ptr<EncoderState> state,
                  std::shared_ptr<EncodedSinkSlot> sink_slot,
                  std::shared_ptr<std::atomic<uint64_t>> image_counter) {
  EncoderState& st = *state;
  const bool screen = st.source == VideoSource::screen;
  std::optional<I420Frame> held;      // the screen's previous frame
  std::optional<Instant> pass_end;    // end of the previous screen pass (real time)
  std::optional<Instant> last_preview;
  auto any_flag = [&] {
    for (auto& f : st.keyframes->layer)
      if (f.load()) return true;
    return false;
  };
  while (true) {
    std::optional<std::pair<I420Frame, Instant>> taken;
    {
      std::unique_lock l(parts.slot->mu);
      // A camera waits here until a frame or stop arrives. A screen may also leave without a
      // frame, to repeat the held one, and only when `held` is set; the dereference after the lock
      // relies on that.
      while (!parts.slot->frame && !parts.stop->load()) {
        if (!screen) {
          parts.slot->cv.wait_for(l, 100ms);
          continue;
        }
        const Instant now = std::chrono::steady_clock::now();
        // Freshness is judged on the injected clock because last_change is on that time base,
        // while the waits and pass_end use real time.
        const Instant cnow = st.clock->now();
        const bool fresh = st.last_change && cnow < *st.last_change + 3s;
        const auto wait = fresh ? 66ms : 100ms;
        const auto threshold = fresh ? 66ms : 500ms;
        parts.slot->cv.wait_until(l, now + wait);
        if (!parts.slot->frame && held &&
            ((pass_end && std::chrono::steady_clock::now() - *pass_end >= threshold) || any_flag()))
          break;
      }
      if (parts.stop->load()) return;
      if (parts.slot->frame) taken = std::exchange(parts.slot->frame, std::nullopt);
    }
    const I420Frame* frame = nullptr;
    Instant captured;
    if (taken) {
      frame = &taken->first;
      captured = taken->second;
    } else {
      frame = &*held;
      captured = st.clock->now();
    }

    std::vector<LayerCommand> commands;
    {
      std::lock_guard l(parts.commands->mu);
      // Swapping keeps the lock short, so whoever queues commands does not wait for an encode.
      commands.swap(parts.commands->commands);
    }
    apply_layer_commands(st, commands);

    // Throttles the BGRA conversion: with frames 16.7 ms apart, every second one refreshes the
    // preview.
    if (!last_preview || captured >= *last_preview + 30ms) {
      const uint64_t id = image_counter->fetch_add(1);
      auto img = std::make_shared<const BgraImage>(i420_to_bgra(*frame, id));
      {
        std::lock_guard l(parts.preview->mu);
        parts.preview->image = std::move(img);
      }
      last_preview = captured;
    }

    auto outputs = encode_layers_scoped(st, *frame, captured);

    {
      std::lock_guard l(parts.stats->mu);
      SenderStats& s = parts.stats->stats;
      {
        std::lock_guard n(st.name->mu);
        s.encoder_name = st.name->name;
      }
      s.unchanged_skipped = st.unchanged_skipped;
      for (const EncodedLayer& o : outputs) {
        LayerStats& ls = s.layers[o.layer];
        ls.frames += 1;
        if (o.keyframe) ls.keyframes += 1;
        ls.bytes += o.payload.size();
        // Moving average with weight 1/16 for the new sample: a mean of 1600 and a sample of 3200
        // give (24,000 + 3200) / 16 = 1700. A mean of 0 means no sample yet.
        ls.mean_encode_us = ls.mean_encode_us == 0
                                ? o.encode_us
                                : static_cast<uint32_t>((15u * ls.mean_encode_us + o.encode_us) >> 4);
        ls.width = o.width;
        ls.height = o.height;
      }
    }

    std::shared_ptr<const EncodedVideoSink> sink;
    {
      std::lock_guard l(sink_slot->mu);
      // The shared pointer is copied under the lock and called outside it, so the sink can be
      // replaced meanwhile and a slow callback does not hold the mutex.
      sink = sink_slot->sink;
    }
    if (sink && *sink)
      for (EncodedLayer& o : outputs) (*sink)(std::move(o));

    if (screen) {
      // `frame` points into `taken`, so the move must come after the last use of it.
      if (taken) held = std::move(taken->first);
      pass_end = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

std::expected<EncoderHandle, std::string> spawn_encoder_thread(EncoderStart start,
                                                               PipelineDeps deps) {
  auto state = std::make_shared<EncoderState>(start.source, start.layers, start.profile,
                                              std::move(deps));
  EncoderParts parts = EncoderParts::make(state->start);
  // Must happen before the thread starts: it replaces the state's own flags with those of the
  // parts, so that requests made through the handle reach encode_layer.
  state->keyframes = parts.keyframes;
  auto counter = start.image_counter ? start.image_counter
                                     : std::make_shared<std::atomic<uint64_t>>(0);
  // Without a sink an empty slot is used, and the loop then discards its encoded pictures.
  auto sink = start.sink ? start.sink : std::make_shared<EncodedSinkSlot>();
  const char* name = start.source == VideoSource::camera ? "zuna-enc-camera" : "zuna-enc-screen";
  auto th = start_named_thread(name, [parts, state, sink, counter] {
    encoder_loop(parts, state, sink, counter);
  });
  if (!th) return std::unexpected(std::string("thread do codificador"));
  return EncoderHandle(std::move(parts), std::move(*th));
}

}  // namespace zuna::video
