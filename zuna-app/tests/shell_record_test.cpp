// The Shell record, its construction and listeners, modal hosting with the forms an opening
// prepares, the update actions and the switcher's list, over the demo store.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <ctime>
#include <functional>

#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/prepare.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

// Changing TZ alone is not enough: tzset makes the C library read it again. Both act on the whole
// process, so a test that picks another zone changes it for the tests after it until TearDown puts
// UTC back.
void set_tz(const char* tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

// The fixture starts with no demo. A test calls make() before the helpers that go through d, such
// as sh(), with() and watchers(). The helpers that change something pump the demo before they
// return, so the next expectation sees the outcome and not work still waiting.
struct ShellTest : ::testing::Test {
  std::unique_ptr<demo::Demo> d;
  std::vector<uint8_t> sounds;
  // The program installs its shell hooks once a run, on the first use of the routes: a test's
  // own go and the run's come back (emptied, later tests found no form input or settings hook).
  std::remove_reference_t<decltype(shell_hooks())> saved_hooks = ((void)shell::routes(), shell_hooks());
  void SetUp() override {
    set_tz("UTC");
    // The hook is global and holds this fixture by pointer, so TearDown has to empty it before the
    // fixture is gone.
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
  }
  // The sound hook goes first, so a sound played while the demo is torn down does not reach this
  // fixture. The zone comes last, after the demo that may have been built under another one.
  void TearDown() override {
    store::sfx_requests() = {};
    shell_hooks() = saved_hooks;
    d.reset();
    set_tz("UTC");
  }
  demo::Demo& make(demo::Options o = {}) {
    // The new Demo is built before the assignment destroys the old one, so a test that wants no
    // overlap calls d.reset() before a second make().
    d = std::make_unique<demo::Demo>(o);
    // Sounds played while the demo is built are dropped, so a test counts from zero.
    sounds.clear();
    return *d;
  }
  Shell& sh() { return d->shell_state(); }
  template <class F>
  void with(F f) {
    // The callback captures f by reference and has run by the time update returns. The pump comes
    // after the update, outside the shell's borrowed state.
    d->shell.update(d->app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
    d->pump();
  }
  void open(Modal m) {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), d->window->window(), cx); });
  }
  void close() {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  }
  std::string placeholder(const Input& in) { return in.read(d->app).placeholder(); }
  std::string text(const Input& in) { return in.read(d->app).text(); }
  // The change event is emitted by hand once the new text is in place, so a listener that reads
  // the input finds the new value. Both steps share one update, and the pump follows it.
  void set_text(const Input& in, std::string t, bool change = true) {
    in.update(d->app, [&](gui::TextInput& i, gui::Context<gui::TextInput>& cx) {
      i.set_text(t, cx);
      if (change) cx.emit(gui::TextInputChange{});
    });
    d->pump();
  }
  template <class Ev>
  void emit(const Input& in, Ev ev) {
    in.update(d->app, [&](gui::TextInput&, gui::Context<gui::TextInput>& cx) { cx.emit(ev); });
    d->pump();
  }
  // Read from Core and not from the shell, so it shows what the shell's watch did to the shared
  // count.
  uint32_t watchers() { return d->core.read(d->app).media_watchers; }
  // Walks the communities in store order and returns the first channel with voice set, or an empty
  // string when there is none; a caller that needs a room asserts on that.
  std::string first_voice_room() {
    for (const auto& c : d->store().communities)
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (ch.voice) return ch.id;
    return {};
  }
  // The way back from a channel id to its community's id, by a full search; an unknown channel
  // gives an empty string.
  std::string community_of(std::string_view channel) {
    for (const auto& c : d->store().communities)
      for (const auto& cat : c.categories)
        for (const auto& ch : cat.channels)
          if (ch.id == channel) return c.id;
    return {};
  }
};

