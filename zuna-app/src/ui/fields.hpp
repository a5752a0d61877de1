// The ticket price chooser and the outlined field with its label set into the top border.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::ui {

inline constexpr std::array<uint64_t, 6> kTicketPresets{1000, 2000, 3000, 5000, 10000, 20000};

// `pick(app, centavos)` runs for a click on a chip that was not the selected one; the owner
// sets its price (clearing the value it keeps beside it) and re-renders.
gui::Div ticket_price_field(uint64_t current, texts::Lang lang,
                            std::function<void(gui::App&, uint64_t)> pick);
// The same for an owning view: `set(view, centavos)` runs inside its update, then it is notified.
// Nothing happens once the view is gone.
template <class V, class F>
gui::Div ticket_price_field(uint64_t current, texts::Lang lang, gui::WeakEntity<V> owner, F set) {
  return ticket_price_field(current, lang, [owner, set](gui::App& app, uint64_t amount) {
    owner.update(app, [&](V& v, gui::Context<V>& cx) {
      set(v, amount);
      cx.notify();
    });
  });
}

// Accent of the outlined field: danger with an error, lime when focused, else white at 70 %.
gui::Hsla outlined_accent(bool focused, bool has_error);
gui::Div outlined_field(std::string label, gui::AnyElement content, bool focused,
                        std::optional<std::string> error);

}  // namespace zuna::ui
