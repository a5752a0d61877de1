// The pet card and the pet picture.
#include <cmath>
#include <numbers>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pets {

using gui::px;

namespace {

images::PetLook look_of(const store::PetGenome& g) {
  images::PetLook l;
  l.hue_shift = g.hue;
  l.saturation = g.sat;
  l.value = g.val;
  l.mark = g.mark;
  l.mark_hue = g.markHue;
  l.mark_seed = g.markSeed;
  return l;
}

std::string_view bubble_icon(std::string_view mood) {
  if (mood == "sad") return "ellipsis";
  if (mood == "happy") return "heart";
  if (mood == "sick") return "utensils";
  if (mood == "sleeping" || mood == "vacation" || mood == "hibernating") return "moon";
  return "music-2";
}

gui::AnyElement picture(const std::shared_ptr<gui::ImageData>& img, std::string id) {
  return gui::img(img).id(std::move(id)).contain().absolute().inset(px(0));
}

}  // namespace

std::shared_ptr<gui::ImageData> PetImage(Shell& shell, const std::string& url, const store::PetGenome& genome,
                                         gui::Context<Shell>& cx) {
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  if (!cache || url.empty()) return nullptr;
  std::string key = picture_key(url, genome);
  if (auto e = cache->get(key)) {
    if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
    return nullptr;
  }
  const uint32_t previous = cache->previous_failures(key);
  cache->start_load(cx.app(), std::move(key), images::Source::pet(url, look_of(genome)), previous,
                    images::deliver_to(cx.weak_entity(),
                                       [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; }));
  return nullptr;
}

gui::Div PetCard(Shell& shell, const store::Pet& pet, float size, bool animated, gui::Context<Shell>& cx,
                 std::string id) {
  const Store& s = *shell.core().read(cx.app()).store;
  const float S = size * pet.genome.size;
  const bool reduced = reduced_motion(s, cx.app());
  const bool rest = resting_mood(pet.mood);
  Sample smp;
  if (animated && !reduced) smp = clock_sample(rest, cx.app().now());
  const bool moving = animated && !reduced;

  std::shared_ptr<gui::ImageData> mood_img, blink_img;
  if (const std::string* url = pet.art_for_mood(pet.mood)) mood_img = PetImage(shell, *url, pet.genome, cx);
  if (auto it = pet.art.find("blink"); it != pet.art.end()) blink_img = PetImage(shell, it->second, pet.genome, cx);

  float b = 0;
  if (moving) {
    const float period = rest ? 5.f : 3.2f;
    const float amp = rest ? 0.014f : 0.022f;
    b = std::sin(2.f * std::numbers::pi_v<float> * smp.t / period) * amp;
  }
  const bool show_blink = blink_img && !rest && smp.blinking;
  const auto& shown = show_blink ? blink_img : mood_img;

  auto frame = gui::div().id(id + "-frame").relative().flex_none()
                   .w(px((1 - b / 2) * S)).h(px((1 + b) * S)).mb(px(S * 0.1f * smp.hop));
  if (shown) {
    frame.child(picture(shown, id + (show_blink ? "-blink" : "-mood")));
    const bool half_closed = !show_blink && (pet.mood == "sad" || pet.mood == "happy" || pet.mood == "normal") &&
                             !rest && !smp.blinking && eye_softness(pet.genome.eye) > 0 && blink_img;
    if (half_closed)
      frame.child(gui::div().id(id + "-lids").absolute().inset(px(0)).opacity(eye_softness(pet.genome.eye))
                      .child(picture(blink_img, id + "-lid")));
  } else {
    frame.flex_row().items_center().justify_center().child(
        gui::div().id(id + "-placeholder").size(px(0.4f * S)).rounded_full().bg(ui::white_a(0.06f)));
  }

  auto shadow = gui::div().id(id + "-shadow").flex_none().w(px(0.5f * S * (1 - 0.25f * smp.hop))).h(px(0.07f * S))
                    .rounded_full().bg(gui::Hsla{0, 0, 0, animated ? 0.28f : 0.18f}).mt(px(-0.05f * S));

  auto card = gui::div().id(id).relative().flex_none().w(px(1.2f * S)).h(px(1.25f * S)).flex_col().items_center()
                  .justify_end().child(std::move(frame)).child(std::move(shadow));
  if (animated) {
    const float opacity = reduced ? 1.f : smp.pop;
    if (reduced || opacity > 0.01f) {
      const std::string_view icon = bubble_icon(pet.mood);
      const gui::Hsla tint = icon == "heart" ? kLime : ui::white_a(0.92f);
      card.child(gui::div().id(id + "-bubble").absolute().top(px(0.02f * S - S * 0.1f * smp.hop))
                     .right(px(0.05f * S)).size(px(34)).rounded_full().bg(gui::Hsla{0, 0, 0, 0.45f}).border_1()
                     .border_color(ui::white_a(0.18f)).opacity(opacity).flex_row().items_center().justify_center()
                     .child(ui::icon(icon, tint, 16)));
    }
  }
  return card;
}

}  // namespace zuna::pets
