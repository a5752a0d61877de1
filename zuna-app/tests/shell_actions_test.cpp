// The small actions of the shell-hosted pages, on a real Store in Core with a recording link
// and the app's fake clock.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <regex>

#include "app_fixture.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-app/src/anuncios/steppers.hpp"
#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/eventos/schedule.hpp"
#include "zuna-app/src/explorar/ranked.hpp"
#include "zuna-app/src/modals/privacy.hpp"
#include "zuna-app/src/mural/comments.hpp"
#include "zuna-app/src/pages/add_friend.hpp"
#include "zuna-app/src/shell/pending.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/appear.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/slider.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// The ids double as channel names and all channels go in one category, which is there even when
// the list is empty. The community is hosted and has no landing channel unless a test sets one.
store::Community community_with(std::string id, std::vector<std::string> channels) {
  store::Community c;
  c.id = std::move(id);
  c.name = "Turma";
  c.owner = "dona";
  c.hosted = true;
  store::Category cat;
  cat.id = "cat1";
  for (auto& ch : channels) cat.channels.push_back(store::Channel{.id = ch, .name = ch});
  c.categories.push_back(std::move(cat));
  return c;
}

// A view drawing what a function returns.
struct FnView {
  // The tests pass lambdas that capture locals by reference, so a window must not be drawn after
  // those locals are gone.
  std::function<gui::AnyElement(gui::Window&)> draw;
  gui::AnyElement render(gui::Window& w, gui::Context<FnView>&) { return draw(w); }
};

