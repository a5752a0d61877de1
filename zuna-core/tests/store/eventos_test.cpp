// The events store: event frames, RSVP, the events UI's messages, reminders, entering an
// event's room and the events clock.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Feeds server frames to a store and checks what they leave in `known_events`, the map that RSVPs,
// reminders and room entry are checked against. Reminders branch on `window_focused`: a notice
// inside the app when active, a desktop notification otherwise. Entering a room of a community not
// yet joined leaves `pending_room_entry` until that community arrives or time runs out. Nothing
// here waits for real time: tests advance the fixture's clock and call `tick`, with
// `next_deadline` telling when the store wants to be woken.
class EventsTest : public FramesTest {
 protected:
  void SetUp() override { build_ready(); }
  // Community "c" with a text and a voice channel.
  void community_c() {
    // The order and kinds matter: "c/geral" is the first text channel, the fallback target of a
    // reminder, while "c/palco" is a voice channel, so entering it starts a voice session.
    feed("{'t':'communities','communities':[{'id':'c','name':'Clube','joined':true,'channels':["
         "{'id':'c/geral','name':'geral','kind':'text'},{'id':'c/palco','name':'palco','kind':'voice'}]}]}");
  }
  // Throws for an unknown id, so a test that expects the event to be stored fails here.
  const store::EventInfo& ev(const std::string& id) const { return store->known_events.at(id); }
  int64_t server_ms() const { return store->server_now_ms(); }
  // An event "e1" of "c" in its room "c/palco", starting `start_in_ms` from now, lasting an hour.
  void event_in(int64_t start_in_ms) {
    // Based on the store's own idea of server time. A negative offset gives an event already under
    // way: -600,000 started ten minutes ago and has fifty minutes left.
    const int64_t start = server_ms() + start_in_ms;
    feed("{'t':'event','id':'c','event':{'id':'e1','title':'Show','startAt':" + std::to_string(start) +
         ",'endsAt':" + std::to_string(start + 3'600'000) + ",'link':{'channel':'c/palco'}}}");
  }
  void reminder(std::string_view kind, std::string_view eid = "e1", std::string_view community = "c") {
    feed("{'t':'event:reminder','kind':'" + std::string(kind) + "','eid':'" + std::string(eid) + "','id':'" +
         std::string(community) + "','communityName':'Clube','event':{'id':'" + std::string(eid) +
         "','title':'Show','link':{'channel':'c/palco'}}}");
  }
};

// A single event frame merges `me`: absent keeps the stored answer, present replaces it. A list
// frame replaces the events of its own community and no others.
TEST_F(EventsTest, EventFramesUpsertCarryMeAndReplaceOnlyTheirCommunity) {
  feed("{'t':'event','id':'c','event':{'id':'e1','title':'A','me':true}}");
  EXPECT_EQ(ev("e1").community, "c");  // from the frame's id
  feed("{'t':'event','id':'c','event':{'id':'e1','title':'B'}}");
  EXPECT_TRUE(ev("e1").me);  // carried over
  EXPECT_EQ(ev("e1").title, "B");
  feed("{'t':'event','id':'c','event':{'id':'e1','me':false}}");
  EXPECT_FALSE(ev("e1").me);
  feed("{'t':'event','id':'c','event':{'title':'no id'}}");
  EXPECT_EQ(store->known_events.size(), 1u);

  feed("{'t':'event','id':'d','event':{'id':'e9','community':'d'}}");
  // After this list, "e1" is gone, "e2" takes the frame's community, "e3" keeps the "x" it names,
  // and "e9" of "d" is untouched.
  feed("{'t':'events','id':'c','list':[{'id':'e2'},{'title':'no id'},{'id':'e3','community':'x'}]}");
  EXPECT_FALSE(store->known_events.contains("e1"));
  EXPECT_FALSE(store->known_events.contains(""));  // not stored under the empty id
  EXPECT_EQ(ev("e2").community, "c");
  EXPECT_EQ(ev("e3").community, "x");
  EXPECT_TRUE(store->known_events.contains("e9"));
  feed("{'t':'events','id':'c','list':[]}");
  // Three events were stored; the empty list drops only "e2", the one left under "c".
  EXPECT_EQ(store->known_events.size(), 2u);  // e3 belongs to x, e9 to d

  feed("{'t':'event:rsvp','id':'d','eid':'nope','going':true}");
  // An RSVP for an unknown event does not create one.
  EXPECT_EQ(store->known_events.size(), 2u);
  feed("{'t':'event:rsvp','id':'d','eid':'e9','going':true}");
  EXPECT_TRUE(ev("e9").me);
  feed("{'t':'event:rsvp','id':'d','eid':'e9','going':'yes'}");
  // Only a real boolean counts as going, so the string turns the earlier true into false.
  EXPECT_FALSE(ev("e9").me);
  feed("{'t':'event:rsvp','id':'d','eid':'e9','event':{'id':'e9','going':7}}");
  EXPECT_EQ(ev("e9").going, 7u);
  // The event carried by the RSVP names no community, yet the stored one ends up with "d".
  EXPECT_EQ(ev("e9").community, "d");
  feed("{'t':'event:remove','eid':'e9'}");
  EXPECT_FALSE(store->known_events.contains("e9"));

  feed("{'t':'event:created','eid':'e5'}");
  EXPECT_EQ(store->created_event, "e5");
  EXPECT_EQ(played, std::vector<uint8_t>{24});
  feed("{'t':'event:created'}");
  // A created frame without an id clears the remembered event, so the earlier "e5" does not
  // linger.
  EXPECT_EQ(store->created_event, "");
  // This type is a request the client sends, not an event frame, so the handler reports it as not
  // its own.
  EXPECT_FALSE(store->on_event_frame("events:list", boost::json::object{}));
}

