// Unread counters across two communities: server counts, read marks from other devices,
// snapshots, mutes, the badge total, mentions; and the voice presence of communities.
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/store/mentions.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class UnreadTest : public FramesTest {
 protected:
  void SetUp() override {
    build_ready();
    feed(R"({'t':'communities','communities':[
      {'id':'c','name':'C','joined':true,'channels':[{'id':'geral','name':'geral','kind':'text'},{'id':'memes','name':'memes','kind':'text'}]},
      {'id':'d','name':'D','joined':true,'channels':[{'id':'geral','name':'geral','kind':'text'}]}]})");
    store->desktop_requests.clear();
    link->sent.clear();
  }
  std::vector<std::string> badges() const {
    std::vector<std::string> out;
    for (const auto& r : store->desktop_requests)
      if (r.kind == 1) out.push_back(r.payload);
    return out;
  }
  uint32_t count(const std::unordered_map<std::string, uint32_t>& m, const std::string& k) const {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  }
};

TEST_F(UnreadTest, CountsOnlyRiseAndReadOrAFullSnapshotBringsThemDown) {
  feed("{'t':'counts','counts':{'c/geral':[5,1,0],'d/geral':[2,0,1]}}");
  EXPECT_EQ(count(store->unread, "c/geral"), 5u);
  EXPECT_EQ(count(store->mentions, "c/geral"), 1u);
  EXPECT_EQ(count(store->frames.pings, "d/geral"), 1u);
  feed("{'t':'counts','counts':{'c/geral':[3,0,0]}}");
  EXPECT_EQ(count(store->unread, "c/geral"), 5u);
  EXPECT_EQ(store->community_unread("c"), store->unread_of("c/geral"));
  // The badge carries the total the rail shows (each community's count), after every change.
  const auto b = badges();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b.back(), std::to_string(store->total_community_unread()));

  // A read on another device: the mark moves forward, nothing is reported back.
  feed("{'t':'read','channel':'c/geral','at':1000}");
  EXPECT_EQ(count(store->unread, "c/geral"), 0u);
  EXPECT_EQ(store->prefs.read_at.at("c/geral"), 1000);
  EXPECT_TRUE(store->frames.read_outbox.empty());
  store->mark_read("c/memes", 50);
  feed("{'t':'read','channel':'c/memes','at':10}");  // older: mark kept, report dropped
  EXPECT_EQ(store->prefs.read_at.at("c/memes"), 50);
  EXPECT_TRUE(store->frames.read_outbox.empty());
  feed("{'t':'read','channel':'c/geral','at':1.5}");
  EXPECT_EQ(store->prefs.read_at.at("c/geral"), 1000);

  feed("{'t':'unread:state','full':true,'channels':{}}");
  EXPECT_TRUE(store->unread.empty());
  EXPECT_TRUE(store->frames.pings.empty());
  EXPECT_TRUE(store->frames.unread_summary.empty());
  EXPECT_EQ(badges().back(), "0");
}

TEST_F(UnreadTest, CapMarksAndMalformedTriples) {
  feed("{'t':'unread:state','channels':{'c/geral':[1,0,0]},'marks':{'c/geral':77,'c/memes':'x'}}");
  EXPECT_EQ(store->frames.summary_cap, 100u);
  EXPECT_EQ(store->prefs.read_at.at("c/geral"), 77);
  EXPECT_FALSE(store->prefs.read_at.contains("c/memes"));
  feed("{'t':'counts','counts':{'c/geral':[150,0,0],'c/memes':[-3,2.5,'x'],'d/geral':'no'}}");
  EXPECT_TRUE(store->frames.more.contains("c/geral"));
  EXPECT_EQ(count(store->unread, "c/memes"), 0u);
  EXPECT_EQ(count(store->mentions, "c/memes"), 0u);
  feed("{'t':'unread:state','cap':0,'channels':{'d/geral':[4000000000,0,0]}}");
  EXPECT_FALSE(store->frames.more.contains("d/geral"));  // a cap of 0 never marks
  // A partial snapshot keeps what it does not list.
  EXPECT_EQ(count(store->unread, "c/geral"), 150u);
}

TEST_F(UnreadTest, OpenVisibleChannelKeepsNoServerCounts) {
  store->open_chat(place::Channel{"c", "c/geral"});
  store->set_window_focus(true);
  feed("{'t':'counts','counts':{'c/geral':[4,1,0],'d/geral':[1,0,0]}}");
  EXPECT_EQ(count(store->unread, "c/geral"), 0u);
  EXPECT_FALSE(store->frames.unread_summary.contains("c/geral"));
  EXPECT_EQ(count(store->unread, "d/geral"), 1u);
}

