// The explore page through the shell root on the demo store: the grid columns, the join state
// and access tables, the search field's filter requests and the join button beside the card's
// own click.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include <boost/json.hpp>

#include "zuna-app/src/comunidade/settings_change.hpp"
#include "zuna-app/src/explorar/country_picker.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/explorar/labels.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// Draws any pending change first, so the answer is for the present state and not for an earlier
// frame. An element counts as present when the window has bounds for its id.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// Fills only the id, name and access, so a test that needs a country, a count or an event sets it
// on the result. The name is built from e.id because the parameter has been moved from by then.
records::RelayCommunity entry(std::string id, std::string access) {
  records::RelayCommunity e;
  e.id = std::move(id);
  e.name = "Comunidade " + e.id;
  e.access = std::move(access);
  return e;
}

TEST(ExplorePage, ColumnsAndJoinStates) {
  // One column is the floor: 100 still gives 1, not 0.
  EXPECT_EQ(explorar::explore_columns(1600), 3u);
  EXPECT_EQ(explorar::explore_columns(700), 1u);
  EXPECT_EQ(explorar::explore_columns(100), 1u);
  Demo d;
  // The store's own list of sent requests counts as well as the entry's flag, so the row with id
  // "pending" expects state 3 although its requested flag is false.
  d.update([](Store& s) { s.frames.join_requests = {"pending"}; });
  struct Case {
    const char* access;
    bool joined, requested;
    const char* id;
    // As the table uses them: 0 joined, 1 free to join, 2 must ask, 3 already asked, 4 by
    // invitation, 5 paid.
    uint8_t state;
  };
  // An empty or unknown access reads as open, and joined wins over the access mode: the last row
  // is paid, yet expects 0.
  const Case cases[] = {
      {"", false, false, "a", 1},        {"open", false, false, "a", 1},    {"request", false, false, "a", 2},
      {"request", false, true, "a", 3},  {"request", false, false, "pending", 3},
      {"invite", false, false, "a", 4},  {"paid", false, false, "a", 5},    {"weird", false, false, "a", 1},
      {"paid", true, false, "a", 0},
  };
  for (const auto& c : cases) {
    auto e = entry(c.id, c.access);
    e.joined = c.joined;
    e.requested = c.requested;
    EXPECT_EQ(explorar::join_state(d.store(), e), c.state) << c.access << " " << c.id;
  }
}

// Dereferences the search field without a check, so the callers open the explore page first. The
// text is set before the change event is emitted, so a listener that reads the field finds the new
// text.
void type_search(Demo& d, const std::string& text) {
  const auto& input = *d.shell_state().pages.explore_search;
  input.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_text(text, cx);
    cx.emit(gui::TextInputChange{});
  });
  d.pump();
}

TEST(ExplorePage, TheSearchSendsOnlyChangedFiltersCutTo40Characters) {
  Demo d;
  d.update([](Store& s) { s.place = place::Explore{}; });
  d.advance(600ms);
  ASSERT_TRUE(has(d, "explore"));
  // Counted after the page has opened, so requests sent while opening don't matter. Each ++n below
  // raises the expected total by the one request that step should cause.
  size_t n = d.sent_of("directory");
  type_search(d, "forro");
  EXPECT_EQ(d.sent_of("directory"), ++n);
  // Both inputs reduce to the filter already in force, "forro", so the total must stay where the
  // first search left it.
  type_search(d, "forro  ");
  type_search(d, "FORRO");
  EXPECT_EQ(d.sent_of("directory"), n) << "trailing spaces and case changes send nothing";
  type_search(d, std::string(41, 'a'));
  EXPECT_EQ(d.sent_of("directory"), ++n);
  // The quotes on both sides make the length exact: a text of 41 letters sent uncut would not
  // contain a quote, 40 letters and a quote.
  EXPECT_NE(d.sent().back().find("\"" + std::string(40, 'a') + "\""), std::string::npos) << d.sent().back();
}

