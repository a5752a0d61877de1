/*
 * Draws the action panel that opens under a member's row, and routes the events of the community
 * settings inputs to the code that acts on them. The shell's community_ui holds which member's
 * panel is open and whether a ban or a transfer waits for confirmation; clicks change that state
 * or call the store through member_action, and the next draw shows the result. Separately,
 * install_editors puts EditorsHook into the form input chain, where it handles its own inputs and
 * hands the rest to the hook before it.
 */
#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/channels_tab.hpp"
#include "zuna-app/src/comunidade/emojis_tab.hpp"
#include "zuna-app/src/comunidade/editors.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/form_input_chain.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

constexpr gui::Hsla kRed{0.00647f, 0.968f, 0.635f, 1};  // #fc4f48
const gui::Hsla kPill = ui::packed_rgb(0x282826);
const gui::Hsla kPillHover = ui::packed_rgb(0x32322f);
const gui::Hsla kField = ui::packed_rgb(0x191918);

using store::RoleLevel;

using shell::on_shell;

// Fills the first "{}" only: "Ban {}?" with "Ana" gives "Ban Ana?". The result is not searched
// again, so a member whose name contains "{}" is shown correctly. A pattern without the mark is
// returned unchanged.
std::string replace_braces(std::string_view pattern, std::string_view name) {
  std::string out(pattern);
  const auto at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, name);  // the name goes in as it is
  return out;
}

gui::Div member_action_button(std::string id, std::string label, bool danger) {
  auto b = gui::div().id(std::move(id)).h(gui::px(30)).px(gui::px(12)).rounded(9).flex().items_center().text_size(12.5f)
               .bg(kPill).cursor_pointer().text_color(danger ? kRed : ui::text_primary);
  if (danger) {
    b.hover([](gui::StyleEdit& e) { e.bg(kRed.alpha(0.14f)); });
  } else {
    b.hover([](gui::StyleEdit& e) { e.bg(kPillHover); });
  }
  return std::move(b).child(std::move(label));
}

gui::Div row_label(std::string_view icon, std::string text) {
  return gui::div().flex_row().items_center().gap(gui::px(6)).mr(gui::px(4)).text_size(12.5f).text_color(ui::text_faint)
      .child(ui::icon(icon, ui::text_faint, 13)).child(std::move(text));
}

// The common steps of a panel action: the gate, the panel closed, the store call.
bool member_action(Shell& shell, ECx& cx, bool close, const std::function<void(Store&)>& send) {
  // A refusal stops here with the panel still open, and the false result tells callers to keep
  // their own pending state too. The role chips pass close as false, so several roles can be
  // switched in one visit.
  if (!mark_saved(shell, cx, send)) return false;
  if (close) shell.community_ui.member_menu_open.reset();
  return true;
}

// The transfer question borrows the shell's delete_confirmation input, so old text has to be
// removed or it could already stand in the field when the question opens. Does nothing when that
// input does not exist.
void clear_transfer_field(Shell& shell, gui::App& app) {
  if (const auto& in = shell.controls.delete_confirmation) {
    in->update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text("", tc);
      tc.notify();
    });
  }
}

}  // namespace

// Decides whether a row offers the panel at all, in step with what MemberActionsMenu would draw.
// On one's own row the panel holds nothing but role chips, so it takes admin rank and at least one
// custom role. For others, a higher rank or the right to kick is enough.
bool member_menu_allowed(const store::Community& c, std::string_view me, std::string_view member, RoleLevel target) {
  const RoleLevel viewer = c.role_of(me);
  if (member == me) return viewer >= RoleLevel::admin && !c.customRoles.empty();
  return viewer > target || c.can_manage(me, member, "kick");
}

