/*
 * Checks how a picture name stored as text turns into the path of a picture file, for stock
 * avatars and for the crop, thumb, full and portrait sizes. One test compares the path functions
 * with a table of exact results. The other feeds the built-in names and stock references through
 * the size functions and looks the results up in the embedded assets. So the first fixes the
 * naming rules, and the second catches a rule that leads to a path with no file behind it.
 */
#include <gtest/gtest.h>

#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {
namespace {

TEST(ArtPaths, ReferencesAndNamesByPictureSize) {
  // The expected paths stand in the order the loop checks them. avatar:7 gives 07.webp, so numbers
  // are padded to two digits, and char:+12 shows that a leading plus is accepted. Moon falls back
  // to launch while moon is found, so case matters. Only moon has a portrait here that differs
  // from its full picture.
  struct Case {
    const char* in;
    const char* stock;
    const char* crop;
    const char* thumb;
    const char* full;
    const char* portrait;
  } cases[] = {
      {"avatar:7", "avatars/512/07.webp", "avatars/128/07.webp", "avatars/512/07.webp",
       "avatars/512/07.webp", "avatars/512/07.webp"},
      {"char:+12", "chars/512/12.webp", "chars/128/12.webp", "chars/512/12.webp",
       "chars/512/12.webp", "chars/512/12.webp"},
      {"avatar:32", "avatars/512/32.webp", "avatars/128/32.webp", "avatars/512/32.webp",
       "avatars/512/32.webp", "avatars/512/32.webp"},
      // Out of range or bare: not references, so the first character or the fallback photo.
      {"avatar:0", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg",
       "photos/launch.jpg", "photos/launch.jpg"},
      {"avatar:33", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg",
       "photos/launch.jpg", "photos/launch.jpg"},
      {"avatar:-1", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg",
       "photos/launch.jpg", "photos/launch.jpg"},
      {"avatar:", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg",
       "photos/launch.jpg", "photos/launch.jpg"},
      {"", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg",
       "photos/launch.jpg"},
      {"nada", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg",
       "photos/launch.jpg"},
      {"Moon", "chars/512/01.webp", "crops/launch.jpg", "thumbs/launch.jpg", "photos/launch.jpg",
       "photos/launch.jpg"},
      {"art-code", "chars/512/01.webp", "art/crop/art-code.webp", "art/480/art-code.webp",
       "art/1600/art-code.webp", "art/1600/art-code.webp"},
      {"moon", "chars/512/01.webp", "crops/moon.jpg", "thumbs/moon.jpg", "photos/moon.jpg",
       "photos/moon-dark.jpg"},
      {"onca", "chars/512/01.webp", "crops/onca.jpg", "thumbs/onca.jpg", "photos/onca.jpg",
       "photos/onca.jpg"},
      // Drawn at full size only: the small sizes use the full picture rather than none.
      {"room-rooftop", "chars/512/01.webp", "photos/room-rooftop.jpg", "photos/room-rooftop.jpg",
       "photos/room-rooftop.jpg", "photos/room-rooftop.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(stock_avatar_path(c.in), c.stock);
    EXPECT_EQ(art_crop_path(c.in), c.crop);
    EXPECT_EQ(art_thumb_path(c.in), c.thumb);
    EXPECT_EQ(art_full_path(c.in), c.full);
    EXPECT_EQ(portrait_path(c.in), c.portrait);
  }
}

// Every built-in name and stock reference must land on a file the program carries.
TEST(ArtPaths, EveryBuiltInPictureIsEmbeddedAtEverySize) {
  std::vector<std::string> names(store::builtin_art_names().begin(),
                                 store::builtin_art_names().end());
  // Both ends are valid numbers. Going on to 33 would yield the launch fallback and prove nothing
  // about the stock pictures.
  for (int i = 1; i <= 32; ++i) {
    names.push_back("avatar:" + std::to_string(i));
    names.push_back("char:" + std::to_string(i));
  }
  for (const std::string& n : names) {
    for (const std::string& p : {art_crop_path(n), art_thumb_path(n), art_full_path(n),
                                 portrait_path(n)})
      EXPECT_TRUE(assets::lookup(p).has_value()) << n << " -> " << p;
  }
  // x is not a reference, so this looks up the default character, chars/512/01.webp. The loop
  // above never calls stock_avatar_path.
  EXPECT_TRUE(assets::lookup(stock_avatar_path("x")).has_value());
}

}  // namespace
}  // namespace zuna::ui
