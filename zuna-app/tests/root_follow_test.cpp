// The root and the overlays that follow what they show of the Store, on the program's own set-up:
// a Store change no view shows builds no frame (the root renders on every frame the window
// builds), one the root shows does; a modal or dialog open over a call renders for no step of
// the levels, and for each change it shows.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <optional>

#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/root_follow.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/voice_step.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct RootFollow : test::ProgramFixture {
  uint64_t frames() { return main->frame_count(); }
  const shell::Regions& regions() { return *shell().regions; }
  // Draws what is due and lets the entrances and fades of the last change end.
  void settle() { advance(1200ms); }
  static boost::json::value frame(const std::string& text) { return boost::json::parse(text); }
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
    if (c.frame) EXPECT_EQ(frames() > before, *c.frame);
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

}  // namespace
}  // namespace zuna
