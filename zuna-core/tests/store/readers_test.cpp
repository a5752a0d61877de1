// The tolerant payload readers and the small text and value helpers beside them.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "zuna-core/src/store/readers.hpp"

namespace zuna::store {
namespace {

using namespace std::chrono_literals;

// Feeds small JSON payloads to the readers and checks what comes back. They are written with
// single quotes, which this helper turns into double ones before parsing, so a payload cannot hold
// an apostrophe of its own. A reader answers bad input in one of two ways: it refuses the whole
// value with an empty optional, or it keeps the value and puts a default in the bad field. The
// tests pin down which of the two applies, along with the exact edges of the limits.
boost::json::value j(std::string s) {
  for (auto& c : s)
    if (c == '\'') c = '"';
  return boost::json::parse(s);
}

TEST(Readers, ListWalksSkipRefusedElements) {
  // The second element has a user without an id, so it is refused alone; its neighbours stay, in
  // their order.
  const auto items = read_list(j("[{'id':'1','user':{'id':'a'}},{'id':'2','user':{}},{'id':'3','user':{'id':'c'}}]"),
                               cheer_from_json);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "1");
  EXPECT_EQ(items[1].id, "3");
  EXPECT_FALSE(items[0].user.online);
}

TEST(Readers, CheersSortByCountAndCarryTheCongrats) {
  auto a = cheer_from_json(j("{'id':'x','user':{'id':'a'},'cheers':{'fire':2,'congrats':9,'clap':5,'heart':2},"
                             "'congrats_by':['b']}"));
  ASSERT_TRUE(a);
  // Highest count first. The congrats count, 9, would lead the list but is moved to data as
  // congrats_n.
  EXPECT_EQ(a->cheers, (std::vector<std::pair<std::string, uint64_t>>{{"clap", 5}, {"fire", 2}, {"heart", 2}}));
  EXPECT_EQ(a->data.at("congrats_n"), 9);
  EXPECT_EQ(a->data.at("congrats_by"), j("['b']"));
  // A data field that is not an object is replaced by one, so later lookups in it still work.
  auto odd = cheer_from_json(j("{'id':'y','user':{'id':'a'},'data':'text'}"));
  ASSERT_TRUE(odd && odd->data.is_object());
  EXPECT_TRUE(odd->data.at("congrats_n").is_null());
}

TEST(Readers, FieldKindsAndDefaults) {
  EXPECT_EQ(project_summary_from_json(j("{'id':'p'}"))->visibility, "public");
  EXPECT_EQ(project_summary_from_json(j("{'id':'p','visibility':3}"))->visibility, "public");
  // An empty string is a value and stays; only a missing or wrongly typed field becomes "public".
  EXPECT_EQ(project_summary_from_json(j("{'id':'p','visibility':''}"))->visibility, "");
  // 4294967297 is 2^32 + 1, and only the low 32 bits are kept, which leaves 1.
  EXPECT_EQ(project_summary_from_json(j("{'id':'p','pos':4294967297}"))->pos, 1u);
  EXPECT_FALSE(project_summary_from_json(j("{'name':'p'}")));

  const auto e = event_from_json(j("{'tzOffset':-180,'going':-1,'duration':1.5,'access':'public',"
                                   "'link':{'kind':'room','channel':'c/v'},'ticket':{'before':1,'price_cents':900}}"));
  EXPECT_EQ(e.tz_offset, -180);
  // A negative count becomes 0, and below a duration with a fraction is not rounded but read as 0.
  EXPECT_EQ(e.going, 0u);
  EXPECT_EQ(e.duration, 0);
  EXPECT_TRUE(e.is_public);
  EXPECT_EQ(e.link_channel, "c/v");
  EXPECT_EQ(e.ticket, (EventTicket{1, 0}));
  // The price sits inside the ticket in the payload but is read into the event itself.
  EXPECT_EQ(e.price_cents, 900);

  // The label must match exactly, capital letters included, and an empty token is refused as well.
  EXPECT_FALSE(sponsored_from_json(j("{'token':'t','label':'Sponsored'}")));
  EXPECT_FALSE(sponsored_from_json(j("{'token':'','label':'sponsored'}")));
  EXPECT_EQ(sponsored_from_json(j("{'token':'t','label':'sponsored','slot':2}"))->slot, 2u);

  EXPECT_TRUE(wall_post_from_json(j("{'kind':'material'}")).material);
  EXPECT_EQ(gift_from_json("gift", j("{'sku':'rosa'}")), "rosa");
  EXPECT_FALSE(gift_from_json("plain", j("{'sku':'rosa'}")));
  const auto cr = creator_from_json(j("{'creator':{'on':true},'entitlements':[{'kind':'k'},3],'locked':['a',1,'b']}"));
  EXPECT_EQ(cr.state, "none");
  // The stray 3 still counts among the entitlements, whereas locked drops what is not a string.
  EXPECT_EQ(cr.entitlements.size(), 2u);
  EXPECT_EQ(cr.locked, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(link_from_json(j("{'key':'k','url':''}")), (ImageLink{"k", std::nullopt}));
}

TEST(Readers, ProfileLinks) {
  struct Case {
    std::string json;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{{"{'kind':'YouTube','url':'https://y.t/a'}", false},
                                         {"{'kind':'x','url':'http://x.com/a'}", false},
                                         {"{'kind':'github','url':'https://'}", true},
                                         {"{'kind':'github'}", false}})
    EXPECT_EQ(profile_link_from_json(j(c.json)).has_value(), c.ok) << c.json;
}

TEST(Readers, VoiceMapsAndReactions) {
  // A room may come as a list or as an object keyed by user. The list form gives an empty room,
  // and a user whose flags are not an object gets the default flags.
  const auto voice = voice_rooms_from_json(j("{'c/a':['x'],'c/b':{'u':'str','v':{'muted':true,'at':3}}}"));
  EXPECT_TRUE(voice.at("c/a").empty());
  EXPECT_EQ(voice.at("c/b").at("u"), records::VoiceFlags{});
  EXPECT_TRUE(voice_rooms_from_json(j("[1]")).empty());
  // A reaction left with no users, or whose value is not a list, is dropped entirely.
  EXPECT_EQ(reactions_from_json(j("{'👍':['a',1,'b'],'❤':[],'😂':'c'}")),
            (records::Reactions{{"👍", {"a", "b"}}}));
}

TEST(Readers, ChecksumHeadersRepeatTestAndUploadLimit) {
  // The header name is matched without regard to case but kept as written; a value that is not a
  // string is skipped.
  EXPECT_EQ(checksum_headers(j("{'X-Amz-Checksum-SHA256':'abc','content-type':'x','x-amz-checksum-sha256':1}")),
            (std::vector<std::pair<std::string, std::string>>{{"X-Amz-Checksum-SHA256", "abc"}}));
  const Instant t0{};
  const LastId last{"m", t0};
  EXPECT_TRUE(same_id("m", last, t0 + 4900ms));
  // The window is open at its end: 4900 ms is still a repeat, 5000 ms is not.
  EXPECT_FALSE(same_id("m", last, t0 + 5000ms));
  EXPECT_FALSE(same_id("n", last, t0 + 1s));
  // A last time that lies ahead of now also counts as a repeat.
  EXPECT_TRUE(same_id("m", LastId{"m", t0 + 10s}, t0));

  EXPECT_EQ(limits_from_json(nullptr), kDefaultUploadLimit);
  const auto zero = j("{'limits':{'file_max':0}}");
  // A limit of 0 is taken as unset and gives 500 × 1024 × 1024 bytes.
  EXPECT_EQ(limits_from_json(&zero), 524'288'000u);
  const auto small = j("{'limits':{'file_max':10000000},'verify':{'overdue':true}}");
  EXPECT_EQ(limits_from_json(&small), 10'000'000u);
  const auto big = j("{'limits':{'file_max':100000000},'verify':{'overdue':true}}");
  // Overdue verification caps the limit at 25 × 1024 × 1024. It only lowers: the 10'000'000 above
  // stays as it is.
  EXPECT_EQ(limits_from_json(&big), 26'214'400u);
}

TEST(Readers, TextHelpers) {
  // Entities are decoded in one pass, so "&amp;quot;" ends as "&quot;" and not as a quote.
  EXPECT_EQ(unescape_html("&amp;quot; &lt;b&gt; &#39;&#x27;"), "&quot; <b> ''");
  EXPECT_EQ(clean_input_text(" a\u200Bb\tc "), "abc");
  // Bytes that are not UTF-8 go (a lead byte never swallows the letters after it); a written
  // U+FFFD stays.
  EXPECT_EQ(clean_input_text("a\xC3" "b\xFF" "c\x80" "d"), "abcd");
  EXPECT_EQ(clean_input_text("\xE2\x82" "x\uFFFD"), "x\uFFFD");
  // The more specific code wins even though "busy" stands first in the text.
  EXPECT_EQ(capture_error_code("busy: not_found"), "not_found");
  EXPECT_EQ(capture_error_code("device busy"), "busy");
  EXPECT_EQ(capture_error_code("weird"), "error");
}

TEST(Readers, UserCards) {
  // A missing id refuses the card, while an empty one is accepted below.
  EXPECT_FALSE(user_card_from_item(j("{'name':'x'}")));
  const auto c = user_card_from_item(j("{'id':'','name':'N','photo':'','photoFrame':{'x':2}}"));
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->online);
  EXPECT_FALSE(c->photo);
  // The frame position is held to its range, so 2 becomes 1.
  EXPECT_FLOAT_EQ(c->frame.x, 1.0f);
  // Even a bare number gives a card here, but one that is offline, unlike the item reader's
  // default.
  EXPECT_FALSE(user_card_ref_from_json(j("3")).online);
}

}  // namespace
}  // namespace zuna::store
