// The event modal on the demo store: the form's labels, zones and save (instants across zone
// rules, the past check, the ticket key and the offline gate), the ticket section, the event
// page's states and host controls, and the community's events block.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
namespace ev = eventos;

constexpr const char* kOwned = "c-0000000001";  // the demo user owns it
constexpr const char* kAdmin = "c-0000000002";

struct Tz {
  std::string old;
  explicit Tz(const char* zone) {
    if (const char* o = std::getenv("TZ")) old = o;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~Tz() {
    if (old.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", old.c_str(), 1);
    ::tzset();
  }
};

int64_t utc_ms(int64_t y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
  return (days_from_civil(y, mo, d) * 86'400 + h * 3600 + mi * 60 + s) * 1000;
}
int64_t day_of(int64_t y, unsigned mo, unsigned d) { return days_from_civil(y, mo, d); }

TEST(EventCalendar, LabelsAndToday) {
  struct L {
    int64_t minute;
    const char* pt;
    const char* en;
  };
  for (const L& c : {L{0, "00:00", "12:00 AM"}, L{720, "12:00", "12:00 PM"}, L{1425, "23:45", "11:45 PM"},
                     L{545, "09:05", "9:05 AM"}, L{15, "00:15", "12:15 AM"}}) {
    EXPECT_EQ(ev::time_label(c.minute, false), c.pt);
    EXPECT_EQ(ev::time_label(c.minute, true), c.en);
  }
  EXPECT_EQ(ev::duration_label(45), "45 min");
  EXPECT_EQ(ev::duration_label(60), "1 h");
  EXPECT_EQ(ev::duration_label(90), "1 h 30 min");
  // Friday 2026-03-13, seen from Tuesday 2026-03-10 at noon UTC.
  const int64_t now = utc_ms(2026, 3, 10, 12, 0);
  EXPECT_EQ(ev::day_label(0, 0, now, false), "Hoje");
  EXPECT_EQ(ev::day_label(1, 0, now, true), "Tomorrow");
  EXPECT_EQ(ev::day_label(3, 0, now, false), "Sex, 13 de mar");
  EXPECT_EQ(ev::day_label(3, 0, now, true), "Fri, Mar 13");
  // A fixed zone shifts the UTC date; none takes the device's date.
  const int64_t early = utc_ms(2026, 3, 10, 1, 30);
  EXPECT_EQ(ev::today_at(-180, early), day_of(2026, 3, 9));
  EXPECT_EQ(ev::today_at(0, early), day_of(2026, 3, 10));
  {
    Tz t("Asia/Kolkata");
    EXPECT_EQ(ev::today_at(std::nullopt, utc_ms(2026, 3, 10, 20, 0)), day_of(2026, 3, 11));
  }
  // An offset of a day or more falls back to the device's date.
  Tz t("UTC");
  EXPECT_EQ(ev::today_at(1440, early), day_of(2026, 3, 10));
  EXPECT_EQ(ev::stock_cover(""), "paodeacucar");
}

TEST(EventCalendar, LocalInstantGapAndRepeatedHour) {
  {
    Tz t("America/Sao_Paulo");
    EXPECT_EQ(ev::local_instant(day_of(2026, 3, 10), 19 * 60), utc_ms(2026, 3, 10, 22, 0) / 1000);
  }
  Tz t("America/New_York");
  // 2026-03-08 02:30 does not exist; 2026-11-01 01:30 happens twice (EDT first).
  EXPECT_FALSE(ev::local_instant(day_of(2026, 3, 8), 150));
  EXPECT_EQ(ev::local_instant(day_of(2026, 11, 1), 90), utc_ms(2026, 11, 1, 5, 30) / 1000);
  EXPECT_EQ(ev::local_instant(day_of(2026, 3, 8), 3 * 60 + 30), utc_ms(2026, 3, 8, 7, 30) / 1000);
}

// The demo store with the form filled as the opener leaves it for a new event in `community`.
struct Form {
  Demo d;
  explicit Form(demo::Options o = {}) : d(o) {}
  void open(const std::string& community, std::optional<std::string> event = std::nullopt) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.open_modal(Modal::Event{community, event}, d.window->window(), cx);
    });
    d.advance(1200ms);
  }
  EventForm& f() { return d.shell_state().event_form; }
  void name(const std::string& n) {
    f().title_input.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(n, tc); });
    d.pump();
  }
  std::variant<boost::json::object, std::string> build(std::string_view community,
                                                       std::optional<std::string> event = std::nullopt) {
    ev::SaveInput in{std::string(community), std::move(event), f().title_input.read(d.app).text(), "",
                     d.store().clock().wall_ms()};
    return ev::build_event(d.store(), f(), in);
  }
  void sell(bool payouts) {
    d.update([payouts](Store& s) {
      auto& m = s.account_io.market;
      m.on = true;
      m.creator.on = true;
      m.creator.payouts = payouts;
    });
  }
  bool has(const std::string& id) {
    d.window->draw_if_needed();
    return d.window->bounds(id).has_value();
  }
  // Scrolls the modal's body until `id` lies inside it, then clicks it.
  void click(const std::string& id) {
    d.window->draw_if_needed();
    for (int i = 0; i < 8; ++i) {
      const auto frame = d.window->bounds("ev-modal");
      const auto b = d.window->bounds(id);
      if (!frame || !b) break;
      const float y = b->center().y, top = frame->origin.y, bottom = frame->origin.y + frame->size.height;
      if (y > top + 20 && y < bottom - 20) break;
      d.window->scroll("ev-modal", {0, y - (top + bottom) / 2});
      d.pump();
      d.window->draw_if_needed();
    }
    d.window->click(id);
    d.pump();
    d.window->draw_if_needed();
  }
  // Scrolls the modal's body to its end, where the save button is.
  void scroll_down() {
    d.window->draw_if_needed();
    d.window->scroll("ev-modal", {0, 3000});
    d.pump();
    d.window->draw_if_needed();
  }
};