// The count moves only when the answer changes: 0 stays 0 on declining, goes to 1 on accepting,
// stays 1 on accepting again and returns to 0 on declining.
TEST_F(EventsTest, RsvpChangesTheCountOnceAndNeverBelowZero) {
  feed("{'t':'event','id':'c','event':{'id':'e1','going':0}}");
  store->event_rsvp("c", "e1", false);
  EXPECT_EQ(ev("e1").going, 0u);
  store->event_rsvp("c", "e1", true);
  store->event_rsvp("c", "e1", true);
  EXPECT_EQ(ev("e1").going, 1u);
  EXPECT_TRUE(ev("e1").me);
  store->event_rsvp("c", "e1", false);
  EXPECT_EQ(ev("e1").going, 0u);
  EXPECT_EQ(sent_of("event:rsvp").back(), R"({"t":"event:rsvp","id":"c","eid":"e1","going":false})");
  // All four calls are sent, including the two that left the count alone.
  EXPECT_EQ(sent_of("event:rsvp").size(), 4u);
}

TEST_F(EventsTest, MessagesAreSentAsTheEventsUiBuiltThem) {
  store->list_events("c");
  store->cancel_event("c", "e1");
  store->update_event("c", "e1", boost::json::parse(R"({"title":"T"})"));
  // No event is sent as an explicit null, not as a missing field.
  store->feature_event("c", std::nullopt);
  store->feature_event("c", "e1");
  store->create_event("c", boost::json::parse(R"({"title":"N"})"));
  const std::vector<std::string> want = {
      R"({"t":"events:list","id":"c"})",
      R"({"t":"event:cancel","id":"c","eid":"e1"})",
      R"({"t":"event:update","id":"c","eid":"e1","patch":{"title":"T"}})",
      R"({"t":"event:feature","id":"c","eid":null})",
      R"({"t":"event:feature","id":"c","eid":"e1"})",
  };
  ASSERT_EQ(link->sent.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(link->sent.begin(), link->sent.begin() + 5), want);
  // Parsed apart from the others because its ref is generated and cannot be compared as fixed
  // text.
  const auto create = boost::json::parse(link->sent[5]).as_object();
  EXPECT_EQ(create.at("event"), boost::json::parse(R"({"title":"N"})"));
  const auto& ref = create.at("ref").as_string();
  EXPECT_EQ(ref.size(), 36u);
  // In the 36-character text form of a UUID, index 14 is the version digit, after 8 digits, a
  // hyphen, 4 digits and a hyphen; version 4 is the random kind.
  EXPECT_EQ(ref[14], '4');
  // Finding the text at position 0 makes this a prefix check, which also fixes the order of the
  // fields.
  EXPECT_EQ(link->sent[5].rfind(R"({"t":"event:create","id":"c","event":)", 0), 0u);
}

