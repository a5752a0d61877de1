/*
 * Hand-written JSON goes through the record readers, and the result is checked against the exact
 * error text or the fields that were read. A literal is parsed by P, read by the reader under test
 * and flattened by outcome, with run driving whole tables that way. The tables pin what is
 * accepted and how an error is worded, while the assertions around them pin defaults, clamping and
 * which list entries survive. Strict readers hand back a record or an error; lenient ones return
 * plain values and fall back to defaults. The tests share no state, so they can run in any order.
 */
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/records/account.hpp"
#include "zuna-core/src/records/apps.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/records/frame_fields.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/records/msg_list.hpp"
#include "zuna-core/src/records/notices.hpp"
#include "zuna-core/src/records/stats.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/readers.hpp"

#include <gtest/gtest.h>

using namespace zuna::records;
namespace zj = zuna::json;

namespace {

// A parse failure is recorded with EXPECT_TRUE, which does not stop the test, so a default Value
// is returned and the caller carries on. Failures that follow a parse message are then usually
// just its consequence.
zj::Value P(std::string_view text) {
  auto v = zj::parse(text);
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error().message);
  return v ? *v : zj::Value();
}

// Works with any result that tests true on success and has error().message otherwise, so readers
// of different records share one table format. The record itself is dropped: an "ok" row proves
// acceptance and says nothing about the values read.
template <typename R>
std::string outcome(const R& r) {
  return r ? "ok" : r.error().message;
}

// Raw pointers are enough here because the rows are built from string literals, which live as long
// as the program.
struct Case {
  const char* json;
  const char* want;  // "ok" or the whole error text
};

// The rows can be written as bare braces because the parameter spells out Case. EXPECT_EQ lets
// later rows run after one has failed, and the JSON is streamed because the reported source line
// is the same for the whole table.
template <typename F>
void run(F read, std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(outcome(read(P(c.json))), c.want) << c.json;
}

}  // namespace

