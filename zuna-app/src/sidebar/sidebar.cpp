/*
 * Draws a community's sidebar, which is a header with a drop-down menu above a scrolling channel
 * list, and carries out what a click on them does. The builders read the store and the shell;
 * their callbacks hold a weak shell handle and copied ids, and pass through on_shell to the
 * handlers, which change shell fields or update the store inside with_store. The two digest
 * functions condense what the header and its menu take from the store, so they have to change
 * together with those builders. The channel list is first laid out as light items and keys, and a
 * row is built when the list asks for it, from a fresh look at the store.
 */
#include "zuna-app/src/sidebar/sidebar.hpp"

#include <bit>

#include "gui/src/window.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/keyed_list.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/sidebar.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::sidebar {

using shell::with_store;

namespace {

constexpr gui::Hsla kBright = ui::text_primary;            // #f3f2ef
constexpr gui::Hsla kNormal = ui::text_muted;              // #a8a6a0
constexpr gui::Hsla kDim{0.125f, 0.0357f, 0.439f, 1};       // #74726c
constexpr gui::Hsla kSelected{0.1667f, 0.032f, 0.122f, 1};  // #20201e
constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};  // #08ec63
constexpr gui::Hsla kRed{0.00647f, 0.968f, 0.635f, 1};        // #fc4f48
// Tab numbers for the settings modal, passed through shell.controls.settings_tab; settings_tab_for
// picks one of them by the user's rights.
constexpr uint8_t kGeneralTab = 0, kChannelsTab = 1, kMembersTab = 2;

// Counts UTF-8 code points rather than bytes by skipping continuation bytes, whose top bits are
// 10. "Só" is three bytes and gives 2, so accented names are not taken for longer ones.
size_t char_count(std::string_view s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

using shell::on_shell;

// Official means not hosted. This one test turns off the settings, the project and feed rows and
// the report row, and turns on the banner and the separate leave path.
bool is_official(const store::Community& c) { return !c.hosted; }

// Builds a row with no click handler; the caller chains on_click to the result. A danger row is
// red in both label and icon, while in a plain row the icon is dimmer than the label.
gui::Div menu_row(std::string id, std::optional<std::string_view> icon_name, std::string label, bool danger) {
  const gui::Hsla colour = danger ? kRed : kBright;
  const gui::Hsla icon_colour = danger ? kRed : kNormal;
  // The menu hangs below the header with little room under it: a row keeps its height (it would
  // shrink to its text), and a long label takes a second line rather than being cut.
  auto row = gui::div().id(std::move(id)).w_full().flex_none().py(gui::px(9)).px(gui::px(10)).gap(gui::px(10)).flex_row()
                 .items_center().rounded(10).cursor_pointer().text_size(13.5f).text_color(colour)
                 .hover([](gui::StyleEdit& e) { e.bg(ui::packed_rgb(0x32322f)); });
  if (icon_name) row.child(gui::div().flex_none().child(ui::icon(*icon_name, icon_colour, 15)));
  // The zero minimum width lets the label become narrower than its text, which is what makes it
  // wrap beside the fixed-size icon instead of pushing past the menu's edge.
  return std::move(row).child(gui::div().flex_1().min_w(gui::px(0)).child(std::move(label)));
}

}  // namespace

// --- derived values --------------------------------------------------------------------------

