// The framing editor on the offscreen window, by its element ids, over a real store.
#include <gtest/gtest.h>

#include "zuna-app/src/enquadrar/editor.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::enquadrar {
namespace {

// A root view that hands its rendering to `fn`, so the fixture can build the elements in a lambda
// that reads its own members.
struct Host {
  std::function<gui::AnyElement(gui::Window&, gui::Context<Host>&)> fn;
  gui::AnyElement render(gui::Window& w, gui::Context<Host>& cx) { return fn(w, cx); }
};

TEST(FramingEditorParts, KeysLabelsAndSizes) {
  // A plain arrow moves by 0.02 and one with shift by 0.1, held within range: 0.95 + 0.1 stops at
  // 1. Left raises x and down lowers y. Zoom stays between 1 and 4, so "-" at 1 and "=" at 4 give
  // back the same framing.
  struct Case {
    Framing from;
    const char* key;
    bool shift;
    // nullopt means the key is not the editor's, which differs from a key that is taken but
    // changes nothing, such as "-" at zoom 1.
    std::optional<Framing> to;
  } cases[] = {
      {{0.5f, 0.5f, 1}, "left", false, Framing{0.52f, 0.5f, 1}},
      {{0.95f, 0.5f, 1}, "left", true, Framing{1, 0.5f, 1}},
      {{0.5f, 0.5f, 1}, "down", false, Framing{0.5f, 0.48f, 1}},
      {{0.5f, 0.5f, 1}, "-", false, Framing{0.5f, 0.5f, 1}},
      {{0.2f, 0.9f, 3}, "0", false, Framing{0.5f, 0.5f, 1}},
      {{0.5f, 0.5f, 4}, "=", false, Framing{0.5f, 0.5f, 4}},
      {{0.5f, 0.5f, 1}, "a", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto f = key_framing(c.from, c.key, c.shift);
    // Ends the test on a mismatch, so that `c.to` surely holds a value wherever it is read below.
    ASSERT_EQ(f.has_value(), c.to.has_value()) << c.key;
    if (f) {
      EXPECT_NEAR(f->x, c.to->x, 1e-6) << c.key;
      EXPECT_NEAR(f->y, c.to->y, 1e-6) << c.key;
      EXPECT_NEAR(f->z, c.to->z, 1e-6) << c.key;
    }
  }
  EXPECT_EQ(zoom_label(1.25f), "125%");
  EXPECT_EQ(zoom_label(1), "100%");
  // This path and the null image further down both give 1280 x 720, while an image in memory gives
  // its own size. The drag test's arithmetic rests on this picture being 1280 x 720.
  EXPECT_EQ(picture_size(gui::ImageSource(std::string("photos/launch.jpg"))), (gui::Size{1280, 720}));
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(64, 32, QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(picture_size(gui::ImageSource(d)), (gui::Size{64, 32}));
  EXPECT_EQ(picture_size(gui::ImageSource(std::shared_ptr<gui::ImageData>())), (gui::Size{1280, 720}));

  // The last argument picks the language: true gives the English title here, false the Portuguese
  // one for the cover.
  auto photo = profile_photo_editor(std::string("x"), {}, true);
  EXPECT_TRUE(photo.circle);
  EXPECT_EQ(photo.title, "Photo framing");
  ASSERT_EQ(photo.previews.size(), 2u);
  EXPECT_LT(photo.previews[0].radius, 0);
  auto cover = profile_cover_editor(std::string("x"), {}, false);
  EXPECT_EQ(cover.title, "Enquadramento da capa do perfil");
  EXPECT_EQ(cover.previews[0].radius, 10);
  EXPECT_EQ(community_icon_editor("9", std::string("x"), {}, true).previews[0].label, "On the rail");
}

class FramingEditorTest : public test::CoreFixture {
 protected:
  gui::Entity<Host> host;
  std::optional<gui::TestWindow> w;
  // Read at every render. The distances in the drag test hold for a box of 600 x 300 only.
  float box_w = 600, box_h = 300;

  void SetUp() override {
    // Called here and in TearDown, so that state kept outside the fixture, such as the drag
    // current_drag() reads, does not pass from one test to the next.
    clear_for_tests();
    start();
    app.set_global(CoreHandle{core});
    update([](Store& s) {
      Me me;
      me.id = "u1";
      me.name = "Ana";
      s.me = me;
    });
    host = app.new_entity<Host>(Host{[this](gui::Window&, gui::Context<Host>& cx) -> gui::AnyElement {
      (void)core.read(cx);  // re-render when the store changes
      // Built anew at each render from the stored framing, so a drag or key that changes the store
      // shows in the next frame.
      EditorParams p = profile_photo_editor(std::string("photos/launch.jpg"), store().my_photo_frame, store().english);
      // The photo editor asks for a circle; turning it off keeps the box a wide rectangle.
      p.box_width = box_w, p.box_height = box_h, p.circle = false;
      return gui::div().p(20).child(FramingEditor(app, p)).child(gui::div().id("elsewhere").size(50));
    }});
    auto e = host;
    w = t.open_window({900, 800}, [e](gui::Window&, gui::App&) { return gui::AnyView(e); });
    w->draw();
  }
  void TearDown() override { clear_for_tests(); }
  // Counts since the start of the test, so the expected numbers add up from step to step. It
  // searches the raw text of each frame, so a space after a colon there would hide a match.
  size_t sends() {
    return size_t(std::count_if(link->sent.begin(), link->sent.end(),
                                [](const std::string& f) { return f.find("\"t\":\"profile\"") != std::string::npos; }));
  }
  void drag_to(gui::Point p) {
    w->window().dispatch_mouse_move({p, gui::MouseButton::Left, {}});
    pump();
    w->draw();
  }
};

TEST_F(FramingEditorTest, DragsMoveTheStoreAndSendOnRelease) {
  // 1280 x 720 in 600 x 300 is drawn 600 wide: 150 px to the right is x - 0.25.
  const gui::Point c = w->center_of("fr-minha-foto");
  w->mouse_down(c);
  drag_to({c.x + 150, c.y});
  // x starts at 0.5 and the store follows the pointer at once, while the message waits for the
  // release.
  EXPECT_FLOAT_EQ(store().my_photo_frame.x, 0.25f);
  EXPECT_EQ(sends(), 0u);
  w->mouse_up({c.x + 150, c.y});
  pump();
  EXPECT_EQ(sends(), 1u);

  // A release outside the editor still ends the drag and sends.
  w->draw();
  w->mouse_down(c);
  // 30 px of 600 is 0.05 of x, a real change, so this release has something to send.
  drag_to({c.x + 30, c.y});
  w->mouse_up(w->center_of("elsewhere"));
  pump();
  EXPECT_EQ(sends(), 2u);
  EXPECT_FALSE(current_drag());

  // No movement: nothing sent.
  w->draw();
  w->mouse_down(c);
  w->mouse_up(c);
  pump();
  EXPECT_EQ(sends(), 2u);
}

TEST_F(FramingEditorTest, KeysNeedTheFocusAndEachSends) {
  w->press("=");
  pump();
  EXPECT_EQ(sends(), 0u);  // the box does not have the focus
  const gui::Point c = w->center_of("fr-minha-foto");
  // A press and release on one spot gives the box the focus without sending, so the count of five
  // below comes from the keys alone.
  w->mouse_down(c);
  w->mouse_up(c);
  for (int i = 0; i < 5; ++i) {
    w->press("=");
    pump();
    // Drawn between presses so that the editor is rebuilt with the zoom just stored: five steps of
    // 0.1 from 1 give 1.5.
    w->draw();
  }
  EXPECT_NEAR(store().my_photo_frame.z, 1.5f, 1e-5);
  EXPECT_EQ(sends(), 5u);
  w->press("shift-left");
  pump();
  EXPECT_NEAR(store().my_photo_frame.x, 0.6f, 1e-5);
  w->press("0");
  pump();
  EXPECT_EQ(store().my_photo_frame, (Framing{0.5f, 0.5f, 1}));
}

TEST_F(FramingEditorTest, ZoomButtonsAndReset) {
  w->click("fr-out-minha-foto");  // at z = 1: dimmed, still clickable, stays at 1
  pump();
  EXPECT_FLOAT_EQ(store().my_photo_frame.z, 1);
  // A click at the limit still sends, unlike a drag without movement.
  EXPECT_EQ(sends(), 1u);
  w->draw();
  w->click("fr-in-minha-foto");
  pump();
  // A button moves the zoom by 0.2, twice the step of a key.
  EXPECT_NEAR(store().my_photo_frame.z, 1.2f, 1e-6);
  w->draw();
  w->click("fr-reset-minha-foto");
  pump();
  EXPECT_EQ(store().my_photo_frame, (Framing{0.5f, 0.5f, 1}));
  EXPECT_EQ(sends(), 3u);
  EXPECT_EQ(w->bounds_of("fr-minha-foto").size, (gui::Size{600, 300}));
  EXPECT_EQ(w->bounds_of("fr-zoom-minha-foto").size.width, 46);
}

}  // namespace
}  // namespace zuna::enquadrar
