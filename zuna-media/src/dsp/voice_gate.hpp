// Level meter, noise floor, transmit gate and speaking detection of the capture chain.
//
// The gate does not touch engine state: the caller passes the three transmit controls per block
// and publishes what an analysis block reports (microphone level and speaking changes). That
// keeps the status lock and the change callback in the engine, outside the sample loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zuna::dsp {

struct GateControls {
  uint32_t ptt_state = 0;  // 0 push-to-talk off, 1 on with the key released, 2 key held
  bool muted = false;
  bool deafened = false;
};

// What an analysis block (every third one) leaves for the engine to publish.
struct GateReport {
  bool speaking = false;
  float meter = 0.0f;                   // 0..1, for publish_mic_level
  std::optional<bool> speaking_event;   // set when LocalSpeaking must be announced
};

class VoiceGate {
 public:
  static constexpr size_t kWindow = 1024;
  static constexpr float kAttack = 0.0051947832107543945f;
  static constexpr float kRelease = 0.0005207061767578125f;

  // Meters the block, updates the gate every third block and applies the ramped gain in place.
  std::optional<GateReport> step(std::span<float> block, const GateControls& controls);

  // For a pass with the input closed. Returns true when it reset an open or speaking gate: the
  // engine then clears the published level and announces LocalSpeaking(false).
  bool reset_for_closed_input();

  static float speech_threshold(float floor_db);

  // State, readable for the engine's statistics and for tests.
  std::array<float, kWindow> window{};
  size_t window_len = 0;
  size_t window_head = 0;  // index of the oldest sample
  double window_sum = 0.0;
  double clock_ms = 0.0;
  uint32_t blocks = 0;
  float noise_floor_db = -60.0f;
  float level_db = -100.0f;
  float gain = 0.0f;
  bool open = false;
  bool speaking = false;
  bool speaking_sent = false;
};

}  // namespace zuna::dsp
