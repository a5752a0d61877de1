// The Welcome tab of the community settings modal: the welcome and rules texts with the counter,
// the accept-the-rules switch, the rules and landing channel chips, the welcome card preview,
// and the arrival message (switch, input, hint, preview).
//
// Thread contract: UI thread.
//
// Decisions:
// - The arrival message input is made the first time the tab is drawn (the shell holds it from
//   then on); it saves one second after the last edit, at once on Enter or blur, and when the
//   modal closes or another community's settings open.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

inline constexpr size_t kWelcomeMax = 500;
inline constexpr size_t kRulesMax = 1500;
inline constexpr size_t kJoinTextMax = 200;
// The sample member of the arrival preview.
inline constexpr std::string_view kSampleName = "Bia";

// Characters left of the welcome text, never below 0, and whether the counter shows.
size_t welcome_remaining(std::string_view text);
// The preview's sentence: the default one for a blank text, else every "{nome}" then every
// "{name}" replaced by `name`.
std::string join_preview_text(std::string_view typed, std::string_view name, bool english);
// What the arrival message saves: trimmed, at most 200 characters.
std::string join_text_to_save(std::string_view typed);

// Makes the shell's arrival message input (once), filled from `community`.
void ensure_join_text_input(Shell& shell, const store::Community& community, gui::Context<Shell>& cx);

gui::Div CommunityWelcomeTab(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
