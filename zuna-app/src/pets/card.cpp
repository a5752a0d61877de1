// The pet card and the pet picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/src/paint_pacing.hpp"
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

// Size and eye are left out of the look because the card applies them itself: card_box scales by
// the one, look_for sets the lids by the other.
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

// A mood not named here, "normal" included, gets the music note, so the result is never empty.
std::string_view bubble_icon(std::string_view mood) {
  if (mood == "sad") return "ellipsis";
  if (mood == "happy") return "heart";
  if (mood == "sick") return "utensils";
  if (mood == "sleeping" || mood == "vacation" || mood == "hibernating") return "moon";
  return "music-2";
}

// A frame is scaled down to fit the frame box, never enlarged, and centred in it.
gui::Bounds fitted(const QImage& im, gui::Size box) {
  const float iw = float(im.width()), ih = float(im.height());
  // An empty or null picture takes the whole box, which also keeps the divisions below away from
  // zero.
  if (iw <= 0 || ih <= 0) return {{0, 0}, box};
  // For a 400 x 200 picture in a 100 x 100 box the smallest ratio is 0.25: it is drawn 100 x 50,
  // with 25 above and below.
  const float k = std::min({1.f, box.width / iw, box.height / ih});
  return {{(box.width - iw * k) / 2, (box.height - ih * k) / 2}, {iw * k, ih * k}};
}

// Reads the image straight away, so img must not be null; card_parts tests both pictures before
// calling.
gui::AnyElement picture(const std::shared_ptr<gui::ImageData>& img, std::string id, gui::Size box) {
  const gui::Bounds at = fitted(img->image, box);
  return gui::img(img).id(std::move(id)).contain().absolute().left(px(at.origin.x)).top(px(at.origin.y))
      .w(px(at.size.width)).h(px(at.size.height));
}

}  // namespace

// Returns the picture only once the cache holds it ready. Null means no cache, no url, still
// loading or failed, and callers fall back to the placeholder or drop the blink.
std::shared_ptr<gui::ImageData> PetImage(Shell& shell, const std::string& url, const store::PetGenome& genome,
                                         gui::Context<Shell>& cx) {
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  if (!cache || url.empty()) return nullptr;
  std::string key = picture_key(url, genome);
  // An entry that is not ready returns null without a new load, so calling this on each render
  // does not pile up requests for the same key.
  if (auto e = cache->get(key)) {
    if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
    return nullptr;
  }
  // Read before the next statement, which moves the key away.
  const uint32_t previous = cache->previous_failures(key);
  cache->start_load(cx.app(), std::move(key), images::Source::pet(url, look_of(genome)), previous,
                    images::deliver_to(cx.weak_entity(),
                                       [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; }));
  return nullptr;
}

