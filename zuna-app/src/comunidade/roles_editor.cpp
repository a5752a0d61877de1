/*
 * Draws the custom-role editor of a community and sends its edits to the Store. RolesEditor builds
 * the tree from the community record plus the passing state in `shell.community_ui`; its click
 * handlers call the actions above it, which send through `mark_saved` and report whether anything
 * went out. A permission list that was sent is kept beside the stored list it replaces, so the
 * switches show the new choice until the next record arrives. Member role lists settle in the same
 * way.
 */
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/editors.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

constexpr gui::Hsla kRed{0.00647f, 0.968f, 0.635f, 1};  // #fc4f48
const gui::Hsla kField = ui::packed_rgb(0x191918);

// `key` is what a role's `perms` list holds and what is sent; the rest is display text. Portuguese
// comes before English in both the names and the descriptions, so a new row must keep that order.
struct Perm {
  std::string_view key, pt, en, pt_desc, en_desc;
};
constexpr Perm kPerms[] = {
    {"channels", "Gerenciar canais", "Manage channels", "Criar, renomear, ordenar e apagar canais e categorias.",
     "Create, rename, reorder and delete channels and categories."},
    {"messages", "Gerenciar mensagens", "Manage messages", "Apagar mensagens de outros membros.",
     "Delete other members' messages."},
    {"kick", "Remover e castigar", "Kick and time out", "Tirar da comunidade e pôr de castigo quem é membro.",
     "Remove members and time them out."},
    {"events", "Gerenciar eventos", "Manage events", "Criar, editar e cancelar eventos.", "Create, edit and cancel events."},
    {"everyone", "Chamar todos", "Mention everyone", "Usar @everyone e @here.", "Use @everyone and @here."},
};
// Swatches in display order. The empty key is the choice of no color: it has its own label and no
// RGB value, and a role with an empty `color` gets an outlined dot.
constexpr std::string_view kColors[] = {"", "lime", "mint", "sky", "amber", "coral", "sand"};

// Gives the id of the community whose settings are open, or an empty string when there is no modal
// or it is of another kind. create_role_action takes empty as nothing to do.
std::string managed(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  return m ? m->community : std::string();
}

// Joins the two ids so one map can hold lists of several communities: `r1` in `c1` is kept under
// `c1/r1`, apart from `r1` in `c2`.
std::string key_of(std::string_view community, std::string_view item) {
  return std::string(community) + "/" + std::string(item);
}

// Chooses between the list just sent and the stored one. An entry counts only while the record
// still equals the `base` it was sent against: with base {kick} and sent {kick, events}, a record
// of {kick} shows {kick, events}. Once the record holds anything else, be it the expected list or
// another change, the entry is erased and the record wins. So a read can change the map, which is
// why the callers take a mutable CommunityUi.
std::vector<std::string> settled(std::map<std::string, SentList>& sent, const std::string& key,
                                 const std::vector<std::string>& record) {
  auto it = sent.find(key);
  if (it == sent.end()) return record;
  if (it->second.base != record) {
    sent.erase(it);  // the community's next record has come
    return record;
  }
  return it->second.sent;
}

using shell::on_shell;

void set_input(const Input& in, gui::App& app, const std::string& text) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(text, tc);
    tc.notify();
  });
}

// Trims first and cuts to kRoleNameMax characters after, so leading spaces do not use up the
// limit. White space alone gives an empty string, which the callers take as no name.
std::string trimmed_name(const Input& in, const gui::App& app) {
  const std::string typed = in.read(app).text();
  return std::string(account::first_chars(texts::trim_white_space(typed), kRoleNameMax));
}

}  // namespace

// Removes `key` if present, otherwise appends it, and keeps the order of the rest: {kick, events}
// with `kick` gives {events}, and `kick` once more gives {events, kick}. If the key is there
// twice, both copies go. The input list is not changed.
std::vector<std::string> toggled(const std::vector<std::string>& list, std::string_view key) {
  std::vector<std::string> out;
  bool had = false;
  for (const auto& k : list) {
    if (k == key) {
      had = true;
    } else {
      out.push_back(k);
    }
  }
  if (!had) out.emplace_back(key);
  return out;
}

