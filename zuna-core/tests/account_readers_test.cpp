/*
 * Feeds small JSON values to the readers for room status and invites, and checks when the
 * assistant is allowed in a channel. The readers never reject their input: a field of the wrong
 * type or out of range falls back to its default.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "zuna-core/src/store/conta_readers.hpp"

namespace zuna::store {
namespace {

namespace json = boost::json;

TEST(AccountReaders, RoomStatus) {
  struct Case {
    const char* room;
    std::optional<std::string> text;
    std::optional<std::string> by;
  };
  // The status may be plain text or an object with text and by. Text is trimmed and blank text
  // becomes absent, while an empty by is kept as an empty string.
  const Case cases[] = {
      {R"({"status":"  lo-fi  ","n":2})", "lo-fi", std::nullopt},
      {R"({"status":{"text":"   ","by":"u1"}})", std::nullopt, "u1"},
      {R"({"status":{"text":" x ","by":""}})", "x", ""},
      {R"({"status":{"text":5,"by":7}})", std::nullopt, std::nullopt},
      {R"({"n":2})", std::nullopt, std::nullopt},
      {R"([1])", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.room);
    auto r = RoomStatus::from_value(v);
    EXPECT_EQ(r.text, c.text) << c.room;
    EXPECT_EQ(r.by, c.by) << c.room;
    // The whole input is kept in room, even when it is an array and no status can be read.
    EXPECT_EQ(r.room, v);
  }
}

TEST(AccountReaders, Invite) {
  // uses is 2.5, not an integer, so it reads as 0, while maxUses keeps its 3. The absent expiresAt
  // stays unset.
  EXPECT_EQ(Invite::from_value(json::parse(
                R"({"code":"k","by":"u","byName":"Ana","createdAt":5,"uses":2.5,"maxUses":3})")),
            (Invite{"k", "u", "Ana", 5, std::nullopt, 3, 0}));
  // createdAt is 2^64 - 1, too large for a signed 64-bit value, so it becomes 0. A negative
  // expiresAt is accepted as it is.
  EXPECT_EQ(Invite::from_value(json::parse(R"({"createdAt":18446744073709551615,"expiresAt":-1})")),
            (Invite{"", "", "", 0, -1, std::nullopt, 0}));
  EXPECT_EQ(Invite::from_value(json::parse("[]")), Invite{});
}

TEST(AccountReaders, AssistantAllowed) {
  records::RelayCommunity off, on, unset;
  off.id = "c-off";
  off.ai = false;
  on.id = "c-on";
  on.ai = true;
  unset.id = "c-unset";
  const std::vector<records::RelayCommunity> list{off, on, unset};
  const std::set<std::string> ai_off{"c-on"};
  EXPECT_FALSE(ai_allowed_in("c-on/geral", ai_off, list));  // the off list wins over the flag
  EXPECT_FALSE(ai_allowed_in("c-off/geral", {}, list));
  EXPECT_FALSE(ai_allowed_in("c-off", {}, list));  // no "/": the whole key is the community
  EXPECT_TRUE(ai_allowed_in("c-unset/x", {}, list));
  EXPECT_TRUE(ai_allowed_in("dm:a|b", {}, list));
}

}  // namespace
}  // namespace zuna::store