std::string header_subtitle(const Store& s, const store::Community& c) {
  const texts::Lang lang = texts::lang_of(s.english);
  // A hosted community always contributes an online part, so the result is empty only for an
  // official one whose member count is unknown. The header then draws no subtitle line at all.
  std::vector<std::string> parts;
  if (!is_official(c)) parts.push_back(texts::group_digits(s.online_count(c), lang) + " " + std::string(texts::MainTexts::for_language(lang).online));
  if (auto n = s.member_count(c)) {
    // A negative count is raised to 0 before the cast; -1 would otherwise wrap to
    // 18446744073709551615.
    const uint64_t count = uint64_t(std::max<int64_t>(*n, 0));
    parts.push_back(texts::members_with_count(count, lang));
  }
  std::string out;
  // The separator goes in only once something has been written, so a lone part stands without a
  // stray dot.
  for (const auto& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

// Without a banner the size is fixed at 18. Over a banner, a name of 18 code points gets 24 and
// one of 19 drops to 20.
float title_size(std::string_view name, bool banner) {
  if (!banner) return 18;
  return char_count(name) <= 18 ? 24 : 20;
}

// Tries the community's own invite first, then its vanity name, and for official communities a
// page of the site. An invite that is present but empty counts as none. With nullopt the menu
// leaves out the invite row.
std::optional<std::string> invite_link_of(const store::Community& c, bool english) {
  if (c.invite && !c.invite->empty()) return store::invite_link(*c.invite);
  if (!c.vanity.empty()) return store::invite_link(c.vanity);
  if (is_official(c)) return ui::site_url(english) + "/fanu";
  return std::nullopt;
}

// The order of the tests matters: a plain member with both the kick and channels permissions lands
// on the members tab (2), and one with channels alone on the channels tab (1). Someone with no
// rights also gets 2, so this does not tell whether settings may be opened; may_open_settings
// does.
uint8_t settings_tab_for(const store::Community& c, std::string_view user) {
  if (c.role_of(user) >= store::RoleLevel::admin) return kGeneralTab;
  if (c.role_of(user) == store::RoleLevel::moderator || c.has_permission(user, "kick")) return kMembersTab;
  if (c.has_permission(user, "channels")) return kChannelsTab;
  return kMembersTab;
}

// Official communities are refused whatever the role. For the others any role above member is
// enough, which relies on RoleLevel being ordered from low to high, or else one of the two
// permissions that settings_tab_for also looks at.
bool may_open_settings(const store::Community& c, std::string_view user) {
  if (is_official(c)) return false;
  return c.role_of(user) > store::RoleLevel::member || c.has_permission(user, "channels") ||
         c.has_permission(user, "kick");
}

// Names what a click will do, not the current state: a muted channel offers to unmute.
std::string_view mute_tooltip(bool muted, bool en) {
  if (muted) return en ? "Unmute channel" : "Reativar canal";
  return en ? "Mute channel" : "Silenciar canal";
}

// --- handlers --------------------------------------------------------------------------------

void toggle_header_menu(Shell& shell, Cx& cx) {
  shell.community_menu_open = !shell.community_menu_open;
  const bool open = shell.community_menu_open;
  // The header drives this toggle only towards open, while the menu is drawn, so it is put back by
  // key here when the menu closes.
  if (!open) ui::sidebar::reset_toggle("bn-menu");
  with_store(shell, cx.app(), [open](Store& s) { ui::ask_sfx(s, open ? 15 : 16); });
  // The open flag belongs to the shell and not to the store, so the view is told of the change
  // explicitly.
  cx.notify();
}

// The link is the one computed when the menu row was drawn; the same text goes to the clipboard
// and into the toast.
void copy_invite_link(Shell& shell, Cx& cx, const std::string& link) {
  shell.community_menu_open = false;
  cx.app().write_clipboard(link);
  with_store(shell, cx.app(), [&](Store& s) {
    ui::ask_sfx(s, 3);
    s.push_toast(s.english ? "Invite link copied" : "Link do convite copiado", link);
  });
  cx.notify();
}

void mark_community_read(Shell& shell, Cx& cx, const std::string& community) {
  shell.community_menu_open = false;
  with_store(shell, cx.app(), [&](Store& s) {
    ui::ask_sfx(s, 3);
    s.mark_community_read(community);
  });
  cx.notify();
}

// The tab is stored before the modal opens, so it is already in place when open_modal runs.
void open_community_settings(Shell& shell, gui::Window& w, Cx& cx, const std::string& community, uint8_t tab) {
  shell.controls.settings_tab = tab;
  shell.open_modal(Modal::ManageCommunity{community}, w, cx);
}

// This flag is separate from community_menu_open: toggling the header menu leaves it as it was, so
// the choices can still be unfolded when the menu opens again.
void toggle_notify_choices(Shell& shell, Cx& cx) {
  shell.community_ui.notify_choices_open = !shell.community_ui.notify_choices_open;
  cx.notify();
}

void set_community_notify(Shell& shell, Cx& cx, const std::string& community, uint8_t level) {
  // The levels are 0, 1 and 2, matching the three choices the menu draws; a larger number is
  // dropped without touching the store. The menu stays open after a valid choice, so the next draw
  // shows the new level highlighted.
  if (level > 2) return;
  with_store(shell, cx.app(), [&](Store& s) { s.set_community_notify(community, level); });
  cx.notify();
}

// For hosted communities. It calls a different store method from leave_official_community, so the
// two handlers can't be swapped.
void leave_community(Shell& shell, Cx& cx, const std::string& community) {
  shell.community_menu_open = false;
  with_store(shell, cx.app(), [&](Store& s) { s.leave_community_with_notice(community); });
  cx.notify();
}

void leave_official_community(Shell& shell, Cx& cx, const std::string& community) {
  shell.community_menu_open = false;
  with_store(shell, cx.app(), [&](Store& s) { s.leave_community(community); });
  cx.notify();
}

// The account state is reached through the store, so the report is started by a with_account call
// nested in the store update. The name is passed in as a copy taken when the menu was drawn, so no
// second lookup of the community is needed.
void report_community(Shell& shell, Cx& cx, const std::string& community, const std::string& name) {
  shell.community_menu_open = false;
  with_store(shell, cx.app(), [&](Store& s) {
    store::with_account(s, [&](account::AccountState& st, account::AccountHost& h) {
      account::begin_report(st, h, account::ReportTarget{"community", community, std::nullopt, name});
    });
  });
  cx.notify();
}

// Clicking a voice room both opens its chat and joins it, in that order and within one store
// update; a text channel is only opened.
void open_channel(Shell& shell, Cx& cx, const std::string& community, const std::string& channel, bool voice) {
  shell.community_menu_open = false;
  with_store(shell, cx.app(), [&](Store& s) {
    s.open_chat(place::Channel{community, channel});
    if (voice) s.join_voice(channel);
  });
  // Runs after the store update has ended, so the chat and the room have already been switched
  // when the media watch is synced.
  shell.sync_media_watch(cx);
  cx.notify();
}

// The feed is opened as a channel whose id is the community id plus "/~feed". Sidebar builds the
// same string for feed_id, and the feed row shows as selected only while the two agree.
void open_feed(Shell& shell, Cx& cx, const std::string& community) {
  with_store(shell, cx.app(), [&](Store& s) { s.open_chat(place::Channel{community, community + "/~feed"}); });
  cx.notify();
}

// The current state is read from the store at the click, not taken from the drawn bell, so two
// clicks before a redraw cancel out. Muting is one store call; unmuting edits the set directly and
// so has to mark the preferences changed and reapply the channel's counts itself.
void toggle_mute(Shell& shell, Cx& cx, const std::string& channel) {
  with_store(shell, cx.app(), [&](Store& s) {
    if (s.prefs.muted_channels.contains(channel)) {
      s.prefs.muted_channels.erase(channel);
      s.mark_prefs_changed();
      s.apply_channel_counts(channel);
    } else {
      s.mute_channel(channel);
    }
  });
  cx.notify();
}

// Creates nothing by itself: it opens the community's settings on the channels tab.
void add_channel(Shell& shell, gui::Window& w, Cx& cx, const std::string& community) {
  open_community_settings(shell, w, cx, community, kChannelsTab);
}

// --- header ----------------------------------------------------------------------------------

uint64_t header_digest(const Store& s, const std::string& id) {
  // Each value the header draws from the store has to be added here; one that is left out could
  // change without the digest changing.
  ui::Digest d;
  const store::Community* c = s.community(id);
  // Presence is hashed first, so a community that appears or goes away changes the digest even
  // though nothing else is added for a missing one.
  d.add(c != nullptr);
  if (!c) return d.h;
  const bool en = s.english;
  d.add(en).add(c->id).add(c->hosted).add(c->banner).add(personaliza::sidebar_tint(*c));
  d.add(store::cover_art_for(c->id, c->cover_art)).add(store::community_image_ref(*c));
  // The framing floats go in by bit pattern, so the slightest change of position or zoom counts
  // and no rounding hides it.
  for (const json::Framing& f : {c->coverFrame, c->iconFrame})
    d.add(std::bit_cast<uint32_t>(f.x)).add(std::bit_cast<uint32_t>(f.y)).add(std::bit_cast<uint32_t>(f.z));
  d.add(store::builders_display_name(c->id, c->name, en));
  const std::string subtitle = header_subtitle(s, *c);
  d.add(subtitle);
  // In these cases the header draws neither faces nor a dot, so who is online or speaking must not
  // affect the result.
  if (subtitle.empty() || is_official(*c)) return d.h;
  // The faces beside the subtitle, as the header picks them, or its connection dot.
  const store::OnlineMembers online = store::online_members(s, *c);
  const size_t shown = online.faces;
  for (size_t i = 0; i < shown; ++i) {
    const std::string_view m = online.first[i];
    const store::UserCard u = s.user(m);
    const auto sp = s.frames.speaking.find(std::string(m));
    // A missing photo and an empty one both add an empty string; has_value tells them apart. A
    // user absent from the speaking map counts as silent, as in the header.
    d.add(m).add(u.photo.value_or("")).add(u.photo.has_value()).add(sp != s.frames.speaking.end() && sp->second);
    d.add(std::bit_cast<uint32_t>(u.frame.x)).add(std::bit_cast<uint32_t>(u.frame.y)).add(std::bit_cast<uint32_t>(u.frame.z));
  }
  d.add(shown);
  // The gateway state matters only while the dot stands in for the faces. With at least one face
  // shown, a change of connection leaves the header's look and this digest alone.
  if (shown == 0) d.add(s.gateway_state == GatewayState::ready);
  return d.h;
}

// Covers the values that decide which menu rows appear and what they carry, so it stands apart
// from the digest of the header itself.
uint64_t header_menu_digest(const Store& s, const std::string& id) {
  ui::Digest d;
  const store::Community* c = s.community(id);
  d.add(c != nullptr);
  if (!c) return d.h;
  const bool en = s.english;
  const std::string me = s.my_id();
  const std::optional<std::string> link = invite_link_of(*c, en);
  d.add(en).add(me).add(c->name).add(link.has_value()).add(link.value_or(""));
  d.add(s.community_has_unread(c->id)).add(may_open_settings(*c, me)).add(settings_tab_for(*c, me));
  // The owner and the user's id settle the leave and report rows for hosted communities,
  // official_ids the leave row for official ones, and the account the report row.
  d.add(s.notify_level(c->id)).add(c->owner).add(s.official_ids.has_value()).add(s.account.account.has_value());
  return d.h;
}

// Builds the header and, while it is open, the menu hanging below it. The store is reached here
// with read, not with the untracked peek that Sidebar uses.
gui::AnyElement CommunitySidebarHeader(Shell& shell, const std::string& id, gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const store::Community* found = s.community(id);
  // The community may be gone by the time this is drawn; an empty element takes the header's
  // place.
  if (!found) return gui::div();
  const store::Community& c = *found;
  const bool en = s.english;
  const std::string me = s.my_id();
  // Official communities get the tall banner form even when their banner flag is off.
  const bool banner = is_official(c) || c.banner;
  const float height = banner ? 156 : 76;
  const gui::Hsla tint = ui::packed_rgb(personaliza::sidebar_tint(c));
  // Hovering the sidebar eases this from 0 to 1 over 1200 ms, which moves the cover's scale from
  // 1.04 to 1.08.
  const float zoom = ui::sidebar::eased_toggle("side-zoom", ui::is_hovered("side"), 1200, w);
  // Runs from 0 to 1 over 250 ms and is multiplied by pi below, so the chevron makes a half turn
  // and points up while the menu is open.
  const float caret = ui::sidebar::eased_toggle("bn-caret", shell.community_menu_open, 250, w);
  // The callbacks keep a weak handle, so an element that still holds a click handler does not keep
  // the shell alive. They also copy ids and names, as the references into the store are good for
  // this build only.
  auto weak = cx.weak_entity();

  auto root = gui::div().id("banner").relative().w_full().h(gui::px(height)).flex_none();
  // Two gradients cover the picture and meet at 45% of the height with the same alpha of 0.2, so
  // no seam shows. At 156 px the lower one starts at 70.2 and is 86.8 tall: it ends one pixel past
  // the bottom, where the layer clips it, in the solid tint.
  if (banner) {
    // The cover is clipped in a layer of its own: the menu hangs below the root.
    root.child(gui::div().absolute().inset(gui::px(0)).overflow_hidden().rounded_tl(15)
        .child(ui::framed_image(ui::art_image(store::cover_art_for(c.id, c.cover_art), ui::ArtKind::Full), c.coverFrame,
                                gui::Corners{15, 0, 0, 0}, 1.04f + 0.04f * zoom))
        .child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).w_full().h(gui::px(height * 0.45f))
                   .bg(gui::LinearGradient{180, {{tint.alpha(0.05f), 0}, {tint.alpha(0.2f), 1}}}))
        .child(gui::div().absolute().top(gui::px(height * 0.45f)).left(gui::px(0)).w_full().h(gui::px(height * 0.55f + 1))
                   .bg(gui::LinearGradient{180, {{tint.alpha(0.2f), 0}, {tint, 1}}})));
  } else {
    root.bg(tint).border_b(1).border_color(ui::white_a(0.06f));
  }

  // The zero minimum width here and on the title lets a long name be truncated instead of pushing
  // the chevron out of the row.
  auto line = gui::div().flex_row().items_center().gap(gui::px(8)).min_w(gui::px(0));
  if (!banner) {
    line.child(gui::div().id("banner-icon").relative().flex_none().size(gui::px(30)).rounded_full().overflow_hidden()
                   .child(ui::framed_image(ui::art_image(store::community_image_ref(c), ui::icon_art_kind(c.iconFrame)),
                                           c.iconFrame, gui::Corners::all(15), 1.f)));
  }
  const std::string name = store::builders_display_name(c.id, c.name, en);
  line.child(ui::display_title(name, title_size(name, banner)).id("banner-title").truncate().min_w(gui::px(0)))
      .child(gui::div().id("banner-caret").flex_none().rotate(3.14159265f * caret)
                 .child(ui::icon("chevron-down", kBright.alpha(0.8f), 18)));
  // The click target is the block with the title and subtitle, not the whole banner.
  auto text = gui::div().id("banner-text").absolute().left(gui::px(18)).right(gui::px(18)).bottom(gui::px(12)).flex_col()
                  .cursor_pointer().child(std::move(line))
                  .on_click(on_shell(weak, [](Shell& sh, gui::Window&, Cx& c2) { toggle_header_menu(sh, c2); }));
  const std::string subtitle = header_subtitle(s, c);
  if (!subtitle.empty()) {
    auto sub = gui::div().id("banner-sub").mt(gui::px(6)).flex_row().items_center().gap(gui::px(6)).text_size(12)
                   .text_color(kNormal);
    if (!is_official(c)) {
      std::vector<std::string> shown;
      const store::OnlineMembers online = store::online_members(s, c);
      for (size_t i = 0; i < online.faces; ++i) shown.emplace_back(online.first[i]);
      // With nobody to show, a dot takes the faces' place: green and glowing when the gateway is
      // ready, dim otherwise.
      if (shown.empty()) {
        auto dot = gui::div().id("banner-dot").size(gui::px(6)).rounded_full();
        if (s.gateway_state == GatewayState::ready) {
          dot.bg(kGreen).shadow(gui::BoxShadow{kGreen.alpha(0.6f), {0, 0}, 10, 0, false});
        } else {
          dot.bg(kDim);
        }
        sub.child(std::move(dot));
      } else {
        auto faces = gui::div().id("banner-faces").flex_row();
        for (size_t i = 0; i < shown.size(); ++i) {
          const store::UserCard u = s.user(shown[i]);
          ui::AvatarSpec spec = ui::card_avatar(u, 20);
          spec.ring = true;
          // Someone talking in a room right now wears the speaking green in place of the tint.
          const auto sp = s.frames.speaking.find(shown[i]);
          const bool speaking = sp != s.frames.speaking.end() && sp->second;
          spec.ring_color = speaking ? 0x08ec63 : personaliza::sidebar_tint(c);
          // Each face after the first moves 6 px over its neighbour, so three faces of 20 px take
          // 20 + 14 + 14 = 48 px. The ring, in the sidebar's tint unless the person speaks, keeps
          // the overlapping faces apart.
          faces.child(gui::div().id("banner-face-" + shown[i]).ml(gui::px(i == 0 ? 0 : -6)).child(ui::avatar(std::move(spec))));
        }
        sub.child(std::move(faces));
      }
    }
    text.child(std::move(sub).child(subtitle));
  }
  root.child(std::move(text));

  if (shell.community_menu_open) {
    // The menu fades in over 200 ms while its top slides up by 6 px: under a banner from 158 to
    // 152, and without one from 78 to 72.
    const float p = ui::sidebar::eased_toggle("bn-menu", true, 200, w);
    auto menu = gui::div().id("bn-menu").occlude().absolute().left(gui::px(10)).right(gui::px(10)).top(gui::px(height - 4 + 6 * (1 - p)))
                    .opacity(p).p(gui::px(6)).rounded(14).bg(ui::packed_rgb(0x282826)).border_1()
                    .border_color(ui::white_a(0.10f)).flex_col()
                    .shadow(gui::BoxShadow{ui::black_a(0.5f), {0, 20}, 50, 0, false});
    if (auto link = invite_link_of(c, en)) {
      menu.child(menu_row("bn-invite", "user-plus", std::string(texts::MainTexts::for_language(en).invite), false)
                     .on_click(on_shell(weak, [link = *link](Shell& sh, gui::Window&, Cx& c2) { copy_invite_link(sh, c2, link); })));
    }
    if (s.community_has_unread(c.id)) {
      menu.child(menu_row("bn-read", "check", en ? "Mark as read" : "Marcar como lida", false)
                     .on_click(on_shell(weak, [id](Shell& sh, gui::Window&, Cx& c2) { mark_community_read(sh, c2, id); })));
    }
    if (may_open_settings(c, me)) {
      const uint8_t tab = settings_tab_for(c, me);
      menu.child(menu_row("bn-manage", "settings-2", std::string(texts::MainTexts::for_language(en).community_settings), false)
                     .on_click(on_shell(weak, [id, tab](Shell& sh, gui::Window& win, Cx& c2) {
                       open_community_settings(sh, win, c2, id, tab);
                     })));
    }
    const uint8_t level = s.notify_level(c.id);
    // Level 2 is the "Nothing" choice, hence the crossed-out bell. The click only unfolds the
    // choices; the level changes when one of them is picked.
    menu.child(menu_row("bn-notify", level == 2 ? "bell-off" : "bell", std::string(texts::MainTexts::for_language(en).notifications), false)
                   .on_click(on_shell(weak, [](Shell& sh, gui::Window&, Cx& c2) { toggle_notify_choices(sh, c2); })));
    if (shell.community_ui.notify_choices_open) {
      // The position in these arrays is the level handed to set_community_notify, so both
      // languages must keep the same order.
      static constexpr std::string_view kPt[] = {"Todas", "Só menções", "Nada"};
      static constexpr std::string_view kEn[] = {"All", "Mentions only", "Nothing"};
      auto group = gui::div().id("bn-notify-choices").flex_none().flex_col().gap(gui::px(4)).px(gui::px(10)).py(gui::px(4));
      for (uint8_t l = 0; l < 3; ++l) {
        auto choice = gui::div().id("bn-n-" + std::to_string(l)).h(gui::px(28)).flex_none().px(gui::px(12)).rounded(8).flex_row()
                          .items_center().cursor_pointer().text_size(12.5f)
                          .on_click(on_shell(weak, [id, l](Shell& sh, gui::Window&, Cx& c2) { set_community_notify(sh, c2, id, l); }));
        if (l == level) {
          choice.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
        } else {
          choice.bg(ui::packed_rgb(0x32322f)).text_color(kNormal).hover([](gui::StyleEdit& e) { e.text_color(kBright); });
        }
        group.child(std::move(choice).child(std::string(en ? kEn[l] : kPt[l])));
      }
      menu.child(std::move(group));
    }
    // An empty owner never counts as the user. Without that test, an unknown owner and a missing
    // user id would compare equal, and the leave row would vanish.
    const bool owner = !c.owner.empty() && c.owner == me;
    // The owner of a hosted community gets no leave row. For an official one the row depends on
    // official_ids being present instead.
    if (!is_official(c) && !owner) {
      menu.child(menu_row("bn-leave", "log-out", std::string(texts::MainTexts::for_language(en).leave_community), true)
                     .on_click(on_shell(weak, [id](Shell& sh, gui::Window&, Cx& c2) { leave_community(sh, c2, id); })));
    } else if (is_official(c) && s.official_ids) {
      menu.child(menu_row("bn-leave", "log-out", std::string(texts::MainTexts::for_language(en).leave_community), true)
                     .on_click(on_shell(weak, [id](Shell& sh, gui::Window&, Cx& c2) { leave_official_community(sh, c2, id); })));
    }
    // Reporting needs a known user id and an account, and is offered neither to the owner nor for
    // official communities.
    if (!is_official(c) && !owner && !me.empty() && s.account.account) {
      menu.child(menu_row("bn-report", "flag", std::string(texts::AccountTexts::for_language(en).report), true)
                     .on_click(on_shell(weak, [id, name = c.name](Shell& sh, gui::Window&, Cx& c2) {
                       report_community(sh, c2, id, name);
                     })));
    }
    root.child(std::move(menu));
  }
  return root;
}

