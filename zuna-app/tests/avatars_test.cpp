#include <gtest/gtest.h>

#include "app_fixture.hpp"

#include <QPainter>
#include <cmath>
#include <variant>

#include "support.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {
namespace {

const std::string kHex = "0123456789abcdef0123456789ABCDEF";

std::string path_of(const gui::ImageSource& s) {
  auto* p = std::get_if<std::string>(&s);
  return p ? *p : "<upload>";
}

// Left half red, right half blue: shows which part of the picture a box holds.
std::shared_ptr<gui::ImageData> halves(int w, int h) {
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&d->image);
  p.fillRect(0, 0, w / 2, h, QColor(255, 0, 0));
  p.fillRect(w / 2, 0, w - w / 2, h, QColor(0, 0, 255));
  return d;
}

struct Uploads : ::testing::Test {
  void SetUp() override { UploadedImages::current().clear(); }
  void TearDown() override {
    UploadedImages::current().clear();
    UploadedImages::current().attach(nullptr);
    UploadedImages::current().set_budget(UploadedImages::kDefaultBudget);
  }
};

TEST_F(Uploads, ReferencesGiveTheirPathPerKind) {
  const std::string photo(upload_fallback_photo(kHex));
  struct Case {
    std::string ref;
    const char* crop;
    const char* thumb;
    const char* full;
  } cases[] = {
      {"file:" + kHex.substr(0, 31), "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg"},
      {"file:" + kHex.substr(0, 31) + "g", "crops/launch.jpg", "thumbs/launch.jpg",
       "photos/launch.jpg"},
      {"avatar:0", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg"},
      {"avatar:33", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg"},
      {"avatar:+7", "avatars/128/07.webp", "avatars/512/07.webp", "avatars/512/07.webp"},
      {"char:x", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg"},
      {"char:3", "chars/128/03.webp", "chars/512/03.webp", "chars/512/03.webp"},
      {"art-beach", "art/crop/art-beach.webp", "art/480/art-beach.webp",
       "art/1600/art-beach.webp"},
      {"onca", "crops/onca.jpg", "thumbs/onca.jpg", "photos/onca.jpg"},
      {"https://x.dev/a.png", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(path_of(art_image(c.ref, ArtKind::Crop)), c.crop);
    EXPECT_EQ(path_of(art_image(c.ref, ArtKind::Thumb)), c.thumb);
    EXPECT_EQ(path_of(art_image(c.ref, ArtKind::Full)), c.full);
  }
  // Only well-formed keys are asked for.
  EXPECT_EQ(UploadedImages::current().wanted(), std::vector<std::string>{});
}

TEST_F(Uploads, AnUnloadedUploadShowsItsFallbacksThenThePicture) {
  const std::string ref = "file:" + kHex;
  const uint32_t h = store::fnv1a(kHex);
  const char* photos[] = {"amazonia", "arara",  "chapada",     "copacabana", "lencois",
                          "onca",     "harpia", "paodeacucar", "cristo"};
  EXPECT_EQ(path_of(art_image(ref, ArtKind::Thumb)),
            std::string("thumbs/") + photos[h % 9] + ".jpg");
  EXPECT_EQ(path_of(avatar_image({.reference = ref, .size = 40})),
            fmt::format("chars/128/{:02}.webp", h % 32 + 1));
  EXPECT_EQ(path_of(avatar_image({.reference = ref, .size = 80})),
            fmt::format("chars/512/{:02}.webp", h % 32 + 1));
  EXPECT_EQ(UploadedImages::current().wanted(), std::vector<std::string>{kHex});

  auto pic = halves(4, 4);
  UploadedImages::current().put(kHex, pic);
  EXPECT_TRUE(UploadedImages::current().wanted().empty());
  for (auto src : {art_image(ref, ArtKind::Crop), avatar_image({.reference = ref, .size = 40})}) {
    auto* d = std::get_if<std::shared_ptr<gui::ImageData>>(&src);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->get(), pic.get());
  }
  // Keys are exact: the same digits in another case are another picture.
  std::string lower = kHex;
  for (char& c : lower) c = char(std::tolower(c));
  EXPECT_EQ(uploaded_image(lower), nullptr);
}

TEST_F(Uploads, PicturesOverTheBudgetGoBackToWantedOldestUseFirst) {
  auto& t = UploadedImages::current();
  t.set_budget(3 * 10 * 10 * 4);  // three 10 x 10 pictures
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd');
  for (const auto& k : {a, b, c}) t.put(k, halves(10, 10));
  EXPECT_EQ(t.bytes(), 1200u);
  ASSERT_TRUE(t.get(a));  // a is now the most recent use: b goes first
  t.put(d, halves(10, 10));
  EXPECT_FALSE(t.holds(b));
  EXPECT_TRUE(t.holds(a) && t.holds(c) && t.holds(d));
  EXPECT_EQ(t.wanted(), std::vector<std::string>{b});
  EXPECT_EQ(t.bytes(), 1200u);
  // Replacing a picture counts only the new one; one larger than the budget pushes out all
  // the others but stays itself, or the shell would fetch it again every frame.
  t.put(a, halves(5, 5));
  EXPECT_EQ(t.bytes(), 900u);
  t.put(c, halves(40, 40));
  EXPECT_TRUE(t.holds(c));
  EXPECT_FALSE(t.holds(a) || t.holds(d));
  EXPECT_EQ(t.bytes(), 6400u);
}

// Kept pages digest the pictures' changes: a picture landing in a full cache pushes out one of
// the same size, so the byte total stays while what a page may show changed.
TEST_F(Uploads, APictureThatLandsOrLeavesChangesTheCountEvenWhenTheBytesStay) {
  auto& t = UploadedImages::current();
  t.set_budget(2 * 10 * 10 * 4);
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c');
  t.put(a, halves(10, 10));
  t.put(b, halves(10, 10));
  const uint64_t full = t.picture_changes();
  const size_t bytes = t.bytes();
  t.put(c, halves(10, 10));  // a goes
  EXPECT_FALSE(t.holds(a));
  EXPECT_EQ(t.bytes(), bytes);
  EXPECT_NE(t.picture_changes(), full);
  const uint64_t landed = t.picture_changes();
  (void)t.get(b);  // a use is no change
  EXPECT_EQ(t.picture_changes(), landed);
  t.clear();
  EXPECT_NE(t.picture_changes(), landed);
}

// Uploads and the owner's remote pictures share one budget and one eviction order; an evicted
// upload is wanted again and its picture retired for the owner to release.
TEST_F(Uploads, UploadsShareTheOwnersCacheBudget) {
  auto& t = UploadedImages::current();
  const std::string a(32, 'a'), b(32, 'b');
  t.put(a, halves(10, 10));
  auto shell_cache = std::make_shared<images::Cache>(nullptr, system_clock(), "/nonexistent-cache",
                                                     "https://tavrofanu.com.br");
  t.attach(shell_cache);
  EXPECT_TRUE(t.holds(a));  // moved over
  EXPECT_EQ(shell_cache->bytes(), 400u);
  shell_cache->set_budget(2 * 10 * 10 * 4);
  shell_cache->insert("https://tavrofanu.com.br/remote.png",
                      images::Ready{10, 10, halves(10, 10)});
  EXPECT_EQ(t.bytes(), 800u);
  t.put(b, halves(10, 10));  // over the one budget: the oldest use (a) goes
  EXPECT_FALSE(t.holds(a));
  EXPECT_TRUE(t.holds(b));
  EXPECT_TRUE(shell_cache->holds_ready("https://tavrofanu.com.br/remote.png"));
  EXPECT_EQ(t.wanted(), std::vector<std::string>{a});
  EXPECT_EQ(shell_cache->take_retired().size(), 1u);
  // An upload larger than the budget still stays, or the shell would decode it every frame.
  t.put(a, halves(20, 20));
  EXPECT_TRUE(t.holds(a));
  EXPECT_EQ(t.bytes(), 1600u);
  EXPECT_EQ(t.budget(), 800u);
}

TEST_F(Uploads, AvatarPathBySizeAndFromThePersonCard) {
  EXPECT_EQ(path_of(avatar_image({.reference = "avatar:7", .size = 64})), "avatars/128/07.webp");
  EXPECT_EQ(path_of(avatar_image({.reference = "avatar:7", .size = 65})), "avatars/512/07.webp");
  EXPECT_EQ(path_of(avatar_image({.reference = "avatar:33", .size = 80})), "crops/launch.jpg");
  EXPECT_EQ(path_of(avatar_image({.reference = "onca", .size = 80})), "crops/onca.jpg");

  struct Case {
    const char* id;
    const char* photo;
    std::string ref;
  } cases[] = {
      {"u1", "https://pics.dev/me.png", fallback_char("u1")},
      {"", "", "char:06"},
      {"u1", "", fallback_char("u1")},
      {"u1", "moon", "moon"},
      {"u1", "char:07", "char:07"},
      {"u1", "avatar:+3", "avatar:+3"},
      {"u1", "file:0123456789abcdef0123456789abcdef", "file:0123456789abcdef0123456789abcdef"},
  };
  for (const Case& c : cases) {
    records::LiveUser card;
    card.id = c.id;
    card.photo = c.photo;
    card.photoFrame = {0.2f, 0.3f, 2.f};
    AvatarSpec s = avatar_sized(card, 36);
    EXPECT_EQ(s.reference, c.ref) << c.photo;
    EXPECT_EQ(s.size, 36);
    EXPECT_EQ(s.framing, card.photoFrame);
    EXPECT_EQ(s.ring_color, 0x141515u);
    EXPECT_EQ(s.presence, Presence::None);
  }
  EXPECT_EQ(fallback_char("u1"), fmt::format("char:{:02}", store::fnv1a("u1") % 32 + 1));
}

using Paint = test::Fixture;

gui::AnyElement on_grey(gui::AnyElement e) {
  return gui::div().size_full().bg(gui::rgb(0x141515)).p(gui::px(20)).child(std::move(e));
}

// The circle shows the middle of a wide picture for the default framing (within the tolerance)
// and the framed part otherwise.
TEST(AvatarPaint, FramingToleranceAndFramedUploads) {
  UploadedImages::current().clear();
  UploadedImages::current().put(kHex, halves(200, 100));
  struct Case {
    json::Framing f;
    bool red_right_of_centre;
  } cases[] = {
      {{0.5f, 0.5f, 1.0005f}, false},  // plain cover: the centre line between red and blue
      {{0.f, 0.5f, 1.0f}, true},       // framed at the left edge: all red
      {{0.5009f, 0.5f, 1.f}, false},
  };
  for (const Case& c : cases) {
    test::Fixture fx;
    auto w = fx.open({120, 120}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return on_grey(avatar({.reference = "file:" + kHex, .size = 60, .framing = c.f}));
    });
    gui::Rgba right = w.pixel({20 + 40, 50});
    EXPECT_EQ(right.r > 200, c.red_right_of_centre) << c.f.x << " " << c.f.z;
    EXPECT_EQ(right.b > 200, !c.red_right_of_centre);
  }
  // 1.002 is past the tolerance: same picture, through the framed painter (a zoom so small it
  // keeps the centre line where the plain cover has it).
  test::Fixture fx;
  auto w = fx.open({120, 120}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return on_grey(avatar({.reference = "file:" + kHex, .size = 60, .framing = {0.5f, 0.5f, 1.002f}}));
  });
  EXPECT_GT(w.pixel({45, 50}).r, 200);
  EXPECT_GT(w.pixel({55, 50}).b, 200);
  UploadedImages::current().clear();
}

// The framed painter clamps: z 10 draws as 4, an extra zoom below 1 as 1, x 1.5 as 1.
TEST(AvatarPaint, FramedImageClampsLikeTheFraming) {
  auto pic = halves(200, 100);
  auto frame = [&](json::Framing f, float extra) {
    test::Fixture fx;
    auto w = fx.open({100, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::div().size(gui::px(80)).relative().child(
          framed_image(pic, f, gui::Corners::all(12), extra));
    });
    return w.image();
  };
  // At x 0.45 the red-blue line moves with the zoom.
  EXPECT_EQ(frame({0.45f, 0.5f, 10.f}, 1), frame({0.45f, 0.5f, 4.f}, 1));
  EXPECT_NE(frame({0.45f, 0.5f, 3.f}, 1), frame({0.45f, 0.5f, 4.f}, 1));
  EXPECT_EQ(frame({0.45f, 0.5f, 1.f}, 0.2f), frame({0.45f, 0.5f, 1.f}, 1));
  EXPECT_NE(frame({0.45f, 0.5f, 1.f}, 2.f), frame({0.45f, 0.5f, 1.f}, 1));
  EXPECT_EQ(frame({1.5f, 0.5f, 1.f}, 1), frame({1.f, 0.5f, 1.f}, 1));
  EXPECT_NE(frame({0.f, 0.5f, 1.f}, 1), frame({1.f, 0.5f, 1.f}, 1));
  // Nothing is drawn before the picture exists.
  test::Fixture fx;
  auto w = fx.open({100, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::div().size_full().bg(gui::rgb(0x336699)).relative().child(
        framed_image(std::string("photos/none.jpg"), {}, {}, 1));
  });
  EXPECT_EQ(w.pixel({50, 50}), gui::rgb(0x336699).to_rgba());
}

int green_run(const gui::TestWindow& w, float y, float x0, float x1) {
  int n = 0;
  for (float x = x0; x < x1; x += 1)
    if (gui::Rgba p = w.pixel({x + 0.5f, y}); p.g > 150 && p.r < 100) ++n;
  return n;
}

TEST(AvatarPaint, PresenceDotSizeAndRingColours) {
  struct Case {
    float size;
    float dot;
  } cases[] = {{20, 9}, {40, 12.4f}};
  for (const Case& c : cases) {
    test::Fixture fx;
    auto w = fx.open({120, 120}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return on_grey(avatar({.reference = "avatar:3", .size = c.size,
                             .presence = Presence::Online}));
    });
    // The dot's centre row, its right edge 1 px past the avatar's.
    float y = 20 + c.size + 1 - c.dot / 2;
    EXPECT_NEAR(green_run(w, y, 20, 20 + c.size + 4), c.dot, 1.0) << c.size;
    gui::Rgba mid = w.pixel({20 + c.size + 1 - c.dot / 2, y});
    EXPECT_EQ(mid, gui::rgb(0x08EC63).to_rgba());
  }
  test::Fixture fx;
  auto w = fx.open({200, 120}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::div().size_full().bg(gui::rgb(0x000000)).p(gui::px(20)).flex_row().gap(gui::px(20))
        .child(avatar({.reference = "avatar:3", .size = 40, .ring_color = 0xff00ff, .ring = true}))
        .child(avatar({.reference = "avatar:3", .size = 40, .ring_color = 0x141515,
                       .presence = Presence::Offline}));
  });
  // Left of the first circle: 1 px out is the gap in the ring colour, 3 px out the green ring.
  EXPECT_EQ(w.pixel({19, 40}), gui::rgb(0xff00ff).to_rgba());
  EXPECT_EQ(w.pixel({17, 40}), gui::rgb(0x08EC63).to_rgba());
  EXPECT_EQ(w.pixel({14, 40}), gui::rgb(0x000000).to_rgba());
  // The offline dot of the second one (size max(12.4, 9)).
  EXPECT_EQ(w.pixel({80 + 41 - 6.2f, 61 - 6.2f}), gui::rgb(0x55555B).to_rgba());
}