// Null rules differ by key: text, mentions, images, file and reactions take null, while id refuses
// it. Integers are strict, so 1.7e12 is refused as floating point although its value is whole. The
// array form fills members by position. In the row of 18 integers the first element already has
// the wrong type, while the last array row has a fitting value in its first 17 places and so
// reaches the length check.
TEST(MsgRecord, KeysNullRulesAndForms) {
  run(Msg::from_value, {
      {R"({"id":"m","author":"u","text":null})", "ok"},
      {R"({"id":null,"author":"u"})", "invalid type: null, expected a string"},
      {R"({"at":"1700000000000"})", "invalid type: string \"1700000000000\", expected i64"},
      {R"({"at":1700000000000})", "ok"},
      {R"({"at":1.7e12})", "invalid type: floating point `1700000000000.0`, expected i64"},
      {R"({"mentions":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"mentions":null,"images":null,"file":null,"reactions":null})", "ok"},
      {R"({"images":[{"url":null}]})", "invalid type: null, expected a string"},
      {R"({"file":{"size":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"bot":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"replyTo":5})", "invalid type: integer `5`, expected a string"},
      {R"(["a","b","c"])", "ok"},
      {R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18])", "invalid type: integer `1`, expected a string"},
      {R"(["a","b","c",0,null,null,null,null,null,null,null,null,false,null,null,null,null,null])",
       "invalid length 18, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct Msg"},
  });
  // Null text and an absent at both end as plain defaults, "" and 0, so code that uses a message
  // cannot tell them from values that were sent.
  auto m = Msg::from_value(P(R"({"id":"m","author":"u","text":null})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text, "");
  EXPECT_EQ(m->at, 0);
  EXPECT_FALSE(m->bot || m->pending || m->failed || m->image || m->file);
  // A short array is accepted: the third position is text, and members past the end keep their
  // defaults.
  auto a = Msg::from_value(P(R"(["a","b","c"])"));
  EXPECT_EQ(a->text, "c");
  // Inside an image an absent url becomes "", whereas a null url fails the whole message, as in
  // the table above.
  auto imgs = Msg::from_value(P(R"({"images":[{"url":"u"},{"alt":"x"}]})"));
  ASSERT_EQ(imgs->images.size(), 2u);
  EXPECT_EQ(imgs->images[1], (MsgImage{"", "x"}));
  // Absent members of the file follow their type: the optional ones stay unset and the plain
  // string becomes "".
  auto f = Msg::from_value(P(R"({"file":{"name":"a.txt","size":2048}})"));
  EXPECT_EQ(*f->file, (FileInfo{std::nullopt, "a.txt", 2048, "", std::nullopt}));
}

// Reactions never fail the message. Entries that are not strings are skipped, and an emoji left
// with no entries, or whose value is not a list, is dropped: "m":[1,"c"] becomes {"c"}, while
// "e":[] and "s":"x" disappear.
TEST(MsgRecord, ReactionsRule) {
  auto m = Msg::from_value(P(R"({"reactions":{"👍":["a","b"],"e":[],"s":"x","m":[1,"c"]}})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->reactions, (Reactions{{"👍", {"a", "b"}}, {"m", {"c"}}}));
  for (const char* v : {"[]", "\"x\"", "5", "null"})
    EXPECT_TRUE(zuna::store::reactions_from_json(P(v)).empty()) << v;
}

// Dropping applies to elements, not to the list itself. Here id 2 goes because bot is a string, so
// id 3 moves to index 1, while an object in place of the array is an error. read_images is strict:
// one bad url fails the whole list.
TEST(MsgRecord, HistoryKeepsGoodMessages) {
  // A bad message no longer blanks its channel's history.
  auto list = Msg::read_list(P(R"([{"id":"1"},{"id":"2","bot":"x"},{"id":"3"}])"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].id, "3");
  EXPECT_FALSE(Msg::read_list(P(R"({"id":"1"})")));
  EXPECT_EQ(read_images(P(R"([{"url":"a"},{"url":5}])")).error().message,
            "invalid type: integer `5`, expected a string");
  // The vector is returned directly, with no result around it to test. A size of 1.5 does not fit
  // u64, so that one file is left out.
  EXPECT_EQ(FileInfo::read_list_lenient(P(R"([{"name":"a"},{"size":1.5},{"name":"b"}])")).size(), 2u);
}

// A snapshot reads each channel's page over the messages it replaces: nothing of an older
// message may survive into the one read over it.
TEST(MsgRecord, APageReadOverAnOlderOneEqualsAFreshRead) {
  // The old message fills many members, several with strings long enough to need heap storage on
  // common standard libraries. A reader that reuses this storage and forgets to reset a member
  // then shows the old text in the comparison.
  const std::string full =
      R"({"id":"velha-mensagem-com-id-longo","author":"autor-com-um-id-bem-longo","text":"um texto )"
      R"(longo o bastante para ter espaço próprio","at":7,"reactions":{"👍":["u1","u2"]},)"
      R"("image":"/uploads/imagem-antiga-longa.png","replyTo":"resposta-a-algo-antigo","mentions":["u-me"],)"
      R"("ping":"ping-antigo-e-longo-demais","name":"Nome Antigo Bem Comprido","photo":"/uploads/foto-antiga.jpg",)"
      R"("file":{"name":"a.txt","size":3},"bot":true,"via":"via-antiga-e-longa-demais",)"
      R"("images":[{"url":"u"}],"sys":"sistema-antigo-e-longo","tpl":"modelo-antigo-e-longo"})";
  struct PageCase {
    const char* name;
    const char* page;
  };
  // The old list below holds three messages, so these pages make it both shrink and grow: "keys
  // absent" leaves two, the six-entry page doubles it, and "empty" clears it.
  const PageCase cases[] = {
      {"keys absent", R"([{"id":"n1"},{"author":"u2","text":"t"}])"},
      {"nulls", R"([{"id":"n1","text":null,"image":null,"replyTo":null,"mentions":null,"name":null,)"
                R"("photo":null,"file":null,"images":null,"sys":null,"tpl":null,"via":null,"ping":null}])"},
      // The bad message sets some members before it fails; the next one takes its place.
      {"a bad message between",
       R"([{"id":"n1"},{"id":"ruim","text":"parcial e longo o bastante","photo":"p","bot":"x"},{"id":"n3"}])"},
      {"longer than the old page", R"([{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"},{"id":"6"}])"},
      {"array form", R"([["a","b","c"],{"id":"n2"}])"},
      {"reactions of other shapes", R"([{"reactions":{"🎉":["u9"]}},{"reactions":{"a":["x","y","z"],"b":["w"],"c":[]}},)"
                                    R"({"reactions":{}},{"reactions":{"d":[1,"v"]}}])"},
      {"empty", "[]"},
  };
  for (const auto& c : cases) {
    auto old = Msg::read_list(P("[" + full + "," + full + "," + full + "]"));
    ASSERT_TRUE(old);
    // The JSON above does not carry these members, so they get non-default values by hand.
    // Otherwise a leftover in them would go unnoticed.
    for (auto& m : *old) {
      m.pending = m.failed = m.uploading = true;
      m.upload_progress = 0.5f;
      m.local_path = "/tmp/arquivo-local-com-caminho-longo";
    }
    EXPECT_TRUE(read_list_over(*old, P(c.page))) << c.name;
    // A fresh read of the same page is the reference, so a new member is covered as soon as Msg's
    // equality compares it, provided the old messages give it a value that differs from its
    // default.
    EXPECT_EQ(*old, *Msg::read_list(P(c.page))) << c.name;
  }
  // When the page is not a list, the call reports failure and also empties the vector. Callers
  // therefore cannot count on the old messages still being there after a false return.
  std::vector<Msg> old(2);
  EXPECT_FALSE(read_list_over(old, P("5")));
  EXPECT_TRUE(old.empty());
}