// --- channel list ----------------------------------------------------------------------------

namespace {

// Shared base of the channel, project and feed rows. The accent bar sits 10 px to the left, which
// cancels the list's side padding and puts it at the sidebar's edge; 10 px above and below its 16
// px centre it in the 36 px row.
gui::Div row_base(std::string id, bool selected, bool accent_bar, gui::Hsla accent) {
  auto row = gui::div().id(std::move(id)).relative().w_full().h(gui::px(36)).px(gui::px(10)).gap(gui::px(10)).flex_row()
                 .items_center().rounded(10).cursor_pointer().text_size(14.5f);
  if (selected) {
    row.bg(kSelected).text_color(kBright);
    if (accent_bar) {
      row.child(gui::div().absolute().left(gui::px(-10)).top(gui::px(10)).w(gui::px(4)).h(gui::px(16)).rounded(2).bg(accent));
    }
  } else {
    // Only unselected rows react to hovering, so the selected one keeps its own fill.
    row.hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.04f)).text_color(kBright); });
  }
  return row;
}

// Shares the accent bar's place at the edge, centred by 14 + 8 + 14 = 36. Callers add the id, and
// use it on unselected rows only, so the pill and the bar do not meet.
gui::Div unread_pill() {
  return gui::div().absolute().left(gui::px(-10)).top(gui::px(14)).w(gui::px(4)).h(gui::px(8)).rounded(2).bg(kBright);
}

