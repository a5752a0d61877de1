// The modal layer: a scrim over the whole window and, centred in it, one frame of a fixed
// width per kind, with its entrance and (for most kinds) a close button. The content of each
// kind comes from the kind table, which the owning views fill; a kind without an entry draws
// its frame empty. On its first render on a thread the layer subscribes the shared inputs'
// listeners and gives the invite-code input its placeholder.
//
// Thread contract: UI thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/shell/modal.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna::modals {

// Draws one kind's content: the shell, the modal (a copy), the window, the context and the
// height budget.
using ContentView = std::function<gui::AnyElement(Shell&, const Modal&, gui::Window&, gui::Context<Shell>&, float)>;
std::array<ContentView, kModalKinds>& kind_table();
// The entries this module fills itself ("settings"); what a test puts back.
std::array<ContentView, kModalKinds> default_kind_table();

// Whether the user's profile card alone makes the profile modal wide (no card: not wide).
bool profile_card_wide(const Store& store, std::string_view user);

struct FrameSpec {
  std::string_view id;
  float width = 0;
  bool close = true;
  uint32_t entrance_ms = 350;
  bool operator==(const FrameSpec&) const = default;
};
// The frame of `m` for a viewport `viewport_w` wide.
FrameSpec frame_spec(const Modal& m, const Store& store, float viewport_w);
// The profile modal is wide (520 px) rather than narrow (380 px).
bool profile_is_wide(const Store& store, std::string_view user);
// The 23.101 summary: a copy of the record and whether it is the user's own.
std::optional<std::pair<ranking::Profile, bool>> profile_summary(const Store& store, std::string_view user);

// The element of the open modal (scrim with the frame inside).
gui::AnyElement ModalLayer(Shell& shell, Modal modal, gui::Window& w, gui::Context<Shell>& cx);

// The listeners of the shared inputs (subscribed once per thread by the layer).
void on_invite_code_input(Shell& s, InputEvent ev, gui::Context<Shell>& cx);
void on_profile_name_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx);
void on_community_name_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx);
void on_community_tagline_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx);
void on_new_channel_enter(Shell& s, InputEvent ev, gui::Context<Shell>& cx);
// The profile page's body fills this (name, status and bio inputs).
std::function<void(Shell&, size_t input, InputEvent, gui::Context<Shell>&)>& on_profile_input();

// A pasted invite link or typed code as the join field keeps it: the link's code, in the case
// it was written (codes are mixed case: an upper-cased one is another code), at most 32
// characters.
std::string normalise_invite_code(std::string_view text);
inline constexpr size_t kInviteCodeMax = 32;

// Subscribes the listeners now (the layer does it on its first render); true when it did.
bool ensure_listeners(Shell& s, gui::Context<Shell>& cx);
// Forgets the subscribed listeners of this thread (tests opening a new app).
void reset_listeners();

}  // namespace zuna::modals
