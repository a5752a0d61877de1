/*
 * Draws the typing line of one conversation as an entity of its own. create() subscribes it to
 * Core through ui::follow_store, with digest() as the value followed, and set_conversation() swaps
 * the key that both digest() and render() read.
 */
#include "zuna-app/src/chat/typing_line.hpp"

#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::chat {

gui::Entity<TypingLine> TypingLine::create(gui::Entity<Core> core, gui::App& app) {
  auto line = app.new_entity<TypingLine>(core);
  line.update(app, [&](TypingLine& t, gui::Context<TypingLine>& cx) {
    t.core_subscription = ui::follow_store(cx, t.core, [](const TypingLine& self, const Core& k) {
      return self.digest(*k.store);
    });
  });
  return line;
}

void TypingLine::set_conversation(std::string next, gui::Context<TypingLine>& cx) {
  // Without this check, setting the same conversation again would notify and render for nothing.
  if (next == key) return;
  key = std::move(next);
  cx.notify();
}

uint64_t TypingLine::digest(const Store& s) const {
  // Ids and names are both folded, because a rename during typing changes the text drawn even
  // though the set of typers stays the same.
  ui::Digest d;
  d.add(key).add(s.english);
  for (const auto& t : s.typing_users(key)) d.add(t).add(s.user(t).name);
  return d.h;
}

gui::AnyElement TypingLine::render(gui::Window&, gui::Context<TypingLine>&) {
  ++renders;
  const Store& s = *core.peek().store;
  const texts::Lang lang = texts::lang_of(s.english);
  auto line = gui::div().id("typing").w_full().max_w(kColumnMaxWidth).h(22).px(kColumnPadding).flex_row().items_center().gap(8).text_size(12.5f)
                  .text_color(gui::Hsla{0.125f, 0.044f, 0.643f, 1});
  const auto typers = s.typing_users(key);
  // With nobody typing the div stays childless but keeps its height. One typer is named; three
  // give people_typing(3).
  if (!typers.empty()) {
    auto dots = gui::div().flex_row().items_center().gap(3);
    unsigned i = 0;
    for (auto& d : ui::typing_dots(0, 3)) dots.child(gui::div().id("typing-dot-" + std::to_string(i++)).child(std::move(d)));
    line.child(std::move(dots));
    line.child(typers.size() == 1 ? texts::typing(s.user(typers.front()).name, lang)
                                  : texts::people_typing(typers.size(), lang));
  }
  return line;
}

}  // namespace zuna::chat
