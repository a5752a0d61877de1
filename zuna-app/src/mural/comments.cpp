/*
 * Builds the comment part of a wall post and sends what is typed in it. MuralComments renders one
 * piece of a thread per call, the head, a single comment or the write box, from the store's
 * current state. The box takes its text field from comment_input, which creates the field on first
 * use and keeps it in the Shell by post. Enter in the field and a click on Send both end in
 * on_comment_input_event, which notes the text and hands it to the store. The field keeps its text
 * at that point; the feed empties it once the store's count of sent comments has moved.
 */
#include "zuna-app/src/mural/comments.hpp"

#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::mural {

records::LiveUser author_card(const Store& s, const std::string& author, const std::string& name,
                              const std::optional<std::string>& photo);
bool signed_in_with_account(const Store& s);

// Text is noted and sent untrimmed, because the feed later compares the note with the field's raw
// content: "hi " is cleared by "hi ", not by "hi". The note is made before the store call so that
// it is there however soon the confirmation comes. A second send on the same post replaces the
// first note.
void on_comment_input_event(Shell& shell, const std::string& community, const std::string& post,
                            const std::string& text, Cx& cx) {
  // Remembered so that the confirmation empties this box only while it still holds this text.
  if (!texts::trim_white_space(text).empty()) shell.wall_forms.mural_comment_sent[post] = text;
  shell::with_store(shell, cx.app(), [&](Store& st) { st.create_comment(community, post, text); });
  cx.notify();
}

// Fields are keyed by post alone, so the community held by the Enter listener is the one passed on
// the first call for that post. Later calls return the same field with its text and add no further
// listeners.
gui::Entity<gui::TextInput> comment_input(Shell& shell, gui::Context<Shell>& cx,
                                          const std::string& community, const std::string& post) {
  auto& inputs = shell.wall_forms.mural_comment_inputs;
  if (auto it = inputs.find(post); it != inputs.end()) return it->second;
  auto input = cx.new_entity<gui::TextInput>();
  const bool english = shell.core().peek().store->english;
  // The language is taken once, at creation. A later language change reaches this field through
  // refresh_placeholders in the feed, whose two comment texts have to stay equal to these.
  input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& icx) {
    t.set_placeholder(english ? "Write a comment" : "Escreva um comentário", icx);
  });
  // One listener of the field's four kinds. It holds the field weakly: the shell's map owns
  // it, and a field that owned its own listener would outlive its subscription.
  auto on_enter = [community, post, field = input.downgrade()](Shell& s, const gui::TextInputEnter&,
                                                               gui::Context<Shell>& scx) {
    // The strong handle keeps the field alive while it is read; when the field is already gone,
    // nothing is sent.
    auto strong = field.upgrade();
    if (!strong) return;
    const std::string text = strong->read(scx.app()).text();
    on_comment_input_event(s, community, post, text, scx);
  };
  // Change, focus and blur just render the Shell again. The box peeks at its field, so without
  // these its border and the Send button's enabled state would lag behind typing and focus.
  shell.subscriptions.push_back(
      Listener(cx.subscribe(input, std::move(on_enter)))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputChange&, gui::Context<Shell>& scx) { scx.notify(); }))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputFocus&, gui::Context<Shell>& scx) { scx.notify(); }))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputBlur&, gui::Context<Shell>& scx) { scx.notify(); })));
  inputs.emplace(post, input);
  return input;
}

namespace {

// Whether the thread's head shows anything under its divider: the earlier link or the empty hint.
bool head_has_content(const Store& s, const std::string& post) {
  if (s.mural.comment_cursors.contains(post)) return true;
  auto it = s.mural.comments.find(post);
  // A post without an entry has no list held, which differs from a held list that is empty: the
  // hint appears for the second case alone.
  return it != s.mural.comments.end() && it->second.empty();
}

size_t thread_comment_count(const Store& s, const std::string& post) {
  auto it = s.mural.comments.find(post);
  return it == s.mural.comments.end() ? 0 : it->second.size();
}

}  // namespace