TEST(AvatarPaint, TilesAndTheMark) {
  auto shot = [](auto build) {
    test::Fixture fx;
    auto w = fx.open({80, 80}, [&](gui::Window&, gui::Context<test::Probe>&) { return build(); });
    return w.image();
  };
  // An empty id and reference: the paodeacucar crop.
  EXPECT_EQ(shot([] { return community_tile("", "", 48, 10); }),
            shot([] { return community_tile("x", "paodeacucar", 48, 10); }));
  EXPECT_NE(shot([] { return community_tile("", "", 48, 10); }),
            shot([] { return community_tile("x", "onca", 48, 10); }));
  // The official community is the mark on white, in both tiles.
  EXPECT_EQ(shot([] { return community_tile("tavro", "onca", 48, 10); }),
            shot([] { return mark_tile(48, 10); }));
  EXPECT_EQ(shot([] { return community_framed_icon("tavro", "onca", "", {}, 48, 10); }),
            shot([] { return mark_tile(48, 10); }));
  // A banner-only icon gives way to the community's cover pick.
  EXPECT_EQ(shot([] { return community_framed_icon("c1", "room-rooftop", "onca", {}, 48, 10); }),
            shot([] {
              return community_framed_icon("c1", store::cover_art_for("c1", "onca"), "", {}, 48, 10);
            }));
  {
    test::Fixture fx;
    auto w = fx.open({80, 80}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::div().size_full().bg(gui::rgb(0x000000)).child(mark_tile(50, 0));
    });
    EXPECT_EQ(w.pixel({2, 2}), gui::rgb(0xffffff).to_rgba());
    EXPECT_EQ(w.pixel({25, 25}).r < 60, true);  // the black mark in the middle
  }
}

