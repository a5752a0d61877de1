#pragma once
// The close button of a dialog, card or panel: whatever button the caller styles, with the
// "Close" tip and a click that goes no further than it.

#include <utility>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::ui {

// `button` as a close button: the "Close" tip, and a click that stops there and runs
// `close(window, app)`.
template <class F>
gui::Div close_button(gui::Div button, bool english, F close) {
  return tooltip(std::move(button), texts::MainTexts::for_language(english).close)
      .on_click([close = std::move(close)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        w.stop_propagation();
        close(w, app);
      });
}

}  // namespace zuna::ui
