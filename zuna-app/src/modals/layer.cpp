/*
 * Draws the open modal as a frame inside a full-window scrim and acts on what is typed in the
 * inputs the modals share. ModalLayer records the viewport, makes sure the listeners are
 * subscribed, takes the width and close button from frame_spec and the content from kind_table,
 * and wraps frame and scrim in entrance animations. Input events arrive at the handlers on their
 * own path; those on shared inputs first check which modal is open. They change data through Core
 * or the community actions, not in the drawing code. Subscriptions sit in a per-thread state tied
 * to one Shell, so another Shell on the thread subscribes afresh.
 */
#include "zuna-app/src/modals/layer.hpp"

#include <algorithm>

#include "gui/src/window.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-app/src/shell/input_listener.hpp"

namespace zuna::modals {

namespace {

// The Shell is held weakly, so this thread-long state does not keep it alive after its app ends.
struct LayerState {
  gui::Size viewport{};
  std::vector<Listener> listeners;
  gui::WeakEntity<Shell> shell;  // the Shell the listeners belong to
};
LayerState& layer_state() {
  thread_local LayerState s;
  return s;
}

using shell::on_input;

// The first `n` characters of UTF-8 `s`.
std::string_view first_chars(std::string_view s, size_t n) {
  // Each pass takes one lead byte and then its continuation bytes (10xxxxxx), so a cut never
  // splits a code point. With "añb" and n = 2, i goes 0, 1, 3 and the result is "añ". The result
  // is a view into `s` and must not outlive it.
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// Null when another modal is open or the community is no longer in the store. The pointer goes
// into `st.communities`, so it holds only until that list changes.
const store::Community* managed(const Shell& s, const Store& st) {
  const auto* m = s.modal ? s.modal->as<Modal::ManageCommunity>() : nullptr;
  if (!m) return nullptr;
  for (const auto& c : st.communities) {
    if (c.id == m->community) return &c;
  }
  return nullptr;
}

}  // namespace

// Entries left unset are empty functions, which ModalLayer tests before calling.
std::array<ContentView, kModalKinds> default_kind_table() {
  std::array<ContentView, kModalKinds> t;
  t[static_cast<size_t>(ModalKind::settings)] = SettingsContent;
  return t;
}

// One table for the whole process, returned by reference so that other modules can put in their
// entries.
std::array<ContentView, kModalKinds>& kind_table() {
  static std::array<ContentView, kModalKinds> t = default_kind_table();
  return t;
}

bool profile_card_wide(const Store& st, std::string_view user) {
  auto it = st.profile_cards.find(std::string(user));
  if (it == st.profile_cards.end()) return false;
  const store::ProfileCard& card = it->second;
  if (card.hidden || card.limited) return false;
  // A highlight that still exists is enough by itself, even with the communities turned off.
  if (card.highlight && !card.highlight->missing) return true;
  const bool shown = std::any_of(card.communities.begin(), card.communities.end(), [](const auto& c) { return !c.hidden; });
  return shown && !card.communities_off;
}

std::function<void(Shell&, size_t, InputEvent, gui::Context<Shell>&)>& on_profile_input() {
  static std::function<void(Shell&, size_t, InputEvent, gui::Context<Shell>&)> f;
  return f;
}

// Gives nothing until the record's data is there. Ownership comes from the record's own flag or
// from a match with the signed-in user's id, so a record that lacks the flag still counts as own.
std::optional<std::pair<ranking::Profile, bool>> profile_summary(const Store& st, std::string_view user) {
  const ranking::ProfileSlot* slot = st.ranking_user_card(user);
  if (!slot || !slot->state.data) return std::nullopt;
  const ranking::Profile& p = *slot->state.data;
  bool own = p.propria;
  if (st.me && st.me->id == user) {
    // The account id is the fallback when `me` is absent or has another id; an empty account id
    // never matches.
    own = true;
  } else if (st.account.account && !st.account.account->id.empty() && st.account.account->id == user) {
    own = true;
  }
  return std::pair{p, own};
}

// Own profiles are wide whatever they contain. For others, creations or a GitHub link count only
// if the profile is not private; failing that, the card decides.
bool profile_is_wide(const Store& st, std::string_view user) {
  if (auto sum = profile_summary(st, user)) {
    if (sum->second) return true;
    const ranking::Profile& p = sum->first;
    if (!p.privado && (!p.criacoes.empty() || p.github)) return true;
  }
  return profile_card_wide(st, user);
}

FrameSpec frame_spec(const Modal& m, const Store& st, float viewport_w) {
  const std::string_view id = modal_id(m.kind());
  switch (m.kind()) {
    case ModalKind::settings:
    case ModalKind::manage_community:
    case ModalKind::projects:
      return {id, 760};
    case ModalKind::join_or_create:
      // The create tab leaves 64 px of the viewport free within its limits: a viewport of 1200
      // gives 980, 800 gives 736, and 560 gives 520 rather than 496.
      return {id, m.as<Modal::JoinOrCreate>()->join ? 520.f : std::clamp(viewport_w - 64, 520.f, 980.f)};
    case ModalKind::profile:
      return {id, profile_is_wide(st, m.as<Modal::Profile>()->user) ? 520.f : 380.f, false, 300};
    case ModalKind::apps:
    case ModalKind::ads:
      return {id, 860};
    case ModalKind::community_preview:
      return {id, 560, false};  // the preview draws its own close button over the cover
    case ModalKind::event:
      return {id, 560};
    case ModalKind::wall:
    case ModalKind::creator:
      return {id, 640};
    case ModalKind::project:
      return {id, 760, false};
    case ModalKind::pets:
      return {id, 560, false};
    case ModalKind::pet_rescue:
      return {id, 440};
  }
  // Reached by a kind that has no case above: 560 px, a close button and the default entrance.
  return {id, 560};
}

std::string normalise_invite_code(std::string_view text) {
  return std::string(first_chars(store::chat_link_target(text), kInviteCodeMax));
}

void on_invite_code_input(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  if (ev == InputEvent::change) {
    const std::string text = s.invite_code_input.read(app).text();
    // A pasted link keeps only its code; a typed code keeps its case, and its spaces until
    // Enter trims them.
    const std::string next = text.find('/') != std::string::npos ? normalise_invite_code(text)
                                                                 : std::string(first_chars(text, kInviteCodeMax));
    // Writing only on a difference matters because the block emits a change event itself: 40 typed
    // characters are cut to 32, and a further pass over those 32 writes nothing.
    if (next != text) {
      s.invite_code_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
        t.set_text(next, tc);
        tc.emit(gui::TextInputChange{});
      });
    }
    // The failure mark goes at the next edit. Reading it first spares Core a notify on every other
    // keystroke.
    if (s.core().read(app).store->frames.join_failed) {
      s.core().update(app, [](Core& k, gui::Context<Core>& kc) {
        k.store->frames.join_failed = false;
        kc.notify();
      });
    }
  } else if (ev == InputEvent::enter) {
    join_with_code_now(s, app);
  }
}

