// The Privacy tab's Explore and joining panel: how people join (open, request, invite, paid),
// the monthly price, the topic, the country and the public page for search engines.
//
// Thread contract: UI thread.
//
// Decisions:
// - Every click passes `mark_saved`'s gate (offline nothing is sent and no saved mark) and plays
//   no sound.
// - The search-engine row shows only for a public community that is not for adults.
// - The country list is the shared country picker ("csc"), open while the program's open-picker
//   value is the settings picker's; its choice and every other one-field change here go through
//   `explorar::save_community_field`.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuna-app/src/comunidade/actions.hpp"

namespace zuna::comunidade {

inline constexpr uint64_t kDefaultPriceCents = 2000;

// Whether payouts are ready: the creator state is known, creator mode on and payouts ready.
bool payouts_ready(const Store& store);
// The join mode a record shows: "open" when absent or empty.
std::string_view join_mode(const store::Community& community);

gui::Div CommunityPrivacyPanel(Shell& shell, const store::Community& community, gui::Window& w,
                               gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
