/*
 * Turns reactions into one-shot animated elements. Pure step functions map a progress p from 0 to
 * 1 to position, size and opacity, and the builders wrap them in keyed(), whose callback makes the
 * element again from p. A builder takes the front item off the caller's span and copies what the
 * callback needs, so the callback holds no reference to the list. Placement that looks random is
 * computed from the item's key, so a rebuild in mid-animation lands in the same place.
 */
#include "zuna-app/src/voice/effects.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>

#include "gui/src/animation.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/texts/feed.hpp"

namespace zuna::voice {

namespace {

constexpr uint32_t kLime = 0xDBFF5A;
// Shared by the burst, the banner row and the rain layer, and banner_running() measures against it
// too. rain_layer_opacity() repeats it as 2.8 seconds, so the two must change together.
constexpr auto k28 = std::chrono::milliseconds(2800);
constexpr auto k24 = std::chrono::milliseconds(2400);

gui::Hsla lime() { return gui::rgb(kLime); }

// The builders rebuild their element from the progress; the base element is unused.
template <class F>
gui::AnyElement keyed(std::string id, gui::Duration d, F frame) {
  // Linear, so p is plain elapsed time; the step functions do their own easing on slices of it,
  // and easing here would distort their phase limits.
  return gui::with_animation(gui::div(), std::move(id), gui::Animation{d, false, gui::linear},
                             [frame = std::move(frame)](gui::Div, float p) { return frame(p); });
}

// Returns a view into the argument, so the text must outlive the result. "  one two" gives "one";
// an empty or blank name gives an empty view.
std::string_view first_word(std::string_view name) {
  size_t b = name.find_first_not_of(" \t\n\r");
  if (b == std::string_view::npos) return {};
  size_t e = name.find_first_of(" \t\n\r", b);
  return name.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

}  // namespace

// NaN needs its own test because std::clamp would pass it through.
float clamp01(float x) { return std::isnan(x) ? 0.f : std::clamp(x, 0.f, 1.f); }
// Cubic ease-out: half the time covers 0.875 of the way.
float out3(float x) { return 1 - (1 - x) * (1 - x) * (1 - x); }
// Runs from 0 to 1 but overshoots on the way: back(0.5) is about 1.09. Callers must accept values
// slightly above 1.
float back(float x) {
  float q = x - 1;
  return 1 + 2.70158f * q * q * q + 1.70158f * q * q;
}

// --- burst ---

Box burst_ring(float p, float x, float y) {
  // The radius grows from 26 to 60 in the first 35% of the run, about 0.98 s, while the opacity
  // falls from 0.9 to 0. For the rest of the run the ring is still there but invisible.
  float e = out3(clamp01(p / 0.35f));
  float c = 26 + 34 * e;
  return {x - c, y - c, 2 * c, (1 - e) * 0.9f};
}

float burst_dot_angle(uint64_t key, int i) {
  return float(i) * 2 * std::numbers::pi_v<float> / 6 + float(key % 7) * 0.3f;
}

// Starts on the ring's initial radius of 26 and flies out to 66, ending at p = 0.40. The 2.5 is
// half the dot's side, which centres it on its path.
Box burst_dot(uint64_t key, int i, float p, float x, float y) {
  float e = out3(clamp01((p - 0.02f) / 0.38f));
  float d = 26 + 40 * e;
  float a = burst_dot_angle(key, i);
  return {x + std::cos(a) * d - 2.5f, y + std::sin(a) * d - 2.5f, 5, 1 - e};
}

gui::AnyElement fx_progress(uint64_t key, float x, float y) {
  std::string k = std::to_string(key);
  auto root = gui::div().absolute().left(0).top(0).w_full().h_full();
  std::string ring_id = "fxw-" + k;
  root.child(keyed(ring_id, k28, [ring_id, x, y](float p) {
    Box b = burst_ring(p, x, y);
    return gui::div().id(ring_id).absolute().rounded_full().border(2).border_color(lime())
        .left(b.left).top(b.top).size(b.size).opacity(b.opacity);
  }));
  for (int i = 0; i < 6; ++i) {
    std::string id = "fxs-" + k + "-" + std::to_string(i);
    root.child(keyed(id, k28, [id, key, i, x, y](float p) {
      Box b = burst_dot(key, i, p, x, y);
      return gui::div().id(id).absolute().rounded_full().bg(lime()).size(5)
          .left(b.left).top(b.top).opacity(b.opacity);
    }));
  }
  return root;
}

// The size stops growing at ten, the number does not: 12 reads "x12" at 32 px, the same size as
// "x10".
gui::Div count_bubble(uint32_t n) {
  return gui::div().flex_none().text_size(17 + 1.5f * float(std::min<uint32_t>(n, 10)))
      .font_weight(900).italic().text_color(lime()).child("x" + std::to_string(n));
}

// --- banner row ---

BannerStep banner_row_step(int32_t count, float p) {
  // The exit, shared by new bursts and combos: over the last 15% the row moves 40 px left and
  // fades out. For a new burst the entry starts 60 px to the left, and the overshoot of back()
  // carries it about 6 px past its place before it settles.
  float a = out3(clamp01((p - 0.85f) / 0.15f));
  bool fresh = count <= 1;
  float slide = fresh ? back(clamp01(p / 0.14f)) : 1.f;
  float fade_in = fresh ? clamp01(p / 0.08f) : 1.f;
  return {-40 * a - 60 * (1 - slide), std::min(fade_in, 1 - a)};
}

ArtPop banner_art_step(float p) {
  // t1 grows the art from 28.6 px to 52, with a slight overshoot. t2 brings in the wobble
  // gradually from p = 0.18 to 0.30; without it the art would jump nearly 2 px when the wobble
  // began. The sine makes two full cycles and is back at zero at p = 1.
  float t1 = clamp01(p / 0.18f), t2 = clamp01((p - 0.18f) / 0.12f);
  return {52 * (0.55f + 0.45f * back(t1)),
          std::sin(p * 4 * std::numbers::pi_v<float>) * 2.5f * t2};
}

float banner_reduced_fade(float p) {
  return std::min(clamp01(p / 0.06f), 1 - clamp01((p - 0.9f) / 0.1f));
}

std::optional<gui::AnyElement> reaction_banner_next(
    std::span<const store::QuickReactionBurst>& bursts, const Store& store, bool reduced_motion) {
  if (bursts.empty()) return std::nullopt;
  const auto& b = bursts.front();
  bursts = bursts.subspan(1);
  auto lang = texts::lang_of(store.english);
  // The count is part of the id so that a combo, which keeps its seq, starts the row's motion
  // again.
  std::string tag = std::to_string(b.seq) + "-" + std::to_string(b.count);
  std::string art = ui::art_crop_path(b.reaction.art);
  auto image = [art](float side, float top) {
    return gui::div().size(side).mt(top).rounded_full().border(2).border_color(lime())
        .overflow_hidden().child(gui::img(art).size_full());
  };
  // Fixed at 52 px so the pill's layout holds still while the art inside changes size.
  auto box = gui::div().relative().size(52).flex_none().flex().items_center().justify_center();
  if (reduced_motion) {
    box.child(keyed("fxr-" + tag, k28, [image](float p) {
      return gui::div().opacity(banner_reduced_fade(p)).child(image(52, 0));
    }));
  } else {
    box.child(keyed("fxm-" + tag, k28, [image](float p) {
      ArtPop a = banner_art_step(p);
      return image(a.size, a.top);
    }));
    box.child(fx_progress(b.seq, 26, 32));
  }
  auto pill = gui::div().flex().flex_row().items_center().gap(10).pt(6).pb(6).pl(6).pr(16)
      .rounded(999).bg(ui::packed_rgb(0x151413).opacity(0.94f)).border_1()
      .border_color(ui::white_a(0.14f))
      .shadow({ui::black_a(0.4f), {0, 16}, 40, 0, false})
      .shadow({ui::white_a(0.08f), {0, 1}, 0, 0, true})
      .child(std::move(box))
      .child(gui::div().flex_none().px(9).pt(3).pb(3).rounded(7).bg(lime()).text_size(13)
                 .font_weight(700).text_color(gui::rgb(0x0B1400))
                 .child(std::string(texts::cheer_label(b.reaction.key, lang))))
      .child(gui::div().flex_none().text_size(15).font_weight(600).text_color(gui::rgb(0xF3F2EF))
                 .child(std::string(first_word(store.user(b.user).name))));
  if (b.source)
    pill.child(gui::div().px(7).pt(2).pb(2).rounded(6).bg(ui::white_a(0.10f)).text_size(11)
                   .text_color(gui::rgb(0xA8A6A0)).child(store.english ? "Gift" : "Presente"));
  if (b.count > 1) pill.child(count_bubble(uint32_t(b.count)));
  // The callback moves the pill out and leaves an empty div, so a built row can be drawn with its
  // content once. A further frame needs the row built again by this function.
  auto shared = std::make_shared<gui::Div>(std::move(pill));
  int32_t count = b.count;
  std::string id = "fx-" + tag;
  return keyed(id, k28, [shared, count, id](float p) {
    BannerStep s = banner_row_step(count, p);
    gui::Div d = std::move(*shared);
    *shared = gui::div();
    return std::move(d).id(id).relative().left(s.left).opacity(s.opacity);
  });
}

// The span is half open: a row exactly 2800 ms old has ended.
bool banner_running(const store::QuickReactionBurst& b, Instant now) {
  return now < b.started_at || now - b.started_at < k28;
}

// --- tile reaction ---

RiseStep tile_reaction_step(float p) {
  // Three phases: pop in, slow rise, fade out. Each one starts where the previous ended: top goes
  // 10, -10, -58, -70 and scale 0.5, 1.1, 1.014, 1. Changing an end value means changing the next
  // phase's start, or the emoji jumps.
  auto e = [](float x) { return gui::ease_cubic_bezier(0.22f, 1, 0.36f, 1, x); };
  if (p < 0.15f) {
    float a = e(p / 0.15f);
    return {a, 0, 10 - 20 * a, 0.5f + 0.6f * a};
  }
  if (p < 0.8f) {
    float a = e((p - 0.15f) / 0.65f);
    return {1, 0, -10 - 48 * a, 1.1f - 0.086f * a};
  }
  float a = e((p - 0.8f) / 0.2f);
  return {1 - a, 0, -58 - 12 * a, 1.014f - 0.014f * a};
}

std::optional<gui::AnyElement> art_thumbs_next(std::span<const RecentReaction>& items) {
  if (items.empty()) return std::nullopt;
  const auto& r = items.front();
  items = items.subspan(1);
  std::string id = "tf-" + std::to_string(r.seq);
  return keyed(id, k24, [id, emoji = r.emoji, label = r.label](float p) {
    RiseStep s = tile_reaction_step(p);
    // Stretched from left to right so the column centres itself in the tile; the rise is applied
    // as a top margin. The emoji's line height stays at 36 while its text size changes, so the
    // label below does not shift with the scale.
    auto col = gui::div().id(id).absolute().left(0).right(0).top(gui::pct(40)).flex().flex_col()
        .items_center().mt(s.top).opacity(s.opacity)
        .child(gui::div().line_height(36).text_size(30 * s.scale).child(emoji));
    if (label)
      col.child(gui::div().px(8).pt(2).pb(2).rounded_full().bg(lime()).text_size(11)
                    .font_weight(600).text_color(gui::rgb(0x0B1400)).child(*label));
    return col;
  });
}

// --- room floating reaction ---

FloatPlace floating_place(uint64_t key) {
  // The multiplication wraps on purpose and spreads neighbouring keys apart. The left fraction
  // falls between 0.08 and just under 0.92, the drift between -30 and just under 30 px. Key 0
  // gives exactly 0.08 and -30.
  uint64_t h = key * 0x9E3779B97F4A7C15ull;
  return {0.08f + float((h >> 8) % 8400) / 10000.f, float((h >> 24) % 600) / 10.f - 30.f};
}

// The phases join only if e maps 0 to 0 and 1 to 1. The sideways share of the drift goes 0, 0.2,
// 0.75, 1: a drift of 20 puts the emoji at 4 px at p = 0.15, 15 px at p = 0.7 and 20 px at the
// end.
RiseStep floating_step(float p, float drift, const EasingFn& e) {
  if (p < 0.15f) {
    float a = e(p / 0.15f);
    return {a, 0.2f * a * drift, -40 * a, 0.4f + 0.65f * a};
  }
  if (p < 0.7f) {
    float a = e((p - 0.15f) / 0.55f);
    return {1, (0.2f + 0.55f * a) * drift, -40 - 290 * a, 1.05f - 0.04f * a};
  }
  float a = e((p - 0.7f) / 0.3f);
  return {1 - a, (0.75f + 0.25f * a) * drift, -330 - 90 * a, 1.01f - 0.01f * a};
}

std::optional<gui::AnyElement> floating_reaction_next(std::span<const FloatingReaction>& items,
                                                      const EasingFn& easing) {
  if (items.empty()) return std::nullopt;
  const auto& r = items.front();
  items = items.subspan(1);
  FloatPlace place = floating_place(r.key);
  std::string id = "fl-" + std::to_string(r.key);
  ui::AvatarSpec spec = ui::card_avatar(r.sender, 18);
  // Calling an empty std::function throws, so a missing easing becomes linear here.
  EasingFn e = easing ? easing : EasingFn(gui::linear);
  auto column = keyed(id, k24, [id, emoji = r.emoji, spec, drift = place.drift, e](float p) {
    RiseStep s = floating_step(p, drift, e);
    return gui::div().id(id).relative().left(s.left).top(s.top).opacity(s.opacity).flex()
        .flex_col().items_center().gap(2)
        .child(gui::div().line_height(40).text_size(34 * s.scale).child(emoji))
        .child(ui::avatar(spec));
  });
  // The outer element holds the fixed starting point, and the animated column moves relative to
  // it.
  return gui::div().absolute().left(gui::pct(place.left_fraction * 100)).bottom(90)
      .child(std::move(column));
}

// --- rain ---

uint64_t siphash13(std::span<const uint8_t> m) {
  uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull,
           v3 = 0x7465646279746573ull;
  auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  // Whole 8-byte words go through the loop and the rest into the last word: 13 bytes make one word
  // and a tail of 5. Words are put together by shifts, so the result does not depend on the
  // machine's byte order.
  size_t n = m.size(), full = n / 8 * 8;
  for (size_t i = 0; i < full; i += 8) {
    uint64_t w = 0;
    for (int b = 0; b < 8; ++b) w |= uint64_t(m[i + b]) << (8 * b);
    v3 ^= w;
    round();
    v0 ^= w;
  }
  // The length's low byte takes the top byte. The tail has at most 7 bytes and cannot overlap it;
  // empty input still mixes in this word.
  uint64_t last = uint64_t(n & 0xff) << 56;
  for (size_t b = 0; b < n - full; ++b) last |= uint64_t(m[full + b]) << (8 * b);
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round(); round(); round();
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t rain_seed(uint64_t key, std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(9 + text.size());
  // The byte layout decides the seed, so any change to it moves every drop.
  for (int b = 0; b < 8; ++b) bytes.push_back(uint8_t(key >> (8 * b)));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0xFF);
  return siphash13(bytes);
}

std::array<RainDrop, 16> rain_drops(uint64_t seed) {
  uint64_t state = seed;
  auto draw = [&] {
    // A linear congruential step with intended wraparound. The top 31 bits are used, as the low
    // bits of such a generator are weak, and are scaled to 0..1; rounding to float can give
    // exactly 1.
    state = state * 0x5851F42D4C957F2Dull + 0x14057B7EF767814Full;
    return float(double(state >> 33) * (1.0 / 2147483648.0));
  };
  std::array<RainDrop, 16> out{};
  for (int i = 0; i < 16; ++i) {
    // Separate declarations fix the order of the draws; as arguments of one call their order would
    // be unspecified. Adding or reordering a draw changes the rain for a given seed.
    float u1 = draw(), u2 = draw(), u3 = draw(), u4 = draw(), u5 = draw();
    RainDrop& d = out[size_t(i)];
    d.left = 0.02f + 0.9f * u1;
    d.size = 20 + 26 * u2;
    // The index staggers the starts: drop 0 waits at most 0.15 s, drop 15 between 0.75 and 0.9 s.
    // With the longest fall the total reaches 3.1 s, past the layer's 2.8 s, so the layer's fade
    // hides a late drop before its own end.
    d.delay = 0.05f * float(i) + 0.15f * u3;
    d.fall = 1.4f + 0.8f * u4;
    d.drift = 48 * (u5 - 0.5f);
    d.total = d.delay + d.fall;
  }
  return out;
}

DropStep rain_drop_step(const RainDrop& d, float p) {
  // Converts p to seconds and removes the delay. With delay 0.5 and fall 1.5, p = 0.25 gives t = 0
  // and p = 0.625 gives 0.5. While t is 0 the drop is invisible. Despite the field name the drop
  // climbs: its distance from the bottom grows to 85% of the height.
  float t = clamp01((p * d.total - d.delay) / d.fall);
  float b = gui::ease_cubic_bezier(0.3f, 0.6f, 0.4f, 1, t);
  float opacity = t <= 0 ? 0 : t < 0.15f ? t / 0.15f : t <= 0.7f ? 1 : 1 - (t - 0.7f) / 0.3f;
  return {0.85f * b, d.drift * b, (0.4f + 0.6f * b) * d.size, opacity};
}

float rain_layer_opacity(float p) {
  // Works in seconds: p = 0.9 is 2.52 s, so the opacity is 1 - 0.32 / 0.6, about 0.47.
  float s = 2.8f * p;
  if (s < 0.3f) return s / 0.3f;
  if (s <= 2.2f) return 1;
  return std::max(0.f, 1 - (s - 2.2f) / 0.6f);
}

std::optional<gui::AnyElement> rain_drops_next(std::span<const RainItem>& items) {
  if (items.empty()) return std::nullopt;
  const auto& r = items.front();
  items = items.subspan(1);
  std::string k = std::to_string(r.key);
  auto drops = rain_drops(rain_seed(r.key, r.text));
  auto layer = gui::div().absolute().top(0).bottom(0).left(0).right(0).overflow_hidden()
      .child(gui::div().absolute().inset(0)
                 .bg(gui::linear_gradient(180, r.tint.opacity(0.6f), r.tint)));
  for (size_t i = 0; i < drops.size(); ++i) {
    std::string id = "rain-" + k + "-" + std::to_string(i);
    RainDrop d = drops[i];
    // Each drop runs for its own total, the same value rain_drop_step() multiplies p by; another
    // duration here would stretch its delay and fall.
    auto dur = std::chrono::duration_cast<gui::Duration>(std::chrono::duration<float>(d.total));
    layer.child(keyed(id, dur, [id, d, text = r.text](float p) {
      DropStep s = rain_drop_step(d, p);
      return gui::div().id(id).absolute().left(gui::pct(d.left * 100)).bottom(gui::pct(s.bottom_fraction * 100))
          .ml(s.left).text_size(s.size).line_height(s.size).opacity(s.opacity).child(text);
    }));
  }
  // Handed over by a single move, as with the banner's pill. The layer's opacity multiplies the
  // drops' own fades.
  auto shared = std::make_shared<gui::Div>(std::move(layer));
  std::string id = "rain-" + k;
  return keyed(id, k28, [shared, id](float p) {
    gui::Div d = std::move(*shared);
    *shared = gui::div();
    return std::move(d).id(id).opacity(rain_layer_opacity(p));
  });
}

}  // namespace zuna::voice
