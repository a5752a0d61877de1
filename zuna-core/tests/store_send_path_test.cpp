/*
 * Tests the building blocks of sending apart from the store: preparing text, building the message
 * frame, making ids, tracking unconfirmed messages, and spacing history requests. PendingSends
 * keeps a sent frame until a matching copy settles it or it is given up. HistoryOutbox decides
 * whether a request may go now or must wait for a release. Time is passed in as instants, so the
 * boundaries can be checked exactly.
 */
#include "zuna-core/src/store/send_path.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace zuna::store {
namespace {

using namespace std::chrono_literals;

TEST(ChatText, TrimsAndCuts) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Parentheses matter: braces would make a two-character string from the numbers.
  const std::string a4000(4000, 'a');
  const Case cases[] = {
      {"  word \n", "word"},
      {"   \t\n ", ""},
      {"", ""},
      {"\u00a0\u3000olá\u2003", "olá"},
      {std::string(5000, 'x'), std::string(4000, 'x')},
      // The cut counts characters, not bytes, and never splits one.
      {std::string(3999, 'a') + "çç", std::string(3999, 'a') + "ç"},
      // Trailing space is removed after the cut; leading space does not count towards it.
      {"  " + std::string(3998, 'b') + "  tail", std::string(3998, 'b')},
      {" " + a4000 + "z", a4000},
  };
  for (const auto& c : cases) EXPECT_EQ(prepare_chat_text(c.in), c.out) << c.in.substr(0, 20);
}

TEST(ChatMessage, KeysInBuilderOrder) {
  auto m = chat_message("tavro/pt-chat", "id-1", "oi", std::nullopt, {"u1", "u2"});
  // Compared as text, so a changed key order fails too. A missing reply or image is sent as null,
  // not left out.
  EXPECT_EQ(boost::json::serialize(m),
            R"({"t":"msg","channel":"tavro/pt-chat","msg":{"id":"id-1","text":"oi",)"
            R"("replyTo":null,"image":null,"mentions":["u1","u2"]}})");
  auto r = chat_message("c", "i", "x", std::string("m9"), {});
  EXPECT_EQ(r.at("msg").at("replyTo"), "m9");
}

TEST(Uuid, VersionFourLowercase) {
  SeededRandom random(7);
  // The fixed 4 is the version digit and [89ab] the variant.
  std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = uuid_v4(random);
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200u);
}

// The retry value is a wait in seconds, held between 20 and 3600: 5 becomes 20, 7200 becomes 3600.
// Zero, negative, fractional, text or missing values mean the message has failed.
TEST(PendingSends, RefusalPostponesOrFails) {
  struct Case {
    const char* retry;  // JSON text, or null for a missing member
    std::optional<std::chrono::seconds> next_resend;  // after the refusal; none: failed
  };
  const Case cases[] = {
      {"5", 20s},   {"120", 120s}, {"7200", 3600s}, {"20", 20s},      {nullptr, std::nullopt},
      {"0", std::nullopt}, {"-3", std::nullopt},   {"2.5", std::nullopt}, {"\"5\"", std::nullopt},
      {"18446744073709551615", 3600s},
  };
  for (const auto& c : cases) {
    PendingSends p;
    Instant t0{std::chrono::hours(5)};
    p.record("m", PendingSend{"ch", "me", boost::json::object{{"t", "msg"}}, t0, 1, false});
    boost::json::value v;
    if (c.retry) v = boost::json::parse(c.retry);
    // A null pointer stands for a refusal without the member, as opposed to a member with a bad
    // value.
    auto failed = p.refuse("m", c.retry ? &v : nullptr, t0);
    const PendingSend* e = p.find("m");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attempts, 1u) << "a refusal never uses an attempt";
    if (!c.next_resend) {
      EXPECT_EQ(failed, (FailedSend{"ch", "m"})) << (c.retry ? c.retry : "missing");
      // A failed entry stays on record, marked and without a deadline, so it can still be found by
      // id.
      EXPECT_TRUE(e->given_up);
      EXPECT_EQ(p.next_due(), std::nullopt);
      continue;
    }
    EXPECT_FALSE(failed);
    int sends = 0;
    auto count = [&](const boost::json::value&) { ++sends; };
    p.resend_due(t0 + *c.next_resend, count);
    EXPECT_EQ(sends, 0) << c.retry << ": not before the wait";
    // A re-send needs strictly more than the wait, so the deadline is one clock tick past it. A
    // timer set to the bare wait would wake and find nothing to do.
    EXPECT_EQ(p.next_due(), t0 + *c.next_resend + Instant::duration(1)) << c.retry;
    p.resend_due(t0 + *c.next_resend + 1ms, count);
    EXPECT_EQ(sends, 1) << c.retry;
  }
}

TEST(PendingSends, RefusalOfUnknownIdChangesNothing) {
  PendingSends p;
  boost::json::value none;
  EXPECT_FALSE(p.refuse("nope", &none, Instant{}));
  EXPECT_TRUE(p.empty());
}

// Each mismatch changes one part of the key and must leave the entry in place; only the full match
// removes it.
TEST(PendingSends, SettledOnlyBySameIdChannelAndAuthor) {
  PendingSends p;
  p.record("m1", PendingSend{"room/a", "me", {}, Instant{}, 0, false});
  EXPECT_FALSE(p.settle("m1", "room/b", "me"));
  EXPECT_FALSE(p.settle("m1", "room/a", "someone"));
  EXPECT_FALSE(p.settle("m2", "room/a", "me"));
  EXPECT_EQ(p.size(), 1u);
  EXPECT_TRUE(p.settle("m1", "room/a", "me"));
  EXPECT_TRUE(p.empty());
}

TEST(HistoryOutbox, ThrottlesDeduplicatesAndReleasesOneAtATime) {
  HistoryOutbox box;
  Instant t0{std::chrono::hours(1)};
  auto req = [](const char* ch) { return boost::json::value{{"t", "history"}, {"channel", ch}}; };
  // True means the caller may send now; false means the request waits, or an equal one already
  // does.
  EXPECT_TRUE(box.admit(req("a"), t0));
  EXPECT_FALSE(box.admit(req("b"), t0 + 3s));
  EXPECT_FALSE(box.admit(req("b"), t0 + 4s));  // equal: not queued twice
  // Nine seconds after "a" is still too soon, so "c" queues behind "b".
  EXPECT_FALSE(box.admit(req("c"), t0 + 9s));
  EXPECT_EQ(box.size(), 2u);
  // The timer does not release anything; only a "history" frame does, one per frame.
  box.clear_sent();
  EXPECT_EQ(box.release(t0 + 30s), req("b"));
  EXPECT_EQ(box.last_sent(), t0 + 30s);
  EXPECT_EQ(box.size(), 1u);
  EXPECT_FALSE(box.admit(req("d"), t0 + 35s)) << "the released request restarts the throttle";
  // Ten seconds after the release is enough. "e" goes straight out although "c" and "d" are still
  // waiting, since only a release empties the queue.
  EXPECT_TRUE(box.admit(req("e"), t0 + 40s));
  box.clear();
  EXPECT_EQ(box.size(), 0u);
  EXPECT_EQ(box.release(t0 + 50s), std::nullopt);
  // Clearing also forgets the last send, so a new request passes at once.
  EXPECT_TRUE(box.admit(req("f"), t0 + 50s));
}

}  // namespace
}  // namespace zuna::store
