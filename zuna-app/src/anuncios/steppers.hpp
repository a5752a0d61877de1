// The ads campaign editor's schedule steppers and the campaign action buttons.
//
// Thread contract: UI thread.
//
// Decisions:
// - The dated end row's range max(start, 0) .. start + 89 is empty for a campaign that
//   started more than 89 days ago; the end stepper then leaves the end as it is rather than
//   clamping it into a reversed range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-app/src/ui/controls.hpp"

namespace zuna {
class Shell;
}  // namespace zuna

namespace zuna::anuncios {

// The schedule rows: "ads-start" and "ads-days" (boost), "ads-start" and "ads-end" (ordinary).
enum class ScheduleRow : uint8_t { start, days, end };

// Applies one step (-1 or +1) of `row`'s rule for the draft's mode.
void adjust_schedule(AdDraft& draft, ScheduleRow row, int step);
// A stepper button: the step, the ad error cleared, sound 3.
void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleRow row, int step);
// The 42 px row "{prefix}-m", label, "{prefix}-p".
gui::Div date_stepper(std::string prefix, std::string label, ScheduleRow row, gui::WeakEntity<Shell> shell);

// "pause", "resume", "end", "delete"; ending or deleting goes back to the campaign list.
void campaign_action(Shell& shell, gui::Context<Shell>& cx, std::string_view kind, std::string_view campaign);
// The button "ads-{action}", 38 px high, whose click is `campaign_action`.
gui::Div campaign_action_button(std::string campaign, std::string action, std::string label, ui::ButtonKind kind,
                                gui::WeakEntity<Shell> shell);

}  // namespace zuna::anuncios
