/*
 * Builds the community settings modal, with the tab list on the left and the chosen tab on the
 * right, and saves the texts typed in it. Opening runs prepare_community_settings, which first
 * sends texts still pending for the previous community, then refills the shared inputs and asks
 * the Store for lists. A render picks a tab the viewer's role allows and, for members and invites,
 * books a repaint for when a time shown there changes. The text savers compare with the stored
 * value and send only a difference. install_settings hooks the drawing and the opening into the
 * shell's tables.
 */
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/settings_digest.hpp"

#include "zuna-app/src/mural/mural.hpp"

#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/drag_chip.hpp"
#include "zuna-app/src/comunidade/channels_tab.hpp"
#include "zuna-app/src/comunidade/editors.hpp"
#include "zuna-app/src/comunidade/emojis_tab.hpp"
#include "zuna-app/src/comunidade/general_tab.hpp"
#include "zuna-app/src/comunidade/privacy_panel.hpp"
#include "zuna-app/src/comunidade/welcome_tab.hpp"
#include "zuna-app/src/comunidade/invites_tab.hpp"
#include "zuna-app/src/comunidade/members_tab.hpp"
#include "zuna-app/src/comunidade/settings_change.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

constexpr gui::Hsla kRed{0.00647f, 0.968f, 0.635f, 1};  // #fc4f48
const gui::Hsla kField = ui::packed_rgb(0x191918);

std::string text_of(const Input& in, const gui::App& app) { return in.read(app).text(); }

// Without a placeholder argument the input keeps the one it has; only the text is replaced.
void set_input(const Input& in, gui::App& app, std::string text, std::optional<std::string> placeholder = std::nullopt) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(std::move(text), tc);
    if (placeholder) t.set_placeholder(std::move(*placeholder), tc);
    tc.notify();
  });
}

std::string managed_id(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  return m ? m->community : std::string();
}

// The community whose texts the welcome inputs hold (they were filled at its opening), else
// the one whose settings are open.
std::string typed_for(const Shell& shell) {
  return shell.community_ui.settings_for.empty() ? managed_id(shell) : shell.community_ui.settings_for;
}

// The gate without a context: the join message saves from the kit's debounce, which has only
// the app. The mark is the Shell's and moves nothing in the Store, and there is no Shell context
// to notify: the kept modal's view is woken as the mark shows and as it ends.
bool mark_saved_app(Shell& shell, gui::App& app, const std::function<void(Store&)>& send) {
  bool sent = false;
  shell::with_store(app, shell.core(), [&](Store& s) { sent = send_when_connected(s, send); });
  if (!sent) return false;
  shell.saved_flash_at = app.now();
  if (!shell.regions || !shell.regions->overlays) return true;
  const gui::Entity<shell::OverlayView>& modal = shell.regions->overlays->modal;
  app.notify(modal.id());
  // This later repaint is what takes the mark off the screen. The timer holds the view weakly, so
  // it does not keep a closed modal's view alive, and detach() lets it run on after this function
  // has returned.
  app.after(kSavedMarkFor, [view = modal.downgrade()](gui::App& a) {
    view.update(a, [](shell::OverlayView&, gui::Context<shell::OverlayView>& c) { c.notify(); });
  }).detach();
  return true;
}

using shell::on_shell;

gui::Div field_box(gui::AnyElement input, std::string id, bool danger = false) {
  return gui::div().id(std::move(id)).w_full().h(gui::px(42)).px(gui::px(14)).rounded(12).bg(kField).border_1()
      .border_color(danger ? kRed.alpha(0.6f) : ui::white_a(0.10f)).flex().items_center().text_size(14)
      .text_color(ui::text_primary).child(std::move(input));
}

// Only draws; the caller adds the click handler, and privacy_tab leaves it off the selected chip
// so that clicking the current choice sends nothing.
gui::Div chip(std::string id, std::string label, bool selected) {
  auto c = gui::div().id(std::move(id)).h(gui::px(30)).px(gui::px(11)).rounded(9).flex().items_center().justify_center()
               .text_size(12.5f).cursor_pointer();
  if (selected) {
    c.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
  } else {
    c.bg(kField).border_1().border_color(ui::white_a(0.06f)).text_color(ui::text_muted)
        .hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); });
  }
  return std::move(c).child(std::move(label));
}

}  // namespace

// --- tabs ------------------------------------------------------------------------------------