TEST_F(ShellTest, ANewShellHasItsFirstValuesAndEveryListener) {
  demo::Demo& demo = make();
  const Shell& s = sh();
  EXPECT_FALSE(s.modal);
  EXPECT_FALSE(s.switcher_open);
  EXPECT_EQ(s.switcher_selected, 0u);
  EXPECT_EQ(s.onboarding_step, 1);
  // These counts are exact, so a listener added to or dropped from one of the groups must change
  // its number here: 13 + 9 + 11 + 7 + 5, or 45 over the five.
  EXPECT_EQ(s.subscriptions.size(), 13u);
  EXPECT_EQ(s.account_forms.subscriptions.size(), 9u);
  EXPECT_EQ(s.community_settings.subscriptions.size(), 11u);
  EXPECT_EQ(s.wall_forms.subscriptions.size(), 7u);
  EXPECT_EQ(s.project_form.subscriptions.size(), 5u);
  EXPECT_EQ(s.avatar_choice, "char:01");
  EXPECT_EQ(s.picked_picture, "cover-01");
  EXPECT_EQ(s.project_form.visibility, "private");
  EXPECT_EQ(s.community_settings.new_invite_expiry, 86'400u);
  EXPECT_EQ(s.ads_editor.inputs[1].read(demo.app).placeholder(), "https://");
  EXPECT_EQ(s.poll_composer.option_inputs.size(), 4u);
  EXPECT_EQ(s.poll_composer.shown_options, 2u);
  PollComposer poll = {};
  poll.option_inputs.resize(4);
  // Six calls against four inputs: the number shown must stop at the inputs there are, or a row
  // would be drawn for an option with no field.
  for (int i = 0; i < 6; ++i) poll.add_option();
  EXPECT_EQ(poll.shown_options, 4u);
  // The demo drew one frame: the language placeholders are set, the invite code keeps its own.
  EXPECT_EQ(placeholder(s.switcher_input), "Ir para canal ou conversa");
  EXPECT_EQ(placeholder(s.community_about_input), "A turma que joga junto no fim de semana");
}

TEST_F(ShellTest, PlaceholdersWaitForTheFirstRenderAndFollowTheLanguage) {
  demo::Demo& demo = make();
  // A Shell that is no window's root has had no render yet.
  gui::Entity<Shell> unrendered = Shell::create(demo.core, demo.window->window(), demo.app);
  const Shell& u = unrendered.read(demo.app);
  // 2 is the value before any render. The steps below show the other two: a draw in Portuguese
  // leaves 0 and one in English leaves 1.
  EXPECT_EQ(u.placeholder_lang, 2);
  // The invite code's sample is the same in both languages, so it is there from construction; the
  // four fields below have nothing until a render.
  EXPECT_EQ(u.invite_code_input.read(demo.app).placeholder(), "ABC234");
  for (const Input* in : {&u.community_about_input, &u.building_input, &u.new_channel_name_input, &u.switcher_input})
    EXPECT_EQ(in->read(demo.app).placeholder(), "");
  gui::Entity<Shell> bare;
  // The shell is made inside the window's builder and returned as its root view, so here, unlike
  // above, draw() renders it.
  auto w = demo.t.open_window({400, 300}, [&](gui::Window& win, gui::App& a) {
    bare = Shell::create(demo.core, win, a);
    return gui::AnyView(bare);
  });
  // The reference is kept across the language changes below and reads the live state each time.
  const Shell& b = bare.read(demo.app);
  w.draw();
  EXPECT_EQ(b.placeholder_lang, 0);
  EXPECT_EQ(b.new_channel_name_input.read(demo.app).placeholder(), "Nome do canal");
  // Changing the language in the store is only half of it: the checks come after the next draw,
  // which is what brings the placeholders into line.
  demo.update([](Store& s) { s.english = true; });
  w.draw();
  EXPECT_EQ(b.placeholder_lang, 1);
  EXPECT_EQ(b.building_input.read(demo.app).placeholder(), "A podcast with friends");
  EXPECT_EQ(b.switcher_input.read(demo.app).placeholder(), "Go to a channel or conversation");
  demo.update([](Store& s) { s.english = false; });
  w.draw();
  EXPECT_EQ(b.community_about_input.read(demo.app).placeholder(), "A turma que joga junto no fim de semana");
}

// The start is the current full hour plus two, in minutes, carried into the next day at 24. At
// 21:59 that is 23:00, so day 0 and 23 * 60 = 1380; at 22:00 it is 24:00, so day 1 and minute 0;
// at 23:30 it is 25:00, so day 1 and minute 60. The second counts 79,199 and 86,399 are the last
// seconds of hours 21 and 23.
TEST_F(ShellTest, NewEventStartFromTheTimeOfDay) {
  struct Case {
    int64_t s;
    EventStart want;
  } cases[] = {{21 * 3600 + 59 * 60, {0, 1380}}, {22 * 3600, {1, 0}}, {23 * 3600 + 30 * 60, {1, 60}},
               {0, {0, 120}},                   {79'199, {0, 1380}}, {86'399, {1, 60}}};
  for (const auto& c : cases) EXPECT_EQ(new_event_start(c.s), c.want) << c.s;
}

TEST_F(ShellTest, NewEventStartReadsTheLocalZone) {
  // The demo clock reads 00:20 UTC at start (21:20 in Sao Paulo): 02:00 today in UTC, 23:00
  // today in Sao Paulo.
  set_tz("UTC");
  make();
  EXPECT_EQ(sh().event_form.day_offset, 0);
  EXPECT_EQ(sh().event_form.start_minute, 120u);
  // The first demo goes before the zone changes, so the second shell is built wholly under the new
  // zone and nothing of the first is carried over.
  d.reset();
  set_tz("America/Sao_Paulo");
  make();
  EXPECT_EQ(sh().event_form.day_offset, 0);
  // 21:20 local gives hour 21 + 2 = 23, and 23 * 60 = 1380, still on the same local day although
  // UTC is already on the next one.
  EXPECT_EQ(sh().event_form.start_minute, 1380u);
}

TEST_F(ShellTest, TheMediaWatchFollowsWhatTheShellShows) {
  make();
  const std::string room = first_voice_room();
  ASSERT_FALSE(room.empty());
  const std::string community = community_of(room);
  // The rows run in order on one store and one shell, so each starts from what the row above left.
  // "identity back" restores only me and leaves onboarding_step at 2, which shows that the step
  // counts only while there is no identity.
  struct Case {
    const char* name;
    std::function<void(Store&, Shell&)> set;
    uint32_t want;
  } cases[] = {
      {"other", [](Store& s, Shell&) { s.place = place::Home{}; }, 0},
      {"voice channel", [&](Store& s, Shell&) { s.place = place::Channel{community, room}; }, 1},
      {"dm without call", [](Store& s, Shell&) { s.place = place::Dm{"u-x"}; }, 0},
      {"dm in a call", [](Store& s, Shell&) {
         // The place and the call name the same peer; the row above has the same place without a
         // call and wants no watch.
         s.place = place::Dm{"u-x"};
         s.call = store::CallRecord{.peer = "u-x"};
       }, 1},
      {"onboarding step 2, no identity", [](Store& s, Shell& sh) {
         // The call and the place are cleared first, so only the onboarding step can ask for the
         // watch.
         s.call.reset();
         s.place = place::Home{};
         s.me.reset();
         sh.onboarding_step = 2;
       }, 1},
      {"identity back", [](Store& s, Shell&) { s.me = Me{.id = "u-demo", .name = "Luana"}; }, 0},
      {"mic check running", [](Store&, Shell& sh) { sh.mic_test_flag = true; }, 1},
      {"settings on voice", [](Store&, Shell& sh) {
         // The microphone flag goes off in the same step, so the watch that stays on is owed to
         // the settings page alone.
         sh.mic_test_flag = false;
         sh.modal = Modal::Settings{1};
       }, 1},
      {"settings on sounds", [](Store&, Shell& sh) { sh.modal = Modal::Settings{2}; }, 0},
  };
  for (const auto& c : cases) {
    with([&](Shell& s, gui::Context<Shell>& cx) {
      // The change is written straight into the store inside the shell's update, so the sync on
      // the next line reads it at once.
      c.set(*const_cast<Core&>(s.core().read(cx.app())).store, s);
      s.sync_media_watch(cx);
      s.sync_media_watch(cx);  // a second call with the same state changes nothing
    });
    EXPECT_EQ(watchers(), c.want) << c.name;
    // The shell's own flag must agree with its share of Core's count: 1 with true, 0 with false.
    EXPECT_EQ(sh().media_watch, c.want == 1) << c.name;
  }
  // The floor: a count the store no longer holds is never taken below 0.
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.modal = Modal::Settings{1};
    s.sync_media_watch(cx);
    // The count is set to 0 behind the shell's back while its flag still says it is watching. The
    // sync after the modal goes would then take one from 0, and a uint32_t would wrap to
    // 4,294,967,295.
    const_cast<Core&>(s.core().read(cx.app())).media_watchers = 0;
    s.modal.reset();
    s.sync_media_watch(cx);
  });
  EXPECT_EQ(watchers(), 0u);
}

