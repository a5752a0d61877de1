#include <gtest/gtest.h>

#include "support.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/personaliza.hpp"

namespace zuna::personaliza {
namespace {

std::shared_ptr<gui::ImageData> solid(int w, int h, QColor c) {
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  d->image.fill(c);
  return d;
}

store::Community community(std::string sidebar, std::string cover, bool hosted = true) {
  store::Community c;
  c.id = "c1";
  c.hosted = hosted;
  c.sidebar = std::move(sidebar);
  c.cover_art = std::move(cover);
  return c;
}

struct Tint : ::testing::Test {
  void SetUp() override {
    SidebarTintCache::current().entries.clear();
    ui::UploadedImages::current().clear();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(Tint, AccentsAndPlainCases) {
  struct Case {
    const char* sidebar;
    bool hosted;
    uint32_t tint;
  } cases[] = {
      {"lime", false, 0x151514},  // the official communities carry no look
      {"", true, 0x151514},       {"lime", true, 0x232519}, {"mint", true, 0x1C231F},
      {"sky", true, 0x1C2124},    {"amber", true, 0x252119}, {"coral", true, 0x251D1A},
      {"sand", true, 0x24221F},   {"violeta", true, 0x232519}, {"Cover", true, 0x232519},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sidebar_tint(community(c.sidebar, "onca", c.hosted)), c.tint) << c.sidebar;
  EXPECT_TRUE(SidebarTintCache::current().entries.empty());  // accents are not cached
}

TEST_F(Tint, UploadedCoversAndTheirFallbacks) {
  const std::string white(32, 'a'), black(32, 'b'), later(32, 'c'), empty(32, 'd');
  auto& up = ui::UploadedImages::current();
  up.put(white, solid(30, 30, Qt::white));
  up.put(black, solid(30, 30, Qt::black));
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + white)), 0x3A3A3Au);
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + black)), 0x121211u);

  // Not held yet: the fallback photo's tint, kept for the run even once the upload arrives.
  const uint32_t fallback_tint =
      sidebar_tint(community("cover", std::string(ui::upload_fallback_photo(later))));
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + later)), fallback_tint);
  up.put(later, solid(30, 30, Qt::white));
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + later)), fallback_tint);
  EXPECT_NE(fallback_tint, 0x151514u);

  // Held but without pixels: charcoal, and tried again on the next render.
  up.put(empty, std::make_shared<gui::ImageData>());
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + empty)), 0x151514u);
  EXPECT_FALSE(SidebarTintCache::current().entries.contains("file:" + empty));
  up.put(empty, solid(30, 30, Qt::white));
  EXPECT_EQ(sidebar_tint(community("cover", "file:" + empty)), 0x3A3A3Au);
}

TEST_F(Tint, NamesThatAreNoArtTakeTheLaunchTint) {
  const uint32_t launch = sidebar_tint(community("cover", "launch"));
  EXPECT_NE(launch, 0x151514u);
  for (std::string r : {"file:" + std::string(31, 'a'), "file:" + std::string(33, 'a'),
                        std::string(), std::string("nada")}) {
    EXPECT_EQ(sidebar_tint(community("cover", r)), launch) << r;
    EXPECT_TRUE(SidebarTintCache::current().entries.at(r).found) << r;
  }
  // A cached colour is what later renders see.
  SidebarTintCache::current().entries["onca"] = {true, 0xFFFFFF};
  EXPECT_EQ(sidebar_tint(community("cover", "onca")), 0x3A3A3Au);
  SidebarTintCache::current().entries["onca"] = {false, 0};
  EXPECT_EQ(sidebar_tint(community("cover", "onca")), 0x151514u);
}

// The runs of the welcome text, read back as the line's text pieces by colour.
TEST(WelcomeLine, PicksOutTheFirstOccurrenceOfTheName) {
  records::LiveUser m;
  m.id = "u1";
  struct Case {
    const char* text;
    const char* name;
    float name_x_min;  // where the bold name starts, relative to the text block; <0: no name
  } cases[] = {
      {"Ana chegou!", "Ana", 0},
      {"Boas-vindas, Ana. Ana gosta de café", "Ana", 1},
      {"Oi, pessoal", "Bia", -1},
      {"Oi, Bia", "", -1},
  };
  for (const Case& c : cases) {
    ui::test::Fixture fx;
    auto w = fx.open({400, 60}, [&](gui::Window&, gui::Context<ui::test::Probe>&) {
      return gui::div().size_full().bg(gui::rgb(0x000000)).child(welcome_line(m, c.text, c.name));
    });
    // The first 28 px are the wave badge, then 10 gap, 22 avatar, 10 gap.
    int bright = 0;
    for (float x = 70; x < 400; x += 0.5f)
      for (float y = 10; y < 30; y += 1)
        if (gui::Rgba p = w.pixel({x, y}); p.r > 215) ++bright;
    EXPECT_EQ(bright > 0, c.name_x_min >= 0) << c.text;
  }
}

}  // namespace
}  // namespace zuna::personaliza
