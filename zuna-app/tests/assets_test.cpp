/*
 * Checks the embedded asset table and the ways to read it: direct lookup, and the load and list
 * calls of Assets. The tests cover the table's order and counts, which spellings of a path are
 * found, how a prefix selects paths, and whether the bytes of a picture match its extension. The
 * expected counts are exact, so adding or removing an asset means changing them here too.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>

#include "zuna-app/src/assets/assets.hpp"

namespace zuna::assets {
namespace {

TEST(Assets, TableHoldsEverySortedPathOnce) {
  auto t = table();
  ASSERT_EQ(t.size(), 468u);
  // Strictly less rules out duplicates as well as disorder, since two equal neighbours fail too.
  for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].path, t[i].path) << t[i].path;
  Assets a;
  EXPECT_EQ(a.list("icons/")->size(), 101u);
  EXPECT_EQ(a.list("fonts/")->size(), 5u);
  EXPECT_EQ(a.list("photos/")->size(), 81u);
  EXPECT_EQ(a.list("crops/")->size(), 47u);
  EXPECT_EQ(a.list("thumbs/")->size(), 47u);
  EXPECT_EQ(a.list("art/")->size(), 48u);
  EXPECT_EQ(a.list("pets/")->size(), 10u);
  EXPECT_EQ(a.list("")->size(), 468u);
}

TEST(Assets, LookupEdgeCases) {
  // A backslash is read as a slash, but these cases allow no other leeway: a leading slash, a dot
  // segment, a capital letter, a missing extension or a trailing space makes the path unknown.
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"icons/hash.svg", true},   {"icons\\hash.svg", true},  {"/icons/hash.svg", false},
      {"./icons/hash.svg", false}, {"Icons/hash.svg", false}, {"icons/hash", false},
      {"icons/", false},          {"icons", false},           {"", false},
      {"icons/hash.svg ", false}, {"avatars/128/07.webp", true}, {"photos/moon-dark.jpg", true},
      {"photos/arara-dark.jpg", false}, {"thumbs/room-rooftop.jpg", false}, {"fonts/Geist-Bold.ttf", true},
  };
  Assets a;
  for (const auto& c : cases) {
    EXPECT_EQ(lookup(c.path).has_value(), c.found) << c.path;
    auto loaded = a.load(c.path);
    // A missing path is not an error for load: the outer result holds a value either way, and the
    // inner optional tells whether the file exists.
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->has_value(), c.found) << c.path;
  }
  auto slash = lookup("icons/hash.svg"), back = lookup("icons\\hash.svg");
  EXPECT_EQ(slash->data.data(), back->data.data());  // the same static bytes, not a copy
}

TEST(Assets, ListsByBytePrefixInOrder) {
  Assets a;
  auto avatars = *a.list("avatars/128/");
  ASSERT_EQ(avatars.size(), 32u);
  EXPECT_EQ(avatars.front(), "avatars/128/01.webp");
  EXPECT_EQ(avatars.back(), "avatars/128/32.webp");
  EXPECT_TRUE(std::is_sorted(avatars.begin(), avatars.end()));
  // The prefix is plain text and need not end at a folder, so icons/c selects the icons whose
  // names begin with c.
  auto c = *a.list("icons/c");
  EXPECT_FALSE(c.empty());
  for (const auto& p : c) EXPECT_TRUE(p.starts_with("icons/c")) << p;
  EXPECT_TRUE(a.list("nothing/")->empty());
}

TEST(Assets, PicturesAreInTheirNamedFormats) {
  for (const auto& f : table()) {
    std::string_view p = f.path;
    if (p.starts_with("icons/") || p.starts_with("fonts/")) continue;
    QByteArray bytes(reinterpret_cast<const char*>(f.data.data()), qsizetype(f.data.size()));
    // A WebP file starts with RIFF, then four size bytes, then WEBP at offset 8. RIFF alone would
    // also match other formats.
    bool webp = bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    bool jpeg = bytes.startsWith("\xFF\xD8\xFF");
    bool png = bytes.startsWith("\x89PNG\r\n\x1A\n");
    // A picture that ends in neither .webp nor .png must be a JPEG.
    EXPECT_TRUE(p.ends_with(".webp") ? webp : p.ends_with(".png") ? png : jpeg) << p;
  }
  auto dark = lookup("photos/moon-dark.jpg"), light = lookup("photos/moon.jpg");
  QImage d = QImage::fromData(dark->data.data(), int(dark->data.size()));
  QImage l = QImage::fromData(light->data.data(), int(light->data.size()));
  ASSERT_FALSE(d.isNull());
  ASSERT_EQ(d.size(), l.size());
  // The dark variant is the same picture, darker.
  auto lum = [](const QImage& i) {
    double s = 0;
    // Every 17th pixel in both directions is enough for a comparison. The raw sums can be compared
    // without averaging because the sizes were asserted equal above.
    for (int y = 0; y < i.height(); y += 17)
      for (int x = 0; x < i.width(); x += 17) s += qGray(i.pixel(x, y));
    return s;
  };
  EXPECT_LT(lum(d), 0.7 * lum(l));
  auto a512 = lookup("avatars/512/03.webp");
  EXPECT_EQ(QImage::fromData(a512->data.data(), int(a512->data.size())).size(), QSize(512, 512));
}

}  // namespace
}  // namespace zuna::assets
