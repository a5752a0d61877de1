// The settings modal over the demo store: the side menu, the Sounds, Connection, Privacy and
// Voice pages and the device picker, by element id, in both languages.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <algorithm>

#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/privacy.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// --- pure rules ---

TEST(SettingsMenu, ItemsPerAccountAndDeveloperSwitch) {
  auto icons = [](bool loaded, bool dev) {
    std::vector<std::string> out;
    for (const auto& i : modals::settings_menu(loaded, dev)) out.emplace_back(i.icon);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(icons(false, false), (V{"user", "mic", "volume-2", "settings-2"}));
  EXPECT_EQ(icons(true, true), (V{"user", "key-round", "lock", "mic", "volume-2", "settings-2", "radio"}));
  EXPECT_EQ(icons(false, true), (V{"user", "mic", "volume-2", "settings-2", "radio"}));
  EXPECT_EQ(icons(true, false), (V{"user", "key-round", "lock", "mic", "volume-2", "settings-2"}));

  EXPECT_EQ(modals::shown_page(3, false), 6);
  EXPECT_EQ(modals::shown_page(3, true), 3);
  EXPECT_EQ(modals::shown_page(5, false), 5);
  EXPECT_FLOAT_EQ(modals::settings_height(0.86f * 1000), 640);
  EXPECT_FLOAT_EQ(modals::settings_height(0.86f * 600), 516);
}

TEST(SettingsControls, PercentMeterCornerKeyAndOverlayRules) {
  struct Pct {
    float v;
    const char* text;
  };
  for (const Pct& c : {Pct{0.5f, "50%"}, Pct{0.125f, "13%"}, Pct{0.004f, "0%"}, Pct{1.4f, "100%"}, Pct{-1, "0%"}}) {
    EXPECT_EQ(modals::percent_text(c.v), c.text) << c.v;
  }
  struct Bars {
    float level;
    int lit;
  };
  for (const Bars& c : {Bars{0.024f, 0}, Bars{0.025f, 1}, Bars{1.7f, 20}, Bars{-0.3f, 0}, Bars{0.5f, 10}}) {
    EXPECT_EQ(modals::lit_bars(c.level), c.lit) << c.level;
  }
  EXPECT_EQ(modals::corner_index("bl"), 0u);
  EXPECT_EQ(modals::corner_index("tr"), 3u);
  EXPECT_EQ(modals::corner_index("xx"), 0u);
  EXPECT_EQ(modals::corner_index("brr"), 0u);
  EXPECT_TRUE(modals::overlay_section_shown(nullptr));
  EXPECT_TRUE(modals::overlay_section_shown(""));
  EXPECT_FALSE(modals::overlay_section_shown("wayland-0"));
  EXPECT_EQ(modals::ptt_key_label("space", false, false), "Espaço");
  EXPECT_EQ(modals::ptt_key_label("space", false, true), "Space");
  EXPECT_EQ(modals::ptt_key_label("f5", false, true), "F5");
  EXPECT_EQ(modals::ptt_key_label("f5", true, true), "Press a key");
  EXPECT_EQ(modals::meter_hint(false, 0.9f, true), "Press Test mic and talk.");
  EXPECT_EQ(modals::meter_hint(true, 0.01f, false), "Fale para testar.");
  EXPECT_EQ(modals::meter_hint(true, 0.02f, true), std::nullopt);
}

TEST(DevicePickerRules, ReopenGuardAndChosenEntry) {
  modals::picker_state() = {};
  const Instant t0 = Instant{} + 10s;
  modals::toggle_picker("in", false, t0);
  EXPECT_EQ(modals::picker_state().open, "in");
  // Opening another closes the first: one open id.
  modals::toggle_picker("out", false, t0);
  EXPECT_EQ(modals::picker_state().open, "out");
  // The press that closed the list from outside is followed by a click on the field.
  modals::picker_state().open.reset();
  modals::picker_state().last_outside_close = t0;
  modals::toggle_picker("out", false, t0 + 50ms);
  EXPECT_FALSE(modals::picker_state().open);
  modals::toggle_picker("out", false, t0 - 1s);  // a clock that ran backwards
  EXPECT_FALSE(modals::picker_state().open);
  modals::toggle_picker("out", false, t0 + 120ms);
  EXPECT_EQ(modals::picker_state().open, "out");
  modals::toggle_picker("out", true, t0 + 200ms);
  EXPECT_FALSE(modals::picker_state().open);
  modals::picker_state() = {};

  const std::vector<modals::PickerOption> opts{{"A", "A"}, {"B", "B"}};
  EXPECT_EQ(modals::chosen_entry(opts, std::nullopt), 0u);
  EXPECT_EQ(modals::chosen_entry(opts, std::string("B")), 2u);
  EXPECT_EQ(modals::chosen_entry(opts, std::string("unplugged")), std::nullopt);
  EXPECT_EQ(modals::chosen_entry({}, std::string("A")), std::nullopt);
}

// --- views ---

struct Settings : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  std::vector<uint8_t> sounds;
  modals::DeviceSource found_devices;
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::unsetenv("WAYLAND_DISPLAY");
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    modals::developer_switch_override() = false;
    modals::picker_state() = {};
    modals::device_lists() = {};
    // The demo's engine lists its scripted microphones and outputs; cameras come from the
    // machine's video nodes, so the test names one.
    found_devices = modals::device_source();
    modals::device_source().cameras = [] { return std::vector<modals::PickerOption>{{"/dev/video0", "Webcam"}}; };
  }
  void TearDown() override {
    store::sfx_requests() = {};
    modals::developer_switch_override().reset();
    modals::device_source() = found_devices;
    modals::device_lists() = {};
    modals::picker_state() = {};
    d.reset();
  }
  demo::Demo& make(bool english = false) {
    d = std::make_unique<demo::Demo>(demo::Options{.english = english, .signed_in = false});
    sounds.clear();
    return *d;
  }
  Shell& sh() { return d->shell_state(); }
  Store& st() { return d->store(); }
  gui::TestWindow& w() { return *d->window; }
  bool shows(const std::string& id) {
    w().draw();
    return w().bounds(id).has_value();
  }
  void click(const std::string& id) {
    w().draw();
    w().click(id);
    d->pump();
    w().draw();
  }
  void open(uint8_t page) {
    d->update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{page}, w().window(), cx); });
    d->advance(400ms);
    w().draw();
  }
  void sign_in(std::string_view account_json) {
    d->update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(account_json);
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
  // Scrolls the settings body until `id` lies inside it.
  void reveal(const std::string& id) {
    for (int i = 0; i < 20; ++i) {
      w().draw();
      const gui::Bounds body = w().bounds_of("st-body");
      const gui::Bounds el = w().bounds_of(id);
      if (el.origin.y >= body.origin.y && el.origin.y + el.size.height <= body.origin.y + body.size.height) return;
      const float dy = el.origin.y < body.origin.y ? -120.f : 120.f;
      w().move_to(body.center());
      w().scroll("st-body", {0, dy});
      d->pump();

    }
  }
  void reveal_click(const std::string& id) {
    reveal(id);
    click(id);
  }
  uint8_t page() const { return d->shell_state().modal->as<Modal::Settings>()->page; }
  // The menu's item ids from top to bottom.
  std::vector<std::string> menu_ids() {
    std::vector<std::pair<float, std::string>> found;
    for (const char* icon : {"user", "key-round", "lock", "mic", "volume-2", "settings-2", "radio"}) {
      const std::string id = std::string("st-") + icon;
      if (auto b = w().bounds(id)) found.emplace_back(b->origin.y, id);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
  }
};

constexpr std::string_view kAccount = R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,"age":"adult",
  "verify":{"state":"none"},
  "settings":{"dm_from":"confiaveis","calls_from":"amigos","discoverable":true,"blur_strangers":false,
              "show_hours":false,"show_activity":true,"show_call":false},
  "locked":[]})";

