/*
 * Builds the page where a community's invite links are copied, shared, created and revoked. A draw
 * reads the store and the shell's form state afresh, works out the viewer's role and adds the
 * sections that role may use. The click handlers keep copies of ids and codes, since they run long
 * after the draw that made them, and send their changes to the store through helpers such as
 * mark_saved. The chosen expiry and use count live in shell.community_settings, while the marks
 * for a freshly copied link live in shell.community_ui.
 */
#include "zuna-app/src/comunidade/invites_tab.hpp"

#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/copied.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::comunidade {

namespace {

using ECx = gui::Context<Shell>;
using namespace std::chrono_literals;

const gui::Hsla kField = ui::packed_rgb(0x191918);
constexpr std::string_view kScheme = "https://";
// WhatsApp's public share address (a deployment value, like the invite host).
constexpr std::string_view kWhatsAppHost = "wa.me";

using shell::on_shell;

std::string display_link(std::string link) {
  while (link.starts_with(kScheme)) link.erase(0, kScheme.size());
  return link;
}

// Takes the bare code and rebuilds the full link, so a listed invite and the custom link can share
// it. The sound request goes through with_store because it needs a mutable Store, which drawing
// code does not have.
void copy_link(Shell& shell, ECx& cx, const std::string& code) {
  cx.app().write_clipboard(store::invite_link(code));
  shell::with_store(cx.app(), shell.core(), [](Store& s) { ui::ask_sfx(s, 18); });
}

// Gives the look alone; the caller adds the click handler. The unselected chip has a border and
// the selected one has none, but the fixed height of 30 keeps both equally tall.
gui::Div choice_chip(std::string id, std::string label, bool selected) {
  auto c = gui::div().id(std::move(id)).h(gui::px(30)).px(gui::px(11)).rounded(9).flex().items_center().text_size(12.5f)
               .cursor_pointer();
  if (selected) {
    c.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
  } else {
    c.bg(kField).border_1().border_color(ui::white_a(0.06f)).text_color(ui::text_muted);
  }
  return std::move(c).child(std::move(label));
}

// The prefix serves as the row's id and as the start of each chip's id, for example "cs-exp-1800",
// so it must differ between rows on the page. The slot tells pick_invite_option which choice was
// made: 0 for the expiry, 1 for the uses. The value is copied into the handler because the options
// vector is gone once the draw ends.
gui::Div invite_choice_row(const std::vector<std::pair<uint64_t, std::string>>& options, const std::string& prefix,
                           uint64_t current, size_t slot, gui::WeakEntity<Shell> weak) {
  auto row = gui::div().id(prefix).flex_row().flex_wrap().gap(gui::px(6));
  for (const auto& [value, label] : options) {
    row.child(choice_chip(prefix + "-" + std::to_string(value), label, value == current)
                  .on_click(on_shell(weak, [slot, v = value](Shell& sh, gui::Window&, ECx& x) { pick_invite_option(sh, x, slot, v); })));
  }
  return row;
}

}  // namespace

// The whole message is encoded after it is put together. A community name with "&" or "#" would
// otherwise end the text parameter early, and the link inside the message has reserved characters
// of its own.
std::string whatsapp_share_url(const std::string& name, const std::string& code, bool en) {
  const std::string link = store::invite_link(code);
  const std::string text = en ? "Join me in " + name + " on Tavro Fanu: " + link
                              : "Bora pra " + name + " no Tavro Fanu? Entra por aqui: " + link;
  return std::string(kScheme) + std::string(kWhatsAppHost) + "/?text=" + apps::percent_encode(text);
}