// Tests act on a Shell entity and then look at three records: the store, the frames in link->sent
// and the sound numbers in sounds.
struct ShellActions : test::CoreFixture {
  gui::TestWindow open(gui::Size size, std::function<gui::AnyElement(gui::Window&)> draw) {
    auto view = app.new_entity<FnView>(FnView{std::move(draw)});
    return t.open_window(size, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  }
  gui::Entity<Shell> shell;
  std::vector<uint8_t> sounds;
  // start() comes first because the Shell is built on the core. The voice popover state is reached
  // through free functions and not through the store, so it is reset here to keep one test's open
  // menu or muted members out of the next.
  void SetUp() override {
    start();
    shell = app.new_entity<Shell>(core);
    store::sfx_requests() = [this](uint8_t k) { sounds.push_back(k); };
    voice::reset_voice_ui();
  }
  // The sound hook holds a pointer to this fixture; left in place, it would be called on a
  // destroyed object.
  void TearDown() override { store::sfx_requests() = {}; }
  template <class F>
  void with_shell(F f) {
    // The pump after the update lets deferred work finish, so checks that follow see its result. A
    // test that must look before that work runs has to call shell.update itself.
    shell.update(app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
    pump();
  }
  // The reference leaves the update, so it is good for as long as the shell entity lives.
  ShellControls& controls() { return shell.update(app, [](Shell& s, auto&) -> ShellControls& { return s.controls; }); }
  // The type is searched as raw text with both of its quotes, so "room" finds frames of exactly
  // that type and not those whose type merely starts with it. The frames come back in the order
  // they were sent.
  std::vector<std::string> sent_of(std::string_view type) {
    std::vector<std::string> out;
    const std::string tag = "\"t\":\"" + std::string(type) + "\"";
    for (const auto& m : link->sent)
      if (m.find(tag) != std::string::npos) out.push_back(m);
    return out;
  }
  // Goes through the store's own handler for a closed gateway, so the state is the one a lost
  // connection leaves behind.
  void go_offline() {
    update([](Store& s) { s.on_gateway_closed(); });
  }
  // Accepts the title in either language, so the caller need not know which one the store is
  // using.
  bool told_offline() {
    for (const auto& n : store().notices.queue())
      if (n.title == "Sem conexão" || n.title == "Offline") return true;
    return false;
  }
};

// ---- switcher, column ----

TEST_F(ShellActions, SwitcherRowUnderThePointerIsTheSelection) {
  // Moving between rows can report the new row before the old one is left. The selection goes 3,
  // then 1, and the late leave of row 3 must not clear or change it.
  with_shell([](Shell& s, auto& cx) {
    shell::switcher_row_hover(s, cx, 3, true);
    shell::switcher_row_hover(s, cx, 1, true);
    shell::switcher_row_hover(s, cx, 3, false);  // leaving changes nothing
  });
  EXPECT_EQ(shell.read(app).switcher_selected, 1u);
}

TEST_F(ShellActions, SidebarHoverIsInTheRegistry) {
  with_shell([](Shell& s, auto& cx) { comunidade::sidebar_hover_listener(s, cx, true); });
  EXPECT_TRUE(ui::is_hovered("side"));
  with_shell([](Shell& s, auto& cx) { comunidade::sidebar_hover_listener(s, cx, false); });
  EXPECT_FALSE(ui::is_hovered("side"));
}

// At 1400 the column is 880 wide and starts at (1400 - 880) / 2 = 260, with 824 left inside. At
// 500 it fills the window from 0 and leaves 444. The padding takes 56 in both cases.
TEST_F(ShellActions, ConversationColumnIsAtMost880AndPadded) {
  for (float width : {1400.f, 500.f}) {
    auto win = open({width, 400}, [](gui::Window&) -> gui::AnyElement {
      return gui::div().size_full().child(
          chat::conversation_column(gui::div().id("dm-view").w_full().h(gui::px(20))));
    });
    win.draw();
    const auto col = win.bounds_of("chat-column");
    const auto inner = win.bounds_of("dm-view");
    EXPECT_FLOAT_EQ(col.size.width, std::min(width, 880.f)) << width;
    EXPECT_FLOAT_EQ(col.left(), (width - col.size.width) / 2) << width;
    EXPECT_FLOAT_EQ(inner.size.width, col.size.width - 56) << width;
  }
}

TEST_F(ShellActions, CommentEnterSendsAsTypedAndKeepsTheText) {
  gui::Entity<gui::TextInput> input;
  with_shell([&](Shell& s, auto& cx) { input = mural::comment_input(s, cx, "w1", "p1"); });
  // Asking again for the same wall and post must give the same entity; a new one at each frame
  // would lose the text being typed.
  with_shell([&](Shell& s, auto& cx) { EXPECT_EQ(mural::comment_input(s, cx, "w1", "p1").id(), input.id()); });
  EXPECT_EQ(input.read(app).placeholder(), "Escreva um comentário");
  auto enter_with = [&](std::string text) {
    input.update(app, [&](gui::TextInput& ti, auto& icx) {
      ti.set_text(text, icx);
      icx.emit(gui::TextInputEnter{});
    });
    pump();
  };
  link->sent.clear();
  enter_with("   ");
  // Both frame types are checked, so the blank text is shown to send no comment by either route.
  EXPECT_TRUE(sent_of("wall:comment").empty() && sent_of("comment:create").empty()) << link->sent.size();
  EXPECT_EQ(input.read(app).text(), "   ");
  // Counting from here makes the next check say that one Enter sends exactly one frame, whatever
  // was recorded before it.
  const size_t before = link->sent.size();
  enter_with(" oi ");
  EXPECT_EQ(link->sent.size(), before + 1);
  EXPECT_NE(link->sent.back().find("\"post\":\"p1\""), std::string::npos) << link->sent.back();
  EXPECT_EQ(input.read(app).text(), " oi ");
}

// ---- sliders ----

TEST(Slider, FractionOfAPointer) {
  // The result is (x - left) / width held to 0..1: 150 on a track from 100 with width 200 gives 50
  // / 200 = 0.25. A track of width 0 must not give a NaN or an infinity: a pointer at its left
  // edge gives 0, and one to the right gives 1.
  struct Case {
    float x, left, width, want;
  } cases[] = {
      {100, 100, 200, 0},  {300, 100, 200, 1},   {400, 100, 200, 1}, {50, 100, 200, 0},
      {150, 100, 200, 0.25f}, {100, 100, 0, 0}, {100.5f, 100, 1, 0.5f}, {101, 100, 0, 1},
      {99, 100, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(ui::slider_fraction(c.x, c.left, c.width), c.want) << c.x << " " << c.width;
}

TEST(Slider, PressAndDragReportOnlyTheLeftButtonOverTheTrack) {
  // The track covers x from 100 up to but not including 300, and y from 50 up to but not including
  // 60. The last value says that the pointer is over it.
  ui::SliderTrack track{{{100, 50}, {200, 10}}, true};
  using gui::DispatchPhase;
  EXPECT_EQ(ui::slider_press(track, {.button = gui::MouseButton::Left, .position = {150, 55}}, DispatchPhase::Bubble), 0.25f);
  EXPECT_FALSE(ui::slider_press(track, {.button = gui::MouseButton::Right, .position = {150, 55}}, DispatchPhase::Bubble));
  EXPECT_FALSE(ui::slider_press(track, {.button = gui::MouseButton::Left, .position = {150, 55}}, DispatchPhase::Capture));
  ui::SliderTrack away = track;
  // The position is still inside the bounds here, yet the press is refused: a press goes by the
  // hovered flag as well as by the place.
  away.hovered = false;
  EXPECT_FALSE(ui::slider_press(away, {.button = gui::MouseButton::Left, .position = {150, 55}}, DispatchPhase::Bubble));
  auto drag = [&](gui::Point p, std::optional<gui::MouseButton> b) {
    // A drag is checked against the bounds at each move. At x = 200 it reports (200 - 100) / 200 =
    // 0.5.
    return ui::slider_drag(track, {.position = p, .pressed_button = b}, DispatchPhase::Bubble);
  };
  EXPECT_EQ(drag({200, 55}, gui::MouseButton::Left), 0.5f);
  EXPECT_FALSE(drag({200, 55}, std::nullopt));         // hover without a button
  EXPECT_FALSE(drag({200, 49}, gui::MouseButton::Left));  // dragged up out of the track
  EXPECT_FALSE(drag({300, 55}, gui::MouseButton::Left));  // the right edge is outside
  EXPECT_FALSE(drag({200, 60}, gui::MouseButton::Left));  // so is the bottom edge
}

TEST_F(ShellActions, SliderTrackStopsThePressFromReachingTheCardBelow) {
  std::vector<float> got;
  int card_presses = 0;
  auto win = open({400, 200}, [&](gui::Window&) -> gui::AnyElement {
    // The card is the parent of the track, so a press on the track would bubble up to it and raise
    // card_presses unless the track stops it.
    return gui::AnyElement(
        gui::div()
            .id("card")
            .size_full()
            .on_any_mouse_down([&](const auto&, auto&, auto&) { ++card_presses; })
            .child(ui::slider_track("sl-u1", [&](float f, auto&, auto&) { got.push_back(f); })
                       .ml(gui::px(100))
                       .w(gui::px(200))
                       .h(gui::px(10))));
  });
  win.draw();
  const auto b = win.bounds_of("sl-u1");
  win.mouse_down({b.left() + 50, b.center().y});
  // The press is 50 into a track 200 wide, so 50 / 200 = 0.25 is reported at the press itself,
  // before any move.
  EXPECT_EQ(got, std::vector<float>{0.25f});
  EXPECT_EQ(card_presses, 0);
  // Released above the track: the move with the button held is outside it, no report.
  win.mouse_up({b.left() + 150, b.top() - 5});
  EXPECT_EQ(got.size(), 1u);
  // Released on it at three quarters: the move with the button held reports.
  win.mouse_down({b.left() + 50, b.center().y});
  win.mouse_up({b.left() + 150, b.center().y});
  // The list holds the first press, the second press and the move at 150 / 200 = 0.75. The release
  // outside the track added nothing between them.
  EXPECT_EQ(got, (std::vector<float>{0.25f, 0.25f, 0.75f}));
  win.mouse_down({b.left() + 50, b.center().y}, gui::MouseButton::Right);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(card_presses, 1);  // the right press goes on to the card
}

// ---- voice popover and volumes ----

TEST_F(ShellActions, PopoverPressOutsideClosesAndGuardsTheReopenFor300ms) {
  auto open_user = [](voice::VoiceUiState& v) { return v.participant_menu_user; };
  voice::with_voice_ui([](voice::VoiceUiState& v) { v.participant_menu_user = "ana"; });
  // Another member's listener leaves it open.
  EXPECT_FALSE(voice::dismiss_member_popover("bia", app.now()));
  // The name given must match the open menu. Each member's listener hears the same outside press,
  // and without the match one of them would close the menu of another.
  EXPECT_EQ(voice::with_voice_ui(open_user), std::optional<std::string>("ana"));
  EXPECT_TRUE(voice::dismiss_member_popover("ana", app.now()));
  EXPECT_FALSE(voice::with_voice_ui(open_user));
  // The app's clock is a fake one that stands still until it is advanced, so this is exactly the
  // time of the dismissal and the 299 and 300 ms cases are sharp.
  const Instant closed = app.now();
  struct Case {
    std::string_view user;
    std::chrono::milliseconds after;
    bool opens;
  } cases[] = {{"ana", 0ms, false}, {"ana", 299ms, false}, {"ana", 300ms, true}, {"bia", 0ms, true}};
  // The press that closes the menu may also land on the member it belongs to, and would open it
  // again at once. The guard therefore holds for the member just closed, up to but not including
  // 300 ms, while "bia" may open straight away.
  for (const auto& c : cases)
    EXPECT_EQ(voice::may_open_member_popover(c.user, closed + c.after), c.opens) << c.user << c.after.count();
  // With no menu open there is nothing to close, and the call says so by returning false.
  EXPECT_FALSE(voice::close_member_popover());
}

// The last argument is the state before the click: false puts "ana" in the set with sound 11, true
// takes her out with sound 12. The choice is local, so no "voice" frame goes out.
TEST_F(ShellActions, MuteForMeTogglesTheLocalSetAndItsSounds) {
  voice::toggle_member_mute(app, core.downgrade(), "ana", false);
  EXPECT_TRUE(voice::with_voice_ui([](voice::VoiceUiState& v) { return v.muted_for_me.contains("ana"); }));
  voice::toggle_member_mute(app, core.downgrade(), "ana", true);
  EXPECT_FALSE(voice::with_voice_ui([](voice::VoiceUiState& v) { return v.muted_for_me.contains("ana"); }));
  EXPECT_EQ(sounds, (std::vector<uint8_t>{11, 12}));
  EXPECT_TRUE(sent_of("voice").empty());
}

// Both actions lead away from the room view, so each must take the popover with it; the
// participant menu would otherwise stay set after the place or the modal has changed.
TEST_F(ShellActions, PopoverMessageAndProfileCloseIt) {
  auto open_user = [](voice::VoiceUiState& v) { return v.participant_menu_user; };
  voice::with_voice_ui([](voice::VoiceUiState& v) { v.participant_menu_user = "ana"; });
  with_shell([](Shell& s, auto& cx) { voice::message_member(s, cx, "ana"); });
  EXPECT_FALSE(voice::with_voice_ui(open_user));
  EXPECT_EQ(store().place, Place(place::Dm{"ana"}));
  auto win = open({200, 200}, [](gui::Window&) { return gui::AnyElement(gui::div()); });
  voice::with_voice_ui([](voice::VoiceUiState& v) { v.participant_menu_user = "bia"; });
  with_shell([&](Shell& s, auto& cx) { voice::show_member_profile(s, win.window(), cx, "bia"); });
  EXPECT_FALSE(voice::with_voice_ui(open_user));
  EXPECT_EQ(shell.read(app).modal, Modal{Modal::Profile{"bia"}});
}

TEST_F(ShellActions, VolumeSlidersClampAndSaveOnce) {
  // The slider's fraction is first held to 0..1, then scaled by 2 for a member and by 1.5 for a
  // stream. So 0.5 gives 1.0 and 0.75, while -1 and 2 end at the two limits.
  struct Case {
    float f, member, stream;
  } cases[] = {{0, 0, 0}, {0.5f, 1.0f, 0.75f}, {1, 2.0f, 1.5f}, {-1, 0, 0}, {2, 2.0f, 1.5f}};
  for (const auto& c : cases) {
    update([&](Store& s) {
      voice::set_member_volume(s, "ana", c.f);
      voice::set_stream_volume(s, "ana", c.f);
    });
    EXPECT_FLOAT_EQ(store().prefs.volumes.at("ana"), c.member) << c.f;
    EXPECT_FLOAT_EQ(store().prefs.stream_volumes.at("ana"), c.stream) << c.f;
  }
  // The music slider moves the engine's level and leaves the voice gains alone.
  update([](Store& s) { voice::set_music_volume(s, 0.3f); voice::set_ambience_volume(s, 1.4f); });
  EXPECT_FLOAT_EQ(store().engine().shared()->music.lock()->music_level, 0.3f);
  // The ambience was set to 1.4 and is held to 1.0. The member's gain checked next is still 2.0
  // from the last case of the loop.
  EXPECT_FLOAT_EQ(store().engine().shared()->music.lock()->ambient_level, 1.0f);
  EXPECT_FLOAT_EQ(store().prefs.volumes.at("ana"), 2.0f);
  update([](Store& s) { settings::set_effects_volume(s, 0.25f); });
  EXPECT_FLOAT_EQ(store().engine().shared()->sfx_volume.load(), 0.25f);
  // A drag without a pause is saved once, after it rests for more than 400 ms.
  advance(1000ms);
  // The volume changes above have left a save waiting. The second that has just passed lets it
  // finish, so it is not counted with the drag.
  const uint64_t saves = store().prefs_save.generation;
  // The moves come 100 ms apart, so the wait of 400 ms starts again at each one and the save count
  // stays the same through two whole seconds of dragging.
  for (int i = 0; i < 20; ++i) {
    update([&](Store& s) { voice::set_member_volume(s, "ana", i / 20.0f); });
    advance(100ms);
  }
  EXPECT_EQ(store().prefs_save.generation, saves);
  // The loop has already waited 100 ms after its last move, so this makes 600 ms of rest, beyond
  // the 400 needed.
  advance(500ms);
  EXPECT_EQ(store().prefs_save.generation, saves + 1);
  // An empty changed_at means that no change is waiting, so the one save covered the whole drag.
  EXPECT_FALSE(store().prefs_save.changed_at);
}

TEST_F(ShellActions, AmbienceIsSentOnceAfterItSettles) {
  update([](Store& s) { s.voice_session = store::VoiceSession{.channel = "c1/voz"}; });
  link->sent.clear();
  const std::map<std::string, float> layers{{"chuva", 0.2f}, {"vento", 0.5f}};
  int redraws = 0;
  // The comma expression counts the redraw and then returns true.
  const voice::TickerTarget view = [&](gui::App&, bool) { return ++redraws, true; };
  // Each move restarts the wait: the checks come 50 ms after a move, too early to send, so none of
  // the values on the way reaches the room.
  for (float f : {0.3f, 0.55f, 0.7f, 0.804f}) {
    voice::set_ambience_layer_volume(app, core, view, "chuva", f, layers);
    advance(50ms);
    update([&](Store& s) { EXPECT_FALSE(voice::send_settled_ambience(s, app.now())); });
  }
  EXPECT_EQ(redraws, 4);
  // The last pass of the loop has already let 50 ms go by, and 50 + 70 = 120. The limit itself
  // does not count as settled, so one more millisecond is needed.
  advance(70ms);  // 120 ms since the last move: not yet more than 120
  update([&](Store& s) { EXPECT_FALSE(voice::send_settled_ambience(s, app.now())); });
  advance(1ms);
  update([&](Store& s) { EXPECT_TRUE(voice::send_settled_ambience(s, app.now())); });
  // Sending uses up the waiting change, so asking again at the same instant sends nothing.
  update([&](Store& s) { EXPECT_FALSE(voice::send_settled_ambience(s, app.now())); });
  const auto rooms = sent_of("room");
  ASSERT_EQ(rooms.size(), 1u);
  const auto v = boost::json::parse(rooms[0]);
  // The level goes out with two decimals, 0.804 as 0.80. "vento" was not moved but travels along
  // with its 0.50, since the frame carries all the layers.
  EXPECT_NEAR(v.at("ambient").at("chuva").to_number<double>(), 0.80, 1e-6);
  EXPECT_NEAR(v.at("ambient").at("vento").to_number<double>(), 0.50, 1e-6);
  // "Turn off": the radio and every layer stop for the room.
  link->sent.clear();
  update([](Store& s) { voice::turn_off_room_sound(s); });
  const auto off = sent_of("room");
  // Two frames go out, in order, and the second one empties the layers. Code that waits for a
  // single frame would miss it.
  ASSERT_EQ(off.size(), 2u);
  EXPECT_NE(off[1].find("\"ambient\":{}"), std::string::npos) << off[1];
  const auto screens = voice::list_screens();
  ASSERT_TRUE(screens);
  ASSERT_EQ(screens->size(), 1u);
  EXPECT_EQ((*screens)[0].id, "portal");
}

TEST_F(ShellActions, ScreenMotionChoice) {
  update([](Store& s) { voice::set_screen_motion(s, true); });
  update([](Store& s) { voice::set_screen_motion(s, true); });
  EXPECT_TRUE(store().prefs.screen_motion);
  // Choosing what is already chosen keeps the value and still plays the sound, so a click is
  // answered even when nothing changes.
  EXPECT_EQ(sounds, (std::vector<uint8_t>{3, 3}));
}

// ---- community settings choices ----

TEST_F(ShellActions, SettingsTabEmptiesTheDeleteConfirmation) {
  with_shell([](Shell& s, auto& cx) {
    // The input is normally made elsewhere, so the test makes its own. The word "template" is
    // needed because the type of cx is deduced in this lambda.
    s.controls.delete_confirmation = cx.template new_entity<gui::TextInput>();
    s.controls.delete_confirmation->update(cx.app(), [](gui::TextInput& t, auto& icx) { t.set_text("Turma", icx); });
    comunidade::select_settings_tab(s, cx, comunidade::kDeleteTab);
  });
  // The community's name must be typed afresh after a change of tab; a text left over from before
  // would already satisfy the confirmation.
  EXPECT_EQ(controls().delete_confirmation->read(app).text(), "");
  with_shell([](Shell& s, auto& cx) {
    s.controls.delete_confirmation->update(cx.app(), [](gui::TextInput& t, auto& icx) { t.set_text("Turma", icx); });
    comunidade::select_settings_tab(s, cx, 2);
    comunidade::select_settings_tab(s, cx, 2);  // the tab already shown still counts
  });
  EXPECT_EQ(controls().settings_tab, 2);
  EXPECT_EQ(controls().delete_confirmation->read(app).text(), "");
  // Three calls, three sounds: the repeated choice of tab 2 plays one too.
  EXPECT_EQ(sounds, (std::vector<uint8_t>{3, 3, 3}));
}

TEST_F(ShellActions, SettingsChoicesSendOneKeyPatches) {
  // The calls below name no community. The open modal is what ties them to "c1".
  with_shell([](Shell& s, auto&) { s.modal = Modal::ManageCommunity{"c1"}; });
  link->sent.clear();
  with_shell([](Shell& s, auto& cx) {
    // The last argument says that the choice is disabled. The same value picked twice is sent
    // twice, with no comparison against what is stored.
    comunidade::set_visibility(s, cx, false, false);
    comunidade::set_visibility(s, cx, false, false);
    comunidade::set_visibility(s, cx, true, true);  // disabled: silent
    comunidade::pick_channel_setting(s, cx, "rulesChannel", std::nullopt, false);
    comunidade::pick_channel_setting(s, cx, "landing", "c1/geral", false);
    comunidade::pick_channel_setting(s, cx, "landing", "c1/x", true);
  });
  const auto sent = sent_of("community:update");
  // Of the six calls two are disabled, which leaves four frames, and the sounds below match them
  // one to one.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_NE(sent[0].find(R"("patch":{"public":false})"), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1], sent[0]);
  // No channel is sent as an explicit null. If the key were left out, the patch would say nothing
  // about the rules channel and the old one would stay.
  EXPECT_NE(sent[2].find(R"("patch":{"rulesChannel":null})"), std::string::npos) << sent[2];
  EXPECT_NE(sent[3].find(R"("patch":{"landing":"c1/geral"})"), std::string::npos) << sent[3];
  EXPECT_EQ(sounds, (std::vector<uint8_t>{18, 18, 18, 18}));
  EXPECT_TRUE(shell.read(app).saved_flash_at);

  // Invite choices and the new channel kind stay on the shell.
  link->sent.clear();
  with_shell([](Shell& s, auto& cx) {
    // The first number picks the row: 0 is the expiry and 1 the number of uses. The second pick in
    // row 0 replaces the first, so the expiry ends at 0.
    comunidade::pick_invite_option(s, cx, 0, 604800);
    comunidade::pick_invite_option(s, cx, 0, 0);
    comunidade::pick_invite_option(s, cx, 1, 25);
    comunidade::pick_new_channel_kind(s, cx, 1);
  });
  EXPECT_EQ(shell.read(app).community_settings.new_invite_expiry, 0u);
  EXPECT_EQ(shell.read(app).community_settings.new_invite_uses, 25u);
  EXPECT_TRUE(shell.read(app).new_channel_voice);
  // These choices are held on the shell until something is created, so none of them may send a
  // frame by itself.
  EXPECT_TRUE(link->sent.empty());
  // The voice kind then "create" makes a voice channel.
  with_shell([](Shell& s, auto& cx) {
    s.new_channel_name_input = cx.template new_entity<gui::TextInput>();
    s.new_channel_name_input.update(cx.app(), [](gui::TextInput& t, auto& icx) { t.set_text("Sala", icx); });
    comunidade::create_channel_from_modal(s, cx.app());
  });
  ASSERT_EQ(sent_of("channel:create").size(), 1u);
  EXPECT_NE(sent_of("channel:create")[0].find(R"("kind":"voice")"), std::string::npos);
}

// The sound and the "saved" flash belong to a change that was really sent. Without a connection
// both must stay away and a notice takes their place, or the user would believe the setting was
// stored.
TEST_F(ShellActions, SettingsChangeOfflineSendsNothingAndSaysSo) {
  go_offline();
  link->sent.clear();
  with_shell([](Shell& s, auto& cx) {
    s.modal = Modal::ManageCommunity{"c1"};
    comunidade::set_visibility(s, cx, true, false);
  });
  EXPECT_TRUE(link->sent.empty());
  EXPECT_TRUE(sounds.empty());
  EXPECT_FALSE(shell.read(app).saved_flash_at);
  EXPECT_TRUE(told_offline());
}

// ---- ads steppers ----

TEST(AdsSchedule, StepperRules) {
  using anuncios::ScheduleRow;
  // A start stops at 30 with explore on and at 365 with it off; days stay within 1..90. The end
  // keeps between the start, or 0 if that is later, and the start plus 89. Moving the start to 9
  // therefore pulls an end of 99 to 98, and moving it to 11 lifts an end of 5 to 11. With a start
  // of -100 the range would run from 0 to -11, so the end is not touched.
  struct Case {
    bool explore;
    int64_t start, days, end;
    ScheduleRow row;
    int step, times;
    int64_t want_start, want_days, want_end;
  } cases[] = {
      {true, 0, 7, 0, ScheduleRow::start, +1, 40, 30, 7, 0},
      {true, 1, 1, 0, ScheduleRow::days, -1, 1, 1, 1, 0},
      {true, 0, 89, 0, ScheduleRow::days, +1, 5, 0, 90, 0},
      {true, -3, 7, 0, ScheduleRow::start, -1, 1, -3, 7, 0},  // an old start never goes further back
      {false, 10, 7, 95, ScheduleRow::start, +1, 1, 11, 7, 95},
      {false, 10, 7, 5, ScheduleRow::start, +1, 1, 11, 7, 11},
      {false, 10, 7, 99, ScheduleRow::start, -1, 1, 9, 7, 98},
      {false, 365, 7, 400, ScheduleRow::start, +1, 1, 365, 7, 400},
      {false, 10, 7, 99, ScheduleRow::end, +1, 1, 10, 7, 99},
      {false, 10, 7, 10, ScheduleRow::end, -1, 1, 10, 7, 10},
      {false, -5, 7, 3, ScheduleRow::end, -1, 5, -5, 7, 0},
      {false, -100, 7, -20, ScheduleRow::end, +1, 1, -100, 7, -20},  // empty range: left as is
      {false, -100, 7, -20, ScheduleRow::end, -1, 1, -100, 7, -20},
  };
  for (const auto& c : cases) {
    anuncios::AdDraft f;
    f.paid = c.explore;
    f.startDay = c.start;
    f.days = c.days;
    f.endDay = c.end;
    // The steps are made one by one as clicks would be, so a case with more steps than room shows
    // that the value stops at its limit and stays there.
    for (int i = 0; i < c.times; ++i) anuncios::adjust_schedule(f, c.row, c.step);
    EXPECT_EQ(f.startDay, c.want_start) << c.start << "/" << c.end;
    EXPECT_EQ(f.days, c.want_days) << c.days;
    EXPECT_EQ(f.endDay, c.want_end) << c.start << "/" << c.end;
  }
}

TEST_F(ShellActions, AdsStepperClearsTheErrorAndCampaignActionsSend) {
  update([](Store& s) { s.ad_error = "unavailable"; });
  with_shell([](Shell& s, auto& cx) { anuncios::step_schedule(s, cx, anuncios::ScheduleRow::days, +1); });
  EXPECT_FALSE(store().ad_error);
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
  // A new draft has 7 days, so one step up gives 8.
  EXPECT_EQ(shell.read(app).ads_editor.draft.days, 8);
  with_shell([](Shell& s, auto& cx) {
    s.ads_editor.campaign_id = "ad1";
    anuncios::campaign_action(s, cx, "pause", "ad1");
  });
  // Pausing leaves the campaign open in the editor. Ending it clears the id, so the editor no
  // longer points at a campaign that is over.
  EXPECT_EQ(shell.read(app).ads_editor.campaign_id, "ad1");
  with_shell([](Shell& s, auto& cx) { anuncios::campaign_action(s, cx, "end", "ad1"); });
  EXPECT_FALSE(shell.read(app).ads_editor.campaign_id);
  ASSERT_EQ(sent_of("ad:pause").size(), 1u);
  ASSERT_EQ(sent_of("ad:end").size(), 1u);
  EXPECT_NE(sent_of("ad:end")[0].find("\"id\":\"ad1\""), std::string::npos);
}

// ---- privacy ----

struct Privacy : ShellActions {
  // The raw JSON and the record built from it are both set, because the settings code needs the
  // two to agree. "show_call" is listed as locked for the tests below, and the sent list is
  // cleared so that it holds just what a test causes.
  void SetUp() override {
    ShellActions::SetUp();
    update([](Store& s) {
      s.account.account_value = boost::json::parse(
          R"({"id":"a1","state":"ok","settings":{"blur_strangers":false,"dm_from":"confiaveis"},"locked":["show_call"]})");
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
    link->sent.clear();
  }
};

// The new value comes from the store at the moment of the click, not from what was last drawn. Two
// clicks give false, true, false; working from the drawn value would send true both times.
TEST_F(Privacy, SwitchFlipsTheStoredValueAtClickTime) {
  ASSERT_TRUE(store().account.account);
  update([](Store& s) { EXPECT_TRUE(modals::toggle_account_setting(s, "blur_strangers")); });
  EXPECT_TRUE(modals::account_setting_on(store(), "blur_strangers"));
  ASSERT_EQ(sent_of("account.settings").size(), 1u);
  EXPECT_NE(sent_of("account.settings")[0].find("\"blur_strangers\":true"), std::string::npos) << sent_of("account.settings")[0];
  // A second click before any frame: back to off, not true twice.
  update([](Store& s) { modals::toggle_account_setting(s, "blur_strangers"); });
  EXPECT_FALSE(modals::account_setting_on(store(), "blur_strangers"));
  EXPECT_NE(sent_of("account.settings")[1].find("\"blur_strangers\":false"), std::string::npos);
}

TEST_F(Privacy, ChoicesLockedKeysAndOffline) {
  EXPECT_EQ(modals::privacy_choice_label(modals::account_choice(store(), "dm_from"), false),
            "Amigos e comunidades privadas pequenas");
  // A value that the labels do not know falls back to the "Friends only" text instead of showing
  // an empty label.
  EXPECT_EQ(modals::privacy_choice_label("outro", true), "Friends only");
  update([](Store& s) { EXPECT_TRUE(modals::choose_account_setting(s, "dm_from", "todos")); });
  EXPECT_EQ(modals::account_choice(store(), "dm_from"), "todos");
  EXPECT_NE(sent_of("account.settings").back().find("\"dm_from\":\"todos\""), std::string::npos);
  link->sent.clear();
  // A locked key is refused before anything is sent, and the return value tells the caller.
  update([](Store& s) { EXPECT_FALSE(modals::toggle_account_setting(s, "show_call")); });
  EXPECT_TRUE(link->sent.empty());
  go_offline();
  update([](Store& s) { EXPECT_FALSE(modals::choose_account_setting(s, "dm_from", "amigos")); });
  EXPECT_EQ(modals::account_choice(store(), "dm_from"), "todos");
  EXPECT_TRUE(told_offline());
}

// ---- event form, rankings, room app, add friend ----

TEST(EventSchedule, StepperRules) {
  using eventos::ScheduleStep;
  // Time moves in steps of 15 minutes, so the last one of a day is 24 * 60 - 15 = 1425. Going back
  // from minute 0 moves to the day before, but on day 0 the day stays and just the time wraps. A
  // time step from the end of day 365 gives day 366, and a day step then brings it back to 365.
  struct Case {
    int64_t day, minute;
    ScheduleStep step;
    int64_t want_day, want_minute;
  } cases[] = {
      {0, 0, ScheduleStep::time_previous, 0, 1425},
      {3, 0, ScheduleStep::time_previous, 2, 1425},
      {365, 1425, ScheduleStep::time_next, 366, 0},
      {366, 0, ScheduleStep::day_next, 365, 0},
      {365, 600, ScheduleStep::day_next, 365, 600},
      {0, 600, ScheduleStep::day_previous, 0, 600},
      {5, 600, ScheduleStep::time_next, 5, 615},
  };
  for (const auto& c : cases) {
    int64_t day = c.day, minute = c.minute;
    eventos::adjust_event_schedule(day, minute, c.step);
    EXPECT_EQ(day, c.want_day) << c.day << " " << c.minute;
    EXPECT_EQ(minute, c.want_minute) << c.day << " " << c.minute;
  }
}

// The step also clears the message and plays its sound when the day offset ends at 0, the lowest
// day.
TEST_F(ShellActions, EventStepperClearsTheFormMessage) {
  with_shell([](Shell& s, auto& cx) {
    s.controls.event_form_error = "x";
    eventos::step_schedule(s, cx, eventos::ScheduleStep::day_previous);
  });
  EXPECT_FALSE(controls().event_form_error);
  EXPECT_EQ(shell.read(app).event_form.day_offset, 0);
  EXPECT_EQ(sounds, std::vector<uint8_t>{3});
}

TEST_F(ShellActions, RankedCommunityOpensMineOrExplore) {
  update([](Store& s) { s.communities.push_back(community_with("c1", {"c1/geral", "c1/voz"})); });
  update([](Store& s) { explorar::open_ranked_community(s, "c1"); });
  // The feed's id is built from the community's id. A community that the store does not hold, such
  // as "c9", leads to the Explore page instead.
  EXPECT_EQ(store().place, Place(place::Channel{"c1", "c1/~feed"}));  // hosted, no landing: its feed
  update([](Store& s) { explorar::open_ranked_community(s, "c9"); });
  EXPECT_EQ(store().place, Place(place::Explore{}));
}

TEST(AddFriend, RowUsername) {
  // Leading "@" signs are stripped, then the rest must be a whole valid username of at least two
  // characters. Nothing else is repaired: a leading space or an accent gives no name, and so no
  // row to click.
  struct Case {
    std::string_view typed;
    std::optional<std::string> want;
  } cases[] = {
      {"@@ana.b", "ana.b"}, {"@a", std::nullopt}, {"ana_b", "ana_b"}, {"ab", "ab"},
      {"a b", std::nullopt}, {"joão", std::nullopt}, {"@@", std::nullopt}, {" ana", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::add_friend_username(c.typed), c.want) << c.typed;
}

TEST_F(ShellActions, AddFriendSendsTheDrawnNameAndEmptiesTheInput) {
  auto input = app.new_entity<gui::TextInput>();
  input.update(app, [](gui::TextInput& t, auto& cx) { t.set_text("@@ana.b", cx); });
  // The name is worked out once and handed to the action, so the request carries what the row
  // showed even if the input changes in between.
  const auto name = pages::add_friend_username(input.read(app).text());
  ASSERT_TRUE(name);
  EXPECT_TRUE(pages::add_friend_from_search(app, core, *name, input));
  pump();
  const auto sent = sent_of("friend.request");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("\"username\":\"ana.b\""), std::string::npos) << sent[0];
  EXPECT_EQ(input.read(app).text(), "");
  // Offline: nothing sent, the text stays, the user is told.
  go_offline();
  input.update(app, [](gui::TextInput& t, auto& cx) { t.set_text("bia", cx); });
  EXPECT_FALSE(pages::add_friend_from_search(app, core, "bia", input));
  // The input is emptied after a request that went out. Keeping the text offline lets the user try
  // again without typing it.
  EXPECT_EQ(input.read(app).text(), "bia");
  EXPECT_EQ(sent_of("friend.request").size(), 1u);
  EXPECT_TRUE(told_offline());
}

// ---- dialogs ----

TEST_F(ShellActions, ClickOutsideClosesOnlyTheVerifyPromptAndAnEmptyReport) {
  // The three dialogs are open together, so closing one by its id also shows that the others are
  // left alone.
  auto begin_report = [&] {
    update([](Store& s) {
      s.account.report = account::PendingReport{};
      s.account.report->target = {"user", "u9", std::nullopt, "Bia"};
      s.account.report->reference = "r1";
      s.invite_preview = InvitePreview{"ABC234", std::nullopt};
    });
  };
  begin_report();
  update([](Store& s) {
    s.account.verify_prompt_requested = true;
    s.account.verification_state = "failed";
  });
  with_shell([](Shell& s, auto& cx) {
    // The last three entries are a shortened id, a lengthened id and an empty one: an id must
    // match exactly, so a comparison by prefix would fail here.
    for (std::string_view id : {"invite-dialog", "notice-dialog", "code-share-dialog", "verify-dialo",
                                "verify-dialogs", ""})
      shell::close_dialog_by_id(s, cx, id);
  });
  EXPECT_TRUE(store().account.verify_prompt_requested);
  EXPECT_TRUE(store().account.report);
  EXPECT_TRUE(store().invite_preview);
  with_shell([](Shell& s, auto& cx) { shell::close_dialog_by_id(s, cx, "verify-dialog"); });
  EXPECT_FALSE(store().account.verify_prompt_requested);
  // The "failed" state goes with the prompt; if it stayed, the next prompt would open on an old
  // failure.
  EXPECT_FALSE(store().account.verification_state);

  // A report with written details survives a stray click; its close button discards it.
  with_shell([](Shell& s, auto& cx) {
    s.account_forms.report_details_input = cx.template new_entity<gui::TextInput>();
    s.account_forms.report_details_input.update(cx.app(), [](gui::TextInput& t, auto& icx) { t.set_text("me xingou", icx); });
    shell::close_dialog_by_id(s, cx, "report-dialog");
  });
  EXPECT_TRUE(store().account.report);
  // The close button asks for the report to go, so written details do not hold it back as they do
  // for a click outside.
  with_shell([](Shell& s, auto& cx) { shell::cancel_report(s, cx); });
  EXPECT_FALSE(store().account.report);
  begin_report();
  with_shell([](Shell& s, auto& cx) {
    // Spaces alone count as no details, so this report closes like an empty one.
    s.account_forms.report_details_input.update(cx.app(), [](gui::TextInput& t, auto& icx) { t.set_text("  ", icx); });
    shell::close_dialog_by_id(s, cx, "report-dialog");
  });
  EXPECT_FALSE(store().account.report);
  link->sent.clear();
  with_shell([](Shell& s, auto& cx) { shell::dismiss_invite(s, cx); });
  EXPECT_FALSE(store().invite_preview);
  // Dismissing the invite is a local matter and sends no frame.
  EXPECT_TRUE(link->sent.empty());
}

TEST_F(ShellActions, NoticeAckNeedsAConnection) {
  // Both notices carry the id "n1", so one acknowledgement must remove the two of them and still
  // send a single frame.
  auto add_notice = [&] {
    update([](Store& s) {
      s.frames.mod_notices.push_back(boost::json::parse(R"({"id":"n1","text":"a"})"));
      s.frames.mod_notices.push_back(boost::json::parse(R"({"id":"n1","text":"b"})"));
    });
  };
  add_notice();
  go_offline();
  with_shell([](Shell& s, auto& cx) { EXPECT_FALSE(shell::ack_notice_action(s, cx, "n1")); });
  // Nothing can be acknowledged offline, so the notices stay. Dropping them here would hide them
  // without the server knowing that they were read.
  EXPECT_EQ(store().frames.mod_notices.size(), 2u);
  EXPECT_TRUE(told_offline());
  // The state is set directly, with no new handshake, which is enough for the action to see a
  // connection.
  update([](Store& s) { s.gateway_state = GatewayState::ready; });
  link->sent.clear();
  with_shell([](Shell& s, auto& cx) { EXPECT_TRUE(shell::ack_notice_action(s, cx, "n1")); });
  EXPECT_TRUE(store().frames.mod_notices.empty());
  ASSERT_EQ(sent_of("notice.ack").size(), 1u);
}

// ---- welcome, role chips, member windows ----

TEST_F(ShellActions, FinishWelcome) {
  auto c = community_with("c1", {"c1/geral", "c1/regras"});
  // The landing names a channel that is not in the community, so the target falls back to the
  // first channel. With no channels at all there is no target.
  c.landing = "c1/sumiu";
  EXPECT_EQ(comunidade::welcome_target(c), "c1/geral");
  c.landing = "c1/regras";
  EXPECT_EQ(comunidade::welcome_target(c), "c1/regras");
  EXPECT_FALSE(comunidade::welcome_target(community_with("c2", {})));
  update([&](Store& s) {
    s.communities.push_back(c);
    comunidade::finish_welcome(s, "c1", std::string("c1/regras"));
  });
  EXPECT_TRUE(store().prefs.welcomed.contains("c1"));
  // A set changed_at means that a save is waiting. The second that passes below lets it finish, so
  // finding it empty later proves that the repeated welcome changed no preference.
  EXPECT_TRUE(store().prefs_save.changed_at);
  EXPECT_EQ(store().place, Place(place::Channel{"c1", "c1/regras"}));
  // Already welcomed: no prefs change; no channel: nothing opened, still the sound.
  advance(1000ms);
  update([](Store& s) { comunidade::finish_welcome(s, "c1", std::nullopt); });
  EXPECT_FALSE(store().prefs_save.changed_at);
  EXPECT_EQ(store().place, Place(place::Channel{"c1", "c1/regras"}));
  EXPECT_EQ(sounds, (std::vector<uint8_t>{3, 3}));
}

TEST_F(ShellActions, RoleChipColours) {
  update([](Store& s) {
    auto a = community_with("c1", {});
    a.accent = "coral";
    s.communities.push_back(a);
    s.communities.push_back(community_with("c2", {}));
  });
  using community::RoleChip;
  // The admin chip takes the community's accent, coral for "c1". Without an accent, or for a
  // community that the store does not hold, it uses the default colour. The moderator chip in "c1"
  // keeps its own grey in spite of the accent, and a plain member has no chip.
  struct Case {
    std::string_view community, role;
    std::optional<RoleChip> want;
  } cases[] = {
      {"c2", "owner", RoleChip{"Dono", 0xDBFF5A, true}},
      {"c1", "admin", RoleChip{"Admin", 0xFF8B6B}},
      {"c2", "admin", RoleChip{"Admin", 0xDBFF5A}},
      {"c9", "admin", RoleChip{"Admin", 0xDBFF5A}},
      {"c1", "mod", RoleChip{"Moderador", 0xA8A6A0}},
      {"c1", "member", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(community::member_role_chip(store(), c.community, c.role), c.want) << c.community << " " << c.role;
}

TEST(MembersWindow, FiftyEachSide) {
  // The window is first - 50 to last + 50, so 230 and 260 give 180 and 310. The numbers are
  // unsigned: 10 - 50 must stop at 0, as a plain subtraction would wrap to a huge start.
  struct Case {
    uint64_t first, last, from, to;
  } cases[] = {{10, 30, 0, 80}, {230, 260, 180, 310}, {50, 60, 0, 110}, {0, 0, 0, 50}};
  for (const auto& c : cases)
    EXPECT_EQ(community::members_window(c.first, c.last), std::pair(c.from, c.to)) << c.first;
}

TEST_F(ShellActions, MemberWindowIsAskedAfterTheUpdateAndDroppedWithTheShell) {
  int asked = 0;
  link->sent.clear();
  // shell.update is called directly because with_shell pumps at its end, and the count has to be
  // taken before the deferred request runs.
  shell.update(app, [&](Shell&, gui::Context<Shell>& cx) {
    community::load_members_window(cx.app(), cx.weak_entity(), "c1", 230, 260);
    asked = static_cast<int>(link->sent.size());
  });
  EXPECT_EQ(asked, 0);  // not inside the render's update
  pump();
  ASSERT_EQ(sent_of("members:page").size(), 1u) << link->sent.size();
  link->sent.clear();
  shell.update(app, [&](Shell&, gui::Context<Shell>& cx) {
    community::load_members_window(cx.app(), cx.weak_entity(), "c1", 900, 950);
  });
  // The last strong handle goes before the pump. The waiting request holds a weak one, finds no
  // shell and sends nothing.
  shell = {};
  pump();
  EXPECT_TRUE(link->sent.empty());
}

// ---- first appearance, stagger, easing ----

TEST_F(ShellActions, FirstAppearanceIsFreshOnceAndAgainAfterAnAbsence) {
  bool show_form = true;
  std::string frames;  // per frame: both fresh "T", neither "F", form hidden "H"
  auto win = open({200, 100}, [&](gui::Window& w) -> gui::AnyElement {
    if (!show_form) {
      frames += 'H';
      return gui::div();
    }
    const bool a = ui::first_appearance("focus-code", w);
    const bool b = ui::first_appearance("cs-newcat", w);
    // A "?" means that the two keys disagree in one frame, and it makes the pattern below fail.
    frames += a && b ? 'T' : !a && !b ? 'F' : '?';
    return gui::div();
  });
  for (bool shown : {true, true, true, false, true, true}) {
    show_form = shown;
    win.draw();
  }
  // One T for each appearance, then F while the form stays, and a new T after the hidden stretch.
  // The "+" allows for a draw that renders the view more than once.
  EXPECT_TRUE(std::regex_match(frames, std::regex("TF+H+TF+"))) << frames;
}

// Input outside 0..1 is held to the ends, as -3 shows. Inside, the returned function gives the
// same value as calling ease_cubic_bezier directly.
TEST(BezierEasing, EndsAreFixedForAnyCurve) {
  for (ui::CubicBezier c : {ui::CubicBezier{0.7f, 0.1f, 0.2f, 0.9f}, ui::kStandardCurve}) {
    auto ease = ui::bezier_easing(c);
    EXPECT_FLOAT_EQ(ease(0), 0);
    EXPECT_FLOAT_EQ(ease(1), 1);
    EXPECT_FLOAT_EQ(ease(-3), 0);
    EXPECT_FLOAT_EQ(ease(0.4f), ui::ease_cubic_bezier(c, 0.4f));
  }
}

}  // namespace
}  // namespace zuna

namespace zuna {
namespace {

TEST_F(ShellActions, PendingRequestsAreServedOnce) {
  using shell::Serve;
  using shell::Served;
  EXPECT_EQ(shell::route_view_request({"profile", "u1"}), (Served{Serve::profile, "u1"}));
  EXPECT_EQ(shell::route_view_request({"community", "c9"}), (Served{Serve::community_preview, "c9"}));
  EXPECT_EQ(shell::route_view_request({"project", "p1"}), (Served{Serve::project, "p1"}));
  // A kind without a modal of its own gives an empty Served, so the caller opens nothing for it.
  EXPECT_EQ(shell::route_view_request({"url", "https://tavrofanu.com.br/x"}), Served{});

  // Each request opens its modal once: taken, it is not served again.
  auto win = open({200, 200}, [](gui::Window&) { return gui::AnyElement(gui::div()); });
  const std::pair<store::ViewRequest, Modal> cases[] = {
      {{"profile", "u1"}, Modal{Modal::Profile{"u1"}}},
      {{"community", "c9"}, Modal{Modal::CommunityPreview{"c9"}}},
      {{"project", "p1"}, Modal{Modal::Project{"p1"}}},
  };
  for (const auto& [request, modal] : cases) {
    update([&](Store& s) { s.view_request = request; });
    with_shell([&](Shell& s, auto& cx) { shell::serve_pending_requests(s, win.window(), cx); });
    EXPECT_EQ(shell.read(app).modal, modal) << request.kind;
    // The request is taken out of the store as it is served. If it stayed, the call after
    // close_modal would open the same modal again and the user could not get rid of it.
    EXPECT_FALSE(store().view_request);
    with_shell([&](Shell& s, auto& cx) {
      s.close_modal(cx);
      shell::serve_pending_requests(s, win.window(), cx);
    });
    EXPECT_FALSE(shell.read(app).modal) << request.kind;
  }
}

}  // namespace
}  // namespace zuna
