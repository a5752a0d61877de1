// The small pieces every apps view shares: the seeded placeholder hue, the app's picture area
// and square tile, the state chip, titles and headings, the age rule and the pick of a text
// pair. Pictures come through the shell's image cache; without one (or while it loads) the
// placeholder shows, coloured by the seed alone so an app keeps its colour everywhere.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-base/src/json/framing.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::apps {

inline std::string pick(bool en, std::string_view pt, std::string_view english) {
  return std::string(en ? english : pt);
}

// FNV-1a of the seed, modulo 320, skipping 260..299 degrees; 301 for an empty seed.
float seed_hue_degrees(std::string_view seed);
inline float seed_hue(std::string_view seed) { return std::min(seed_hue_degrees(seed) / 360.f, 1.f); }

// The minimum age against the account's band ("unknown" without an account record).
bool age_allows(std::string_view band, uint32_t min_age);
std::string age_band(const Store& s);
bool signed_in(const Store& s);

// The picture at `url` once the shell's image cache holds it decoded (asked for otherwise, with
// a redraw when it arrives); none for no URL or while it loads.
std::shared_ptr<gui::ImageData> ready_picture(Shell& sh, const std::optional<std::string>& url, gui::Context<Shell>& cx);
// Fills its parent: the ready picture, else the seeded gradient.
gui::AnyElement cover_image(Shell& sh, std::string_view seed, const std::optional<std::string>& url, float radius,
                            const json::Framing& framing, gui::Context<Shell>& cx);
// A square `size` wide: the ready picture, else the seeded gradient with three small squares.
gui::AnyElement app_tile(Shell& sh, std::string_view seed, const std::optional<std::string>& url, float size,
                         const json::Framing& framing, gui::Context<Shell>& cx);

}  // namespace zuna::apps

namespace zuna::ui {

gui::Div status_chip(std::string label, std::string_view state);
gui::Div panel_title(std::string text);
gui::Div subheading(std::string text);

}  // namespace zuna::ui
