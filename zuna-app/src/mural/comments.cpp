#include "zuna-app/src/mural/comments.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::mural {

gui::Entity<gui::TextInput> comment_input(Shell& shell, gui::Context<Shell>& cx,
                                          const std::string& community, const std::string& post) {
  auto& inputs = shell.controls.comment_inputs;
  if (auto it = inputs.find(post); it != inputs.end()) return it->second;
  auto input = cx.new_entity<gui::TextInput>();
  const bool english = shell.core().read(cx.app()).store->english;
  input.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& icx) {
    t.set_placeholder(english ? "Write a comment" : "Escreva um comentário", icx);
  });
  // One listener of the field's four kinds. It holds the field weakly: the shell's map owns
  // it, and a field that owned its own listener would outlive its subscription.
  auto on_enter = [community, post, field = input.downgrade()](Shell& s, const gui::TextInputEnter&,
                                                               gui::Context<Shell>& scx) {
    auto strong = field.upgrade();
    if (!strong) return;
    const std::string text = strong->read(scx.app()).text();
    shell::with_store(scx.app(), s.core(), [&](Store& st) { st.create_comment(community, post, text); });
    scx.notify();
  };
  shell.subscriptions.push_back(
      Listener(cx.subscribe(input, std::move(on_enter)))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputChange&, gui::Context<Shell>& scx) { scx.notify(); }))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputFocus&, gui::Context<Shell>& scx) { scx.notify(); }))
          .add(cx.subscribe(input, [](Shell&, const gui::TextInputBlur&, gui::Context<Shell>& scx) { scx.notify(); })));
  inputs.emplace(post, input);
  return input;
}

}  // namespace zuna::mural
