/*
 * Builds the emoji page of a community's settings and carries out the renames that start there.
 * The page is drawn again on each call from the store's record, the input texts and
 * shell.community_ui, so handlers change state and call notify instead of touching elements. A
 * rename travels through renaming_emoji: a click on a name sets it, the next build puts the shared
 * input in that row, and the commit clears it before judging the text. Adding and renaming share
 * one name check, while a new picture goes from the chooser's callback to the upload task.
 */
#include "zuna-app/src/comunidade/emojis_tab.hpp"

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/shell/controls.hpp"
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
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

using ECx = gui::Context<Shell>;
const gui::Hsla kField = ui::packed_rgb(0x191918);

using shell::on_shell;

// Gives an empty string when no modal is open or when the open one is of another kind.
std::string managed(const Shell& shell) {
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  return m ? m->community : std::string();
}

// The rename input is the Roles tab's: only one of the two tabs shows at a time.
const Input& rename_input(Shell& shell) { return shell.community_settings.role_name_input; }

}  // namespace

// Cleans the text before judging it, and wraps it in colons because the parser takes a whole code:
// " Gato_1 " becomes "gato_1" and is checked as ":gato_1:". The result carries no colons, which is
// the form compared with stored names and sent to the store.
std::optional<std::string> checked_emoji_name(std::string_view typed) {
  const std::string name = texts::to_lower(texts::trim_white_space(typed));
  auto code = store::parse_emoji_code(":" + name + ":");
  if (!code) return std::nullopt;
  return name;
}

// Created on the first call and returned by reference, so assigning to it changes what later
// clicks open.
images::Chooser& emoji_chooser() {
  static images::Chooser chooser = images::default_chooser();
  return chooser;
}

// Returns false when no rename is open, the community is not found, the name is unchanged or
// invalid, or the emoji has gone; otherwise the answer is mark_saved's. The open rename is cleared
// before these checks, so a second call for the same edit, such as a blur after Enter, stops at
// the first line.
bool commit_emoji_rename(Shell& shell, ECx& cx) {
  auto& ui = shell.community_ui;
  if (!ui.renaming_emoji) return false;
  // Copied before the reset, which destroys the string held in the optional.
  const std::string emoji = *ui.renaming_emoji;
  ui.renaming_emoji.reset();
  cx.notify();
  const std::string community = managed(shell);
  const store::Community* c = shell.core().read(cx.app()).store->community(community);
  if (!c) return false;
  const std::string typed = rename_input(shell).read(cx.app()).text();
  const auto it = std::find_if(c->emojis.begin(), c->emojis.end(), [&](const auto& e) { return e.id == emoji; });
  // This comes before the validity check, so closing the field without a real change shows no
  // notice and sends nothing. The text gets the same trimming and lowering as a new name: " GATO "
  // on an emoji named "gato" counts as unchanged.
  if (it != c->emojis.end() && texts::to_lower(texts::trim_white_space(typed)) == it->name) return false;
  const auto name = checked_emoji_name(typed);
  if (!name) {
    // The field has closed: the rule is said in a notice, and the emoji keeps its name.
    shell::with_store(cx.app(), shell.core(), [](Store& s) {
      const bool en = s.english;
      s.push_toast(en ? "Community emoji" : "Emoji da comunidade",
                   en ? "Pick a name with 2 to 14 lowercase letters, numbers or _."
                      : "Dê um nome de 2 a 14 letras minúsculas, números ou _.",
                   std::nullopt, 1);
    });
    return false;
  }
  // The record may have lost the emoji while its field was open, since the row keeps its delete
  // button during a rename.
  if (it == c->emojis.end()) return false;
  return mark_saved(shell, cx, [&](Store& s) { s.rename_emoji(community, emoji, *name); });
}