// The minimum width equals the height, so a single digit sits in a circle and longer text
// stretches it into a pill.
gui::Div mention_badge(std::string id, uint32_t n) {
  return gui::div().id(std::move(id)).flex_none().min_w(gui::px(18)).h(gui::px(18)).px(gui::px(5)).rounded_full().bg(kRed)
      .flex().items_center().justify_center().text_size(10.5f).font_weight(700).text_color(gui::white())
      .child(texts::count_badge(n));
}

}  // namespace

namespace {

// What the channel list shows, in order; rows are built only when the list reaches them.
struct ListItem {
  enum class Kind : uint8_t { events, projects, feed, category, channel } kind;
  // Positions in the community's categories and in that category's channels; ch has a meaning only
  // for a channel item and cat only for a category or channel. The store may change before the row
  // is built, so both are checked against its sizes again then.
  size_t cat = 0, ch = 0;
};

// Inputs every row reads, taken once per frame.
struct RowContext {
  // The room is empty when the user is in no voice session. conversation is compared with channel
  // ids and with feed_id to find the selected row.
  std::string id, conversation, room, feed_id;
  // regular means hosted, and manage means that the user holds the channels permission.
  bool en = false, regular = false, manage = false;
  gui::Hsla accent;
  gui::WeakEntity<Shell> weak;
};

// Gives a row an identity that does not depend on its position, so inserting a channel leaves its
// neighbours' keys unchanged. The prefixes keep a category and a channel with equal ids apart, and
// the fixed rows' keys have no colon to clash with them.
std::string key_of(const store::Community& c, const ListItem& item) {
  switch (item.kind) {
    case ListItem::Kind::category: return "cat:" + c.categories[item.cat].id;
    case ListItem::Kind::channel: return "ch:" + c.categories[item.cat].channels[item.ch].id;
    case ListItem::Kind::events: return "events";
    case ListItem::Kind::projects: return "projects";
    case ListItem::Kind::feed: return "feed";
  }
  return {};
}

gui::Div category_header(const RowContext& k, const store::Category& cat) {
  auto header = gui::div().id("cat-" + cat.id).w_full().h(gui::px(30)).mt(gui::px(10)).px(gui::px(6)).gap(gui::px(6))
                    .flex_row().items_center();
  // The English name is used only when there is one; otherwise English users see the Portuguese
  // name as well.
  const std::string& cat_name = k.en && !cat.name_en.empty() ? cat.name_en : cat.name_pt;
  header.child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_size(11).font_weight(500).letter_spacing(0.16f)
                   .text_color(kDim).child(ui::to_upper(cat_name)));
  // The add button needs both a hosted community and the channels permission.
  if (k.manage && k.regular) {
    header.child(ui::tooltip(gui::div().id("cat-add-" + cat.id).size(gui::px(20)).rounded(6).flex().items_center()
                                 .justify_center().cursor_pointer()
                                 .hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.08f)); })
                                 .child(ui::icon("plus", kDim, 14))
                                 .on_click(on_shell(k.weak, [id = k.id](Shell& sh, gui::Window& win, Cx& c2) {
                                   add_channel(sh, win, c2, id);
                                 })),
                             texts::MainTexts::for_language(k.en).create_channel));
  }
  return header;
}