TEST(ExplorePage, TheJoinButtonJoinsWithoutOpeningThePreview) {
  Demo d;
  d.update([](Store& s) {
    s.official_ids.reset();  // no official row: the discovered cards sit in the window
    s.frames.directory = {entry("nova", "open"), entry("clube", "request")};
    s.frames.directory_loaded = true;
    s.place = place::Explore{};
  });
  d.advance(1200ms);
  ASSERT_TRUE(has(d, "xb-nova"));
  ASSERT_TRUE(has(d, "xb-clube"));
  EXPECT_TRUE(d.shows_text("Pedir para entrar"));
  // Joins are compared with this starting count, so only what the click adds is measured.
  const size_t joins = d.sent_of("community:join");
  d.window->click("xb-nova");
  d.pump();
  EXPECT_EQ(d.sent_of("community:join"), joins + 1);
  EXPECT_FALSE(d.shell_state().modal.has_value()) << "the button's click does not reach the card";
  const auto card = d.window->bounds_of("x-card-clube");
  // A point 20 in from the card's corner hits the card itself and not its button, so this click
  // should open the preview that the button's click did not.
  d.window->click(gui::Point{card.origin.x + 20, card.origin.y + 20});
  d.pump();
  ASSERT_TRUE(d.shell_state().modal.has_value());
  // as returns a pointer that is null when the modal is of another kind, so this checks which
  // modal opened and not just that one did.
  EXPECT_NE(d.shell_state().modal->as<Modal::CommunityPreview>(), nullptr);
}

TEST(ExplorePage, AFilterWithNoResultSaysSoAndHidesMyCommunities) {
  Demo d;
  d.update([](Store& s) {
    s.place = place::Explore{};
    // A filter is in force and the loaded directory is empty: together they bring up the notice,
    // while the filter alone is what the own communities depend on when it is emptied below.
    s.set_explore_filter("zzzz", std::nullopt, std::nullopt);
    s.frames.directory.clear();
    s.frames.directory_loaded = true;
  });
  d.advance(1200ms);
  EXPECT_TRUE(has(d, "xp-nothing"));
  EXPECT_FALSE(has(d, "xp-mine"));
  d.update([](Store& s) { s.set_explore_filter("", std::nullopt, std::nullopt); });
  d.advance(300ms);
  EXPECT_TRUE(has(d, "xp-mine"));
}

// Draws before the click so the id is looked up in the current layout, then handles what the click
// caused and draws again so the next step sees the outcome.
void click(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  d.window->click(id);
  d.pump();
  d.window->draw_if_needed();
}

// Opens the explore page and lets 600 ms of demo time pass. Tests that need particular directory
// data put it in the store before calling this.
Demo& on_explore(Demo& d) {
  d.update([](Store& s) { s.place = place::Explore{}; });
  d.advance(600ms);
  return d;
}

