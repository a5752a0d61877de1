// The event modal's shots: the new-event form (plain and with the ticket section of a selling
// owner), the event page upcoming, live, with a ticket to buy, with the host controls and with
// the cancel confirmation, the community's events block in the sidebar, and the ads modal's
// campaign cards in each state and payment state.
#include <boost/json.hpp>

#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

// The demo user has the host's controls in this community, so the form, host and cancel shots use
// it. kMember is for the pages seen as someone who attends.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kMember = "c-0000000004";

// The community's events block in its column: the event's row, or the new-event button.
void open_event(demo::Demo& d, const std::string& community, std::optional<std::string> event) {
  // The community has to be entered first, because the event rows and new-event buttons clicked
  // below belong to its column.
  paths::enter(d, community, community + "/geral");
  // The row's id is "ev-" plus the event's id, so event "ev-shot" is clicked as "ev-ev-shot". The
  // event must already be in the store, which is why callers run put_event before this.
  if (event) {
    paths::click(d, "ev-" + *event);
  } else if (!paths::click(d, "ev-add")) {
    // Reached only when the click on "ev-add" reports failure, so the form opens from whichever of
    // the two buttons the column shows.
    paths::click(d, "ev-schedule");
  }
}

// Fills in the plain "event modal is open" check only when the shot brought none. A shot that
// passes its own check keeps it, and that check has to cover the modal too.
Shot event_shot(Shot shot) {
  if (!shot.opened) shot.opened = paths::modal("event");
  return beside_ci(std::move(shot));
}

// The owner sells tickets: the server's purchases state has the marketplace, creator mode and
// payouts on.
void selling(demo::Demo& d) {
  d.update([](Store& s) {
    s.handle_frame(boost::json::parse(R"({"t":"fanu:state","on":true,"creator":{"on":true,"payouts":true}})"));
  });
}

// `e` as the server's event record carries it.
boost::json::object event_json(const store::EventInfo& e) {
  // The inverse of the store's parsing: put_event builds an EventInfo, and only what is copied
  // here reaches the store. A field newly set for a shot has to be written here as well, or it is
  // silently lost.
  boost::json::array faces;
  for (const auto& f : e.faces) faces.push_back({{"id", f.id}, {"name", f.name}, {"photo", f.photo}});
  // The link object is sent even when empty; its two keys appear only when their optionals are
  // set.
  boost::json::object link;
  if (e.link_kind) link["kind"] = *e.link_kind;
  if (e.link_channel) link["channel"] = *e.link_channel;
  boost::json::object o{{"id", e.id},
                        {"community", e.community},
                        {"title", e.title},
                        {"description", e.description},
                        {"cover", e.cover},
                        {"startAt", e.start_at},
                        {"endsAt", e.ends_at},
                        {"duration", e.duration},
                        {"tz", e.tz},
                        {"tzOffset", e.tz_offset},
                        {"link", std::move(link)},
                        {"access", e.is_public ? "public" : "members"},
                        {"featured", e.featured},
                        {"going", e.going},
                        {"me", e.me},
                        {"faces", std::move(faces)}};
  // The price travels inside the ticket, so an event with price_cents but no ticket is sent
  // without a price.
  if (e.ticket) {
    boost::json::object t{{"before", e.ticket->before}, {"after", e.ticket->after}};
    if (e.price_cents) t["price_cents"] = *e.price_cents;
    o["ticket"] = std::move(t);
  }
  return o;
}

