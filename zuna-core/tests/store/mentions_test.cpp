// The mention rule shared by outgoing mention lists and my own mention test, and the built-in
// official community record.
#include "zuna-core/tests/store_fixture.hpp"

#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/mentions.hpp"

namespace zuna::test {
namespace {

// Pins down when a text mentions a name, how mentioned people are gathered into a list, and what
// the built-in community record holds. The plain tests call the matching functions directly, while
// the StoreTest one reads my name from a saved identity and asks the store. Matching a given name
// respects case; the test for my own name does not.
TEST(Mentions, ANameCountsOnlyAtAWordBoundary) {
  struct Case {
    std::string text, name;
    bool hit;
  };
  // A letter, digit or underscore after the name spoils the match, and so does a non-ASCII letter
  // such as í, while punctuation, an emoji or the end of the text does not. For "An" in "@Ana e
  // @An" the first hit fails on the following a, and the search goes on to the second.
  for (const auto& c : std::vector<Case>{{"oi @Ana", "Ana", true},
                                         {"oi @Ana!", "Ana", true},
                                         {"oi @Ana, tudo?", "Ana", true},
                                         {"@Ana", "An", false},
                                         {"@Ana_b", "Ana", false},
                                         {"@Ana2", "Ana", false},
                                         {"@Anaí", "Ana", false},
                                         {"@Ana😀", "Ana", true},
                                         {"@An e @Ana", "Ana", true},
                                         {"@Ana e @An", "An", true},
                                         {"@ana", "Ana", false},
                                         {"Ana", "Ana", false}})
    EXPECT_EQ(store::mention_at(c.text, c.name), c.hit) << c.text << " / " << c.name;
}

TEST(Mentions, NoteMentionTrimsSkipsTheSenderAndCapsTheList) {
  std::vector<std::string> list;
  const std::string text = "@Ana @An";
  store::note_mention("s", text, "a", "  Ana ", list);
  // The id is already listed, so it is not added again.
  store::note_mention("s", text, "a", "Ana", list);
  store::note_mention("s", text, "n", "An", list);
  store::note_mention("s", text, "b", "   ", list);
  // The id equals the sender's, so a mention of oneself is left out.
  store::note_mention("s", text, "s", "Ana", list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "n"}));
  std::vector<std::string> full(20, "x");
  // The list stops at 20 entries, even for a name that matches.
  store::note_mention("s", text, "a", "Ana", full);
  EXPECT_EQ(full.size(), 20u);
}

TEST_F(StoreTest, MentionsMeNeedsTheWholeName) {
  dir.write("me.json", R"({"id":"u-me","name":"An","photo":"avatar:3","tone":"lime","secret":"s"})");
  build();
  // Lower case still counts here, unlike in the plain matching above.
  EXPECT_TRUE(store->mentions_me("oi @an"));
  EXPECT_TRUE(store->mentions_me("@An, vem"));
  EXPECT_FALSE(store->mentions_me("oi @Ana"));
}

TEST(OfficialCommunity, TagsAndFixedValues) {
  const auto t = store::official_community("tavro", "Tavro", {"d", "d"}, "art", {});
  EXPECT_EQ(t.access, "all");
  EXPECT_EQ(t.accent, "lime");
  EXPECT_EQ(t.labels.size(), 2u);
  EXPECT_TRUE(store::official_community("Tavro", "T", {}, "", {}).labels.empty());
}

}  // namespace
}  // namespace zuna::test
