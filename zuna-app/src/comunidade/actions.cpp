/*
 * Carries out the choices made in the community settings modal and the welcome card, and supplies
 * the member list with role chips and row requests. A settings change becomes a small JSON patch
 * that passes one connection gate, runs on the store inside an update of Core, and then sets the
 * saved mark on the shell. Choices for a channel or invite still being made change shell state
 * alone and ask for a render.
 */
#include "zuna-app/src/comunidade/actions.hpp"

#include <boost/json/object.hpp>

#include "gui/src/color.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::comunidade {

namespace {

constexpr uint32_t kLime = 0xDBFF5A;
constexpr uint32_t kModGrey = 0xA8A6A0;

// The community whose settings modal is open; empty when none is.
std::string managed_community(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  return m ? m->community : std::string();
}

}  // namespace

bool can_send(const Store& s) { return s.gateway_state == GatewayState::ready && s.link(); }

bool send_when_connected(Store& s, const std::function<void(Store&)>& send) {
  if (!can_send(s)) {
    store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
    return false;
  }
  send(s);
  return true;
}

bool mark_saved(Shell& shell, gui::Context<Shell>& cx, const std::function<void(Store&)>& send) {
  // Set inside the callback and read right after it; it starts as false, so a callback that did
  // not run counts as not sent.
  bool sent = false;
  shell::with_store(cx.app(), shell.core(), [&](Store& s) { sent = send_when_connected(s, send); });
  if (!sent) return false;
  shell.saved_flash_at = cx.app().now();
  cx.notify();
  // Asks for one more render once the mark has run out. It clears nothing, so after saves at 0 and
  // 1000 ms the first timer, at 1700, leaves the second save's time in place.
  cx.after(kSavedMarkFor, [](Shell&, gui::Context<Shell>& later) { later.notify(); }).detach();
  return true;
}

bool apply_settings_change(Shell& shell, gui::Context<Shell>& cx, std::string_view community,
                           const boost::json::value& patch) {
  const std::string id(community);
  return mark_saved(shell, cx, [&](Store& s) {
    s.update_community(id, patch);
    ui::ask_sfx(s, 18);
  });
}

void select_settings_tab(Shell& shell, gui::Context<Shell>& cx, uint8_t tab) {
  // Comes first, while the shared inputs still hold the typed text: raising modal_openings below
  // gets them filled afresh.
  apply_channel_edit(shell, cx);
  // Another tab fills its inputs afresh; the same tab keeps what was typed in it.
  if (shell.controls.settings_tab != tab) ++shell.modal_openings;
  shell.controls.settings_tab = tab;
  // Cleared on a click on the current tab too, so a typed confirmation does not outlast a tab
  // choice.
  if (auto& input = shell.controls.delete_confirmation) {
    input->update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& icx) {
      t.set_text("", icx);
      t.select(0, 0, icx);
    });
  }
  shell::with_store(cx.app(), shell.core(), [](Store& s) { ui::ask_sfx(s, 3); });
  cx.notify();
}

void set_visibility(Shell& shell, gui::Context<Shell>& cx, bool is_public, bool disabled) {
  if (disabled) return;
  boost::json::object patch;
  patch["public"] = is_public;
  apply_settings_change(shell, cx, managed_community(shell), patch);
}

void pick_channel_setting(Shell& shell, gui::Context<Shell>& cx, std::string_view key,
                          std::optional<std::string> channel, bool disabled) {
  if (disabled) return;
  boost::json::object patch;
  if (channel) {
    patch[key] = *channel;
  } else {
    // An explicit null keeps the key in the patch, so the choice is sent as a cleared value rather
    // than left out.
    patch[key] = nullptr;
  }
  apply_settings_change(shell, cx, managed_community(shell), patch);
}

void pick_new_channel_kind(Shell& shell, gui::Context<Shell>& cx, uint8_t kind) {
  shell.new_channel_voice = kind == 1;
  cx.notify();
}

void pick_invite_option(Shell& shell, gui::Context<Shell>& cx, size_t slot, uint64_t value) {
  auto& f = shell.community_settings;
  if (slot == 0) {
    f.new_invite_expiry = value;
  } else if (slot == 1) {
    f.new_invite_uses = value;
  } else {
    // An unknown slot changes nothing and asks for no render.
    return;
  }
  cx.notify();
}

std::optional<std::string> welcome_target(const store::Community& community) {
  if (community.landing) {
    if (const auto* ch = community.find_channel(*community.landing)) return ch->id;
  }
  if (const auto* ch = community.first_channel()) return ch->id;
  return std::nullopt;
}

void finish_welcome(Store& store, std::string_view community, const std::optional<std::string>& channel) {
  // emplace reports true for a new entry only, so a second click on a welcomed community does not
  // mark the preferences changed again.
  if (store.prefs.welcomed.emplace(community).second) store.mark_prefs_changed();
  if (channel) store.open_chat(place::Channel{std::string(community), *channel});
  ui::ask_sfx(store, 3);
}

void sidebar_hover_listener(Shell&, gui::Context<Shell>& cx, bool hovered) {
  ui::set_hovered("side", hovered);
  cx.notify();
}

}  // namespace zuna::comunidade

namespace zuna::community {

std::optional<RoleChip> member_role_chip(const Store& store, std::string_view community, std::string_view role) {
  const store::Community* c = store.community(community);
  const bool en = store.english;
  // The row's role decides, not the community record's owner field: the two disagree for a
  // while after a transfer, and a row then read as a second owner.
  if (role == "owner")
    return RoleChip{std::string(texts::MainTexts::for_language(en).owner), comunidade::kLime, true};
  // Without the community record the accent is unknown and the admin chip falls back to lime.
  if (role == "admin") return RoleChip{"Admin", c ? store::accent_color(c->accent) : comunidade::kLime};
  if (role == "mod") return RoleChip{en ? "Moderator" : "Moderador", comunidade::kModGrey};
  return std::nullopt;
}

gui::Div role_chip(std::string label, uint32_t rgb) {
  const gui::Hsla colour = gui::rgb(rgb);  // converted once, used twice
  return gui::div()
      .flex()
      .flex_none()
      .bg(colour.alpha(0.12f))
      .rounded(5)
      .px(gui::px(6))
      .py(gui::px(1))
      .text_color(colour)
      .text_size(10)
      .font_weight(700)
      .line_height(14.5f)
      .child(std::move(label));
}

std::pair<uint64_t, uint64_t> members_window(uint64_t first, uint64_t last) {
  return {first < 50 ? 0 : first - 50, last + 50};
}

void load_members_window(gui::App& app, gui::WeakEntity<Shell> shell, std::string community,
                         uint64_t first, uint64_t last) {
  const auto [from, to] = members_window(first, last);
  // Everything is captured by value, since the call runs after the current update, when the
  // caller's arguments are gone.
  app.defer([shell = std::move(shell), community = std::move(community), from, to](gui::App& a) {
    auto strong = shell.upgrade();
    if (!strong) return;
    const gui::Entity<Core> core = strong->read(a).core();
    // No notify: asking changes nothing drawn (the reply does), and the list asks on every
    // render, so a notify here would render forever.
    core.update(a, [&](Core& k, gui::Context<Core>&) { k.store->load_members_page(community, from, to); });
  });
}

}  // namespace zuna::community
