/*
 * Builds a store from files, environment variables and fixture switches, then checks what it took
 * from them and how it reacts to calls, events and passing time. Inputs have to be in place before
 * build(), since the tests read the outcome straight after it. Loops that build several stores
 * give each case fresh inputs and reset the store before the next pass. Results from the engine
 * and from the import scan arrive through the events queue, and scan results change the store once
 * handle_event gets them. Deadlines and ages are measured on the fixture's clock, which the tests
 * advance by hand.
 */
#include <boost/json/parse.hpp>

#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// The saved language is tried first and the session's locale decides when there is none. With "pt"
// saved and an English session, english ends up false; without a file, the same session gives
// true.
TEST_F(StoreTest, LanguageFromSavedChoiceElseSystemLocale) {
  struct Case {
    const char* prefs;  // null: no prefs.json
    bool locale_english;
    bool english;
  };
  const Case cases[] = {
      {nullptr, false, false},            // pt_BR session, nothing saved
      {nullptr, true, true},              // en_US or no locale
      {R"({"lang":"pt"})", true, false},  // a saved choice wins over the session
      {R"({"lang":"en"})", false, true},
      {"{not json", false, false},        // unreadable file: defaults, so the session decides
  };
  for (const auto& c : cases) {
    // Each case has its own directory, so a prefs.json from the case before cannot decide this
    // one.
    TempDir d;
    ScopedEnv env("ZUNA_DATA_DIR", d.path().c_str());
    if (c.prefs) d.write("prefs.json", c.prefs);
    locale_english = c.locale_english;
    build();
    EXPECT_EQ(store->english, c.english) << (c.prefs ? c.prefs : "no prefs");
    // The store goes away while its directory and the variable naming it still exist, because
    // closing a store can still write preferences.
    store.reset();
  }
}

TEST_F(StoreTest, SystemLocaleDecidesWithoutASavedChoice) {
  struct Case {
    const char* lc_all;
    bool english;
  };
  const Case cases[] = {{"pt_BR.UTF-8", false}, {"en_US.UTF-8", true}, {nullptr, true}};
  // Makes the environment variables below decide, in place of the locale_english switch used by
  // the other tests.
  use_system_locale = true;
  for (const auto& c : cases) {
    // LANGUAGE, LC_MESSAGES and LANG are taken out too, or the locale of the machine running the
    // test could decide the case where LC_ALL is null.
    ScopedEnv language("LANGUAGE", nullptr), all("LC_ALL", c.lc_all),
        messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
    build();
    EXPECT_EQ(store->english, c.english) << (c.lc_all ? c.lc_all : "no locale");
    store.reset();
  }
}

// Two different ranges apply. The sound volumes end at 1, so 1.7 becomes 1.0 and -0.4 becomes 0.0,
// while the volume for a single user goes up to 2: 1.5 is kept and 9.0 becomes 2.0.
TEST_F(StoreTest, PreferencesReachTheEngineClamped) {
  dir.write("prefs.json", R"({"sfx_volume":1.7,"music_volume":1.7,"ambient_volume":-0.4,
      "duck":false,"noise":"Off","noise_max":true,"echo_cancel":false,
      "input_device":"USB Mic","volumes":{"u2":1.5,"u3":9.0},"stream_volumes":{"u4":0.25}})");
  build();
  const auto& shared = store->engine().shared();
  EXPECT_EQ(shared->sfx_volume.load(), 1.0f);
  EXPECT_EQ(shared->noise_mode.load(), static_cast<uint8_t>(Noise::Off));
  EXPECT_TRUE(shared->noise_max.load());
  EXPECT_FALSE(shared->echo_cancel.load());
  EXPECT_EQ(mix_settings_of(store->prefs), (MixSettings{1.0f, 0.0f, false}));
  auto settings = shared->settings.copy();
  EXPECT_EQ(settings.input_device, "USB Mic");
  // The file names no output device, and that must stay distinct from a device with an empty name.
  EXPECT_EQ(settings.output_device, std::nullopt);
  EXPECT_EQ(settings.user_volumes.at("u2"), 1.5f);
  EXPECT_EQ(settings.user_volumes.at("u3"), 2.0f);
  EXPECT_EQ(settings.stream_volumes.at("u4"), 0.25f);
}

