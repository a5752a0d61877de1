/*
 * Turns the event form's state into the object that is sent, and formats its days, times and
 * durations. `save` gathers the typed texts and the clock into a `SaveInput`, `build_event`
 * returns either the object or the first failed check's message, and `save` then sends the one or
 * shows the other. Labels and saving both go through `today_at`, so the day a user reads is the
 * day that is sent.
 */
#include "zuna-app/src/eventos/save.hpp"

#include <boost/json.hpp>

#include <ctime>

#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/shell/prepare.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::eventos {

namespace {

// Rounds down where C++ division rounds towards zero, so instants before 1970 land on the right
// day: -1 over 86400 gives -1, not 0. `b` must not be zero.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Monday comes first, matching the index worked out in `day_label`.
constexpr std::string_view kWeekPt[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
constexpr std::string_view kWeekEn[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::string two(int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// Any mode other than 1 means the device's zone, and a leftover `zone_offset` is then ignored.
std::optional<int64_t> chosen_zone(const EventFormState& f) {
  if (f.zone_mode == 1) return f.zone_offset;
  return std::nullopt;
}

int64_t today_at(std::optional<int64_t> zone, int64_t now_ms) {
  const int64_t now_s = floor_div(now_ms, 1000);
  // With zone -180 and 02:00 UTC on day 100, the shifted time is 23:00 on day 99, so 99 is
  // returned.
  if (zone && *zone * 60 < 86'400 && *zone * 60 > -86'400) return floor_div(now_s + *zone * 60, 86'400);
  const std::time_t t = static_cast<std::time_t>(now_s);
  std::tm tm{};
  // If the local conversion fails, the UTC date is used.
  if (!::localtime_r(&t, &tm)) return floor_div(now_s, 86'400);
  return days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

std::optional<int64_t> fixed_zone_next_day(std::optional<int64_t> zone, int64_t now_ms) {
  // The same bound as in `today_at`; past it that function answers with the device's date, and
  // this sum would mix two zones. For -180 on day 99, the next midnight is day 100 at 03:00 UTC.
  if (zone && *zone * 60 < 86'400 && *zone * 60 > -86'400)
    return ((today_at(zone, now_ms) + 1) * 86'400 - *zone * 60) * 1000;
  return std::nullopt;
}

std::string day_label(int64_t day_offset, std::optional<int64_t> zone, int64_t now_ms, bool english) {
  if (day_offset == 0) return std::string(texts::MainTexts::for_language(english).today);
  if (day_offset == 1) return english ? "Tomorrow" : "Amanhã";
  const int64_t day = today_at(zone, now_ms) + day_offset;
  const CivilDate c = civil_from_days(day);
  // Day 0 (1970-01-01) was a Thursday: Monday-first index 3.
  const auto wd = static_cast<size_t>(((day % 7) + 7 + 3) % 7);
  const std::string d = std::to_string(c.day);
  const std::string month(texts::month_abbrev(int(c.month), texts::lang_of(english)));
  if (english) return std::string(kWeekEn[wd]) + ", " + month + " " + d;
  return std::string(kWeekPt[wd]) + ", " + d + " de " + month;
}

std::string time_label(int64_t start_minute, bool english) {
  const int64_t h = start_minute / 60, m = start_minute % 60;
  if (!english) return two(h) + ":" + two(m);
  // Midnight and noon both read 12: minute 0 is "12:00 AM", 720 is "12:00 PM" and 1170 is "7:30
  // PM".
  const int64_t hour = h % 12 == 0 ? 12 : h % 12;
  return std::to_string(hour) + ":" + two(m) + (start_minute < 720 ? " AM" : " PM");
}

std::string duration_label(int64_t m) {
  // Zero belongs here too, so it reads "0 min" rather than "0 h".
  if (m > -60 && m < 60) return std::to_string(m) + " min";
  if (m % 60 == 0) return std::to_string(m / 60) + " h";
  return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
}

std::optional<int64_t> local_instant(int64_t day, int64_t minute_of_day) {
  const CivilDate c = civil_from_days(day);
  const int h = static_cast<int>(minute_of_day / 60), mi = static_cast<int>(minute_of_day % 60);
  std::optional<int64_t> best;
  // Each daylight-saving reading is tried and kept only when it reads back as the same wall
  // time: none reads back inside a gap, both inside a repeated hour.
  for (int dst : {0, 1}) {
    // Built afresh on each pass, because `mktime` normalises the fields it is given and the second
    // try would start from altered values.
    std::tm tm{};
    tm.tm_year = static_cast<int>(c.year - 1900);
    tm.tm_mon = static_cast<int>(c.month - 1);
    tm.tm_mday = static_cast<int>(c.day);
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = dst;
    const std::time_t t = ::mktime(&tm);
    // -1 is also the real instant one second before the epoch, so it counts as a failure only
    // outside 1969.
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69) continue;
    std::tm back{};
    if (!::localtime_r(&t, &back)) continue;
    // If clocks jump from 02:00 to 03:00, a wish for 02:30 comes back as another hour and is
    // dropped.
    if (back.tm_year != static_cast<int>(c.year - 1900) || back.tm_mon != static_cast<int>(c.month - 1) ||
        back.tm_mday != static_cast<int>(c.day) || back.tm_hour != h || back.tm_min != mi) {
      continue;
    }
    if (!best || t < *best) best = static_cast<int64_t>(t);
  }
  return best;
}

bool ticket_selling_open(const Store& store, std::string_view community) {
  const store::Community* c = store.community(community);
  if (!c) return false;
  const std::string me = store.me ? store.me->id : std::string();
  // An exact match on owner: other roles with wide permissions don't pass.
  if (c->role_of(me) != store::RoleLevel::owner) return false;
  const auto& m = store.account_io.market;
  return m.on && m.creator.on && m.creator.payouts;
}

// Only reads the store. The checks run in a fixed order and the first failure is returned, so the
// user sees one message at a time.
std::variant<boost::json::object, std::string> build_event(const Store& store, const EventFormState& f,
                                                           const SaveInput& in) {
  const bool en = store.english;
  const std::string name(texts::trim_white_space(in.name));
  if (name.empty()) return std::string(en ? "Give the event a name." : "Dê um nome ao evento.");
  const std::string time_msg = en ? "Pick a time that hasn't passed yet." : "Escolha um horário que ainda não passou.";
  const std::optional<int64_t> zone = chosen_zone(f);
  const int64_t day = today_at(zone, in.now_ms) + f.day_offset;
  const auto minute = static_cast<int64_t>(f.start_minute);
  // 1439 is 23:59, the last minute of a day.
  if (minute < 0 || minute > 1439) return time_msg;
  int64_t start_s = 0;
  if (zone) {
    if (*zone * 60 >= 86'400 || *zone * 60 <= -86'400) return time_msg;
    // Day 100 at 19:30 (minute 1170) in zone -180 gives 8640000 + 70200 + 10800 = 8721000, which
    // is 22:30 UTC.
    start_s = day * 86'400 + minute * 60 - *zone * 60;
  } else {
    const auto t = local_instant(day, minute);
    if (!t) return time_msg;
    start_s = *t;
  }
  const int64_t start_ms = start_s * 1000;
  bool past_check = true;
  if (in.event) {
    if (auto it = store.known_events.find(*in.event); it != store.known_events.end()) {
      // An edit that keeps the start may be saved after that start has passed, so a running
      // event's text can still change. A moved start, or an event the store doesn't hold, is
      // checked.
      past_check = it->second.start_at != start_ms;
    }
  }
  // The form works in whole minutes, so a minute of grace lets the current one through: at
  // 19:30:40, a start of 19:30 is 40 seconds old and passes.
  if (past_check && start_ms < in.now_ms - 60'000) return time_msg;

  boost::json::object o;
  o["title"] = name;
  o["description"] = std::string(texts::trim_white_space(in.about));
  o["cover"] = f.cover;
  o["startAt"] = start_ms;
  if (zone) {
    o["tz"] = "";
    o["tzOffset"] = *zone;
  } else {
    o["tz"] = texts::time_zone_name();
    // Taken at the event's instant, so it carries that date's daylight-saving offset rather than
    // today's.
    o["tzOffset"] = static_cast<int64_t>(texts::utc_offset_minutes(start_ms));
  }
  o["duration"] = f.duration;
  if (f.room) {
    boost::json::object link;
    link["kind"] = f.live ? "live" : "voice";
    link["channel"] = *f.room;
    o["link"] = std::move(link);
  } else {
    o["link"] = nullptr;
  }
  const store::Community* c = store.community(in.community);
  // The form's choice isn't enough: the community must be held and public itself, or the event
  // goes out as members only.
  o["access"] = f.is_public && c && c->is_public ? "public" : "members";
  // The key has three states: an object with a ticket, null when the seller chose none, and absent
  // when selling isn't open.
  if (ticket_selling_open(store, in.community)) {
    if (f.ticket[0]) {
      if (!f.room) return std::string(en ? "Pick a room for the ticketed event." : "Escolha uma sala para o evento com ingresso.");
      boost::json::object t;
      t["before"] = static_cast<int64_t>(f.ticket[1]);
      t["after"] = static_cast<int64_t>(f.ticket[2]);
      t["price_cents"] = f.price_cents;
      o["ticket"] = std::move(t);
    } else {
      o["ticket"] = nullptr;
    }
  }
  return o;
}

void save(Shell& shell, gui::Context<Shell>& cx, const std::string& community,
          const std::optional<std::string>& event) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  SaveInput in{community, event, shell.event_form.title_input.read(app).text(),
               shell.event_form.description_input.read(app).text(), st.clock().wall_ms()};
  auto built = build_event(st, shell.event_form, in);
  if (auto* msg = std::get_if<std::string>(&built)) {
    shell.controls.event_form_error = std::move(*msg);
    cx.notify();
    return;
  }
  auto& obj = std::get<boost::json::object>(built);
  // Stays false offline, which is what keeps an edit open below.
  bool sent = false;
  shell::with_store(app, shell.core(), [&](Store& s) {
    if (!comunidade::can_send(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    if (event) {
      s.update_event(community, *event, boost::json::value(std::move(obj)));
    } else {
      s.create_event(community, boost::json::value(std::move(obj)));
    }
    sent = true;
  });
  // Only a sent update leaves editing mode here. After a creation the form stays until
  // `EventModal` picks up the new event.
  if (sent && event) shell.event_form.editing = false;
  cx.notify();
}

void prefill_form(Shell& shell, std::string_view community, const std::optional<std::string>& event,
                  gui::Window& w, gui::App& app) {
  prepare_event_form(shell, community, event, w, app);
  // Clears a message left by an earlier opening.
  shell.controls.event_form_error.reset();
}

}  // namespace zuna::eventos
