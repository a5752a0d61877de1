// The account privacy page's switches and choice chips, each changing one key of the
// account's settings object at once.
//
// Thread contract: UI thread, inside an update of Core.
//
// Decisions:
// - A switch flips the value stored when it is clicked, not the one it was drawn with, so two
//   quick clicks before the next frame end where they started instead of sending one value
//   twice.
// - Offline a switch or chip changes nothing and shows the needs-a-connection notice: the
//   next snapshot would silently undo a local-only change.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::modals {

struct PrivacySwitch {
  std::string_view id;
  std::string_view key;
};
inline constexpr std::array<PrivacySwitch, 5> kPrivacySwitches{{
    {"pv-disc", "discoverable"},
    {"pv-blur", "blur_strangers"},
    {"pv-hours", "show_hours"},
    {"pv-act", "show_activity"},
    {"pv-call", "show_call"},
}};
inline constexpr std::array<std::string_view, 3> kDmFromChoices{"todos", "comunidades", "amigos"};
inline constexpr std::array<std::string_view, 2> kCallsFromChoices{"amigos", "comunidades"};

// The stored value of a switch (false when absent) and of a choice (empty when absent).
bool account_setting_on(const Store& store, std::string_view key);
std::string account_choice(const Store& store, std::string_view key);

// False when nothing was sent (offline, no account or a locked key).
bool toggle_account_setting(Store& store, std::string_view key);
bool choose_account_setting(Store& store, std::string_view key, std::string_view value);

// A chip's label; an unknown value reads as "amigos".
std::string_view privacy_choice_label(std::string_view value, bool english);

}  // namespace zuna::modals
