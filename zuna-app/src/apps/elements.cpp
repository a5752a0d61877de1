/*
 * Builds the small visual pieces the app views share and answers their age and sign-in questions.
 * Both picture elements ask ready_picture first; a null answer sends them to a gradient whose hue
 * is hashed from the seed, so drawing never waits for an image. The chip and heading builders
 * return plain Divs, which a caller can still style or attach to.
 */
#include "zuna-app/src/apps/elements.hpp"

#include "gui/src/color.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

using gui::px;

// The empty-seed return equals what the hash would give: the start value modulo 320 is 261, and
// 261 + 40 = 301. Change the start value or the modulus and the two part ways.
float seed_hue_degrees(std::string_view seed) {
  if (seed.empty()) return 301;
  uint32_t h = 2166136261u;
  // Reading bytes as unsigned keeps accented UTF-8 text from sign-extending into the upper bits of
  // the hash. The 32-bit multiplication wraps by design.
  for (unsigned char c : seed) {
    h ^= c;
    h *= 16777619u;
  }
  // The 320 remainders are spread around the gap: 259 stays 259, 260 becomes 300 and 319 becomes
  // 359.
  const uint32_t m = h % 320;
  return static_cast<float>(m < 260 ? m : m + 40);
}

// Minimum ages round down to the steps 12, 16 and 18, so 17 is treated as 16 and 11 admits
// everyone. An "unknown" band passes below 16 and is refused from 16 up.
bool age_allows(std::string_view band, uint32_t min_age) {
  if (min_age >= 18) return band == "adult";
  if (min_age >= 16) return band == "adult" || band == "a16";
  if (min_age >= 12) return band != "c";
  return true;
}

std::string age_band(const Store& s) { return s.account.account ? s.account.account->age : "unknown"; }

bool signed_in(const Store& s) { return s.me.has_value() || s.account.account.has_value(); }

std::shared_ptr<gui::ImageData> ready_picture(Shell& sh, const std::optional<std::string>& url,
                                            gui::Context<Shell>& cx) {
  if (!url || url->empty()) return nullptr;
  images::Cache* cache = sh.root.avatar_cache.cache.get();
  if (!cache) return nullptr;
  // The accessor finds the cache again through the Shell it is handed, so no raw cache pointer is
  // kept for when the picture arrives.
  return images::fetch_and_show(cx.app(), *cache, *url, cx.weak_entity(),
                                [](Shell& s) -> images::Cache& { return *s.root.avatar_cache.cache; });
}

gui::AnyElement cover_image(Shell& sh, std::string_view seed, const std::optional<std::string>& url, float radius,
                            const json::Framing& framing, gui::Context<Shell>& cx) {
  if (auto img = ready_picture(sh, url, cx))
    return ui::framed_image(gui::ImageSource(img), framing, gui::Corners::all(radius), 1);
  const float h = seed_hue(seed);
  return gui::div().absolute().inset(px(0)).rounded(radius)
      .bg(gui::linear_gradient(160, gui::hsla(h, 0.25f, 0.22f), gui::hsla(h, 0.20f, 0.10f)));
}

gui::AnyElement app_tile(Shell& sh, std::string_view seed, const std::optional<std::string>& url, float s,
                         const json::Framing& framing, gui::Context<Shell>& cx) {
  auto tile = gui::div().relative().flex_none().w(px(s)).h(px(s)).rounded(0.24f * s).overflow_hidden()
                  .border_1().border_color(ui::white_a(0.10f));
  if (auto img = ready_picture(sh, url, cx)) {
    tile.bg(gui::hsla(0.1667f, 0.0256f, 0.153f));
    tile.child(ui::framed_image(gui::ImageSource(img), framing, gui::Corners::all(0.24f * s), 1));
    return tile;
  }
  const float h = seed_hue(seed);
  tile.bg(gui::linear_gradient(150, gui::hsla(h, 0.32f, 0.30f), gui::hsla(h, 0.28f, 0.16f)));
  struct Sq {
    float top, left, light;
  };
  // Offsets are fractions of the tile's side. At 96 px each square is 19.2 px; the lower pair
  // starts at 23.04 and 44.16, and the third, at 33.6, sits centred above them.
  for (const Sq q : {Sq{0.48f, 0.24f, 0.78f}, Sq{0.48f, 0.46f, 0.62f}, Sq{0.27f, 0.35f, 0.88f}})
    tile.child(gui::div().absolute().top(px(q.top * s)).left(px(q.left * s)).w(px(0.2f * s)).h(px(0.2f * s))
                   .rounded(0.044f * s).bg(gui::hsla(h, 0.25f, q.light, 0.95f)));
  return tile;
}

}  // namespace zuna::apps

namespace zuna::ui {

using gui::px;

// Accepts two vocabularies of state words, and a word in neither keeps the neutral grey set first,
// so a new state still draws.
gui::Div status_chip(std::string label, std::string_view k) {
  gui::Hsla fg{0.125f, 0.0440f, 0.6431f, 1}, bg{0, 0, 1, 0.06f};
  if (k == "ready" || k == "publicada") {
    fg = {0.2030f, 1, 0.6765f, 1};
    bg = {0.2030f, 1, 0.6765f, 0.14f};
  } else if (k == "planning" || k == "building" || k == "revisao_ia" || k == "aguardando_equipe") {
    fg = {0.4630f, 0.6207f, 0.8863f, 1};
    bg = {0, 0, 1, 0.07f};
  } else if (k == "failed" || k == "rejeitada") {
    fg = {0.00648f, 0.9677f, 0.6353f, 1};
    bg = {0.00648f, 0.9677f, 0.6353f, 0.12f};
  }
  return gui::div().flex_none().text_size(11.5f).font_weight(600).py(px(2)).px(px(8)).rounded_full().text_color(fg)
      .bg(bg).child(std::move(label));
}

gui::Div panel_title(std::string text) {
  return gui::div().text_size(22).line_height(26).font_weight(600).text_color({0.125f, 0.1429f, 0.9451f, 1})
      .child(std::move(text));
}

gui::Div subheading(std::string text) {
  return gui::div().mt(px(18)).mb(px(10)).text_size(12).font_weight(600).text_color({0.125f, 0.0440f, 0.6431f, 1})
      .child(to_upper(text));
}

}  // namespace zuna::ui