TEST_F(UnreadTest, MutedChannelCountsMentionsOnlyAndIsSavedOnce) {
  feed("{'t':'counts','counts':{'c/memes':[9,2,0]}}");
  store->desktop_requests.clear();
  store->mute_channel("c/memes");
  store->mute_channel("c/memes");
  EXPECT_EQ(store->prefs.muted_channels.size(), 1u);
  EXPECT_EQ(store->unread_of("c/memes"), 2u);
  EXPECT_EQ(badges().back(), "2");
  // Saved by the timer step once 400 ms have passed.
  clock->advance(401ms);
  store->tick();
  runtime->shutdown(std::chrono::seconds(5));
  runtime.reset();
  auto saved = dir.read("prefs.json");
  EXPECT_NE(saved.find("c/memes"), std::string::npos);
}

TEST_F(UnreadTest, MessageMentionsMe) {
  records::Msg mine;
  mine.id = "m0";
  mine.author = "u-me";
  store->messages["c/geral"].push_back(mine);
  struct Case {
    const char* what;
    records::Msg m;
    bool mentions;
  };
  auto msg = [](std::string author, std::string text, std::vector<std::string> ids = {}) {
    records::Msg m;
    m.author = std::move(author);
    m.text = std::move(text);
    m.mentions = std::move(ids);
    return m;
  };
  records::Msg reply = msg("u2", "ok");
  reply.replyTo = "m0";
  records::Msg bot = msg("tavro", "resposta");
  bot.bot = true;
  bot.via = "u-me";
  const Case cases[] = {
      {"written by me", msg("u-me", "@Ana", {"u-me"}), false},
      {"listed", msg("u2", "oi", {"u-me"}), true},
      {"a list without me wins over the text", msg("u2", "@ana", {"u3"}), false},
      {"text only", msg("u2", "oi @ANA!"), true},
      {"a longer name", msg("u2", "oi @anabela"), false},
      {"followed by _", msg("u2", "oi @ana_x"), false},
      {"a reply to me", reply, true},
      {"the assistant answering me", bot, true},
      {"nothing", msg("u2", "oi"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(store->message_mentions_me("c/geral", c.m), c.mentions) << c.what;
}

TEST_F(UnreadTest, MentionIds) {
  feed("{'t':'presence:batch','add':[{'id':'u2','name':'Bia'},{'id':'u3','name':'Caio'}]}");
  for (int i = 0; i < 25; ++i)
    store->frames.presence["p" + std::to_string(100 + i)].name = "p" + std::to_string(100 + i);
  struct Case {
    std::string text;
    std::vector<std::string> ids;
  } cases[] = {
      {"sem arroba", {}},
      {"@Bia e @Bia", {"u2"}},
      {"@Bia @Caio", {"u2", "u3"}},
      {"@bia", {}},  // names are matched as written
      {"@Biaaa", {}},
      {"@ana", {}},  // my own name
  };
  for (const auto& c : cases) EXPECT_EQ(store->mention_ids("c/geral", c.text), c.ids) << c.text;
  std::string all;
  for (int i = 0; i < 25; ++i) all += "@p" + std::to_string(100 + i) + " ";
  const auto ids = store->mention_ids("c/geral", all);
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), "p100");
  EXPECT_EQ(ids.back(), "p119");

  // Authors of the channel and the peer of a conversation, by their card's name.
  records::Msg m;
  m.id = "x";
  m.author = "u9";
  m.name = "Dora";
  store->remember_authors({m});
  store->messages["c/geral"].push_back(m);
  EXPECT_EQ(store->mention_ids("c/geral", "@Dora"), (std::vector<std::string>{"u9"}));
  EXPECT_EQ(store->mention_ids(store->dm_channel_id("u9"), "@Dora"), (std::vector<std::string>{"u9"}));
}

TEST_F(UnreadTest, SendingFillsTheMentionList) {
  feed("{'t':'presence:batch','add':[{'id':'u2','name':'Bia'}]}");
  store->send_message("c/geral", "oi @Bia", std::nullopt);
  const auto sent = sent_of("msg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("mentions":["u2"])"), std::string::npos) << sent[0];
}

TEST(NoteMention, NameBoundaries) {
  struct Case {
    const char* text;
    const char* name;
    bool names;
  } cases[] = {{"@ana", "ana", true},       {"@ana.", "ana", true},    {"@anabela", "ana", false},
               {"@ana1", "ana", false},     {"@ana_", "ana", false},   {"@anaé", "ana", false},
               {"@anabela @ana", "ana", true}, {"@ana silva oi", "ana silva", true}, {"ana", "ana", false},
               {"@ana😀", "ana", true},     {"x", "", false}};
  for (const auto& c : cases) EXPECT_EQ(store::mention_at(c.text, c.name), c.names) << c.text;
}