TEST(ExploreCountryPicker, ChoosingACountryFiltersOnceAndClearFiltersResetsAll) {
  Demo d;
  on_explore(d);
  EXPECT_FALSE(has(d, "xp-clear")) << "no filter yet";
  click(d, "xp-country");
  ASSERT_TRUE(has(d, "xpc-list"));
  EXPECT_TRUE(has(d, "xpc-all"));
  EXPECT_TRUE(has(d, "xpc-NG")) << "the last of the forty";
  // Rows take the list's width, so the check mark sits at the far end, clear of the label.
  EXPECT_EQ(d.window->bounds("xpc-picker")->size.width, 240.f);
  EXPECT_GT(d.window->bounds("xpc-all")->size.width, 220.f);
  size_t n = d.sent_of("directory");
  click(d, "xpc-PT");
  EXPECT_FALSE(has(d, "xpc-list")) << "a choice closes the picker";
  EXPECT_EQ(d.store().frames.directory_country, std::optional<std::string>("PT"));
  EXPECT_EQ(d.sent_of("directory"), ++n);
  EXPECT_NE(d.sent().back().find("\"country\":\"PT\""), std::string::npos) << d.sent().back();
  EXPECT_TRUE(d.shows_text("Portugal"));
  // The earlier choice closed the picker, so it has to be opened again before the same row can be
  // clicked.
  click(d, "xp-country");
  click(d, "xpc-PT");
  EXPECT_EQ(d.sent_of("directory"), n) << "the same country again changes nothing";

  type_search(d, "forro");
  // With the typed text and the topic set here, the reset below has more than the country to
  // clear. The count is taken afterwards, so it covers the reset alone.
  d.update([](Store& s) { s.set_explore_filter(std::nullopt, std::optional<std::string>("music"), std::nullopt); });
  n = d.sent_of("directory");
  // Leaves the picker open on purpose, so that clearing the filters also has to close it.
  click(d, "xp-country");
  click(d, "xp-clear");
  EXPECT_EQ(d.sent_of("directory"), n + 1) << "one request for the whole reset";
  EXPECT_EQ(d.store().frames.directory_q, "");
  EXPECT_FALSE(d.store().frames.directory_topic);
  EXPECT_FALSE(d.store().frames.directory_country);
  // The field keeps its own text apart from the store's filter, so both are checked; otherwise
  // "forro" could stay visible with no filter in force.
  EXPECT_EQ(d.shell_state().pages.explore_search->read(d.app).text(), "");
  EXPECT_EQ(d.shell_state().pages.country_picker, 0) << "clearing closes the picker";
  EXPECT_FALSE(has(d, "xp-clear"));
  EXPECT_TRUE(d.shows_text("Todos os países"));

  click(d, "xpt-music");
  ASSERT_EQ(d.store().frames.directory_topic, std::optional<std::string>("music"));
  click(d, "xpt-all");
  EXPECT_FALSE(d.store().frames.directory_topic) << "all topics clears the topic";
}

// One value in the page state says which picker is open, with 0 for none, so two can't be open
// together. The steps take it from explore to settings, back to explore and then to 0.
TEST(ExploreCountryPicker, BothPlacesShareOneOpenValue) {
  Demo d;
  on_explore(d);
  click(d, "xp-country");
  EXPECT_EQ(d.shell_state().pages.country_picker, explorar::kExplorePicker);
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) {
    explorar::toggle_country_picker(sh, explorar::kSettingsPicker);
    cx.notify();
  });
  EXPECT_FALSE(has(d, "xpc-list")) << "the settings picker's value hides the explore one";
  // The value still names the settings picker, so this click switches to the explore one instead
  // of closing. Only the next click, on a picker that is already open, returns the value to 0.
  click(d, "xp-country");
  EXPECT_EQ(d.shell_state().pages.country_picker, explorar::kExplorePicker);
  EXPECT_TRUE(has(d, "xpc-list"));
  click(d, "xp-country");
  EXPECT_EQ(d.shell_state().pages.country_picker, 0);
}

TEST(ExploreCountryPicker, TheSettingsChoiceSavesTheCountryWithTheSavedMark) {
  Demo d;
  // A copy, not a reference, so the id stays valid whatever the updates below do to the list.
  const std::string id = d.store().communities.back().id;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.pages.country_picker = explorar::kSettingsPicker;
    explorar::pick_country(sh, cx, "AR", explorar::kSettingsPicker, id);
  });
  EXPECT_EQ(d.shell_state().pages.country_picker, 0);
  ASSERT_EQ(d.sent_of("community:update"), 1u);
  const auto sent = boost::json::parse(d.sent().back()).as_object();
  EXPECT_EQ(sent.at("id").as_string(), id);
  // Compares the whole patch, so a change of country must not carry other fields along.
  EXPECT_EQ(sent.at("patch"), (boost::json::object{{"country", "AR"}}));
  EXPECT_TRUE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));
  d.advance(1800ms);
  EXPECT_FALSE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));

  // No community open, or the explore-only all row: the picker closes and nothing is sent.
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    explorar::pick_country(sh, cx, "AR", explorar::kSettingsPicker, std::nullopt);
    explorar::pick_country(sh, cx, std::nullopt, explorar::kSettingsPicker, id);
  });
  // The total is still the 1 from the first choice, so neither of the two calls sent anything.
  EXPECT_EQ(d.sent_of("community:update"), 1u);
}

