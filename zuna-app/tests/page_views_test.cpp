// The page column's page as a view of its own on the real shell: Home and Explore follow what
// they show of the store (no stale page), a change they do not show leaves them unrendered,
// and a hover over an explore card renders that card only.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>
#include <algorithm>
#include <set>
#include <tuple>

#include <boost/json.hpp>

#include "zuna-app/src/explorar/card_view.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/fade_steps.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

uint64_t host_renders(Demo& d) { return d.shell_state().page_views->host.read(d.app).renders; }

bool shows(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// A notify of the store that changes nothing either page shows.
void unrelated_change(Demo& d) {
  d.update([](Store&) {});
  d.window->draw_if_needed();
}

Demo& open_page(Demo& d, Place p) {
  d.update([&](Store& s) { s.place = std::move(p); });
  d.advance(2500ms);  // entrance animations end
  d.window->draw();
  return d;
}

std::map<std::string, uint64_t> card_renders(Demo& d) {
  std::map<std::string, uint64_t> out;
  for (const auto& [id, v] : d.shell_state().page_views->explore_cards) out[id] = v.read(d.app).renders;
  return out;
}

TEST(PageViews, ExploreShowsADirectoryAnswerAndSkipsChangesItDoesNotShow) {
  Demo d;
  open_page(d, place::Explore{});
  ASSERT_TRUE(d.shell_state().page_views);
  const uint64_t before = host_renders(d);
  // Neither the page (its search field's caret and selection are still canvases) nor its
  // cards render for a change they do not show.
  const auto cards_before = card_renders(d);
  ASSERT_FALSE(cards_before.empty());
  unrelated_change(d);
  d.window->draw();
  EXPECT_EQ(card_renders(d), cards_before) << "a change the cards do not show renders them";
  EXPECT_EQ(host_renders(d), before) << "a change the page does not show renders it";
  EXPECT_GE(d.window->window().kept_view_count(), 1u);

  boost::json::value frame = demo::session().at("explore");
  auto& list = frame.as_object()["communities"].as_array();
  ASSERT_FALSE(list.empty());
  boost::json::object fresh = list.front().as_object();
  fresh["id"] = "c-recem-chegada";
  fresh["name"] = "Recém-chegada";
  list.insert(list.begin(), fresh);
  d.update([&](Store& s) { s.handle_frame(frame); });
  EXPECT_TRUE(shows(d, "x-card-c-recem-chegada")) << "the directory answer is not shown";
  EXPECT_GT(host_renders(d), before);
}

// Explore's digest walks its cards only after a notify of Core: a notify of the Shell alone
// reuses it, a change the page does not show walks them but renders nothing, and a change of
// one card's data renders the page and makes that card's view alone again.
TEST(PageViews, ExploreWalksItsCardsOnlyForStoreChanges) {
  Demo d;
  open_page(d, place::Explore{});
  d.update([&](Store& s) { s.handle_frame(demo::session().at("explore")); });
  d.window->draw();
  ASSERT_TRUE(d.shell_state().page_views);
  auto walks = [&] { return d.shell_state().page_views->host.read(d.app).explore_walks; };
  auto views = [&] {
    std::map<std::string, gui::EntityId> out;
    for (const auto& [id, v] : d.shell_state().page_views->explore_cards) out[id] = v.id();
    return out;
  };
  const uint64_t renders = host_renders(d), walked = walks();
  const auto before = views();
  ASSERT_FALSE(before.empty());

  d.update_shell([](Shell&, gui::Context<Shell>&) {});
  d.window->draw();
  EXPECT_EQ(walks(), walked) << "a notify of the Shell alone walked the cards";
  EXPECT_EQ(host_renders(d), renders);

  unrelated_change(d);
  d.window->draw();
  EXPECT_GT(walks(), walked);
  EXPECT_EQ(host_renders(d), renders) << "a change the page does not show renders it";

  std::string id;
  for (const auto& e : d.store().frames.directory)
    if (before.contains(e.id)) id = e.id;
  ASSERT_FALSE(id.empty());
  d.update([&](Store& s) {
    for (auto& e : s.frames.directory)
      if (e.id == id) e.name = "Um nome novo";
  });
  d.window->draw();
  EXPECT_GT(host_renders(d), renders) << "a card's new name is not shown";
  const auto after = views();
  for (const auto& [card, view] : before)
    if (after.contains(card)) { EXPECT_EQ(after.at(card) != view, card == id) << card; }
}

TEST(PageViews, AHoverOverAnExploreCardRendersThatCardAlone) {
  Demo d;
  open_page(d, place::Explore{});
  const auto& cards = d.shell_state().page_views->explore_cards;
  ASSERT_GE(cards.size(), 3u);
  std::vector<std::string> in_view;
  for (int tries = 0; tries < 8 && in_view.size() < 2; ++tries) {
    in_view.clear();
    for (const auto& [id, v] : cards) {
      const auto box = d.window->bounds("x-card-" + id);
      if (box && box->center().y > 120 && box->center().y < 780 && box->center().x > 100 && box->center().x < 1300)
        in_view.push_back(id);
    }
    if (in_view.size() >= 2) break;
    d.window->move_to(d.window->center_of("explore"));
    d.window->scroll("explore", {0, 300});
    d.advance(100ms);
  }
  ASSERT_GE(in_view.size(), 2u) << "two cards in view";
  d.window->move_to(gui::Point{20, 450});  // over the rail, off every card
  d.advance(100ms);
  // Cards that render with every frame (an ordinary canvas in them) are left
  // out; every other card must be kept.
  d.window->draw();
  const auto settled = card_renders(d);
  d.window->draw();
  std::vector<std::string> always;
  for (const auto& [card, n] : card_renders(d))
    if (settled.contains(card) && settled.at(card) != n) always.push_back(card);
  std::erase_if(in_view, [&](const std::string& id) { return std::find(always.begin(), always.end(), id) != always.end(); });
  ASSERT_GE(in_view.size(), 2u) << "two kept cards in view";
  const std::string a = in_view[0], b = in_view[1];

  auto hover = [&](const std::string& id) {
    const auto before = card_renders(d);
    d.window->move_to("x-card-" + id);
    d.pump();
    d.window->draw_if_needed();
    const auto after = card_renders(d);
    std::vector<std::string> rendered;
    for (const auto& [card, n] : after)
      if (before.contains(card) && n != before.at(card) && std::find(always.begin(), always.end(), card) == always.end())
        rendered.push_back(card);
    return rendered;
  };
  ASSERT_LT(always.size(), cards.size() / 2) << "most cards are kept";
  auto moved = hover(a);
  EXPECT_EQ(moved, std::vector<std::string>{a});
  // The root and the page are kept around the hovered card, so the other cards are copied with
  // them rather than taken over one by one.
  EXPECT_GE(d.window->window().kept_view_count() + d.window->window().kept_around_count(), 2u)
      << "the other cards are kept";
  moved = hover(b);
  std::sort(moved.begin(), moved.end());
  std::vector<std::string> both{a, b};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(moved, both) << "the card left and the card entered, no other";

  // The kept cards' ids and bounds are those of a frame that renders every view, and a click
  // on a kept card reaches that card.
  d.window->move_to(gui::Point{20, 450});
  d.advance(1500ms);
  d.window->draw_if_needed();
  ASSERT_GT(d.window->window().kept_view_count(), 2u);
  std::map<std::string, std::optional<gui::Bounds>> kept_boxes;
  for (const auto& [id, v] : cards)
    for (const std::string& el : {"x-card-" + id, "x-name-" + id, "xb-" + id}) kept_boxes[el] = d.window->bounds(el);
  d.window->window().set_view_caching(false);
  d.window->window().refresh();
  d.window->draw();
  EXPECT_EQ(d.window->window().kept_view_count(), 0u);
  for (const auto& [el, box] : kept_boxes) EXPECT_EQ(d.window->bounds(el), box) << el;
  d.window->window().set_view_caching(true);
  d.window->move_to("x-card-" + b);
  d.pump();
  d.window->draw_if_needed();
  moved = hover(a);
  std::sort(moved.begin(), moved.end());
  ASSERT_EQ(moved, both);
  const explorar::Card card = cards.at(b).read(d.app).card;
  const size_t joins = d.sent_of("community:join");
  d.window->click("x-name-" + b);  // b is kept: the hover is on a
  d.pump();
  const auto& modal = d.shell_state().modal;
  const auto* preview = modal ? modal->as<Modal::CommunityPreview>() : nullptr;
  if (card.join != explorar::kNoJoin) {
    ASSERT_NE(preview, nullptr) << "the click reached no card";
    EXPECT_EQ(preview->community, b);
  } else if (!card.member) {
    EXPECT_EQ(d.sent_of("community:join"), joins + 1) << "the click reached no card";
  }
}

// The countdown test's body, the page entered `entered` after the demo's start.
void countdown_steps(std::chrono::milliseconds entered) {
  Demo d;
  d.update([&](Store& s) {
    s.known_events.clear();
    s.handle_frame(demo::session().at("explore"));
  });
  d.advance(entered);
  open_page(d, place::Explore{});
  const auto& cards = d.shell_state().page_views->explore_cards;
  std::string id;
  std::optional<store::EventInfo> event;
  for (const auto& c : d.shell_state().page_views->explore_model->discover)
    if (c.next_event && c.next_event->start_at > d.store().server_now_ms() + 3'600'000 && cards.contains(c.id)) {
      id = c.id;
      event = c.next_event;
      break;
    }
  ASSERT_TRUE(event) << "a card counting down in minutes";
  ASSERT_TRUE(d.store().known_events.empty());
  auto status = [&] {
    return texts::event_status(event->start_at, event->ends_at, d.store().server_now_ms(), texts::lang_of(d.store().english));
  };
  const std::string shown = status();
  ASSERT_TRUE(d.shows_text(shown)) << shown;
  auto views = [&] {
    std::map<std::string, gui::EntityId> out;
    for (const auto& [card, v] : cards) out[card] = v.id();
    return out;
  };
  const auto before = views();
  const int64_t into = (event->start_at - d.store().server_now_ms()) % 60'000;
  d.advance(std::chrono::milliseconds(into + 100));
  const std::string next = status();
  ASSERT_NE(next, shown);
  EXPECT_TRUE(d.shows_text(next)) << "the countdown still reads " << shown;
  const auto after = views();
  for (const auto& [card, view] : before)
    if (after.contains(card)) { EXPECT_EQ(after.at(card) != view, card == id) << card; }

  // Half a minute on: no frame for it; the minute after, the next text.
  const uint64_t frames = d.window->window().frame_count();
  d.advance(30s);
  EXPECT_LT(d.window->window().frame_count(), frames + 5) << "the countdown draws with every frame";
  d.advance(30s);
  EXPECT_TRUE(d.shows_text(status())) << status();
}

// A directory card's event countdown steps with the clock alone: a store with no events of its
// own (so no events clock), one card counting down in minutes. Past the minute its text reads
// anew with no store change, that card's view alone is made again, and the next step comes
// with the next minute, not with every frame. Entered on the demo clock's whole minute and
// between two: a wake at the last instant of the old text moved no digest, and the countdown
// then stopped for good.
TEST(PageViews, AnExploreCardsCountdownStepsWithTheClockAlone) {
  for (const auto entered : {0ms, 20'500ms}) {
    SCOPED_TRACE(entered.count());
    countdown_steps(entered);
  }
}

// Home's live rooms pulse their dots: the page stays kept while they do (the page column paints
// the dots over it), the dots still move, and their steps are paint frames that render neither
// the page nor the root.
TEST(PageViews, HomeLooksAgainAtEachNewMinute) {
  // Its relative times and greeting read by the minute: with nothing else notifying, the page
  // renders as each minute starts, and not in between.
  Demo d;
  open_page(d, place::Home{});
  d.advance(1s);
  d.window->draw_if_needed();
  const uint64_t renders = host_renders(d);
  for (int i = 0; i < 130; ++i) {
    d.advance(1s);
    d.window->draw_if_needed();
  }
  EXPECT_GE(host_renders(d) - renders, 2u) << "a minute passed unseen";
  EXPECT_LE(host_renders(d) - renders, 4u);
}

TEST(PageViews, HomeIsKeptWhileItsLiveDotsPulse) {
  Demo d;
  open_page(d, place::Home{});
  const auto& views = *d.shell_state().page_views;
  ASSERT_TRUE(views.live_dots && !views.live_dots->empty()) << "the demo shows live rooms";
  const std::string dot = "lc-dot-" + views.live_dots->front();
  d.window->move_to(d.window->center_of("home"));
  for (int step = 0; step < 30; ++step) {
    const auto b = d.window->bounds(dot);
    ASSERT_TRUE(b.has_value());
    if (b->center().y > 60 && b->center().y < 840) break;
    d.window->scroll("home", {0, 200});
    d.advance(50ms);
    d.window->draw_if_needed();
  }
  d.advance(300ms);
  d.window->draw_if_needed();
  const gui::Bounds box = *d.window->bounds(dot);
  const gui::Point at = box.center();
  ASSERT_GT(at.y, 60);
  ASSERT_LT(at.y, 840);
  const uint64_t renders = host_renders(d);
  std::set<std::tuple<int, int, int>> seen;
  uint64_t frames = 0, paints = 0;
  std::set<float> opacities;
  for (int i = 0; i < 4; ++i) {
    const test::FadeSteps s = test::step_fade(d.app, *d.window, [&] { d.pump(); }, box, 9);
    frames += s.frames;
    paints += s.paint_frames;
    opacities.insert(s.opacities.begin(), s.opacities.end());
    const gui::Rgba px = d.window->pixel(at);
    EXPECT_GT(int(px.r), int(px.g) + 40) << "the dot is not painted at its place";
    seen.insert({px.r, px.g, px.b});
  }
  EXPECT_EQ(host_renders(d), renders) << "the page renders with its dots";
  test::expect_paint_only({frames, paints, opacities}, 30);
  EXPECT_GE(seen.size(), 2u) << "the dot does not pulse";
  // A text run a new renderer draws may blend a level apart (fresh_render.hpp).
  const test::Stale stale = test::stale_pixels(d.window->window(), ui::on_paper, true);
  EXPECT_LE(stale.level, 2) << stale.say();
}

// The demo's directory made `n` entries long (ids "-0", "-1"... after the demo's own).
void long_directory(Demo& d, size_t n) {
  boost::json::value frame = demo::session().at("explore");
  auto& list = frame.as_object()["communities"].as_array();
  const boost::json::array seed = list;
  list.clear();
  for (size_t i = 0; list.size() < n; ++i) {
    boost::json::object c = seed[i % seed.size()].as_object();
    c["id"] = std::string(c["id"].as_string()) + "-" + std::to_string(i);
    list.push_back(std::move(c));
  }
  d.update([&](Store& s) { s.handle_frame(frame); });
}

TEST(PageViews, ExploreBuildsTheDiscoverCardsInViewAndEveryCardItScrollsTo) {
  Demo d;
  open_page(d, place::Explore{});
  long_directory(d, 90);
  d.advance(600ms);
  d.window->window().refresh();
  d.window->draw();
  const auto& views = *d.shell_state().page_views;
  ASSERT_EQ(views.explore_model->discover.size(), 90u);
  EXPECT_LT(views.explore_cards.size(), 40u) << "cards out of view were built";
  const gui::Bounds grid = d.window->bounds_of("xp-discover");
  EXPECT_GT(grid.size.height, 29 * 356.f) << "the grid is as tall as all its rows";
  // Down the page in wheel steps: every card the container shows is there in that frame.
  std::set<std::string> seen;
  d.window->move_to(d.window->center_of("explore"));
  for (int step = 0; step < 120; ++step) {
    const gui::Bounds page = d.window->bounds_of("explore");
    const gui::Bounds g = d.window->bounds_of("xp-discover");
    const auto& cards = d.shell_state().page_views->explore_model->discover;
    const size_t cols = explorar::explore_columns(d.window->window().viewport_size().width);
    const auto& ad = d.store().sponsored;
    const size_t ad_at = ad ? std::min<size_t>(ad->slot, cards.size()) : SIZE_MAX;
    for (size_t i = 0; i < cards.size(); ++i) {
      const size_t cell = i + (i >= ad_at);
      const float top = g.top() + 10 + float(cell / cols) * 356;
      if (top + 340 <= page.top() || top >= page.bottom()) continue;
      EXPECT_TRUE(d.window->bounds("x-card-" + cards[i].id)) << "a blank cell in view at step " << step << ": " << i;
      seen.insert(cards[i].id);
    }
    const float before = d.window->window().scroll_offset("explore")->y;
    d.window->scroll("explore", {0, 240});
    if (d.window->window().scroll_offset("explore")->y == before) break;
  }
  EXPECT_EQ(seen.size(), 90u) << "cards the scroll never showed";
  EXPECT_LT(d.shell_state().page_views->explore_cards.size(), 40u);
  EXPECT_TRUE(shows(d, "x-create")) << "what follows the grid";
}

TEST(PageViews, AHoveredExploreCardHalfScrolledOutOfViewStillAnimates) {
  Demo d;
  open_page(d, place::Explore{});
  long_directory(d, 30);
  d.advance(600ms);
  const auto& cards = d.shell_state().page_views->explore_model->discover;
  ASSERT_FALSE(cards.empty());
  const std::string id = cards.front().id;
  // The card's top half above the container's top edge.
  const gui::Bounds page = d.window->bounds_of("explore");
  const gui::Bounds card = d.window->bounds_of("x-card-" + id);
  d.window->move_to(d.window->center_of("explore"));
  d.window->scroll("explore", {0, card.top() - page.top() + card.size.height / 2});
  d.advance(100ms);
  const gui::Bounds half = d.window->bounds_of("x-card-" + id);
  ASSERT_LT(half.top(), page.top());
  ASSERT_GT(half.bottom(), page.top() + 100);
  const auto renders = [&] { return d.shell_state().page_views->explore_cards.at(id).read(d.app).renders; };
  d.window->move_to(gui::Point{half.center().x, page.top() + 60});
  d.pump();
  d.window->draw_if_needed();
  const uint64_t at_hover = renders();
  // The cover's zoom runs 1.2 s: the card keeps drawing itself while it runs.
  d.advance(600ms);
  EXPECT_GE(renders(), at_hover + 8) << "the card's zoom stopped with its corner out of view";
}

TEST(PageViews, HomeShowsANewLiveRoomAndSkipsChangesItDoesNotShow) {
  Demo d;
  // No live rooms: their pulsing dots render the page with the animation clock.
  open_page(d, place::Home{});
  d.update([](Store& s) {
    s.frames.voice.clear();
    s.frames.voice_counts.clear();
  });
  d.window->draw();
  const uint64_t before = host_renders(d);
  unrelated_change(d);
  d.window->draw();
  EXPECT_EQ(host_renders(d), before) << "a change the page does not show renders it";

  std::string room;
  for (const auto& c : d.store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice && room.empty()) room = ch.id;
  ASSERT_FALSE(room.empty());
  EXPECT_FALSE(shows(d, "live-" + room));
  d.update([&](Store& s) { s.frames.voice[room]["u-visita"] = records::VoiceFlags{}; });
  EXPECT_TRUE(shows(d, "live-" + room)) << "the new live room is not shown";
}

TEST(PageViews, TheRankingsAreKeptOverAStoreChangeTheyDoNotShow) {
  Demo d;
  open_page(d, place::Rankings{});
  const uint64_t before = host_renders(d);
  unrelated_change(d);
  d.window->draw();
  EXPECT_EQ(host_renders(d), before);
}

}  // namespace
}  // namespace zuna
