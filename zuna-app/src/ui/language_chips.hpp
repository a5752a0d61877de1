// The first-run and account-entry language switch ("PT" / "EN"), the click behind both and the
// three-bar step indicator of those screens.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::ui {

struct LanguageOption {
  uint8_t code;  // 0 Portuguese, 1 English
  const char* label;
};
inline constexpr LanguageOption kLanguageOptions[] = {{0, "PT"}, {1, "EN"}};

// Sets the store's language (saved even when unchanged), asks for interface sound 18 and has
// every view render again.
void apply_language_choice(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t code);
bool ask_sfx(Store& store, uint8_t kind);

// "{prefix}-{step}" restarts the 300 ms animation whenever the step changes; the bars are
// "{prefix}-{step}-bar-{i}".
gui::AnyElement step_bars(std::string prefix, uint8_t step);
gui::Div step_bars_frame(gui::Div row, uint8_t step, float t, const std::string& id);

}  // namespace zuna::ui

namespace zuna::onboarding {
// "ob-lang-PT" / "ob-lang-EN": selected white with black text, the other 70 % white text.
std::vector<gui::AnyElement> language_chips(std::span<const ui::LanguageOption> options,
                                            bool english, gui::WeakEntity<Core> core);
}  // namespace zuna::onboarding

namespace zuna::conta {
// "acc-lang-PT" / "acc-lang-EN": selected paper with on-paper text, the other 78 % white
// text, 96 % on hover.
std::vector<gui::AnyElement> language_chips(std::span<const ui::LanguageOption> options,
                                            bool english, gui::WeakEntity<Core> core);
}  // namespace zuna::conta