TEST_F(Settings, MenuFollowsTheAccountAndThePageSwitchCouplesTheMicTest) {
  make();
  open(2);
  ASSERT_TRUE(shows("st-body"));
  EXPECT_EQ(menu_ids(), (std::vector<std::string>{"st-user", "st-mic", "st-volume-2", "st-settings-2"}));
  EXPECT_TRUE(shows("pg-sounds"));
  EXPECT_TRUE(d->shows_text("AJUSTES"));
  // Frame and content heights: 0.86 x 900 is above 640.
  EXPECT_FLOAT_EQ(w().bounds_of("st-content").size.height, 640);

  sign_in(kAccount);
  w().draw();
  EXPECT_EQ(menu_ids(), (std::vector<std::string>{"st-user", "st-key-round", "st-lock", "st-mic", "st-volume-2",
                                                  "st-settings-2"}));

  // Voice outside a room starts the test and the media watch; Sounds stops it.
  sounds.clear();
  click("st-mic");
  EXPECT_EQ(page(), 1);
  EXPECT_TRUE(st().mic_test);
  EXPECT_TRUE(sh().media_watch);
  EXPECT_TRUE(shows("pg-voice"));
  click("st-volume-2");
  EXPECT_FALSE(st().mic_test);
  EXPECT_FALSE(sh().media_watch);
  // The item already shown still asks for its (silent) sound.
  sounds.clear();
  click("st-volume-2");
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 1);
  // In a voice room Voice leaves the test off.
  d->update([](Store& s) { s.voice_session = store::VoiceSession{"room-1"}; });
  click("st-mic");
  EXPECT_FALSE(st().mic_test);
  EXPECT_FALSE(shows("mic-test"));
}

