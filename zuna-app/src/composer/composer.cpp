#include "zuna-app/src/composer/composer.hpp"

namespace zuna::composer {

gui::Entity<gui::TextInput> make_input(gui::App& app) {
  auto input = app.new_entity<gui::TextInput>(1, 8);
  input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>&) {
    t.set_colors(kInputText, kInputPlaceholder, kInputSelection, kInputCaret);
  });
  return input;
}

gui::AnyElement Composer::render(gui::Window&, gui::Context<Composer>&) {
  return gui::div().id("composer-wrap").w_full().px(28).pb(12).child(gui::view(input));
}

void Composer::focus_input(gui::Window& w, gui::App& app) const {
  input.read(app).focus_handle().focus(w);
}

}  // namespace zuna::composer