TEST_F(ShellTest, WelcomeTextsSaveAfterTheDelayAndAtOnceOnBlur) {
  make();
  const std::string community = d->store().communities.back().id;
  open(Modal::ManageCommunity{community});
  auto updates = [&] { return d->sent_of("community:update"); };
  // Counted after the settings are open, so whatever the opening itself sent is left out.
  const size_t before = updates();
  set_text(sh().community_settings.welcome_text_inputs[0], "Oi");
  d->advance(std::chrono::milliseconds(300));
  set_text(sh().community_settings.welcome_text_inputs[0], "Oi, gente");
  // This is 1000 ms after the first change but only 700 ms after the second, so a wait counted
  // from the first text could already have ended.
  d->advance(std::chrono::milliseconds(700));
  EXPECT_EQ(updates(), before);  // the second change restarted the wait
  // Now 1100 ms have passed since the second change, and the two changes together make one save,
  // with the later text.
  d->advance(std::chrono::milliseconds(400));
  EXPECT_EQ(updates(), before + 1);
  EXPECT_NE(d->sent().back().find("Oi, gente"), std::string::npos) << d->sent().back();

  set_text(sh().community_settings.welcome_text_inputs[1], "Regras");
  // The clock does not move between the typing and the blur, so this save can only come from the
  // blur.
  emit(sh().community_settings.welcome_text_inputs[1], gui::TextInputBlur{});
  EXPECT_EQ(updates(), before + 2);
  d->advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(updates(), before + 2);  // the blur's save stands for the pending one
}

// The settings' texts are saved as they close or give way to another modal, and never after:
// a late blur or timer would send the same rules again (every member asked to accept them).
TEST_F(ShellTest, WelcomeTextsSaveAsTheSettingsGoAndNotAfter) {
  make();
  const std::string community = d->store().communities.back().id;
  auto updates = [&] { return d->sent_of("community:update"); };
  // Bound once by reference: the shell keeps the same inputs while modals come and go, which is
  // how an input can still send a blur after its settings have closed.
  const auto& inputs = sh().community_settings.welcome_text_inputs;
  struct Case {
    const char* why;
    size_t input;
    std::function<void()> leave;
  } cases[] = {
      {"closed", 1, [&] { close(); }},
      {"another modal", 0, [&] { open(Modal::Settings{0}); }},
  };
  for (const Case& c : cases) {
    open(Modal::ManageCommunity{community});
    const size_t before = updates();
    // Each case types a text of its own, so it differs from anything the case before it saved.
    set_text(inputs[c.input], std::string("Texto novo, ") + c.why);
    c.leave();
    EXPECT_EQ(updates(), before + 1) << c.why << ": typed under the delay, saved as the settings went";
    emit(inputs[c.input], gui::TextInputBlur{});
    // 1500 ms is well past the 1100 ms at which the test above sees a save, so a timer left
    // running would show itself here.
    d->advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(updates(), before + 1) << c.why << ": nothing sent once the settings were gone";
    // After "another modal" this closes the settings that took over; after "closed" nothing is
    // open and the call does nothing.
    close();
  }
}

