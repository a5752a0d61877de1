/*
 * Attaches a plain text tooltip to an element: the text is held in one shared constant string, and
 * each build of the tooltip copies it into a new TipS.
 */
#include "zuna-app/src/social/tip.hpp"

#include <memory>

#include "zuna-app/src/ui/tip_views.hpp"

namespace zuna::social {

gui::AnyElement TipS::render(gui::Window&, gui::Context<TipS>&) { return ui::tip_element(text, ui::TipForm::Plain); }

gui::Div plain_tooltip(gui::Div element, std::string text) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  return std::move(element).tooltip(
      [shared](gui::Window&, gui::App& app) { return gui::AnyView(app.new_entity<TipS>(TipS{*shared})); });
}

}  // namespace zuna::social
