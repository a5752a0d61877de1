// The updater's app side on gui::TestApp with a real Store: states shown and announced, the
// restart paths, the quiet matrix, the hidden step, idle time, the hidden start and bringing
// the main window forward.
#include <boost/asio/co_spawn.hpp>

#include <cmath>
#include <limits>
#include <thread>

#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/texts/update.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// A scripted updater: snapshot returns the state the test has set, check finishes at once with
// check_result, and apply changes nothing and returns an empty optional. mark_restart counts its
// calls and keeps the last flag, so a test can tell that a restart was prepared and whether it
// would come back hidden.
class PortScript final : public UpdaterPort {
 public:
  UpdateState state = update::Idle{};
  UpdateState check_result = update::UpToDate{};
  int marks = 0;
  bool hidden = false;
  UpdateState snapshot() const override { return state; }
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return check_result; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool h) override {
    ++marks;
    hidden = h;
  }
};

class Updates : public test::CoreFixture {
 protected:
  std::shared_ptr<PortScript> port = std::make_shared<PortScript>();
  int quits = 0;

  // Puts the core, the scripted port and the runtime where the app code looks them up, counts
  // quits in a handler, and binds the actions that some tests later run through the keymap.
  void begin() {
    start();
    app.set_global(CoreHandle{core});
    app.set_global(UpdaterGlobal{port});
    app.set_global(Rt{runtime});
    app.on_quit([this](gui::App&) { ++quits; });
    bind_keys_and_actions(app);
  }
  // A restart needs the version in two places, so this sets the port's state and then passes it to
  // the Store through apply_update_state. The false means that the user did not ask for the check.
  void ready(std::string v = "0.3.21") {
    port->state = update::Ready{v};
    atualizar::apply_update_state(app, port->state, false);
    pump();
  }
  // Title and body are joined so that one search covers both. A notice counts once, however often
  // the text occurs in it.
  size_t notices_with(std::string_view text) {
    size_t n = 0;
    for (const auto& x : store().notices.queue()) n += (x.title + "|" + x.body).find(text) != std::string::npos;
    return n;
  }
  // The pointer leads into the queue, so use it before the notices change. It is null when the
  // queue is empty.
  const store::Notice* last_notice() {
    const auto& q = store().notices.queue();
    return q.empty() ? nullptr : &q.back();
  }
  // Waits for work posted back from the runtime.
  template <class P>
  bool pump_until(P done) {
    // The pause gives the runtime's threads time to post their work back. If the condition never
    // holds, the guard ends the loop and the last call to done reports false, so the test fails
    // instead of hanging.
    for (test_support::HangGuard guard; !done() && guard;) {
      pump();
      std::this_thread::sleep_for(5ms);
    }
    return done();
  }
  gui::Window* main_window() {
    // The main window is known by its root type, so other windows don't get in the way. The result
    // is null when no window has a Shell as its root.
    for (const auto& w : app.windows()) {
      if (w->root_is<Shell>()) return w.get();
    }
    return nullptr;
  }
  // Call this only while the main window is open. The cast lets a test set the Shell's fields
  // directly, outside an entity update.
  Shell& shell() { return const_cast<Shell&>(main_window()->root().entity_as<Shell>()->read(app)); }
};

TEST_F(Updates, ReadyIsKeptAndAnnouncedOncePerVersionAndClearedByAnyOtherState) {
  begin();
  ready();
  // The repeat must add no second notice for 0.3.21, while 0.3.22 at the end of the test gets one
  // of its own.
  ready();
  EXPECT_EQ(store().ready_version, "0.3.21");
  EXPECT_EQ(notices_with("0.3.21"), 1u);
  // The update entry is found by position, as the last item of the sixth menu, so reordering the
  // menus breaks this check and the one below.
  EXPECT_EQ(gui::menus(app).app_menus[5].items.back().label, "Reiniciar para atualizar");

  // Set by hand so that the next state can be seen to drop the planned restart along with the
  // version.
  update([](Store& s) { s.update_after_call = true; });
  const size_t before = store().notices.queue().size();
  atualizar::apply_update_state(app, update::UpToDate{}, false);
  pump();
  EXPECT_FALSE(store().ready_version);
  EXPECT_FALSE(store().update_after_call);
  EXPECT_EQ(store().notices.queue().size(), before);  // a scheduled check tells nothing
  EXPECT_EQ(gui::menus(app).app_menus[5].items.back().label, "Procurar atualizações…");

  ready("0.3.22");
  EXPECT_EQ(notices_with("0.3.22"), 1u);
}