std::string json_of(const std::variant<boost::json::object, std::string>& r) {
  if (const auto* m = std::get_if<std::string>(&r)) return "error: " + *m;
  return boost::json::serialize(std::get<boost::json::object>(r));
}

TEST(EventSave, ObjectKeysZonesAndRefusals) {
  Tz t("America/Sao_Paulo");
  Form x;
  x.open(kOwned);
  // The demo clock: 2025-12-19 00:20 UTC, 21:20 local. The opener picked today at 23:00.
  EXPECT_EQ(x.f().day_offset, 0);
  EXPECT_EQ(x.f().start_minute, 23u * 60);
  ASSERT_TRUE(x.f().room);
  EXPECT_EQ(json_of(x.build(kOwned)), "error: Dê um nome ao evento.");
  x.name("   ");
  EXPECT_EQ(json_of(x.build(kOwned)), "error: Dê um nome ao evento.");
  x.name("  Papo  ");
  x.f().day_offset = 1;
  x.f().start_minute = 19 * 60;
  const std::string room = *x.f().room;
  EXPECT_EQ(json_of(x.build(kOwned)),
            R"({"title":"Papo","description":"","cover":"","startAt":)" + std::to_string(utc_ms(2025, 12, 19, 22, 0)) +
                R"(,"tz":"America/Sao_Paulo","tzOffset":-180,"duration":60,"link":{"kind":"voice","channel":")" + room +
                R"("},"access":"members"})");
  // A fixed zone of GMT-4 at 20:00 is midnight UTC of the next day; no room gives a null link.
  x.f().zone_mode = 1;
  x.f().zone_offset = -240;
  x.f().start_minute = 20 * 60;
  x.f().room.reset();
  x.f().duration = 45;
  x.f().is_public = true;
  const auto fixed = std::get<boost::json::object>(x.build(kOwned));
  EXPECT_EQ(fixed.at("startAt").as_int64(), utc_ms(2025, 12, 20, 0, 0));  // today (UTC-4) is the 18th
  EXPECT_EQ(fixed.at("tz").as_string(), "");
  EXPECT_EQ(fixed.at("tzOffset").as_int64(), -240);
  EXPECT_EQ(fixed.at("duration").as_int64(), 45);
  EXPECT_TRUE(fixed.at("link").is_null());
  EXPECT_EQ(fixed.at("access").as_string(), "public");
  EXPECT_FALSE(fixed.contains("ticket"));  // selling is not open
  // Public in a private community goes as members.
  x.d.update([](Store& s) {
    for (auto& c : s.communities)
      if (c.id == kOwned) c.is_public = false;
  });
  EXPECT_EQ(std::get<boost::json::object>(x.build(kOwned)).at("access").as_string(), "members");
}

