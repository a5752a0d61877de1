#include "zuna-app/src/shell/view_states.hpp"

namespace zuna::voice {
VoiceUiState& voice_ui_state() { return detail::voice_ui_record(); }
}  // namespace zuna::voice

namespace zuna::apps {
AppsViewState& apps_view_state() {
  thread_local AppsViewState s;
  return s;
}
FormInputs& form_inputs(gui::App& app) {
  thread_local FormInputs f;
  thread_local gui::App* owner = nullptr;
  if (owner != &app) {  // a new app on this thread (tests) gets its own inputs
    f.report_details = app.new_entity<gui::TextInput>();
    owner = &app;
  }
  return f;
}
}  // namespace zuna::apps

namespace zuna::soltar {
DropState& drop_state() {
  thread_local DropState s;
  return s;
}
void on_drag_move(uint32_t files) {
  thread_local uint64_t counter = 0;
  DropState& s = drop_state();
  if (s.phase == DropPhase::hovering) return;
  s.phase = DropPhase::hovering;
  s.files = files;
  s.generation = ++counter;
}
}  // namespace zuna::soltar
