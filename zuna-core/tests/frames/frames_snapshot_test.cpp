// The session snapshot and history pages.
#include "zuna-core/src/conta_ui.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class SnapshotTest : public FramesTest {};

TEST_F(SnapshotTest, WelcomeMakesReadyAndKeepsAnUnconfirmedEchoLastAndResendsIt) {
  dir.write("me.json", kMeJson);
  build();
  store->on_gateway_opened();
  store->send_message("c/geral", "ainda não", std::nullopt);  // dropped: not ready
  const std::string echo = store->messages.at("c/geral").back().id;
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'old','author':'u2','text':'velho','at':1}})");
  EXPECT_TRUE(sent_of("msg").empty());

  clock->advance(30s);
  feed(R"({'t':'welcome','messages':{'c/geral':[{'id':'s1','author':'u2','text':'a','at':10},
                                                {'id':'s2','author':'u3','text':'b','at':11}]}})");
  EXPECT_EQ(store->gateway_state, GatewayState::ready);
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"s1", "s2", echo}));
  ASSERT_EQ(sent_of("msg").size(), 1u);
  EXPECT_NE(sent_of("msg")[0].find(echo), std::string::npos);
  // A fresh attempt time: the next timed re-send is 20 s after the welcome.
  EXPECT_GT(*store->pending.next_due(), clock->now() + 20s);
}

// Each page is read into the list it replaces: nothing of the earlier page is left but my
// unconfirmed send, also when the new page is not a list.
TEST_F(SnapshotTest, ALaterSnapshotReplacesEveryPageButMyUnconfirmedSend) {
  dir.write("me.json", kMeJson);
  build();
  store->on_gateway_opened();
  feed(R"({'t':'welcome','messages':{
      'c/geral':[{'id':'a1','author':'u2','text':'um','at':1,'replyTo':'x','reactions':{'👍':['u3']}},
                 {'id':'a2','author':'u3','text':'dois','at':2},{'id':'a3','author':'u3','text':'três','at':3}],
      'c/outro':[{'id':'o1','author':'u2','text':'x','at':1}]}})");
  store->send_message("c/geral", "minha", std::nullopt);
  const std::string echo = store->messages.at("c/geral").back().id;
  ASSERT_TRUE(store->messages.at("c/geral").back().pending);
  store->send_message("c/outro", "outra", std::nullopt);
  const std::string other_echo = store->messages.at("c/outro").back().id;

  feed(R"({'t':'welcome','messages':{'c/geral':[{'id':'b1','author':'u2','text':'novo','at':5}],
                                      'c/outro':5}})");
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"b1", echo}));
  const auto& b1 = store->messages.at("c/geral").front();
  EXPECT_EQ(b1.text, "novo");
  EXPECT_FALSE(b1.replyTo);
  EXPECT_TRUE(b1.reactions.empty());
  EXPECT_EQ(ids_of("c/outro"), (std::vector<std::string>{other_echo}));
}

TEST_F(SnapshotTest, ServerOwnedCollectionsAreReplaced) {
  build_ready();
  feed(R"({'t':'presence','presence':[{'id':'x','name':'X'}]})");
  feed(R"({'t':'welcome','presence':[{'id':'u2','name':'Bia'},{'nope':1}],
            'voice':{'c/sala':{'u2':{'muted':true}}},'voiceCounts':{'c/sala':2,'c/b':'x'},
            'communities':[{'id':'c','name':'C'}],'blocks':['u9',4],
            'friends':[{'id':'u2','state':'accepted'},{'id':'u3','state':'incoming'}],
            'account':{'state':'active','mode':'completo'},'events':[{'id':'e1'},{'id':''}]})");
  EXPECT_EQ(store->frames.presence.size(), 1u);
  EXPECT_TRUE(store->frames.presence.contains("u2"));
  EXPECT_EQ(store->frames.online, 1u);  // no `online`: the presence count
  EXPECT_TRUE(store->frames.voice.at("c/sala").at("u2").muted);
  EXPECT_EQ(store->frames.voice_counts.at("c/b"), 0u);
  EXPECT_EQ(store->frames.communities.size(), 1u);
  EXPECT_EQ(store->frames.blocked_set.size(), 1u);
  EXPECT_TRUE(store->frames.blocked.empty());  // the list with a number in it reads as empty
  EXPECT_EQ(store->frames.friends_set.size(), 1u);
  EXPECT_EQ(store->frames.friends.size(), 2u);
  EXPECT_EQ(store->known_events.size(), 1u);

  // No account: lists stay, sets are replaced.
  feed(R"({'t':'welcome'})");
  EXPECT_EQ(store->frames.friends.size(), 2u);
  EXPECT_TRUE(store->frames.friends_set.empty());
  EXPECT_EQ(store->known_events.size(), 1u);  // `events` missing: kept
}