gui::Div CommunityEmojisTab(Shell& shell, const store::Community& c, gui::Window& w, ECx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  // Click handlers hold the shell weakly, so the element tree does not keep it alive.
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  auto& ui = shell.community_ui;
  // Handlers run after this call has returned, so they capture copies of ids and names rather than
  // the reference to the record.
  const std::string cid = c.id;
  auto col = gui::div().id("pe").flex_col().gap(gui::px(12)).w_full();
  col.child(ui::hint_text(en ? "Members use them in this community's messages and reactions. Type :name: or pick one from the emoji picker."
                             : "Quem é membro usa nas mensagens e reações desta comunidade. Escreva :nome: ou escolha no seletor de emojis."));
  // An empty list adds no child at all, since an empty one would still take up a gap in the
  // column.
  if (!c.emojis.empty()) {
    auto list = gui::div().flex_col().gap(gui::px(6)).w_full();
    for (const auto& e : c.emojis) {
      auto row = gui::div().id("pe-" + e.id).h(gui::px(46)).px(gui::px(10)).gap(gui::px(10)).flex_row().items_center().rounded(12)
                     .bg(gui::hsla(60.f / 360.f, 0.02f, 0.096f, 1.f)).border_1().border_color(ui::white_a(0.06f))
                     .child(ui::custom_emoji(e.file, 28));
      // An empty optional equals no id, so without an open rename each row shows its name as a
      // label.
      if (ui.renaming_emoji == e.id) {
        row.child(gui::div().id("pe-g-" + e.id).flex_1().h(gui::px(30)).px(gui::px(8)).rounded(8).bg(kField).border_1()
                      .border_color(ui::white_a(0.28f)).flex().items_center().text_size(13).text_color(ui::text_primary)
                      .child(gui::view(rename_input(shell))));
      } else {
        // The zero minimum width lets a long name shrink instead of pushing the delete button out
        // of the row.
        row.child(gui::div().flex_1().min_w(gui::px(0)).child(
            ui::tooltip(gui::div().id("pe-n-" + e.id).font_family("Geist Mono").text_size(13).text_color(ui::text_primary)
                            .cursor(gui::Cursor::IBeam).child(":" + e.name + ":"),
                        texts::MainTexts::for_language(en).rename)
                .on_click(on_shell(weak, [id = e.id, name = e.name](Shell& sh, gui::Window& win, ECx& x) {
                  sh.community_ui.renaming_emoji = id;
                  // The role rename uses the same input, so it must end here or two renames would
                  // claim one text.
                  sh.community_ui.renaming_role.reset();
                  const Input& in = rename_input(sh);
                  in.update(x.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
                    // The field starts with the bare name, without the colons of the label, which
                    // is the form the commit compares.
                    t.set_text(name, tc);
                    tc.notify();
                  });
                  // Focus goes to the field so typing lands there at once and a later blur can end
                  // the rename.
                  in.read(x.app()).focus_handle().focus(win);
                  x.notify();
                }))));
      }
      row.child(ui::tooltip(ui::icon_button("pe-x-" + e.id, "x", ui::text_faint, 13).size(gui::px(26)), en ? "Delete" : "Apagar")
                    .on_click(on_shell(weak, [cid, id = e.id](Shell& sh, gui::Window&, ECx& x) {
                      mark_saved(sh, x, [&](Store& st) { st.delete_emoji(cid, id); });
                    })));
      list.child(std::move(row));
    }
    col.child(std::move(list));
  }

  const Input& in = shell.community_settings.emoji_name_input;
  const std::string typed = in.read(cx.app()).text();
  const auto name = checked_emoji_name(typed);
  // The typed name is already lowered here, so "GATO" clashes with an existing "gato". An invalid
  // name leaves this false and gets the format hint instead.
  const bool exists = name && std::any_of(c.emojis.begin(), c.emojis.end(), [&](const auto& e) { return e.name == *name; });
  const auto& slot = s.uploads.community_upload;
  const bool busy = slot.has_value();
  const bool uploading = slot && slot->community == c.id && slot->field == "emoji";
  // With 29 emojis one more can be added; at 30 the button is blocked whatever the name.
  const bool blocked = !name || c.emojis.size() >= kMaxEmojis || busy || exists;
  const bool focused = w.focused_id() == in.read(cx.app()).focus_handle().id();
  // A function rather than one element, because each side of the input needs a colon of its own.
  auto colon = [] { return gui::div().font_family("Geist Mono").text_size(14).text_color(ui::text_muted).child(std::string(":")); };
  auto up = ui::button("pe-up", ui::ButtonKind::Primary, uploading ? (en ? "Uploading" : "Enviando") : (en ? "Upload image" : "Enviar imagem"))
                .h(gui::px(38));
  // A blocked button gets no handler, so its state does not rest on looks alone. This test also
  // makes the dereference of name below valid, because a missing name blocks.
  if (!blocked) {
    up.on_click(on_shell(weak, [cid, n = *name](Shell& sh, gui::Window&, ECx& x) {
      personaliza::EmojiUpload job{cid, n, sh.core().read(x.app()).store->data_dir, sh.community_settings.emoji_name_input,
                                   x.weak_entity()};
      gui::FileChooserOptions o;
      o.multiple = false;
      o.directory = false;
      // The chooser may answer after this handler has returned, when the context x is gone, so the
      // callback keeps a pointer to the App, which has to outlive the open chooser.
      gui::App* app = &x.app();
      // The callback is mutable because it moves the job out, so it serves a single answer.
      emoji_chooser()(o, [app, job = std::move(job)](gui::FileChooserResult r) mutable {
        personaliza::upload_emoji_task(*app, std::move(r), std::move(job));
      });
    }));
  }
  std::string hint;
  // A blank field is not treated as a mistake and falls through to the picture hint. That hint
  // also shows when the button is blocked by a full list or a running upload.
  if (!texts::trim_white_space(typed).empty() && !name) {
    hint = en ? "Pick a name with 2 to 14 lowercase letters, numbers or _." : "Dê um nome de 2 a 14 letras minúsculas, números ou _.";
  } else if (exists) {
    hint = en ? "There's already an emoji with that name here." : "Já existe um emoji com esse nome aqui.";
  } else {
    hint = en ? "PNG, JPG, WebP or GIF. The image becomes a 128 px square." : "PNG, JPG, WebP ou GIF. A imagem fica quadrada, com 128 px.";
  }
  col.child(gui::div().id("pe-add").flex_col().gap(gui::px(8)).pt(gui::px(12)).border_t(1).border_color(ui::white_a(0.06f)).w_full()
                .child(gui::div().flex_row().items_center().gap(gui::px(8)).w_full()
                           .child(colon())
                           .child(gui::div().id("pe-name").flex_1().h(gui::px(38)).px(gui::px(12)).rounded(12).bg(kField).border_1()
                                      .border_color(ui::white_a(focused ? 0.28f : 0.10f)).flex().items_center()
                                      .font_family("Geist Mono").text_size(14).text_color(ui::text_primary).child(gui::view(in)))
                           .child(colon())
                           .child(ui::disabled_if(std::move(up), blocked))
                           .child(gui::div().id("pe-count").w(gui::px(52)).flex_none().text_size(12).text_color(ui::text_faint)
                                      .child(texts::count_of_total(c.emojis.size(), kMaxEmojis, lang))))
                .child(ui::hint_text(hint).id("pe-hint")));
  return col;
}

}  // namespace zuna::comunidade