TEST_F(Updates, AskedForChecksAnswerInTheStoresLanguage) {
  begin();
  struct Case {
    UpdateState state;
    bool english;
    std::string body;
    bool error;
  };
  const Case cases[] = {
      {update::UpToDate{}, true, "You're on the latest version (0.3.20).", false},
      {update::UpToDate{}, false, "Você está na versão mais nova (0.3.20).", false},
      {update::Checking{}, true, "Looking for the latest version…", false},
      {update::Downloading{"0.3.21"}, false, "Baixando a versão 0.3.21. Avisamos quando estiver pronta.", false},
      {update::Failed{"rede caiu"}, true, "Couldn't check right now. We'll try again later.", true},
      {update::Failed{"rede caiu"}, false, "Não deu para procurar agora. Tentamos de novo mais tarde.", true},
  };
  for (const auto& c : cases) {
    update([&](Store& s) {
      // An empty queue makes sure that the last notice belongs to this case and not to an earlier
      // one.
      s.notices = {};
      s.set_language(c.english);
    });
    // The true marks a check the user asked for, which gets an answer even when there is nothing
    // new.
    atualizar::apply_update_state(app, c.state, true);
    pump();
    ASSERT_NE(last_notice(), nullptr) << c.body;
    EXPECT_EQ(last_notice()->title, c.english ? "Updates" : "Atualizações");
    EXPECT_EQ(last_notice()->body, c.body);
    EXPECT_EQ(last_notice()->duration_class, c.error ? 1 : 0) << c.body;
  }
  // Two quick requests that both end up to date: one notice while the first shows.
  update([](Store& s) { s.notices = {}; });
  atualizar::apply_update_state(app, update::UpToDate{}, true);
  atualizar::apply_update_state(app, update::UpToDate{}, true);
  pump();
  EXPECT_EQ(store().notices.queue().size(), 1u);
}

TEST_F(Updates, TheCheckActionRunsOnTheRuntimeAndAnswers) {
  begin();
  update([](Store& s) { s.set_language(true); });
  port->check_result = update::UpToDate{};
  // Running the action by name through the app's handlers tests the binding made in begin together
  // with the check itself. The check runs on the runtime, so its notice may need more than one
  // pump to arrive.
  app.batch([](gui::App& a) {
    auto action = gui::keymap(a).build(actions::CheckUpdates::name);
    gui::keymap(a).run_app_handlers(*action, a);
  });
  EXPECT_TRUE(pump_until([&] { return notices_with("You're on the latest version") == 1; }));
}

TEST_F(Updates, StatusTextsFollowTheState) {
  using update::Manager;
  const auto deb = texts::update_status_text(atualizar::status_of(update::PackageManaged{"1.2.3", Manager::Deb}),
                                             texts::Lang::en, "https://x/fanu");
  ASSERT_TRUE(deb);
  EXPECT_TRUE(deb->ends_with("./tavro-vimo_1.2.3_*.deb")) << *deb;
  EXPECT_EQ(*texts::update_status_text(atualizar::status_of(update::Downloading{"0.3.21"}), texts::Lang::en, ""),
            "Downloading version 0.3.21…");
  EXPECT_EQ(*texts::update_status_text(atualizar::status_of(update::Failed{"x"}), texts::Lang::en, ""),
            "Couldn't check for updates. We'll try again later.");
  // A disabled updater has no status text at all, in contrast to the states above.
  EXPECT_FALSE(texts::update_status_text(atualizar::status_of(update::Disabled{}), texts::Lang::pt, ""));

  // The self-updater's states as the app reads them.
  using S = zuna::update::UpdateState;
  // The updater's states and the app's are separate types, and app_state maps one to the other.
  // Names can differ, as NotWritable becomes Manual, and so can field order: PackageManaged takes
  // the manager first here, but the version first in the app's type.
  EXPECT_TRUE(std::holds_alternative<update::Manual>(atualizar::app_state(S::NotWritable{"0.3.21", "/opt"})));
  auto pm = atualizar::app_state(S::PackageManaged{zuna::update::PackageManager::Pacman, "0.3.21"});
  ASSERT_TRUE(std::holds_alternative<update::PackageManaged>(pm));
  EXPECT_EQ(std::get<update::PackageManaged>(pm).manager, Manager::Pacman);
  EXPECT_EQ(std::get<update::Failed>(atualizar::app_state(S::Failed{"a: b"})).error, "a: b");
}