TEST(EventSave, PastCheckAndEditOfAStartedEvent) {
  Tz t("UTC");
  Form x;
  x.open(kOwned);
  x.name("Papo");
  x.f().zone_mode = 0;
  x.f().day_offset = 0;
  // 00:20 now: 00:19 lies 60 s back with the seconds; the clock moves 30 s past the minute.
  x.d.advance(30s);
  x.f().start_minute = 20;  // 30 s ago
  EXPECT_TRUE(std::holds_alternative<boost::json::object>(x.build(kOwned)));
  x.f().start_minute = 19;  // 90 s ago
  EXPECT_EQ(json_of(x.build(kOwned)), "error: Escolha um horário que ainda não passou.");
  x.f().start_minute = 1440;
  EXPECT_EQ(json_of(x.build(kOwned)), "error: Escolha um horário que ainda não passou.");
  // An edit keeping a started event's start passes; moving it into the past does not.
  const int64_t start = utc_ms(2025, 12, 18, 23, 0);
  x.d.update([&](Store& s) {
    store::EventInfo e;
    e.id = "ev-old";
    e.community = kOwned;
    e.start_at = start;
    e.ends_at = start + 7'200'000;
    s.known_events["ev-old"] = e;
  });
  x.f().day_offset = -1;
  x.f().start_minute = 23 * 60;
  EXPECT_EQ(std::get<boost::json::object>(x.build(kOwned, "ev-old")).at("startAt").as_int64(), start);
  x.f().start_minute = 22 * 60;
  EXPECT_EQ(json_of(x.build(kOwned, "ev-old")), "error: Escolha um horário que ainda não passou.");
  {
    Tz ny("America/New_York");
    x.f().day_offset = 0;
    // No gap tonight in New York: the save goes through; a gap is covered by LocalInstant.
    x.f().start_minute = 23 * 60;
    EXPECT_TRUE(std::holds_alternative<boost::json::object>(x.build(kOwned)));
  }
}

TEST(EventSave, TicketKeyFollowsTheSellingTest) {
  Tz t("UTC");
  Form x;
  x.open(kOwned);
  x.name("Show");
  x.f().day_offset = 2;
  x.f().ticket = {1, 15, 30};
  x.f().room.reset();
  // Not selling: no message and no key, whatever the form holds.
  EXPECT_FALSE(std::get<boost::json::object>(x.build(kOwned)).contains("ticket"));
  x.sell(true);
  EXPECT_EQ(json_of(x.build(kOwned)), "error: Escolha uma sala para o evento com ingresso.");
  x.f().room = "c-0000000001/voz";
  x.f().price_cents = 5000;
  EXPECT_EQ(boost::json::serialize(std::get<boost::json::object>(x.build(kOwned)).at("ticket")),
            R"({"before":15,"after":30,"price_cents":5000})");
  x.f().ticket = {};
  EXPECT_TRUE(std::get<boost::json::object>(x.build(kOwned)).at("ticket").is_null());
  // An admin never sells.
  EXPECT_FALSE(ev::ticket_selling_open(x.d.store(), kAdmin));
  x.sell(false);
  EXPECT_FALSE(ev::ticket_selling_open(x.d.store(), kOwned));
}

