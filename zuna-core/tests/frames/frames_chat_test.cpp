// Chat frames: settling sends, counters and alerts per case, refusals, typing, unread markers.
#include <functional>

#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class ChatFramesTest : public FramesTest {};

TEST_F(ChatFramesTest, EchoSettlesOnlyWithMatchingChannelAndAuthor) {
  build_ready();
  store->place = place::Channel{"c", "c/geral"};
  store->send_message("c/geral", "oi", std::nullopt);
  // The store makes up the id when it sends, so the test reads it back from the local copy to
  // build echoes that carry it.
  const std::string id = store->messages.at("c/geral").back().id;
  ASSERT_EQ(store->pending.size(), 1u);

  // A foreign message reusing the id, or my id in another channel, settles nothing.
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':')" + id + R"(','author':'intruso','text':'x','at':5}})");
  feed(R"({'t':'msg','channel':'c/outro','msg':{'id':')" + id + R"(','author':'u-me','text':'x','at':5}})");
  EXPECT_EQ(store->pending.size(), 1u);

  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':')" + id + R"(','author':'u-me','text':'oi','at':7}})");
  EXPECT_TRUE(store->pending.empty());
  const auto& list = store->messages.at("c/geral");
  ASSERT_EQ(list.size(), 1u);  // the echo and the foreign copy with that id were replaced
  EXPECT_FALSE(list.back().pending);
  EXPECT_EQ(list.back().at, 7);
  // The open channel's read mark follows the echo's time of 7, not the 5 of the copies that
  // settled nothing.
  EXPECT_EQ(store->read_marks.at("c/geral"), 7);
}

struct MsgCase {
  const char* name;
  std::string channel;
  std::string msg;  // the `msg` object
  bool focused;
  bool open;
  // `attention` is compared with store->mentions, which counts direct messages as well as
  // mentions: the DmUnfocused row expects 1 without naming anybody.
  uint32_t unread, attention;
  std::vector<uint8_t> sounds;
  size_t desktop_notes;
  std::vector<std::string> toast_bodies;
};

class MsgCases : public ChatFramesTest, public ::testing::WithParamInterface<MsgCase> {};

TEST_P(MsgCases, CountersSoundsAndAlerts) {
  const MsgCase& c = GetParam();
  build_ready();
  join_community();
  // The row's name doubles as a switch here, so renaming "MentionMuted" would silently turn its
  // mute off. The std::string makes this a comparison of text; two bare const char* would compare
  // addresses.
  store->prefs.community_notify["c"] = c.name == std::string("MentionMuted") ? "none" : "all";
  store->window_focused = c.focused;
  store->place = c.open ? Place(place::Channel{"c", c.channel}) : Place(place::Home{});
  // A direct message is opened as place::Dm with the other person's id, not as a community
  // channel, so the place set on the line above is replaced for "dm:" rows.
  if (c.channel.starts_with("dm:")) store->place = c.open ? Place(place::Dm{"u2"}) : Place(place::Home{});
  // Sounds played during the setup must not count towards the row's expected list.
  played.clear();
  feed(R"({'t':'msg','channel':')" + c.channel + R"(','msg':)" + c.msg + "}");

  // A channel that was never counted has no entry. It reads as 0 here, where at() would throw and
  // operator[] would insert one.
  auto count = [](const auto& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? 0u : it->second;
  };
  EXPECT_EQ(count(store->unread, c.channel), c.unread);
  EXPECT_EQ(count(store->mentions, c.channel), c.attention);
  EXPECT_EQ(played, c.sounds);
  EXPECT_EQ(store->frames.notifications.size(), c.desktop_notes);
  EXPECT_EQ(notice_bodies(), c.toast_bodies);
}