// Only id is required. name refuses null, while photo, tone, building, highlights, earned and
// activity take it. Nested errors are not absorbed: one wrong highlight or activity fails the
// user. An empty array is reported by its length, not as a missing field, and the 12-element row
// passes all 11 positions before the extra one is refused.
TEST(UserRecords, LiveUser) {
  run(LiveUser::from_value, {
      {R"({"id":"u"})", "ok"},
      {R"({})", "missing field `id`"},
      {R"({"id":"u","name":null})", "invalid type: null, expected a string"},
      {R"({"id":"u","photo":null,"tone":null,"building":null,"highlights":null,"earned":null,"activity":null})", "ok"},
      {R"({"id":"u","highlights":[{"titulo":null}]})", "invalid type: null, expected a string"},
      {R"({"id":"u","highlights":{}})", "invalid type: map, expected a sequence"},
      {R"({"id":"u","earned":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"u","activity":{"since":1.5}})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"u","activity":"x"})", "invalid type: string \"x\", expected struct CodeActivity"},
      {R"([])", "invalid length 0, expected struct LiveUser with 11 elements"},
      {R"(["u",null,"",null,null,null,null,null,null,null,null,1])", "invalid length 12, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct LiveUser"},
  });
  // Framing values are clamped, not refused: {2,-1,9} becomes {1,0,4}. An empty activity object
  // still counts as present and gives a default CodeActivity, which differs from leaving the key
  // out.
  auto u = LiveUser::from_value(P(R"({"id":"u","photoFrame":{"x":2,"y":-1,"z":9},"highlights":[{"url":"l"}],"activity":{}})"));
  ASSERT_TRUE(u);
  EXPECT_EQ(u->photoFrame, (Framing{1, 0, 4}));
  EXPECT_EQ(u->highlights[0], (Highlight{"", "", "l"}));
  EXPECT_EQ(*u->activity, CodeActivity{});
  // Both forms must give equal records, so a default for a position past the end has to match the
  // default for an absent key.
  EXPECT_EQ(*LiveUser::from_value(P(R"(["u"])")), *LiveUser::from_value(P(R"({"id":"u"})")));
  // The element without an id is dropped and the others keep their order, which puts b at index 1.
  auto items = LiveUser::read_items(P(R"([{"id":"a"},{"name":"x"},{"id":"b"}])"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "b");
}

// FriendUser is looser than LiveUser: id may be absent and becomes "", and name may be null,
// though a null id still fails. VoiceFlags does not treat 1 as true. Its at takes negative
// numbers, and 9223372036854775808, one past the largest i64, is refused and not wrapped.
TEST(UserRecords, FriendAndVoice) {
  auto f = FriendUser::from_value(P("{}"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, "");
  EXPECT_EQ(outcome(FriendUser::from_value(P(R"({"id":null})"))), "invalid type: null, expected a string");
  EXPECT_TRUE(FriendUser::from_value(P(R"({"name":null,"photo":null,"tone":null})")));
  run(VoiceFlags::from_value, {
      {R"({"muted":true})", "ok"},
      {R"({"muted":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"muted":null})", "invalid type: null, expected a boolean"},
      {R"({"at":-5})", "ok"},
      {R"({"at":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
  });
  EXPECT_EQ(*VoiceFlags::from_value(P(R"({"muted":true})")), (VoiceFlags{true, false, false, false, 0}));
}

// Absent and null are different things here. Optional keys such as invite and joined take both;
// defaulted ones such as tagline, rulesAt and adult may be absent but not null. Lists and maps are
// strict all the way down, so one channel without kind fails the community. Two things are
// tolerated: a frame of the wrong type and unknown keys, however deep. With id and name both
// absent, id is the one reported.
TEST(CommunityRecord, EveryKindOfKey) {
  // One row per kind of key of the 49.
  run(RelayCommunity::from_value, {
      {R"({"id":"c","name":"n"})", "ok"},
      {R"({})", "missing field `id`"},
      {R"({"id":"c"})", "missing field `name`"},
      {R"({"name":"n"})", "missing field `id`"},
      {R"({"id":"c","name":"n","tagline":null})", "invalid type: null, expected a string"},
      {R"({"id":"c","name":"n","invite":null,"joined":null,"public":null,"nextEvent":null})", "ok"},
      {R"({"id":"c","name":"n","joined":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"id":"c","name":"n","memberCount":3})", "ok"},
      {R"({"id":"c","name":"n","memberCount":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":"c","name":"n","memberCount":3.5})", "invalid type: floating point `3.5`, expected u64"},
      {R"({"id":"c","name":"n","slowDefault":4294967295})", "ok"},
      {R"({"id":"c","name":"n","slowDefault":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":"c","name":"n","priceCents":-100})", "ok"},
      {R"({"id":"c","name":"n","priceCents":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"c","name":"n","rulesAt":null})", "invalid type: null, expected i64"},
      {R"({"id":"c","name":"n","adult":null})", "invalid type: null, expected a boolean"},
      {R"({"id":"c","name":"n","members":["a",2]})", "invalid type: integer `2`, expected a string"},
      {R"({"id":"c","name":"n","roles":{"u":"admin","v":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"c","name":"n","roles":{}})", "ok"},
      {R"({"id":"c","name":"n","timeouts":{"u":1.5}})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"c","name":"n","memberRoles":{"u":"r"}})", "invalid type: string \"r\", expected a sequence"},
      {R"({"id":"c","name":"n","channels":[{"id":"x","name":"y"}]})", "missing field `kind`"},
      {R"({"id":"c","name":"n","channels":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"c","name":"n","categories":[{"id":"k","name":"K","emoji":null}]})", "invalid type: null, expected a string"},
      {R"({"id":"c","name":"n","emojis":[["a","b"]]})", "invalid length 2, expected struct CEmoji with 3 elements"},
      {R"({"id":"c","name":"n","customRoles":[{"id":"r","name":"R","perms":[1]}]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"c","name":"n","coverFrame":"x","iconFrame":null})", "ok"},
      {R"({"id":"c","name":"n","unknown":{"deep":[1,null]}})", "ok"},
      {R"(["c","n"])", "ok"},
      {R"(["c"])", "invalid length 1, expected struct RelayCommunity with 49 elements"},
      {"5", "invalid type: integer `5`, expected struct RelayCommunity"},
  });
  // In array form a null element fails a defaulted key just as in object form.
  EXPECT_EQ(outcome(RelayCommunity::from_value(P(R"(["c","n",null])"))), "invalid type: null, expected a string");
  // nextEvent is kept as JSON with its key order, b before a. A frame that gives only x takes 0.5
  // for y and 1 for z.
  auto c = RelayCommunity::from_value(P(R"({"id":"c","name":"n","nextEvent":{"b":1,"a":2},"coverFrame":{"x":0.25}})"));
  ASSERT_TRUE(c);
  EXPECT_EQ(zj::to_compact(*c->nextEvent), R"({"b":1,"a":2})");
  EXPECT_EQ(c->coverFrame, (Framing{0.25f, 0.5f, 1}));
  EXPECT_EQ(c->iconFrame, Framing{});
  EXPECT_FALSE(c->public_);
  // The community without a name is dropped. A single object is not taken as a list of one; it
  // gives an empty list.
  auto items = RelayCommunity::read_items(P(R"([{"id":"a","name":"A"},{"id":"b"},{"id":"c","name":"C"}])"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(RelayCommunity::read_items(P(R"({"id":"a","name":"A"})")).empty());
}

// The same array is read at 49 elements and then at 50, so the second failure can only come from
// the length and not from a bad element.
TEST(CommunityRecord, TooLongArray) {
  // 49 acceptable elements in declared order, then one more.
  zj::Array ok{"c", "n", "", "", "", zj::Array{}, nullptr, nullptr, nullptr, nullptr, zj::Array{}, "",
               nullptr, nullptr, "", nullptr, zj::Array{}, "", nullptr, nullptr, "", nullptr, "", 0,
               "", "", false, 0, nullptr, zj::Object{}, zj::Object{}, false, nullptr, "", "", "",
               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, zj::Array{}, zj::Object{},
               zj::Array{}, "", nullptr, false, ""};
  // Guards the test's own data. If the record gains a member, this array needs a fitting element
  // at the same position, or the checks below no longer sit on the boundary.
  ASSERT_EQ(ok.size(), 49u);
  EXPECT_TRUE(RelayCommunity::from_value(ok));
  ok.push_back(1);
  EXPECT_EQ(outcome(RelayCommunity::from_value(ok)), "invalid length 50, expected fewer elements in array");
}

// id, name and kind are required and come first by position, so the array form needs at least
// three elements. limit and cat take null; slow and topic have defaults and do not. kind is not
// compared with a list of known values, as "x" passes.
TEST(ChannelRecords, ArrayAndNullRules) {
  run(RelayChannel::from_value, {
      {R"({"id":"a","name":"b","kind":"text"})", "ok"},
      {R"({"id":"a","name":"b","kind":"x","limit":null,"cat":null})", "ok"},
      {R"({"id":"a","name":"b","kind":"voice","limit":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id":"a","name":"b","kind":"voice","limit":2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"id":"a","name":"b","kind":"text","slow":null})", "invalid type: null, expected u32"},
      {R"({"id":"a","name":"b","kind":"text","topic":null})", "invalid type: null, expected a string"},
      {R"({})", "missing field `id`"},
      {R"(["a","b","text"])", "ok"},
      {R"(["a","b"])", "invalid length 2, expected struct RelayChannel with 8 elements"},
      {R"(["a","b","text",null,"",0,null,"",1])", "invalid length 9, expected fewer elements in array"},
  });
  EXPECT_EQ(outcome(CEmoji::from_value(P(R"({"id":"e","name":"n"})"))), "missing field `file`");
  EXPECT_EQ(outcome(RoleDef::from_value(P(R"({"id":"r","name":"R","perms":null})"))),
            "invalid type: null, expected a sequence");
  // perms are kept as written. The repeated "kick" and the made-up "zzz" both survive, so code
  // that uses them must not count on unique or known names.
  auto r = RoleDef::from_value(P(R"({"id":"r","name":"R","perms":["kick","kick","zzz"]})"));
  EXPECT_EQ(r->perms, (std::vector<std::string>{"kick", "kick", "zzz"}));
  EXPECT_EQ(outcome(RelayCategory::from_value(P(R"(["k"])"))),
            "invalid length 1, expected struct RelayCategory with 3 elements");
}

// Each key may be absent, so {} is a valid account, but a nested record given as null is an error.
// active_hours is f64 and takes the integer 12 below, while file_max is u64 and refuses 1.5. The
// limits row passes 14 positions before its fifteenth element is refused.
TEST(AccountRecord, NestedRecordsAndFailures) {
  run(Account::from_value, {
      {R"({})", "ok"},
      {R"({"settings":null})", "invalid type: null, expected struct Settings"},
      {R"({"verify":null})", "invalid type: null, expected struct Verify"},
      {R"({"minor":"no"})", "invalid type: string \"no\", expected a boolean"},
      {R"({"limits":{"file_max":1.5}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"limits":{"apps":-3}})", "invalid value: integer `-3`, expected u64"},
      {R"({"locked":null})", "invalid type: null, expected a sequence"},
      {R"({"active_hours":"12"})", "invalid type: string \"12\", expected f64"},
      {R"({"limits":[0,0,0,0,0,"","",0,0,0,0,0,0,[],1]})", "invalid length 15, expected fewer elements in array"},
      {R"({"profile":{"bio":null,"banner":null}})", "ok"},
      {R"({"profile":{"bio":5}})", "invalid type: integer `5`, expected a string"},
  });
  // settings comes by position here: three of its seven members are given and the other four stay
  // false. settings_x and x are unknown keys and are skipped, together with what is nested in
  // them.
  auto a = Account::from_value(P(R"({"active_hours":12,"settings":["amigos","todos",true],"settings_x":1,
      "verify":{"overdue":true},"x":{"show_calls":true}})"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->active_hours, 12.0);
  EXPECT_EQ(a->settings, (Settings{"amigos", "todos", true, false, false, false, false}));
  EXPECT_EQ(a->verify, (Verify{"", std::nullopt, std::nullopt, true}));
  // Keys match by their whole name, so show_calls does not set show_call and is ignored without an
  // error.
  auto s = Account::from_value(P(R"({"settings":{"show_calls":true}})"));
  EXPECT_FALSE(s->settings.show_call);
}

// Account::apply always hands back a record, so a failed read needs a fallback. The bad value says
// "adult" but has null settings, and nothing of it may be used, its age included.
TEST(AccountRecord, MalformedNeverOpensUpAnAccount) {
  auto adult = P(R"({"id":"a","age":"adult","minor":false,"mode":"completo"})");
  auto bad = P(R"({"id":"a","age":"adult","settings":null})");
  Account good = Account::apply(adult, std::nullopt);
  EXPECT_TRUE(good.is_adult());
  // A bad reading keeps the last good record ...
  EXPECT_EQ(Account::apply(bad, good), good);
  // ... and with none, a minor's account with every setting locked.
  Account locked = Account::apply(bad, std::nullopt);
  EXPECT_TRUE(locked.minor);
  EXPECT_FALSE(locked.is_adult());
  EXPECT_EQ(locked.locked, Settings::keys());
  EXPECT_EQ(locked.locked.size(), 7u);
  // The age key alone does not decide: minor set to true wins over "adult", and "Adult" with a
  // capital letter does not make an adult either.
  EXPECT_FALSE(Account::apply(P(R"({"age":"adult","minor":true})"), std::nullopt).is_adult());
  EXPECT_FALSE(Account::apply(P(R"({"age":"Adult"})"), std::nullopt).is_adult());
}

// Neighbouring keys differ on null: until takes it and appeal_until does not, and inside target
// label takes it and kind does not. Changing a member between optional and defaulted therefore
// changes which input is accepted.
TEST(NoticeRecords, DevicesAndNotices) {
  run(Aparelho::from_value, {
      {R"({})", "ok"},
      {R"({"visto_em":null,"sistema":null})", "ok"},
      {R"({"atual":null})", "invalid type: null, expected a boolean"},
      {R"({"nome":null})", "invalid type: null, expected a string"},
      {R"(["i","n"])", "ok"},
      {R"(["i","n",null,null,false,1])", "invalid length 6, expected fewer elements in array"},
  });
  run(ModNotice::from_value, {
      {R"({})", "ok"},
      {R"({"until":null})", "ok"},
      {R"({"appeal_until":null})", "invalid type: null, expected i64"},
      {R"({"appeal_until":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"created_at":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"target":null})", "invalid type: null, expected struct NoticeTarget"},
      {R"({"target":{"label":null}})", "ok"},
      {R"({"target":{"kind":null}})", "invalid type: null, expected a string"},
  });
  // One bad device or notice is left out; the others stay.
  auto devs = Aparelho::read_list(P(R"([{"id":"a"},{"atual":"yes"},{"id":"c"}])"));
  ASSERT_TRUE(devs);
  EXPECT_EQ(devs->size(), 2u);
  // The text "5" is not converted to a number, which drops the second notice. This read_list
  // returns a plain vector, so null simply gives an empty one, whereas the device list above comes
  // wrapped in a result.
  auto notices = ModNotice::read_list(P(R"([{"id":"1"},{"created_at":"5"},{"id":"3"}])"));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].id, "3");
  EXPECT_TRUE(ModNotice::read_list(P("null")).empty());
}

