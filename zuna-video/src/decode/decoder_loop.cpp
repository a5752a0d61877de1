/*
 * Takes one layer's frames in queue order, and for each decides whether to show it, makes sure a
 * decoder for its codec exists, holds back frames that cannot start a decode, and then decodes. A
 * picture is published only when this layer is shown or is taking over; other frames go through
 * decode_only so that the decoder keeps up with the stream. The layer threads coordinate through
 * the shared shown_layer, while ThreadState carries the keyframe need and the takeover timer from
 * one frame to the next.
 */
#include "zuna-video/src/decode/decoder_loop.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-video/src/cover_pictures.hpp"

#include <chrono>

namespace zuna::video {

using namespace std::chrono_literals;

namespace {

class SteadyClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall() const override { return std::chrono::system_clock::now(); }
};

// The codecs detect_keyframe can judge; only these are held back until a keyframe arrives.
bool is_vp8_or_h264(uint8_t codec) { return codec == 0 || codec == 1; }

struct ThreadState {
  DecoderThread ctx;
  const Clock& clock;
  std::optional<std::pair<uint8_t, std::unique_ptr<VideoDecoder>>> decoder;
  bool need_keyframe = true;
  // When this layer, while hidden, first decoded a frame marked as a keyframe; cleared by a
  // resync, a failure or being shown.
  std::optional<Instant> since;
  std::optional<Instant> last_request;
  // The frame read one ahead, which the next round takes before it waits on the queue.
  std::optional<QueuedFrame> pending;