// Opening the settings asks for my own rankings summary, which the profile page's GitHub card
// reads: a linked account shows there, not "Connect GitHub".
TEST_F(Settings, OpeningAsksForMyOwnSummary) {
  make();
  sign_in(kAccount);
  d->update([](Store& s) { s.account_io.token->set("tok"); });
  ASSERT_FALSE(st().ranking_state.profiles.contains(st().my_id()));
  open(0);
  EXPECT_TRUE(st().ranking_state.profiles.contains(st().my_id()));
}

TEST_F(Settings, ConnectionPageOnlyWithTheDeveloperSwitch) {
  make(true);
  open(3);
  EXPECT_FALSE(shows("pg-connection"));
  EXPECT_FALSE(shows("st-radio"));
  // The App item is highlighted: it carries the shown page's background.
  EXPECT_TRUE(d->shows_text("App."));

  modals::developer_switch_override() = true;
  d->update([](Store& s) {
    s.frames.online = 1234;
    s.account.session_state = account::SessionState::identity_only;
  });
  w().draw();
  ASSERT_TRUE(shows("pg-connection"));
  EXPECT_TRUE(d->shows_text("1,234 online"));
  EXPECT_TRUE(d->shows_text("Connected"));
  EXPECT_FALSE(shows("update-cta"));
  // Signed out (the account screen's state) a reconnect does nothing.
  d->update([](Store& s) {
    s.account.session_state = account::SessionState::signed_out;
    modals::reconnect_gateway(s);
  });
  EXPECT_EQ(st().gateway_state, GatewayState::ready);
  d->update([](Store& s) { s.account.session_state = account::SessionState::identity_only; });
  // The demo has no real gateway behind it: the fresh attempt leaves "ready" at once.
  click("reconnect");
  EXPECT_NE(st().gateway_state, GatewayState::ready);
  d->update([](Store& s) {
    s.english = false;
    s.version_notice = VersionNotice{"2.4.0", "http://example.com/fanu"};
  });
  w().draw();
  EXPECT_TRUE(d->shows_text("1.234 online"));
  EXPECT_TRUE(shows("update-cta"));
}