// A channel row with, for a voice room, the people inside (or its head count) below it.
gui::Div channel_item(const RowContext& k, const Store& s, const store::Channel& ch) {
  const bool en = k.en;
  const bool selected = k.conversation == ch.id;
  const bool muted = s.prefs.muted_channels.contains(ch.id);
  const bool unread = s.channel_unread(ch.id);
  const uint32_t mentions = s.unread_of(ch.id);
  const bool in_room = ch.voice && k.room == ch.id;
  // Unread wins over muted: a muted channel that the store still reports as unread is drawn
  // bright.
  const gui::Hsla resting = unread ? kBright : muted ? kDim : kNormal;
  auto row = row_base("ch-" + ch.id, selected, k.regular, k.accent).group("chrow-" + ch.id);
  // The selected row already has its colours from row_base, so it gets no resting colour, bold
  // text or unread pill.
  if (!selected) {
    row.text_color(resting);
    if (unread) row.font_weight(600).child(unread_pill().id("unread-" + ch.id));
  }
  row.child(ui::channel_icon(ch.emoji, ch.voice, in_room ? kGreen : selected ? kNormal : kDim, 17));
  auto name = gui::div().flex_1().min_w(gui::px(0)).truncate().child(Store::channel_name(ch, en));
  if (in_room) name.text_color(kGreen);
  row.child(std::move(name));
  if (ch.voice && ch.user_limit && *ch.user_limit > 0) {
    const uint64_t n = s.room_participants(ch.id).size();
    const uint64_t limit = *ch.user_limit;
    // The occupancy shows only near the limit. With a limit of 10, seven people show nothing,
    // eight show "8 of 10" and ten show "Full". Adding 2 to the count, instead of taking it from
    // the limit, avoids wrapping below zero for a limit of 1.
    if (n + 2 >= limit) {
      std::string label = n >= limit ? std::string(en ? "Full" : "Cheia")
                                     : std::to_string(n) + (en ? " of " : " de ") + std::to_string(limit);
      row.child(gui::div().id("lim-" + ch.id).flex_none().text_size(12).text_color(kDim).child(std::move(label)));
    }
  }
  if (mentions > 0) row.child(mention_badge("badge-" + ch.id, mentions));
  if (!ch.voice) {
    auto bell = gui::div().id("mute-" + ch.id).flex_none().size(gui::px(22)).rounded(6).flex().items_center()
                    .justify_center().cursor_pointer()
                    .child(ui::icon(muted ? "bell-off" : "bell", kDim, 13))
                    .on_click(on_shell(k.weak, [cid = ch.id](Shell& sh, gui::Window&, Cx& c2) { toggle_mute(sh, c2, cid); }));
    // An unmuted bell appears only while its row is hovered, and the group name must match the one
    // given to the row above. It is made transparent rather than left out, so its 22 px stay
    // reserved and the name does not shift. A muted bell stays visible.
    if (!muted) bell.opacity(0).group_hover("chrow-" + ch.id, [](gui::StyleEdit& e) { e.opacity(1); });
    row.child(ui::tooltip(std::move(bell), mute_tooltip(muted, en)));
  }
  row.on_click(on_shell(k.weak, [id = k.id, cid = ch.id, voice = ch.voice](Shell& sh, gui::Window&, Cx& c2) {
    open_channel(sh, c2, id, cid, voice);
  }));
  auto item = gui::div().flex_col().w_full().gap(gui::px(2)).child(std::move(row));
  if (!ch.voice) return item;
  const auto people = s.room_participants(ch.id);
  if (people.empty()) {
    // The room's head count is known but not who is inside.
    auto count = s.frames.voice_counts.find(ch.id);
    if (count != s.frames.voice_counts.end() && count->second > 0) {
      item.child(gui::div().id("occ-count-" + ch.id).pl(gui::px(46)).text_size(12).text_color(kDim)
                     .child(texts::voice_room_label(count->second, texts::lang_of(en))));
    }
    return item;
  }
  auto occ = gui::div().flex_col().gap(gui::px(2)).pl(gui::px(36)).mb(gui::px(6));
  size_t listed = 0;
  for (const auto& [user, flags] : people) {
    // At most 30 people are drawn: the counter reads 30 when the 31st comes up, and the loop ends
    // there.
    if (listed++ == 30) break;
    const store::UserCard u = s.user(user);
    auto sp = s.frames.speaking.find(user);
    // A muted person is never lit, even if the speaking map still says so.
    const bool speaking = sp != s.frames.speaking.end() && sp->second && !flags.muted;
    ui::AvatarSpec spec = ui::card_avatar(u, 22);
    if (speaking) {
      spec.ring = true;
      spec.ring_color = 0x08ec63;
    }
    auto person = gui::div().id("occ-" + ch.id + "-" + user).h(gui::px(28)).gap(gui::px(8)).px(gui::px(4)).flex_row()
                      .items_center().rounded(8).cursor_pointer()
                      .hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.04f)); })
                      .child(ui::avatar(std::move(spec)))
                      .child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_size(13)
                                 .text_color(speaking ? kBright : kNormal).child(u.name))
                      .on_click(on_shell(k.weak, [user](Shell& sh, gui::Window& win, Cx& c2) {
                        sh.open_person_profile(user, win, c2);
                      }));
    // One icon at most: being deafened takes precedence over being muted.
    if (flags.deafened) {
      person.child(ui::icon("headphone-off", kDim, 13));
    } else if (flags.muted) {
      person.child(ui::icon("mic-off", kDim, 13));
    }
    occ.child(std::move(person));
  }
  return std::move(item).child(std::move(occ));
}

