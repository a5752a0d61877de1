// The room's poll composer: the question, the shown option fields, "Add option", the last poll
// error and the start and cancel buttons. Its inputs live on the Shell (`poll_composer`), its
// open flag and error in the store; it keeps nothing itself.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna {
class Shell;
}

namespace zuna::voice {

// The pulsing open-poll dot.
gui::Div live_dot(float size);

// The texts "Start poll" sends: the question and the first min(shown, held) options, untrimmed
// (the store trims and drops the blank ones).
struct PollDraft {
  std::string question;
  std::vector<std::string> options;
};
PollDraft poll_draft(Shell& shell, const gui::App& app);

gui::Div poll_composer(Shell& shell, const Store& s, const std::string& room, gui::WeakEntity<Shell> weak_shell);

}  // namespace zuna::voice
