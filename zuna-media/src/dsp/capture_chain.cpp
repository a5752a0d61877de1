/*
 * Runs a microphone block through the capture stages in place, each working on what the previous
 * one left.
 */
#include "zuna-media/src/dsp/capture_chain.hpp"

#include <algorithm>

namespace zuna::dsp {

BlockResult CaptureChain::process(std::span<float, 480> block, const ChainInputs& in) {
  BlockResult r;
  tap_write(taps, TapSet::Tap::raw, block);
  if (in.echo_cancel && echo_) {
    std::copy(block.begin(), block.end(), copy_.begin());
    echo_->process_capture(copy_, block);
  }
  // With cancellation off or no canceller, this tap gets the same samples as raw.
  tap_write(taps, TapSet::Tap::aec, block);
  filter.process(block);
  suppression.suppress(block, in.noise_mode, in.noise_max);
  tap_write(taps, TapSet::Tap::ns, block);
  r.gate = gate.step(block, in.gate);
  tap_write(taps, TapSet::Tap::sent, block);
  // Runs after gate.step, so gate.speaking is read as this block left it.
  r.packet = encoder.frame_step(block, in.loss, gate.speaking);
  return r;
}

}  // namespace zuna::dsp