// How the rows differ: a message in the open channel of a focused window counts nothing; without
// focus it counts 1 and plays 5; in another channel it counts 1 in silence. A mention or direct
// message also raises attention, plays 6 and shows a toast, and the direct message to an unfocused
// window adds a desktop note. Muting the community keeps both counters at 1 but drops sound, toast
// and note. A direct channel whose key lacks my id counts nothing, and a file without text shows a
// paperclip as its body.
INSTANTIATE_TEST_SUITE_P(
    Table, MsgCases,
    ::testing::Values(
        MsgCase{"Viewing", "c/geral", "{'id':'a','author':'u2','text':'oi','at':9}", true, true, 0, 0, {}, 0, {}},
        MsgCase{"OpenUnfocused", "c/geral", "{'id':'a','author':'u2','text':'oi','at':9}", false, true, 1, 0, {5}, 0, {}},
        MsgCase{"Elsewhere", "c/geral", "{'id':'a','author':'u2','text':'oi','at':9}", true, false, 1, 0, {}, 0, {}},
        MsgCase{"DmUnfocused", "dm:u-me|u2", "{'id':'a','author':'u2','name':'Bia','text':'olá','at':9}", false,
                false, 1, 1, {6}, 1, {"olá"}},
        MsgCase{"Mention", "c/geral", "{'id':'a','author':'u2','text':'@ana','mentions':['u-me'],'at':9}", true,
                false, 1, 1, {6}, 0, {"@ana"}},
        MsgCase{"MentionMuted", "c/geral", "{'id':'a','author':'u2','text':'@ana','mentions':['u-me'],'at':9}",
                false, false, 1, 1, {}, 0, {}},
        MsgCase{"EmptyTextWithFile", "dm:u-me|u2",
                "{'id':'a','author':'u2','text':'','file':{'name':'a.pdf','size':3,'type':'application/pdf'},'at':9}",
                true, false, 1, 1, {6}, 0, {"📎"}},
        MsgCase{"DmWithoutMe", "dm:x|y", "{'id':'a','author':'x','text':'oi','at':9}", false, false, 0, 0, {}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// My message reached the server but its echo went with the connection: the welcome's page
// already holds it, before a later one of someone else. The re-send's echo settles it there.
TEST_F(ChatFramesTest, AnEchoOfAMessageTheWelcomeAlreadyPlacedKeepsItsPlace) {
  build_ready();
  store->send_message("c/geral", "primeira", std::nullopt);
  const std::string id = store->messages.at("c/geral").back().id;
  feed(R"({'t':'welcome','messages':{'c/geral':[{'id':')" + id +
       R"(','author':'u-me','text':'primeira','at':5},{'id':'b','author':'u-bia','text':'depois','at':6}]}})");
  // The local copy and the welcome's copy share an id and must merge into one entry in the page's
  // position. Keeping the local one at the end would give id, b, id or b, id.
  ASSERT_EQ(ids_of("c/geral"), (std::vector<std::string>{id, "b"}));
  ASSERT_EQ(store->pending.size(), 1u);  // its echo is still owed
  // This settles the pending send but must leave the list alone: removing the entry and appending
  // the echo would move it behind "b".
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':')" + id + R"(','author':'u-me','text':'primeira','at':5}})");
  EXPECT_TRUE(store->pending.empty());
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{id, "b"}));
}

TEST_F(ChatFramesTest, RefusalWaitIsClampedAndZeroFailsAtOnce) {
  build_ready();
  store->send_message("c/geral", "um", std::nullopt);
  store->send_message("c/geral", "dois", std::nullopt);
  const auto& list = store->messages.at("c/geral");
  // The ids are copied out, so they stay valid whatever the refusals do to the list.
  const std::string a = list[0].id, b = list[1].id;
  const Instant t0 = clock->now();
  feed(R"({'t':'msg:failed','id':')" + a + R"(','retryAfter':5000})");
  // A wait of 0 means no retry: the message is marked failed at once, and only the first one is
  // left for next_due() to report.
  feed(R"({'t':'msg:failed','id':')" + b + R"(','retryAfter':0})");
  EXPECT_TRUE(store->messages.at("c/geral")[1].failed);
  // The first goes out again about 3,600 s later, not 5,000 s.
  auto due = store->pending.next_due();
  ASSERT_TRUE(due);
  // The one-second margin on each side allows for a small offset in the wait while still ruling
  // out an unclamped 5,000 s.
  EXPECT_GT(*due, t0 + 3599s);
  EXPECT_LT(*due, t0 + 3601s);
}

TEST_F(ChatFramesTest, TypingExpiresAfterFourSecondsByItsOwnDeadline) {
  build_ready();
  feed(R"({'t':'typing','channel':'c/geral','user':'u2'})");
  // The expiry has to show up in next_deadline(), since a caller that sleeps until that time would
  // otherwise leave the typing mark standing.
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 4s);
  clock->advance(4s);
  EXPECT_TRUE(store->tick());
  // Only the user is removed. The channel's own entry stays, and at() would throw if it had been
  // erased too.
  EXPECT_TRUE(store->frames.typing.at("c/geral").empty());
}

