/*
 * Checks the avatar picker in two ways: its lookup rules as plain function calls, and the drawn
 * picker through simulated clicks and hovers. In the view tests a click changes the shell's choice
 * and, when the saved photo differs, the store's identity, which shows up as a profile frame on
 * the fake link. The probe rebuilds the picker from the shell on each render, so a test has to
 * redraw before it looks at tile bounds. The selected tile set lives outside any window, and
 * `open` resets it for that reason.
 */
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "support.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"

namespace zuna::modals {
namespace {

// 32 hex digits in both cases, a well-formed upload key; the rules below cut or extend it to get
// malformed ones.
const std::string kHex = "0123456789abcdef0123456789ABCDEF";

// The probe's closure captures `this` and reads `tile` and the shell's choice at render time, so
// both can change after `open`.
struct AvatarPickerView : zuna::test::CoreFixture {
  gui::Entity<Shell> shell;
  gui::Entity<ui::test::Probe> probe;
  std::optional<gui::TestWindow> win;
  int uploads = 0;
  float tile = 34;

  void open(std::string photo, std::string current) {
    start();
    update([&](Store& s) { s.me = Me{.id = "me1", .name = "Lia", .photo = photo, .building = "um jogo"}; });
    shell = app.new_entity<Shell>(core);
    shell.update(app, [&](Shell& s, gui::Context<Shell>&) { s.avatar_choice = current; });
    avatar_picker_set() = 0;
    probe = app.new_entity<ui::test::Probe>(ui::test::Probe{[this](gui::Window&, gui::Context<ui::test::Probe>&) {
      const Shell& s = shell.read(app);
      return AvatarPicker(store(), shell.downgrade(), s.avatar_choice, tile,
                          [this](Shell&, gui::App&) { ++uploads; });
    }});
    auto p = probe;
    win = t.open_window({600, 400}, [p](gui::Window&, gui::App&) { return gui::AnyView(p); });
    win->draw();
  }
  void TearDown() override {
    // A test that stops before `open` finishes has no window to settle.
    if (!win) return;
    // Let the animation driver see a frame without the busy pulse and stop with this app.
    shell.update(app, [](Shell& s, gui::Context<Shell>& cx) {
      s.avatar_choice = "char:01";
      cx.notify();
    });
    probe.update(app, [](ui::test::Probe&, gui::Context<ui::test::Probe>& cx) { cx.notify(); });
    win->draw();
    advance(std::chrono::milliseconds(100));
  }
  void click(const std::string& id) {
    win->click(id);
    pump();
    win->draw();
  }
  // Counts over everything sent so far, so a repeated value means that no new profile frame went
  // out.
  size_t profile_frames() const {
    size_t n = 0;
    for (const std::string& f : link->sent) n += f.find("\"t\":\"profile\"") != std::string::npos;
    return n;
  }
};

// A key must have exactly 32 hex digits: 31, 33 or a "g" yield nothing. A choice that is no upload
// falls back to the saved photo.
TEST(AvatarPickerRules, OwnPhotoReference) {
  struct Case {
    std::string current;
    std::optional<std::string> photo;
    std::optional<std::string> own;
  } cases[] = {
      {"char:07", std::nullopt, std::nullopt},
      {"char:07", "char:02", std::nullopt},
      {"char:07", "file:" + kHex, "file:" + kHex},
      {"file:" + kHex, "file:" + std::string(32, 'a'), "file:" + kHex},  // the current one wins
      {"file:" + kHex.substr(0, 31), std::nullopt, std::nullopt},
      {"file:" + kHex + "0", std::nullopt, std::nullopt},
      {"file:" + kHex.substr(0, 31) + "g", std::nullopt, std::nullopt},
      {"@upload", "file:" + kHex, "file:" + kHex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    auto [s, rx] = Store::create(*Runtime::create({.workers = 1, .blocking_threads = 1, .name = "ap"}), {});
    // Without a photo the store keeps no identity at all, so those cases also cover a missing
    // `me`.
    if (c.photo) s->me = Me{.id = "me", .name = "Lia", .photo = c.photo};
    EXPECT_EQ(own_photo_reference(c.current, *s), c.own);
  }
}

TEST(AvatarPickerRules, TileNames) {
  EXPECT_EQ(avatar_tile_name("char:07", false), "Surpreso");
  EXPECT_EQ(avatar_tile_name("char:07", true), "Surprised");
  EXPECT_EQ(avatar_tile_name("avatar:32", false), "Dragãozinho");
  EXPECT_EQ(avatar_tile_name("avatar:01", true), "Fierce Jaguar");
  // The sets end at 32, so 33 gets the generic photo name.
  EXPECT_EQ(avatar_tile_name("char:33", false), "Foto");
  EXPECT_EQ(avatar_tile_name("file:" + kHex, true), "Photo");
}

TEST_F(AvatarPickerView, ChoosingSendsOnceAndTheSavedPhotoSendsNothing) {
  open("char:02", "char:02");
  EXPECT_FALSE(win->bounds("av-own"));
  click("av-char:07");
  EXPECT_EQ(shell.read(app).avatar_choice, "char:07");
  EXPECT_EQ(store().me->photo, "char:07");
  EXPECT_EQ(profile_frames(), 1u);
  // The identity already holds char:07 after the first click, so the count stays at 1.
  click("av-char:07");
  EXPECT_EQ(profile_frames(), 1u);
}

TEST_F(AvatarPickerView, AnUploadedPhotoCanBeChosenBack) {
  open("file:" + kHex, "char:03");
  ASSERT_TRUE(win->bounds("av-own"));
  click("av-own");
  EXPECT_EQ(shell.read(app).avatar_choice, "file:" + kHex);
  EXPECT_EQ(profile_frames(), 0u);  // the identity already holds it
}

TEST_F(AvatarPickerView, WhileUploadingTheUploadTileIsInertAndTheOthersReact) {
  // "@upload" as the choice marks an upload in progress; picking another tile replaces it, which
  // makes the upload tile respond again.
  open("char:02", "@upload");
  click("av-upload");
  EXPECT_EQ(uploads, 0);
  click("av-char:09");
  EXPECT_EQ(shell.read(app).avatar_choice, "char:09");
  click("av-upload");
  EXPECT_EQ(uploads, 1);
}

TEST_F(AvatarPickerView, TheSetIsSharedAndTheGridFollowsTheTile) {
  open("char:02", "char:02");
  EXPECT_FLOAT_EQ(win->bounds_of("av-grid").size.width, 328);
  EXPECT_FLOAT_EQ(win->bounds_of("av-char:02").size.width, 34);
  click("av-set-1");
  EXPECT_EQ(avatar_picker_set(), 1);
  EXPECT_TRUE(win->bounds("av-avatar:01"));
  EXPECT_FALSE(win->bounds("av-char:01"));
  tile = 52;
  // `tile` is a plain field whose change notifies nothing, so the window and both entities are
  // told to render again.
  win->window().refresh();
  shell.update(app, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  probe.update(app, [](ui::test::Probe&, gui::Context<ui::test::Probe>& cx) { cx.notify(); });
  win->draw();
  EXPECT_FLOAT_EQ(win->bounds_of("av-grid").size.width, 486);
  EXPECT_TRUE(win->bounds("av-avatar:32"));
  avatar_picker_set() = 0;
}

TEST_F(AvatarPickerView, TooltipsFollowTheLanguage) {
  open("char:02", "char:02");
  // The language changes after the first draw, so the tooltip must come from the store's current
  // state.
  update([](Store& s) { s.english = true; });
  win->draw();
  win->move_to("av-upload");
  // Moves time past the hover delay; the tooltip is read after the next draw.
  advance(std::chrono::milliseconds(1500));
  win->draw();
  EXPECT_EQ(ui::last_tooltip(), "Upload photo");
}

}  // namespace
}  // namespace zuna::modals