namespace {

// Where one sample puts the card's moving parts; both the laid-out card and the self-painting one
// draw from it, so they cannot drift apart.
struct Pose {
  float frame_w, frame_h, lift;  // the frame box and how far it is raised
  float shadow_w;
  float bubble_top, bubble_opacity;
  bool bubble;
};

// Turns a sample into sizes for a pet of side S. With S = 100 and a full hop (hop = 1), the frame
// rises by 10, the shadow narrows from 50 to 37.5 and the bubble's top goes from 2 to -8, in step
// with the frame.
Pose pose_of(float S, bool animated, bool reduced, bool rest, const Sample& smp) {
  const bool moving = animated && !reduced;
  float b = 0;
  if (moving) {
    const float period = rest ? 5.f : 3.2f;
    const float amp = rest ? 0.014f : 0.022f;
    b = std::sin(2.f * std::numbers::pi_v<float> * smp.t / period) * amp;
  }
  // Breathing stretches the height by b and narrows the width by half as much: at b = 0.022 and S
  // = 100 the frame is 98.9 x 102.2. Without motion b stays 0 and the frame is S x S.
  Pose p;
  p.frame_w = (1 - b / 2) * S;
  p.frame_h = (1 + b) * S;
  p.lift = S * 0.1f * smp.hop;
  p.shadow_w = 0.5f * S * (1 - 0.25f * smp.hop);
  p.bubble_top = 0.02f * S - S * 0.1f * smp.hop;
  // With reduced motion the bubble stays fully visible instead of following the clock's pops; a
  // card that is not animated has none at all.
  p.bubble_opacity = reduced ? 1.f : smp.pop;
  p.bubble = animated && (reduced || p.bubble_opacity > 0.01f);
  return p;
}

struct Look {
  std::shared_ptr<gui::ImageData> shown;  // null: the placeholder
  bool blink = false;
  std::shared_ptr<gui::ImageData> lid;    // the half-closed overlay, when any
  float lid_opacity = 0;
};

// Chooses the pictures for one sample. The blink picture replaces the mood picture only while the
// sample blinks and the mood is not a resting one; without a blink picture the eyes simply stay
// open.
Look look_for(const store::Pet& pet, bool rest, const Sample& smp, const std::shared_ptr<gui::ImageData>& mood_img,
              const std::shared_ptr<gui::ImageData>& blink_img) {
  Look l;
  l.blink = blink_img && !rest && smp.blinking;
  l.shown = l.blink ? blink_img : mood_img;
  // Between blinks, a soft eye is made by laying the blink picture over the mood picture at the
  // softness as opacity. It is skipped during a blink, when the blink picture is already the one
  // shown.
  if (l.shown && !l.blink && (pet.mood == "sad" || pet.mood == "happy" || pet.mood == "normal") && !rest &&
      !smp.blinking && eye_softness(pet.genome.eye) > 0 && blink_img) {
    l.lid = blink_img;
    l.lid_opacity = eye_softness(pet.genome.eye);
  }
  return l;
}

// The bubble's diameter does not grow with the pet, unlike its offsets, which are fractions of S.
constexpr float kBubble = 34;

gui::Hsla bubble_tint(std::string_view icon) { return icon == "heart" ? kLime : ui::white_a(0.92f); }

gui::Fill solid(gui::Hsla c) {
  gui::Fill f;
  f.color = c;
  return f;
}

// The bubble's quad fades through the alpha of its colours, whereas its icon takes the opacity as
// a paint argument.
gui::Hsla faded(gui::Hsla c, float opacity) {
  c.a *= opacity;
  return c;
}

// The moving card drawn straight into the scene, from a fresh sample at every paint. Image
// positions land on whole device pixels so the renderer blits its kept scaled copy instead of
// resampling the frame at a fractional offset on every tick.
void paint_moving_card(gui::Window& w, gui::Bounds box, const store::Pet& pet, float S, bool rest,
                       const std::shared_ptr<gui::ImageData>& mood_img, const std::shared_ptr<gui::ImageData>& blink_img,
                       std::string_view icon) {
  const Sample smp = clock_sample(rest, w.app().now());
  const Pose p = pose_of(S, true, false, rest, smp);
  const Look l = look_for(pet, rest, smp, mood_img, blink_img);
  const float scale = w.scale_factor();
  // At scale 1.5, 10.3 becomes 15.45 device pixels, rounds to 15 and comes back as 10.
  auto snap = [scale](float v) { return std::round(v * scale) / scale; };
  const float W = box.size.width, H = box.size.height;
  // The foot sits 0.02 S above the box's bottom because card_parts has a shadow 0.07 S high pulled
  // up by 0.05 S. Change these numbers together, or the pet jumps when the card switches between
  // the two ways of drawing.
  const gui::Bounds frame{{box.origin.x + (W - p.frame_w) / 2, box.origin.y + H - 0.02f * S - p.lift - p.frame_h},
                          {p.frame_w, p.frame_h}};
  if (l.shown) {
    auto put = [&](const std::shared_ptr<gui::ImageData>& img, float opacity) {
      if (img->image.isNull()) return;
      const gui::Bounds f = fitted(img->image, frame.size);
      const gui::Bounds at{{snap(frame.origin.x + f.origin.x), snap(frame.origin.y + f.origin.y)},
                           {snap(f.size.width), snap(f.size.height)}};
      // This pointer addresses the QImage but shares ownership of the whole ImageData, so the
      // pixels outlive this call even if the cache drops the entry.
      w.paint_image({at, {}, std::shared_ptr<const QImage>(img, &img->image),
                     QRectF(0, 0, img->image.width(), img->image.height()), opacity});
    };
    put(l.shown, 1);
    // Painted after the mood picture so that it covers the eyes.
    if (l.lid) put(l.lid, l.lid_opacity);
  } else {
    const float d = 0.4f * S;
    const gui::Bounds dot{{frame.origin.x + (frame.size.width - d) / 2, frame.origin.y + (frame.size.height - d) / 2}, {d, d}};
    w.paint_quad({dot, gui::Corners::all(d / 2), solid(ui::white_a(0.06f)), {}, {}, false});
  }
  // The shadow comes after the frame, the same stacking as the child order in card_parts.
  const float sh = 0.07f * S;
  const gui::Bounds shadow{{box.origin.x + (W - p.shadow_w) / 2, box.origin.y + H - sh}, {p.shadow_w, sh}};
  w.paint_quad({shadow, gui::Corners::all(std::min(p.shadow_w, sh) / 2), solid(gui::Hsla{0, 0, 0, 0.28f}), {}, {},
                false});
  if (p.bubble) {
    const float o = p.bubble_opacity;
    const gui::Bounds bub{{box.origin.x + W - 0.05f * S - kBubble, box.origin.y + p.bubble_top}, {kBubble, kBubble}};
    w.paint_quad({bub, gui::Corners::all(kBubble / 2), solid(gui::Hsla{0, 0, 0, 0.45f * o}),
                  gui::Edges<float>::all(1), faded(ui::white_a(0.18f), o), false});
    const float is = 16;
    // The icon is rasterised at device size, 32 x 32 at scale 2, and painted into 16 x 16 units so
    // it stays sharp. If no image comes back, the bubble is drawn without an icon.
    if (auto img = w.svg_image("icons/" + std::string(icon) + ".svg", {is * scale, is * scale}, bubble_tint(icon))) {
      const gui::Bounds at{{snap(bub.origin.x + (kBubble - is) / 2), snap(bub.origin.y + (kBubble - is) / 2)}, {is, is}};
      w.paint_image({at, {}, img, QRectF(0, 0, img->width(), img->height()), o});
    }
  }
  // The ticker says whether the card may keep repainting itself (a pet modal open, motion allowed).
  if (clock().card_paints) gui::request_paint_frame(w, kTick);
}

}  // namespace

