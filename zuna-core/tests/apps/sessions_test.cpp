// App sessions in rooms: the server's session frames, the actions, and pruning on a room change.
#include "zuna-core/tests/apps/apps_fixture.hpp"

namespace zuna::test {
namespace {

using SessionsTest = AppsTest;

// The user id goes inside quotes and the age does not, so `min_age` reaches the frame as a number.
constexpr std::string_view kStarted =
    "{'t':'app.started','channel':'r1','session':{'id':'s1','app':'app1','ver':'v1','url':'https://x/a/app1/v1/',"
    "'name':'Quiz','by':'%s','min_age':%d}}";

// Plain text replacement, not printf. `%s` is filled first, so a `by` that itself held "%d" would
// take the age in place of the real field.
std::string started(std::string by, int min_age = 0) {
  std::string s(kStarted);
  s.replace(s.find("%s"), 2, by);
  s.replace(s.find("%d"), 2, std::to_string(min_age));
  return s;
}

// Follows one session's revision and state through a run of frames, so each check depends on the
// frames fed before it.
TEST_F(SessionsTest, StateFramesTable) {
  auto& r = session();
  // A revision in the frame is taken as given (7). Without one the count goes up by one (8, then
  // 9), and a null value removes its key, which leaves just `b`.
  feed("{'t':'app.state','channel':'r1','key':'a','value':1,'rev':7,'by':'u-b'}");
  EXPECT_EQ(r.rev, 7u);
  feed("{'t':'app.state','channel':'r1','key':'b','value':2}");
  EXPECT_EQ(r.rev, 8u);
  feed("{'t':'app.state','channel':'r1','key':'a','value':null}");
  EXPECT_EQ(json::to_compact(r.state), R"({"b":2})");
  const auto out = outbox();
  ASSERT_EQ(out.size(), 3u);
  // The page gets the author as an id hashed with the app's id, not as `u-b`. A frame without an
  // author gives a null `by`.
  EXPECT_EQ(out[0], R"({"zuna":1,"type":"state","data":{"key":"a","value":1,"by":")" +
                        apps::hashed_id("app1", "u-b") + R"(","rev":7}})");
  EXPECT_EQ(out[2], R"({"zuna":1,"type":"state","data":{"key":"a","value":null,"by":null,"rev":9}})");

  clear();
  // A snapshot replaces the revision even when it is lower: 9 falls to 3.
  feed("{'t':'app.snapshot','channel':'r1','state':{'x':1,'y':2},'rev':3}");
  EXPECT_EQ(outbox().size(), 2u);
  EXPECT_EQ(r.rev, 3u);
  clear();
  // A state that is not an object empties the stored one, and the missing revision becomes 0.
  feed("{'t':'app.snapshot','channel':'r1','state':[1,2]}");
  EXPECT_TRUE(r.state.empty());
  EXPECT_EQ(r.rev, 0u);
  EXPECT_TRUE(outbox().empty());

  // The number 5 is skipped, and the ids around it keep their order.
  feed("{'t':'app.participants','channel':'r1','list':['u-b',5,'u-me']}");
  EXPECT_EQ(r.participants, (std::vector<std::string>{"u-b", "u-me"}));
  EXPECT_EQ(j(last_out()).at("type"), "participants");
  // A frame for a room without a session changes nothing.
  feed("{'t':'app.state','channel':'zz','key':'a','value':1}");
  EXPECT_FALSE(store->apps.room_apps.contains("zz"));
}

// The same frame is fed twice with `pending_starts` set just before the first, so the first joins
// and the second does not.
TEST_F(SessionsTest, StartedByMeHereJoinsAndReplacementsCountOpens) {
  in_room();
  store->apps.pending_starts["r1"] = true;
  feed(started("u-me"));
  auto& r = store->apps.room_apps.at("r1");
  EXPECT_TRUE(r.joined);
  EXPECT_TRUE(r.draft);
  EXPECT_EQ(r.participants, std::vector<std::string>{"u-me"});
  EXPECT_EQ(r.open_count, 0u);
  EXPECT_TRUE(notice_titles().empty());
  // Opened from another device: stored, not joined, no notice.
  feed(started("u-me"));
  auto& again = store->apps.room_apps.at("r1");
  EXPECT_FALSE(again.joined);
  EXPECT_TRUE(again.participants.empty());
  // The session id is `s1` both times, so a repeated start counts as an open even when the id has
  // not changed.
  EXPECT_EQ(again.open_count, 1u);
  EXPECT_TRUE(notice_titles().empty());
  // A field of the wrong type drops the frame.
  feed("{'t':'app.started','channel':'r1','session':{'id':5}}");
  EXPECT_EQ(store->apps.room_apps.at("r1").open_count, 1u);
}