void on_profile_name_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  if (ev != InputEvent::enter && ev != InputEvent::blur) return;
  if (!s.modal || s.modal->kind() != ModalKind::profile || !s.display_name_editing) return;
  // Cleared before the name is checked, so an empty or unchanged name simply ends the edit, and
  // the blur that may follow Enter finds the flag down and does not commit twice.
  s.display_name_editing = false;
  const std::string name(texts::trim_white_space(s.name_input.read(cx.app()).text()));
  s.core().update(cx.app(), [&](Core& k, gui::Context<Core>& kc) {
    Store& st = *k.store;
    if (!st.me || st.me->id.empty() || name.empty() || name == st.me->name) return;
    // A copy, so the photo and building passed back unchanged do not depend on `st.me` while the
    // account is being set up.
    Me me = *st.me;
    st.setup_account(name, me.photo, me.building);
    ui::ask_sfx(st, 18);
    kc.notify();
  });
  cx.notify();
}

// Both commits go through the settings gate: offline nothing is sent and nothing shows as saved.
void on_community_name_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  if (ev != InputEvent::enter && ev != InputEvent::blur) return;
  const std::string name(texts::trim_white_space(s.name_input.read(cx.app()).text()));
  const store::Community* c = managed(s, *s.core().read(cx.app()).store);
  // The name input also serves the profile modal; there managed() gives null and the event ends
  // here.
  if (!c || name.empty() || name == c->name) return;
  // The id is copied because `c` points into the store, which the settings change may alter.
  const std::string id = c->id;
  boost::json::object patch;
  patch["name"] = name;
  comunidade::apply_settings_change(s, cx, id, patch);
}

void on_community_tagline_commit(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  if (ev != InputEvent::enter && ev != InputEvent::blur) return;
  const std::string tagline(texts::trim_white_space(s.community_about_input.read(cx.app()).text()));
  const store::Community* c = managed(s, *s.core().read(cx.app()).store);
  // Unlike the name, an empty tagline is accepted, which lets the user clear it.
  if (!c || tagline == c->tagline) return;
  const std::string id = c->id;
  boost::json::object patch;
  patch["tagline"] = tagline;
  comunidade::apply_settings_change(s, cx, id, patch);
}

void on_new_channel_enter(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  if (ev != InputEvent::enter) return;
  comunidade::create_channel_from_modal(s, cx.app());
}