TEST_F(Settings, SoundsSwitchesSlidersAndOnePrefsWrite) {
  make(true);
  open(2);
  ASSERT_TRUE(shows("sfx-vol"));
  EXPECT_TRUE(d->shows_text("70%"));
  // Past the right end stores exactly 1, past the left end 0.
  const gui::Bounds track = w().bounds_of("sfx-vol");
  const float right = track.origin.x + track.size.width - 0.01f;
  w().mouse_down({track.origin.x + 10, track.center().y});
  w().window().dispatch_mouse_move({{right, track.center().y}, gui::MouseButton::Left, {}});
  d->pump();
  EXPECT_NEAR(st().prefs.sfx_volume, 1.0f, 1e-4f);
  EXPECT_TRUE(d->shows_text("100%"));
  w().mouse_up({right, track.center().y});
  d->pump();
  w().draw();
  const gui::Bounds music = w().bounds_of("music-vol");
  w().mouse_down({music.origin.x, music.center().y});
  d->pump();
  EXPECT_FLOAT_EQ(st().prefs.music_volume, 0.0f);
  w().mouse_up({music.origin.x, music.center().y});
  d->pump();

  // With effects off the slider still moves.
  click("sw-sounds");
  EXPECT_FALSE(st().prefs.sounds);
  w().mouse_down(track.center());
  d->pump();
  EXPECT_NEAR(st().prefs.sfx_volume, 0.5f, 0.02f);
  w().mouse_up(track.center());
  d->pump();

  // Two switches within 400 ms: one prefs.json write with both values.
  d->advance(1s);
  const uint64_t before = st().prefs_save.generation;
  sounds.clear();
  click("sw-notify");
  click("sw-send");
  d->advance(600ms);
  d->advance(100ms);
  EXPECT_EQ(st().prefs_save.generation, before + 1);
  EXPECT_FALSE(st().prefs.notify);
  EXPECT_TRUE(st().prefs.send_sound);
  // Turning notifications off asks only for the silent kind.
  for (uint8_t k : sounds) EXPECT_EQ(k, 18);
}

TEST_F(Settings, PrivacyLocksChoicesVerifyAndBlocked) {
  make(true);
  sign_in(kAccount);
  open(5);
  ASSERT_TRUE(shows("pg-privacy"));
  // "confiaveis" is no segment: none is highlighted, all three are drawn.
  EXPECT_TRUE(shows("pv-dm-2"));
  EXPECT_TRUE(d->shows_text("Protected mode"));
  EXPECT_TRUE(d->shows_text("Some options stay fixed to keep your account safe."));
  EXPECT_FALSE(shows("pv-verify"));
  EXPECT_TRUE(d->shows_text("Nobody blocked."));

  // A segment sends its value; a switch the opposite of what it showed.
  const size_t sent = d->sent_of("account.settings");
  click("pv-dm-2");
  EXPECT_EQ(d->sent_of("account.settings"), sent + 1);
  EXPECT_NE(d->sent().back().find(R"("dm_from":"amigos")"), std::string::npos);
  click("pv-disc");
  EXPECT_NE(d->sent().back().find(R"("discoverable":false)"), std::string::npos);

  // Locked keys: read-only values, "discoverable" loses its description, "show_activity" keeps it.
  sign_in(R"({"id":"u-demo","state":"ok","mode":"completo","minor":true,"age":"minor",
    "verify":{"state":"requested"},
    "settings":{"dm_from":"confiaveis","calls_from":"todos","discoverable":true,"show_activity":true},
    "locked":["dm_from","calls_from","discoverable","show_activity"]})");
  d->update([](Store& s) { s.frames.blocked = {"u-bad"}; });
  w().draw();
  EXPECT_FALSE(shows("pv-dm-0"));
  EXPECT_FALSE(shows("pv-calls-0"));
  EXPECT_FALSE(shows("pv-disc"));
  EXPECT_TRUE(d->shows_text("Friends and small private communities"));
  EXPECT_TRUE(d->shows_text("Friends only"));
  EXPECT_FALSE(d->shows_text("Anyone who knows your username can find you and send a friend request."));
  EXPECT_TRUE(d->shows_text("Time in public rooms, communities you create and milestones show on their Home."));
  EXPECT_TRUE(d->shows_text("Full mode"));
  EXPECT_TRUE(d->shows_text("Accounts under 18 keep extra protections until they turn 18."));
  ASSERT_TRUE(shows("unb-u-bad"));
  reveal_click("unb-u-bad");
  EXPECT_EQ(d->sent_of("unblock"), 1u);
  EXPECT_FALSE(shows("unb-u-bad"));
  // Last: the verification prompt opens over the page and takes the pointer.
  ASSERT_TRUE(shows("pv-verify"));
  reveal_click("pv-verify");
  EXPECT_TRUE(st().account.verify_prompt_requested);
}