TEST(EventFormView, ZoneChipsRoomsAndTicketSection) {
  Tz t("America/Sao_Paulo");
  Form x;
  x.sell(true);
  x.open(kOwned);
  EXPECT_TRUE(x.d.shows_text("Novo evento."));
  EXPECT_TRUE(x.d.shows_text("Seu fuso (GMT-3)"));
  for (const char* id : {"evf-tz-local", "evf-tz--120", "evf-tz--240", "evf-tz--300", "evf-tz-0"}) {
    EXPECT_TRUE(x.has(id)) << id;
  }
  EXPECT_FALSE(x.has("evf-tz--180"));
  EXPECT_TRUE(x.has("evf-kind-voice"));  // a room was chosen
  x.click("evf-room-none");
  EXPECT_FALSE(x.f().room);
  EXPECT_FALSE(x.has("evf-kind-voice"));
  // The ticket section: off, then on with the default window and price.
  x.scroll_down();
  EXPECT_TRUE(x.has("evf-tk-none"));
  EXPECT_FALSE(x.has("evf-tkb-15"));
  x.click("evf-tk-paid");
  EXPECT_EQ(x.f().ticket, (std::array<uint64_t, 3>{1, 15, 30}));
  x.scroll_down();
  EXPECT_TRUE(x.d.shows_text("Escolha uma sala para o evento com ingresso."));
  x.click("evf-tkb-60");
  x.click("evf-tk-paid");  // already on: the window stays
  EXPECT_EQ(x.f().ticket[1], 60u);
  x.click("evf-tk-none");
  x.scroll_down();
  x.click("evf-tk-paid");  // on again from off: 15 and 30
  EXPECT_EQ(x.f().ticket, (std::array<uint64_t, 3>{1, 15, 30}));
  // A refused save shows the message; any control clears it.
  x.name("Show");
  x.scroll_down();
  x.click("evf-save");
  EXPECT_EQ(x.d.shell_state().controls.event_form_error, "Escolha uma sala para o evento com ingresso.");
  EXPECT_EQ(x.d.sent_of("event:create"), 0u);
  x.scroll_down();
  x.click("evf-tka-60");
  EXPECT_FALSE(x.d.shell_state().controls.event_form_error);
}

TEST(EventFormView, SaveSendsOnlineAndKeepsTheFormOffline) {
  Tz t("UTC");
  Form x;
  x.open(kOwned);
  x.name("Papo");
  x.d.update([](Store& s) { s.on_gateway_closed(); });
  x.scroll_down();
  x.click("evf-save");
  EXPECT_EQ(x.d.sent_of("event:create"), 0u);
  EXPECT_EQ(x.f().title_input.read(x.d.app).text(), "Papo");
}

store::EventInfo event_at(std::string id, std::string community, int64_t start, int64_t length) {
  store::EventInfo e;
  e.id = std::move(id);
  e.community = std::move(community);
  e.title = "Papo " + e.id;
  e.start_at = start;
  e.ends_at = start + length;
  e.duration = length / 60'000;
  return e;
}

