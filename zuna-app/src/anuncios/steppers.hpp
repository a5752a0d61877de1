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

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::anuncios {

// The schedule of the ads editor's campaign record (whole days; the start is an offset from
// today): its `paid`, `startDay`, `days` and `endDay`.
struct CampaignForm {
  bool explore = false;  // a paid boost: promotes a community or one of its events in Explore
  int64_t start = 0;
  int64_t days = 7;  // the Explore layout's length
  int64_t end = 7;   // the dated layout's end offset
};

// The schedule of `campaign` (the record as JSON text); absent or unreadable fields keep the
// defaults above.
CampaignForm campaign_schedule(std::string_view campaign);
// Writes `form` into `campaign`, keeping the record's other fields.
void set_campaign_schedule(std::string& campaign, const CampaignForm& form);

// The schedule rows: "ads-start" and "ads-days" (Explore layout), "ads-start" and "ads-end"
// (dated layout).
enum class ScheduleRow : uint8_t { start, days, end };

// Applies one step (-1 or +1) of `row`'s rule for the form's layout.
void adjust_schedule(CampaignForm& form, ScheduleRow row, int step);
// A stepper button: the step, the ad error cleared, sound 3.
void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleRow row, int step);

// {t: "ad:" + kind, id}; false when offline (nothing sent).
bool send_ad_request(Store& store, std::string_view kind, std::string_view campaign);
// "pause", "resume", "end", "delete"; ending or deleting stops showing the campaign.
void campaign_action(Shell& shell, gui::Context<Shell>& cx, std::string_view kind,
                     std::string_view campaign);

}  // namespace zuna::anuncios