// Handles the projects and feed items only; any other kind would come out as the feed row.
gui::AnyElement fixed_row(const RowContext& k, const Store& s, ListItem::Kind kind) {
  if (kind == ListItem::Kind::projects) {
    // Projects open in a modal and not as a conversation, so this row is never drawn as selected.
    return row_base("ch-projects", false, false, k.accent).text_color(kNormal)
        .child(ui::icon("layout-grid", kDim, 16))
        .child(std::string(k.en ? "Projects" : "Projetos"))
        .on_click(on_shell(k.weak, [id = k.id](Shell& sh, gui::Window& win, Cx& c2) {
          sh.open_modal(Modal::Projects{"community:" + id}, win, c2);
        }));
  }
  const bool selected = k.conversation == k.feed_id;
  auto feed = row_base("ch-" + k.feed_id, selected, true, k.accent)
                  .child(ui::icon("newspaper", selected ? kNormal : kDim, 17))
                  .child(std::string(k.en ? "Feed" : "Mural"))
                  .on_click(on_shell(k.weak, [id = k.id](Shell& sh, gui::Window&, Cx& c2) { open_feed(sh, c2, id); }));
  // A post since the feed was last listed lights the row until it is opened.
  const bool news = s.mural.unseen_walls.contains(k.id);
  // While the feed is the open conversation its row keeps the selected look, even if the store
  // still lists unseen posts.
  if (!selected && news) {
    feed.text_color(kBright).font_weight(600).child(unread_pill().id("ch-news-" + k.id));
  } else if (!selected) {
    feed.text_color(kNormal);
  }
  return feed;
}

}  // namespace