TEST(EventPageView, StatusActionsAndHostControls) {
  Tz t("UTC");
  Form x;
  const int64_t now = x.d.store().server_now_ms();
  const std::string room = "c-0000000001/voz";
  x.d.update([&](Store& s) {
    auto e = event_at("ev-p", kOwned, now + 3'600'000, 3'600'000);
    e.link_channel = room;
    e.going = 3;
    e.me = true;
    for (int i = 0; i < 7; ++i) e.faces.push_back({i == 2 ? std::string("u-demo") : "u-00" + std::to_string(i), "F", ""});
    s.known_events["ev-p"] = e;
  });
  x.open(kOwned, "ev-p");
  x.d.update([&](Store& s) { s.known_events["ev-p"].start_at = s.server_now_ms() + 3'600'000; });
  EXPECT_TRUE(x.d.shows_text("Começa em 1 h"));
  EXPECT_TRUE(x.d.shows_text("Você e mais 2 vão"));
  EXPECT_TRUE(x.has("evd-rsvp"));
  EXPECT_FALSE(x.has("evd-join"));
  int faces = 0;
  for (int i = 0; i < 7; ++i) faces += x.has("evd-face-u-00" + std::to_string(i));
  EXPECT_EQ(faces, 5);
  EXPECT_FALSE(x.has("evd-face-u-demo"));
  // Going off: the count drops and the frame goes out.
  x.click("evd-rsvp");
  EXPECT_EQ(x.d.store().known_events["ev-p"].going, 2u);
  EXPECT_FALSE(x.d.store().known_events["ev-p"].me);
  EXPECT_EQ(x.d.sent().back(), R"({"t":"event:rsvp","id":"c-0000000001","eid":"ev-p","going":false})");
  // Offline a going click changes nothing.
  x.d.update([](Store& s) { s.on_gateway_closed(); });
  x.click("evd-rsvp");
  EXPECT_FALSE(x.d.store().known_events["ev-p"].me);
  // The host row and the cancel confirmation.
  EXPECT_TRUE(x.has("evd-edit"));
  x.click("evd-cancel");
  EXPECT_TRUE(x.d.shows_text("Cancelar mesmo? Quem marcou Vou recebe um aviso."));
  x.click("evd-keep");
  EXPECT_TRUE(x.has("evd-cancel"));
  x.click("evd-cancel");
  x.open(kOwned, "ev-p");  // reopening starts without the confirmation
  EXPECT_TRUE(x.has("evd-cancel"));
  // Edit shows the form, Back the page.
  x.click("evd-edit");
  EXPECT_TRUE(x.d.shows_text("Editar evento."));
  x.scroll_down();
  x.click("evf-back");
  EXPECT_TRUE(x.has("evd-rsvp"));
  // Live with a room: the join button; an unknown event reads Terminou.
  x.d.update([&](Store& s) { s.known_events["ev-p"].start_at = now; });
  x.d.advance(1ms);
  EXPECT_TRUE(x.has("evd-join"));
  EXPECT_TRUE(x.d.shows_text("Ao vivo agora"));
  x.open(kOwned, "ev-none");
  EXPECT_TRUE(x.d.shows_text("Terminou"));
}

