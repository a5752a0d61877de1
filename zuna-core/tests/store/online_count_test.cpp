// A hosted community's online count, kept between walks of its members: every write of what it
// reads moves it, and a write of anything else answers from what was kept.
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

class OnlineCountTest : public FramesTest {
 protected:
  void SetUp() override {
    FramesTest::SetUp();
    build_ready();
    members({"u-me", "a", "b", "c"});
    feed("{'t':'presence','presence':[{'id':'a','name':'A'}]}");
  }
  // Sends the whole community again, so a later call replaces the member list rather than adding
  // to it.
  void members(const std::vector<std::string>& ids) {
    boost::json::array list;
    for (const auto& id : ids) list.emplace_back(id);
    boost::json::object c{{"id", "h"}, {"name", "H"}, {"joined", true}, {"members", list},
                          {"channels", boost::json::array{boost::json::object{{"id", "h/geral"}, {"name", "geral"}, {"kind", "text"}}}}};
    store->handle_frame(boost::json::object{{"t", "communities"}, {"communities", boost::json::array{c}}});
  }
  uint64_t count() const { return store->online_count(*store->community("h")); }
  std::vector<std::string> faces() const {
    const auto online = store::online_members(*store, *store->community("h"));
    // Only the first online.faces entries of the array are filled in, so the rest is cut off here.
    return {online.first.begin(), online.first.begin() + online.faces};
  }
};

TEST_F(OnlineCountTest, EveryWriteOfWhatItReadsMovesIt) {
  ASSERT_EQ(count(), 2u);  // me and "a"
  struct Case {
    const char* name;
    std::function<void()> write;
    uint64_t count;
    std::vector<std::string> faces;
  };
  // The cases run in order on the state the one before left behind. The shown count is the larger
  // of the server's figure and the walk: 9 against 2 gives 9, then 1 against 2 gives 2, while the
  // faces come from the walk alone. In "a member online leaves", c is still in the presence list
  // but no longer a member, so it stops counting.
  const Case cases[] = {
      {"someone comes online in a batch", [&] { feed("{'t':'presence:batch','add':[{'id':'b','name':'B'}]}"); }, 3,
       {"u-me", "a", "b"}},
      {"someone leaves in a batch", [&] { feed("{'t':'presence:batch','remove':['a']}"); }, 2, {"u-me", "b"}},
      {"a presence list that swaps one for another", [&] {
         // A full list replaces the earlier one, so b drops out although no frame removes it.
         feed("{'t':'presence','presence':[{'id':'c','name':'C'}]}");
       }, 2, {"u-me", "c"}},
      {"a member joins who is online", [&] { members({"u-me", "a", "b", "c", "d"}); feed("{'t':'presence:batch','add':[{'id':'d','name':'D'}]}"); },
       3, {"u-me", "c", "d"}},
      {"a member online leaves", [&] { members({"u-me", "a", "b", "d"}); }, 2, {"u-me", "d"}},
      {"the server counts more online", [&] { feed("{'t':'counts','online':40,'communities':{'h':9}}"); }, 9,
       {"u-me", "d"}},
      {"the server's count drops below the walk", [&] { feed("{'t':'counts','online':40,'communities':{'h':1}}"); }, 2,
       {"u-me", "d"}},
      {"my own id changes", [&] { store->me->id = "b"; }, 2, {"b", "d"}},
      {"my id back, offline in a list of one", [&] {
         store->me->id = "u-me";
         feed("{'t':'presence','presence':[]}");
       }, 1, {"u-me"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    EXPECT_EQ(count(), c.count);
    EXPECT_EQ(faces(), c.faces);
  }
}

TEST_F(OnlineCountTest, AWriteOfAnythingElseWalksNoMembers) {
  ASSERT_EQ(count(), 2u);
  // Taken after the first count, so the walk that filled the kept answer is not held against the
  // cases.
  const auto before = store::online_walk_stats();
  const uint64_t online = store::view_rev(*store, store::ViewPart::online);
  const uint64_t figures = store::view_rev(*store, store::ViewPart::online_counts);
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"a message", [&] { feed("{'t':'msg','channel':'h/geral','msg':{'id':'m1','author':'a','text':'oi','at':5}}"); }},
      {"someone present restyles", [&] { feed("{'t':'presence:batch','add':[{'id':'a','name':'A','building':'x'}]}"); }},
      {"the same server counts again", [&] {
         // A figure of 1 stays below the two found by the walk, so the count remains 2.
         feed("{'t':'counts','online':3,'communities':{'h':1}}");
         feed("{'t':'counts','online':3,'communities':{'h':1}}");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    EXPECT_EQ(count(), 2u);
  }
  EXPECT_EQ(store::online_walk_stats().walks, before.walks);
  // One hit for each of the three cases; other readers in the store may add more.
  EXPECT_GE(store::online_walk_stats().hits, before.hits + 3);
  // Restyling someone already present leaves the online set as it was, so its revision must not
  // move.
  EXPECT_EQ(store::view_rev(*store, store::ViewPart::online), online);
  EXPECT_NE(store::view_rev(*store, store::ViewPart::online_counts), figures);  // the first counts frame
}

// A community that is not the store's own entry (a copy, a preview) is walked, never answered
// for another.
TEST_F(OnlineCountTest, ACopyIsWalked) {
  // Has the same id as the store's entry, so an answer looked up by id alone would be wrong for
  // it.
  store::Community copy = *store->community("h");
  feed("{'t':'presence:batch','add':[{'id':'b','name':'B'}]}");
  EXPECT_EQ(count(), 3u);
  copy.members = {"b"};
  EXPECT_EQ(store->online_count(copy), 1u);
}

}  // namespace
}  // namespace zuna::test