  void request_keyframe_throttled() {
    const Instant now = clock.now();
    // A clock reading earlier than the last request also counts as too soon. A successful decode
    // clears last_request, so the next trouble asks at once.
    if (last_request && (now < *last_request || now - *last_request < 400ms)) return;
    last_request = now;
    ctx.keyframe_requests->push(ctx.key);
  }
};

void run(DecoderThread ctx, const DecoderLoopDeps& deps) {
  const Clock& clock = *deps.clock;
  ThreadState t{std::move(ctx), clock, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt};
  DecoderThread& c = t.ctx;
  const uint8_t L = c.key.layer;
  while (true) {
    QueuedFrame frame;
    if (t.pending) {
      frame = std::move(*std::exchange(t.pending, std::nullopt));
    } else {
      auto [got, end] = c.frames.recv_for(deps.idle_end);
      if (!got) {
        if (end == RecvEnd::closed) return;
        // A quiet layer that is still shown keeps waiting and leaves its last picture in place.
        if (c.state->shown_layer.load() != L) {
          std::lock_guard l(c.output->mu);
          c.output->image.reset();
          return;
        }
        continue;
      }
      frame = std::move(*got);
    }
    // Peeking tells whether this frame is the newest queued. With a backlog of three, the shown
    // layer only decodes the first two and displays the third.
    t.pending = c.frames.try_recv();
    const bool last = !t.pending;
    const bool reset = c.resync->exchange(false);
    const bool kf = detect_keyframe(frame.codec, frame.payload);
    const bool hint = frame.keyframe || kf;
    uint8_t S = c.state->shown_layer.load();
    if (reset || S == L) t.since.reset();

    bool display = false, takeover = false;
    if (S == kNoLayerShown) {
      display = takeover = true;
    } else if (S == L) {
      display = last;
    } else if (!t.since && !hint) {
    } else {
      // Another layer is shown and this one has a keyframe behind it or in hand, so it may take
      // over once it is close enough. With newest at 100000, a frame at 91000 passes and one at
      // 90999 does not. A missing timestamp on either side counts as close enough.
      const uint64_t newest = S < 3 ? c.state->newest_timestamp[S].load() : 0;
      if (!frame.rtp_timestamp || newest == 0 || *frame.rtp_timestamp + 9000 >= newest) {
        display = takeover = true;
      } else if (t.since && clock.now() - *t.since >= 3s) {
        // A layer that stays behind takes over anyway after 3 s, so lagging timestamps cannot keep
        // it hidden for good.
        display = takeover = true;
      }
    }

    bool gate = false;
    if (t.decoder && t.decoder->first == frame.codec) {
      gate = reset || t.need_keyframe;
    } else {
      auto made = deps.make_decoder(frame.codec);
      if (!made) {
        log::warn("zuna_video::decode", "{}", made.error());
        // The old decoder stays in place, so if its codec returns, decoding must restart from a
        // keyframe.
        t.need_keyframe = true;
        continue;
      }
      t.decoder.emplace(frame.codec, std::move(*made));
      gate = true;
    }
    // Tests kf and not hint: the frame's own keyframe flag does not open the gate, only the
    // payload does.
    if (gate && is_vp8_or_h264(frame.codec) && !kf) {
      t.request_keyframe_throttled();
      t.need_keyframe = true;
      continue;
    }

    const uint64_t id = c.decode_counter->fetch_add(1);
    VideoDecoder& dec = *t.decoder->second;
    std::optional<BgraImage> picture;
    bool decoded_only = false;
    bool failed = false;
    if (display) {
      auto r = dec.decode(frame.payload, id);
      if (!r) failed = true;
      else picture = std::move(*r);
    } else {
      auto r = dec.decode_only(frame.payload, id);
      if (!r) failed = true;
      else decoded_only = *r;
    }
    if (failed) {
      t.need_keyframe = true;
      t.since.reset();
      t.request_keyframe_throttled();
    } else if (!picture && !decoded_only) {
      // The decoder took the data without giving a picture. Right after a gate that means the
      // start did not work, so a keyframe is still needed; mid-stream it is accepted as normal.
      if (gate) {
        t.request_keyframe_throttled();
        t.need_keyframe = true;
      } else {
        t.need_keyframe = false;
      }
    } else if (decoded_only) {
      t.last_request.reset();
      t.need_keyframe = false;
      if (hint && S != L && !t.since) t.since = clock.now();
    } else {
      t.last_request.reset();
      t.need_keyframe = false;
      auto shared = std::make_shared<const BgraImage>(std::move(*picture));
      // Shrunk here, before it is published, so the UI finds the copy it draws ready.
      prepare_cover(c.key.user, c.key.source, shared);
      {
        std::lock_guard l(c.output->mu);
        c.output->image = std::move(shared);
      }
      if (takeover) {
        // The picture is stored before the switch, so whoever sees the new layer number finds an
        // image there. The old value limits the push to real changes.
        const uint8_t before = c.state->shown_layer.exchange(L);
        t.since.reset();
        if (before != L) c.showing->push(c.key);
      }
    }
  }
}

}  // namespace

bool detect_keyframe(uint8_t codec, std::span<const uint8_t> p) {
  if (codec == 0) {
    size_t i = 0;
    // Four-byte start codes match too, from their second zero. After the start code, 0x65 & 0x1f =
    // 5 is a keyframe, while 0x67 gives 7 and the scan goes on.
    while (i + 3 < p.size()) {
      if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
        if ((p[i + 3] & 0x1f) == 5) return true;
        i += 3;
      } else {
        i += 1;
      }
    }
    return false;
  }
  if (codec == 1) return !p.empty() && (p[0] & 1) == 0;
  return false;
}

DecoderLoop make_decoder_loop(DecoderLoopDeps deps) {
  if (!deps.clock) deps.clock = std::make_shared<SteadyClock>();
  if (!deps.make_decoder) deps.make_decoder = create_decoder_for_codec;
  // Copies of the returned loop share one read-only set of dependencies; only the DecoderThread
  // belongs to a single run.
  auto shared = std::make_shared<const DecoderLoopDeps>(std::move(deps));
  return [shared](DecoderThread ctx) { run(std::move(ctx), *shared); };
}

}  // namespace zuna::video