std::vector<std::string> role_perms_now(CommunityUi& ui, std::string_view community, const records::RoleDef& role) {
  return settled(ui.role_perms_sent, key_of(community, role.id), role.perms);
}

// A member without an entry in `memberRoles` counts as having an empty list, so a list sent for
// someone who had no roles can be matched against that empty base.
std::vector<std::string> member_roles_now(CommunityUi& ui, const store::Community& c, std::string_view member) {
  auto it = c.memberRoles.find(std::string(member));
  const std::vector<std::string> record = it == c.memberRoles.end() ? std::vector<std::string>{} : it->second;
  return settled(ui.member_roles_sent, key_of(c.id, member), record);
}

// Closes half-finished edits, menus and questions. prepare_community_settings calls it at opening,
// since fields such as `open_role` hold an id without its community and would otherwise carry over
// from the one shown before.
void reset_editors(Shell& shell) {
  auto& ui = shell.community_ui;
  ui.open_role.reset();
  ui.renaming_role.reset();
  ui.deleting_role.reset();
  ui.member_menu_open.reset();
  ui.pending_ban.reset();
  ui.pending_transfer.reset();
  ui.channel_edit.reset();
  ui.channel_menu.reset();
  ui.channel_delete_pending.reset();
  ui.icon_picker.reset();
  ui.adding_category = false;
  ui.renaming_emoji.reset();
  // The lists sent ahead stay: they settle by themselves when the record moves on.
}

// --- actions ---------------------------------------------------------------------------------

void toggle_role_open(Shell& shell, ECx& cx, const std::string& role) {
  // One role is open at a time: a click on the open one closes it, a click on another moves the
  // panel there. A pending delete question is dropped either way, so it does not turn up when the
  // role is opened again.
  auto& ui = shell.community_ui;
  if (ui.open_role == role) {
    ui.open_role.reset();
  } else {
    ui.open_role = role;
  }
  ui.deleting_role.reset();
  cx.notify();
}

// One input serves the rename of whichever role is chosen, so it is filled with that role's name
// before it takes focus. The change is sent later by commit_role_rename, which reads the id from
// `renaming_role`.
void start_role_rename(Shell& shell, gui::Window& w, ECx& cx, const std::string& role, const std::string& name) {
  shell.community_ui.renaming_role = role;
  shell.community_ui.renaming_emoji.reset();
  const Input& in = shell.community_settings.role_name_input;
  set_input(in, cx.app(), name);
  in.read(cx.app()).focus_handle().focus(w);
  cx.notify();
}

bool set_role_color(Shell& shell, ECx& cx, const std::string& community, const std::string& role, const std::string& key,
                    bool current) {
  // A click on the color already in use sends nothing and shows no saved mark.
  if (current) return false;
  return mark_saved(shell, cx, [&](Store& s) {
    boost::json::object patch;
    patch["color"] = key;
    s.update_role(community, role, patch);
  });
}

// Sends the whole permission list, not the one change. It starts from role_perms_now rather than
// `role.perms`, so quick clicks add up: from {kick}, clicking events and then messages sends
// {kick, events} and then {kick, events, messages}, even if no new record came between.
bool toggle_role_perm(Shell& shell, ECx& cx, const std::string& community, const records::RoleDef& role,
                      const std::string& key) {
  auto& ui = shell.community_ui;
  const std::vector<std::string> next = toggled(role_perms_now(ui, community, role), key);
  const bool sent = mark_saved(shell, cx, [&](Store& s) {
    boost::json::array list;
    for (const auto& p : next) list.emplace_back(p);
    boost::json::object patch;
    patch["perms"] = std::move(list);
    s.update_role(community, role.id, patch);
  });
  // Kept only after a real send, so offline the switch does not move. The base is the record's
  // list and not the one sent before, because settled() compares it with the record.
  if (sent) ui.role_perms_sent[key_of(community, role.id)] = SentList{role.perms, next};
  return sent;
}

