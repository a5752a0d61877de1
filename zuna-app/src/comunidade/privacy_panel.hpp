// The Privacy tab's Explore and joining panel: how people join (open, request, invite, paid),
// the monthly price, the topic, the country and the public page for search engines.
//
// Thread contract: UI thread.
//
// Decisions:
// - Every click passes `mark_saved`'s gate (offline nothing is sent and no saved mark) and plays
//   no sound.
// - The search-engine row shows only for a public community that is not for adults.
// - The country chip opens the shared country picker (its settings mode).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

inline constexpr uint64_t kDefaultPriceCents = 2000;

// Whether payouts are ready: the creator state is known, creator mode on and payouts ready.
bool payouts_ready(const Store& store);
// The join mode a record shows: "open" when absent or empty.
std::string_view join_mode(const store::Community& community);

gui::Div CommunityPrivacyPanel(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
