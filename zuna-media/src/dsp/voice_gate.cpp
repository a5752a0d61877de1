/*
 * Keeps a rolling power sum of the input and, on every third block, derives level, noise floor,
 * gate and speaking state from it. The gate follows the controls alone; level affects only
 * speaking. Metering precedes the gain, so a closed gate does not hide the input level.
 */
#include "zuna-media/src/dsp/voice_gate.hpp"

#include <algorithm>
#include <cmath>

namespace zuna::dsp {

float VoiceGate::speech_threshold(float floor_db) {
  return std::min(std::max(floor_db + 12.0f, -62.0f), -30.0f);
}

std::optional<GateReport> VoiceGate::step(std::span<float> block, const GateControls& controls) {
  for (float x : block) {
    if (window_len == kWindow) {
      float old = window[window_head];
      window_sum -= static_cast<double>(old * old);
      window[window_head] = x;
      window_head = (window_head + 1) % kWindow;
    } else {
      window[(window_head + window_len) % kWindow] = x;
      ++window_len;
    }
    // Adds the same float square that is later subtracted; rounding may still leave a slightly
    // negative sum, hence the clamp before the logarithm.
    window_sum += static_cast<double>(x * x);
  }
  clock_ms += 10.0;
  blocks += 1;

  bool analysis = blocks % 3 == 0;
  if (analysis) {
    double mean = std::max(window_sum, 0.0) / static_cast<double>(std::max<size_t>(window_len, 1));
    float level = static_cast<float>(10.0 * std::log10(mean + 1e-12));
    level_db = level;
    // The floor falls fast and rises slowly: from -60, a level of -70 gives -63, while a louder
    // one gives -59.98.
    if (level < noise_floor_db)
      noise_floor_db = noise_floor_db * 0.7f + level * 0.3f;
    else
      noise_floor_db = noise_floor_db + 0.02f;
    float threshold = speech_threshold(noise_floor_db);
    open = controls.ptt_state != 1 && !controls.muted && !controls.deafened;
    speaking = open && level > threshold - 4.0f;
  }

  float target = open ? 1.0f : 0.0f;
  float c = open ? kAttack : kRelease;
  for (float& s : block) {
    gain = gain + (target - gain) * c;
    s = s * gain;
  }

  if (!analysis) return std::nullopt;
  GateReport r;
  r.speaking = speaking;
  r.meter = std::min(std::max((level_db + 70.0f) / 60.0f, 0.0f), 1.0f);
  if (speaking != speaking_sent) {
    speaking_sent = speaking;
    r.speaking_event = speaking;
  }
  return r;
}

bool VoiceGate::reset_for_closed_input() {
  // An already closed, silent gate returns early, so repeated passes announce nothing.
  if (!open && !speaking_sent) return false;
  window_len = 0;
  window_head = 0;
  window_sum = 0.0;
  clock_ms = 0.0;
  blocks = 0;
  noise_floor_db = -60.0f;
  gain = 0.0f;
  level_db = -100.0f;
  open = false;
  speaking = false;
  speaking_sent = false;
  return true;
}

}  // namespace zuna::dsp