// The step is relative: -1 moves the role one place up and 1 one place down. RolesEditor draws no
// up arrow on the first role and no down arrow on the last.
bool move_role(Shell& shell, ECx& cx, const std::string& community, const std::string& role, int step) {
  return mark_saved(shell, cx, [&](Store& s) {
    boost::json::object patch;
    patch["move"] = step;
    s.update_role(community, role, patch);
  });
}

bool confirm_role_delete(Shell& shell, ECx& cx, const std::string& community, const std::string& role) {
  const bool sent = mark_saved(shell, cx, [&](Store& s) { s.delete_role(community, role); });
  // Closed only when the delete was sent. Offline, the question and the role's panel stay open for
  // another try.
  if (sent) {
    shell.community_ui.deleting_role.reset();
    shell.community_ui.open_role.reset();
  }
  return sent;
}

bool create_role_action(Shell& shell, ECx& cx) {
  const std::string community = managed(shell);
  if (community.empty()) return false;
  const Input& in = shell.community_settings.new_role_input;
  const std::string name = trimmed_name(in, cx.app());
  if (name.empty()) return false;
  // Offline the typed name stays, so nothing is lost.
  const bool sent = mark_saved(shell, cx, [&](Store& s) { s.create_role(community, name, ""); });
  if (sent) set_input(in, cx.app(), "");
  return sent;
}

bool commit_role_rename(Shell& shell, ECx& cx) {
  auto& ui = shell.community_ui;
  if (!ui.renaming_role) return false;
  // The id is copied and the rename closed before anything is checked. A second call for the same
  // edit then finds `renaming_role` empty and returns false, and an empty or unchanged name still
  // leaves edit mode.
  const std::string role = *ui.renaming_role;
  ui.renaming_role.reset();
  cx.notify();
  const std::string community = managed(shell);
  const store::Community* c = shell.core().read(cx.app()).store->community(community);
  if (!c) return false;
  // Looked up in the current record, since the role may have been deleted while its new name was
  // typed.
  const auto it = std::find_if(c->customRoles.begin(), c->customRoles.end(), [&](const auto& r) { return r.id == role; });
  const std::string name = trimmed_name(shell.community_settings.role_name_input, cx.app());
  if (it == c->customRoles.end() || name.empty() || name == it->name) return false;
  return mark_saved(shell, cx, [&](Store& s) {
    boost::json::object patch;
    patch["name"] = name;
    s.update_role(community, role, patch);
  });
}

// --- the tab ---------------------------------------------------------------------------------

