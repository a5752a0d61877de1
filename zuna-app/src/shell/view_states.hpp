// Per-UI-thread view records the overlay layer reads beside the Shell and the Store: the voice
// views' picture-in-picture choice, the apps views' report target, and the file-drag state.
// Each is borrowed briefly and never held across a store update.
//
// Thread contract: UI thread (one value per thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-base/src/clock.hpp"

namespace zuna::voice {
// The voice views' own record (voice/state.hpp), for the overlay layer's brief reads and writes;
// never called inside `with_voice_ui`.
VoiceUiState& voice_ui_state();
}  // namespace zuna::voice

namespace zuna::apps {
struct AppsViewState {
  std::optional<std::pair<std::string, std::string>> report_target;  // app id, app name
  std::optional<std::string_view> report_reason;                   // a key of the reason table
};
AppsViewState& apps_view_state();
// The apps views' inputs (made on first use on this thread).
struct FormInputs {
  gui::Entity<gui::TextInput> report_details;
};
FormInputs& form_inputs(gui::App& app);
}  // namespace zuna::apps

namespace zuna::soltar {
enum class DropPhase : uint8_t { inactive, hovering, leaving };
struct DropState {
  DropPhase phase = DropPhase::inactive;
  Instant leaving_since{};
  uint32_t files = 0;
  uint64_t generation = 0;
};
DropState& drop_state();
// A drag of `files` files moved over the window: hovering with a new generation unless it
// already hovers.
void on_drag_move(uint32_t files);
}  // namespace zuna::soltar
