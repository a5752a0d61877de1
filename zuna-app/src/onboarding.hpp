// The onboarding screen: the name step (name, character, the earlier app's identity), the voice
// step (the microphone test with its meter and heard latch) and the liftoff, after which the
// identity is created and the normal shell appears. Its actions are functions on the shell so
// the flow is tested without clicks.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/element.hpp"
#include "gui/src/keys.hpp"
#include "zuna-app/src/shell/routes.hpp"

namespace zuna {
class Store;
struct Core;
}

namespace zuna::onboarding {

using shell::Cx;

inline constexpr std::chrono::milliseconds kLiftoff{1400};
inline constexpr std::chrono::milliseconds kIdentityAfter{1300};
inline constexpr std::chrono::milliseconds kFocusNameAfter{500};

// True while the onboarding is the whole window: no identity, a liftoff running or the voice
// step asked for by the store.
bool shows(const Shell& shell, const Store& s);

gui::AnyElement screen(Shell& shell, const Core& core, gui::Window& w, Cx& cx);

// The name field's text, trimmed.
std::string trimmed_name(const Shell& shell, const gui::App& app);
// "ob-next": to the voice step with the microphone test on.
void onboarding_continue(Shell& shell, Cx& cx);
// "ob-back" (and "ob-go" on the voice step reached with an identity, `finished`).
void onboarding_back(Shell& shell, Cx& cx, bool finished);
// "ob-go": the liftoff, and 1.3 s later the identity.
void onboarding_finish(Shell& shell, Cx& cx);
// 1.3 s after "ob-go": the identity (`name` trimmed, never empty; `avatar` such as "char:07"
// or empty), then the next step with the heard latch cleared. Ends quietly without the shell.
void finish_launch(gui::WeakEntity<Shell> shell, gui::App& app, std::string name, std::string avatar);
// 0.5 s later: the keyboard focus to the name field, when `w` is still open.
void focus_name_later(gui::Window& w, gui::FocusHandle name_field);
// The store asked for the voice step (an identity was just taken over): the microphone test on
// and its flag raised; the caller syncs the Shell's media watch once Core's update is done.
void jump_to_voice_step(Shell& shell, Store& s);
// Level clamped to 0..1 above 0.25 while speaking latches the heard flag.
void observe_level(float level, bool speaking);
// Renders of the voice step's meter card, a view of its own (tests).
uint64_t meter_renders();

}  // namespace zuna::onboarding