gui::Div RolesEditor(Shell& shell, const store::Community& c, gui::Window& w, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  // The handlers run after this render, when `r` and `c` may be gone, so they capture ids by value
  // and reach the shell through this weak handle.
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  auto col = gui::div().id("roles").flex_col().w_full();
  col.child(ui::hint_text(en ? "Owner, admin and moderator stay as they are. A role gives members a name, a color and a few permissions."
                             : "Dono, admin e moderador continuam como estão. Um cargo dá nome, cor e algumas permissões a quem é membro.")
                .mb(gui::px(14)));
  auto list = gui::div().flex_col().gap(gui::px(4)).w_full();
  const size_t n = c.customRoles.size();
  for (size_t i = 0; i < n; ++i) {
    const records::RoleDef& r = c.customRoles[i];
    const bool open = ui.open_role == r.id;
    const bool has_color = !r.color.empty();
    const gui::Hsla colour = ui::packed_rgb(store::accent_color(r.color));
    // Counted from the record alone, so a member's role change that was sent but is not yet in the
    // record does not show in this number.
    uint64_t holders = 0;
    for (const auto& [member, roles] : c.memberRoles)
      if (std::find(roles.begin(), roles.end(), r.id) != roles.end()) ++holders;

    auto dot = gui::div().size(gui::px(12)).flex_none().rounded_full();
    if (has_color) {
      dot.bg(colour);
    } else {
      dot.border_1().border_color(ui::white_a(0.10f));
    }
    auto row = gui::div().id("pr-" + r.id).w_full().h(gui::px(44)).px(gui::px(10)).gap(gui::px(10)).flex_row().items_center()
                   .rounded(12).cursor_pointer().child(std::move(dot))
                   .on_click(on_shell(weak, [id = r.id](Shell& sh, gui::Window&, ECx& x) { toggle_role_open(sh, x, id); }));
    if (open) {
      row.bg(ui::packed_rgb(0x20201e));
    } else {
      row.hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.03f)); });
    }
    if (ui.renaming_role == r.id) {
      row.child(gui::div().id("pr-rename-box").flex_1().h(gui::px(32)).px(gui::px(10)).rounded(9).bg(kField).border_1()
                    .border_color(ui::white_a(0.28f)).flex().items_center().text_size(14).text_color(ui::text_primary)
                    .child(gui::view(shell.community_settings.role_name_input)));
    } else {
      row.child(gui::div().id("pr-name-" + r.id).min_w(gui::px(0)).truncate().text_size(14).font_weight(500)
                    .text_color(has_color ? colour : ui::text_primary).child(r.name))
          .child(gui::div().flex_1().text_size(12).text_color(ui::text_faint).child(texts::people_count(holders, lang)))
          .child(ui::tooltip(ui::icon_button("pr-ren-" + r.id, "pencil", ui::text_faint, 13).size(gui::px(26)),
                             texts::MainTexts::for_language(en).rename)
                     .on_click(on_shell(weak, [id = r.id, name = r.name](Shell& sh, gui::Window& win, ECx& x) {
                       start_role_rename(sh, win, x, id, name);
                     })));
    }
    row.child(gui::div().flex_none().rotate(open ? 180.f : 0.f).child(ui::icon("chevron-down", ui::text_faint, 15)));
    list.child(std::move(row));
    if (!open) continue;

    // The open role's details.
    const std::vector<std::string> perms = role_perms_now(ui, c.id, r);
    auto details = gui::div().id("pr-panel-" + r.id).flex_col().gap(gui::px(10)).ml(gui::px(22)).pl(gui::px(14))
                       .py(gui::px(10)).border_l(1).border_color(ui::white_a(0.06f));
    auto swatches = gui::div().flex_row().flex_wrap().gap(gui::px(8));
    for (std::string_view key : kColors) {
      const bool current = r.color == key;
      std::optional<ui::Rgb8> rgb;
      if (!key.empty()) {
        // Splits the packed 0xRRGGBB value; the cast keeps the low eight bits of each shift.
        // 0xfc4f48 gives 0xfc, 0x4f and 0x48.
        const uint32_t v = store::accent_color(key);
        rgb = ui::Rgb8{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      }
      const std::string label = key.empty() ? std::string(en ? "No color" : "Sem cor")
                                            : std::string(texts::accent_color_name(key, lang));
      swatches.child(ui::color_swatch("prc-" + r.id + "-" + std::string(key), rgb, current, label)
                         .on_click(on_shell(weak, [cid = c.id, id = r.id, k = std::string(key), current](Shell& sh, gui::Window&, ECx& x) {
                           set_role_color(sh, x, cid, id, k, current);
                         })));
    }
    details.child(ui::field_label(en ? "Color" : "Cor")).child(std::move(swatches));
    details.child(ui::field_label(en ? "Permissions" : "Permissões"));
    for (const Perm& p : kPerms) {
      const bool on = std::find(perms.begin(), perms.end(), p.key) != perms.end();
      details.child(ui::setting_row(std::string(en ? p.en : p.pt), std::string(en ? p.en_desc : p.pt_desc),
                                    gui::AnyElement(ui::toggle_switch("prp-" + r.id + "-" + std::string(p.key), on)
                                                        .on_click(on_shell(weak, [cid = c.id, r, k = std::string(p.key)](
                                                                                     Shell& sh, gui::Window&, ECx& x) {
                                                          toggle_role_perm(sh, x, cid, r, k);
                                                        })))));
    }
    auto actions = gui::div().id("pr-actions-" + r.id).flex_row().items_center().gap(gui::px(6)).w_full();
    if (i > 0) {
      actions.child(ui::tooltip(ui::icon_button("pr-up-" + r.id, "arrow-up", ui::text_muted, 14).size(gui::px(30)),
                                en ? "Move up" : "Subir")
                        .on_click(on_shell(weak, [cid = c.id, id = r.id](Shell& sh, gui::Window&, ECx& x) { move_role(sh, x, cid, id, -1); })));
    }
    if (i + 1 < n) {
      actions.child(ui::tooltip(ui::icon_button("pr-dn-" + r.id, "arrow-down", ui::text_muted, 14).size(gui::px(30)),
                                en ? "Move down" : "Descer")
                        .on_click(on_shell(weak, [cid = c.id, id = r.id](Shell& sh, gui::Window&, ECx& x) { move_role(sh, x, cid, id, 1); })));
    }
    // Deleting takes two clicks: the first only sets `deleting_role`, which swaps the delete
    // button for the question, and the second calls confirm_role_delete. The field holds one id,
    // so asking about one role withdraws a question left on another.
    if (ui.deleting_role == r.id) {
      actions.child(gui::div().id("prd-q-" + r.id).flex_1().text_size(13).text_color(ui::text_muted)
                        .child(std::string(en ? "Delete it for good? Everyone with it loses it."
                                              : "Apagar de vez? Quem tem o cargo perde ele.")))
          .child(ui::button("prd-no-" + r.id, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel)).h(gui::px(32))
                     .on_click(on_shell(weak, [](Shell& sh, gui::Window&, ECx& x) {
                       sh.community_ui.deleting_role.reset();
                       x.notify();
                     })))
          .child(ui::button("prd-ok-" + r.id, ui::ButtonKind::Danger, en ? "Delete role" : "Apagar cargo").h(gui::px(32))
                     .on_click(on_shell(weak, [cid = c.id, id = r.id](Shell& sh, gui::Window&, ECx& x) {
                       confirm_role_delete(sh, x, cid, id);
                     })));
    } else {
      actions.child(gui::div().flex_1())
          .child(gui::div().id("pr-del-" + r.id).h(gui::px(30)).px(gui::px(10)).gap(gui::px(6)).flex_row().items_center()
                     .rounded(9).cursor_pointer().text_size(12.5f).text_color(kRed)
                     .hover([](gui::StyleEdit& e) { e.bg(kRed.alpha(0.12f)); })
                     .child(ui::icon("trash-2", kRed, 13))
                     .child(std::string(en ? "Delete role" : "Apagar cargo"))
                     .on_click(on_shell(weak, [id = r.id](Shell& sh, gui::Window&, ECx& x) {
                       sh.community_ui.deleting_role = id;
                       x.notify();
                     })));
    }
    details.child(std::move(actions));
    list.child(std::move(details));
  }
  col.child(std::move(list));

  const Input& in = shell.community_settings.new_role_input;
  const bool focused = w.focused_id() == in.read(cx.app()).focus_handle().id();
  // trimmed_name is also what create_role_action uses, so button and action agree on what an empty
  // name is. While blocked, the button has no click handler at all, rather than only looking
  // disabled.
  const bool blocked = n >= kMaxRoles || trimmed_name(in, cx.app()).empty();
  auto add = ui::button("pr-add", ui::ButtonKind::Primary, en ? "Create role" : "Criar cargo").h(gui::px(38));
  if (!blocked) add.on_click(on_shell(weak, [](Shell& sh, gui::Window&, ECx& x) { create_role_action(sh, x); }));
  col.child(gui::div().id("pr-create").mt(gui::px(14)).pt(gui::px(14)).border_t(1).border_color(ui::white_a(0.06f))
                .flex_row().items_center().gap(gui::px(8)).w_full()
                .child(gui::div().id("pr-new-name").flex_1().h(gui::px(38)).px(gui::px(12)).rounded(12).bg(kField).border_1()
                           .border_color(ui::white_a(focused ? 0.28f : 0.10f)).flex().items_center().text_size(14)
                           .text_color(ui::text_primary).child(gui::view(in)))
                .child(ui::disabled_if(std::move(add), blocked))
                .child(gui::div().id("pr-count").w(gui::px(52)).flex_none().text_size(12).text_color(ui::text_faint)
                           .child(texts::count_of_total(n, kMaxRoles, lang))));
  return col;
}

}  // namespace zuna::comunidade