TEST_F(ChatFramesTest, UnreadForTheOpenChannelRequestsItsHistory) {
  build_ready();
  store->place = place::Channel{"c", "c/geral"};
  // The 3 is not a string and has to be skipped without spoiling the entries around it.
  feed(R"({'t':'unread','channels':['c/geral','c/outro',3]})");
  // The open channel gets a history request in place of an unread mark, while the other channel
  // gets a count of 1 and no request.
  EXPECT_EQ(sent_of("history"), (std::vector<std::string>{R"({"t":"history","channel":"c/geral"})"}));
  EXPECT_FALSE(store->unread.contains("c/geral"));
  EXPECT_EQ(store->unread.at("c/outro"), 1u);
}

TEST_F(ChatFramesTest, DeleteAndReactChangeOnlyTheNamedMessage) {
  build_ready();
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'a','author':'u2','text':'1','at':1}})");
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'b','author':'u2','text':'2','at':2}})");
  feed(R"({'t':'react','channel':'c/geral','id':'b','reactions':{'👍':['u2','u3']}})");
  feed(R"({'t':'msg:delete','channel':'c/geral','id':'a'})");
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"b"}));
  // With "a" deleted, "b" has moved to index 0, so this looks at the message that was reacted to.
  // It has one emoji with two users.
  ASSERT_EQ(store->messages.at("c/geral")[0].reactions.size(), 1u);
  EXPECT_EQ(store->messages.at("c/geral")[0].reactions[0].second.size(), 2u);
}

// The chat view finds an edited message by its id: a reaction on an id the list holds twice
// (a frame's or my own) names no message, so the view rebuilds rather than patch one copy.
TEST_F(ChatFramesTest, AReactionOnARepeatedIdNamesNoMessage) {
  build_ready();
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'a','author':'u2','text':'1','at':1}})");
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'b','author':'u2','text':'2','at':2}})");
  // Runs an edit and tells whether the log can name what changed since the revision noted before
  // it. operator[] gives a channel without edits a starting revision; a missing log or an empty
  // result from since() both count as not named.
  const auto named = [&](const std::function<void()>& edit) {
    const uint64_t seen = store->edit_revs["c/geral"];
    edit();
    const store::EditLog* log = store::edit_log(*store, "c/geral");
    return log && log->since(seen, store->edit_revs.at("c/geral")).has_value();
  };
  const auto frame = [&] { feed(R"({'t':'react','channel':'c/geral','id':'b','reactions':{'👍':['u2']}})"); };
  // The local reaction takes a different path from the server's frame, so both are tried before
  // and after the id is repeated.
  const auto mine = [&] { store->react("c/geral", "b", "🔥"); };
  EXPECT_TRUE(named(frame));
  EXPECT_TRUE(named(mine));
  // The list becomes a, b, b, so the id "b" no longer points to a single message.
  store->messages.at("c/geral").push_back(store->messages.at("c/geral")[1]);
  EXPECT_FALSE(named(frame));
  EXPECT_FALSE(named(mine));
}

// My own delete names its message, so the chat view rebuilds its groups alone; the server's
// echo of it finds nothing left and moves nothing.
TEST_F(ChatFramesTest, MyDeleteNamesItsMessageAndItsEchoMovesNothing) {
  build_ready();
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'a','author':'u2','text':'1','at':1}})");
  feed(R"({'t':'msg','channel':'c/geral','msg':{'id':'b','author':'u2','text':'2','at':2}})");
  // Taken after both messages have arrived, so since() covers the delete alone and must return
  // exactly one edit.
  const uint64_t seen = store->edit_revs["c/geral"];
  store->delete_message("c/geral", "a");
  const store::EditLog* log = store::edit_log(*store, "c/geral");
  ASSERT_TRUE(log);
  const auto edits = log->since(seen, store->edit_revs.at("c/geral"));
  ASSERT_TRUE(edits.has_value());
  ASSERT_EQ(edits->size(), 1u);
  EXPECT_EQ(edits->front().id, "a");
  EXPECT_EQ(edits->front().kind, store::EditKind::removed);
  // `revs` is a separate counter from `edit_revs`. It is noted after the local delete so that any
  // movement below can come only from the echo.
  const uint64_t rev = store->revs.at("c/geral");
  feed(R"({'t':'msg:delete','channel':'c/geral','id':'a'})");
  EXPECT_EQ(store->revs.at("c/geral"), rev) << "the echo rebuilt an unchanged list";
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace zuna::test