TEST_F(ShellTest, RoomStatusGoesOnEnterAndOnBlurOnce) {
  make();
  // The session is written into the store without joining; its channel is the one the status
  // frames must name.
  d->update([](Store& s) { s.voice_session = store::VoiceSession{.channel = "c-1/voz"}; });
  // Every event of the field renders the shell again; typing and the focus alone send nothing.
  int shell_changes = 0;
  auto watch = d->app.observe(d->shell, [&](gui::App&) { ++shell_changes; });
  set_text(sh().channel_status_input, "  gravando o podcast  ");
  const int typed = shell_changes;
  EXPECT_GT(typed, 0);
  emit(sh().channel_status_input, gui::TextInputFocus{});
  EXPECT_GT(shell_changes, typed);
  EXPECT_EQ(d->sent_of("room"), 0u);
  // The typed text has two spaces at each end and the frame below has none: the status is trimmed
  // before it is sent.
  emit(sh().channel_status_input, gui::TextInputEnter{});
  ASSERT_EQ(d->sent_of("room"), 1u);
  EXPECT_EQ(d->sent().back(), R"({"t":"room","channel":"c-1/voz","status":"gravando o podcast"})");
  // Puts the status into the room's frame by hand, as if the server had sent it back, so the blur
  // finds nothing new to send.
  d->update([](Store& s) { s.frames.rooms["c-1/voz"] = boost::json::object{{"status", "gravando o podcast"}}; });
  emit(sh().channel_status_input, gui::TextInputBlur{});
  EXPECT_EQ(d->sent_of("room"), 1u);  // the room already shows it
  // An emptied field clears the status, and that goes out as null, not as an empty string.
  set_text(sh().channel_status_input, "");
  emit(sh().channel_status_input, gui::TextInputBlur{});
  ASSERT_EQ(d->sent_of("room"), 2u);
  EXPECT_EQ(d->sent().back(), R"({"t":"room","channel":"c-1/voz","status":null})");
}

TEST_F(ShellTest, OnboardingNameMovesOnOnceWithAName) {
  make();
  // A name of spaces only counts as no name: the step stays at 1 and no sound is played.
  set_text(sh().onboarding_name_input, "   ");
  emit(sh().onboarding_name_input, gui::TextInputEnter{});
  EXPECT_EQ(sh().onboarding_step, 1);
  EXPECT_TRUE(sounds.empty());
  set_text(sh().onboarding_name_input, " Lia ");
  emit(sh().onboarding_name_input, gui::TextInputEnter{});
  EXPECT_EQ(sh().onboarding_step, 2);
  EXPECT_EQ(sounds, std::vector<uint8_t>{15});
  // Reaching step 2 also starts the microphone test.
  EXPECT_TRUE(d->store().mic_test);
  // A second Enter arrives when the step is already 2. It must not repeat the move, and the list
  // of sounds still holding one entry shows that.
  emit(sh().onboarding_name_input, gui::TextInputEnter{});
  EXPECT_EQ(sounds, std::vector<uint8_t>{15});
}

// The window's activation runs the store's handler inside an update of Core, both ways, and
// Core's observers (the views) hear of it.
TEST_F(ShellTest, WindowActivationRunsTheStoresHandlerInBothDirections) {
  make();
  // Both fields are set so that activation has something to do: the focus flag starts false, and a
  // hand-off made just now is waiting for the return to the window.
  d->update([](Store& s) {
    s.window_focused = false;
    s.purchases.pending_return = PurchaseReturn{"creator", "r-1", s.clock().now()};
  });
  int core_changes = 0;
  auto watch = d->app.observe(d->core, [&](gui::App&) { ++core_changes; });
  // Activation arrives through Qt's event loop, so each round processes events and then pumps the
  // demo. It stops as soon as the flag is right and gives up after 100 rounds, leaving the failure
  // to the expectation that follows.
  auto settle = [&](bool want) {
    for (int i = 0; i < 100 && d->store().window_focused != want; ++i) {
      QCoreApplication::processEvents();
      d->pump();
    }
  };
  gui::Window& main = d->window->window();
  main.show();  // the offscreen platform activates a window as it shows
  main.activate();
  settle(true);
  // Fatal on purpose: the flag started false, so without a real activation here the second half
  // would pass without a deactivation.
  ASSERT_TRUE(d->store().window_focused);
  EXPECT_TRUE(d->store().window_seen);
  EXPECT_EQ(d->sent_of("entitlements:refresh"), 1u);  // the hand-off is younger than 1800 s
  EXPECT_GT(core_changes, 0);

  // Another window taking the focus deactivates the main one.
  struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::div(); }
  };
  auto blank = d->app.new_entity<Blank>();
  auto other = d->t.open_window({200, 200}, [blank](gui::Window&, gui::App&) { return gui::AnyView(blank); });
  other.window().show();
  other.window().activate();
  settle(false);
  EXPECT_FALSE(d->store().window_focused);
  EXPECT_FALSE(main.is_active());
}

TEST_F(ShellTest, CoreEventClosesOnlyTheCreateDialog) {
  make();
  open(Modal::Settings{0});
  // The same event is sent under both modals, so the different outcome can only come from which
  // modal is open.
  d->core.update(d->app, [](Core&, gui::Context<Core>& cx) { cx.emit(CoreEvent{"c-1"}); });
  d->pump();
  EXPECT_TRUE(sh().modal);
  open(Modal::JoinOrCreate{true});
  d->core.update(d->app, [](Core&, gui::Context<Core>& cx) { cx.emit(CoreEvent{"c-1"}); });
  d->pump();
  EXPECT_FALSE(sh().modal);
}