TEST_F(Updates, TheRestartActionNeedsTheStoresVersionAndWaitsForTheCallsChoice) {
  begin();
  open_main_window(core, app);
  // Ready in the updater, not yet in the Store: nothing.
  port->state = update::Ready{"0.3.21"};
  atualizar::on_restart_action(app);
  pump();
  EXPECT_EQ(quits, 0);
  // Now the Store knows the version as well, so from here on only a call can hold the restart
  // back.
  atualizar::apply_update_state(app, port->state, false);
  pump();

  struct Case {
    const char* name;
    std::function<void(Store&)> set;
  };
  // In either case the action must leave the app running, open the prompt in the main window and
  // bring the app forward. Nothing is marked until the user has chosen.
  const Case busy[] = {
      {"voice room", [](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; }},
      {"ringing call", [](Store& s) { s.call = store::CallRecord{"u-2", "Bia", "dm:1", {}, false, false, false}; }},
  };
  for (const auto& c : busy) {
    update(c.set);
    // The count keeps growing through the test, so it is compared with its value just before the
    // action.
    const size_t activations = app.activations();
    app.batch([](gui::App& a) {
      auto action = gui::keymap(a).build(actions::RestartToUpdate::name);
      gui::keymap(a).run_app_handlers(*action, a);
    });
    pump();
    EXPECT_EQ(quits, 0) << c.name;
    EXPECT_EQ(port->marks, 0) << c.name;
    EXPECT_TRUE(shell().update_prompt_open) << c.name;
    EXPECT_GT(app.activations(), activations) << c.name;
    // Without this reset the next case would find the prompt already open and pass even if the
    // action did nothing.
    shell().update_prompt_open = false;
    update([](Store& s) {
      s.voice_session.reset();
      s.call.reset();
    });
  }
  // With the room and the call gone, the same request restarts at once, without a prompt.
  atualizar::on_restart_action(app);
  pump();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(port->marks, 1);
  EXPECT_FALSE(port->hidden);  // the user's restart comes back shown
}

TEST_F(Updates, AfterTheCallTheRestartRunsOnceTheCallEnds) {
  begin();
  ready();
  update([](Store& s) { s.call = store::CallRecord{"u-2", "Bia", "dm:1", {}, true, true, false}; });
  // Asking twice must still give one notice and, when the call ends, one quit.
  atualizar::restart_after_call(app);
  atualizar::restart_after_call(app);
  pump();
  EXPECT_TRUE(store().update_after_call);
  EXPECT_EQ(notices_with("A Fanu atualiza quando você sair da call."), 1u);
  EXPECT_EQ(quits, 0);
  // Ending the call in the Store is the only trigger here; the test makes no further restart
  // request.
  update([](Store& s) { s.call.reset(); });
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(store().update_after_call);
  EXPECT_FALSE(port->hidden);
}

