// The pets module's entries in the modal layer, the shell's ticker hook and the egg prompt.
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pets {

namespace {

// Per app: whether the shell already took the store's once-per-run egg prompt.
struct PromptTaken {
  bool taken = false;
};

std::optional<gui::Entity<Shell>> main_shell(gui::App& app) {
  for (const auto& win : app.windows())
    if (auto e = win->root().entity_as<Shell>()) return e;
  return std::nullopt;
}

gui::Window* shell_window(gui::App& app) {
  for (const auto& win : app.windows())
    if (win->root_is<Shell>()) return win.get();
  return nullptr;
}

}  // namespace

void install(shell::Routes& routes) {
  auto& table = modals::kind_table();
  table[static_cast<size_t>(ModalKind::pets)] = [](Shell& s, const Modal& m, gui::Window& w, gui::Context<Shell>& cx,
                                                   float budget) -> gui::AnyElement {
    return PetsPage(s, m.as<Modal::Pets>()->user, budget, w, cx);
  };
  table[static_cast<size_t>(ModalKind::pet_rescue)] = [](Shell& s, const Modal&, gui::Window& w,
                                                         gui::Context<Shell>& cx, float) -> gui::AnyElement {
    return PetEggView(s, w, cx);
  };
  shell_hooks().ensure_pets_ticker = [](gui::App& app) {
    if (auto sh = main_shell(app)) start_ticker(sh->downgrade(), app);
  };
  routes.take_pet_prompt = [](Shell& sh, gui::Window&, shell::Cx& cx) {
    gui::App& app = cx.app();
    if (!app.has_global<PromptTaken>()) app.set_global(PromptTaken{});
    auto& mark = app.global<PromptTaken>();
    if (mark.taken || !sh.core().read(app).store->pet_prompt_shown) return;
    mark.taken = true;
    // Opened after this render: opening notifies the shell and Core.
    cx.defer([](Shell& s, gui::Context<Shell>& c) {
      if (gui::Window* w = shell_window(c.app())) s.open_modal(Modal::PetRescue{}, *w, c);
    });
  };
}

}  // namespace zuna::pets