// --- modal hosting ---

TEST_F(ShellTest, OpeningOverAnOpenModalReplacesItWithOneSound) {
  make();
  const std::string room = first_voice_room();
  d->update([&](Store& s) { s.join_voice(room); });
  // Joining the room may play sounds of its own; from here on only those of the modals count.
  sounds.clear();
  open(Modal::Settings{1});  // in a call: the microphone test starts all the same
  EXPECT_TRUE(d->store().mic_test);
  open(Modal::Profile{"u-x"});
  // One opening sound for each of the two modals and no closing sound between them: the replaced
  // modal goes silently, and 16 is heard only at the real close below.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 15), 2);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 16), 0);
  EXPECT_TRUE(d->store().mic_test);  // kept until the modal closes
  ASSERT_TRUE(sh().modal);
  EXPECT_EQ(sh().modal->kind(), ModalKind::profile);
  close();
  EXPECT_FALSE(d->store().mic_test);
  EXPECT_EQ(sounds.back(), 16);
}

// Switching pages inside open settings follows another rule than opening them on page 1. The
// switch starts the microphone test only outside a voice room, while an opening starts it in a
// call as well.
TEST_F(ShellTest, TheSideMenuSwitchLooksAtTheVoiceRoom) {
  make();
  open(Modal::Settings{0});
  sounds.clear();
  with([&](Shell& s, gui::Context<Shell>& cx) { s.select_settings_page(1, cx); });
  EXPECT_TRUE(d->store().mic_test);
  // A page switch has its own sound, 3, and does not play the opening's 15.
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  // The running test and the voice page are each a reason to watch, but together they still count
  // once.
  EXPECT_EQ(watchers(), 1u);
  with([&](Shell& s, gui::Context<Shell>& cx) { s.select_settings_page(2, cx); });
  EXPECT_FALSE(d->store().mic_test);
  EXPECT_EQ(watchers(), 0u);
  const std::string room = first_voice_room();
  d->update([&](Store& s) { s.join_voice(room); });
  with([&](Shell& s, gui::Context<Shell>& cx) { s.select_settings_page(1, cx); });
  EXPECT_FALSE(d->store().mic_test);
  // In a call only the test is held back; the page itself still changes.
  EXPECT_EQ(*sh().modal, Modal(Modal::Settings{1}));
}

TEST_F(ShellTest, ClosingWithNothingOpenIsQuietAndClosingDisarmsTheKeyCapture) {
  make();
  // Set by hand with no modal open, so the flag shows whether a close with nothing to close really
  // leaves everything alone.
  d->update([](Store& s) { s.mic_test = true; });
  close();
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(d->store().mic_test);
  open(Modal::Settings{1});
  // A capture left armed would outlast the page it was started from, so the close has to clear it
  // along with the microphone test.
  with([](Shell& s, gui::Context<Shell>&) { s.ptt_capture = true; });
  close();
  EXPECT_FALSE(sh().ptt_capture);
  EXPECT_FALSE(d->store().mic_test);
}

TEST_F(ShellTest, OpeningClosesTheSwitcherAndTheMenuSilently) {
  make();
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.toggle_switcher(d->window->window(), cx);
    s.community_menu_open = true;
    s.display_name_editing = true;
  });
  ASSERT_TRUE(sh().switcher_open);
  // Clears what the switcher's own opening may have played, so the single 15 below proves that
  // hiding it and the menu added no sound.
  sounds.clear();
  open(Modal::Creator{});
  EXPECT_FALSE(sh().switcher_open);
  EXPECT_FALSE(sh().community_menu_open);
  EXPECT_FALSE(sh().display_name_editing);
  EXPECT_EQ(sounds, std::vector<uint8_t>{15});
}