TEST(ExploreCountryPicker, AChangeThatCannotBeSentShowsNoSavedMark) {
  Demo d({.welcome = false});
  // Starts as true so that the false expected below can only come from the call's own result.
  bool sent = true;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sent = explorar::save_community_field(sh, cx, "c1", boost::json::object{{"topic", "games"}});
  });
  EXPECT_FALSE(sent);
  EXPECT_EQ(d.sent_of("community:update"), 0u);
  EXPECT_FALSE(comunidade::shows_saved_mark(d.shell_state(), d.app.now()));
}

// The steps lie at 16 and 34 characters: up to 16 gives the largest size, 17 to 34 the middle one,
// and 35 or more the smallest.
TEST(ExploreCards, NameSizesCountCharactersNotBytes) {
  const struct {
    std::string name;
    explorar::NameSize size;
  } cases[] = {
      {std::string(16, 'a'), {30, 36}}, {std::string(17, 'a'), {27, 32}}, {std::string(34, 'a'), {27, 32}},
      {std::string(35, 'a'), {24, 29}}, {std::string(15, 'a') + "é", {30, 36}},  // 17 bytes, 16 characters
  };
  for (const auto& c : cases) EXPECT_EQ(explorar::name_size(c.name), c.size) << c.name;
}

TEST(ExploreCards, CategoryLineAndStatLabels) {
  using texts::Lang;
  records::RelayCommunity e;
  EXPECT_EQ(explorar::category_and_country_line(e, Lang::pt), "Brasil") << "no country reads as BR";
  e.topic = "tech";
  e.country = "PT";
  EXPECT_EQ(explorar::category_and_country_line(e, Lang::en), "Tech · Portugal");
  // An unknown country drops out together with its separator, leaving the topic alone. With the
  // topic unknown too, the line is empty.
  e.country = "XX";
  EXPECT_EQ(explorar::category_and_country_line(e, Lang::pt), "Tecnologia");
  e.topic = "nope";
  EXPECT_EQ(explorar::category_and_country_line(e, Lang::pt), "");

  EXPECT_TRUE(explorar::live_calls_label(e, Lang::pt).empty());
  // With no memberCount set, the length of the member list is used: one entry gives "1 membro".
  // Once memberCount is 1234 it wins over that list.
  e.members = {"a"};
  EXPECT_EQ(explorar::live_calls_label(e, Lang::pt), std::vector<std::string>{"1 membro"});
  e.memberCount = 1234;
  // Zero online adds no label, so the calls come second in the list. With 1500 online below, that
  // label takes index 1 instead.
  e.online = 0;
  e.calls = 2;
  EXPECT_EQ(explorar::live_calls_label(e, Lang::en), (std::vector<std::string>{"1,234 members", "2 calls live"}));
  e.online = 1500;
  // Thousands are grouped by language: a dot in Portuguese here, a comma in English above.
  EXPECT_EQ(explorar::live_calls_label(e, Lang::pt)[1], "1.500 online");

  EXPECT_EQ(explorar::members_label(std::nullopt, Lang::pt), std::nullopt);
  // Zero is treated like an unknown count and gives no label at all, not "0 membros".
  EXPECT_EQ(explorar::members_label(0, Lang::pt), std::nullopt);
  EXPECT_EQ(explorar::members_label(1, Lang::en), "1 member");
  // Unlike the live label above, this one does not group thousands.
  EXPECT_EQ(explorar::members_label(1234, Lang::pt), "1234 membros");
}