gui::AnyElement MuralComments(Shell& shell, const store::Community& c, const std::string& post, uint8_t viewer_role,
                              ThreadPiece piece, gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().peek().store;
  const bool en = s.english;
  const auto weak = cx.weak_entity();
  // Worked out before the pieces split, since the comment and box pieces also need it to choose
  // their top gap.
  const bool head_content = head_has_content(s, post);
  if (piece.kind == ThreadPiece::head) {
    auto col = gui::div().id("mu-cmts-" + post).flex_col().gap(gui::px(10)).pt(gui::px(10)).border_t(1)
                   .border_color(ui::white_a(0.06f)).w_full();
    if (s.mural.comment_cursors.contains(post)) {
      col.child(gui::div().id("mu-co-" + post).text_size(12.5f).text_color(ui::text_muted).cursor_pointer()
                    .hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); })
                    .child(en ? "Show earlier comments" : "Ver comentários anteriores")
                    .on_click(detail::on_shell(weak, [wall = c.id, post](Shell& sh, gui::Window&, Cx& c2) {
                      shell::with_store(sh, c2.app(), [&](Store& st) { st.load_older_comments(wall, post); });
                    })));
    }
    if (auto it = s.mural.comments.find(post); it != s.mural.comments.end() && it->second.empty()) {
      col.child(ui::hint_text(en ? "No comments yet." : "Ninguém comentou ainda."));
    }
    return col;
  }
  if (piece.kind == ThreadPiece::comment) {
    auto it = s.mural.comments.find(post);
    // The index was fixed when the feed listed its rows, and the list may have become shorter
    // since. A stale index gives an empty element instead of a read past the end.
    if (it == s.mural.comments.end() || piece.index >= it->second.size()) return gui::div();
    const store::WallComment& cm = it->second[piece.index];
    const std::string me = s.my_id();
    constexpr gui::Hsla kLight{0.125f, 0.143f, 0.945f, 1};
    constexpr gui::Hsla kText{0.667f, 0.056f, 0.929f, 1};
    const bool own = cm.author == me;
    // The comparison is strict: a viewer of role 2 can delete a comment by someone of role 1, but
    // two people of role 2 can't delete each other's. One's own comment can be deleted at any
    // role.
    const bool can_delete = own || viewer_role > static_cast<uint8_t>(c.role_of(cm.author));
    const bool can_report = !own && signed_in_with_account(s);
    const records::LiveUser card = author_card(s, cm.author, cm.name, cm.photo);
    const std::string group = "mu-cg-" + cm.id;
    auto actions = gui::div().id("mu-ca-" + cm.id).flex_row().flex_none().gap(gui::px(2)).opacity(0)
                       .group_hover(group, [](gui::StyleEdit& e) { e.opacity(1); });
    if (can_report) {
      // The excerpt is taken while the row is built, so the report carries the text that was on
      // screen even if the comment has changed by the time of the click.
      const std::string context = first_chars(cm.text, 60);
      actions.child(ui::tooltip_owned(
          ui::icon_button("mu-cr-" + cm.id, "flag", ui::text_faint, 13).size(gui::px(24))
              .on_click(detail::on_shell(weak, [id = cm.id, post, context](Shell& sh, gui::Window&, Cx& c2) {
                shell::with_store(sh, c2.app(), [&](Store& st) {
                  store::with_account(st, [&](account::AccountState& as, account::AccountHost& h) {
                    account::begin_report(as, h, account::ReportTarget{"comment", id, post, context});
                  });
                });
              })),
          std::string(texts::AccountTexts::for_language(en).report)));
    }
    if (can_delete) {
      actions.child(ui::tooltip_owned(
          ui::icon_button("mu-cd-" + cm.id, "trash-2", ui::text_faint, 13).size(gui::px(24))
              .on_click(detail::on_shell(weak, [wall = c.id, post, id = cm.id](Shell& sh, gui::Window&, Cx& c2) {
                shell::with_store(sh, c2.app(), [&](Store& st) { st.delete_comment(wall, post, id); });
              })),
          en ? "Delete" : "Apagar"));
    }
    // The thread's gap above every comment but one right under an empty head.
    const bool first = piece.index == 0 && !head_content;
    return gui::div().id("mu-c-" + cm.id).group(group).flex_row().gap(gui::px(10)).w_full()
        .pt(gui::px(first ? 0 : 10))
        .child(gui::div().flex_none().child(ui::avatar(ui::avatar_sized(card, 26))))
        .child(gui::div().flex_col().gap(gui::px(2)).flex_1().min_w(gui::px(0))
                   .child(gui::div().flex_row().items_center().gap(gui::px(8))
                              .child(gui::div().text_size(13).font_weight(600).text_color(kLight).child(card.name))
                              .child(gui::div().text_size(11.5f).text_color(ui::text_faint)
                                         .child(post_time_label(s, cm.at))))
                   .child(gui::div().text_size(14).line_height(20).text_color(kText).child(cm.text)))
        .child(std::move(actions));
  }
  const auto box = comment_input(shell, cx, c.id, post);
  const Store& st = *shell.core().peek().store;
  // Blank text such as "   " counts as empty here, which leaves Send drawn disabled and without a
  // click handler.
  const auto& input = box.peek();
  const bool focused = input.focus_handle().id() == w.focused_id();
  const bool empty = texts::trim_white_space(input.text()).empty();
  auto send = ui::button("mu-cs-" + post, ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).send)).h(gui::px(34));
  if (!empty) {
    send.on_click(detail::on_shell(weak, [wall = c.id, post, box](Shell& sh, gui::Window&, Cx& c2) {
      // The text is read at the click, not captured when the button was built, so the latest
      // typing is what goes out.
      const std::string text = box.read(c2.app()).text();
      on_comment_input_event(sh, wall, post, text, c2);
    }));
  }
  // This holds only when no list is held for the post and there is no cursor. A held, empty list
  // makes head_content true through its hint, so the box then keeps its 10 px gap.
  const bool first = !head_content && thread_comment_count(st, post) == 0;
  return gui::div().flex_row().items_center().gap(gui::px(8)).w_full().pt(gui::px(first ? 0 : 10))
      .child(gui::div().id("mu-cb-" + post).flex_1().min_w(gui::px(0)).h(gui::px(36)).px(gui::px(12))
                 .rounded(10).bg(ui::field_fill).border_1()
                 .border_color(ui::white_a(focused ? 0.24f : 0.10f)).text_size(14).flex_row().items_center()
                 .child(gui::view(box)))
      .child(ui::disabled_if(std::move(send), empty));
}

}  // namespace zuna::mural
