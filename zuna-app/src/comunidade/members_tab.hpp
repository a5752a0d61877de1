// The Members tab of the community settings modal: the join-requests card, the Members/Banned
// switch, the search, the rows with their badges, role chips and time-out chip, the actions
// panel under the open row, unban and the next page.
//
// Thread contract: UI thread.
//
// Decisions:
// - A join decision passes the connection gate alone: offline the request stays and the
//   needs-a-connection notice shows; nothing is marked saved.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
namespace store {
struct Community;
}
}  // namespace zuna

namespace zuna::comunidade {

// The ban's day: "Hoje"/"Today", "Ontem"/"Yesterday", else "15 de janeiro"/"January 15" in local
// time; empty for a ban without a time or out of the calendar's range.
std::string ban_date_text(int64_t at_ms, int64_t now_ms, bool english);
bool decide_request(Shell& shell, gui::Context<Shell>& cx, const std::string& community, const std::string& user, bool approve);
void select_members_view(Shell& shell, gui::Context<Shell>& cx, const std::string& community, uint8_t view);
gui::Div CommunityMembersTab(Shell& shell, const store::Community& community, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::comunidade