TEST_F(EventsTest, ReminderWhileActiveShowsOnceWithItsJoinFieldAndLifetime) {
  community_c();
  store->window_focused = true;
  const Instant t0 = clock->now();
  reminder("start");
  reminder("start");  // the same reminder again
  clock->advance(1s);  // past the sound trigger's repeat window
  reminder("soon");
  reminder("later");  // unknown kind: stored, not shown
  // Four reminders give two notices: the second "start" repeats a kind and event already shown,
  // and "later" is not a kind that is shown.
  ASSERT_EQ(notice_titles(), (std::vector<std::string>{"Show has started", "Show starts in 15 min"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Clube", "Clube"}));
  const auto& q = store->notices.queue();
  EXPECT_EQ(q[0].channel, "c/palco");
  EXPECT_EQ(q[0].action, (store::NoticeAction{"chat", "c/palco"}));
  // A start notice lives 20 seconds and a soon notice 10. The second was raised one second after
  // `t0`, so it expires at `t0` + 11 s.
  EXPECT_EQ(q[0].expires, t0 + 20s);
  // Only the start notice offers the room to join; before that the action leads to a text channel.
  EXPECT_EQ(q[1].channel, std::nullopt);
  EXPECT_EQ(q[1].action, (store::NoticeAction{"chat", "c/geral"}));  // the first text channel
  EXPECT_EQ(q[1].expires, t0 + 1s + 10s);
  EXPECT_EQ(played, (std::vector<uint8_t>{22, 22}));
  EXPECT_TRUE(store->known_events.contains("e1"));
  EXPECT_TRUE(store->frames.notifications.empty());

  // A cancel keeps the stored event; the texts follow the language.
  store->english = false;
  clock->advance(1s);
  feed("{'t':'event:reminder','kind':'cancel','eid':'e1','id':'c','event':{'id':'e1','title':'Outro'}}");
  // The notice takes its title from the reminder's own event, "Outro", while the stored event
  // keeps "Show".
  EXPECT_EQ(ev("e1").title, "Show");
  EXPECT_EQ(notice_titles().back(), "Outro foi cancelado");
  EXPECT_EQ(played.back(), 1);
}

// Community "z" is never fed, so there is no channel to open: a cancel gets no action and a start
// leads to explore.
TEST_F(EventsTest, ReminderActionsForCommunitiesNotJoined) {
  store->window_focused = true;
  reminder("cancel", "e1", "z");
  reminder("start", "e2", "z");
  const auto& q = store->notices.queue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].action, std::nullopt);
  EXPECT_EQ(q[1].action, (store::NoticeAction{"explore", ""}));
  EXPECT_EQ(q[1].channel, std::nullopt);  // no join field outside the community
}

TEST_F(EventsTest, ReminderWhileInactiveBecomesADesktopNotificationWhenNotifyIsOn) {
  community_c();
  store->prefs.notify = false;
  reminder("start", "e1");
  EXPECT_TRUE(store->frames.notifications.empty());
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(store->desktop_requests.empty());

  store->prefs.notify = true;
  // A different event, so the once-only rule for reminders cannot be what decides the result.
  reminder("start", "e2");
  EXPECT_TRUE(store->notices.queue().empty());
  EXPECT_EQ(played, std::vector<uint8_t>{1});
  // The desktop request carries an empty payload; title, body, channel and action are in the
  // matching entry of `frames.notifications`.
  ASSERT_EQ(store->desktop_requests.size(), 1u);
  EXPECT_EQ(store->desktop_requests.back().kind, 2);
  EXPECT_EQ(store->desktop_requests.back().payload, "");
  ASSERT_EQ(store->frames.notifications.size(), 1u);
  const auto& n = store->frames.notifications.back();
  EXPECT_EQ(n.title, "Show has started");
  EXPECT_EQ(n.body, "Clube");
  EXPECT_EQ(n.channel, "c/palco");
  EXPECT_EQ(n.action, (store::NoticeAction{"chat", "c/palco"}));
}

TEST_F(EventsTest, SnapshotReplacesEventsAndShowsItsRemindersOncePerRun) {
  store->window_focused = true;
  store->known_events["old"] = store::EventInfo{};
  // Shown before the snapshot arrives, so the same "soon" inside the welcome is a repeat. "start"
  // for the same event is a separate reminder and still appears.
  store->on_event_reminder(boost::json::parse(
      R"({"kind":"soon","eid":"e1","id":"z","event":{"id":"e1","title":"Show"}})"));
  feed("{'t':'welcome','events':[{'id':'e1','title':'Show'},{'title':'no id'}],"
       "'eventReminders':[{'kind':'soon','eid':'e1','id':'z','event':{'id':'e1','title':'Show'}},"
       "{'kind':'start','eid':'e1','id':'z','event':{'id':'e1','title':'Show'}}]}");
  EXPECT_FALSE(store->known_events.contains("old"));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Show starts in 15 min", "Show has started"}));
}

TEST_F(EventsTest, EnteringTheRoomWaitsFifteenSecondsForTheCommunity) {
  struct Case {
    std::chrono::seconds arrives;
    bool entered;
  };
  for (const Case c : {Case{10s, true}, Case{16s, false}}) {
    // A new store for each case, so neither the pending entry nor the joined community carries
    // over.
    build_ready();
    link->sent.clear();
    event_in(0);
    store->enter_event_room("c", "e1");
    EXPECT_EQ(sent_of("community:join"), std::vector<std::string>{R"({"t":"community:join","id":"c"})"});
    ASSERT_TRUE(store->pending_room_entry);
    // The timer wakes for the entry's end (and the events clock), never later than it.
    const auto deadline = store->next_deadline(clock->now());
    ASSERT_TRUE(deadline);
    // Checked as an upper bound because the events clock may ask for an earlier wake-up.
    EXPECT_LE(*deadline, clock->now() + 15s + 1ms);
    clock->advance(c.arrives);
    // The tick comes before the community does: at 16 s it drops the entry, so the late arrival
    // opens nothing; at 10 s the entry survives and the arrival completes it.
    store->tick();
    community_c();
    // Null when the place is not a channel, hence the check before the channel is read.
    const auto* at = std::get_if<place::Channel>(&store->place);
    EXPECT_EQ(at && at->channel == "c/palco", c.entered) << c.arrives.count();
    EXPECT_EQ(store->voice_session.has_value(), c.entered) << c.arrives.count();
    EXPECT_FALSE(store->pending_room_entry);
    EXPECT_EQ(sent_of("community:join").size(), 1u);
  }
}

TEST_F(EventsTest, EnteringTheRoomOfAJoinedCommunityOpensItAtOnce) {
  community_c();
  event_in(0);
  feed("{'t':'event','id':'c','event':{'id':'e2'}}");  // no room
  // An event without a room and an unknown event both do nothing, and neither leaves an entry
  // pending.
  store->enter_event_room("c", "e2");
  store->enter_event_room("c", "nope");
  EXPECT_FALSE(store->pending_room_entry);
  EXPECT_FALSE(store->voice_session);
  store->enter_event_room("c", "e1");
  EXPECT_EQ(store->place, Place(place::Channel{"c", "c/palco"}));
  ASSERT_TRUE(store->voice_session);
  EXPECT_EQ(store->voice_session->channel, "c/palco");
  // Membership already exists, so no join is sent.
  EXPECT_TRUE(sent_of("community:join").empty());
}

TEST_F(EventsTest, ClockTicksEachSecondNearAnEventAndEachMinuteOtherwise) {
  // Stepping only to the deadlines the store reports, count the clock's changes over 2 minutes.
  auto changes_over_two_minutes = [&] {
    int changes = 0;
    // Brings the clock up to date first, so that the catching up is not counted as a change.
    store->tick();
    const Instant end = clock->now() + 120s;
    while (true) {
      const auto d = store->next_deadline(clock->now());
      // Ends when the store asks for no wake-up or asks for one beyond the two minutes; without an
      // event this gives zero changes.
      if (!d || *d > end) break;
      clock->advance(*d - clock->now());
      const int64_t before = store->events_clock;
      store->tick();
      changes += store->events_clock != before;
    }
    return changes;
  };
  struct Case {
    std::optional<int64_t> start_in_ms;
    int low, high;
  };
  // Nine minutes ahead is near enough for a tick each second, about 120 in two minutes. From
  // thirteen minutes, eleven still remain at the end, so it ticks by the minute, two or three
  // times. An event begun ten minutes ago is still running and counts as near. The ranges allow
  // for where the first deadline falls.
  for (const Case c : {Case{9 * 60'000, 119, 121}, Case{13 * 60'000, 2, 3}, Case{std::nullopt, 0, 0},
                       Case{-10 * 60'000, 119, 121}}) {
    build_ready();
    if (c.start_in_ms) event_in(*c.start_in_ms);
    const int n = changes_over_two_minutes();
    EXPECT_GE(n, c.low) << c.start_in_ms.value_or(-1);
    EXPECT_LE(n, c.high) << c.start_in_ms.value_or(-1);
  }
}

TEST_F(EventsTest, FramesOfTheWrongShapeChangeNothingAndRaiseNothing) {
  community_c();
  feed("{'t':'event','id':'c','event':{'id':'e1','title':'Show'}}");
  // Empty or numeric ids, an array or string in place of the event, and an object in place of the
  // list. The RSVP names a stored event, so it also shows that a numeric `going` does not set
  // `me`.
  for (auto frame : {"{'t':'event','id':5,'event':{'id':'','me':'yes'}}", "{'t':'event','event':[1,2]}",
                     "{'t':'events','id':'z','list':{}}", "{'t':'event:remove','eid':3}",
                     "{'t':'event:rsvp','id':'c','eid':'e1','event':'no','going':1}",
                     "{'t':'event:reminder','kind':'soon','eid':'','id':'c'}"})
    feed(frame);
  ASSERT_EQ(store->known_events.size(), 1u);
  EXPECT_EQ(ev("e1").title, "Show");
  EXPECT_FALSE(ev("e1").me);
  EXPECT_TRUE(store->notices.queue().empty());
  // A malformed reminder must not be recorded as seen either.
  EXPECT_TRUE(store->seen_reminders.empty());
}

}  // namespace
}  // namespace zuna::test
