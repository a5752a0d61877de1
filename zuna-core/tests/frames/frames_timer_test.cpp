// Every timed rule of the timer step fires on time with nothing else happening: the loop only
// sleeps until the store's own deadline and ticks.
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class TimerTest : public FramesTest {
 protected:
  // Sleeps to each deadline and ticks until `end`; returns the offsets (from the start) of each
  // message sent.
  std::vector<std::chrono::milliseconds> run_until(std::chrono::milliseconds end) {
    const Instant start = clock->now();
    std::vector<std::chrono::milliseconds> at;
    size_t seen = link->sent.size();
    while (auto d = store->next_deadline(clock->now())) {
      if (*d > start + end) break;
      if (*d > clock->now()) clock->advance(*d - clock->now());
      store->tick();
      for (; seen < link->sent.size(); ++seen)
        at.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start));
    }
    return at;
  }
};

TEST_F(TimerTest, ReadMarksGoOutEightPerReportOneAndAHalfSecondsApart) {
  build_ready();
  for (int i = 0; i < 10; ++i) store->mark_read("c/k" + std::to_string(i), 100 + i);
  link->sent.clear();
  const auto at = run_until(5s);
  ASSERT_EQ(at.size(), 10u);
  EXPECT_EQ(at[7], 0ms);
  EXPECT_EQ(at[8], 1500ms);
  EXPECT_EQ(at[9], 1500ms);
  EXPECT_EQ(sent_of("read")[0], R"({"t":"read","channel":"c/k0","at":100})");
}

TEST_F(TimerTest, SpeakingChangesAreReportedThreeHundredMillisecondsApart) {
  build_ready();
  store->voice_session = store::VoiceSession{"c/sala"};
  auto speak = [&](bool on) { store->handle_event(StoreEvent::Media{MediaEvent{MediaEvent::Speaking{on}}}); };
  speak(true);  // reported at once
  EXPECT_EQ(link->sent.back(), R"({"t":"speaking","on":true})");
  clock->advance(10ms);
  speak(false);  // 10 ms after the last report: held back until 300 ms
  const auto at = run_until(1s);
  EXPECT_EQ(at, (std::vector<std::chrono::milliseconds>{290ms}));
  EXPECT_EQ(link->sent.back(), R"({"t":"speaking","on":false})");
}

TEST_F(TimerTest, PendingMessageResentAt20And40And60ThenFailed) {
  build_ready();
  store->send_message("c/geral", "oi", std::nullopt);
  link->sent.clear();
  const auto at = run_until(100s);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_GE(at[0], 20s);
  EXPECT_LT(at[0], 21s);
  EXPECT_LT(at[2], 62s);
  EXPECT_TRUE(store->messages.at("c/geral").back().failed);
}

TEST_F(TimerTest, BannerRisesJustAfterTwoSecondsOnlyAfterHavingBeenReady) {
  build_ready();
  store->tick();
  const Instant t0 = clock->now();
  EXPECT_TRUE(store->handle_event(StoreEvent::Gateway{GatewayEvent{GatewayEvent::Closed{}}}));
  while (!store->frames.reconnect_banner) {
    auto d = store->next_deadline(clock->now());
    ASSERT_TRUE(d);
    ASSERT_LT(*d, t0 + 3s);
    if (*d > clock->now()) clock->advance(*d - clock->now());
    store->tick();
  }
  EXPECT_EQ(clock->now() - t0, 2100ms);

  // A first connection that never became ready never shows it.
  store.reset();
  build();
  clock->advance(1h);
  store->tick();
  EXPECT_FALSE(store->frames.reconnect_banner);
}

TEST_F(TimerTest, MicrophoneWarningOnlyWithinEightSecondsAndTheWindowEndsByItself) {
  build_ready();
  store->voice_session = store::VoiceSession{"c/sala"};
  store->join_check_at = clock->now();
  store->tick();  // the first speaking report of the room
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 8s + 1ms);
  clock->advance(8s + 1ms);
  store->tick();
  EXPECT_FALSE(store->join_check_at);
}

TEST_F(TimerTest, UnansweredUploadsAndOldHistoryRequestsExpire) {
  build_ready();
  std::vector<std::string> reasons;
  store->frames.hooks.on_upload_result = [&](Store&, const boost::json::value&, std::string_view r) {
    reasons.emplace_back(r);
  };
  store->frames.uploads_awaiting["k"] = {boost::json::object{}, clock->now()};
  store->frames.history_inflight["c/g"] = clock->now();
  run_until(20s);
  EXPECT_EQ(reasons, (std::vector<std::string>{"timeout"}));
  EXPECT_TRUE(store->frames.history_inflight.empty());
}

}  // namespace
}  // namespace zuna::test