std::vector<uint8_t> visible_tabs(const store::Community& c, std::string_view user) {
  // Relies on RoleLevel rising towards owner, so admins and owners are both staff. The list is in
  // display order, and kMembers is always in it, which selected_tab needs for `front()`. A plain
  // member gets kMembers and kInvites; with the `channels` permission, kChannels comes before
  // them. kDelete is left out, as CommunitySettingsModal adds it for the owner below a divider.
  const bool staff = c.role_of(user) >= store::RoleLevel::admin;
  std::vector<uint8_t> out;
  if (staff) out.push_back(kGeneral);
  if (c.has_permission(user, "channels")) out.push_back(kChannels);
  out.push_back(kMembers);
  if (staff) {
    out.push_back(kRoles);
    out.push_back(kEmojis);
  }
  out.push_back(kInvites);
  if (staff) {
    out.push_back(kPrivacy);
    out.push_back(kWelcome);
    out.push_back(kFeed);
  }
  return out;
}

// Checks the remembered tab against the current role at each render, so losing a role moves the
// viewer off a tab they may no longer see. Someone on kRoles who stops being an admin lands on
// kMembers, or on kChannels if they may manage channels. kDelete needs its own test because
// visible_tabs never lists it.
uint8_t selected_tab(const store::Community& c, std::string_view user, uint8_t stored) {
  const auto tabs = visible_tabs(c, user);
  if (std::find(tabs.begin(), tabs.end(), stored) != tabs.end()) return stored;
  if (stored == kDelete && c.role_of(user) == store::RoleLevel::owner) return kDelete;
  return tabs.front();
}

std::string_view tab_label(uint8_t tab, bool en) {
  switch (tab) {
    case kGeneral: return en ? "General" : "Geral";
    case kChannels: return texts::MainTexts::for_language(en).channels;
    case kMembers: return texts::MainTexts::for_language(en).members_2;
    case kInvites: return en ? "Invites" : "Convites";
    case kPrivacy: return texts::AccountTexts::for_language(en).privacy;
    case kWelcome: return en ? "Welcome" : "Boas-vindas";
    case kFeed: return en ? "Feed" : "Mural";
    case kRoles: return en ? "Roles" : "Cargos";
    case kEmojis: return "Emojis";
    default: return texts::MainTexts::for_language(en).delete_community;
  }
}

// The table is indexed by the tab's number, so its order must follow the values of the tab
// constants, and a new tab needs an entry here. A number past the ten entries gets the first icon.
std::string_view tab_icon(uint8_t tab) {
  static constexpr std::string_view kIcons[] = {"settings-2", "hash", "users", "user-plus", "lock",
                                                "door-open", "newspaper", "shield", "smile", "trash-2"};
  return tab < 10 ? kIcons[tab] : "settings-2";
}

// --- opening ---------------------------------------------------------------------------------

