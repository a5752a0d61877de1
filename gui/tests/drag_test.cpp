#include <gtest/gtest.h>

#include "gui/tests/support.hpp"

namespace gui {
namespace {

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
  EXPECT_EQ(w.pixel({w.bounds_of("channels").left() + 70, 50}), rgb(0x000080).to_rgba());
  w.mouse_up(w.center_of("channels"));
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
