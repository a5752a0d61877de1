// The receive states against the unit's track lists and the direct call.
#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/imp/receive.hpp"

#include <gtest/gtest.h>

namespace zuna::imp {
namespace {

struct Pipeline : ::testing::Test {
  int notices = 0;
  std::shared_ptr<audio::EngineShared> shared = std::make_shared<audio::EngineShared>(
      system_clock(), [this](const audio::MediaEvent&) { ++notices; });
  audio::EngineShared& s = *shared;
  std::map<std::string, std::string> labels() {
    std::map<std::string, std::string> out;
    for (auto& [u, jb] : *s.peers.lock()) out[u] = jb.label;
    return out;
  }
  jitter::AudioPacket packet(uint64_t seq) {
    return {std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xf8, 0xff, 0xfe}), seq,
            seq * 960, s.clock->now()};
  }
};

TEST_F(Pipeline, SyncFollowsTheTrackList) {
  s.settings.lock()->user_volumes["bia"] = 0.5f;
  s.settings.lock()->muted_peers.insert("caio");
  sync_mic_peers(s, {{"bia", "4"}, {"caio", "8"}, {"caio", "9"}});
  EXPECT_EQ(labels(), (std::map<std::string, std::string>{{"bia", "4"}, {"caio", "8"}}));
  EXPECT_EQ(s.peers.lock()->at("bia").gain, 0.5f);
  EXPECT_TRUE(s.peers.lock()->at("caio").muted);
  // Caio's second mid is not his state's: its packets are dropped.
  EXPECT_TRUE(mic_track_is(s, "caio", "8"));
  EXPECT_FALSE(mic_track_is(s, "caio", "9"));
  push_mic_packet(s, "bia", packet(1));
  EXPECT_EQ(s.peers.lock()->at("bia").pushed, 1u);

  // Bia's voice moves to another line: a fresh state.
  sync_mic_peers(s, {{"bia", "12"}, {"caio", "8"}});
  EXPECT_EQ(labels().at("bia"), "12");
  EXPECT_EQ(s.peers.lock()->at("bia").pushed, 0u);
  {
    auto st = s.status.copy();
    ASSERT_EQ(st.peers.size(), 2u);
    EXPECT_TRUE(st.peers[0].listed && st.peers[1].listed);
  }
  // An empty list clears every state and every track flag, and still announces.
  const auto v = s.status.lock()->version;
  notices = 0;
  sync_mic_peers(s, {});
  EXPECT_TRUE(labels().empty());
  EXPECT_EQ(s.status.lock()->version, v + 1);
  EXPECT_EQ(notices, 1);
  for (auto& p : s.status.copy().peers) EXPECT_FALSE(p.listed);
}

TEST_F(Pipeline, DirectPeerKeepsItsStateUntilCleared) {
  sync_mic_peers(s, {{"ana", "4"}});
  set_direct_peer(s, "ana");
  EXPECT_EQ(labels().at("ana"), "direct");
  EXPECT_TRUE(s.status.lock()->direct);
  sync_mic_peers(s, {});
  EXPECT_EQ(labels().at("ana"), "direct");
  // The stored track list gives Ana her unit state back once the direct call goes.
  s.voice_feeds.set({{"ana", "6"}});
  set_direct_peer(s, std::nullopt);
  EXPECT_EQ(labels().at("ana"), "6");
  EXPECT_FALSE(s.status.lock()->direct);

  // A direct screen-audio packet makes its own state, at gain 1 without a stored gain.
  push_direct_screen_audio_packet(s, "ana", packet(1));
  auto streams = s.streams.lock();
  ASSERT_TRUE(streams->contains("ana"));
  EXPECT_EQ(streams->at("ana").label, "direct");
  EXPECT_EQ(streams->at("ana").gain, 1.0f);
  EXPECT_EQ(streams->at("ana").pushed, 1u);
}

TEST_F(Pipeline, RemovingAPeerWithoutALevelSaysNothing) {
  set_peer_list(s, {"ana"});
  const auto v = s.status.lock()->version;
  remove_peer(s, "zeca");
  EXPECT_EQ(s.status.lock()->version, v);
  remove_peer(s, "ana");
  EXPECT_EQ(s.status.lock()->version, v + 1);
  EXPECT_TRUE(s.status.copy().peers.empty());
  // An empty peer list still announces.
  set_peer_list(s, {});
  EXPECT_EQ(s.status.lock()->version, v + 2);
}

}  // namespace
}  // namespace zuna::imp