void prepare_community_settings(Shell& shell, std::string_view community, gui::App& app) {
  CommunitySettingsForms& f = shell.community_settings;
  // Text typed under the save delay goes to the community it was typed in before the inputs
  // are refilled for this one.
  flush_pending_saves(shell, app);
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const std::string me = st.my_id();
  const store::Community* c = st.community(community);
  // An unknown community counts as role member, and its texts below as empty, so the rest runs
  // without a record.
  const store::RoleLevel role = c ? c->role_of(me) : store::RoleLevel::member;
  const bool may_channels = c && c->has_permission(me, "channels");
  uint8_t& tab = shell.controls.settings_tab;
  // The tab is remembered across communities, so one that this viewer may not see here is replaced
  // with kMembers. An admin left on kDelete passes this test; selected_tab turns that into the
  // first tab when drawing.
  if (role < store::RoleLevel::admin && tab != kMembers && tab != kInvites && !(tab == kChannels && may_channels)) {
    tab = kMembers;
  }
  // Must come after the flush above: the savers find their community through this field, and
  // setting it earlier would send the old community's texts to the new one.
  shell.community_ui.settings_for = std::string(community);
  reset_editors(shell);
  shell.community_ui.members_view = 0;
  reset_general_pickers(c);
  f.flags = {0, 0, 0, 0, 1, 0, 0, 0};
  set_input(f.new_role_input, app, "", en ? "Role name" : "Nome do cargo");
  set_input(f.emoji_name_input, app, "", en ? "emoji_name" : "nome_do_emoji");
  if (shell.join_text_input) {
    set_input(*shell.join_text_input, app, c ? c->joinText : "",
              en ? "{name} just joined. Welcome!" : "{nome} chegou. Boas-vindas!");
  }
  set_input(f.welcome_text_inputs[0], app, c ? c->welcome : "", en ? "Say hi and what happens here." : "Diga oi e o que se faz aqui.");
  set_input(f.welcome_text_inputs[1], app, c ? c->rules : "",
            en ? "One rule per line. E.g. Be respectful. No spam." : "Uma regra por linha. Ex.: Respeito sempre. Nada de spam.");
  set_input(f.members_filter_input, app, "", en ? "Search by name" : "Buscar pelo nome");
  set_input(f.channel_edit_inputs[0], app, "", en ? "What this channel is about" : "Do que se fala aqui");
  set_input(f.new_category_input, app, "", en ? "Category name" : "Nome da categoria");
  set_input(f.invites_input, app, c ? c->vanity : "", en ? "YOURNAME" : "SEUNOME");
  if (!shell.controls.delete_confirmation) shell.controls.delete_confirmation = f.settings_frame_input;
  // Emptied at each opening, so a name typed for one community is not left standing in the
  // confirmation of the next.
  set_input(*shell.controls.delete_confirmation, app, "");
  const std::string id(community);
  // Asks the Store for the lists the tabs show. Bans and join requests are asked for only when the
  // viewer is an admin or the owner.
  shell::with_store(app, shell.core(), [&](Store& s) {
    s.list_members(id, "");
    s.list_invites(id);
    if (role >= store::RoleLevel::admin) {
      s.list_bans(id);
      s.load_join_requests(id);
    }
  });
}

// --- savers ----------------------------------------------------------------------------------

namespace {

// Sends {key: the first `max_chars` characters typed in welcome input `input`} to the community
// the inputs were filled for, unless `unchanged` finds that text the stored one.
bool save_welcome_field(Shell& shell, gui::App& app, size_t input, const char* key, size_t max_chars,
                        bool (*unchanged)(std::string_view kept, const store::Community& c)) {
  // Only while the settings are open: a blur or a timer after they closed (their texts were
  // saved as they went) would send the same texts again before the server's update lands.
  if (managed_id(shell).empty()) return false;
  // The community the text was typed in, which can differ from the one in the modal when
  // prepare_community_settings flushes during a switch.
  const std::string id = typed_for(shell);
  if (id.empty()) return false;
  const store::Community* c = shell.core().read(app).store->community(id);
  if (!c) return false;
  auto& f = shell.community_settings;
  // Recorded before the comparison, so text that turns out unchanged also stops counting as
  // pending.
  shell.community_ui.welcome_saved_edits = f.welcome_text_edits;
  // Cut before it is compared: with a limit of 5, typing `abcdefg` over a stored `abcde` is no
  // change and sends nothing.
  const std::string text(account::first_chars(text_of(f.welcome_text_inputs[input], app), max_chars));
  if (unchanged(text, *c)) return false;
  return mark_saved_app(shell, app, [&](Store& s) {
    boost::json::object patch;
    patch[key] = text;
    s.update_community(id, patch);
  });
}

}  // namespace

bool save_welcome_text(Shell& shell, gui::App& app) {
  return save_welcome_field(shell, app, 0, "welcome", kWelcomeMax,
                            [](std::string_view kept, const store::Community& c) { return kept == c.welcome; });
}

// Unlike the welcome text, which is compared exactly, white space around the rules is ignored in
// the comparison, so a line break added after the last rule is not sent by itself. Once something
// else differs, the text goes out as typed, up to kRulesMax characters.
bool save_rules_text(Shell& shell, gui::App& app) {
  return save_welcome_field(shell, app, 1, "rules", kRulesMax, [](std::string_view kept, const store::Community& c) {
    return texts::trim_white_space(kept) == texts::trim_white_space(c.rules);
  });
}

// The two welcome inputs share an edit count, and a gap to the saved count means typing not yet
// handled. With 7 edits and 5 saved while the settings are open, the count becomes 8, both savers
// record 8, and a second flush skips this part. The join message has no saved count and relies on
// the comparison in save_join_text.
void flush_pending_saves(Shell& shell, gui::App& app) {
  if (shell.community_settings.welcome_text_edits != shell.community_ui.welcome_saved_edits) {
    ++shell.community_settings.welcome_text_edits;  // the timer still waiting is now moot
    save_welcome_text(shell, app);
    save_rules_text(shell, app);
  }
  // The join message: sent when it differs from the stored one (its timer is then moot).
  if (shell.join_text_input) {
    ++shell.join_text_edits;
    save_join_text(shell, app);
  }
}

