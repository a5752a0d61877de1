// Room effect layers: the burst (ring and six dots), the combo label, the quick-reaction banner
// row, the floating reactions in a tile and over the room, and the emoji rain layer.
//
// Decisions:
// - Each builder takes a cursor over its caller's list (a span it advances by one) and returns
//   one element, or none when the list is exhausted; the builders keep no state.
// - Every motion is a one-shot animation keyed by an element id built from the item's sequence
//   number (and, for combos, its count): the same id continues, a new id replays.
// - Randomness comes from the item's key (and for rain its text), so every render and every
//   client shows the same effect. The step functions are pure and public for that reason.
//
// Thread contract: UI thread (the builders); the step functions anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-core/src/store/user_card.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::voice {

float out3(float x);
float back(float x);
float clamp01(float x);

// --- burst ---
struct Box {
  float left = 0, top = 0, size = 0, opacity = 0;
  bool operator==(const Box&) const = default;
};
// The ring at progress p of its 2.8 s, centred on (x, y).
Box burst_ring(float p, float x, float y);
// Dot i (0..5) of burst `key`.
Box burst_dot(uint64_t key, int i, float p, float x, float y);
float burst_dot_angle(uint64_t key, int i);
gui::AnyElement fx_progress(uint64_t key, float x, float y);

gui::Div count_bubble(uint32_t n);

// --- banner row ---
struct BannerStep {
  float left = 0, opacity = 0;
};
// The row of burst with `count` at progress p: new bursts (count 1) slide in, combos do not.
BannerStep banner_row_step(int32_t count, float p);
// The art pop: side and top offset.
struct ArtPop {
  float size = 0, top = 0;
};
ArtPop banner_art_step(float p);
float banner_reduced_fade(float p);
// Whether the banner row of `b` still runs at `now` (2.8 s from its last start, and while the
// clock reads earlier than that start). The room builds only running rows: a row's motion starts
// again when its page is built anew, so an ended one would replay on each return to the room.
bool banner_running(const store::QuickReactionBurst& b, Instant now);
std::optional<gui::AnyElement> reaction_banner_next(std::span<const store::QuickReactionBurst>& bursts,
                                                    const Store& store, bool reduced_motion);

// --- tile reaction ---
struct RiseStep {
  float opacity = 0, left = 0, top = 0, scale = 0;
  bool operator==(const RiseStep&) const = default;
};
RiseStep tile_reaction_step(float p);
std::optional<gui::AnyElement> art_thumbs_next(std::span<const RecentReaction>& items);

// --- room floating reaction ---
struct FloatingReaction {
  std::string emoji;
  store::UserCard sender;
  uint64_t key = 0;
};
struct FloatPlace {
  float left_fraction = 0;  // of the room's width
  float drift = 0;          // px
};
FloatPlace floating_place(uint64_t key);
using EasingFn = std::function<float(float)>;
RiseStep floating_step(float p, float drift, const EasingFn& e);
std::optional<gui::AnyElement> floating_reaction_next(std::span<const FloatingReaction>& items,
                                                      const EasingFn& easing);

// --- rain ---
struct RainItem {
  std::string text;
  uint64_t key = 0;
  gui::Hsla tint;
};
// SipHash-1-3 with both keys zero.
uint64_t siphash13(std::span<const uint8_t> bytes);
// The key as 8 little-endian bytes, then the text's bytes, then 0xFF.
uint64_t rain_seed(uint64_t key, std::string_view text);
struct RainDrop {
  float left = 0;  // fraction of the width
  float size = 0, delay = 0, fall = 0, drift = 0, total = 0;
};
std::array<RainDrop, 16> rain_drops(uint64_t seed);
// Drop state at progress p of its `total` seconds.
struct DropStep {
  float bottom_fraction = 0, left = 0, size = 0, opacity = 0;
};
DropStep rain_drop_step(const RainDrop& d, float p);
float rain_layer_opacity(float p);
std::optional<gui::AnyElement> rain_drops_next(std::span<const RainItem>& items);

}  // namespace zuna::voice
