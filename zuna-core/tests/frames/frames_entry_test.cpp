// The event entry: connection events, upload progress steps and capture results.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

class EntryTest : public FramesTest {
 protected:
  // Wraps a connection event the way the store receives it and passes on handle_event's result,
  // which is false when the event changed nothing.
  bool gateway(GatewayEvent::Kind k) { return store->handle_event(StoreEvent::Gateway{GatewayEvent{std::move(k)}}); }
};

TEST_F(EntryTest, OpenedAndClosed) {
  build();
  EXPECT_TRUE(gateway(GatewayEvent::Opened{}));  // no identity: nothing is said
  EXPECT_TRUE(link->sent.empty());
  // An admitted frame and a history request in flight give the close something to forget; both
  // belong to the lost connection.
  store->outbox.admit(boost::json::value("q"), clock->now());
  store->frames.history_inflight["c/g"] = clock->now();
  EXPECT_TRUE(gateway(GatewayEvent::Closed{}));
  EXPECT_FALSE(gateway(GatewayEvent::Closed{}));  // already offline
  EXPECT_TRUE(store->frames.history_inflight.empty());
  EXPECT_FALSE(store->outbox.last_sent());
}

TEST_F(EntryTest, UploadProgressRedrawsOnceInFiftyStepsAtMost) {
  build_ready();
  // Progress is reported against a message the list holds; the unknown id at the end returns
  // false.
  records::Msg m;
  m.id = "m";
  store->messages["c/g"].push_back(m);
  std::vector<bool> r;
  for (float p : {0.0f, 0.01f, 0.02f, 0.021f, 1.0f})
    r.push_back(store->handle_event(StoreEvent::UploadProgress{"c/g", "m", p}));
  // One step is 1/50 = 0.02. The first report redraws, 0.01 is still in step 0, 0.02 reaches step
  // 1, 0.021 stays there, and 1.0 is step 50.
  EXPECT_EQ(r, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_FALSE(store->handle_event(StoreEvent::UploadProgress{"c/g", "other", 0.5f}));
}

TEST_F(EntryTest, CaptureResults) {
  build_ready();
  // Started after the user left the room: stopped, nothing announced, no sound.
  const size_t sounds = played.size();
  store->handle_event(StoreEvent::CaptureStarted{"c/sala", std::nullopt, CaptureSource::screen});
  EXPECT_TRUE(link->sent.empty());
  EXPECT_EQ(played.size(), sounds);

  // With a session in the same room, the same kind of event now turns video on and sends one voice
  // frame.
  store->voice_session = store::VoiceSession{"c/sala"};
  store->handle_event(StoreEvent::CaptureStarted{"c/sala", std::nullopt, CaptureSource::camera});
  EXPECT_TRUE(store->voice_session->video);
  EXPECT_EQ(sent_of("voice").size(), 1u);

  // Refusals tell what applies on this desktop.
  store->handle_event(StoreEvent::CaptureStarted{"c/x", std::string("permission"), CaptureSource::screen});
  // The room differs from the session's, yet the refusal is still told. The text depends on both
  // the error and the source.
  store->handle_event(StoreEvent::CaptureStarted{"c/x", std::string("not_found"), CaptureSource::camera});
  const auto bodies = notice_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[0].find("screen-sharing portal"), std::string::npos);
  EXPECT_EQ(bodies[0].find("System Settings > Privacy"), std::string::npos);
  EXPECT_EQ(bodies[1], "No camera found.");
}

}  // namespace
}  // namespace zuna::test