TEST_F(SnapshotTest, PostSnapshotRequestsInOrderAndPrefetchOnceNewestFirst) {
  build_ready();
  store->account.session_state = account::SessionState::signed_in;
  std::string channels;
  for (int i = 0; i < 35; ++i) {
    if (i) channels += ",";
    channels += "{'id':'k" + std::to_string(i) + "','name':'k','kind':'text'}";
    store->read_marks["c/k" + std::to_string(i)] = 1000 + i;
  }
  store->read_marks["c/geral"] = 5000;  // the open channel is never prefetched
  store->read_marks["zz/elsewhere"] = 9000;  // not a joined community
  store->place = place::Channel{"c", "c/geral"};
  link->sent.clear();
  feed(R"({'t':'welcome','account':{'state':'active'},'presence':[{'id':'u-me','name':'Ana','photo':'x'}],
            'communities':[{'id':'c','name':'C','joined':true,'channels':[)" + channels + "]}]}");

  // Profile first (my card's photo differs), the feed, the focus of the open conversation
  // (moved to the community's first channel, as "geral" is not one of its channels) and its
  // history; the prefetch waits its turn behind it.
  ASSERT_GE(link->sent.size(), 4u);
  EXPECT_EQ(link->sent[0],
            R"({"t":"profile","user":{"id":"u-me","name":"Ana","photo":"","tone":"lime","building":""}})");
  EXPECT_EQ(link->sent[1], R"({"t":"feed:get"})");
  EXPECT_EQ(link->sent[2], R"({"t":"focus","community":"c"})");
  EXPECT_EQ(link->sent[3], R"({"t":"history","channel":"k0"})");
  EXPECT_EQ(store->outbox.size(), 30u);
  EXPECT_EQ(boost::json::serialize(store->outbox.queued().front()), R"({"t":"history","channel":"c/k34"})");
  EXPECT_EQ(boost::json::serialize(store->outbox.queued().back()), R"({"t":"history","channel":"c/k5"})");
  // Each history reply releases the next request.
  feed(R"({'t':'history','messages':{'k0':[]}})");
  EXPECT_EQ(link->sent.back(), R"({"t":"history","channel":"c/k34"})");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Protected mode"}));

  // A second snapshot in the run prefetches nothing and shows the notice no more.
  store->on_gateway_closed();
  link->sent.clear();
  feed(R"({'t':'welcome','account':{'state':'active'}})");
  EXPECT_TRUE(sent_of("history").empty());
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Protected mode"}));
  EXPECT_TRUE(Marks::load(dir.path()).protected_seen);  // once per data directory
}

TEST_F(SnapshotTest, VoiceRoomsWithAReadMarkAreNotPrefetchedNorAskedForLater) {
  build_ready();
  for (const char* ch : {"c/sala", "c/papo", "c/palco"}) store->read_marks[ch] = 1000;
  link->sent.clear();
  feed(R"({'t':'welcome','communities':[{'id':'c','name':'C','joined':true,'channels':[
            {'id':'c/sala','name':'Sala','kind':'voice'},{'id':'palco','name':'Palco','kind':'voice'},
            {'id':'c/papo','name':'Papo','kind':'text'}]}]})");
  std::vector<std::string> asked;
  for (const auto& m : store->outbox.queued()) asked.push_back(boost::json::serialize(m));
  for (const auto& m : sent_of("history")) asked.push_back(m);
  for (const auto& m : asked) {
    EXPECT_EQ(m.find("sala"), std::string::npos) << m;
    EXPECT_EQ(m.find("palco"), std::string::npos) << m;
  }
  const size_t before = asked.size();
  store->request_history("c/sala");
  store->request_history("c/palco");
  EXPECT_EQ(store->outbox.size() + sent_of("history").size(), before);
}

TEST_F(SnapshotTest, ASnapshotWithTheAccountClearsTheAccountNoticeAndTheRestriction) {
  build_ready();
  auto refuse = [&] {
    store->account.account_notice = account::AccountNotice{"suspended"};
    store->account.restriction = account::Restriction{std::nullopt, "suspended", std::nullopt};
  };
  refuse();
  feed(R"({'t':'welcome'})");  // no account: the refusal stands
  EXPECT_TRUE(store->account.account_notice);
  EXPECT_TRUE(store->account.restriction);
  feed(R"({'t':'welcome','account':{'state':'active','mode':'completo'}})");
  EXPECT_FALSE(store->account.account_notice);
  EXPECT_FALSE(store->account.restriction);
}

TEST_F(SnapshotTest, HistoryPagesMerge) {
  build_ready();
  feed(R"({'t':'history','messages':{'c/g':[{'id':'a','at':1},{'id':'b','at':2},{'id':'c','at':3},{'id':'d','at':4}]}})");
  store->send_message("c/g", "eco", std::nullopt);
  const std::string echo = ids_of("c/g").back();

  // A recent page from b: a stays in front, c is replaced, d (not listed again) goes, the echo
  // stays last.
  feed(R"({'t':'history','messages':{'c/g':[{'id':'b','at':2},{'id':'c','at':3,'text':'novo'}]}})");
  EXPECT_EQ(ids_of("c/g"), (std::vector<std::string>{"a", "b", "c", echo}));
  EXPECT_EQ(store->messages.at("c/g")[2].text, "novo");

  // An older page: repeats dropped, the rest in front; an empty older page marks the start.
  feed(R"({'t':'history','older':true,'messages':{'c/g':[{'id':'z','at':0},{'id':'a','at':1}]}})");
  EXPECT_EQ(ids_of("c/g"), (std::vector<std::string>{"z", "a", "b", "c", echo}));
  feed(R"({'t':'history','older':true,'messages':{'c/g':'bad'}})");
  EXPECT_TRUE(store->frames.history_start_reached.contains("c/g"));
  EXPECT_EQ(ids_of("c/g").size(), 5u);
}

TEST_F(SnapshotTest, ClockSampleUsesAtMostEightyMillisecondsBeforeArrival) {
  build_ready();
  store->account.session_state = account::SessionState::identity_only;
  store->send_hello();  // records the hello time
  clock->advance(5s);
  const int64_t received = clock->wall_ms();
  feed("{'t':'welcome','now':" + std::to_string(received + 10'000) + "}");
  EXPECT_EQ(store->radio->offset_ms(), 10'000 + 40);
  EXPECT_FALSE(store->frames.hello_sent_at);
}

}  // namespace
}  // namespace zuna::test
