// The store's sounds: the server clock's samples from the snapshot and the room echo, the lobby
// rule, and interface sounds heard through a real engine and its fake speaker.
#include "zuna-core/src/store/sounds.hpp"
#include "zuna-core/tests/frames_fixture.hpp"
#include "zuna-media/tests/audio_test_support.hpp"

#include <sndfile.h>

#include <limits>
#include <thread>

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

class SoundsTest : public FramesTest {};

TEST_F(SoundsTest, EverySnapshotStartsAFreshEstimate) {
  build_ready();
  store->account.session_state = account::SessionState::identity_only;
  store->send_hello();
  clock->advance(20ms);
  const int64_t t = clock->wall_ms();
  feed("{'t':'welcome','now':" + std::to_string(t + 5'000) + "}");
  EXPECT_EQ(store->radio->offset_ms(), 5'000 + 10);  // a 20 ms round trip
  // Reconnected with a slow hello: taken as 80 ms and still replacing the better sample.
  store->account.session_state = account::SessionState::identity_only;
  store->send_hello();
  clock->advance(3s);
  const int64_t t2 = clock->wall_ms();
  feed("{'t':'welcome','now':" + std::to_string(t2 + 7'000) + "}");
  EXPECT_EQ(store->radio->offset_ms(), 7'000 + 40);
  EXPECT_EQ(store->server_now_ms(), clock->wall_ms() + 7'040);
}

// The server's clock may read anything: the estimate and the server time made from it stop at
// the ends of the type rather than wrap.
TEST_F(SoundsTest, AServerClockAtEitherEndSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  build_ready();
  auto welcome = [&](int64_t server) {
    store->account.session_state = account::SessionState::identity_only;
    store->send_hello();
    clock->advance(20ms);
    feed("{'t':'welcome','now':" + std::to_string(server) + "}");
  };
  welcome(kMax);
  EXPECT_EQ(store->server_now_ms(), kMax);
  welcome(kMax - 1);  // an offset that fits, with a sum that does not
  EXPECT_EQ(store->server_now_ms(), kMax);
  welcome(kMin);
  EXPECT_EQ(store->radio->offset_ms(), kMin);
  EXPECT_EQ(store->server_now_ms(), kMin + clock->wall_ms());
}

TEST_F(SoundsTest, TheEchoOfMyRadioChangeSetsTheClockUntilASnapshotHas) {
  build_ready();
  store->voice_session = store::VoiceSession{};
  store->voice_session->channel = "c/sala";
  store->set_radio("bossa");
  clock->advance(100ms);
  const int64_t sent = clock->wall_ms() - 100;
  auto echo = [&](int64_t started) {
    feed("{'t':'room','channel':'c/sala','by':'u-me','room':{'radio':{'track':'bossa','playing':true,"
         "'by':'u-me','startedAt':" + std::to_string(started) + "}}}");
  };
  echo(sent + 60'050);
  EXPECT_EQ(store->radio->offset_ms(), 60'000);
  // The radio someone else started is no sample; the focus timer I started is.
  store->set_focus(true, 25);
  feed("{'t':'room','channel':'c/sala','by':'u-me','room':{'radio':{'by':'u2','startedAt':" +
       std::to_string(sent + 99'000) + "},'focus':{'by':'u2','startedAt':" + std::to_string(sent + 99'000) + "}}}");
  EXPECT_EQ(store->radio->offset_ms(), 60'000);
  store->set_focus(true, 25);
  feed("{'t':'room','channel':'c/sala','by':'u-me','room':{'radio':{'by':'u2','startedAt':" +
       std::to_string(sent + 99'000) + "},'focus':{'by':'u-me','startedAt':" + std::to_string(clock->wall_ms() + 30'000) +
       "}}}");
  EXPECT_EQ(store->radio->offset_ms(), 30'000) << "the focus timer's start, with no round trip";
  // Once a snapshot has synchronised the clock the echo is no sample any more.
  feed("{'t':'welcome','now':" + std::to_string(clock->wall_ms() + 1'000) + "}");
  const int64_t after = store->radio->offset_ms();
  store->set_radio("garoa");
  echo(clock->wall_ms() + 90'000);
  EXPECT_EQ(store->radio->offset_ms(), after);
}

TEST_F(SoundsTest, TheLobbyRule) {
  build_ready();
  auto& s = *store;
  s.window_seen = true;
  s.idle_secs = 10;
  s.prefs.music_volume = 0.5f;
  ASSERT_TRUE(store::lobby_wanted(s));
  struct Case {
    const char* name;
    std::function<void(Store&)> change;
  };
  const std::vector<Case> cases{
      {"microphone test", [](Store& x) { x.mic_test = true; }},
      {"a direct conversation open", [](Store& x) { x.place = place::Dm{std::string("u2")}; }},
      {"switch off", [](Store& x) { x.prefs.lobby_music = false; }},
      {"volume 0", [](Store& x) { x.prefs.music_volume = 0; }},
      {"no identity", [](Store& x) { x.me.reset(); }},
      {"in a voice room", [](Store& x) { x.voice_session = store::VoiceSession{}; }},
      {"a call record", [](Store& x) { x.call = store::CallRecord{}; }},
      {"sounds off", [](Store& x) { x.prefs.sounds = false; }},
      {"window never seen", [](Store& x) { x.window_seen = false; }},
      {"idle 300 s", [](Store& x) { x.idle_secs = 300; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build_ready();
    store->window_seen = true;
    store->idle_secs = 10;
    store->prefs.music_volume = 0.5f;
    c.change(*store);
    EXPECT_FALSE(store::lobby_wanted(*store));
    // The timer step hands the answer on; an unchanged answer wakes nobody.
    store->tick();
    EXPECT_FALSE(store->lobby->state->enabled);
    EXPECT_EQ(store->lobby->state->wakes, 0u);
  }
  build_ready();
  store->window_seen = true;
  store->prefs.music_volume = 0.5f;
  store->tick();
  store->tick();
  EXPECT_TRUE(store->lobby->state->enabled);
  EXPECT_EQ(store->lobby->state->wakes, 1u);
}

// Through a real engine: the default player renders on a sound thread, the output thread opens
// the fake speaker outside any call, and the recording holds the clip at the effects gain.
TEST(StoreSounds, AnInterfaceSoundAndASoundboardKindAreHeard) {
  for (const bool soundboard : {false, true}) {
    SCOPED_TRACE(soundboard);
    TempDir dir;
    const auto in = dir.path() / "in.wav", out = dir.path() / "out.wav";
    {
      SF_INFO info{0, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0};
      SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
      std::vector<float> silence(4800, 0.0f);
      sf_writef_float(f, silence.data(), sf_count_t(silence.size()));
      sf_close(f);
    }
    dir.write("me.json", std::string(kMeJson));
    ScopedEnv data_env{"ZUNA_DATA_DIR", dir.path().c_str()};
    ScopedEnv vault_env{"ZUNA_VAULT", "memory"};
    ScopedEnv fake_in{"ZUNA_FAKE_AUDIO_IN", in.c_str()};
    ScopedEnv fake_out{"ZUNA_FAKE_AUDIO_OUT", out.c_str()};
    auto runtime = *Runtime::create({.workers = 1, .blocking_threads = 2, .name = "snd"});
    std::shared_ptr<const std::vector<float>> clip;
    float gain = 0;
    {
      StoreOptions o;
      o.system_prefers_english = [] { return false; };
      auto [store, rx] = Store::create(runtime, std::move(o));
      gain = store->engine().shared()->sfx_volume.load();
      ASSERT_GT(gain, 0.0f);
      if (soundboard) {
        store->voice_session = store::VoiceSession{};
        store->play_soundboard("palmas");
      } else {
        ASSERT_TRUE(store->play_sfx(7));
      }
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < deadline) {
        {
          auto q = store->engine().shared()->sfx_queue.lock();
          if (!clip && !q->empty()) clip = q->front().samples;
          if (clip && q->empty()) break;
        }
        std::this_thread::sleep_for(2ms);
      }
      ASSERT_TRUE(clip);
      std::this_thread::sleep_for(100ms);
    }
    runtime->shutdown(5s);
    std::this_thread::sleep_for(200ms);  // the engine threads end at their next check
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> got(size_t(info.frames) * 2);
    sf_readf_float(f, got.data(), info.frames);
    sf_close(f);
    EXPECT_LT(audio::testing::worst_sounding_difference(got, *clip, gain), 1e-6f);
  }
}

}  // namespace
}  // namespace zuna::test
