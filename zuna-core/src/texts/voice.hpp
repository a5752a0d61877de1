#pragma once
// Texts of the voice views and of community joins, and the pick-limit text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// Another program holds the microphone; an empty name gives the "another app" form.
std::string mic_in_use_elsewhere_text(std::string_view app_name, Lang lang);
// A refused community join: "banned", "expired", "protected", else the unknown-code text.
std::string_view join_denied_text(std::optional<std::string_view> reason, Lang lang);
// The name of an ambience layer; the empty text for an unknown key (keys are exact).
std::string_view ambience_name(std::string_view key, Lang lang);
std::string join_community_prompt_text(std::optional<std::string_view> name, Lang lang);
std::string sharing_screen_text(std::string_view name, Lang lang);
std::string watching_count_text(uint64_t n, Lang lang);
// "Escolha até {n}" / "Pick up to {n}".
std::string count_text(uint64_t n, Lang lang);

}  // namespace zuna::texts