TEST(AvatarPaint, EmojiPlaceholderUntilTheUploadIsHeld) {
  UploadedImages::current().clear();
  auto shoot = [] {
    test::Fixture fx;
    auto w = fx.open({40, 40}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::div().size_full().bg(gui::rgb(0x000000)).child(custom_emoji(kHex, 30));
    });
    return w.pixel({20, 15});
  };
  gui::Rgba placeholder = shoot();
  EXPECT_NEAR(placeholder.r, 15, 2);  // white at 6 % on black
  EXPECT_EQ(UploadedImages::current().wanted(), std::vector<std::string>{kHex});
  UploadedImages::current().put(kHex, halves(10, 10));
  EXPECT_EQ(shoot(), gui::rgb(0x0000ff).to_rgba());
  UploadedImages::current().clear();
}

struct AvatarButton : zuna::test::CoreFixture {};

TEST_F(AvatarButton, OpensTheProfileAndKeepsThePressFromTheRow) {
  start();
  auto shell = app.new_entity<Shell>(core);
  int row_downs = 0;
  auto probe = app.new_entity<test::Probe>(test::Probe{[&](gui::Window&, gui::Context<test::Probe>&) -> gui::AnyElement {
    return gui::div().size_full().id("row")
        .on_mouse_down(gui::MouseButton::Left,
                       [&](const gui::MouseDownEvent&, gui::Window&, gui::App&) { ++row_downs; })
        .child(avatar_button("u9", "chat", {.reference = "avatar:2", .size = 32},
                             shell.downgrade()));
  }});
  auto w = t.open_window({100, 100}, [probe](gui::Window&, gui::App&) { return gui::AnyView(probe); });
  w.draw();
  w.click("pl-chat-u9");
  EXPECT_EQ(row_downs, 0);
  const Shell& s = shell.read(app);
  ASSERT_TRUE(s.modal);
  ASSERT_EQ(s.modal->kind(), ModalKind::profile);
  EXPECT_EQ(s.modal->as<Modal::Profile>()->user, "u9");
}

}  // namespace
}  // namespace zuna::ui