TEST_F(Settings, PrivacyOfflineChangesNothingAndWithoutAccountOnlyTheTitle) {
  make();
  sign_in(kAccount);
  open(5);
  d->update([](Store& s) { s.gateway_state = GatewayState::offline; });
  const size_t sent = d->sent().size();
  click("pv-disc");
  click("pv-calls-1");
  EXPECT_EQ(d->sent().size(), sent);
  EXPECT_TRUE(modals::account_setting_on(st(), "discoverable"));
  EXPECT_EQ(modals::account_choice(st(), "calls_from"), "amigos");
  // The account leaves: the page stays selected with its title only, and the menu shrinks.
  d->update([](Store& s) { s.account.account.reset(); });
  w().draw();
  EXPECT_TRUE(shows("pg-privacy"));
  EXPECT_FALSE(shows("pv-dm-0"));
  EXPECT_FALSE(shows("st-lock"));
}

TEST_F(Settings, VoiceMeterFollowsTheEngineSnapshot) {
  make(true);
  open(1);
  ASSERT_TRUE(shows("pg-voice"));
  EXPECT_TRUE(st().mic_test);
  auto lit = [&] {
    w().draw();
    int n = 0;
    for (int i = 0; i < 20; ++i) n += w().bounds("bar-" + std::to_string(i) + "-on").has_value();
    return n;
  };
  struct Case {
    float level;
    int lit;
    bool hint;
  };
  for (const Case& c : {Case{0.024f, 0, false}, Case{0.025f, 1, false}, Case{0.01f, 0, true}, Case{1.7f, 20, false}}) {
    d->core.update(d->app, [&](Core& k, gui::Context<Core>& cx) {
      k.media.mic_level = c.level;
      cx.notify();
    });
    d->pump();
    EXPECT_EQ(lit(), c.lit) << c.level;
    EXPECT_EQ(d->shows_text("Talk to test."), c.hint) << c.level;
  }
  // The test button stops the test; the hint then asks for it.
  click("mic-test");
  EXPECT_FALSE(st().mic_test);
  EXPECT_TRUE(d->shows_text("Press Test mic and talk."));
  // An audio error shows its text and the crossed-out icon.
  d->core.update(d->app, [&](Core& k, gui::Context<Core>& cx) {
    k.media.audio_error = "busy";
    cx.notify();
  });
  d->pump();
  EXPECT_TRUE(shows("mic-error"));
  EXPECT_TRUE(d->shows_text("The microphone is in use by another app. Close it and try again."));
}

TEST_F(Settings, VoiceSwitchesTalkKeyCaptureAndOverlay) {
  make(true);
  d->update([](Store& s) {
    s.prefs.noise = Noise::Light;
    s.prefs.overlay_corner = "zz";
  });
  open(1);
  // Light counts as on; one press turns noise off and hides maximum removal.
  ASSERT_TRUE(shows("noise-max"));
  click("noise");
  EXPECT_EQ(st().prefs.noise, Noise::Off);
  EXPECT_FALSE(shows("noise-max"));
  click("noise");
  EXPECT_EQ(st().prefs.noise, Noise::Strong);

  EXPECT_FALSE(shows("ptt-key"));
  EXPECT_FALSE(d->shows_text("Talk key"));
  click("mode-1");
  EXPECT_TRUE(st().prefs.push_to_talk);
  EXPECT_EQ(st().engine().shared()->ptt_state.load(), 1);
  ASSERT_TRUE(shows("ptt-key"));
  EXPECT_TRUE(d->shows_text("Space"));
  // This system's own shortcut, not another platform's.
  EXPECT_TRUE(d->shows_text("Ctrl+Shift+M toggles your mic from anywhere."));
  EXPECT_FALSE(d->shows_text("On a Mac"));
  click("ptt-key");
  EXPECT_TRUE(sh().ptt_capture);
  EXPECT_TRUE(d->shows_text("Press a key"));
  // Escape ends the capture, keeps the key and the modal.
  w().press("escape");
  d->pump();
  EXPECT_FALSE(sh().ptt_capture);
  EXPECT_EQ(st().prefs.ptt_key, "space");
  EXPECT_TRUE(sh().modal);
  click("ptt-key");
  w().press("f5");
  d->pump();
  EXPECT_EQ(st().prefs.ptt_key, "f5");
  EXPECT_FALSE(sh().ptt_capture);
  EXPECT_TRUE(d->shows_text("F5"));
  // A page switch ends a running capture.
  click("ptt-key");
  ASSERT_TRUE(sh().ptt_capture);
  click("st-volume-2");
  EXPECT_FALSE(sh().ptt_capture);
  click("st-mic");

  // An unknown corner selects Bottom left; a choice writes its code.
  EXPECT_FALSE(shows("sw-direct"));
  ASSERT_TRUE(shows("ov-corner-3"));
  reveal_click("ov-corner-3");
  EXPECT_EQ(st().prefs.overlay_corner, "tr");
  reveal_click("ov-who-1");
  EXPECT_TRUE(st().prefs.overlay_speakers_only);
  reveal_click("sw-overlay");
  EXPECT_FALSE(st().prefs.overlay);
  EXPECT_FALSE(shows("ov-corner-0"));
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_FALSE(shows("sw-overlay"));
  ::unsetenv("WAYLAND_DISPLAY");
  modals::developer_switch_override() = true;
  EXPECT_TRUE(shows("sw-direct"));
  EXPECT_LT(w().bounds_of("sw-echo").origin.y, w().bounds_of("sw-direct").origin.y);
  EXPECT_LT(w().bounds_of("sw-direct").origin.y, w().bounds_of("sw-mirror").origin.y);
}