TEST_F(Updates, HidingRestartsOnlyWhenNothingWouldBeInterrupted) {
  using atualizar::ComposerContent;
  // What the main window's chat composer holds, put there as the user would leave it.
  auto fill_composer = [&](const ComposerContent& want) {
    // The first window can be taken as the main one because this test opens no other.
    auto sh = app.windows().front()->root().entity_as<Shell>();
    ASSERT_TRUE(sh);
    auto composer = sh->read(app).chat.read(app).composer;
    composer.update(app, [&](composer::Composer& k, gui::Context<composer::Composer>&) {
      k.input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.set_text(want.text, tcx); });
      k.attachments.assign(want.attachments, composer::Attachment{"/tmp/a.png", 1});
      // The composer lives on from case to case, so old unsent texts are removed before this
      // case's own go in under c-0, c-1 and so on.
      k.unsent_texts.clear();
      for (size_t i = 0; i < want.saved.size(); ++i) k.unsent_texts["c-" + std::to_string(i)] = want.saved[i];
    });
    pump();
  };
  struct Case {
    const char* name;
    std::function<void(Store&)> set;
    ComposerContent composer;
    bool restarts;
  };
  // Blank text does not block a restart, even when it holds the Unicode spaces U+00A0 and U+2003,
  // and the same goes for saved texts. After the first two cases, each one adds a single obstacle
  // to an otherwise quiet app, so a failure points at the check that missed it.
  const Case cases[] = {
      {"quiet", {}, {}, true},
      {"spaces only (a no-break space too)", {}, {" \t\n\u00a0\u2003", 0, {"  "}}, true},
      {"one letter", {}, {"  a ", 0, {}}, false},
      {"a saved unsent message", {}, {"", 0, {"", "oi"}}, false},
      {"an attachment", {}, {"", 1, {}}, false},
      {"voice room", [](Store& s) { s.voice_session = store::VoiceSession{"tavro/voz"}; }, {}, false},
      {"direct call", [](Store& s) { s.call = store::CallRecord{"u-2", "Bia", "dm:1", {}, true, false, false}; }, {}, false},
      {"upload waiting for the server", [](Store& s) { s.frames.uploads_awaiting["up-1"] = {{}, Instant{}}; }, {}, false},
      {"upload transferring", [](Store& s) { s.uploads.transfers["up-1"] = {}; }, {}, false},
      {"avatar upload", [](Store& s) { s.uploads.avatar_busy = true; }, {}, false},
      {"a message waiting for its echo", [](Store& s) { s.pending.record("m-1", {"c-1", "u-1", {}, {}, 0, false}); }, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new port starts with hidden set to false, so a restart in an earlier case cannot satisfy
    // the check at the end of this one.
    port = std::make_shared<PortScript>();
    app.set_global(UpdaterGlobal{port});
    // Only the first pass starts the core, and it hands over the port just made. Later passes keep
    // the core and swap the port alone.
    if (!core) begin();
    // Removes what earlier cases left behind. Focused and seen are set to true so that the checks
    // below prove that hiding the window cleared them.
    update([](Store& s) {
      s.voice_session.reset();
      s.call.reset();
      s.frames.uploads_awaiting.clear();
      s.uploads.transfers.clear();
      s.uploads.avatar_busy = false;
      s.pending = {};
      s.window_focused = true;
      s.window_seen = true;
    });
    // Calling an empty std::function throws, and the cases that only fill the composer have none
    // set.
    if (c.set) update(c.set);
    if (app.windows().empty()) open_main_window(core, app);
    fill_composer(c.composer);
    ready();
    // Quits add up over all cases, so only the difference belongs to this one.
    const int before = quits;
    atualizar::on_window_hidden(app);
    pump();
    EXPECT_FALSE(store().window_focused);
    EXPECT_FALSE(store().window_seen);
    EXPECT_EQ(quits - before, c.restarts ? 1 : 0);
    if (c.restarts) { EXPECT_TRUE(port->hidden); }  // it comes back in the tray
  }
}

TEST_F(Updates, TheHiddenStepReleasesPushToTalkAndTurnsTheLobbyOff) {
  begin();
  auto& lobby = *store().lobby;
  // The test expects ptt_state to be 0 after hiding with push-to-talk off, and to go from 2, held,
  // to 1 with it on.
  update([](Store& s) { s.prefs.push_to_talk = false; });
  lobby.set_enabled(true);
  atualizar::on_window_hidden(app);
  EXPECT_EQ(store().engine().shared()->ptt_state.load(), 0);
  EXPECT_FALSE(lobby.state->enabled);
  update([](Store& s) { s.prefs.push_to_talk = true; });
  store().engine().shared()->ptt_state = 2;  // the key is held
  // The first hiding turned the lobby off. Unless it is on again, the second check would pass
  // without the step doing anything.
  lobby.set_enabled(true);
  atualizar::on_window_hidden(app);
  pump();
  EXPECT_EQ(store().engine().shared()->ptt_state.load(), 1);
  EXPECT_FALSE(lobby.state->enabled);
  EXPECT_EQ(quits, 0);  // nothing ready: no restart
}

