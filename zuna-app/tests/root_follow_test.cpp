// The root and the overlays that follow what they show of the Store, on the program's own set-up:
// a Store change no view shows builds no frame (the root renders on every frame the window
// builds), one the root shows does; a modal or dialog open over a call renders for no step of
// the levels, and for each change it shows; an open modal or dialog whose every read of the Store
// is digested renders for no message, typing or presence elsewhere; a modal is kept on root
// renders it did not cause; the root behind the account gate renders only for what the gate
// shows, and the voice step request is taken behind the onboarding gate with no frame; the
// onboarding's voice step meter follows my voice however the step was reached.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/onboarding.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/root_follow.hpp"
#include "zuna-app/src/shell/root_renders.hpp"
#include "zuna-app/tests/elsewhere_frames.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/voice_step.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct RootFollow : test::ProgramFixture {
  uint64_t frames() { return main->frame_count(); }
  const shell::Regions& regions() { return *shell().regions; }
  // Draws what is due and lets the entrances and fades of the last change end.
  void settle() { advance(1200ms); }
  static boost::json::value frame(const std::string& text) { return boost::json::parse(text); }
  // A notify of the input with nothing changed, as its caret's blink does.
  void blink(const gui::Entity<gui::TextInput>& input) {
    input.update(app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
    win().draw_if_needed();
  }
  // Someone online in none of my communities, and their name.
  std::pair<std::string, std::string> someone_away() { return test::someone_away(store()); }
};

TEST_F(RootFollow, AStoreChangeBuildsAFrameOnlyWhenSomethingShowsIt) {
  // On Home: a channel's chat view renders for anyone's presence (its rows show who is online).
  update([](Store& s) { s.place = place::Home{}; });
  settle();
  ASSERT_TRUE(shell().regions && regions().root);
  // A channel of a community I never joined (a preview's), by someone online already.
  const std::string channel = "c-alheia/geral";
  // Someone online who is in none of my communities: a new name online would move the chat's
  // and the composer's names (a mention), their card's other lines nothing shown.
  std::string away, away_name;
  for (const auto& [id, u] : store().frames.presence) {
    bool member = id == store().me->id;
    for (const auto& c : store().communities)
      member = member || std::find(c.members.begin(), c.members.end(), id) != c.members.end();
    if (!member) away = id, away_name = u.name;
  }
  ASSERT_FALSE(away.empty());
  struct Case {
    const char* name;
    std::function<void()> change;
    std::optional<bool> frame;  // none: not the root's to say (a page's digest takes it)
  } cases[] = {
      {"someone's presence card, shown nowhere",
       [&, this] {
         update([&](Store& s) {
           s.handle_frame(frame(R"({"t":"presence:batch","add":[{"id":")" + away + R"(","name":")" + away_name +
                                R"(","building":"Outra cidade"}]})"));
         });
         ASSERT_EQ(store().frames.presence.at(away).building, "Outra cidade");
       },
       false},
      {"a message in a channel shown nowhere",
       [&, this] {
         update([&](Store& s) {
           s.handle_frame(frame(R"({"t":"msg","channel":")" + channel +
                                R"(","msg":{"id":"m-longe","author":")" + away + R"(","text":"oi de longe","at":5}})"));
         });
         ASSERT_TRUE(store().messages.contains(channel));
       },
       std::nullopt},
      {"a bare notify of Core", [this] { update([](Store&) {}); }, false},
      {"the language", [this] { update([](Store& s) { s.english = !s.english; }); }, true},
      {"a dialog of the slot opening", [this] { update([](Store& s) { s.account.verify_prompt_requested = true; }); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win().draw_if_needed();
    const uint64_t before = frames();
    const uint64_t moves = regions().root->peek().moves;
    c.change();
    pump();
    win().draw_if_needed();
    // The root is woken only for what it takes of the Store; a frame is built only when some
    // view shows the change.
    EXPECT_EQ(regions().root->peek().moves > moves, c.frame.value_or(false));
    if (c.frame) { EXPECT_EQ(frames() > before, *c.frame); }
    settle();
  }
  EXPECT_TRUE(shows("verify-dialog"));
}