// A click on the open member closes the panel, and a click on another moves it there, so at most
// one is open. Both pending questions and the typed name are dropped either way; otherwise a
// half-finished ban or transfer would reappear when that member's panel is opened again.
void toggle_member_menu(Shell& shell, ECx& cx, const std::string& member) {
  auto& ui = shell.community_ui;
  if (ui.member_menu_open == member) {
    ui.member_menu_open.reset();
  } else {
    ui.member_menu_open = member;
  }
  ui.pending_ban.reset();
  ui.pending_transfer.reset();
  clear_transfer_field(shell, cx.app());
  cx.notify();
}

// Draws one of three things: the ban question, the transfer question, or the normal rows of roles,
// rank, time out and removal. A pending question replaces all the rows, and the ban is checked
// first. The normal rows are added from the mildest right to the strongest, with early returns
// where the viewer's rights end.
gui::Div MemberActionsMenu(Shell& shell, const store::Community& c, RoleLevel viewer, const store::CommunityMember& m,
                           RoleLevel target, const std::string& name, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const std::string me = s.my_id();
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  auto panel = gui::div().id("cs-menu-" + m.id).flex_col().gap(gui::px(8)).mt(gui::px(2)).mb(gui::px(10)).ml(gui::px(54));
  const std::string cid = c.id, uid = m.id;

  if (ui.pending_ban == m.id) {
    panel.child(gui::div().text_size(13).text_color(ui::text_muted)
                    .child(replace_braces(en ? "Ban {}? They can't come back, even with an invite." : "Banir {}? Não volta nem com convite.",
                                          name)))
        .child(gui::div().flex_row().gap(gui::px(8))
                   .child(ui::button("cs-ban-no", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel)).h(gui::px(32))
                              .on_click(on_shell(weak, [](Shell& sh, gui::Window&, ECx& x) {
                                // Drops the question but leaves member_menu_open alone, so the
                                // normal rows come back for the same member.
                                sh.community_ui.pending_ban.reset();
                                x.notify();
                              })))
                   .child(ui::button("cs-ban-ok", ui::ButtonKind::Danger, en ? "Ban" : "Banir").h(gui::px(32))
                              .on_click(on_shell(weak, [cid, uid](Shell& sh, gui::Window&, ECx& x) {
                                if (member_action(sh, x, true, [&](Store& st) { st.ban_member(cid, uid); })) {
                                  sh.community_ui.pending_ban.reset();
                                }
                              }))));
    return panel;
  }
  if (ui.pending_transfer == m.id) {
    const Input& field = *shell.controls.delete_confirmation;
    // Outer white space in the typed text is ignored, but the rest must match exactly: " Tavro "
    // passes for a community called "Tavro", "tavro" does not.
    const bool matches = texts::trim_white_space(field.read(cx.app()).text()) == c.name;
    auto go = ui::button("cs-tr-ok", ui::ButtonKind::Primary, en ? "Transfer ownership" : "Passar a comunidade").h(gui::px(36));
    // The click handler exists only while the name matches, so the greyed button has no action to
    // run, whatever disabled_if does with clicks.
    if (matches) {
      go.on_click(on_shell(weak, [cid, uid](Shell& sh, gui::Window&, ECx& x) {
        if (member_action(sh, x, true, [&](Store& st) { st.transfer_community(cid, uid); })) {
          sh.community_ui.pending_transfer.reset();
          clear_transfer_field(sh, x.app());
        }
      }));
    }
    panel.child(gui::div().text_size(13).text_color(ui::text_muted)
                    .child(replace_braces(en ? "Type the community name to hand it to {}. You become an admin."
                                             : "Digite o nome da comunidade para passar para {}. Você vira admin.",
                                          name)))
        .child(gui::div().flex_row().gap(gui::px(8)).w_full()
                   .child(gui::div().id("cs-tr-name").flex_1().h(gui::px(36)).px(gui::px(12)).rounded(10).bg(kField).border_1()
                              .border_color(ui::white_a(0.10f)).flex().items_center().text_size(14)
                              .text_color(ui::text_primary).child(gui::view(field)))
                   .child(ui::disabled_if(std::move(go), !matches)));
    return panel;
  }

  const bool self = m.id == me;
  // The self case is needed because nobody outranks themselves: target < viewer is false on one's
  // own row, yet admins and the owner may set their own custom roles.
  if (viewer >= RoleLevel::admin && (self || target < viewer)) {
    auto roles = gui::div().id("cs-roles-row").flex_row().flex_wrap().items_center().gap(gui::px(6))
                     .child(row_label("shield", en ? "Roles" : "Cargos"));
    if (c.customRoles.empty()) {
      roles.child(gui::div().text_size(12.5f).text_color(ui::text_faint)
                      .child(std::string(en ? "Create roles in the Roles section." : "Crie cargos na seção Cargos.")));
    }
    const std::vector<std::string> held = member_roles_now(ui, c, m.id);
    for (const auto& r : c.customRoles) {
      const bool assigned = std::find(held.begin(), held.end(), r.id) != held.end();
      // A role without a colour of its own takes the muted text colour, which also tints the
      // chip's background and border when the role is held.
      const gui::Hsla colour = r.color.empty() ? ui::text_muted : ui::packed_rgb(store::accent_color(r.color));
      auto chip = gui::div().id("pmr-" + m.id + "-" + r.id).h(gui::px(30)).px(gui::px(11)).rounded(9).gap(gui::px(6))
                      .flex_row().items_center().text_size(12.5f).cursor_pointer()
                      .child(gui::div().size(gui::px(8)).rounded_full().bg(colour)).child(r.name);
      if (assigned) {
        chip.bg(colour.alpha(0.16f)).border_1().border_color(colour.alpha(0.5f)).text_color(ui::text_primary)
            .child(ui::icon("check", ui::text_primary, 12));
      } else {
        chip.bg(kPill).text_color(ui::text_muted).hover([](gui::StyleEdit& e) { e.bg(kPillHover); });
      }
      chip.on_click(on_shell(weak, [cid, uid, rid = r.id, held](Shell& sh, gui::Window&, ECx& x) {
        const std::vector<std::string> base = [&] {
          // Looked up again at click time, because the community reference from the draw may no
          // longer be valid. A community or member that is no longer found counts as having no
          // roles.
          const store::Community* now = sh.core().read(x.app()).store->community(cid);
          if (!now) return std::vector<std::string>{};
          auto it = now->memberRoles.find(uid);
          return it == now->memberRoles.end() ? std::vector<std::string>{} : it->second;
        }();
        // The store takes the member's complete new list, not a single change, so it is worked out
        // from the list the chip was drawn with.
        const std::vector<std::string> next = toggled(held, rid);
        if (member_action(sh, x, false, [&](Store& st) { st.set_member_roles(cid, uid, next); })) {
          // Kept per community and member, and only once the change was accepted. It pairs the
          // list the store held at the click with the one just sent.
          sh.community_ui.member_roles_sent[cid + "/" + uid] = SentList{base, next};
        }
      }));
      roles.child(std::move(chip));
    }
    panel.child(std::move(roles));
  }
  // Nobody changes their own rank, times themselves out or removes themselves here, so one's own
  // panel ends with the roles.
  if (self) return panel;

  struct Level {
    std::string_view key, pt, en;
    bool shown;
  };
  // Each entry hides the rank the member already has. An owner looking at a moderator gets "Make
  // admin" and "Remove role"; an admin looking at a plain member gets just "Make moderator". Only
  // the owner can appoint admins. A moderator looking at a plain member gets none, and the row
  // stays empty.
  const Level levels[] = {
      {"admin", "Tornar admin", "Make admin", viewer == RoleLevel::owner && target != RoleLevel::admin},
      {"mod", "Tornar moderador", "Make moderator", viewer >= RoleLevel::admin && target != RoleLevel::moderator},
      {"member", "Tirar cargo", "Remove role", target != RoleLevel::member},
  };
  auto level_row = gui::div().id("cs-level-row").flex_row().flex_wrap().gap(gui::px(6));
  for (const Level& l : levels) {
    if (!l.shown) continue;
    level_row.child(member_action_button("cs-r-" + std::string(l.key), std::string(en ? l.en : l.pt), false)
                        .on_click(on_shell(weak, [cid, uid, key = std::string(l.key)](Shell& sh, gui::Window&, ECx& x) {
                          member_action(sh, x, true, [&](Store& st) { st.set_member_role(cid, uid, key); });
                        })));
  }
  panel.child(std::move(level_row));

  // Time outs and removal both hang on the kick right, so a viewer without it sees nothing below
  // the rank buttons.
  if (!c.can_manage(me, m.id, "kick")) return panel;
  struct Span {
    int64_t minutes;
    std::string_view pt, en;
  };
  // Lengths in minutes: 1440 is 24 times 60 and 10080 is seven days. The 0 is no length but the
  // request to lift a running time out.
  static constexpr Span kSpans[] = {{5, "5 min", "5 min"}, {60, "1 hora", "1 hour"}, {1440, "1 dia", "1 day"},
                                    {10080, "1 semana", "1 week"}, {0, "Tirar castigo", "End time out"}};
  auto timeout_row = gui::div().id("cs-timeout-row").flex_row().flex_wrap().items_center().gap(gui::px(6))
                         .child(row_label("timer", en ? "Time out" : "Castigo"));
  // A timeoutUntil in the past may still be stored, so its presence alone is not enough; it must
  // lie ahead of the store's wall clock.
  const bool timed_out = m.timeoutUntil && *m.timeoutUntil > s.clock().wall_ms();
  for (const Span& sp : kSpans) {
    if (sp.minutes == 0 && !timed_out) continue;
    timeout_row.child(member_action_button("cs-to-" + std::to_string(sp.minutes), std::string(en ? sp.en : sp.pt), false)
                          .on_click(on_shell(weak, [cid, uid, minutes = sp.minutes](Shell& sh, gui::Window&, ECx& x) {
                            member_action(sh, x, true, [&](Store& st) { st.timeout_member(cid, uid, minutes); });
                          })));
  }
  panel.child(std::move(timeout_row));
  auto removal = gui::div().id("cs-removal-row").flex_row().flex_wrap().gap(gui::px(6));
  removal.child(member_action_button("cs-kick", en ? "Remove from community" : "Remover da comunidade", true)
                    .on_click(on_shell(weak, [cid, uid](Shell& sh, gui::Window&, ECx& x) {
                      member_action(sh, x, true, [&](Store& st) { st.kick_member(cid, uid); });
                    })));
  // Banning takes admin rank on top of the kick right checked above. Unlike the kick, which is
  // sent at once, this button only sets pending_ban, and the next draw asks for confirmation.
  if (viewer >= RoleLevel::admin) {
    removal.child(member_action_button("cs-ban", en ? "Ban" : "Banir", true)
                      .on_click(on_shell(weak, [uid](Shell& sh, gui::Window&, ECx& x) {
                        sh.community_ui.pending_ban = uid;
                        x.notify();
                      })));
  }
  if (viewer == RoleLevel::owner) {
    removal.child(member_action_button("cs-transfer", en ? "Transfer ownership" : "Passar a comunidade", false)
                      .on_click(on_shell(weak, [uid](Shell& sh, gui::Window& w, ECx& x) {
                        sh.community_ui.pending_transfer = uid;
                        // The input belongs to the shell and exists before the question is drawn,
                        // so it can take the focus now and the owner can type straight away.
                        if (const auto& in = sh.controls.delete_confirmation) in->read(x.app()).focus_handle().focus(w);
                        x.notify();
                      })));
  }
  panel.child(std::move(removal));
  return panel;
}