TEST(EventPageView, TicketButtonByRoleAndHolding) {
  Tz t("UTC");
  Form x;
  const int64_t now = x.d.store().server_now_ms();
  x.d.update([&](Store& s) {
    auto e = event_at("ev-t", "c-0000000004", now - 60'000, 3'600'000);  // live, a plain member's community
    e.link_channel = "c-0000000004/voz";
    e.ticket = store::EventTicket{15, 0};
    e.price_cents = 1500;
    s.known_events["ev-t"] = e;
    s.account_io.market.on = true;
  });
  x.open("c-0000000004", "ev-t");
  EXPECT_TRUE(x.has("pg-ticket-ev-t"));
  EXPECT_FALSE(x.has("evd-join"));
  EXPECT_TRUE(x.d.shows_text("Ingresso para o ao vivo: a sala abre 15 min antes e fecha no fim."));
  x.click("pg-ticket-ev-t");
  EXPECT_EQ(x.d.sent().back(), R"({"t":"fanu:checkout","kind":"event_ticket","ref":"ev-t"})");
  const size_t sent = x.d.sent().size();
  x.click("pg-ticket-ev-t");  // dimmed while pending
  EXPECT_EQ(x.d.sent().size(), sent);
  x.d.update([](Store& s) {
    s.account_io.market.busy.reset();
    s.account_io.market.entitlements.push_back({"event_ticket", "ev-t", 0});
  });
  EXPECT_TRUE(x.has("evd-join"));
  EXPECT_TRUE(x.d.shows_text("Ingresso para o ao vivo: a sala abre 15 min antes e fecha no fim. Você tem ingresso."));
  // A moderator needs no ticket.
  x.d.update([&](Store& s) {
    auto e = s.known_events["ev-t"];
    e.id = "ev-m";
    e.community = "c-0000000003";
    s.known_events["ev-m"] = e;
  });
  x.open("c-0000000003", "ev-m");
  EXPECT_FALSE(x.has("pg-ticket-ev-m"));
  EXPECT_FALSE(x.has("evd-edit"));  // moderators do not manage events
}

TEST(EventModalView, ACreatedEventMovesOnlyAModalWithoutId) {
  Tz t("UTC");
  Form x;
  const int64_t now = x.d.store().server_now_ms();
  x.d.update([&](Store& s) { s.known_events["ev-a"] = event_at("ev-a", kOwned, now + 7'200'000, 3'600'000); });
  x.open(kOwned, "ev-a");
  x.d.update([](Store& s) { s.created_event = "ev-b"; });
  x.d.advance(16ms);
  EXPECT_EQ(*x.d.shell_state().modal, Modal(Modal::Event{kOwned, "ev-a"}));
  EXPECT_TRUE(x.d.store().created_event);
  x.open(kOwned);  // the opening clears the stale confirmation
  x.d.update([&](Store& s) {
    s.known_events["ev-b"] = event_at("ev-b", kOwned, now + 7'200'000, 3'600'000);
    s.created_event = "ev-b";
  });
  x.d.advance(16ms);
  EXPECT_EQ(*x.d.shell_state().modal, Modal(Modal::Event{kOwned, "ev-b"}));
  EXPECT_FALSE(x.d.store().created_event);
}

TEST(EventsTab, RowsOrderPillsAndScheduling) {
  Tz t("UTC");
  Form x;
  const int64_t now = x.d.store().server_now_ms();
  x.d.update([&](Store& s) {
    for (auto it = s.known_events.begin(); it != s.known_events.end();) {
      const bool mine = it->second.community == kOwned || it->second.community == "c-0000000003";
      it = mine ? s.known_events.erase(it) : std::next(it);
    }
  });
  Shell& sh = x.d.shell_state();
  auto block = [&]() {
    std::optional<gui::AnyElement> out;
    x.d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { out = ev::CommunityEventsTab(s, kOwned, x.d.window->window(), cx); });
    return out.has_value();
  };
  (void)sh;
  EXPECT_TRUE(block());  // the owner may schedule: the header and the button
  EXPECT_FALSE([&] {
    std::optional<gui::AnyElement> out;
    x.d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      out = ev::CommunityEventsTab(s, "c-0000000003", x.d.window->window(), cx);  // a moderator, no events
    });
    return out.has_value();
  }());
  x.d.update([&](Store& s) {
    for (int i = 0; i < 5; ++i) {
      auto e = event_at("ev-" + std::to_string(i), kOwned, now + (i + 1) * 3'600'000, 3'600'000);
      e.featured = i == 3;
      s.known_events[e.id] = e;
    }
    s.known_events["ev-done"] = event_at("ev-done", kOwned, now - 3'600'000, 3'600'000);  // ends now
  });
  const auto up = x.d.store().community_upcoming_events(kOwned, now);
  ASSERT_GE(up.size(), 3u);
  EXPECT_EQ(up[0].id, "ev-3");
  EXPECT_EQ(up[1].id, "ev-0");
  EXPECT_EQ(up[2].id, "ev-1");
  for (const auto& e : up) EXPECT_NE(e.id, "ev-done");
}

}  // namespace
}  // namespace zuna