bool save_join_text(Shell& shell, gui::App& app) {
  if (!shell.join_text_input) return false;
  const std::string id = typed_for(shell);
  const store::Community* c = shell.core().read(app).store->community(id);
  if (!c) return false;
  // Compared and sent in the form join_text_to_save gives, not as typed.
  const std::string text = join_text_to_save(text_of(*shell.join_text_input, app));
  if (text == c->joinText) return false;
  return mark_saved_app(shell, app, [&](Store& s) {
    boost::json::object patch;
    patch["joinText"] = text;
    s.update_community(id, patch);  // a text save plays no sound
  });
}

// Gives the form in which links are compared and sent: ` myclub ` becomes `MYCLUB`.
std::string custom_link_text(std::string_view typed) { return ui::to_upper(texts::trim_white_space(typed)); }

bool save_custom_link(Shell& shell, Cx& cx, const std::string& community) {
  const std::string link = custom_link_text(text_of(shell.community_settings.invites_input, cx.app()));
  const store::Community* c = shell.core().read(cx.app()).store->community(community);
  // The stored link is upper-cased too, so a stored `MyClub` and a typed `myclub` are the same and
  // nothing is sent. An empty field is not sent either.
  if (!c || link.empty() || ui::to_upper(c->vanity) == link) return false;
  boost::json::object patch;
  patch["vanity"] = link;
  return mark_saved(shell, cx, [&](Store& s) { s.update_community(community, patch); });
}

// Spaces around the typed text are forgiven, but case is not: for the name `Clube`, ` Clube `
// matches and `clube` does not.
bool delete_matches(std::string_view typed, std::string_view name) { return texts::trim_white_space(typed) == name; }

// `community` must not refer to the id inside `shell.modal`, because reset() destroys that string
// before the Store is called. The handler in delete_page passes its own copy.
void delete_community_click(Shell& shell, Cx& cx, const std::string& community) {
  shell.modal.reset();
  shell::with_store(cx.app(), shell.core(), [&](Store& s) { s.delete_community(community); });
  cx.notify();
}

bool save_channel_layout(Shell& shell, Cx& cx, const std::string& community, const LayoutMove& move) {
  const store::Community* c = shell.core().read(cx.app()).store->community(community);
  // An item dropped in front of itself has not moved. For a real move, the layout is worked out
  // from the record as it is now, and the whole of it is sent.
  if (!c || move.before == move.dragged) return false;
  const std::vector<store::LayoutEntry> layout = layout_after_drop(*c, move.dragged, move.before, move.category);
  return mark_saved(shell, cx, [&](Store& s) { s.save_channel_layout(community, layout); });
}

// --- bodies ----------------------------------------------------------------------------------

