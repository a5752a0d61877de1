/*
 * Drives pointer drags and external file drags through a test window and checks them by an event
 * log, by pixels of the drawn frame and by the window's dragging state. The targets turn red while
 * a payload of their type is over them and write to the log when it is dropped. Handlers and test
 * body share that log, so comparing its whole contents shows what ran, in which order, and that
 * nothing else did.
 */
#include <gtest/gtest.h>

#include "gui/tests/support.hpp"

namespace gui {
namespace {

// The payload's C++ type decides which target reacts: a drag carrying a Card has to be ignored by
// a target registered for Channel.
struct Card {
  int id;
};
struct Channel {
  std::string key;
};
struct Preview {
  AnyElement render(Window&, Context<Preview>&) { return div().id("preview").size(20).bg(rgb(0x00ff00)); }
};

TEST(Drag, PayloadGoesOnlyToAMatchingTargetAfterTheThreshold) {
  TestApp t;
  std::vector<std::string> log;
  auto w = test::open_probe(t, {300, 100}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().flex_row().gap(10)
        .child(div().id("card").size(50).bg(rgb(0x222222))
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("click"); })
                   .on_drag(Card{7}, [](const Card&, Window&, App& a) { return AnyView(a.new_entity<Preview>()); }))
        .child(div().id("cards").size(80).bg(rgb(0x000080))
                   .drag_over<Card>([](StyleEdit& s) { s.bg(rgb(0xff0000)); })
                   .on_drop<Card>([&](const Card& c, Window&, App&) { log.push_back("card " + std::to_string(c.id)); }))
        .child(div().id("channels").size(80).bg(rgb(0x000080))
                   .drag_over<Channel>([](StyleEdit& s) { s.bg(rgb(0xff0000)); })
                   .on_drop<Channel>([&](const Channel&, Window&, App&) { log.push_back("channel"); }));
  });
  // A press that moves less than the threshold is a click.
  Point c = w.center_of("card");
  w.mouse_down(c);
  w.move_to(Point{c.x + 2, c.y});
  w.mouse_up(Point{c.x + 2, c.y});
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
  EXPECT_FALSE(w.window().dragging());

  // Dragged onto a target of another payload type: nothing.
  w.mouse_down(c);
  w.move_to(w.center_of("channels"));
  EXPECT_TRUE(w.window().dragging());
  EXPECT_TRUE(w.bounds("preview"));
  // The sample lies 70 px into the 80 px target, 30 px right of the pointer at its centre, so a 20
  // px preview hung from the pointer does not cover it.
  EXPECT_EQ(w.pixel({w.bounds_of("channels").left() + 70, 50}), rgb(0x000080).to_rgba());
  w.mouse_up(w.center_of("channels"));
  // Still just the earlier click: a press that became a drag must not also count as a click when
  // released.
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(w.window().dragging());
  EXPECT_FALSE(w.bounds("preview"));

  // Onto the matching target: drag-over style, then the drop.
  w.mouse_down(c);
  w.move_to(w.center_of("cards"));
  EXPECT_EQ(w.pixel({w.bounds_of("cards").left() + 70, 50}), rgb(0xff0000).to_rgba());
  w.mouse_up(w.center_of("cards"));
  EXPECT_EQ(log, (std::vector<std::string>{"click", "card 7"}));
  EXPECT_EQ(w.pixel({w.bounds_of("cards").left() + 70, 50}), rgb(0x000080).to_rgba());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Drag, ExternalFilesEnterMoveLeaveAndDrop) {
  TestApp t;
  std::vector<std::string> log;
  auto w = test::open_probe(t, {200, 100}, [&](Window&, Context<test::Probe>&) {
    return div().size_full().flex_row()
        .child(div().id("zone").size(100).bg(rgb(0x000080))
                   .drag_over<ExternalPaths>([](StyleEdit& s) { s.bg(rgb(0xff0000)); })
                   .on_drop<ExternalPaths>([&](const ExternalPaths& p, Window&, App&) {
                     log.push_back("dropped " + std::to_string(p.paths.size()) + " " + p.paths.front());
                   }));
  });
  auto sub = w.window().on_external_drag([&](const ExternalDragEvent& e, Window&, App&) {
    // Indexed by the event's kind, so the names have to stay in the order of the enumerators'
    // values.
    const char* k[] = {"enter", "move", "leave", "drop"};
    log.push_back(std::string(k[e.kind]) + " " + std::to_string(e.count));
  });
  std::vector<std::string> files{"/tmp/a.png", "/tmp/b.png"};
  auto& win = w.window();
  win.dispatch_external_drag({ExternalDragEvent::Enter, {150, 50}, 2, files});
  // The zone covers x 0 to 100, so entering at 150 misses it and this move to 50 is what turns it
  // red. The move carries a count but no paths.
  win.dispatch_external_drag({ExternalDragEvent::Move, {50, 50}, 2, {}});
  w.draw_if_needed();
  EXPECT_EQ(w.pixel({50, 50}), rgb(0xff0000).to_rgba());
  win.dispatch_external_drag({ExternalDragEvent::Leave, {}, 0, {}});
  w.draw_if_needed();
  EXPECT_EQ(w.pixel({50, 50}), rgb(0x000080).to_rgba());
  win.dispatch_external_drag({ExternalDragEvent::Enter, {50, 50}, 2, files});
  win.dispatch_external_drag({ExternalDragEvent::Drop, {50, 50}, 2, files});
  // "drop 2" comes before "dropped 2": the window's listener hears of the drop ahead of the
  // target's handler.
  EXPECT_EQ(log, (std::vector<std::string>{"enter 2", "move 2", "leave 0", "enter 2", "drop 2", "dropped 2 /tmp/a.png"}));
  EXPECT_FALSE(win.dragging());
}

}  // namespace
}  // namespace gui