// Asks for both pictures at once, so the blink is usually loading before it is first needed.
// Either may be null.
CardArt card_art(Shell& shell, const store::Pet& pet, gui::Context<Shell>& cx) {
  CardArt a;
  if (const std::string* url = pet.art_for_mood(pet.mood)) a.mood = PetImage(shell, *url, pet.genome, cx);
  if (auto it = pet.art.find("blink"); it != pet.art.end()) a.blink = PetImage(shell, it->second, pet.genome, cx);
  return a;
}

namespace {

// The laid-out card inside `card`, posed by `smp`.
gui::Div card_parts(gui::Div card, const store::Pet& pet, float S, bool animated, bool reduced, const Sample& smp,
                    const CardArt& art, const std::string& id) {
  const bool rest = resting_mood(pet.mood);
  const Pose p = pose_of(S, animated, reduced, rest, smp);
  const Look l = look_for(pet, rest, smp, art.mood, art.blink);

  // The column is packed towards its end, so a bottom margin of p.lift raises the frame off the
  // shadow.
  auto frame = gui::div().id(id + "-frame").relative().flex_none().w(px(p.frame_w)).h(px(p.frame_h)).mb(px(p.lift));
  if (l.shown) {
    const gui::Size box{p.frame_w, p.frame_h};
    frame.child(picture(l.shown, id + (l.blink ? "-blink" : "-mood"), box));
    if (l.lid)
      frame.child(gui::div().id(id + "-lids").absolute().inset(px(0)).opacity(l.lid_opacity)
                      .child(picture(l.lid, id + "-lid", box)));
  } else {
    frame.flex_row().items_center().justify_center().child(
        gui::div().id(id + "-placeholder").size(px(0.4f * S)).rounded_full().bg(ui::white_a(0.06f)));
  }

  // The negative top margin tucks the shadow under the pet's foot.
  auto shadow = gui::div().id(id + "-shadow").flex_none().w(px(p.shadow_w)).h(px(0.07f * S))
                    .rounded_full().bg(gui::Hsla{0, 0, 0, animated ? 0.28f : 0.18f}).mt(px(-0.05f * S));

  card.flex_col().items_center().justify_end().child(std::move(frame)).child(std::move(shadow));
  if (p.bubble) {
    const std::string_view icon = bubble_icon(pet.mood);
    card.child(gui::div().id(id + "-bubble").absolute().top(px(p.bubble_top)).right(px(0.05f * S)).size(px(kBubble))
                   .rounded_full().bg(gui::Hsla{0, 0, 0, 0.45f}).border_1().border_color(ui::white_a(0.18f))
                   .opacity(p.bubble_opacity).flex_row().items_center().justify_center()
                   .child(ui::icon(icon, bubble_tint(icon), 16)));
  }
  return card;
}

}  // namespace