TEST_F(Updates, AnAutomaticRestartComesBackAsTheWindowWas) {
  begin();
  ready();
  // Whether the window has been seen decides how the app returns: seen gives a visible start,
  // unseen a hidden one.
  update([](Store& s) { s.window_seen = true; });
  atualizar::auto_restart(app);
  EXPECT_EQ(port->marks, 1);
  EXPECT_FALSE(port->hidden);
  update([](Store& s) { s.window_seen = false; });
  atualizar::auto_restart(app);
  EXPECT_TRUE(port->hidden);
  // Nothing staged: never quits.
  port->state = update::Idle{};
  // Only the port has gone back to Idle; the Store still holds 0.3.21 from ready. Both calls must
  // therefore go by the port's state and not by the Store's version.
  const int before = quits;
  atualizar::auto_restart(app);
  atualizar::restart_now(app);
  EXPECT_EQ(quits, before);
}

TEST_F(Updates, IdleSecondsRedrawOnlyWhenAwayChanges) {
  begin();
  struct Case {
    double from, to;
    bool redraw;
  };
  // Away begins at 300 whole seconds. 299.9 is cut to 299 and still counts as present, so the step
  // from 299.9 to 300 redraws, while 120 to 250 and 300 to 1e9 stay on one side of the limit and
  // do not.
  const Case cases[] = {{120, 250, false}, {290, 310, true}, {310, 299.9, true}, {299.9, 300, true}, {300, 1e9, false}};
  for (const auto& c : cases) {
    atualizar::set_idle_secs(app, c.from);
    pump();
    // Taken after the starting value has been pumped, so that a redraw it caused is not counted.
    const int before = notifies;
    atualizar::set_idle_secs(app, c.to);
    pump();
    EXPECT_EQ(notifies > before, c.redraw) << c.from << " -> " << c.to;
  }
  // The fraction is dropped and the result is kept within uint64_t: negative values and NaN become
  // 0, and 1e30 becomes the maximum. A bare cast of such values would be undefined behaviour.
  EXPECT_EQ(atualizar::whole_secs(299.9), 299u);
  EXPECT_EQ(atualizar::whole_secs(-5), 0u);
  EXPECT_EQ(atualizar::whole_secs(std::nan("")), 0u);
  EXPECT_EQ(atualizar::whole_secs(1e30), std::numeric_limits<uint64_t>::max());
}

TEST_F(Updates, TenIdleMinutesWithTheCameraOnAskWhetherTheUserIsStillThere) {
  begin();
  update([](Store& s) {
    s.voice_session = store::VoiceSession{.channel = "c/sala"};
    s.voice_session->video = true;
    s.english = false;
  });
  // One second short of ten minutes must not ask yet. The next value, 630, is past the limit of
  // 600.
  atualizar::set_idle_secs(app, 599);
  pump();
  EXPECT_EQ(store().frames.notifications.size(), 0u);
  atualizar::set_idle_secs(app, 630);
  atualizar::set_idle_secs(app, 660);  // once per idle period
  pump();
  ASSERT_EQ(store().frames.notifications.size(), 1u);
  EXPECT_EQ(store().frames.notifications[0].title, "Você ainda está aí?");
}

TEST_F(Updates, TheIdleWatcherRestartsOnlyAfterAMinuteOfAwayAndQuiet) {
  begin();
  // The hook's readings come back by way of the runtime, so the values it shares with the test are
  // atomic.
  std::atomic<double> idle{299.9};
  std::atomic<int> reads{0};
  // The hook is shared by the tests and the lambda refers to locals of this one, so the saved hook
  // must be put back before the test returns.
  auto saved = idle_hooks().read_idle_time;
  idle_hooks().read_idle_time = [&]() -> std::optional<double> {
    ++reads;
    return idle.load();
  };
  run_idle_watch(app);
  ready();
  // 400 would count as away, but it is set only for the first 59 seconds, in which the watcher
  // must not read at all.
  idle = 400;
  advance(59s);
  EXPECT_EQ(reads.load(), 0);  // no pass before a minute
  // The first pass comes at 60 seconds and reads 299.9, just under the limit of 300, so no restart
  // follows.
  idle = 299.9;
  advance(1s);
  EXPECT_TRUE(pump_until([&] { return reads.load() == 1; }));
  pump();
  EXPECT_EQ(quits, 0);
  // Away, but a window of ours has the focus: not asked.
  update([](Store& s) { s.window_focused = true; });
  // 300 is exactly enough to count as away, so focus alone holds the restart back. The pass skips
  // the reading, which is why the count stays at 1 after another minute.
  idle = 300;
  advance(60s);
  pump();
  EXPECT_EQ(reads.load(), 1);
  update([](Store& s) { s.window_focused = false; });
  advance(60s);
  EXPECT_TRUE(pump_until([&] { return quits == 1; }));
  EXPECT_TRUE(port->hidden);  // never seen since the start
  // Without a monitor the ready update waits.
  idle_hooks().read_idle_time = [] { return std::optional<double>(); };
  advance(60s);
  pump();
  EXPECT_EQ(quits, 1);
  idle_hooks().read_idle_time = saved;
}