gui::AnyElement Sidebar(Shell& shell, const std::string& id, const std::string& conversation, gui::Window& w, Cx& cx) {
  // Its view follows a digest of the Store (comunidade/panels.hpp): a tracked read would render
  // it on every change of the Store.
  const Store& s = *shell.core().peek().store;
  const store::Community* found = s.community(id);
  if (!found) return gui::div();
  const store::Community& c = *found;
  // Shared ownership, because the render callback below reads this context and the items after
  // this function has returned.
  auto k = std::make_shared<RowContext>();
  k->id = id;
  k->conversation = conversation;
  k->room = s.voice_session ? s.voice_session->channel : std::string();
  k->feed_id = id + "/~feed";
  k->en = s.english;
  k->regular = !is_official(c);
  k->manage = c.has_permission(s.my_id(), "channels");
  k->accent = ui::packed_rgb(store::accent_color(c.accent));
  k->weak = cx.weak_entity();

  // The events block is a slot of another view: built here, while its view state is at hand.
  auto events = std::make_shared<std::optional<gui::AnyElement>>();
  // The slot may have no builder, and the builder may yield nothing; either way no events item is
  // added.
  if (const auto& block = comunidade::view_slots().events_block) *events = block(shell, id, w, cx);
  auto items = std::make_shared<std::vector<ListItem>>();
  if (*events) items->push_back({ListItem::Kind::events});
  if (k->regular) {
    items->push_back({ListItem::Kind::projects});
    items->push_back({ListItem::Kind::feed});
  }
  for (size_t ci = 0; ci < c.categories.size(); ++ci) {
    const auto& cat = c.categories[ci];
    // Empty categories are hidden from everyone but those who may manage channels.
    if (cat.channels.empty() && !k->manage) continue;
    items->push_back({ListItem::Kind::category, ci});
    for (size_t hi = 0; hi < cat.channels.size(); ++hi) items->push_back({ListItem::Kind::channel, ci, hi});
  }

  // Only the rows in view are built and laid out: a community of many channels and full rooms
  // would otherwise cost every frame of the page, whatever else moves.
  std::vector<std::string> keys;
  keys.reserve(items->size());
  // Keys and items must have the same length and order, since the list hands render a bare index.
  for (const auto& item : *items) keys.push_back(key_of(c, item));
  auto render = [k, items, events, core = shell.core()](size_t i, gui::Window&, gui::App&) {
    gui::AnyElement row;
    const Store& st = *core.peek().store;
    const store::Community* com = st.community(k->id);
    // The community can disappear or the index fall out of range between laying out the list and
    // building a row; an empty element is returned then.
    if (i >= items->size() || !com) return gui::AnyElement(gui::div());
    const ListItem& item = (*items)[i];
    switch (item.kind) {
      case ListItem::Kind::events:
        // The events element can be used only once, so it is moved out and the slot cleared. If
        // the list asks for that row again before the sidebar is rebuilt, it gets an empty element
        // and not a moved-from one.
        row = *events ? std::move(**events) : gui::AnyElement(gui::div());
        events->reset();
        break;
      case ListItem::Kind::projects:
      case ListItem::Kind::feed: row = fixed_row(*k, st, item.kind); break;
      case ListItem::Kind::category:
        if (item.cat < com->categories.size()) row = category_header(*k, com->categories[item.cat]);
        break;
      case ListItem::Kind::channel:
        if (item.cat < com->categories.size() && item.ch < com->categories[item.cat].channels.size())
          row = channel_item(*k, st, com->categories[item.cat].channels[item.ch]);
        break;
    }
    // Stale category or channel positions leave the row unset, and an empty element stands in for
    // it until the list is rebuilt.
    if (!row) row = gui::div();
    // The first row has 14 px above it and the others 2, and the last has 24 px below it; a lone
    // row gets both the 14 and the 24.
    return gui::AnyElement(gui::div().flex_col().px(gui::px(10)).pt(gui::px(i == 0 ? 14 : 2))
                               .pb(gui::px(i + 1 == items->size() ? 24 : 0)).child(std::move(row)));
  };
  // The first and last rows carry the list's padding, so a new neighbour changes their height.
  auto list = ui::KeyedList("channels", id, std::move(keys), std::move(render),
                            {.overdraw_px = 120, .unpin = false, .remeasure_on_change = true});
  const gui::Hsla tint = ui::packed_rgb(personaliza::sidebar_tint(c));
  // The zero minimum height lets the list be shorter than its content and scroll. The two fades
  // come after it so that they lie over its ends, where rows dissolve into the tint instead of
  // being cut off.
  return gui::div().relative().flex_1().min_h(gui::px(0)).w_full().flex_col()
      .child(std::move(list).flex_1().min_h(gui::px(0)).w_full())
      .child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).w_full().h(gui::px(26))
                 .bg(gui::LinearGradient{180, {{tint, 0}, {tint.alpha(0), 1}}}))
      .child(gui::div().absolute().bottom(gui::px(0)).left(gui::px(0)).w_full().h(gui::px(24))
                 .bg(gui::LinearGradient{180, {{tint.alpha(0), 0}, {tint, 1}}}));
}

}  // namespace zuna::sidebar