TEST_F(Settings, DevicePickerListsOffTheUiThreadAndStoresTheChoice) {
  make(true);
  d->update([](Store& s) { s.prefs.input_device = "Gone Mic"; });
  open(1);
  // The listing runs on the background pool; its answer redraws the page.
  for (test_support::HangGuard guard; modals::device_lists().listings == 0 && guard;) {
    std::this_thread::sleep_for(5ms);
    d->pump();
  }
  ASSERT_EQ(modals::device_lists().listings, 1u);
  // Within 3 s no new listing starts; after it one does.
  d->advance(1s);
  w().draw();
  EXPECT_FALSE(modals::device_lists().listing);
  d->advance(2500ms);
  d->update([](Store&) {});
  w().draw();
  EXPECT_TRUE(modals::device_lists().listing || modals::device_lists().listings == 2);
  for (test_support::HangGuard guard; modals::device_lists().listing && guard;) {
    std::this_thread::sleep_for(5ms);
    d->pump();
  }

  // An unplugged device reads as the system default and no entry is marked.
  w().draw();
  EXPECT_TRUE(d->shows_text("System default"));
  click("sel-in");
  ASSERT_TRUE(shows("pop-in"));
  EXPECT_TRUE(shows("in-opt-2"));
  EXPECT_TRUE(d->shows_text("Microfone USB"));
  // A press on the speaker field closes the microphone list; the speaker opens on a later click.
  click("sel-out");
  EXPECT_FALSE(shows("pop-in"));
  EXPECT_FALSE(shows("pop-out"));
  d->advance(200ms);
  click("sel-out");
  ASSERT_TRUE(shows("pop-out"));
  click("out-opt-1");
  EXPECT_EQ(st().prefs.output_device, "Fones de ouvido");
  EXPECT_FALSE(shows("pop-out"));
  // The system default stores an absent value.
  d->advance(200ms);
  click("sel-in");
  click("in-opt-0");
  EXPECT_EQ(st().prefs.input_device, std::nullopt);
  // A camera pick writes only the camera.
  d->advance(200ms);
  reveal_click("sel-cam");
  reveal_click("cam-opt-1");
  EXPECT_EQ(st().prefs.camera, "/dev/video0");
  EXPECT_EQ(st().prefs.input_device, std::nullopt);
  // A press outside closes the list; the click on the field right after does not reopen it.
  d->advance(200ms);
  reveal_click("sel-in");
  ASSERT_TRUE(shows("pop-in"));
  click("sel-in");
  EXPECT_FALSE(shows("pop-in"));
  d->advance(200ms);
  click("sel-in");
  EXPECT_TRUE(shows("pop-in"));
  // A page switch closes it.
  click("st-volume-2");
  EXPECT_FALSE(modals::picker_state().open);
}

}  // namespace
}  // namespace zuna