int64_t next_timed_change(const Store& s, const std::string& community, int64_t wall) {
  // The fallback is the next whole minute of the wall clock, always later than `wall`: 125,000
  // gives 180,000. The steps below can only bring it nearer, so the result is never more than a
  // minute away.
  int64_t next = (wall / 60'000 + 1) * 60'000;
  auto sooner = [&](int64_t t) {
    // Instants at or before `wall` are dropped, so a time-out that has ended cannot ask for an
    // immediate wake again and again.
    if (t > wall) next = std::min(next, t);
  };
  if (auto it = s.join_request_lists.find(community); it != s.join_request_lists.end())
    for (const auto& r : it->second) {
      if (r.at <= 0) continue;
      // Ages are shown rounded to the second, then to the minute: a second's text turns at the
      // half second, a minute's at 29.5 s past a whole minute, the last minute's at 3,599.5 s
      // ("1 h"); an hour's and a day's are looked at each minute.
      const int64_t age = wall - r.at;
      if (age < 59'500) {
        // An age of 1,200 ms reads as 1 s, and (1,200 + 500) / 1,000 = 1 puts the turn at 1,500
        // ms. At 1,500 the text already reads 2 s, and the next turn is at 2,500.
        sooner(r.at + ((age + 500) / 1'000) * 1'000 + 500);
      } else if (age < 3'599'500) {
        // An age of 100,000 ms gives (100,000 - 29,500) / 60,000 = 1, plus 1, so the next turn is
        // at 149,500 ms, where the text goes from 2 minutes to 3. The line after adds the turn to
        // an hour, which comes before the minute step near the end: at 3,580,000 ms the step gives
        // 3,629,500, so 3,599,500 wins.
        sooner(r.at + ((age - 29'500) / 60'000 + 1) * 60'000 + 29'500);
        sooner(r.at + 3'599'500);
      }
    }
  if (auto it = s.community_invites.find(community); it != s.community_invites.end())
    for (const auto& inv : it->second) {
      if (!inv.expiresAt || *inv.expiresAt <= wall) continue;
      // What is left is shown in whole minutes (floored): it turns as it drops below one.
      const int64_t left = *inv.expiresAt - wall;
      // With 150,000 ms left the text says 2 minutes, and 150,000 / 60,000 = 2 puts the turn where
      // 119,999 ms are left, which floors to 1. Without the extra millisecond the wake would find
      // exactly 120,000 left and the same text. In the last minute the instant is 1 ms past the
      // expiry.
      sooner(*inv.expiresAt - (left / 60'000) * 60'000 + 1);
    }
  if (auto it = s.community_members.find(community); it != s.community_members.end())
    for (const auto& m : it->second)
      if (m.timeoutUntil) sooner(*m.timeoutUntil);
  return next;
}

namespace {

// Bundles what the tab builders share during one render. Its references, `c` among them, may not
// outlive that render, so a click handler must capture copies and `weak`, never a Body. It is
// filled by position, so the fields must keep this order.
struct Body {
  Shell& shell;
  const Store& s;
  const store::Community& c;
  gui::Window& w;
  Cx& cx;
  bool en;
  std::string me;
  gui::WeakEntity<Shell> weak;
};

gui::AnyElement input_view(const Input& in) { return gui::AnyElement(gui::view(in)); }

// `value` is what a click asks set_visibility for: true for public, false for private. The handler
// is attached to a disabled card as well and hands `disabled` on, so set_visibility is told about
// it.
gui::Div choice_card(Body& b, std::string id, bool selected, std::string title, std::string desc, std::string_view icon,
                     bool disabled, bool value) {
  // A selected card is not disabled: a click on it sends its patch again.
  auto card = gui::div().id(std::move(id)).flex_1().min_w(gui::px(0)).p(gui::px(16)).rounded(16).border_1().flex_col()
                  .cursor_pointer()
                  .on_click(on_shell(b.weak, [value, disabled](Shell& s, gui::Window&, Cx& cx) { set_visibility(s, cx, value, disabled); }));
  if (selected) {
    card.bg(ui::lime.alpha(0.06f)).border_color(ui::lime.alpha(0.55f));
  } else {
    card.bg(kField).border_color(ui::white_a(0.10f)).hover([](gui::StyleEdit& e) { e.bg(ui::packed_rgb(0x20201e)); });
  }
  card.child(gui::div().flex_row().items_center().gap(gui::px(8)).mb(gui::px(6))
                 .child(ui::icon(icon, selected ? ui::lime : ui::text_muted, 16))
                 .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).child(std::move(title))))
      .child(gui::div().text_size(13).line_height(18).text_color(ui::text_muted).child(std::move(desc)));
  return ui::disabled_if(std::move(card), disabled);
}

// Builds the upper part of the privacy tab; CommunitySettingsModal appends CommunityPrivacyPanel
// to the column it returns. What shows depends on the viewer's own account as well as on the
// community.
gui::Div privacy_tab(Body& b) {
  const bool en = b.en;
  auto col = gui::div().flex_col().gap(gui::px(14)).w_full();
  col.child(ui::field_label(en ? "Who can post" : "Quem pode escrever"))
      .child(ui::hint_text(en ? "Applies to text channels. Mods, admins and the owner always can."
                              : "Vale para os canais de texto. Moderadores, admins e o dono sempre podem."));
  // Each row holds the stored gate key, the Portuguese label and the English one. The key also
  // goes into the chip's id, so it must be unique.
  static constexpr std::string_view kGates[][3] = {{"", "Qualquer membro", "Any member"},
                                                   {"member10", "Membro há 10 min", "Member for 10 min"},
                                                   {"account7", "Conta com 7 dias", "Account 7+ days old"}};
  auto gates = gui::div().flex_row().flex_wrap().gap(gui::px(6));
  for (const auto& g : kGates) {
    const bool selected = b.c.gate == g[0];
    auto ch = chip("cs-gate-" + std::string(g[0]), std::string(en ? g[2] : g[1]), selected);
    if (!selected) {
      ch.on_click(on_shell(b.weak, [id = b.c.id, key = std::string(g[0])](Shell& s, gui::Window&, Cx& cx) {
        boost::json::object patch;
        patch["gate"] = key;
        apply_settings_change(s, cx, id, patch);
      }));
    }
    gates.child(std::move(ch));
  }
  col.child(std::move(gates));
  const auto& acc = b.s.account.account;
  const bool owner = b.c.role_of(b.me) == store::RoleLevel::owner;
  const bool owner_minor = owner && acc && acc->minor;
  // Holds the reason why the viewer cannot make the community public; when set, it takes the place
  // of the public card's description. `acc` is tested at each use because the account may not be
  // there.
  std::optional<std::string> note;
  if (acc && acc->minor) {
    note = std::string(texts::AccountTexts::for_language(en).fixed_accounts_under_18);
  } else if (acc && acc->mode == "protegido") {
    note = std::string(texts::AccountTexts::for_language(en).public_communities_come_back);
  }
  // A minor who owns the community is the exception: the reason is cleared, so the public card
  // stays usable and its text says the community stays off Explore. A minor who is only an admin
  // keeps the reason.
  if (owner_minor) note.reset();
  std::string pub_desc = note ? *note
                         : owner_minor ? std::string(en ? "People with the link can join. It stays off Explore and Google."
                                                        : "Entra quem tem o link. Fica fora do Explorar e do Google.")
                                       : std::string(en ? "Anyone can find it and see the preview."
                                                        : "Qualquer pessoa pode achar e ver a prévia.");
  // A reason disables the public card only while the community is private. If it is already
  // public, the card stays lit as the selected one, with the reason as its description.
  col.child(gui::div().flex_row().gap(gui::px(10)).w_full()
                .child(choice_card(b, "cs-pub", b.c.is_public, en ? "Public" : "Pública", std::move(pub_desc), "globe",
                                   note.has_value() && !b.c.is_public, true))
                .child(choice_card(b, "cs-priv", !b.c.is_public, en ? "Private" : "Privada",
                                   en ? "Only people with an invite can join." : "Só entra quem tem convite.", "lock", false,
                                   false)));
  if (b.c.is_public) {
    // For an owner under 18 the switch is drawn off whatever `listed` holds, and it gets no
    // handler, so the stored flag is not changed from here.
    gui::Div sw = ui::toggle_switch("cs-listed", owner_minor ? false : b.c.listed);
    if (!owner_minor) {
      sw.on_click(on_shell(b.weak, [id = b.c.id, listed = b.c.listed](Shell& s, gui::Window&, Cx& cx) {
        boost::json::object patch;
        // The new value is the opposite of the one drawn, captured with the handler. A second
        // click before the next render sends the same value again instead of flipping it back.
        patch["listed"] = !listed;
        apply_settings_change(s, cx, id, patch);
      }));
    }
    col.child(ui::setting_row(std::string(texts::MainTexts::for_language(en).show_explore),
                              owner_minor ? std::string(en ? "Communities owned by people under 18 do not show in Explore or on Google."
                                                           : "Comunidade de quem tem menos de 18 anos não aparece no Explorar nem no Google.")
                                          : std::string(en ? "When off, people with the link can still join."
                                                           : "Desligado, quem tem o link ainda entra."),
                              gui::AnyElement(ui::disabled_if(std::move(sw), owner_minor))));
  }
  // Shown only to an owner whose verification state is `completo` and who is not a minor; an admin
  // does not see this row.
  if (owner && acc && acc->verify.state == "completo" && !acc->minor) {
    col.child(ui::setting_row(en ? "18+ content" : "Conteúdo +18",
                              std::string(en ? "Only people with a confirmed adult age can join."
                                             : "Só entra quem tem idade adulta confirmada."),
                              gui::AnyElement(ui::toggle_switch("cs-adult", b.c.adult)
                                                  .on_click(on_shell(b.weak, [id = b.c.id, adult = b.c.adult](Shell& s, gui::Window&, Cx& cx) {
                                                    boost::json::object patch;
                                                    patch["adult"] = !adult;
                                                    apply_settings_change(s, cx, id, patch);
                                                  })))));
  }
  return col;
}

gui::Div delete_page(Body& b) {
  const bool en = b.en;
  const Input& in = *b.shell.controls.delete_confirmation;
  // One answer drives three things: the red border of the field, the click handler and the
  // disabled look. Without a match there is no handler, so the button cannot delete.
  const bool matches = delete_matches(text_of(in, b.cx.app()), b.c.name);
  auto go = ui::button("cs-del-go", ui::ButtonKind::Danger, std::string(texts::MainTexts::for_language(en).delete_community))
                .bg(kRed).text_color(gui::white());
  if (matches) go.on_click(on_shell(b.weak, [id = b.c.id](Shell& s, gui::Window&, Cx& cx) { delete_community_click(s, cx, id); }));
  return gui::div().flex_col().gap(gui::px(14)).w_full()
      .child(gui::div().text_size(14.5f).line_height(21).text_color(ui::text_primary)
                 .child(std::string(en ? "Messages, channels and files are gone for everyone."
                                       : "As mensagens, os canais e os arquivos somem para todo mundo.")))
      .child(ui::hint_text(en ? "Type the community name to confirm." : "Digite o nome da comunidade para confirmar."))
      .child(field_box(input_view(in), "cs-del-" + b.c.id, matches))
      .child(gui::div().flex_row().child(ui::disabled_if(std::move(go), !matches)));
}

gui::Div tab_item(Body& b, uint8_t selected, uint8_t tab, bool danger) {
  const std::string icon(tab_icon(tab));
  const gui::Hsla colour = danger ? kRed : tab == selected ? ui::text_primary : ui::text_muted;
  // The icon name doubles as element id and hover group, so two tabs must not share an icon.
  auto item = gui::div().id("cs-" + icon).group("cs-g-" + icon).w_full().h(gui::px(38)).px(gui::px(10)).gap(gui::px(10))
                  .flex_row().items_center().rounded(10).cursor_pointer().text_size(14).text_color(colour)
                  .on_click(on_shell(b.weak, [tab](Shell& s, gui::Window&, Cx& cx) { select_settings_tab(s, cx, tab); }));
  if (tab == selected) {
    item.bg(ui::white_a(0.08f));
  } else {
    item.hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.04f)); });
  }
  auto glyph = ui::icon(icon, colour, 16);
  if (!danger) glyph.group_hover("cs-g-" + icon, [](gui::StyleEdit& e) { e.text_color(ui::text_primary); });
  return std::move(item).child(std::move(glyph)).child(std::string(tab_label(tab, b.en)));
}

