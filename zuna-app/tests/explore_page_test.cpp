// The explore page through the shell root on the demo store: the grid columns, the join state
// and access tables, the search field's filter requests and the join button beside the card's
// own click.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

records::RelayCommunity entry(std::string id, std::string access) {
  records::RelayCommunity e;
  e.id = std::move(id);
  e.name = "Comunidade " + e.id;
  e.access = std::move(access);
  return e;
}

TEST(ExplorePage, ColumnsJoinStatesAndAccessLabels) {
  EXPECT_EQ(explorar::explore_columns(1600), 3u);
  EXPECT_EQ(explorar::explore_columns(700), 1u);
  EXPECT_EQ(explorar::explore_columns(100), 1u);
  Demo d;
  d.update([](Store& s) { s.frames.join_requests = {"pending"}; });
  struct Case {
    const char* access;
    bool joined, requested;
    const char* id;
    uint8_t state;
    const char* pt;
  };
  const Case cases[] = {
      {"", false, false, "a", 1, "Aberta"},          {"open", false, false, "a", 1, "Aberta"},
      {"request", false, false, "a", 2, "Com pedido"}, {"request", false, true, "a", 3, "Com pedido"},
      {"request", false, false, "pending", 3, "Com pedido"}, {"invite", false, false, "a", 4, "Só por convite"},
      {"paid", false, false, "a", 5, "Por assinatura"}, {"weird", false, false, "a", 1, "Aberta"},
      {"paid", true, false, "a", 0, "Por assinatura"},
  };
  for (const auto& c : cases) {
    auto e = entry(c.id, c.access);
    e.joined = c.joined;
    e.requested = c.requested;
    EXPECT_EQ(explorar::join_state(d.store(), e), c.state) << c.access << " " << c.id;
    EXPECT_EQ(explorar::access_label(c.access, false), c.pt) << c.access;
  }
  EXPECT_EQ(explorar::access_label("invite", true), "Invite only");
}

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
  size_t n = d.sent_of("directory");
  type_search(d, "forro");
  EXPECT_EQ(d.sent_of("directory"), ++n);
  type_search(d, "forro  ");
  type_search(d, "FORRO");
  EXPECT_EQ(d.sent_of("directory"), n) << "trailing spaces and case changes send nothing";
  type_search(d, std::string(41, 'a'));
  EXPECT_EQ(d.sent_of("directory"), ++n);
  EXPECT_NE(d.sent().back().find("\"" + std::string(40, 'a') + "\""), std::string::npos) << d.sent().back();
}

TEST(ExplorePage, TheJoinButtonJoinsWithoutOpeningThePreview) {
  Demo d;
  d.update([](Store& s) {
    s.frames.directory = {entry("nova", "open"), entry("clube", "request")};
    s.frames.directory_loaded = true;
    s.place = place::Explore{};
  });
  d.advance(1200ms);
  ASSERT_TRUE(has(d, "xb-nova"));
  ASSERT_TRUE(has(d, "xb-clube"));
  EXPECT_TRUE(d.shows_text("Pedir para entrar"));
  const size_t joins = d.sent_of("community:join");
  d.window->click("xb-nova");
  d.pump();
  EXPECT_EQ(d.sent_of("community:join"), joins + 1);
  EXPECT_FALSE(d.shell_state().modal.has_value()) << "the button's click does not reach the card";
  const auto card = d.window->bounds_of("x-card-clube");
  d.window->click(gui::Point{card.origin.x + 20, card.origin.y + 20});
  d.pump();
  ASSERT_TRUE(d.shell_state().modal.has_value());
  EXPECT_NE(d.shell_state().modal->as<Modal::CommunityPreview>(), nullptr);
}

TEST(ExplorePage, AFilterWithNoResultSaysSoAndHidesMyCommunities) {
  Demo d;
  d.update([](Store& s) {
    s.place = place::Explore{};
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

}  // namespace
}  // namespace zuna