// The box depends on the pet's size and not on the pose, so breathing and hopping never shift the
// layout around it. A size of 100 with a genome size of 1.1 gives S = 110 and a box of 132 x
// 137.5.
gui::Div card_box(const store::Pet& pet, float size, const std::string& id) {
  const float S = size * pet.genome.size;
  return gui::div().id(id).relative().flex_none().w(px(1.2f * S)).h(px(1.25f * S));
}

gui::AnyElement moving_card(const store::Pet& pet, float size, const CardArt& art, const std::string& id, gui::App& app) {
  const float S = size * pet.genome.size;
  const bool rest = resting_mood(pet.mood);
  // While the ticker lets it, the card repaints itself between renders: a tick then costs the
  // card's own pixels instead of a render and layout of even its own view.
  if (clock().card_paints) {
    // The view refers to one of bubble_icon's literals, so the paint closure can keep it after
    // this call returns.
    const std::string_view icon = bubble_icon(pet.mood);
    return gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                       [pet, S, rest, art, icon](gui::Bounds b, int&, gui::Window& w, gui::App&) {
                         paint_moving_card(w, b, pet, S, rest, art.mood, art.blink, icon);
                       })
        .absolute().inset(px(0));
  }
  // Here the sample is taken at render time, so the card moves only as often as its view is
  // rendered.
  return card_parts(gui::div().absolute().inset(px(0)), pet, S, true, false, clock_sample(rest, app.now()), art, id);
}

gui::Div PetCard(Shell& shell, const store::Pet& pet, float size, bool animated, gui::Context<Shell>& cx,
                 std::string id) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool reduced = reduced_motion(s, cx.app());
  const CardArt art = card_art(shell, pet, cx);
  auto card = card_box(pet, size, id);
  // A moving card is a view of its own inside its box: each frame renders (or repaints) it
  // alone, and the modal around it is kept.
  if (animated && !reduced) {
    // The closure holds copies of the pet and its pictures because it runs after this call; a
    // change to either shows once PetCard is called again.
    return std::move(card).child(motion_view("card:" + id, [pet, size, art, id](gui::Window&, gui::App& app) {
      return moving_card(pet, size, art, id, app);
    }, cx.app()));
  }
  // The still card leaves the animation clock untouched and is posed from a default sample.
  return card_parts(std::move(card), pet, size * pet.genome.size, animated, reduced, Sample{}, art, id);
}

}  // namespace zuna::pets