class VoicePresenceTest : public FramesTest {
 protected:
  void SetUp() override { build_ready(); link->sent.clear(); }
};

TEST_F(VoicePresenceTest, PeeksAreThrottledPerCommunity) {
  store->peek_voice("c");
  clock->advance(3900ms);
  store->peek_voice("c");
  store->peek_voice("d");
  clock->advance(100ms);
  store->peek_voice("c");
  EXPECT_EQ(link->sent, (std::vector<std::string>{R"({"t":"voice:peek","community":"c"})",
                                                  R"({"t":"voice:peek","community":"d"})",
                                                  R"({"t":"voice:peek","community":"c"})"}));
}

TEST_F(VoicePresenceTest, PeekLearnsUnknownPeopleAndTheMapDropsStalePeeks) {
  feed("{'t':'presence:batch','add':[{'id':'u2','name':'Bia'}]}");
  store->frames.authors["u3"] = {"Velho", std::nullopt};
  feed("{'t':'voice:peek','community':'c','total':12,'people':[{'id':'u2','name':'Outra'},{'id':'u3','name':'Caio','photo':'p.jpg'},{'name':'sem id'},{'id':'u4'},{'id':'u5'},{'id':'u6'}]}");
  const auto& peek = store->voice_presence.peeks.at("c");
  EXPECT_EQ(peek.people, (std::vector<std::string>{"u2", "u3", "u4", "u5", "u6"}));
  EXPECT_EQ(peek.total, 12u);
  EXPECT_FALSE(store->frames.authors.contains("u2"));
  EXPECT_EQ(store->frames.authors.at("u3").name, "Caio");
  EXPECT_EQ(store->frames.authors.at("u3").photo, "p.jpg");
  EXPECT_EQ(store->user("u3").name, "Caio");

  feed("{'t':'voice:peek','community':'d','people':[]}");
  feed("{'t':'voice','user':'u7','channel':null}");  // no map: counts and peeks stay
  EXPECT_EQ(store->voice_presence.peeks.size(), 2u);
  feed("{'t':'counts','online':3,'voice':{'c':2,'x':-1}}");
  EXPECT_EQ(store->community_voice_counts, (std::map<std::string, uint64_t>{{"c", 2}, {"x", 0}}));
  EXPECT_EQ(store->voice_presence.peeks.size(), 1u);
  feed("{'t':'voice','voice':{}}");
  EXPECT_TRUE(store->community_voice_counts.empty());
  EXPECT_TRUE(store->voice_presence.peeks.empty());
}

// Over the loopback gateway: the welcome, a snapshot of unread state, counts and a read from
// another device, each followed by its badge request, in order.
class UnreadLoopbackTest : public FramesTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  void TearDown() override {
    store.reset();
    backend.reset();
    FramesTest::TearDown();
  }
};

TEST_F(UnreadLoopbackTest, BadgeFollowsTheServer) {
  using K = fake::GatewayStep::Kind;
  backend->set_script({
      {K::wait_frame, "hello"},
      {K::send, R"({"t":"welcome","communities":[{"id":"c","name":"C","joined":true,"channels":[{"id":"geral","name":"geral","kind":"text"}]}]})"},
      {K::send, R"({"t":"unread:state","cap":100,"full":true,"channels":{"c/geral":[3,1,0]},"marks":{"c/geral":5}})"},
      {K::send, R"({"t":"counts","online":1,"counts":{"c/geral":[7,2,0]}})"},
      {K::send, R"({"t":"read","channel":"c/geral","at":900})"},
  });
  dir.write("me.json", kMeJson);
  build();
  store->account.session_state = account::SessionState::identity_only;
  store->gateway_url = backend->gateway_url();
  store->connect();
  ASSERT_TRUE(pump([&] { return store->prefs.read_at.contains("c/geral") && store->prefs.read_at.at("c/geral") == 900; }));
  std::vector<std::string> badges;
  for (const auto& r : store->desktop_requests)
    if (r.kind == 1) badges.push_back(r.payload);
  // After the snapshot: the unread state, the counts and the read (badges count mentions).
  ASSERT_GE(badges.size(), 4u);
  const std::vector<std::string> last(badges.end() - 3, badges.end());
  EXPECT_EQ(last, (std::vector<std::string>{"1", "2", "0"}));
  EXPECT_EQ(store->unread_of("c/geral"), 0u);
  EXPECT_EQ(store->frames.read_outbox.count("c/geral"), 0u);  // not echoed back
}

}  // namespace
}  // namespace zuna::test