TEST_F(ShellTest, EachKindAsksTheStoreInOrder) {
  // Signed in, the HTTP requests go to a closed local port: refused at once, never the network.
  ::setenv("TAVRO_ZUNA_TAVRO_URL", "http://127.0.0.1:9", 1);
  make();
  d->update([](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    s.account.account = records::Account{};
    s.account.account_value = boost::json::object{{"sub", "sub-demo"}};
    s.account_io.token->set("tok");
  });
  // Gives the "t" of each frame sent from the given index on, in order, so a caller notes the size
  // of sent() first and then opens something.
  auto types_since = [&](size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < d->sent().size(); ++i) {
      const auto v = boost::json::parse(d->sent()[i]);
      out.emplace_back(v.at("t").as_string());
    }
    return out;
  };
  // Searches from the newest frame backwards, since other requests may follow the list; empty when
  // none was ever sent.
  auto last_list = [&]() -> std::string {
    for (auto it = d->sent().rbegin(); it != d->sent().rend(); ++it)
      if (it->find("\"project:list\"") != std::string::npos) return *it;
    return {};
  };
  size_t from = d->sent().size();
  open(Modal::Profile{"u-other"});
  // The whole vector is compared, so an extra, missing or reordered request fails.
  EXPECT_EQ(types_since(from), (std::vector<std::string>{"profile:stats", "profile:get", "pet:get", "project:list"}));
  EXPECT_NE(d->sent()[from].find(R"("id":"u-other")"), std::string::npos) << d->sent()[from];
  EXPECT_NE(last_list().find(R"("owner":"u-other")"), std::string::npos) << last_list();
  // u-demo is the demo's own user, so the projects are asked for as "mine" and not by owner, as
  // they were for u-other.
  open(Modal::Profile{"u-demo"});
  EXPECT_NE(last_list().find(R"("mine":true)"), std::string::npos) << last_list();
  from = d->sent().size();
  open(Modal::Settings{0});
  const auto settings = types_since(from);
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.front(), "profile:get");
  EXPECT_NE(d->sent()[from].find(R"("id":"u-demo")"), std::string::npos) << d->sent()[from];

  // The prefix picks the filter: "owner:" and "community:" pass on what follows the colon, and
  // anything else, an empty scope and an unknown prefix included, falls back to the user's own
  // projects.
  struct Scope {
    std::string scope, want;
  } scopes[] = {{"owner:u-9", R"("owner":"u-9")"},
                {"community:c-1", R"("community":"c-1")"},
                {"mine", R"("mine":true)"},
                {"", R"("mine":true)"},
                {"other:x", R"("mine":true)"}};
  for (const auto& sc : scopes) {
    open(Modal::Projects{sc.scope});
    EXPECT_NE(last_list().find(sc.want), std::string::npos) << sc.scope << ": " << last_list();
  }
  // The sites are asked for only while the store has none (a refused request leaves an empty list).
  open(Modal::Project{"p-1"});
  EXPECT_TRUE(d->store().apps.in_flight.contains("sites") || d->store().apps.sites) << "no sites request";
  // Leaves no request running and a list that is present but empty. Such a list already counts as
  // an answer, so the next opening must not ask again.
  d->update([](Store& s) {
    s.apps.in_flight.erase("sites");
    s.apps.sites.emplace();
  });
  open(Modal::Project{"p-1"});
  EXPECT_FALSE(d->store().apps.in_flight.contains("sites"));
  ::unsetenv("TAVRO_ZUNA_TAVRO_URL");
}

TEST_F(ShellTest, SharedFormsArePrefilledByKind) {
  make();
  // avatar:40 is outside the accepted pictures, so the form must not offer it and falls back to
  // the character derived from the user's id.
  d->update([](Store& s) { s.me = Me{.id = "u-demo", .name = "Luana", .photo = "avatar:40", .building = "um podcast"}; });
  open(Modal::Settings{0});
  EXPECT_EQ(text(sh().name_input), "Luana");
  EXPECT_EQ(text(sh().building_input), "um podcast");
  EXPECT_EQ(sh().picked_picture, derived_character("u-demo"));
  // Leftovers on purpose: the next opening has to empty the code and set create_public back to
  // true.
  set_text(sh().invite_code_input, "XYZ");
  with([](Shell& s, gui::Context<Shell>&) { s.create_public = false; });
  const auto& c = d->store().communities.back();
  open(Modal::ManageCommunity{c.id});
  EXPECT_EQ(text(sh().name_input), c.name);
  EXPECT_EQ(text(sh().building_input), "");
  EXPECT_EQ(text(sh().invite_code_input), "");
  EXPECT_EQ(sh().picked_picture, c.cover_art);
  EXPECT_TRUE(sh().create_public);
  open(Modal::JoinOrCreate{false});
  EXPECT_EQ(text(sh().name_input), "");  // the managed name does not leak into the create dialog
  EXPECT_TRUE(sh().picked_picture.starts_with("art-")) << sh().picked_picture;
  // An unknown community empties the name and the picture, so nothing from the form opened before
  // can pass for its data.
  open(Modal::ManageCommunity{"c-unknown"});
  EXPECT_EQ(text(sh().name_input), "");
  EXPECT_EQ(sh().picked_picture, "");
}

TEST(SharedPrefill, PictureReferences) {
  // The pairs sit at the edges: char:32 passes and char:33 does not, and avatar:0 is refused. A
  // file reference needs exactly 32 hex digits: 31 are too few, and 31 followed by a "g" have the
  // length but not the alphabet.
  struct Case {
    std::string ref;
    bool valid;
  } cases[] = {{"avatar:12", true},  {"avatar:40", false}, {"avatar:0", false}, {"char:32", true},
               {"char:33", false},   {"file:" + std::string(32, 'a'), true}, {"file:" + std::string(31, 'a'), false},
               {"file:" + std::string(31, 'a') + "g", false}, {"https://x/y.png", false}, {"", false},
               {"art-games", true}};
  for (const auto& c : cases) EXPECT_EQ(valid_picture_ref(c.ref), c.valid) << c.ref;
  EXPECT_EQ(derived_character(""), "char:06");
  // The character depends on the id alone, so a user without a picture looks the same at each
  // call.
  EXPECT_EQ(derived_character("u-1"), derived_character("u-1"));
  for (const char* id : {"a", "b", "u-demo", "zz"}) {
    const std::string ch = derived_character(id);
    // "char:" is five characters and the number always takes two, with a leading zero below 10, as
    // in char:06.
    ASSERT_EQ(ch.size(), 7u) << ch;
    EXPECT_TRUE(valid_picture_ref(ch)) << ch;
  }
}