// --- inputs ----------------------------------------------------------------------------------

namespace {

constexpr std::chrono::milliseconds kMemberSearchPause{300};

// The inputs of the Roles tab and the member search; other inputs go on to the hook installed
// before.
struct EditorsHook {
  // A reference is enough because the object is made for a single event and dropped when the call
  // returns; it must not be stored.
  const FormInputLink::Hook& earlier;
  void operator()(Shell& sh, FormInput input, size_t index, InputEvent ev, ECx& cx) const {
    if (input == FormInput::new_role) {
      // Creation waits for Enter. The return below applies to other events too, so the earlier
      // hook does not hear of this input at all, and the same holds for each input handled here.
      if (ev == InputEvent::enter) create_role_action(sh, cx);
      return;
    }
    if (input == FormInput::role_name) {
      // The Roles and Emojis tabs share the rename input.
      if (ev == InputEvent::enter || ev == InputEvent::blur) {
        // With one input for two lists, renaming_emoji tells whose name is being edited; when it
        // is unset, the text is committed as a role name.
        if (sh.community_ui.renaming_emoji) {
          commit_emoji_rename(sh, cx);
        } else {
          commit_role_rename(sh, cx);
        }
      }
      return;
    }
    if (input == FormInput::invites) {
      if (ev == InputEvent::enter) {
        // The input event does not say which community it belongs to, so the id comes from the
        // open modal. If another modal or none is open, Enter does nothing.
        const auto* m = sh.modal ? sh.modal->as<Modal::ManageCommunity>() : nullptr;
        if (m) save_custom_link(sh, cx, m->community);
      }
      return;
    }
    if (input == FormInput::new_category) {
      if (ev == InputEvent::enter) on_new_category_enter(sh, cx);
      return;
    }
    if (input == FormInput::members_filter) {
      // The server searches once the typing pauses; the reply replaces the list.
      if (ev == InputEvent::change) {
        // Each change takes a new number, and a timer acts only if its number is still the latest.
        // Typing at 0, 100 and 200 ms starts three timers; those ending at 300 and 400 ms find a
        // newer number and stop, and the one at 500 ms sends the single search.
        const uint64_t mine = ++sh.community_settings.members_filter_generation;
        cx.after(kMemberSearchPause, [mine](Shell& s2, ECx& c2) {
          if (s2.community_settings.members_filter_generation != mine) return;
          // The modal may have closed or changed during the pause, so it is checked now and not
          // when the key was pressed. The filter text is read just as late.
          const auto* m = s2.modal ? s2.modal->as<Modal::ManageCommunity>() : nullptr;
          if (!m) return;
          const std::string q(texts::trim_white_space(s2.community_settings.members_filter_input.read(c2.app()).text()));
          shell::with_store(c2.app(), s2.core(), [&](Store& st) { st.list_members(m->community, q); });
        }).detach();
      }
      return;
    }
    if (input == FormInput::channel_edit) {
      // A blur commits only the edit of the input that lost the focus: starting another edit
      // moves the focus after it has committed the first.
      const auto& edit = sh.community_ui.channel_edit;
      // Index 0 is the topic input and any other index belongs to the other kinds of edit. With a
      // topic edit open, a blur from index 0 commits and one from index 1 does not; with no edit
      // open, no blur commits. Enter skips this test.
      const bool mine = edit && (index == 0) == (edit->kind == ChannelEdit::Topic);
      if (ev == InputEvent::enter || (ev == InputEvent::blur && mine)) apply_channel_edit(sh, cx);
      return;
    }
    // There may be no hook before this one, so it is tested before the call.
    if (earlier) earlier(sh, input, index, ev, cx);
  }
};

}  // namespace

// Adds the handler to the chain under its own name. The chain supplies the hook that was there
// before, which keeps inputs unknown to this one working.
void install_editors() {
  chain_form_input("comunidade::editors", [](const FormInputLink::Hook& earlier, Shell& sh, FormInput input,
                                             size_t index, InputEvent ev, ECx& cx) {
    EditorsHook{earlier}(sh, input, index, ev, cx);
  });
}

}  // namespace zuna::comunidade