// The server's record of an event of `community` starting `in_ms` from now, an hour and a half
// long, in its last voice room, with people going.
void put_event(demo::Demo& d, const std::string& id, const std::string& community, int64_t in_ms,
               const std::function<void(store::EventInfo&)>& more = {}) {
  d.update([&](Store& s) {
    store::EventInfo e;
    e.id = id;
    e.community = community;
    e.title = "Roda de forró e código";
    e.description = "Uma hora de conversa sobre projetos pequenos, depois música na sala. Traga o seu.";
    e.cover = "cover-05";
    // Taken from the store's own server clock, so "upcoming" and "live" hold whenever the shots
    // run. With in_ms at -20 minutes, the event began 20 minutes ago and has 70 of its 90 minutes
    // left.
    e.start_at = s.server_now_ms() + in_ms;
    e.duration = 90;
    // Worked out here from the start and the 90 minutes, 5,400,000 ms. A `more` that changes
    // start_at or duration must set ends_at too, since nothing recomputes it afterwards.
    e.ends_at = e.start_at + 90 * 60'000;
    e.tz_offset = -180;
    if (const auto* c = s.community(community)) {
      // There is no break, so each later voice channel overwrites the one before and the last one
      // stays. With no voice channel, or an unknown community, link_channel stays unset and the
      // frame carries no channel.
      for (const auto& cat : c->categories)
        for (const auto& ch : cat.channels)
          if (ch.voice) e.link_channel = ch.id;
    }
    e.link_kind = "voice";
    e.is_public = true;
    e.going = 6;
    if (const auto* c = s.community(community)) {
      // Skips the first member and stops at six faces, the same number as `going`. A community of
      // four members gives three faces while `going` still says 6. Names and photos are left
      // empty, so only the ids are sent.
      for (size_t i = 1; i < c->members.size() && e.faces.size() < 6; ++i) e.faces.push_back({c->members[i], "", ""});
    }
    // Runs after all the defaults so that a shot can override any of them, and before the frame is
    // built so that the changes are sent.
    if (more) more(e);
    // The frame's own "id" is the community's; the event's id is inside the "event" record.
    s.handle_frame(boost::json::object{{"t", "event"}, {"id", community}, {"event", event_json(e)}});
  });
}

// An empty `pay` means a campaign without an order, and campaign_json then leaves the "order" key
// out.
store::AdCampaign ad(std::string id, std::string name, std::string state, bool paid, std::string pay) {
  store::AdCampaign c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.state = std::move(state);
  c.paid = paid;
  c.destKind = "community";
  c.destName = "Devs do Nordeste";
  // Fixed times, unlike put_event's, so the campaign's period is the same on each run. The end is
  // seven days later, 604,800,000 ms.
  c.startAt = 1'766'102'400'000;
  c.endAt = c.startAt + 7 * 86'400'000;
  if (!pay.empty()) {
    store::AdOrder o;
    o.state = std::move(pay);
    o.amount = 8400;
    // Only a captured payment gets a receipt and can be refunded; an "expired" order keeps just
    // its state and amount.
    if (o.state == "captured") {
      o.receipt = "https://pay.example/r/1";
      o.refundable = true;
    }
    c.order = o;
  }
  return c;
}

// `c` as the server's campaign record carries it.
boost::json::object campaign_json(const store::AdCampaign& c) {
  // A campaign without a destination name is sent with an empty string, not without the key.
  boost::json::object o{{"id", c.id},         {"name", c.name},       {"state", c.state},
                        {"paid", c.paid},     {"destKind", c.destKind}, {"destName", c.destName.value_or("")},
                        {"startAt", c.startAt}, {"endAt", c.endAt}};
  if (c.order) {
    boost::json::object order{{"state", c.order->state},       {"amount", c.order->amount},
                              {"days", c.order->days},         {"centsPerDay", c.order->centsPerDay},
                              {"refundable", c.order->refundable}};
    if (c.order->receipt) order["receipt"] = *c.order->receipt;
    o["order"] = std::move(order);
  }
  return o;
}