TEST(SharedPrefill, WallClockArt) {
  using namespace std::chrono;
  // Seconds and milliseconds are given apart because the choice uses both: eight times the seconds
  // plus the milliseconds, modulo 16. One second more moves the result by 8.
  auto at = [](int64_t s, int64_t ms) { return WallTime(seconds(s) + milliseconds(ms)); };
  EXPECT_EQ(wall_clock_art(at(1000, 5)), "art-cooking");  // (8000 + 5) mod 16 = 5
  EXPECT_EQ(wall_clock_art(at(1001, 5)), "art-night");    // (8008 + 5) mod 16 = 13
  // A time before the epoch is negative, and it too must give a picture.
  EXPECT_EQ(wall_clock_art(WallTime(seconds(-10))), "art-games");
}

TEST_F(ShellTest, EventFormFromTheStoredEvent) {
  make();
  const auto& c = d->store().communities.back();
  // Taken from the demo's own clock, so the days counted below do not depend on when the test
  // runs.
  const int64_t now_s = duration_cast<std::chrono::seconds>(d->store().clock().wall().time_since_epoch()).count();
  struct Case {
    const char* tz;
    int64_t start_s;
    int64_t tz_offset;
    uint64_t zone_mode;
    int64_t day_offset;
    uint64_t minute;
  };
  // now is 2025-12-19 00:20 UTC (21:20 on the 18th in Sao Paulo).
  const int64_t day = 86'400, midnight = now_s - (now_s % day);
  // The offset is in minutes. Mode 0 means it equals the local zone's at the event, and mode 1
  // keeps the event's own zone. In the last row 13:00 UTC at +60 is 14:00, so minute 840; there
  // today is already the 19th (01:20) and the event is on the 21st, so the day offset is 2. In the
  // third row today is still the 18th, which makes it 3.
  const Case cases[] = {
      {"UTC", midnight + 2 * day + 10 * 3600, 0, 0, 2, 600},
      {"UTC", midnight - day + 9 * 3600, 0, 0, -1, 540},                    // yesterday
      // The event's own zone: its wall-clock time, and today counted there (still the 18th).
      {"UTC", midnight + 2 * day + 10 * 3600, -180, 1, 3, 420},
      {"America/Sao_Paulo", midnight + 2 * day + 13 * 3600, -180, 0, 3, 600},  // local again
      {"America/Sao_Paulo", midnight + 2 * day + 13 * 3600, 60, 1, 2, 840},
  };
  for (const auto& k : cases) {
    // The zone changes before the modal opens, because the form is filled at the opening.
    set_tz(k.tz);
    d->update([&](Store& s) {
      store::EventInfo e;
      e.id = "ev-1";
      e.community = c.id;
      e.title = "Papo";
      // The cases count in seconds, the stored event in milliseconds.
      e.start_at = k.start_s * 1000;
      e.tz_offset = k.tz_offset;
      // A price of zero has to stay zero: it must not be taken for a missing price and replaced by
      // the 2000 a new event starts with.
      e.price_cents = 0;
      e.link_kind = "live";
      s.known_events["ev-1"] = e;
    });
    open(Modal::Event{c.id, "ev-1"});
    const EventForm& f = sh().event_form;
    EXPECT_EQ(f.zone_mode, k.zone_mode) << k.tz << " " << k.tz_offset;
    EXPECT_EQ(f.day_offset, k.day_offset) << k.tz << " " << k.tz_offset;
    EXPECT_EQ(f.start_minute, k.minute) << k.tz << " " << k.tz_offset;
    // The event's offset is kept in either mode, also where the form shows local time.
    EXPECT_EQ(f.zone_offset, k.tz_offset);
    EXPECT_EQ(f.price_cents, 0);
    EXPECT_TRUE(f.live);
    EXPECT_EQ(text(f.title_input), "Papo");
  }
  set_tz("UTC");
  // A new event: the defaults, the community's first voice room, and the placeholders.
  open(Modal::Event{c.id, std::nullopt});
  const EventForm& f = sh().event_form;
  EXPECT_EQ(f.price_cents, 2000);
  EXPECT_EQ(f.duration, 60);
  ASSERT_TRUE(f.room);
  EXPECT_EQ(community_of(*f.room), c.id);
  EXPECT_EQ(f.day_offset, 0);
  // 00:20 UTC gives hour 0 + 2, so minute 120. The last case left day 2 and minute 840 in the same
  // form, so this also shows that a new event starts afresh.
  EXPECT_EQ(f.start_minute, 120u);
  EXPECT_EQ(placeholder(f.title_input), "Ex.: Papo de sexta");
  // The server confirmed the new event: the form turns into its page.
  d->update([](Store& s) { s.created_event = "ev-9"; });
  with([](Shell& s, gui::Context<Shell>& cx) { s.follow_created_event(cx); });
  EXPECT_EQ(*sh().modal, Modal(Modal::Event{c.id, "ev-9"}));
  // The id is taken out of the store as it is followed, so the form turns into the event's page
  // once.
  EXPECT_FALSE(d->store().created_event);
}

// --- the switcher's list ---