TEST(ExploreCards, OfficialRowShowsUntilAFilterIsSetAndOpenCardsJoin) {
  Demo d;
  d.update([](Store& s) {
    // Neither official community is announced as mine.
    std::erase_if(s.communities, [](const store::Community& c) { return c.id == "builders" || c.id == "tavro"; });
    // An empty set is not the same as no set: the other tests reset this to drop the official row,
    // while an empty one keeps the row and says none of them is mine.
    s.official_ids = std::set<std::string>{};
    s.official_counts["builders"] = 1;
  });
  on_explore(d);
  ASSERT_TRUE(has(d, "xp-official"));
  EXPECT_TRUE(d.shows_text("Comece por aqui."));
  EXPECT_TRUE(d.shows_text("1 membro"));
  const size_t joins = d.sent_of("community:join");
  click(d, "x-card-builders");
  EXPECT_EQ(d.sent_of("community:join"), joins + 1) << "an official card joins at once";
  EXPECT_FALSE(d.shell_state().modal.has_value());
  d.update([](Store& s) { s.set_explore_filter("x", std::nullopt, std::nullopt); });
  d.advance(100ms);
  EXPECT_FALSE(has(d, "xp-official"));
}

TEST(ExploreCards, TheFirstOwnCardSpansTwoColumnsOnlyWithTwoOrMore) {
  for (const float width : {1400.f, 700.f}) {
    Demo d({.size = {width, 900}});
    on_explore(d);
    const auto& mine = d.store().communities;
    // Stops the test here if the demo has fewer than two communities, since mine[1] is read below.
    ASSERT_GE(mine.size(), 2u);
    d.window->draw_if_needed();
    // The featured card is two plain cards and the gap of 16 between them: with plain cards 300
    // wide it would be 616. At the narrow width there is no second column to span.
    const auto first = d.window->bounds_of("x-card-" + mine[0].id);
    const auto second = d.window->bounds_of("x-card-" + mine[1].id);
    if (width > 1000)
      EXPECT_NEAR(first.size.width, 2 * second.size.width + 16, 1) << "featured across two columns and the gap";
    else
      EXPECT_NEAR(first.size.width, second.size.width, 1) << "one column: nothing spans";
  }
}

TEST(ExploreCards, ThePillsAndTheNextEventFollowTheCardData) {
  Demo d;
  auto plain = entry("plain", "open");
  plain.country = "XX";  // no known country, no topic: no category line
  auto two = entry("two", "open");
  two.memberCount = 3;
  two.online = 2;
  // The two times are only placeholders; they are replaced inside the update, where the server's
  // clock can be read.
  boost::json::object ev{{"id", "ev1"}, {"title", "Roda de samba"}, {"startAt", 0}, {"endsAt", 1}};
  d.update([&](Store& s) {
    const int64_t now = s.server_now_ms();
    s.official_ids.reset();
    // 65 minutes plus half a minute to spare: after the 600 ms in on_explore there are still more
    // than 65 whole minutes left, which reads as 1 h 5 min.
    ev["startAt"] = now + 65 * 60'000 + 30'000;  // the page renders a little later
    ev["endsAt"] = now + 3 * 3600'000;
    two.nextEvent = ev;
    s.frames.directory = {plain, two};
    s.frames.directory_loaded = true;
  });
  on_explore(d);
  EXPECT_TRUE(has(d, "x-top-plain")) << "the access pill alone makes a top row";
  EXPECT_TRUE(has(d, "xe-ev1"));
  EXPECT_TRUE(d.shows_text("Roda de samba"));
  EXPECT_TRUE(d.shows_text("Começa em 1 h 5 min"));
  const auto card = d.window->bounds_of("x-card-two");
  const auto chip = d.window->bounds_of("xe-ev1");
  EXPECT_NEAR(chip.origin.y - card.origin.y, 58, 1) << "below the top row";

  // "Vou" flips the mark at once, sends the RSVP and does not open the preview.
  const size_t rsvps = d.sent_of("event:rsvp");
  click(d, "xer-ev1");
  EXPECT_EQ(d.sent_of("event:rsvp"), rsvps + 1);
  EXPECT_FALSE(d.shell_state().modal.has_value());
  ASSERT_TRUE(d.store().known_events.contains("ev1")) << "the directory's event is remembered";
  EXPECT_TRUE(d.store().known_events.at("ev1").me);
  // The chip has its own click: it opens the event, where the rest of the card would open the
  // community preview.
  click(d, "xe-ev1");
  ASSERT_TRUE(d.shell_state().modal.has_value());
  const auto* m = d.shell_state().modal->as<Modal::Event>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->community, "two");
  EXPECT_EQ(m->event, std::optional<std::string>("ev1"));
}