// The rail's Ads tile with `c` the one campaign the server lists, then its report button and
// the server's report of a week of numbers, some withheld.
void report_shot(demo::Demo& d, const store::AdCampaign& c, int64_t charged) {
  // The modal is opened before the listing is handed over, so the listing below is the last one
  // applied when the report button is looked for.
  paths::click(d, "rail-ads", 600ms);
  d.update([&](Store& s) {
    s.handle_frame(boost::json::object{{"t", "ad:list"}, {"serving", true}, {"selfServe", true}, {"staff", false},
                                       {"list", boost::json::array{campaign_json(c)}}});
  });
  // Gives the modal time to draw the new list, since the button clicked next exists only once the
  // campaign's card is there.
  d.advance(200ms);
  paths::click(d, "ads-rep-" + c.id);
  boost::json::array days;
  // Withheld numbers are missing keys, not zeros. The rows carry 600, none, 780, 870 and 960
  // impressions, and only the last has clicks.
  for (int i = 0; i < 5; ++i) {
    // The day index is widened before multiplying; as a plain int the product would overflow from
    // index 25 on.
    boost::json::object row{{"day", 1'765'670'400'000 + int64_t{i} * 86'400'000}};
    if (i != 1) row["impressions"] = 600 + 90 * i;
    if (i == 4) row["clicks"] = 61;
    days.push_back(std::move(row));
  }
  // The numbers agree with each other: the placements' 3,100 and 1,110 impressions add up to the
  // total of 4,210, and five days at 2,000 give the notional 10,000. Keep them in step when
  // changing one.
  boost::json::object report{
      {"t", "ad:report"},
      {"id", c.id},
      {"campaign", campaign_json(c)},
      {"min", 50},
      {"totals", {{"impressions", 4'210}, {"reach", 2'980}, {"ctr", 2.4}}},
      {"days", std::move(days)},
      {"placements", boost::json::array{{{"placement", "explore"}, {"impressions", 3'100}, {"clicks", 72}},
                                        {{"placement", "feed"}, {"impressions", 1'110}}}},
      {"estimate", {{"daysLive", 5}, {"budgetDaily", 2000}, {"notional", 10'000}}},
      {"money", {{"charged", charged}, {"billing", c.paid}}}};
  d.update([&](Store& s) { s.handle_frame(report); });
}

// The ads modal on the report page.
std::function<std::string(demo::Demo&)> report_open(std::string also) {
  // The check runs long after this function has returned, so the closure owns its text. An empty
  // string means success; the text is looked for only once the modal and its metrics are there.
  return [also = std::move(also)](demo::Demo& d) {
    std::string missing = paths::modal("ads", "ads-metrics")(d);
    return missing.empty() ? paths::shows_text(also)(d) : missing;
  };
}

}  // namespace

void add_events_shots(ShotList& list) {
  list.push_back(event_shot({"event-form-new", [](demo::Demo& d) { open_event(d, kOwned, std::nullopt); }}));
  // The paid-ticket chip of a selling owner's form, then the wheel down to its section.
  list.push_back(event_shot({"event-form-ticketed", [](demo::Demo& d) {
                               // The selling state goes in before the form opens, so the form is
                               // built with the ticket choice available.
                               selling(d);
                               open_event(d, kOwned, std::nullopt);
                               paths::reveal(d, "ev-modal", "evf-tk-paid");
                               paths::click(d, "evf-tk-paid");
                               // Picking the paid chip changes the form, so it is drawn again
                               // before the wheel moves; otherwise the scroll would work from the
                               // layout without the ticket section.
                               d.window->draw_if_needed();
                               d.window->scroll("ev-modal", {0, 900});
                             }, 900ms, {}, paths::modal("event", "evf-tkb-15")}));
  list.push_back(event_shot({"event-page-upcoming", [](demo::Demo& d) {
                    put_event(d, "ev-shot", kMember, 9 * 60'000, [](store::EventInfo& e) { e.featured = true; });
                    open_event(d, kMember, "ev-shot");
                  }, 900ms, {}, [](demo::Demo& d) {
                    std::string missing = paths::modal("event", "evd-rsvp")(d);
                    // The RSVP button alone would not tell this event from another one, so the
                    // featured label is checked too.
                    if (missing.empty() && !d.shows_text("Em destaque")) missing = "not the featured event";
                    return missing;
                  }}));
  list.push_back(event_shot({"event-page-live", [](demo::Demo& d) {
                    put_event(d, "ev-shot", kMember, -20 * 60'000, [](store::EventInfo& e) { e.me = true; });
                    open_event(d, kMember, "ev-shot");
                  }, 900ms, {}, [](demo::Demo& d) {
                    std::string missing = paths::modal("event", "evd-status")(d);
                    if (missing.empty() && !d.shows_text("Ao vivo agora")) missing = "the event is not live";
                    return missing;
                  }}));
  list.push_back(event_shot({"event-page-no-ticket", [](demo::Demo& d) {
                    paths::market_state(d, R"({"on":true})");
                    put_event(d, "ev-shot", kMember, -5 * 60'000, [](store::EventInfo& e) {
                      e.ticket = store::EventTicket{15, 30};
                      e.price_cents = 2000;
                      // Replaces the default "voice" kind, while the link keeps the voice room
                      // put_event found.
                      e.link_kind = "live";
                    });
                    open_event(d, kMember, "ev-shot");
                  }, 900ms, {}, paths::modal("event", "pg-ticket-ev-shot")}));
  list.push_back(event_shot({"event-page-host", [](demo::Demo& d) {
                    // 26 hours ahead puts the start beyond a full day, and the offset differs from
                    // put_event's default of -180.
                    put_event(d, "ev-shot", kOwned, 26 * 3'600'000, [](store::EventInfo& e) { e.tz_offset = 60; });
                    open_event(d, kOwned, "ev-shot");
                  }, 900ms, {}, paths::modal("event", "evd-cancel")}));
  // The host's cancel button asks first.
  list.push_back(event_shot({"event-page-cancel", [](demo::Demo& d) {
                               put_event(d, "ev-shot", kOwned, 3 * 3'600'000);
                               open_event(d, kOwned, "ev-shot");
                               paths::click(d, "evd-cancel");
                             }, 900ms, {}, paths::modal("event", "evd-confirm")}));
  list.push_back(beside_ci({"events-tab", [](demo::Demo& d) {
                    // One event already running and one nine minutes away, with different ids so
                    // that both keep a row in the block. Neither is opened: the shot is of the
                    // column itself.
                    put_event(d, "ev-shot-a", kOwned, -10 * 60'000);
                    put_event(d, "ev-shot-b", kOwned, 9 * 60'000, [](store::EventInfo& e) {
                      e.featured = true;
                      e.title = "Papo de sexta";
                      e.cover = "";
                    });
                    paths::enter(d, kOwned, std::string(kOwned) + "/geral");
                  }, std::chrono::milliseconds(900), {}, paths::shows_all({"ev-tab", "ev-ev-shot-a", "ev-ev-shot-b"})}));
  list.push_back(beside_ci({"ads-report-paid", [](demo::Demo& d) {
                              auto c = ad("ad-1", "Meetup de verão", "running", true, "captured");
                              // 1,200 a day for 7 days makes the 8,400 that ad() sets as the
                              // order's amount and that is passed as charged.
                              c.order->centsPerDay = 1200;
                              c.order->days = 7;
                              report_shot(d, c, 8400);
                            }, 900ms, {}, report_open("Meetup de verão")}));
  list.push_back(beside_ci({"ads-report-unpaid", [](demo::Demo& d) {
                              report_shot(d, ad("ad-2", "Forró na praça", "running", false, ""), 0);
                            }, 900ms, {}, report_open("Forró na praça")}));
  // The rail's Ads tile, then the campaigns the server lists.
  list.push_back(beside_ci({"ads-list", [](demo::Demo& d) {
                    paths::click(d, "rail-ads");
                    // The counts, creatives and refusal reason are added to the JSON by hand,
                    // because campaign_json does not write them.
                    auto running = campaign_json(ad("ad-1", "Meetup de verão", "running", true, "captured"));
                    running["impressions"] = 12'430;
                    running["clicks"] = 318;
                    running["creatives"] = boost::json::array{boost::json::object{
                        {"id", "cr-1"}, {"image", "cover-05"}, {"w", 1600}, {"h", 900}, {"title", "Venha"}, {"text", ""}, {"cta", "join"}}};
                    auto rejected = campaign_json(ad("ad-2", "Forró na praça", "rejected", false, ""));
                    rejected["reason"] = "image";
                    const boost::json::array campaigns{running, rejected,
                                                       campaign_json(ad("ad-3", "Roda de leitura", "payment", true, "expired")),
                                                       campaign_json(ad("ad-4", "", "draft", false, ""))};
                    d.update([&](Store& s) {
                      s.handle_frame(boost::json::object{{"t", "ad:list"}, {"serving", true}, {"selfServe", true}, {"staff", false},
                                                         {"weekly", 15000}, {"threshold", 2000}, {"list", campaigns}});
                    });
                  }, std::chrono::milliseconds(900), {}, paths::modal("ads", "ads-rep-ad-1")}));
}

}  // namespace zuna::shots
