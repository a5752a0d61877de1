/*
 * Drives the ambience sliders of a voice room through a test window and checks when the edited mix
 * goes out on the link. The fixture puts the store in room c1/voz with one stored level, mar at
 * 0.3, and draws the rows. Mouse events then fill a pending mix in the voice UI state, and a
 * redraw after a quiet time turns it into a room message. That UI state outlives a fixture, so it
 * is reset both before and after a test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/state.hpp"
#include <boost/json.hpp>

namespace zuna::voice {
namespace {

using namespace std::chrono_literals;

struct MixHost {
  gui::Entity<Core> core;
  gui::AnyElement render(gui::Window&, gui::Context<MixHost>& cx) {
    return gui::div().w(400).p(10).child(ambience_rows(cx.app(), core, ticker_target(cx)));
  }
};

class Ambience : public test::CoreFixture {
 protected:
  gui::Entity<MixHost> host;
  std::optional<gui::TestWindow> w;
  Ambience() {
    reset_voice_ui();
    start();
    update([](Store& s) {
      s.voice_session = store::VoiceSession{"c1/voz"};
      s.frames.rooms["c1/voz"] = boost::json::parse(R"({"radio":{"ambient":{"mar":0.3}}})");
    });
    host = app.new_entity<MixHost>(MixHost{core});
    auto h = host;
    w = t.open_window({420, 300}, [h](gui::Window&, gui::App&) { return gui::AnyView(h); });
    w->draw();
  }
  ~Ambience() override { reset_voice_ui(); }
  // Counts over everything sent since the fixture was built, so an expected number is a running
  // total, not the messages since the last step.
  size_t room_messages() {
    size_t n = 0;
    for (const auto& m : link->sent) n += m.find("\"t\":\"room\"") != std::string::npos;
    return n;
  }
  // A move with the left button held (the test window's own moves carry no button).
  void drag_to(gui::Point p) {
    w->window().dispatch_mouse_move({p, gui::MouseButton::Left, {}});
    w->draw_if_needed();
  }
  // Copies the mix out, so the UI state is no longer borrowed when the test goes on to move the
  // mouse or draw.
  std::optional<AmbienceMix> pending() {
    return with_voice_ui([](VoiceUiState& s) {
      return s.pending_ambience_mix ? std::optional(s.pending_ambience_mix->mix) : std::nullopt;
    });
  }
};

TEST(AmbienceRounding, TwoDecimals) {
  EXPECT_FLOAT_EQ(round_volume(0.456f), 0.46f);
  EXPECT_FLOAT_EQ(round_volume(0.004f), 0.0f);
  EXPECT_FLOAT_EQ(round_volume(1.0f), 1.0f);
  // 0.125 is exact in binary, so this case fixes how a half rounds: up to 0.13, not to the even
  // 0.12.
  EXPECT_FLOAT_EQ(round_volume(0.125f), 0.13f);
}

TEST_F(Ambience, ATwoSecondDragSendsOneMixAfterTheSlidersRest) {
  auto b = w->bounds_of("amb-chuva");
  gui::Point p{b.origin.x + 2, b.center().y};
  w->move_to(p);
  w->mouse_down(p);
  ASSERT_TRUE(pending());
  for (int i = 0; i < 125; ++i) {  // 2 s of moves every 16 ms
    advance(16ms);
    // i % 50 over 60 stops at 49/60 of the width, which keeps the pointer inside the slider while
    // its value changes on every move.
    p.x = b.origin.x + 2 + float(i % 50) * b.size.width / 60;
    drag_to(p);
  }
  w->mouse_up(p);
  EXPECT_EQ(room_messages(), 0u);
  ASSERT_TRUE(pending());
  EXPECT_FLOAT_EQ(pending()->at("mar"), 0.3f);  // the whole shown mix goes along
  advance(100ms);
  w->draw_if_needed();
  EXPECT_EQ(room_messages(), 0u);
  advance(40ms);  // the 140 ms redraw after the last change
  w->draw_if_needed();
  EXPECT_EQ(room_messages(), 1u);
  EXPECT_NE(link->sent.back().find("\"mar\":"), std::string::npos);
  EXPECT_NE(link->sent.back().find("\"chuva\":"), std::string::npos);
  EXPECT_FALSE(pending());
  advance(1s);
  w->draw_if_needed();
  EXPECT_EQ(room_messages(), 1u);
}

TEST_F(Ambience, APressAtTheEdgesAndOutside) {
  auto b = w->bounds_of("amb-vento");
  w->click(gui::Point{b.origin.x, b.center().y});
  EXPECT_FLOAT_EQ(pending()->at("vento"), 0.f);
  // Just inside the right edge, so the level is checked against a lower bound and not against
  // exactly 1.
  w->click(gui::Point{b.origin.x + b.size.width - 0.01f, b.center().y});
  EXPECT_GE(pending()->at("vento"), 0.99f);
  w->draw();
  w->move_to(gui::Point{b.origin.x + b.size.width / 2, b.center().y});
  w->mouse_down(gui::Point{b.origin.x + b.size.width / 2, b.center().y});
  // A quarter of the width would give 0.25 if the move counted; 200 px below the top it must leave
  // the pressed 0.5.
  drag_to(gui::Point{b.origin.x + b.size.width / 4, b.origin.y + 200});  // outside: ignored
  EXPECT_FLOAT_EQ(pending()->at("vento"), 0.5f);
  w->mouse_up(gui::Point{b.origin.x + b.size.width / 4, b.origin.y + 200});
}

TEST_F(Ambience, APendingMixDoesNotFollowARoomSwitch) {
  auto b = w->bounds_of("amb-fogueira");
  w->click(b.center());
  ASSERT_TRUE(pending());
  // The room changes before the 140 ms wait is over. The 200 ms that follow would be enough to
  // send the mix, so zero messages and no pending mix mean it was dropped, not delayed.
  update([](Store& s) { s.voice_session = store::VoiceSession{"c2/voz"}; });
  advance(200ms);
  w->draw();
  EXPECT_EQ(room_messages(), 0u);
  EXPECT_FALSE(pending());
}

}  // namespace
}  // namespace zuna::voice
