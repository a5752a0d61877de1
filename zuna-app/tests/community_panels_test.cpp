// The community page's channel list and members panel as views of their own, on the demo store:
// each still shows what the Store says (an unread mark on another channel, a member going
// offline), and a change neither shows (a message in the open channel, someone typing, a key
// typed in the composer) leaves both kept.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <functional>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/comunidade/panels.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kOpen = "c-0000000001/geral";
constexpr const char* kOther = "c-0000000001/vagas";

struct CommunityPanels : testing_support::DemoView {
  struct Counts {
    uint64_t channels, members;
    bool operator==(const Counts&) const = default;
  };
  Counts counts() { return {comunidade::channel_list_renders(sh()), comunidade::members_panel_renders(sh())}; }
  void open_channel() {
    make();
    d->update([](Store& s) {
      s.prefs.show_members = true;
      s.place = place::Channel{kCommunity, kOpen};
    });
    d->advance(std::chrono::milliseconds(1200));  // entrances settled, the roster's first page in
    ASSERT_TRUE(shows("members"));
    ASSERT_GT(counts().channels, 0u);
    ASSERT_GT(counts().members, 0u);
  }
  void frame(const boost::json::value& f) {
    d->feed([&](Store& s) { s.handle_frame(f); });
    w().draw();
  }
  uint64_t page_renders() { return sh().page_views->host.peek().renders; }
  // Whether a text drawn now contains `part`.
  bool drawn(std::string_view part) {
    w().draw();
    const auto all = d->texts();
    return std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  }
  boost::json::object message(const std::string& id) {
    return {{"id", id}, {"author", "u-011"}, {"text", "chegou agora"}, {"at", st().clock().wall_ms()}};
  }
};

TEST_F(CommunityPanels, OpenChannelTrafficRendersNeitherPanel) {
  open_channel();
  const Counts before = counts();
  const uint64_t page_before = page_renders();
  frame(boost::json::object{{"t", "msg"}, {"channel", kOpen}, {"msg", message("panels-in")}});
  EXPECT_TRUE(shows("bw-panels-in"));
  frame(boost::json::parse(R"({"t":"typing","channel":"c-0000000001/geral","user":"u-012"})"));
  EXPECT_TRUE(shows("typing-dot-0"));
  EXPECT_EQ(page_renders(), page_before) << "the page's frame rendered around the chat";
  d->advance(std::chrono::milliseconds(400));
  EXPECT_EQ(counts(), before);
  EXPECT_GE(w().window().kept_view_count(), 2u);
  // Kept, the channel list still takes clicks.
  click(std::string("ch-") + kOther);
  EXPECT_TRUE(std::holds_alternative<place::Channel>(st().place) &&
              std::get<place::Channel>(st().place).channel == kOther);
}

TEST_F(CommunityPanels, MessageInAnotherChannelMarksItUnread) {
  open_channel();
  // Read another channel, then come back: it has nothing unread.
  const std::string quiet = kOther;
  click("ch-" + quiet);
  d->advance(std::chrono::milliseconds(400));
  click(std::string("ch-") + kOpen);
  d->advance(std::chrono::milliseconds(400));
  ASSERT_FALSE(st().channel_unread(quiet));
  ASSERT_FALSE(shows("unread-" + quiet));
  const Counts before = counts();
  frame(boost::json::object{{"t", "msg"}, {"channel", quiet}, {"msg", message("panels-other")}});
  ASSERT_TRUE(st().channel_unread(quiet));
  EXPECT_TRUE(shows("unread-" + quiet));
  EXPECT_GT(counts().channels, before.channels);
  EXPECT_EQ(counts().members, before.members);
}

