// The voice overlay window's content: one pill per speaker in the chosen corner, the whole
// brightening within 140 ms when someone speaks and dimming over 420 ms when all are silent.
// Its fields are written by the overlay's sync between frames.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/records/users.hpp"

namespace zuna::overlay {

struct SpeakerRow {
  records::LiveUser user;
  bool speaking = false;
  bool muted = false;
  bool deafened = false;
  bool operator==(const SpeakerRow&) const = default;
};

// 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right, from "bl", "br", "tl", "tr"; anything
// else is bottom-left.
uint8_t corner_of(std::string_view setting);

// The opacity step of one frame: the target, and the keyed animation to play while a change is
// in progress (none when settled or with reduce motion).
struct Fade {
  float target = 0.7f;
  std::optional<std::string> animation;  // "ov-on" or "ov-off"
  std::chrono::milliseconds duration{0};
};

class OverlayView {
 public:
  std::vector<SpeakerRow> speakers;
  uint64_t hidden = 0;  // rows left out, shown as a last "+N" line
  uint8_t corner = 0;
  bool reduce_motion = false;

  // Advances the speaking state to `any_speaking` at `now`.
  Fade fade(bool any_speaking, gui::Instant now);
  gui::AnyElement render(gui::Window& w, gui::Context<OverlayView>& cx);

 private:
  uint8_t last_speaking_ = 2;  // 0 nobody, 1 somebody, 2 not yet known
  std::optional<gui::Instant> transition_;
};

}  // namespace zuna::overlay