TEST_F(RootFollow, TheVoiceStepRequestIsTakenWithNoFrameToTakeIt) {
  settle();
  win().draw_if_needed();
  ASSERT_FALSE(shell().root.onboarding.voice_step_pending);
  // Raised by a Store change that changes nothing else the root shows.
  update([](Store&) { store::request_voice_step(); });
  EXPECT_FALSE(store::take_voice_step_request()) << "the request was left for a frame that may never come";
  EXPECT_TRUE(shell().root.onboarding.voice_step_pending);
}

TEST_F(RootFollow, AModalOverACallRendersForNoStepOfTheLevels) {
  std::string room, community;
  join_fullest_room(room, community);
  settle();
  const auto& views = *shell().regions->overlays;
  // Someone in the room, whose profile a voice tile opens.
  std::string peer;
  for (const auto& [id, flags] : store().frames.voice.at(room))
    if (id != store().me->id) peer = id;
  ASSERT_FALSE(peer.empty());
  struct Case {
    const char* name;
    Modal modal;
    std::function<void()> shown;  // a change the modal shows
  } cases[] = {
      {"a room member's profile", Modal::Profile{peer},
       [&, this] {
         update([&](Store& s) {
           s.handle_frame(frame(R"({"t":"presence:batch","add":[{"id":")" + peer + R"(","name":"Nome Novo"}]})"));
         });
         ASSERT_EQ(store().user(peer).name, "Nome Novo");
       }},
      {"the settings' sounds page", Modal::Settings{2},
       [this] { update([](Store& s) { s.prefs.sounds = !s.prefs.sounds; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(c.modal, *main, cx); });
    settle();
    ASSERT_TRUE(shows("modal"));
    const uint64_t renders = views.modal.peek().renders;
    const uint64_t media = core.peek().media.version;
    advance(1000ms);  // the scripted room's levels step with the media poll
    EXPECT_NE(core.peek().media.version, media) << "no level moved: the case proves nothing";
    EXPECT_EQ(views.modal.peek().renders, renders);
    c.shown();
    win().draw_if_needed();
    EXPECT_GT(views.modal.peek().renders, renders);
    update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    settle();
  }

  // A change it shows in the same pass as a step of the levels (two timers due together: one
  // notify of Core) still renders it, whichever comes first.
  update_shell([this](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{2}, *main, cx); });
  settle();
  ASSERT_TRUE(shows("modal"));
  for (const bool change_first : {true, false}) {
    SCOPED_TRACE(change_first ? "the change, then the step" : "the step, then the change");
    const uint64_t renders = views.modal.peek().renders;
    const uint64_t media = core.peek().media.version;
    const bool sounds = store().prefs.sounds;
    app.batch([&](gui::App& a) {
      auto change = [&] {
        core.update(a, [](Core& k, gui::Context<Core>& cx) {
          k.store->prefs.sounds = !k.store->prefs.sounds;
          cx.notify();
        });
      };
      if (change_first) change();
      a.advance_clock(300ms);  // the media poll steps inside the same pass
      if (!change_first) change();
    });
    win().draw_if_needed();
    ASSERT_NE(core.peek().media.version, media) << "no step in the pass: the case proves nothing";
    ASSERT_NE(store().prefs.sounds, sounds);
    EXPECT_GT(views.modal.peek().renders, renders) << "the change was taken for a step of the levels";
  }
}

TEST_F(RootFollow, AnOpenModalRendersOnlyForWhatItShowsOfTheStore) {
  update([](Store& s) { s.place = place::Home{}; });
  settle();
  const auto [away, away_name] = someone_away();
  ASSERT_FALSE(away.empty());
  // The Connection page shows only with the developer switch; put back however the test ends.
  struct DeveloperSwitch {
    DeveloperSwitch() { modals::developer_switch_override() = true; }
    ~DeveloperSwitch() { modals::developer_switch_override().reset(); }
  } developer_switch;
  const auto& views = *shell().regions->overlays;
  struct Case {
    const char* name;
    std::function<void()> open, close, shown;
    const char* id;  // the dialog slot's id, else the modal's
  } cases[] = {
      {"the settings' sounds page",
       [this] { update_shell([this](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{2}, *main, cx); }); },
       [this] { update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); },
       [this] { update([](Store& s) { s.prefs.music_volume = 0.25f; }); }, "modal"},
      {"the settings' connection page",
       [this] { update_shell([this](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{3}, *main, cx); }); },
       [this] { update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); },
       [this] { update([](Store& s) { s.frames.online += 1000; }); }, "modal"},
      {"the age verification dialog", [this] { update([](Store& s) { s.account.verify_prompt_requested = true; }); },
       [this] { update([](Store& s) { s.account.verify_prompt_requested = false; }); },
       [this] { update([](Store& s) { s.account.verification_state = "opened"; }); }, "verify-dialog"},
      {"the invite dialog", [this] { update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::nullopt}; }); },
       [this] { update([](Store& s) { s.invite_preview.reset(); }); },
       [this] { update([](Store& s) { s.invite_preview->title = "Oficina de mapas"; }); }, "invite-dialog"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    settle();
    ASSERT_TRUE(shows(c.id));
    const bool dialog = std::string_view(c.id) != "modal";
    const auto& view = dialog ? views.dialog : views.modal;
    // Each message new, so each is a change of the Store.
    for (const test::ElsewhereFrame& u : test::elsewhere_frames(away, away_name, ++n)) {
      SCOPED_TRACE(u.name);
      const uint64_t renders = view.peek().renders;
      update([&](Store& s) { s.handle_frame(frame(u.frame)); });
      win().draw_if_needed();
      EXPECT_EQ(view.peek().renders, renders);
    }
    const uint64_t renders = view.peek().renders;
    c.shown();
    win().draw_if_needed();
    EXPECT_GT(view.peek().renders, renders);
    c.close();
    settle();
  }
}