// The invites' "expires in", a join request's "asked ... ago" and a time-out's end read the
// clock, and the modal is kept between the notifies it reads: while such a tab shows, it asks for
// a notify at the soonest instant one of those texts may change, where the digest's share
// (`next_timed_change`) moves; once per instant, however many renders ask.
void render_again_when_timed_text_changes(const Store& s, const std::string& community, Cx& cx) {
  const int64_t wall = std::max<int64_t>(s.clock().wall_ms(), 0);
  // With a wall clock of 125,000 and a turn at 125,400, the wake is booked for 405 ms from now.
  const int64_t next = next_timed_change(s, community, wall);
  // A few ms past it: a timer that fires as the wall clock still reads the instant before would
  // find the digest unmoved.
  ui::wake_once(cx, "community-settings-timed", next, std::chrono::milliseconds(next - wall + 5));
}

}  // namespace

gui::AnyElement CommunitySettingsModal(Shell& shell, const std::string& id, gui::Window& w, Cx& cx, float budget) {
  const Store& s = *shell.core().read(cx.app()).store;
  const store::Community* found = s.community(id);
  // If the Store no longer has the community, an empty element is drawn.
  if (!found) return gui::div();
  const store::Community c = *found;  // a copy: a saver may replace the record mid-render
  Body b{shell, s, c, w, cx, s.english, s.my_id(), cx.weak_entity()};
  const bool owner = c.role_of(b.me) == store::RoleLevel::owner;
  // Used for this render only. The remembered tab is left as it is, so a viewer who gets the role
  // back returns to it.
  const uint8_t tab = selected_tab(c, b.me, shell.controls.settings_tab);
  // Filled here as well as at opening, because delete_page dereferences it without a test.
  if (!shell.controls.delete_confirmation) shell.controls.delete_confirmation = shell.community_settings.settings_frame_input;

  auto image = gui::div().relative().size(gui::px(28)).flex_none().rounded_full().p(gui::px(2)).border(2)
                   .border_color(ui::packed_rgb(store::accent_color(c.accent)))
                   .child(gui::div().relative().size_full().child(ui::framed_image(
                       ui::art_image(store::community_image_ref(c), ui::icon_art_kind(c.iconFrame)), c.iconFrame,
                       gui::Corners::all(12), 1.f)));
  auto left = gui::div().id("cs-tabs").w(gui::px(200)).flex_none().h_full().flex_col().gap(gui::px(2)).py(gui::px(22))
                  .px(gui::px(10)).bg(ui::black_a(0.18f)).border_r(1).border_color(ui::white_a(0.14f)).rounded_l(23)
                  .child(gui::div().flex_row().items_center().gap(gui::px(10)).pt(gui::px(0)).px(gui::px(8)).pb(gui::px(14))
                             .child(std::move(image))
                             .child(gui::div().min_w(gui::px(0)).truncate().text_size(14).font_weight(600)
                                        .text_color(ui::text_primary).child(c.name)));
  for (uint8_t t : visible_tabs(c, b.me)) left.child(tab_item(b, tab, t, false));
  if (owner) {
    left.child(gui::div().h(gui::px(1)).my(gui::px(8)).mx(gui::px(10)).bg(ui::white_a(0.14f)));
    left.child(tab_item(b, tab, kDelete, true));
  }

  auto title_row = gui::div().flex_row().items_center().gap(gui::px(12)).mb(gui::px(18)).pr(gui::px(36))
                       .child(ui::title(std::string(tab_label(tab, b.en)) + ".", 22).id("cs-title"));
  if (shows_saved_mark(shell, cx.app().now()) || (shell.saved_flash_at && cx.app().now() < *shell.saved_flash_at)) {
    title_row.child(gui::div().id("cs-saved").flex_row().items_center().gap(gui::px(6)).text_size(13)
                        .text_color(ui::text_muted).child(ui::icon("check", ui::lime, 13))
                        .child(std::string(b.en ? "Saved." : "Salvo.")));
  }
  gui::Div body = gui::div();
  switch (tab) {
    case kGeneral: body = CommunityGeneralTab(shell, c, w, cx); break;
    case kChannels: body = CommunityChannelsTab(shell, c, w, cx); break;
    case kMembers: body = CommunityMembersTab(shell, c, w, cx); break;
    case kInvites: body = CommunityInvitesTab(shell, c, cx); break;
    case kPrivacy: body = std::move(privacy_tab(b)).child(CommunityPrivacyPanel(shell, c, w, cx)); break;
    case kWelcome: body = CommunityWelcomeTab(shell, c, w, cx); break;
    case kRoles: body = RolesEditor(shell, c, w, cx); break;
    case kEmojis: body = CommunityEmojisTab(shell, c, w, cx); break;
    case kDelete: body = delete_page(b); break;
    default:
      // The wall's settings are the wall view's; its slot until it lands.
      body = gui::div().id("cs-feed-slot").w_full().child(mural::MuralSettings(shell, c, w, cx));
      break;
  }
  if (tab == kMembers || tab == kInvites) render_again_when_timed_text_changes(s, c.id, cx);
  auto right = gui::div().id("cs-body").flex_1().min_w(gui::px(0)).h_full().overflow_y_scroll().pt(gui::px(26))
                   .px(gui::px(28)).pb(gui::px(28)).flex_col().child(std::move(title_row)).child(std::move(body).id("cs-tab-body"));
  // At most 640 px high, and less when the budget is less: 500 gives 500, 900 gives 640. The tab
  // list keeps that height while the body beside it scrolls.
  return gui::div().id("cs").w_full().h(gui::px(std::min(budget, 640.f))).flex_row().child(std::move(left)).child(std::move(right));
}

// Must run before the modal is first opened, since it fills the table slot that draws it and the
// hook that prepares it. The result of `as` is used untested because the slot belongs to the kind
// manage_community, so the function may be called only with such a modal.
void install_settings() {
  modals::kind_table()[size_t(ModalKind::manage_community)] = [](Shell& sh, const Modal& m, gui::Window& w, Cx& cx,
                                                                 float budget) {
    return CommunitySettingsModal(sh, m.as<Modal::ManageCommunity>()->community, w, cx, budget);
  };
  shell_hooks().prepare_community_settings = prepare_community_settings;
  install_editors();
}

}  // namespace zuna::comunidade
