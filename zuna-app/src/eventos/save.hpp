// The event form's calendar helpers and its save: today's date in the chosen zone, the day and
// time labels, a local date and time turned into an instant, the ticket-selling test and the
// event object the save sends.
//
// Thread contract: UI thread (the C library's zone rules read TZ).
//
// Decisions:
// - Dates are day numbers (days since 1970-01-01), so offsets add without a calendar.
// - The form state is the shell's `EventForm` record: `zone_mode` 1 with `zone_offset` is a
//   fixed zone, `ticket` holds {present, before, after}, `live` the format, `is_public` the
//   access, `transient_flag` the page's cancel confirmation and `controls.event_form_error`
//   the message.
// - Offline the save sends nothing and keeps the form: the account module's needs-a-connection
//   notice shows instead, so no event is lost silently.
#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
struct EventForm;
}  // namespace zuna

namespace zuna::eventos {

using EventFormState = ::zuna::EventForm;

// The zone the form has chosen: none for the device's zone, else a fixed offset in minutes.
std::optional<int64_t> chosen_zone(const EventFormState& f);

// Today's day number in `zone` at `now_ms`: a fixed offset under a day shifts the UTC date;
// none (or an offset of a day or more) takes the device's local date.
int64_t today_at(std::optional<int64_t> zone, int64_t now_ms);
// With a fixed offset under a day, the first instant (ms) after `now_ms` at which `today_at`
// reads another day; none for the device's zone (its midnight is `ui::wake_at_local_midnight`'s).
std::optional<int64_t> fixed_zone_next_day(std::optional<int64_t> zone, int64_t now_ms);

// "Hoje", "Amanhã", "Sex, 13 de mar" / "Today", "Tomorrow", "Fri, Mar 13".
std::string day_label(int64_t day_offset, std::optional<int64_t> zone, int64_t now_ms, bool english);
// "19:30" / "7:30 PM".
std::string time_label(int64_t start_minute, bool english);
// "30 min", "1 h", "1 h 30 min".
std::string duration_label(int64_t minutes);

// The device zone's instant (seconds) of a local date and time: none when the time is skipped
// by a daylight-saving change; the earlier one when it occurs twice.
std::optional<int64_t> local_instant(int64_t day, int64_t minute_of_day);

// The owner sells tickets: the community is held, the user owns it, and the marketplace,
// creator mode and payouts are all on.
bool ticket_selling_open(const Store& store, std::string_view community);

// What a save produces: the event object, or the message to show.
struct SaveInput {
  std::string community;
  std::optional<std::string> event;
  std::string name, about;  // as typed
  int64_t now_ms = 0;       // the device's wall clock
};
std::variant<boost::json::object, std::string> build_event(const Store& store, const EventFormState& f,
                                                           const SaveInput& in);

// The save button: checks, builds and sends "event:create" or "event:update".
void save(Shell& shell, gui::Context<Shell>& cx, const std::string& community,
          const std::optional<std::string>& event);

// The one prefill of the form at an event modal's opening (`Shell::open_modal` runs it).
void prefill_form(Shell& shell, std::string_view community, const std::optional<std::string>& event,
                  gui::Window& w, gui::App& app);

}  // namespace zuna::eventos
