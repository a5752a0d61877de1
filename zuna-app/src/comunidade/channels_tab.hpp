// The Channels tab of the community settings modal: the groups (no category first, then each
// category) with their icon picker, rename and delete; one `ChannelRowEditor` per channel with
// its inline rename and topic, limit or slow-mode pill and actions menu; drag and drop; the
// new-channel and new-category forms and the slow mode of new channels.
//
// Thread contract: UI thread.
//
// Decisions:
// - A topic edit compares the typed text with the text it started from, in the language it was
//   shown in: an untouched edit in English no longer sends an empty topic over the Portuguese.
// - Every change passes `mark_saved`'s gate; offline nothing is sent, so no layout is applied
//   locally either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/comunidade/ui_state.hpp"

namespace zuna {
class Shell;
namespace store {
struct Community;
struct LayoutEntry;
}  // namespace store
}  // namespace zuna

namespace zuna::comunidade {

// The next value of the slow-mode cycle (0, 5, 10, 30, 60, 300, 900); outside it, 5.
uint32_t next_slow(uint32_t seconds);
// The next value of the people-limit cycle (0, 2, 4, 6, 8, 10, 12, 20); outside it, 2.
uint32_t next_limit(uint32_t limit);
// "45 s", "2 min".
std::string slow_label(uint32_t seconds);

// Starts an inline edit: commits the one in progress, fills the edit's input, focuses it.
void channel_row_action(Shell& shell, const ChannelEdit& edit, const std::string& text, gui::Window& w,
                        gui::Context<Shell>& cx);
// The new layout of a drop: `dragged` before `before`, else at the end of `category`'s place.
std::vector<store::LayoutEntry> layout_after_drop(const store::Community& community, const std::string& dragged,
                                                  const std::optional<std::string>& before,
                                                  const std::optional<std::string>& category);
// Enter in the new-category input: creates it when the trimmed name is not empty.
bool on_new_category_enter(Shell& shell, gui::Context<Shell>& cx);

gui::Div CommunityChannelsTab(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
