// The card that greets a person opening a community: the cover fading into the card, the icon
// ringed in the community's accent, "Good to see you in <name>.", the welcome text and the
// caller's action. Sends nothing and handles no input.
#pragma once

#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-core/src/store/community.hpp"

namespace zuna::ui {

inline constexpr uint32_t kWelcomeCardFill = 0x20201E;

std::string welcome_title(std::string_view name, bool english);
// Element ids: "welcome-title", "welcome-text" (with a description), "welcome-action".
gui::Div welcome_card(const store::Community& community, std::optional<std::string> description,
                      bool english, gui::AnyElement action);

}  // namespace zuna::ui