// With the band at `a16`, an app for 18 is stored silently while one for 16 is announced, so the
// limit itself is allowed.
TEST_F(SessionsTest, AnotherMembersAppIsAnnouncedOnlyWhenTheAgeBandAllows) {
  in_room();
  records::Account a;
  a.age = "a16";
  store->account.account = a;
  feed(started("u-b", 18));
  EXPECT_TRUE(store->apps.room_apps.contains("r1"));
  EXPECT_TRUE(notice_titles().empty());
  EXPECT_TRUE(played.empty());
  feed(started("u-b", 16));
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Quiz"});
  EXPECT_EQ(store->notices.queue().back().app_channel, "r1");
  EXPECT_EQ(played, std::vector<uint8_t>{9});
  // The directory was never loaded: its first page is asked for.
  EXPECT_TRUE(store->apps.in_flight.contains("dir"));
}

TEST_F(SessionsTest, DeniedAndStopped) {
  in_room();
  auto& r = session();
  // `limit` goes to the page as an error and raises no notice, while `full` raises one and ends
  // the join.
  feed("{'t':'app.denied','channel':'r1','reason':'limit'}");
  EXPECT_EQ(last_out(), R"({"zuna":1,"type":"error","data":{"code":"limit"}})");
  EXPECT_TRUE(notice_titles().empty());
  feed("{'t':'app.denied','channel':'r1','reason':'full'}");
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"The app did not open"});
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{"The app is full."});
  // Read through the reference taken at the start, so a denial has to leave the room's entry in
  // place.
  EXPECT_FALSE(r.joined);
  EXPECT_EQ(played, std::vector<uint8_t>{17});

  // Stopped by me: recorded, no notice.
  session();
  feed("{'t':'app.stopped','channel':'r1','reason':'stopped'}");
  EXPECT_FALSE(store->apps.room_apps.contains("r1"));
  ASSERT_TRUE(store->apps.ended_app);
  EXPECT_EQ(store->apps.ended_app->reason, "stopped");
  // The one notice is still the earlier denial's, as the queue is not emptied between the steps.
  EXPECT_EQ(notice_titles().size(), 1u);
  session("r1", "u-b");
  feed("{'t':'app.stopped','channel':'r1','reason':'empty'}");
  EXPECT_EQ(notice_bodies().back(), "The room is empty.");
  // Another room: nothing recorded.
  store->apps.ended_app.reset();
  session("r2");
  feed("{'t':'app.stopped','channel':'r2','reason':'staff'}");
  // Holds because `ended_app` was reset above; the record from `r1` would otherwise still be
  // there.
  EXPECT_FALSE(store->apps.ended_app);
}

TEST_F(SessionsTest, MovingRoomsLeavesAndPrunes) {
  in_room("A");
  // Called in A before a session exists, so that the later call, made in B, meets a change of
  // room.
  store->leave_app();
  session("A");
  session("B");
  // The queued message and the ended record both name A, so both must go with it while B's session
  // stays.
  apps::post_to_app(*store, "A", "tick", 1);
  store->apps.ended_app = apps::EndedApp{"A"};
  in_room("B");
  store->leave_app();
  EXPECT_EQ(sent_of("app.leave"), std::vector<std::string>{R"({"t":"app.leave","channel":"A"})"});
  EXPECT_FALSE(store->apps.room_apps.contains("A"));
  EXPECT_TRUE(store->apps.room_apps.contains("B"));
  EXPECT_TRUE(store->apps.outbox.empty());
  EXPECT_FALSE(store->apps.ended_app);
  // The same room again changes nothing.
  link->sent.clear();
  store->leave_app();
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(SessionsTest, DismissDropsQueuedMessagesAndReopenServesAgain) {
  auto& r = session("r1", "u-b");
  apps::post_to_app(*store, "r1", "tick", 1);
  store->dismiss_app_prompt("r1");
  EXPECT_TRUE(store->apps.outbox.empty());
  // A page reporting ready after the dismissal gets nothing queued for it.
  page("{'zuna':1,'type':'ready'}");
  EXPECT_TRUE(store->apps.outbox.empty());
  store->reopen_app("r1");
  // `r` still refers to the room's entry: dismissing marks the session and keeps it, and reopening
  // clears the mark and counts an open.
  EXPECT_FALSE(r.dismissed);
  EXPECT_EQ(r.open_count, 1u);
}

}  // namespace
}  // namespace zuna::test