gui::Div CommunityInvitesTab(Shell& shell, const store::Community& c, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const std::string me = s.my_id();
  const store::RoleLevel role = c.role_of(me);
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  const gui::Instant now = cx.app().now();
  const std::string cid = c.id;

  // A fresh invite of mine for this community: copied once, after this frame.
  if (const auto& fresh = s.last_invite; fresh && fresh->community == c.id && !me.empty() && fresh->invite.by == me &&
                                         (now - fresh->at < 5s || fresh->at > now)) {
    // The tab can be drawn many times while the invite still counts as fresh, so the code copied
    // last is remembered and the same code is not copied twice. A second invite has another code,
    // replaces the pair and is copied in turn. The test above also accepts a creation time ahead
    // of this frame's time.
    if (!ui.auto_copied_invite || ui.auto_copied_invite->first != fresh->invite.code) {
      // Recorded before the copy is queued, so another draw that comes before the deferred write
      // does not queue a second one.
      ui.auto_copied_invite = std::pair{fresh->invite.code, now};
      // The link is built now and moved into the callback, which therefore does not depend on
      // last_invite still being there when it runs.
      cx.app().defer([link = store::invite_link(fresh->invite.code)](gui::App& a) { a.write_clipboard(link); });
    }
  }
  std::optional<std::string> highlighted;
  if (ui.auto_copied_invite && ui::copied_within(ui.auto_copied_invite->second, now, kCopiedMarkFor)) {
    highlighted = ui.auto_copied_invite->first;
    // Nothing else may cause a redraw when the mark runs out, so one is scheduled. 2600 ms lies
    // just past the 2500 ms of kCopiedMarkFor: a mark set in this frame has ended by the time the
    // redraw looks at it.
    cx.after(2600ms, [](Shell&, ECx& later) { later.notify(); }).detach();
  }

  auto col = gui::div().id("cs-invites").flex_col().gap(gui::px(12)).w_full();
  // Without a community code there is nothing to share, so the link, the WhatsApp button and the
  // new-code button are left out together.
  if (c.invite) {
    const std::string code = *c.invite;
    const bool copied = modals::copied_label_shown(ui.invite_link_copied_at, now);
    col.child(ui::field_label(std::string(texts::MainTexts::for_language(en).invite)))
        .child(gui::div().flex_row().items_center().gap(gui::px(8)).w_full()
                   .child(gui::div().id("cs-inv-link").flex_1().min_w(gui::px(0)).h(gui::px(40)).px(gui::px(12)).rounded(12).bg(kField)
                              .flex().items_center().truncate().font_family("Geist Mono").text_size(13.5f)
                              .text_color(ui::text_primary).child(display_link(store::invite_link(code))))
                   .child(ui::button("copy-invite", ui::ButtonKind::Primary,
                                     copied ? std::string(texts::MainTexts::for_language(en).copied_2) : std::string(en ? "Copy link" : "Copiar link"))
                              .on_click([weak, link = store::invite_link(code)](const gui::ClickEvent&, gui::Window& w,
                                                                                 gui::App& app) {
                                // Keeps the click from going on to the elements around the button.
                                // This handler takes the raw event instead of using on_shell,
                                // because copy_invite_link wants the weak handle and the app.
                                w.stop_propagation();
                                modals::copy_invite_link(weak, app, link);
                              })))
        .child(gui::div().flex_row().items_center().gap(gui::px(10))
                   .child(ui::button("wa-invite", ui::ButtonKind::Outline, en ? "Send on WhatsApp" : "Mandar no WhatsApp")
                              .h(gui::px(36))
                              .on_click(on_shell(weak, [url = whatsapp_share_url(c.name, code, en)](Shell& sh, gui::Window&, ECx& x) {
                                x.app().open_url(url);
                                shell::with_store(x.app(), sh.core(), [](Store& st) { ui::ask_sfx(st, 3); });
                              })))
                   .child(gui::div().text_size(12.5f).text_color(ui::text_muted).child((en ? "Code: " : "Código: ") + code))
                   .child(ui::tooltip(ui::icon_button("new-invite", "refresh-cw", ui::text_muted, 14), texts::MainTexts::for_language(en).make_new_code)
                              .on_click(on_shell(weak, [cid](Shell& sh, gui::Window&, ECx& x) {
                                boost::json::object patch;
                                patch["newInvite"] = true;
                                // The lambda holds patch by reference, which works as long as
                                // mark_saved calls it before returning.
                                mark_saved(sh, x, [&](Store& st) { st.update_community(cid, patch); });
                              }))))
        .child(ui::hint_text(en ? "Send the link. Whoever opens it gets Tavro Fanu if they don't have it yet and lands right here."
                                : "Mande o link. Quem abrir baixa o Tavro Fanu, se ainda não tiver, e cai direto aqui."));
  }

  // Moderators and higher may always create invites; plain members may do so while membersInvite
  // is on.
  if (role >= store::RoleLevel::moderator || c.membersInvite) {
    const auto& f = shell.community_settings;
    // Lifetimes in seconds: 3600 is one hour and 604800 is 7 times 86400. The value 0 stands for
    // an invite that does not expire, as it stands for no limit in the uses below.
    const std::vector<std::pair<uint64_t, std::string>> expiry{
        {1800, "30 min"}, {3600, en ? "1 hour" : "1 hora"}, {86400, en ? "1 day" : "1 dia"}, {604800, en ? "7 days" : "7 dias"},
        {0, en ? "Never" : "Sempre"}};
    const std::vector<std::pair<uint64_t, std::string>> uses{
        {1, "1"}, {5, "5"}, {10, "10"}, {25, "25"}, {100, "100"}, {0, std::string(texts::MainTexts::for_language(en).no_limit)}};
    col.child(gui::div().id("cs-inv-card").flex_col().gap(gui::px(8)).p(gui::px(16)).rounded(16).bg(kField).w_full()
                  .child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary)
                             .child(std::string(en ? "Create invite" : "Criar convite")))
                  .child(ui::field_label(en ? "Expires after" : "Vale por"))
                  .child(invite_choice_row(expiry, "cs-exp", f.new_invite_expiry, 0, weak))
                  .child(ui::field_label(en ? "Uses" : "Usos"))
                  .child(invite_choice_row(uses, "cs-use", f.new_invite_uses, 1, weak))
                  .child(gui::div().flex_row().mt(gui::px(4)).child(
                      ui::button("cs-inv-go", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).create_2))
                          .on_click(on_shell(weak, [cid](Shell& sh, gui::Window&, ECx& x) {
                            // The form is read at click time and not captured during the draw, so
                            // the invite gets the choices that are current when the button is
                            // pressed.
                            const auto& forms = sh.community_settings;
                            const int64_t exp = int64_t(forms.new_invite_expiry), max = int64_t(forms.new_invite_uses);
                            mark_saved(sh, x, [&](Store& st) { st.create_invite(cid, exp, max); });
                          })))));
  }

  if (auto it = s.community_invites.find(c.id); it != s.community_invites.end() && !it->second.empty()) {
    // Expiry times are compared with the store's wall clock, unlike the copied marks, which use
    // the app's frame time. A negative clock reading is raised to 0.
    const int64_t wall = std::max<int64_t>(s.clock().wall_ms(), 0);
    for (const auto& inv : it->second) {
      // An empty highlighted compares unequal to every code, so no row is lit when there is no
      // recent copy.
      const bool lit = highlighted == inv.code;
      std::optional<int64_t> left;
      // Time left in milliseconds. With expiresAt at 5,000,000 and the clock at 1,400,000 it is
      // 3,600,000, one hour; an invite already past its time gives a negative number. Without
      // expiresAt the value stays empty, which keeps "no expiry" apart from "0 left".
      if (inv.expiresAt) left = *inv.expiresAt - wall;
      const std::string meta = (en ? "by " : "por ") + (inv.byName.empty() ? std::string("?") : inv.byName) + " · " +
                               texts::invite_uses(inv.uses, inv.maxUses, lang) + " · " + texts::invite_expiry(left, lang);
      auto row = gui::div().id("cs-inv-" + inv.code).w_full().px(gui::px(12)).py(gui::px(8)).gap(gui::px(10)).flex_row()
                     .items_center().rounded(12).bg(kField)
                     .child(gui::div().flex_1().min_w(gui::px(0)).flex_col()
                                .child(gui::div().truncate().font_family("Geist Mono").text_size(13.5f).text_color(ui::lime).child(inv.code))
                                .child(gui::div().id("cs-inv-meta-" + inv.code).text_size(12).text_color(ui::text_muted).child(meta)));
      if (lit) {
        row.border_1().border_color(ui::lime.alpha(0.45f))
            .child(gui::div().id("cs-inv-copied").text_size(12.5f).text_color(ui::text_muted).child(std::string(texts::MainTexts::for_language(en).copied_2)));
      }
      row.child(ui::tooltip(ui::icon_button("inv-cp-" + inv.code, "copy", ui::text_muted, 14).size(gui::px(30)), en ? "Copy link" : "Copiar link")
                    .on_click(on_shell(weak, [code = inv.code](Shell& sh, gui::Window&, ECx& x) { copy_link(sh, x, code); })));
      // Admins and the owner can revoke any listed invite, others only those they made themselves.
      // Copying has no such limit.
      if (role >= store::RoleLevel::admin || inv.by == me) {
        row.child(ui::tooltip(ui::icon_button("inv-x-" + inv.code, "x", ui::text_muted, 14).size(gui::px(30)), en ? "Revoke" : "Revogar")
                      .on_click(on_shell(weak, [cid, code = inv.code](Shell& sh, gui::Window&, ECx& x) {
                        mark_saved(sh, x, [&](Store& st) { st.revoke_invite(cid, code); });
                      })));
      }
      col.child(std::move(row));
    }
  }

  if (role >= store::RoleLevel::admin) {
    const Input& vanity = shell.community_settings.invites_input;
    const std::string typed = custom_link_text(vanity.read(cx.app()).text());
    // The saved link is raised to upper case before the comparison, so a saved "abc1" matches a
    // field that reads as "ABC1". This flag and the two emptiness checks decide the buttons: copy
    // and remove for the saved link, save for a different one, none for an empty field.
    const bool same = ui::to_upper(c.vanity) == typed;
    auto box = gui::div().id("cs-vanity").flex_1().h(gui::px(40)).px(gui::px(12)).rounded(12).bg(kField).flex_row().items_center()
                   .text_size(13.5f).text_color(ui::text_primary)
                   .child(gui::div().flex_none().font_family("Geist Mono").text_color(ui::text_muted)
                              .child(display_link(store::invite_link(""))))
                   .child(gui::div().flex_1().child(gui::view(vanity)));
    auto line = gui::div().flex_row().items_center().gap(gui::px(8)).w_full().child(std::move(box));
    if (same && !c.vanity.empty()) {
      line.child(ui::tooltip(ui::icon_button("cs-van-cp", "copy", ui::text_muted, 14).size(gui::px(36)), en ? "Copy link" : "Copiar link")
                     .on_click(on_shell(weak, [code = c.vanity](Shell& sh, gui::Window&, ECx& x) { copy_link(sh, x, code); })))
          .child(ui::button("cs-van-x", ui::ButtonKind::Outline, en ? "Remove link" : "Tirar link").h(gui::px(40))
                     .on_click(on_shell(weak, [cid](Shell& sh, gui::Window&, ECx& x) {
                       boost::json::object patch;
                       patch["vanity"] = "";
                       // The field is cleared only if mark_saved accepts the change. After a
                       // refusal the text stays and still matches the saved link, so the same
                       // buttons remain.
                       if (mark_saved(sh, x, [&](Store& st) { st.update_community(cid, patch); })) {
                         sh.community_settings.invites_input.update(x.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
                           t.set_text("", tc);
                           tc.notify();
                         });
                       }
                     })));
    } else if (!typed.empty() && !same) {
      line.child(ui::button("cs-van-go", ui::ButtonKind::Primary, en ? "Save link" : "Salvar link").h(gui::px(40))
                     .on_click(on_shell(weak, [cid](Shell& sh, gui::Window&, ECx& x) { save_custom_link(sh, x, cid); })));
    }
    col.child(ui::field_label(en ? "Custom link" : "Link próprio").mt(gui::px(8)))
        .child(ui::hint_text(en ? "An easy to remember address that never expires. Letters and numbers, 3 to 16."
                                : "Um endereço fácil de lembrar, que não vence. Letras e números, de 3 a 16."))
        .child(std::move(line));
    // Shown under the same condition as the save button, so the preview is the address that saving
    // would ask for.
    if (!typed.empty() && !same) col.child(ui::hint_text(display_link(store::invite_link(typed))).id("cs-vanity-preview"));
    col.child(ui::setting_row(en ? "Members can invite" : "Membros podem convidar",
                              std::string(en ? "When off, only moderators and up see the link and create invites."
                                             : "Desligado, só moderadores para cima veem o link e criam convites."),
                              gui::AnyElement(ui::toggle_switch("cs-minv", c.membersInvite)
                                                  .on_click(on_shell(weak, [cid, on = c.membersInvite](Shell& sh, gui::Window&, ECx& x) {
                                                    boost::json::object patch;
                                                    // Sends the opposite of the value that was drawn,
                                                    // not of the value at click time. Two clicks on the
                                                    // same drawn switch therefore ask for the same state
                                                    // instead of undoing each other.
                                                    patch["membersInvite"] = !on;
                                                    apply_settings_change(sh, x, cid, patch);
                                                  })))));
  }
  return col;
}

}  // namespace zuna::comunidade