TEST_F(Updates, TheIdlePollKeepsTheStoresIdleTime) {
  begin();
  std::atomic<int> reads{0};
  auto saved = idle_hooks().read_idle_time;
  idle_hooks().read_idle_time = [&]() -> std::optional<double> {
    // The first reading is stored as 312, without its fraction. Later readings are empty.
    if (++reads == 1) return 312.7;
    return std::nullopt;
  };
  run_idle_poll(app);
  advance(30s);
  EXPECT_TRUE(pump_until([&] { return store().idle_secs == 312; }));
  advance(30s);
  // The second reading must have happened before the value is checked; otherwise an unchanged 312
  // would only show that the poll had not run yet.
  EXPECT_TRUE(pump_until([&] { return reads.load() == 2; }));
  pump();
  EXPECT_EQ(store().idle_secs, 312u);  // unreadable: the last time stays
  idle_hooks().read_idle_time = saved;
}

TEST_F(Updates, OutOfVoiceTheIdlePollClearsASetIdleFlagInVoiceItDoesNot) {
  begin();
  auto saved = idle_hooks().read_idle_time;
  idle_hooks().read_idle_time = [] { return std::optional<double>(); };
  app.set_global(Sistema{});  // the desktop services have not seen a voice state yet
  store().is_idle = true;
  // This must survive both halves of the test: the empty readings leave it alone, and only the
  // flag is ever cleared.
  store().idle_secs = 400;
  run_idle_poll(app);
  advance(30s);
  pump();
  EXPECT_FALSE(store().is_idle);  // cleared through the call logic, once
  EXPECT_EQ(store().idle_secs, 400u);  // the recorded idle time stays
  // The first poll cleared the flag, so it is set again to show that a poll leaves it standing
  // while the tray state says in voice.
  store().is_idle = true;
  app.global<Sistema>().last_tray_state = TrayState{.in_voice = true};
  advance(30s);
  pump();
  EXPECT_TRUE(store().is_idle);
  EXPECT_EQ(store().idle_secs, 400u);
  idle_hooks().read_idle_time = saved;
}

TEST(Hidden, OnlyTheExactArgumentCounts) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  // The whole argument has to match byte for byte, at any position. A suffix, a capital letter or
  // a stray byte makes it a different argument, while invalid UTF-8 in another argument does not
  // stop the match.
  const Case cases[] = {
      {{"tavro-zuna"}, false},
      {{"tavro-zuna", "--hidden"}, true},
      {{"--hidden"}, true},  // the program name counts too
      {{"tavro-zuna", "--hidden=1"}, false},
      {{"tavro-zuna", "--Hidden"}, false},
      {{"tavro-zuna", "\xff\xfe--hidden", "--hidden\x80"}, false},
      {{"tavro-zuna", "\xff", "--hidden"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(atualizar::started_hidden(c.args), c.hidden) << c.args.back();
}

TEST_F(Updates, BringToFrontOpensOrShowsTheMainWindow) {
  begin();
  const size_t before = app.activations();
  // No window is open yet, so this call has to create one and bring the app forward.
  atualizar::bring_to_front(app);
  ASSERT_NE(main_window(), nullptr);
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_GT(app.activations(), before);
  // A hidden window still counts as open. The second call must show this same window, and the
  // count of 1 rules out a new one.
  main_window()->hide();
  atualizar::bring_to_front(app);
  EXPECT_EQ(app.windows().size(), 1u);
  EXPECT_TRUE(main_window()->visible());
}

}  // namespace
}  // namespace zuna