TEST(MixSettings, ClampsToUnitRange) {
  struct Case {
    float in;
    float out;
  };
  // NaN needs its own row: it compares false with both bounds, so a plain min and max clamp could
  // let it through. Here it has to come out as 0.
  const Case cases[] = {{1.7f, 1.0f}, {-0.3f, 0.0f}, {0.42f, 0.42f}, {std::nanf(""), 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(clamp_unit(c.in), c.out) << c.in;
}

// last_channel maps a community to its channel, and last_community picks the entry. "abc" with an
// entry only for "xyz" has no channel to open, so both parts fall back to tavro/pt-chat. Without
// last_community the default community still uses its own entry, which gives tavro/en-chat.
TEST_F(StoreTest, SavedPlaceNeedsAChannelForTheCommunity) {
  struct Case {
    const char* prefs;
    place::Channel want;
  };
  const Case cases[] = {
      {"{}", {"tavro", "tavro/pt-chat"}},
      {R"({"last_community":"abc"})", {"tavro", "tavro/pt-chat"}},
      {R"({"last_community":"abc","last_channel":{"xyz":"xyz/geral"}})", {"tavro", "tavro/pt-chat"}},
      {R"({"last_community":"abc","last_channel":{"abc":"abc/geral"}})", {"abc", "abc/geral"}},
      {R"({"last_channel":{"tavro":"tavro/en-chat"}})", {"tavro", "tavro/en-chat"}},
  };
  for (const auto& c : cases) {
    TempDir d;
    ScopedEnv env("ZUNA_DATA_DIR", d.path().c_str());
    d.write("prefs.json", c.prefs);
    build();
    EXPECT_EQ(store->place, Place(c.want)) << c.prefs;
    store.reset();
  }
}

TEST_F(StoreTest, IdentityFromMeJson) {
  dir.write("me.json", kMeJson);
  build();
  ASSERT_TRUE(store->me);
  EXPECT_EQ(store->me->id, "u-me");
  EXPECT_EQ(store->me->name, "Ana");
  EXPECT_EQ(store->imported_name, std::nullopt);
  // With an identity on disk the store is already connecting when build() returns, before any
  // event has been handled.
  EXPECT_EQ(store->gateway_state, GatewayState::connecting);
  EXPECT_FALSE(store->gateway_url.empty());
}

// The old id "u-old" is not adopted, so me stays empty and just the name is kept. The invite loses
// its surrounding spaces, from "  conv123 " to "conv123".
TEST_F(StoreTest, ImportedIdentityKeepsOnlyItsNameAndTheInviteIsTaken) {
  dir.write("ponte.json",
            R"({"v":1,"me":{"id":"u-old","name":"Bia","tone":"rose","secret":"x"},)"
            R"("prefs":{"pending_invite":"  conv123 "}})");
  build();
  EXPECT_EQ(store->me, std::nullopt);
  EXPECT_EQ(store->imported_name, "Bia");
  EXPECT_EQ(store->pending_invite, "conv123");
  // The invite is also removed from the file, otherwise the next start would find and take it
  // again.
  EXPECT_EQ(dir.read("ponte.json").find("pending_invite"), std::string::npos);
}

// The earlier app's Local Storage folder is read off the UI thread: the name arrives as an
// event, and an identity made meanwhile keeps it from showing.
TEST_F(StoreTest, LocalStorageIsScannedOnTheBlockingPool) {
  TempDir ls;
  ls.write("000005.ldb", std::string("tz.me") + R"({"id":"u-ls","name":"Cia"})");
  ScopedEnv from("ZUNA_IMPORT_FROM", ls.path().c_str());
  build();
  EXPECT_EQ(store->imported_name, std::nullopt);  // nothing read on this thread
  // Waits for the scan result and throws away other events on the way. A timeout and an unrelated
  // event each use up one of 100 tries of 50 ms, so a scan that never reports fails the test after
  // 5 s at most.
  auto scanned = [&]() -> std::optional<StoreEvent> {
    for (int i = 0; i < 100; ++i)
      if (auto e = events.recv_for(std::chrono::milliseconds(50));
          e && std::holds_alternative<StoreEvent::ImportScanned>(e->kind))
        return e;
    return std::nullopt;
  };
  auto e = scanned();
  ASSERT_TRUE(e);
  // The return value tells whether the event changed anything to show: true here, false below
  // where an identity already exists.
  EXPECT_TRUE(store->handle_event(std::move(*e)));
  EXPECT_EQ(store->imported_name, "Cia");

  store.reset();
  build();
  // The identity is set after build() but before the scan event is handled, which is the order
  // that could otherwise bring up an outdated name.
  store->me = Me{};
  store->me->id = "u-new";
  auto late = scanned();
  ASSERT_TRUE(late);
  EXPECT_FALSE(store->handle_event(std::move(*late)));
  EXPECT_EQ(store->imported_name, std::nullopt);

  // Adopting it later reads nothing more: the scan's identity is taken, not the folder again.
  store.reset();
  build();
  auto again = scanned();
  ASSERT_TRUE(again);
  EXPECT_TRUE(store->handle_event(std::move(*again)));
  // With the folder gone, "u-ls" can come only from what the store kept when it handled the scan
  // event.
  std::filesystem::remove_all(ls.path());
  store->load_identity();
  ASSERT_TRUE(store->me);
  EXPECT_EQ(store->me->id, "u-ls");
}

TEST_F(StoreTest, MissingDataDirectoryIsCreatedPrivate) {
  // Two missing levels, so creating just the last directory would not be enough.
  auto nested = dir / "a" / "b";
  ScopedEnv env("ZUNA_DATA_DIR", nested.c_str());
  build();
  EXPECT_EQ(store->data_dir, nested);
  ASSERT_TRUE(std::filesystem::is_directory(nested));
  auto perms = std::filesystem::status(nested).permissions();
  // Only the bits for other users are checked; the test leaves the group bits open.
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  EXPECT_FALSE(store->me);
  EXPECT_EQ(store->prefs, Prefs::defaults());
}

TEST_F(StoreTest, UnusableFilesLeaveDefaults) {
  dir.write("blocker", "a file where a directory should be");
  {
    // A path below a regular file cannot be created by any user, root included, so this failure
    // does not depend on permissions.
    auto inside_file = dir / "blocker" / "data";
    ScopedEnv env("ZUNA_DATA_DIR", inside_file.c_str());
    build();
    EXPECT_FALSE(store->me);
    EXPECT_EQ(store->prefs, Prefs::defaults());
    store->prefs.sfx_volume = 0.1f;
    // Leaves a save pending, so that closing the store has to attempt a write that cannot succeed.
    store->mark_prefs_changed();
    store.reset();  // the failed write is dropped
  }
  // Valid JSON without an id is still no identity, and a truncated prefs.json gives the defaults
  // as a whole.
  dir.write("me.json", R"({"name":"no id"})");
  dir.write("prefs.json", "[1,");
  build();
  EXPECT_FALSE(store->me);
  EXPECT_EQ(store->prefs, Prefs::defaults());
  EXPECT_EQ(store->place, Place(place::Channel{"tavro", "tavro/pt-chat"}));
}

TEST_F(StoreTest, RevisionsStartAtOne) {
  build();
  // An unknown key counts from 0, so its first bump returns 1, and each key has its own count.
  EXPECT_EQ(store->bump_rev("tavro/pt-chat"), 1u);
  EXPECT_EQ(store->bump_rev("tavro/pt-chat"), 2u);
  EXPECT_EQ(store->bump_rev("other"), 1u);
  EXPECT_EQ(store->revs.at("tavro/pt-chat"), 2u);
}

// Sixteen entries go into a list of fifteen, so number 1 drops out and 2 becomes the front.
// Numbers are not reused: the next reaction gets 17 and pushes out 2.
TEST_F(StoreTest, RecentReactionsKeepTheNewestFifteen) {
  build();
  for (int i = 1; i <= 16; ++i) {
    store->log_reaction("c", "👍", i == 16 ? std::optional<std::string>("buzina") : std::nullopt);
    clock->advance(1s);
  }
  ASSERT_EQ(store->recent_reactions.size(), 15u);
  EXPECT_EQ(store->recent_reactions.front().seq, 2u);
  EXPECT_EQ(store->recent_reactions.back().seq, 16u);
  EXPECT_EQ(store->recent_reactions.back().label, "buzina");
  // The clock moves on after each reaction, so the last one lies one second in the past.
  EXPECT_EQ(store->recent_reactions.back().at, clock->now() - 1s);
  store->log_reaction("c", "🔊", "sino");
  EXPECT_EQ(store->recent_reactions.front().seq, 3u);
  EXPECT_EQ(store->reaction_seq, 17u);
}

TEST_F(StoreTest, LanguageSwitchSavesAlwaysButStalesRankingsOnlyOnChange) {
  locale_english = true;
  build();
  const Instant fetched = clock->now();
  auto& st = store->ranking_state;
  st.boards_fetched_at = fetched;
  st.rankings[{"projetos", ranking::RankingWindow::Semana}].fetched_at = fetched;
  st.profiles["u1"].fetched_at = fetched;

  // English is already in use through the locale, but choosing it turns it into a saved choice.
  // That is why a save falls due 450 ms later although the rankings stay as they were.
  store->set_language(true);  // unchanged
  EXPECT_EQ(store->prefs.lang, Lang::en);
  EXPECT_EQ(store->next_deadline(clock->now()), clock->now() + 450ms);
  EXPECT_EQ(st.boards_fetched_at, fetched);

  store->set_language(false);
  EXPECT_FALSE(store->english);
  EXPECT_EQ(store->prefs.lang, Lang::pt);
  EXPECT_FALSE(st.boards_fetched_at);
  // The time for the boards is cleared, but rankings and profiles keep theirs, moved back by 70 s,
  // so the entries themselves remain and merely count as older.
  EXPECT_EQ(st.rankings.begin()->second.fetched_at, fetched - 70s);
  EXPECT_EQ(st.profiles.at("u1").fetched_at, fetched - 70s);
}

// The engine's own event type is translated on the way: LocalSpeaking comes out as Speaking inside
// a Media event. The exact batch size also shows that one emit gives one event.
TEST_F(StoreTest, EngineEventsArriveAsStoreEvents) {
  build();
  store->engine().shared()->emit(audio::MediaEvent{audio::MediaEvent::LocalSpeaking{true}});
  auto batch = events.drain();
  ASSERT_EQ(batch.size(), 1u);
  auto* media = std::get_if<StoreEvent::Media>(&batch[0].kind);
  ASSERT_NE(media, nullptr);
  auto* speaking = std::get_if<MediaEvent::Speaking>(&media->event.kind);
  ASSERT_NE(speaking, nullptr);
  EXPECT_TRUE(speaking->speaking);

  store->engine().shared()->emit(audio::MediaEvent{audio::MediaEvent::Resync{}});
  batch = events.drain();
  ASSERT_EQ(batch.size(), 1u);
  media = std::get_if<StoreEvent::Media>(&batch[0].kind);
  ASSERT_NE(media, nullptr);
  EXPECT_TRUE(std::holds_alternative<MediaEvent::Resync>(media->event.kind));
}

// The timer step redraws once for each change of what the microphone notices show, and not
// again while nothing moved.
TEST_F(StoreTest, AMicrophoneNoticeChangeIsRedrawnByTheTimerStepOnce) {
  build();
  // The first step only sets the starting point, so its result is not checked.
  store->tick();
  EXPECT_FALSE(store->tick());
  auto& shared = *store->engine().shared();
  audio::set_mic_elsewhere(shared, "Gravador");
  EXPECT_TRUE(store->tick());
  EXPECT_FALSE(store->tick());
  audio::set_audio_error(shared, "busy");
  EXPECT_TRUE(store->tick());
  // The error is still set, yet taking away the other notice changes what is shown and needs its
  // own redraw.
  audio::set_mic_elsewhere(shared, std::nullopt);
  EXPECT_TRUE(store->tick());
  EXPECT_FALSE(store->tick());
}

TEST_F(StoreTest, GatewayMediaFramesReachTheEngineByDefault) {
  std::vector<std::pair<std::string, std::string>> started;  // url, token
  // Replaced before build() so that joining a call records its address and token instead of
  // opening a session.
  start_session = [&](Runtime&, audio::SessionStart s) { started.emplace_back(s.url, s.token); };
  build();
  auto& h = store->frames.hooks;
  // A single string in urls becomes a list of one. The entry whose urls is a number and the one
  // without urls are skipped, so four entries give two servers.
  h.set_ice_servers(*store, boost::json::parse(
      R"([{"urls":"stun:a"},{"urls":["turn:b","turn:c"],"username":"u","credential":"p"},
          {"urls":5},{"username":"x"}])"));
  auto servers = store->engine().shared()->ice_servers.copy();
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].urls, std::vector<std::string>{"stun:a"});
  EXPECT_EQ(servers[0].username, std::nullopt);
  EXPECT_EQ(servers[1].urls, (std::vector<std::string>{"turn:b", "turn:c"}));
  EXPECT_EQ(servers[1].credential, "p");

  h.set_direct_calls(*store, true);
  EXPECT_TRUE(store->engine().shared()->direct_requested.load());
  h.set_direct_calls(*store, false);
  EXPECT_FALSE(store->engine().shared()->direct_requested.load());
  h.connect_sfu(*store, "wss://sfu.example/ws", "e30.sig");
  EXPECT_EQ(started, (std::vector<std::pair<std::string, std::string>>{{"wss://sfu.example/ws", "e30.sig"}}));
  // The replaced starter never reports a connection, so the engine stays in connecting until
  // media_leave clears both flags.
  EXPECT_TRUE(store->engine().snapshot().connecting);
  EXPECT_TRUE(store->engine().shared()->in_call.load());
  store->hooks.media_leave(*store);
  EXPECT_FALSE(store->engine().snapshot().connecting);
  EXPECT_FALSE(store->engine().shared()->in_call.load());
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Kind 4 is the message-sent sound. It needs both switches: send_sound alone is not enough once
// "sounds" is false.
TEST_F(StoreTest, SendSoundFollowsItsSwitch) {
  struct Case {
    const char* prefs;
    std::vector<uint8_t> played;
  };
  const Case cases[] = {
      {"{}", {}},  // the message-sent sound is off by default
      {R"({"send_sound":true})", {4}},
      {R"({"send_sound":true,"sounds":false})", {}},
  };
  for (const auto& c : cases) {
    TempDir d;
    ScopedEnv env("ZUNA_DATA_DIR", d.path().c_str());
    d.write("me.json", kMeJson);
    d.write("prefs.json", c.prefs);
    played.clear();
    build();
    store->send_message("tavro/pt-chat", "oi", std::nullopt);
    EXPECT_EQ(played, c.played) << c.prefs;
    store.reset();
  }
}

TEST_F(StoreTest, NoticeExpiryIsADeadlineOfTheStore) {
  build();
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
  const Instant pushed = clock->now();
  store->push_toast("Oi", "corpo");
  EXPECT_EQ(store->next_deadline(clock->now()), pushed + 4s);
  // The notice ends at exactly 4 s, not just after it, so a timer set for the deadline finds it
  // expired on its first step.
  clock->advance(4s);
  EXPECT_TRUE(store->tick());
  EXPECT_TRUE(store->notices.queue().empty());
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
}

TEST_F(StoreTest, OfficialCommunityIsTavro) {
  build();
  // Stops here on an empty list, since the next lines index the first element.
  ASSERT_EQ(store->official.size(), 1u);
  EXPECT_EQ(store->official[0].id, "tavro");
  EXPECT_FALSE(store->official[0].hosted);
}

}  // namespace
}  // namespace zuna::test
