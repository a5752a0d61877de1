// The per-block chain of the capture thread, in its fixed order: raw tap, echo cancellation,
// aec tap, high-pass, noise suppression, ns tap, gate, sent tap, Opus framing.
//
// The thread around it (queue draining, resampling, timing, publishing) belongs to the engine;
// everything the chain reads from the engine arrives per block in `ChainInputs`, and what the
// engine must publish or send comes back in `BlockResult`.
#pragma once

#include "zuna-media/src/dsp/echo_canceller.hpp"
#include "zuna-media/src/dsp/high_pass.hpp"
#include "zuna-media/src/dsp/noise_suppression.hpp"
#include "zuna-media/src/dsp/taps.hpp"
#include "zuna-media/src/dsp/voice_gate.hpp"
#include "zuna-media/src/opus/voice_encoder.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace zuna::dsp {

struct ChainInputs {
  bool echo_cancel = true;   // EngineShared::echo_cancel and AudioIo::output_open, both true
  uint32_t noise_mode = 0;   // EngineShared::noise_mode
  bool noise_max = false;    // EngineShared::noise_max
  GateControls gate;         // EngineShared::ptt_state, muted, deafened
  opus::LossInputs loss;     // EngineShared loss reports and the engine time
};

struct BlockResult {
  std::optional<GateReport> gate;           // publish_mic_level / LocalSpeaking
  std::optional<opus::VoicePacket> packet;  // for EngineShared::send_voice
};

class CaptureChain {
 public:
  CaptureChain(opus::VoiceEncoder encoder, NoiseSuppression suppression,
               std::shared_ptr<EchoCanceller> echo, std::optional<TapSet> taps)
      : encoder(std::move(encoder)), suppression(std::move(suppression)), echo_(std::move(echo)),
        taps(std::move(taps)) {}

  BlockResult process(std::span<float, 480> block, const ChainInputs& in);
  void finish_taps() {
    if (taps) taps->finish();
  }

  opus::VoiceEncoder encoder;
  NoiseSuppression suppression;
  HighPassFilter filter;
  VoiceGate gate;

 private:
  std::shared_ptr<EchoCanceller> echo_;
  std::array<float, 480> copy_{};

 public:
  std::optional<TapSet> taps;  // after echo_ so construction follows the declaration order
};

}  // namespace zuna::dsp