TEST_F(ShellTest, SwitcherListsOfficialAndUnreadRowsThenMatches) {
  make();
  // Asks the shell for its rows at each call, so the same lambda serves before and after a change
  // of the store.
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& r : sh().switcher_items(d->app)) out.push_back(r.id);
    return out;
  };
  auto rows = ids();
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.size(), 9u);
  for (const auto& id : rows) EXPECT_TRUE(id.starts_with("tavro/")) << id;
  // A copy, because the erase below moves the elements of the vector and a reference would end up
  // on something else.
  const store::Community c = d->store().communities.back();
  const std::string unread = c.categories.front().channels.front().id;
  // Without the official community only the unread row is left.
  d->update([&](Store& s) {
    s.unread.clear();
    s.unread[unread] = 2;
    std::erase_if(s.communities, [](const store::Community& k) { return k.id == "tavro"; });
  });
  EXPECT_EQ(ids(), std::vector<std::string>{unread});

  // Folded on both sides; a community name lists its channels.
  set_text(sh().switcher_input, "SALA DE ESTAR");
  for (const auto& r : sh().switcher_items(d->app)) EXPECT_EQ(r.title, "Sala de estar");
  set_text(sh().switcher_input, c.name.substr(0, 6));
  const auto by_community = sh().switcher_items(d->app);
  ASSERT_FALSE(by_community.empty());
  for (const auto& r : by_community) EXPECT_EQ(r.community, c.id);
}

TEST_F(ShellTest, SwitcherPeopleAreListedOnceAndNeverMe) {
  make();
  d->update([](Store& s) {
    records::LiveUser a;
    // The name has an accent and the query is unaccented capitals, so the match depends on folding
    // both accents and case.
    a.id = "u-ana";
    a.name = "Zéfiro";
    s.frames.presence["u-ana"] = a;
    records::LiveUser me;
    // The user's own entry has a name that fits the query too, so only its id can keep it out of
    // the list.
    me.id = "u-demo";
    me.name = "Zefiro eu";
    s.frames.presence["u-demo"] = me;
    records::LiveUser blank;
    blank.id = "u-blank";
    s.frames.presence["u-blank"] = blank;
  });
  set_text(sh().switcher_input, "ZEFIRO");
  std::vector<std::string> people;
  for (const auto& r : sh().switcher_items(d->app))
    if (r.person) people.push_back(*r.person);
  EXPECT_EQ(std::count(people.begin(), people.end(), "u-ana"), 1);
  EXPECT_EQ(std::count(people.begin(), people.end(), "u-demo"), 0);
}

// Asked on every keystroke, the list must still follow each change of what it shows, and who
// may be written to is the account's and the conversations' to say at each call.
TEST_F(ShellTest, SwitcherRowsFollowRenamesLanguageAndWhoMayBeWritten) {
  make();
  // A copy taken before the steps: it keeps the id and name for the expected rows while the
  // store's own community is changed below.
  const store::Community c = d->store().communities.back();
  const std::string channel = c.categories.front().channels.front().id;
  // Joins id, title and subtitle into one string, so a single comparison covers the order, the
  // number and the wording of the rows.
  auto rows = [&](const std::string& query) {
    set_text(sh().switcher_input, query);
    std::vector<std::string> out;
    for (const auto& r : sh().switcher_items(d->app)) out.push_back(r.id + "|" + r.title + "|" + r.subtitle);
    return out;
  };
  using V = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void(Store&)> change;
    std::string query;
    V want;
  };
  // Each step builds on the ones before: the renamed person, the renamed channel and English all
  // stay in force, and the query "sancho" therefore meets both a channel and a person from the
  // fifth step on.
  const Step steps[] = {
      {"a person comes", [](Store& s) {
         records::LiveUser u;
         u.id = "u-q";
         u.name = "Quixote";
         s.frames.presence["u-q"] = u;
       },
       "quixote", V{"dm-u-q|Quixote|Mensagens"}},
      {"renamed", [](Store& s) { s.frames.presence["u-q"].name = "Sancho"; }, "quixote", V{}},
      {"found by the new name", [](Store&) {}, "SANCHO", V{"dm-u-q|Sancho|Mensagens"}},
      {"a channel renamed",
       [&](Store& s) {
         for (auto& k : s.communities)
           if (k.id == c.id) k.categories.front().channels.front().name = "Sancho e cia";
       },
       "sancho", V{"CH", "dm-u-q|Sancho|Mensagens"}},
      {"in English", [](Store& s) { s.english = true; }, "sancho", V{"CH", "dm-u-q|Sancho|Messages"}},
      {"a minor's account",
       [](Store& s) {
         // A minor's account takes the person's row away while the channel's stays, though neither
         // name has changed: who may be written to is decided at the call.
         s.account.account = records::Account{};
         s.account.account->minor = true;
       },
       "sancho", V{"CH"}},
      {"the person leaves", [](Store& s) { s.account.account.reset(); s.frames.presence.erase("u-q"); }, "sancho",
       V{"CH"}},
  };
  for (const Step& step : steps) {
    // The fields are written here in place of their frames: their index revisions move by hand.
    d->update([&](Store& s) {
      step.change(s);
      store::move_index_rev(s, store::IndexPart::communities);
      store::move_index_rev(s, store::IndexPart::presence);
    });
    // The channel's row is completed only now, after the change, because its subtitle depends on
    // the language and that switches midway through the steps.
    V want = step.want;
    for (auto& w : want)
      if (w == "CH") w = channel + "|Sancho e cia|" + store::builders_display_name(c.id, c.name, d->store().english);
    EXPECT_EQ(rows(step.query), want) << step.what;
  }
}

}  // namespace
}  // namespace zuna
