// The moderation notice dialog: the first notice of the store's list, with "Got it" and, while
// the review window is open, an appeal composed in the dialog.
//
// Thread contract: UI thread.
//
// Decisions:
// - Every acknowledgement ("Got it", the close button, Escape) goes through
//   `shell::ack_notice_action`: offline the notice stays and the user is told a connection is
//   needed, since the server would send it again anyway.
// - An appeal is sent only with a ready gateway; offline the dialog keeps the notice, the
//   composing state and the text, and shows the needs-a-connection notice.
// - A notice of another id ends composing and empties the input, so a text written for one
//   notice is never sent as the appeal of the next.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::conta {

// The slot of `AccountForms::flags` for the composing state.
inline constexpr size_t kAppealComposingFlag = 3;

// A Unix time in seconds (below 10^12) or milliseconds, as milliseconds.
int64_t notice_time_ms(int64_t value);
// Not "csam", and `now_ms` strictly before the review window's end.
bool notice_appealable(std::string_view reason, int64_t appeal_until, int64_t now_ms);

gui::AnyElement NoticeAppealDialog(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// Fills the overlay layer's notice slot.
void install_notice_dialog();

}  // namespace zuna::conta