TEST_F(CommunityPanels, PresenceChangeReachesTheMembersPanel) {
  open_channel();
  const auto& roster = st().rosters.at(kCommunity);
  // An online member listed now goes offline: the server sends the roster again.
  const records::MemberRow* gone = nullptr;
  for (const auto& [index, row] : roster.rows)
    if (row.online && row.id != st().my_id()) {
      gone = &row;
      break;
    }
  ASSERT_TRUE(gone);
  const std::string id = gone->id;
  auto roster_frame = [&](bool gone_offline) {
    boost::json::array rows, sections;
    for (const auto& [index, row] : roster.rows) {
      const bool online = row.id == id ? !gone_offline : row.online;
      boost::json::object r{{"id", row.id}, {"name", row.name}, {"online", online}, {"role", row.role}};
      if (row.photo) r["photo"] = *row.photo;
      rows.push_back(std::move(r));
    }
    for (const auto& g : roster.sections) sections.push_back({{"key", g.key}, {"name", g.name}, {"n", g.n}, {"shown", g.shown}});
    return boost::json::object{{"t", "community:roster"}, {"id", kCommunity}, {"from", 0}, {"rows", rows},
                               {"sections", sections}, {"shown", roster.shown}, {"members", roster.members}};
  };
  // The same page once first: what it teaches the Store of names and photos is not the change.
  frame(roster_frame(false));
  d->advance(std::chrono::milliseconds(200));
  const Counts before = counts();
  const auto row = w().bounds("m-" + id);
  ASSERT_TRUE(row);
  const gui::Point avatar{row->origin.x + 25, row->origin.y + row->size.height / 2};
  const auto online_pixel = w().pixel(avatar);
  frame(roster_frame(true));
  EXPECT_GT(counts().members, before.members);
  EXPECT_EQ(counts().channels, before.channels);
  // Drawn offline, dimmed: a panel kept past the change would show the old pixels.
  ASSERT_TRUE(shows("m-" + id));
  EXPECT_NE(w().pixel(avatar), online_pixel);
  const Counts settled = counts();
  d->advance(std::chrono::milliseconds(200));
  EXPECT_EQ(counts(), settled);
}

// Kept around the chat, the page's frame still shows each Store change it draws, in turn on one
// open channel (the last ones change what the frame holds).
TEST_F(CommunityPanels, ThePageFrameShowsWhatItDrawsOfTheStore) {
  open_channel();
  auto community = [](Store& s) -> store::Community& {
    return *std::find_if(s.communities.begin(), s.communities.end(), [](const auto& c) { return c.id == kCommunity; });
  };
  const uint64_t online = st().online_count(community(st()));
  struct Case {
    const char* what;
    std::function<void(Store&)> change;
    std::function<bool(CommunityPanels&)> shown;
  };
  const Case cases[] = {
      {"the community's name", [&](Store& s) { community(s).name = "Oficina Renomeada"; },
       [](CommunityPanels& f) { return f.drawn("Oficina Renomeada"); }},
      {"the member count", [](Store& s) { s.set_member_count(kCommunity, 4321); },
       [](CommunityPanels& f) { return f.drawn("4.321 membros"); }},
      {"my name in the dock",
       [](Store& s) {
         if (s.me) s.me->name = "Eu Mesmo Renomeado";
       },
       [](CommunityPanels& f) { return f.drawn("Eu Mesmo Renomeado"); }},
      {"an update ready", [](Store& s) { s.ready_version = "9.9.9"; }, [](CommunityPanels& f) { return f.shows("dock-update"); }},
      {"a member coming online",
       [&](Store& s) {
         const auto& members = community(s).members;
         auto away = std::find_if(members.begin(), members.end(), [&](const std::string& m) { return !s.is_online(m); });
         ASSERT_NE(away, members.end());
         s.frames.presence[*away] = records::LiveUser{};
       },
       [online](CommunityPanels& f) { return f.drawn(std::to_string(online + 1) + " online"); }},
      {"the members toggle", [](Store& s) { s.prefs.show_members = false; },
       [](CommunityPanels& f) { return !f.shows("members"); }},
      {"a locked paid community",
       [](Store& s) {
         s.account_io.market.on = true;
         s.account_io.market.locked.insert(kCommunity);
       },
       [](CommunityPanels& f) { return f.shows("paywall"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.shown(*this));
    const uint64_t before = page_renders();
    d->update(c.change);
    EXPECT_TRUE(c.shown(*this));
    EXPECT_GT(page_renders(), before);
  }
}

TEST_F(CommunityPanels, TypingInTheComposerRendersNeither) {
  open_channel();
  auto input = sh().chat.peek().composer.peek().input;
  const Counts before = counts();
  for (const char* c : {"o", "i"}) {
    input.update(d->app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.insert(c, tcx); });
    w().draw_if_needed();
  }
  EXPECT_EQ(input.peek().text(), "oi");
  EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace zuna
