/*
 * Exercises the voice dock at the foot of the shell: its title and status, the room card, the mute
 * and deafen switches, the update pill, and the panel and clock helpers. Tests write the store or
 * the core's media session directly, then either read the computed model or draw the window and
 * press elements by id. Presses show their effect in the store, in the host's recorded requests or
 * in the messages on the link. Element checks depend on the last draw, so a state change has to be
 * followed by a draw before the next one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/voice/dock.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-core/src/texts/calls.hpp"

namespace zuna::voice {
namespace {

using namespace std::chrono_literals;

// The dock's owner, as the shell holds it.
struct DockHost {
  gui::Entity<Core> core_;
  // The dock is handed the host itself and both raises and lowers this flag: a press on the pill
  // raises it in a room, and a draw outside a room or call lowers it.
  bool update_prompt_open = false;
  // The two open methods only record what was asked for, which lets a test check a press without
  // any modal layer in the window.
  std::optional<Modal> modal;
  std::string profile;
  const gui::Entity<Core>& core() const { return core_; }
  void open_modal(Modal m) { modal = m; }
  void open_person_profile(std::string id) { profile = std::move(id); }
  gui::AnyElement render(gui::Window& w, gui::Context<DockHost>& cx) {
    return gui::div().size_full().flex().flex_col().justify_end().child(voice_dock(*this, w, cx));
  }
};

// Signed in as me1 in a community with one voice and one text channel. The place starts on the
// text channel, so a later in_room leaves the room off screen, which is the condition for the card
// to show.
class Dock : public test::CoreFixture {
 protected:
  fake::ScriptedMedia media;
  gui::Entity<DockHost> host;
  std::optional<gui::TestWindow> w;

  Dock() {
    reset_voice_ui();
    // Has to be assigned before start, so that the core starts with the scripted media engine,
    // whose clock follows the test app's.
    configure = [this](StoreOptions& o) { o.engine = media.engine_options(std::make_shared<test::AppClock>(app)); };
    start();
    update([](Store& s) {
      s.me = Me{.id = "me1", .name = "Lia Souza", .photo = "avatar:3"};
      store::Community c;
      c.id = "c1";
      c.name = "Turma";
      store::Category cat;
      cat.channels.push_back(store::Channel{.id = "c1/voz", .name = "voz", .voice = true});
      cat.channels.push_back(store::Channel{.id = "c1/geral", .name = "geral"});
      c.categories.push_back(cat);
      s.communities.push_back(c);
      s.place = place::Channel{"c1", "c1/geral"};
    });
    app.set_global(CoreHandle{core});
    host = app.new_entity<DockHost>(DockHost{core});
    auto h = host;
    w = t.open_window({320, 400}, [h](gui::Window&, gui::App&) { return gui::AnyView(h); });
    w->draw();
  }
  ~Dock() override { reset_voice_ui(); }
  // Computed from the store and the media session without drawing, so text checks can follow an
  // update directly.
  DockModel model() { return dock_model(store(), core.read(app).media); }
  // Writes only the session record. Nothing joins the media, so the dock reads as connecting until
  // set_connected(true).
  void in_room(std::string room = "c1/voz") {
    update([&](Store& s) { s.voice_session = store::VoiceSession{room}; });
  }
  // The media session belongs to the Core and not to the Store, so update cannot reach it. The
  // notify and the pump let observers see the change before the test goes on.
  void set_connected(bool on) {
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      k.media.connected = on;
      cx.notify();
    });
    pump();
  }
  void draw() { w->draw(); }
  bool has(const std::string& id) { return w->bounds(id).has_value(); }
};

TEST_F(Dock, SignedOutDrawsNothing) {
  // With no profile even the settings button goes, although it does not depend on a room.
  update([](Store& s) { s.me.reset(); });
  draw();
  EXPECT_FALSE(model().shown);
  EXPECT_FALSE(has("dock-me"));
  EXPECT_FALSE(has("dock-settings"));
}

TEST_F(Dock, TitlesAndStatusInBothLanguages) {
  in_room();
  // The rows show that the connected title needs both the media and the gateway: with the media up
  // but the gateway offline, the title falls back to connecting and the status says reconnecting.
  // A building text made only of spaces counts as none, so the status returns to online.
  struct Case {
    std::string name;
    std::function<void()> setup;
    bool english;
    std::string title, subtitle, status;
  } cases[] = {
      {"connecting", [] {}, false, "Conectando a voz", "#voz · Turma", "online agora"},
      {"connected", [&] { set_connected(true); }, true, "Voice connected", "#voz · Turma", "online now"},
      {"gateway down, media up", [&] { set_connected(true); update([](Store& s) { s.gateway_state = GatewayState::offline; }); },
       false, "Conectando a voz", "#voz · Turma", "Reconectando…"},
      {"building text", [&] { update([](Store& s) { s.me->building = "um jogo"; }); }, false,
       "Conectando a voz", "#voz · Turma", "Construindo um jogo"},
      {"blank building text", [&] { update([](Store& s) { s.me->building = "   "; }); }, true,
       "Connecting voice", "#voz · Turma", "online now"},
  };
  for (auto& c : cases) {
    c.setup();
    update([&](Store& s) { s.english = c.english; });
    DockModel m = model();
    EXPECT_EQ(m.title, c.title) << c.name;
    EXPECT_EQ(m.subtitle, c.subtitle) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
    // Rows share one store, so the gateway, the building text and the connection go back to their
    // starting values here. The language needs no undo, because each row sets it.
    update([](Store& s) {
      s.gateway_state = GatewayState::ready;
      s.me->building.reset();
    });
    set_connected(false);
  }
}

TEST_F(Dock, BarsFollowTheMediaSessionEvenWhileTheGatewayIsDown) {
  in_room();
  set_connected(true);
  update([](Store& s) { s.gateway_state = GatewayState::offline; });
  draw();
  // Title and bars have different sources: the title also needs the gateway, while connected
  // follows the media alone.
  EXPECT_EQ(model().title, "Conectando a voz");
  EXPECT_TRUE(model().connected);
  // 17 give or take 6 accepts 11 to 23 px, so the lower limit is the height of the bar itself.
  EXPECT_NEAR(w->bounds_of("dock-title").size.height, 17, 6);  // the 11 px bar fits the row
}

TEST_F(Dock, CardHidesWhileTheRoomIsOnScreenButSwitchesStay) {
  in_room();
  draw();
  EXPECT_TRUE(has("voice-dock"));
  // The place now names the same channel as the session, and that match is what hides the card.
  update([](Store& s) { s.place = place::Channel{"c1", "c1/voz"}; });
  draw();
  EXPECT_FALSE(has("voice-dock"));
  EXPECT_TRUE(has("dock-mute"));
  EXPECT_TRUE(has("dock-deaf"));
  w->click("dock-mute");
  EXPECT_TRUE(store().voice_session->muted);
  w->click("dock-deaf");
  EXPECT_TRUE(store().voice_session->deafened);
}

TEST_F(Dock, CardOpensTheRoomAndLeaveLeavesIt) {
  in_room();
  draw();
  w->click("voice-dock");
  EXPECT_EQ(store().place, (Place{place::Channel{"c1", "c1/voz"}}));
  // Back to the text channel for two reasons: the card and its leave button are drawn again, and a
  // leave press that also reached the card would show up as a move to c1/voz.
  update([](Store& s) { s.place = place::Channel{"c1", "c1/geral"}; });
  draw();
  w->click("dock-leave");
  pump();
  EXPECT_FALSE(store().in_voice());
  EXPECT_EQ(store().place, (Place{place::Channel{"c1", "c1/geral"}}));  // leave does not open the room
}

TEST_F(Dock, AcceptedCallShowsThePeerAndOpensTheConversation) {
  // The session's room equals the call's room, call:ab, so the dock treats the session as this
  // call and names the peer instead of a channel.
  update([](Store& s) {
    s.call = store::CallRecord{.peer = "u2", .peer_name = "Bia", .room = "call:ab", .answered = true};
    s.voice_session = store::VoiceSession{"call:ab"};
  });
  DockModel m = model();
  EXPECT_EQ(m.title, "Em chamada");
  EXPECT_EQ(m.subtitle, texts::on_call_with("Bia", texts::Lang::pt));
  draw();
  w->click("voice-dock");
  EXPECT_EQ(store().place, (Place{place::Dm{"u2"}}));
  draw();
  EXPECT_FALSE(has("voice-dock"));  // the call's conversation is on screen
  // The same record becomes an outgoing call that nobody has answered: the title now carries the
  // peer's name, and the subtitle is empty.
  update([](Store& s) {
    s.call->answered = false;
    s.call->outgoing = true;
    s.english = true;
  });
  EXPECT_EQ(model().title, texts::calling_name("Bia", texts::Lang::en));
  EXPECT_EQ(model().subtitle, "");
  w->draw();
  w->click("dock-mute");  // the switches still work in a call
  // Leaves the conversation, since the card holding the leave button is not drawn while that
  // conversation is on screen.
  update([](Store& s) { s.place = place::Home{}; });
  draw();
  w->click("dock-leave");
  pump();
  EXPECT_FALSE(store().call);
  ASSERT_FALSE(link->sent.empty());
  bool ended = false;
  // Searches the whole log instead of the last message, so the check does not depend on what else
  // is sent around the end.
  for (const auto& m2 : link->sent) ended |= m2.find("\"kind\":\"end\"") != std::string::npos;
  EXPECT_TRUE(ended);
}

TEST_F(Dock, UpdateConfirmationDuringACall) {
  // A ready version is what makes the pill appear.
  update([](Store& s) { s.ready_version = "1.4.0"; });
  in_room();
  draw();
  ASSERT_TRUE(has("dock-update"));
  EXPECT_NEAR(w->bounds_of("dock-update").size.width, 26, 0.5f);  // icon only in a room
  w->click("dock-update");
  draw();
  EXPECT_TRUE(host.read(app).update_prompt_open);
  EXPECT_TRUE(has("update-confirm"));
  w->click("update-later");  // only closes
  draw();
  EXPECT_FALSE(host.read(app).update_prompt_open);
  EXPECT_FALSE(store().update_after_call);

  // The prompt was closed without a choice, so it has to be opened again before the other answer
  // can be pressed.
  w->click("dock-update");
  draw();
  w->click("update-after-call");
  pump();
  draw();
  EXPECT_FALSE(host.read(app).update_prompt_open);
  EXPECT_TRUE(store().update_after_call);
  // Stops the test here if there is no notice, because back() on an empty queue is undefined.
  ASSERT_FALSE(store().notices.queue().empty());
  EXPECT_EQ(store().notices.queue().back().body, "A Fanu atualiza quando você sair da call.");
  // Outlined now; pressing it opens nothing.
  w->click("dock-update");
  draw();
  EXPECT_FALSE(has("update-confirm"));
}

// The updater as the dock's restarts reach it: it counts the restarts marked.
class StagedUpdate final : public UpdaterPort {
 public:
  int marks = 0;
  UpdateState snapshot() const override { return update::Ready{"1.4.0"}; }
  // A coroutine only because the port asks for one; it finishes without waiting and gives the same
  // ready state as snapshot.
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return snapshot(); }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override { ++marks; }
};

TEST_F(Dock, ThePillRestartsAtOnceOutsideACallAndUpdateNowDuringOne) {
  auto port = std::make_shared<StagedUpdate>();
  // Installed before the first press, because the restart finds the updater through this global.
  app.set_global(UpdaterGlobal{port});
  int quits = 0;
  // Quitting only runs this callback and the test goes on, so one test can count two restarts.
  app.on_quit([&](gui::App&) { ++quits; });
  update([](Store& s) { s.ready_version = "1.4.0"; });
  draw();
  ASSERT_TRUE(has("dock-update"));
  w->click("dock-update");  // no room, no call: no confirmation
  pump();
  draw();
  EXPECT_FALSE(has("update-confirm"));
  EXPECT_EQ(port->marks, 1);
  EXPECT_EQ(quits, 1);

  // The same press now takes the other path: in a room it opens the confirmation, and the mark
  // count stays at 1 until update-now is pressed.
  in_room();
  draw();
  w->click("dock-update");
  pump();
  draw();
  ASSERT_TRUE(has("update-confirm"));
  EXPECT_EQ(port->marks, 1);  // only the confirmation
  w->click("update-now");
  pump();
  draw();
  EXPECT_FALSE(host.read(app).update_prompt_open);
  EXPECT_EQ(port->marks, 2);
  EXPECT_EQ(quits, 2);
}

TEST_F(Dock, APromptFlagThatMayNotShowIsCleared) {
  update([](Store& s) { s.ready_version = "1.4.0"; });
  // Raises the flag by hand, since outside a room or call a press restarts at once and would not
  // raise it.
  host.update(app, [](DockHost& h, gui::Context<DockHost>& cx) {
    h.update_prompt_open = true;
    cx.notify();
  });
  draw();  // not in a room or call
  EXPECT_FALSE(has("update-confirm"));
  EXPECT_FALSE(host.read(app).update_prompt_open);
  // The prompt would be allowed from here on, so a flag that had only been hidden, not cleared,
  // would bring it up now.
  in_room();
  draw();
  EXPECT_FALSE(has("update-confirm"));  // does not come back by itself
}

TEST_F(Dock, SettingsAndAvatarOpenTheirModals) {
  draw();
  w->click("dock-settings");
  EXPECT_EQ(host.read(app).modal, (std::optional<Modal>(Modal(Modal::Settings{kSettingsProfilePage}))));
  // The avatar goes through open_person_profile with the user's own id, not through open_modal, so
  // it is read from a different field.
  w->click("me-avatar");
  EXPECT_EQ(host.read(app).profile, "me1");
  EXPECT_FALSE(has("dock-mute"));  // not in voice
}

// --- panel switching and the clock ticker ---

class Panels : public Dock {
 protected:
  // Returns a copy of the whole record, so the checks run with no borrow held; a nested
  // with_voice_ui would end the process.
  VoiceUiState state() {
    return with_voice_ui([](VoiceUiState& s) { return s; });
  }
};

TEST_F(Panels, SidePanelAndRoomChatStayExclusive) {
  // Steps run in order, each from the state the one before it left. Pressing another tab switches
  // the open panel, pressing the same tab closes it, and opening the chat closes the panel. A
  // closed panel keeps its last tab: after focus is pressed twice, the tab is still focus.
  struct Step {
    std::function<void()> act;
    bool side, chat;
    SidePanelTab tab;
  };
  // Both start open so that the steps have something to close. The menu is checked after each
  // step, the apps panel once after the last.
  apps_ui().apps_panel_open = true;
  with_voice_ui([](VoiceUiState& s) { s.more_menu_open = true; });
  Step steps[] = {
      {[&] { toggle_side_panel(app, core, SidePanelTab::radio); }, true, false, SidePanelTab::radio},
      {[&] { toggle_side_panel(app, core, SidePanelTab::focus); }, true, false, SidePanelTab::focus},
      {[&] { toggle_side_panel(app, core, SidePanelTab::focus); }, false, false, SidePanelTab::focus},
      {[&] { set_room_chat_open(app, core, true); }, false, true, SidePanelTab::focus},
      {[&] { toggle_side_panel(app, core, SidePanelTab::soundboard); }, true, false, SidePanelTab::soundboard},
      {[&] { set_room_chat_open(app, core, true); }, false, true, SidePanelTab::soundboard},
      {[&] { set_room_chat_open(app, core, false); }, false, false, SidePanelTab::soundboard},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    VoiceUiState s = state();
    EXPECT_EQ(s.side_panel_open, steps[i].side) << i;
    EXPECT_EQ(s.room_chat_open, steps[i].chat) << i;
    EXPECT_EQ(s.side_panel_tab, steps[i].tab) << i;
    EXPECT_FALSE(s.more_menu_open) << i;
  }
  EXPECT_FALSE(apps_ui().apps_panel_open);
  // Opening the chat twice: the second call changes nothing and notifies nobody.
  set_room_chat_open(app, core, true);
  int before = notifies;
  // Used as a probe: a call that did its full work would close the menu, as in the steps above, so
  // finding it still open shows that the second call returned early.
  with_voice_ui([](VoiceUiState& s) { s.more_menu_open = true; });
  set_room_chat_open(app, core, true);
  pump();
  EXPECT_EQ(notifies, before);
  EXPECT_TRUE(state().more_menu_open);
}

TEST_F(Panels, ClockTickerRunsThroughTheFocusEndAfterLeaving) {
  in_room();
  int redraws = 0;
  auto sub = app.observe(host, [&](gui::App&) { ++redraws; });
  host.update(app, [&](DockHost&, gui::Context<DockHost>& cx) {
    // Asked three times, as repeated renders would do. One redraw now and one more after a second
    // show that a single ticker runs.
    for (int i = 0; i < 3; ++i) ensure_clock_ticker(cx, core);
  });
  pump();
  EXPECT_EQ(redraws, 1);  // notify, then wait
  advance(1s);
  EXPECT_EQ(redraws, 2);
  // The end lies 5 s ahead. Ticks at 1, 2, 3 and 4 s redraw, and the one at 5 s stops, which makes
  // 4; the loop goes on to 8 s to show that nothing follows.
  int64_t end = wall_ms(store()) + 5000;
  with_voice_ui([&](VoiceUiState& s) { s.keep_ticking_until_ms = end; });
  // With the session gone, only the end time set above keeps the ticker alive.
  update([](Store& s) { s.voice_session.reset(); });
  int at_leave = redraws;
  for (int i = 0; i < 8; ++i) advance(1s);
  EXPECT_EQ(redraws - at_leave, 4);  // the ticks before the end; the one at it stops
  EXPECT_FALSE(state().ticker_running);
  host.update(app, [&](DockHost&, gui::Context<DockHost>& cx) { ensure_clock_ticker(cx, core); });
  EXPECT_FALSE(state().ticker_running);  // past the end, out of the room: ends at once
}

}  // namespace
}  // namespace zuna::voice