TEST_F(RootFollow, AModalIsKeptOnRootRendersItDidNotCause) {
  // The settings and a community's settings tell an opening by the Shell's count, so they are
  // kept like any modal: a blink in the composer or in the page's own input renders no modal.
  const std::string channel = open_text_channel();
  ASSERT_FALSE(channel.empty());
  settle();
  const std::string community = std::get<place::Channel>(store().place).community;
  const auto& views = *shell().regions->overlays;
  const gui::Entity<gui::TextInput> composer = shell().chat.read(app).composer.read(app).input;
  struct Case {
    Modal modal;
    bool own_input;  // the page shows the Shell's name input
  } cases[] = {{Modal::Profile{"u-x"}, false}, {Modal::Settings{0}, true}, {Modal::ManageCommunity{community}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.modal.kind()));
    update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      s.controls.settings_tab = comunidade::kGeneral;
      s.open_modal(c.modal, *main, cx);
    });
    settle();
    ASSERT_TRUE(shows("modal"));
    const uint64_t before = views.modal.peek().renders;
    const uint64_t f0 = frames();
    blink(composer);
    if (c.own_input) blink(shell().name_input);
    blink(composer);
    EXPECT_GT(frames(), f0);
    EXPECT_EQ(views.modal.peek().renders, before);
    // A change of the Store each shows (the frame's close button names itself in the language).
    update([](Store& s) { s.english = !s.english; });
    win().draw_if_needed();
    EXPECT_GT(views.modal.peek().renders, before);
    update([](Store& s) { s.english = !s.english; });
    update_shell([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    settle();
  }
}