TEST(AppRecords, DirectoryAndOwnApps) {
  // DirApp::from_value reads a whole list and drops bad entries, so each item is wrapped in
  // brackets and judged by whether one entry or none comes back.
  auto one = [](std::string_view item) { return DirApp::from_value(P("[" + std::string(item) + "]")); };
  // versao may be an array of up to one element: [] and ["v1"] are kept, ["v1","x"] is not. An app
  // itself has to be an object, so the array item is dropped. quadros is not checked on reading,
  // which is why 7 passes, and 18.0 is refused although it is whole.
  struct C {
    const char* item;
    bool kept;
  } cases[] = {
      {R"({"idade_minima":4294967295})", true},
      {R"({"idade_minima":-1})", false},
      {R"({"idade_minima":4294967296})", false},
      {R"({"idade_minima":18.0})", false},
      {R"({"versao":null})", false},
      {R"({"versao":["v1"]})", true},
      {R"({"versao":[]})", true},
      {R"({"versao":["v1","x"]})", false},
      {R"({"icone_url":null})", true},
      {R"({"icone_url":5})", false},
      {R"({"do_dono":null})", false},
      {R"({"quadros":7})", true},
      {R"(["array item"])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(one(c.item)->size(), c.kept ? 1u : 0u) << c.item;
  EXPECT_FALSE(DirApp::from_value(P("null")));
  // quadros stays as raw JSON, null when the key is absent, and frame looks up a framing in it by
  // name. "capa" gives only x, so y and z come out as 0.5 and 1.
  auto d = DirApp::from_value(P(R"([{"id":"a","versao":{"id":"v","x":1},"quadros":{"capa":{"x":0}},"do_dono":["capa"]}])"));
  ASSERT_EQ(d->size(), 1u);
  EXPECT_EQ((*d)[0].versao.id, "v");
  EXPECT_EQ((*d)[0].media.frame("capa"), (Framing{0, 0.5f, 1}));
  EXPECT_TRUE((*d)[0].media.quadros.is_object());
  EXPECT_TRUE((*one("{}"))[0].media.quadros.is_null());

  // AppMedia errors describe null as "unit value".
  auto bad = json::read_record<MyApp>(P(R"({"do_dono":null})"));
  EXPECT_EQ(bad.error().message, "invalid type: unit value, expected a sequence");
  // MyApp has no positional form, so [] fails by its type, where LiveUser would report a length.
  EXPECT_EQ(json::read_record<MyApp>(P("[]")).error().message, "invalid type: sequence, expected struct MyApp");
  // Versions do have a positional form. ["v","rascunho"] fills two members and leaves three unset,
  // and the third position is motivo_codigo.
  auto my = MyApp::from_value(P(R"([{"id":"a","build_id":"x","versoes":[["v","rascunho"],["w","rejeitada","idade",null]]}])"));
  ASSERT_TRUE(my);
  EXPECT_EQ((*my)[0].id, "a");
  EXPECT_EQ((*my)[0].versoes[0], (MyVersion{"v", "rascunho", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ((*my)[0].versoes[1].motivo_codigo, "idade");
  // An error deep inside a version fails the whole list here, while DirApp would leave out just
  // the bad entry.
  EXPECT_FALSE(MyApp::from_value(P(R"([{"versoes":[{"revisao":{"flags":null}}]}])")));
  auto rev = MyApp::from_value(P(R"([{"versoes":[{"revisao":{"flags":[["rede",null,"n"]]}}]}])"));
  EXPECT_EQ((*rev)[0].versoes[0].revisao->flags[0], (Flag{"rede", std::nullopt, "n"}));
  EXPECT_EQ(AppMedia::field_id("capa_url"), AppMedia::FieldId::capa_url);
  // A key that does not belong to AppMedia gives nullopt, so the caller can tell it apart and
  // handle it itself.
  EXPECT_EQ(AppMedia::field_id("id"), std::nullopt);
}

// Keys are written in insertion order, b before a. Control characters are escaped, while a slash
// and accented letters stay as they are. code_is_gone needs both the flag and the exact code, so a
// trailing space is enough to make it false.
TEST(AppRecords, StorageTextAndGoneTest) {
  EXPECT_EQ(zuna::apps::storage_to_json(zj::Object{}), "{}");
  zj::Object m;
  // No hex digit may directly follow \x01 inside the literal, because a C++ hex escape takes in
  // all the hex digits after it.
  m["b"] = "line\nfeed\x01";
  m["a"] = zj::Array{1, 2.5, "é/"};
  EXPECT_EQ(zuna::apps::storage_to_json(m), "{\"b\":\"line\\nfeed\\u0001\",\"a\":[1,2.5,\"é/\"]}");
  EXPECT_TRUE(zuna::apps::code_is_gone(true, "gone"));
  EXPECT_FALSE(zuna::apps::code_is_gone(true, "offline"));
  EXPECT_FALSE(zuna::apps::code_is_gone(true, "gone "));
  EXPECT_FALSE(zuna::apps::code_is_gone(false, "gone"));
}

// A null at the top level depends on the record: Pref and Repo report an error, Linked gives an
// unset value and Creation an empty list. Repo::from_value reads a list, and one bad repository
// fails all of it.
TEST(StatsRecords, NullRules) {
  run(Pref::from_value, {
      {R"({})", "ok"},
      {R"({"pode_mudar":null})", "invalid type: null, expected a boolean"},
      {R"({"mostrar_github":null})", "ok"},
      {"null", "invalid type: null, expected struct Pref"},
  });
  run(Repo::from_value, {
      {R"([{"estrelas":null,"nome":null}])", "ok"},
      {R"([{"estrelas":-1}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"estrelas":2.5}])", "invalid type: floating point `2.5`, expected u64"},
      {R"([{"fork":"true"}])", "invalid type: string \"true\", expected a boolean"},
      {"null", "invalid type: null, expected a sequence"},
  });
  // There are two levels here: the star unwraps a successful read, and the value inside is then
  // false because nothing is linked. Testing just the result would miss that.
  EXPECT_FALSE(*Linked::from_value(P("null")));
  EXPECT_EQ((*Linked::from_value(P(R"({"login":null})")))->login, "");
  EXPECT_TRUE((*Github::from_value(P(R"({"repos":null})")))->repos.empty());
  EXPECT_FALSE(Github::from_value(P(R"({"repos":{}})")));
  EXPECT_TRUE(Creation::from_value(P("null"))->empty());
  EXPECT_FALSE(Creation::from_value(P(R"([{"tipo":"site"},5])")));
}

// These readers return a record whatever they are given. The bare 5 becomes a default ProjectFile
// and is not dropped, so the list keeps its three entries and their positions.
TEST(ListItems, LenientForms) {
  auto files = read_items<ProjectFile>(P(R"([5,{"size":-3,"at":-5},{"size":1.5,"at":18446744073709551615}])"));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], ProjectFile{});
  EXPECT_EQ(files[1].size, 0u);
  EXPECT_EQ(files[1].at, -5);
  // 18446744073709551615 does not fit i64. Wrapping would give -1; the reader falls back to 0.
  EXPECT_EQ(files[2].at, 0);
  EXPECT_TRUE(read_items<ProjectFile>(P("{}")).empty());
  // pos keeps the low 32 bits: 4294967297 is 2^32 + 1, so it becomes 1.
  EXPECT_EQ(RankEntry::from_value(P(R"({"pos":4294967297})")).pos, 1u);
  // An unset price and a price of 0 must stay distinct, so test whether the value is present and
  // not whether it is zero.
  EXPECT_FALSE(TicketEvent::from_value(P(R"({"price_cents":null})")).price_cents);
  EXPECT_EQ(TicketEvent::from_value(P(R"({"price_cents":0})")).price_cents, 0);
  // An empty photo is unset in MemberRow but stays "" in PersonRef, so the two cannot share one
  // test for a missing photo.
  EXPECT_FALSE(MemberRow::from_value(P(R"({"photo":""})")).photo);
  EXPECT_EQ(PersonRef::from_value(P(R"({"photo":""})")).photo, "");
  EXPECT_EQ(CommunityListRow::from_value(P(R"({"username":""})")).username, "");
  EXPECT_FALSE(CommunityListRow::from_value(P(R"({"username":5})")).username);
  EXPECT_EQ(ProjectMember::from_value(P("{}")).role, "viewer");
  EXPECT_EQ(ProjectMember::from_value(P(R"({"role":5})")).role, "viewer");
  // "viewer" stands in for an absent or mistyped role, but an empty string is still a string and
  // is kept.
  EXPECT_EQ(ProjectMember::from_value(P(R"({"role":""})")).role, "");
  EXPECT_EQ(RankEntry::from_value(P(R"({"topProject":{"id":""}})")).topProject, TopProject{});
  // The id key decides whether there is a project: an empty id is enough, a name alone is not.
  EXPECT_FALSE(RankEntry::from_value(P(R"({"topProject":{"name":"x"}})")).topProject);
  // Values above 1 are capped, while zero, negative and non-numeric ones are left out: chuva 2
  // becomes 1.0, floresta stays 0.25, and mar, vento and fogueira disappear.
  auto amb = RadioState::read_ambient(P(R"({"ambient":{"chuva":2,"mar":0,"vento":-1,"fogueira":"0.5","floresta":0.25}})"));
  EXPECT_EQ(amb, (std::vector<std::pair<std::string, float>>{{"chuva", 1.0f}, {"floresta", 0.25f}}));
  EXPECT_TRUE(RadioState::read_ambient(P("null")).empty());
  // Unset ids are skipped without leaving a null or an empty object, so the result can be shorter
  // than the input.
  EXPECT_EQ(zj::to_compact(ids_to_objects({"a", std::nullopt, "c"})), R"([{"id":"a"},{"id":"c"}])");
  EXPECT_EQ(zj::to_compact(ids_to_objects({std::nullopt})), "[]");
  auto ref = zuna::store::user_ref_from_json(P(R"({"id":"u","photo":"","photoFrame":{"z":2}})"));
  EXPECT_FALSE(ref.photo);
  EXPECT_EQ(ref.photoFrame.z, 2.0f);
}

TEST(FrameFields, UrlRadioFocusAndWallIds) {
  auto frame = P(R"({"url":"b"})");
  // A value passed in wins over the one in the frame, and the frame's url counts only when it is a
  // string.
  EXPECT_EQ(read_url_field(std::string_view("a"), frame), "a");
  EXPECT_EQ(read_url_field(std::nullopt, frame), "b");
  EXPECT_FALSE(read_url_field(std::nullopt, P(R"({"url":5})")));
  EXPECT_FALSE(read_url_field(std::nullopt, P(R"({"url":null})")));

  auto room = P(R"({"radio":{"by":"me"},"focus":{"by":"me","startedAt":1700000000000}})");
  // The frame can confirm or clear the flag but not raise it: false stays false although radio.by
  // is "me", and true is cleared when radio is absent. The 7 comes back unchanged. An unset own id
  // matches an empty by.
  EXPECT_EQ(read_radio_by(false, 7, room, "me"), std::make_pair(false, int64_t{7}));
  EXPECT_EQ(read_radio_by(true, 7, room, "me"), std::make_pair(true, int64_t{7}));
  EXPECT_FALSE(read_radio_by(true, 7, P("{}"), "me").first);
  EXPECT_TRUE(read_radio_by(true, 7, P(R"({"radio":{"by":""}})"), std::nullopt).first);

  // Focus, unlike the radio, can be switched on by the frame, which then supplies startedAt. A
  // session that already runs keeps its own time, 9.
  EXPECT_EQ(FocusSession::from_value(false, 0, room, "me"), std::make_pair(true, int64_t{1700000000000}));
  EXPECT_EQ(FocusSession::from_value(true, 9, room, "me"), std::make_pair(true, int64_t{9}));
  // by matches in each of these rows, so startedAt alone keeps the session off: a fraction, a
  // string, and an integer one past the largest i64. A negative integer is accepted, as the check
  // after the loop shows.
  for (const char* t : {"1.5", "\"1700000000000\"", "9223372036854775808"}) {
    auto r = P(std::string(R"({"focus":{"by":"me","startedAt":)") + t + "}}");
    EXPECT_FALSE(FocusSession::from_value(false, 0, r, "me").first) << t;
  }
  EXPECT_TRUE(FocusSession::from_value(false, 0, P(R"({"focus":{"by":"","startedAt":-4}})"), std::nullopt).first);

  // This local struct has nothing but an id, which is all wall_post_ids needs from a post. The
  // repeated "a" collapses in the set.
  struct Post {
    std::string id;
  };
  std::vector<Post> posts{{"a"}, {"b"}, {"a"}};
  EXPECT_EQ(wall_post_ids(posts), (std::unordered_set<std::string>{"a", "b"}));
  EXPECT_TRUE(wall_post_ids(std::vector<Post>{}).empty());
}

#include "zuna-core/src/records/ordering.hpp"

// Ids found in the set move to the front, and both groups keep their own order: {"z"} turns x, y,
// z into z, x, y. The order comes from the list, since an unordered_set has none to rely on.
TEST(Ordering, SetFirstIsStable) {
  struct Case {
    std::unordered_set<std::string> set;
    std::vector<std::string> want;
  } cases[] = {
      {{"z"}, {"z", "x", "y"}},
      {{"x", "z"}, {"x", "z", "y"}},
      {{}, {"x", "y", "z"}},
      {{"x", "y", "z"}, {"x", "y", "z"}},
  };
  for (const auto& c : cases) {
    // Built anew for each case because set_first reorders the vector in place.
    std::vector<std::string> ids{"x", "y", "z"};
    set_first(ids, c.set);
    EXPECT_EQ(ids, c.want);
  }
}