TEST(ExploreCards, ALiveEventWithARoomOffersJoinAndMineShowNoEvent) {
  Demo d;
  const std::string mine = d.store().communities.back().id;
  d.update([&](Store& s) {
    const int64_t now = s.server_now_ms();
    auto live = entry("live", "open");
    live.nextEvent = boost::json::object{
        {"id", "ev2"}, {"startAt", now - 1000}, {"endsAt", now + 3600'000}, {"link", {{"kind", "voice"}, {"channel", "r1"}}}};
    auto roomless = entry("roomless", "open");
    roomless.nextEvent = boost::json::object{{"id", "ev3"}, {"startAt", now - 1000}, {"endsAt", now + 3600'000}};
    // Uses the id of a community the demo user is already in, so its directory entry must not
    // appear as a discovery.
    auto own = entry(mine, "open");
    own.nextEvent = boost::json::object{{"id", "ev4"}, {"startAt", now + 1000}, {"endsAt", now + 2000}};
    auto bad = entry("bad", "open");
    bad.nextEvent = boost::json::value("not an event");
    s.official_ids.reset();
    s.frames.directory = {live, roomless, own, bad};
    s.frames.directory_loaded = true;
  });
  on_explore(d);
  // The two ids stand for two buttons on the event: xej joins the live room, xer answers the
  // invitation. An event shows the first in place of the second.
  EXPECT_TRUE(has(d, "xej-ev2"));
  EXPECT_FALSE(has(d, "xer-ev2"));
  EXPECT_TRUE(has(d, "xer-ev3")) << "no room, no join even while live";
  EXPECT_FALSE(has(d, "xe-ev4")) << "a community of mine is no discovery";
  EXPECT_TRUE(has(d, "x-card-bad")) << "an unreadable event still shows the card";
  EXPECT_TRUE(d.shows_text("Ao vivo agora"));
}

TEST(ExploreCards, TheDemoDirectoryReplyShowsEveryAccessModeAndItsEvents) {
  Demo d;
  d.update([](Store& s) {
    s.place = place::Explore{};
    s.official_ids.reset();
    // Feeds the reply through the store's frame handling instead of filling the directory by hand,
    // so reading the entries is covered as well.
    s.handle_frame(demo::session().at("explore"));
  });
  d.advance(600ms);
  ASSERT_EQ(d.store().frames.directory.size(), 6u);
  for (const char* id : {"xb-roda-de-choro", "xb-pixel-arte", "xb-trilhas-sp", "xb-rust-br"}) EXPECT_TRUE(has(d, id)) << id;
  EXPECT_TRUE(d.shows_text("Com pedido"));
  EXPECT_TRUE(d.shows_text("Só por convite"));
  EXPECT_TRUE(d.shows_text("Música · Brasil"));
  EXPECT_TRUE(has(d, "xer-xev-0")) << "an upcoming event offers the RSVP";
  EXPECT_TRUE(has(d, "xej-xev-1")) << "a live event with a room offers to join";
}

TEST(ExploreCards, APendingCheckoutDimsOnlyItsOwnSubscribeButton) {
  Demo d;
  d.update([](Store& s) {
    s.official_ids.reset();
    s.frames.directory = {entry("paid1", "paid"), entry("paid2", "paid")};
    s.frames.directory_loaded = true;
    // The pair holds the kind and the community's id. Only paid1 matches, so the button of paid2
    // must stay usable.
    s.account_io.market.pending_checkout = std::pair<std::string, std::string>{"community_sub", "paid1"};
  });
  on_explore(d);
  const size_t before = d.sent_of("fanu:checkout");
  click(d, "xb-paid1");
  EXPECT_EQ(d.sent_of("fanu:checkout"), before) << "dimmed while its checkout is pending";
  EXPECT_FALSE(d.shell_state().modal.has_value()) << "the dimmed button still keeps the click from the card";
  d.update([](Store& s) {
    s.account_io.market.entitlements.push_back({});
    // The entitlement is matched by kind and community id. The checkout for paid1 is still pending
    // at this point and must not hold back paid2.
    s.account_io.market.entitlements.back().kind = "community_sub";
    s.account_io.market.entitlements.back().ref = "paid2";
  });
  d.advance(100ms);
  const size_t joins = d.sent_of("community:join");
  click(d, "xb-paid2");
  EXPECT_EQ(d.sent_of("community:join"), joins + 1) << "an entitled user joins without a checkout";
}


// The sponsored card takes its slot among the discover cards; its button and the card each send
// one "ad:click"; under the pointer its cover grows over 1.2 s.
TEST(ExploreSponsored, SlotClicksAndHover) {
  // Tall enough to leave free space far below the cards, where the pointer is parked at the end of
  // the test.
  Demo d(demo::Options{.size = {1400, 4200}});
  d.update([](Store& s) {
    s.frames.directory = {entry("a", "open"), entry("b", "open"), entry("c", "open")};
    s.frames.directory_loaded = true;
    store::SponsoredItem ad;
    ad.token = "tok-1";
    ad.campaign = "cmp";
    ad.title = "Feira de trocas";
    ad.cta = "visit";
    ad.destKind = "url";
    // Counted from zero: a has place 0, the sponsored card 1 and b 2. Comparing the left edges
    // shows this order because the window is wide enough to put them in one row.
    ad.slot = 1;
    s.sponsored = ad;
  });
  on_explore(d);
  ASSERT_TRUE(has(d, "xad-cmp"));
  const float a = d.window->bounds("x-card-a")->origin.x, ad = d.window->bounds("xad-cmp")->origin.x,
              b = d.window->bounds("x-card-b")->origin.x;
  EXPECT_LT(a, ad);
  EXPECT_LT(ad, b) << "slot 1: after the first card";
  EXPECT_TRUE(d.shows_text("Visitar"));
  EXPECT_TRUE(d.shows_text("Site"));
  click(d, "xad-b-cmp");
  EXPECT_EQ(d.sent_of("ad:click"), 1u) << "the button's click stops at the button";
  // The whole message is compared: it carries the item's token and not its campaign, which only
  // names the elements on the page.
  EXPECT_EQ(d.sent().back(), R"({"t":"ad:click","token":"tok-1"})");
  click(d, "xad-cmp");
  EXPECT_EQ(d.sent_of("ad:click"), 2u);

  d.window->move_to(d.window->bounds("xad-cmp")->center());
  // A quarter of the 1200 ms, so the progress is caught while it is still between 0 and 1.
  d.advance(300ms);
  const auto mid = pages::hover_progress("xad-cmp", 1200);
  EXPECT_TRUE(mid.animating);
  EXPECT_GT(mid.value, 0.f);
  // With the 300 ms before, 1800 ms have passed, more than the full 1200, so the value must rest
  // at exactly 1 and no longer animate.
  d.advance(1500ms);
  EXPECT_EQ(pages::hover_progress("xad-cmp", 1200).value, 1.f);
  EXPECT_FALSE(pages::hover_progress("xad-cmp", 1200).animating);
  d.window->move_to(gui::Point{2, 4100});
  d.advance(1500ms);
  EXPECT_EQ(pages::hover_progress("xad-cmp", 1200).value, 0.f) << "back once the pointer leaves";
}

}  // namespace
}  // namespace zuna