// No stored session: the account screen's sign-in page. The root there is woken by the gate's
// share of Core, not by every change.
struct SignedOutRootFollow : RootFollow {
  SignedOutRootFollow() {
    signed_in = false;
    serve = [](fake::FakeBackend& b) { b.route("GET", "/api/zuna/device/code", {fake::HttpReply::empty(405)}); };
  }
};

TEST_F(SignedOutRootFollow, AtTheGateOnlyAChangeTheGateShowsRendersTheRoot) {
  settle();
  ASSERT_TRUE(shows("acc-copy-signin"));
  // The sign-in gate's first render marks the what's-new note seen; the overlays' watch takes
  // that memoized change at the next notify of Core, once a run.
  update([](Store&) {});
  settle();
  struct Case {
    const char* name;
    std::function<void(Store&)> change;
    bool frame;
  } cases[] = {
      {"a bare notify of Core", [](Store&) {}, false},
      {"someone's presence", [](Store& s) {
         s.handle_frame(frame(R"({"t":"presence:batch","add":[{"id":"u-longe","name":"Longe"}]})"));
       }, false},
      {"my preferences", [](Store& s) { s.prefs.sfx_volume = 0.3f; }, false},
      {"the language", [](Store& s) { s.english = !s.english; }, true},
      {"the sign-in's state", [](Store& s) { s.account.signing_in = !s.account.signing_in; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win().draw_if_needed();
    const uint64_t before = frames();
    update(c.change);
    win().draw_if_needed();
    EXPECT_EQ(frames() > before, c.frame);
    settle();
  }
  EXPECT_TRUE(shows_text("Pull up a chair")) << "the language switch did not reach the page";
}

struct OnboardingRootFollow : RootFollow {
  OnboardingRootFollow() { identity = false; }
  uint32_t watchers() { return core.peek().media_watchers; }
  // The voice step meter's lit bars in the last frame (an unlit bar is 6 px high, a lit one 10
  // or 18); none without the meter.
  int lit_bars() {
    win().draw_if_needed();
    const auto meter = win().bounds("ob-meter");
    if (!meter) return -1;
    int n = 0;
    for (const auto& p : main->scene().primitives()) {
      const auto* q = std::get_if<gui::QuadPrim>(&p);
      if (!q || !meter->contains(q->bounds.center()) || q->bounds.size.width > 8) continue;
      n += q->bounds.size.height > 8;
    }
    return n;
  }
  // On the voice step: my voice through the engine lights the meter and is heard. The meter
  // card is a view of its own: the level's steps render it alone, never the root (nothing
  // else of the Store moves), and each frame is what a full build draws.
  void expect_the_meter_to_follow_my_voice() {
    settle();
    ASSERT_TRUE(shows("ob-step-2"));
    EXPECT_TRUE(store().mic_test);
    const int before = lit_bars();
    ASSERT_GE(before, 0) << "no meter";
    EXPECT_TRUE(shows_text("Fale alguma coisa"));
    // The backdrop's settle, a paint-only motion of the root's own share, has run its 24 s:
    // while it runs the root renders around the meter (its copies would hold the old steps).
    advance(25s);
    const uint64_t moves = regions().root->peek().moves, roots = shell::root_renders(),
                   meters = onboarding::meter_renders(), f0 = frames();
    fake::set_levels(store().engine(), {}, 0.6f, true);
    for (int i = 0; i < 10 && onboarding::meter_renders() == meters; ++i) {
      app.advance_clock(33ms);
      pump();
      win().draw_if_needed();
    }
    EXPECT_GT(onboarding::meter_renders(), meters) << "the level never reached the meter";
    EXPECT_GT(frames(), f0);
    EXPECT_EQ(regions().root->peek().moves, moves) << "a level step woke the root";
    EXPECT_EQ(shell::root_renders(), roots) << "a level step rendered the root";
    EXPECT_GT(lit_bars(), before);
    EXPECT_TRUE(shows_text("Ouvindo você"));
    const QImage kept = main->frame_image();
    main->set_view_caching(false);
    main->draw();
    EXPECT_EQ(kept, main->frame_image()) << "the kept root around the meter drew another frame";
    main->set_view_caching(true);
  }
};

TEST_F(OnboardingRootFollow, TheVoiceStepsMeterFollowsMyVoice) {
  ASSERT_TRUE(shows("ob-name"));
  const uint32_t before = watchers();
  win().click("ob-name");
  win().type("Ana");
  advance(100ms);
  win().click("ob-next");
  ASSERT_EQ(shell().onboarding_step, 2);
  EXPECT_EQ(watchers(), before + 1);
  expect_the_meter_to_follow_my_voice();
}

// A mic blocked while the voice step shows reaches the step as a step of the media, the same
// kind as a level's: the step's hint still turns to the blocked one.
TEST_F(OnboardingRootFollow, AMicBlockedOnTheVoiceStepShowsItsHint) {
  ASSERT_TRUE(shows("ob-name"));
  win().click("ob-name");
  win().type("Ana");
  advance(100ms);
  win().click("ob-next");
  ASSERT_EQ(shell().onboarding_step, 2);
  settle();
  advance(25s);
  ASSERT_FALSE(shows_text("O microfone está bloqueado"));
  audio::set_audio_error(*store().engine().shared(), "busy");
  for (int i = 0; i < 5; ++i) {
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
  }
  EXPECT_TRUE(shows_text("O microfone está bloqueado")) << "the blocked mic left the old hint";
}

// The earlier app's identity on this computer: "Continue as" takes it over, and the store's
// request brings the voice step with an identity already set.
struct ImportingOnboarding : OnboardingRootFollow {
  ImportingOnboarding() {
    std::ofstream(dir / "ponte.json") << R"({"v":1,"me":{"id":"u-demo","name":"Luana Pereira","photo":"avatar:7",)"
                                         R"("tone":"#dbff5a","secret":"5f1c9a7e3b2d4c6a8e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b"}})";
    std::filesystem::permissions(dir / "ponte.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
};

TEST_F(ImportingOnboarding, TheVoiceStepReachedByTakingTheIdentityOverFollowsMyVoice) {
  settle();
  ASSERT_TRUE(shows("ob-electron")) << "the earlier app's identity was not found";
  const uint32_t before = watchers();
  win().click("ob-electron");
  pump();
  ASSERT_TRUE(store().me);
  ASSERT_TRUE(shell().root.onboarding.voice_step_pending);
  EXPECT_EQ(watchers(), before + 1) << "the meter's media is not watched";
  expect_the_meter_to_follow_my_voice();
  // Joining ends the step and its watch.
  win().click("ob-go");
  advance(300ms);
  EXPECT_FALSE(shell().root.onboarding.voice_step_pending);
  EXPECT_FALSE(shell().mic_test_flag);
  EXPECT_EQ(watchers(), before);
}

TEST_F(OnboardingRootFollow, OneVoiceStepRequestBehindTheGateMakesOneStep) {
  settle();
  ASSERT_FALSE(store().me) << "the onboarding gate does not show";
  ASSERT_FALSE(shell().root.onboarding.voice_step_pending);
  update([](Store&) { store::request_voice_step(); });
  EXPECT_FALSE(store::take_voice_step_request()) << "the request was left for a frame";
  EXPECT_TRUE(shell().root.onboarding.voice_step_pending);
  EXPECT_EQ(shell().onboarding_step, 2);
  // Taken once: a step back stays back through the notifies and frames that follow.
  update_shell([](Shell& s, gui::Context<Shell>&) { s.onboarding_step = 1; });
  update([](Store&) {});
  advance(100ms);
  EXPECT_EQ(shell().onboarding_step, 1);
}

}  // namespace
}  // namespace zuna
