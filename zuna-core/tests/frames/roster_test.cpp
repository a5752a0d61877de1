// Member rosters paged in as the list scrolls.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Drives the roster of community "c" in pages of 100 rows. The sent frames are cleared after
// build_ready so that the page requests can be compared as whole lists.
class RosterTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    link->sent.clear();
  }
  // Builds the exact text of one page request, so field order matters. `from` is a row index, not
  // a page number.
  std::string page(int from) const {
    return R"({"t":"members:page","id":"c","from":)" + std::to_string(from) + R"(,"limit":100})";
  }
  // A reply with `n` rows named r<from+i>.
  void reply(uint64_t from, int n, uint64_t shown, std::string extra = "") {
    // Rows are named by their absolute index, so a row's id shows where it must land. The total is
    // fixed at 300 while `shown` varies, and `extra` starts with a comma because it is placed just
    // before the closing brace.
    std::string rows;
    for (int i = 0; i < n; ++i)
      rows += (i ? "," : "") + std::string("{'id':'r") + std::to_string(from + i) + "','name':'R" + std::to_string(from + i) + "'}";
    feed("{'t':'community:roster','id':'c','from':" + std::to_string(from) + ",'rows':[" + rows +
         "],'members':300,'shown':" + std::to_string(shown) + extra + "}");
  }
};

TEST_F(RosterTest, PagesAreAskedOnceAndAgainAfterTheRosterChanged) {
  // Until a reply gives `shown`, the range asked for can't be checked, so rows 250 to 399 lead to
  // a request for the first page instead.
  store->load_members_page("c", 250, 399);  // before any reply: page 0 only
  EXPECT_EQ(link->sent, (std::vector<std::string>{page(0)}));
  clock->advance(4900ms);
  store->load_members_page("c", 0, 99);
  EXPECT_EQ(link->sent.size(), 1u);
  // 4900 ms plus 100 ms is exactly 5 s, so the repeat is allowed at the limit itself and not only
  // after it.
  clock->advance(100ms);
  store->load_members_page("c", 0, 99);  // a lost request is asked again after 5 s
  EXPECT_EQ(link->sent.size(), 2u);

  reply(0, 100, 230);
  link->sent.clear();
  // With 230 rows shown the pages start at 0, 100 and 200. Page 0 has just arrived, so the other
  // two are requested and nothing from 300 on.
  store->load_members_page("c", 0, 999);  // pages past `shown` are not asked for
  EXPECT_EQ(link->sent, (std::vector<std::string>{page(100), page(200)}));
  link->sent.clear();
  // A changed roster makes loaded pages due again, without the 5 s wait. The frame also updates
  // the member total to 301.
  feed("{'t':'community:roster-dirty','id':'c','members':301}");
  store->load_members_page("c", 0, 99);
  EXPECT_EQ(link->sent, (std::vector<std::string>{page(0)}));
  EXPECT_EQ(store->rosters.at("c").members, 301u);
  EXPECT_EQ(store->rosters.at("c").rows.size(), 100u);  // rows stay until replaced

  store->on_gateway_closed();
  link->sent.clear();
  store->load_members_page("c", 100, 199);
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(RosterTest, RowsArePlacedWithinShownAndPeopleLearnt) {
  // The 120 rows would fill indexes 100 to 219, but 150 are shown, so the 50 rows at 100 to 149
  // are kept.
  reply(100, 120, 150);
  const auto& r = store->rosters.at("c");
  EXPECT_EQ(r.rows.size(), 50u);
  EXPECT_EQ(r.rows.begin()->first, 100u);
  EXPECT_EQ(r.rows.rbegin()->first, 149u);
  EXPECT_EQ(store->user("r120").name, "R120");
  // Rows 100 to 149 from the first reply go, and of the 100 that arrive now the first 80 stay.
  reply(0, 100, 80);  // a smaller list drops what lies past it
  EXPECT_EQ(store->rosters.at("c").rows.size(), 80u);
  // A huge count allocates nothing.
  reply(0, 1, uint64_t(1) << 40);
  EXPECT_EQ(store->rosters.at("c").shown, uint64_t(1) << 40);
  // Rows are stored by index, so a large `shown` adds none: row 0 is replaced and the other 79
  // remain.
  EXPECT_EQ(store->rosters.at("c").rows.size(), 80u);
}

// A denied reply must not write its member count to the community, while the same reply without
// the flag sets 300. For the official "tavro" the count from a dirty frame is kept in
// official_counts.
TEST_F(RosterTest, MemberCountReachesTheCommunityUnlessDenied) {
  join_community();
  reply(0, 1, 1, ",'denied':true");
  EXPECT_NE(store->frames.communities[0].memberCount, std::optional<uint64_t>(300));
  reply(0, 1, 1);
  EXPECT_EQ(store->frames.communities[0].memberCount, std::optional<uint64_t>(300));
  feed("{'t':'community:roster-dirty','id':'tavro','members':5000}");
  EXPECT_EQ(store->official_counts.at("tavro"), 5000u);
}

// A roster of 230 paged in full.
TEST_F(RosterTest, RosterOf230) {
  store->load_members_page("c", 0, 229);
  reply(0, 100, 230);
  // The first call could ask for page 0 alone. Now that `shown` is 230, the same range brings the
  // two remaining pages, and page 0 is not repeated.
  store->load_members_page("c", 0, 229);
  reply(100, 100, 230);
  reply(200, 30, 230);
  EXPECT_EQ(link->sent, (std::vector<std::string>{page(0), page(100), page(200)}));
  const auto& r = store->rosters.at("c");
  ASSERT_EQ(r.rows.size(), 230u);
  EXPECT_EQ(r.rows.at(229).id, "r229");
  link->sent.clear();
  store->load_members_page("c", 0, 229);
  // The last page holds 30 rows, not 100, and still counts as loaded, so scrolling over the range
  // again sends nothing.
  EXPECT_TRUE(link->sent.empty());
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

// A blank topic and a limit of 0 both mean "none" and become empty optionals. A topic with text is
// kept as it came, spaces included.
TEST(ChannelEntry, KindTopicAndLimit) {
  records::RelayChannel r;
  r.id = "c/v";
  r.name = "Sala";
  r.kind = "Voice";
  r.topic = "   ";
  r.limit = 0;
  auto e = store::channel_entry(r);
  EXPECT_FALSE(e.voice);  // only "voice" exactly
  EXPECT_FALSE(e.topic);
  EXPECT_FALSE(e.user_limit);
  r.kind = "voice";
  r.topic = " sobre ";
  r.limit = 8;
  e = store::channel_entry(r);
  EXPECT_TRUE(e.voice);
  ASSERT_TRUE(e.topic);
  EXPECT_EQ(e.topic->pt, " sobre ");
  EXPECT_EQ(e.user_limit, 8u);
}

class OfficialListTest : public FramesTest {};

TEST_F(OfficialListTest, MissingOfficialCommunities) {
  build_ready();
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& c : store->missing_official_communities()) out.push_back(c.id);
    return out;
  };
  EXPECT_TRUE(ids().empty());
  store->official_ids = std::set<std::string>{"builders"};
  EXPECT_EQ(ids(), (std::vector<std::string>{"tavro"}));
  // An empty set is an answer that names no official community, so both are reported missing. With
  // "builders" in the set, just "tavro" was.
  store->official_ids = std::set<std::string>{};
  EXPECT_EQ(ids(), (std::vector<std::string>{"builders", "tavro"}));
}

}  // namespace
}  // namespace zuna::test