// Returns false when this Shell is already subscribed. Otherwise the old listeners are dropped
// before the new ones are added, so no input is heard twice.
bool ensure_listeners(Shell& s, gui::Context<Shell>& cx) {
  LayerState& ls = layer_state();
  // Once per run in the product; a Shell of a later app on this thread (tests) gets its own.
  if (auto cur = ls.shell.upgrade(); !ls.listeners.empty() && cur && cur->id() == cx.entity_id()) return false;
  ls.listeners.clear();
  ls.shell = cx.weak_entity();
  s.invite_code_input.update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_placeholder("ABC123", tc);
    tc.notify();
  });
  ls.listeners.push_back(on_input(s.invite_code_input, cx, on_invite_code_input));
  ls.listeners.push_back(on_input(s.name_input, cx, on_profile_name_commit));
  // A second listener on the same input: each handler checks the modal's kind, so at most one of
  // the two commits.
  ls.listeners.push_back(on_input(s.name_input, cx, on_community_name_commit));
  ls.listeners.push_back(on_input(s.community_about_input, cx, on_community_tagline_commit));
  ls.listeners.push_back(on_input(s.new_channel_name_input, cx, on_new_channel_enter));
  // The position in this array is the input number given to on_profile_input, so the order must
  // stay. The hook is looked up at each event and may therefore be filled after subscribing.
  const Input* profile_inputs[] = {&s.name_input, &s.building_input, &s.account_forms.profile_text_input};
  for (size_t i = 0; i < 3; ++i) {
    ls.listeners.push_back(on_input(*profile_inputs[i], cx, [i](Shell& sh, InputEvent ev, gui::Context<Shell>& c) {
      if (on_profile_input()) on_profile_input()(sh, i, ev, c);
    }));
  }
  return true;
}

// The next ModalLayer or ensure_listeners call then subscribes again.
void reset_listeners() { layer_state() = {}; }

gui::AnyElement ModalLayer(Shell& shell, Modal modal, gui::Window& w, gui::Context<Shell>& cx) {
  LayerState& ls = layer_state();
  ls.viewport = w.viewport_size();
  if (shell.invite_code_input) ensure_listeners(shell, cx);
  // The frame's maximum height, also handed to the content: a window 1000 px high gives 860.
  const float budget = 0.86f * ls.viewport.height;
  const FrameSpec spec = frame_spec(modal, *shell.core().read(cx.app()).store, ls.viewport.width);

  gui::AnyElement content;
  if (const ContentView& view = kind_table()[static_cast<size_t>(modal.kind())]) {
    content = view(shell, modal, w, cx, budget);
  }
  // Presses and clicks stop at the frame; without this a click inside it would reach the scrim's
  // handler and close the modal.
  gui::Div frame = ui::glass_surface(gui::div()
                                         .id("modal")
                                         .relative()
                                         .w(gui::px(spec.width))
                                         .max_h(gui::px(budget))
                                         .overflow_hidden()
                                         .rounded(24))
                       .on_mouse_down(gui::MouseButton::Left,
                                      [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); })
                       .on_click([](const gui::ClickEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); });
  if (content) frame.child(std::move(content));
  if (spec.close) {
    frame.child(ui::close_button(
        ui::icon_button("modal-close", "x", gui::rgb(0xa8a6a0), 18).absolute().top(gui::px(16)).right(gui::px(16)),
        shell.core().read(cx.app()).store->english, [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
          weak.update(app, [](Shell& s, gui::Context<Shell>& c) { s.close_modal(c); });
        }));
  }
  const std::string anim = "modal-in-" + std::string(spec.id);
  // The frame fades in while rising 14 px: at p = 0.5 it is half opaque with a 7 px margin left.
  // The callback moves the frame out, so it can hand it over only once per ModalLayer call.
  auto animated_frame = ui::animated(anim, {std::chrono::milliseconds(spec.entrance_ms), false, gui::linear},
                                     [frame = std::make_shared<gui::Div>(std::move(frame))](float p) mutable {
                                       return gui::AnyElement(std::move(*frame).opacity(p).mt(gui::px(14 * (1 - p))));
                                     });
  gui::Div scrim = gui::div()
                       .id("scrim")
                       .absolute()
                       .inset(gui::px(0))
                       .occlude()  // the page under a modal takes no pointer or wheel
                       .bg(gui::black().alpha(0.55f))
                       .flex()
                       .items_center()
                       .justify_center()
                       .child(ui::backdrop_blur(gui::Corners::all(0), 6))
                       .child(gui::div().id("modal-in-" + std::string(spec.id)).p(gui::px(24)).child(std::move(animated_frame)))
                       .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [](Shell& s, gui::Context<Shell>& c) { s.close_modal(c); });
                       });
  // The scrim's fade takes 200 ms, shorter than the frame's 300 or 350 ms, and likewise gives its
  // element away once.
  return ui::animated("scrim-in", {std::chrono::milliseconds(200), false, gui::linear},
                      [scrim = std::make_shared<gui::Div>(std::move(scrim))](float p) mutable {
                        return gui::AnyElement(std::move(*scrim).opacity(p));
                      });
}

}  // namespace zuna::modals
