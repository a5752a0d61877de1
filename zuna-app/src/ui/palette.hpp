// The kit's dark palette and colour mixing. Every constant is an 8-bit sRGB colour held as
// HSLA; a translucent use replaces only the alpha (`lime.alpha(0.22f)`).
#pragma once

#include <cstdint>

#include "gui/src/color.hpp"

namespace zuna::ui {

inline constexpr gui::Hsla lime{0.20303f, 1.f, 0.676471f, 1.f};                // #DBFF5A
inline constexpr gui::Hsla on_lime{0.241667f, 1.f, 0.0392157f, 1.f};           // #0B1400
inline constexpr gui::Hsla text_primary{0.125f, 0.142857f, 0.945098f, 1.f};    // #F3F2EF
inline constexpr gui::Hsla paper{0.666667f, 0.0476191f, 0.958824f, 1.f};       // #F4F4F5
inline constexpr gui::Hsla on_paper{0.166667f, 0.04f, 0.0490196f, 1.f};        // #0D0D0C
inline constexpr gui::Hsla text_muted{0.125f, 0.043956f, 0.643137f, 1.f};      // #A8A6A0
inline constexpr gui::Hsla text_faint{0.125f, 0.0357143f, 0.439216f, 1.f};     // #74726C
inline constexpr gui::Hsla danger{0.00648148f, 0.967742f, 0.635294f, 1.f};     // #FC4F48
inline constexpr gui::Hsla hover_fill{0.166667f, 0.0322581f, 0.121569f, 1.f};  // #20201E
inline constexpr gui::Hsla icon_hover_fill{0.166667f, 0.025641f, 0.152941f, 1.f};  // #282826
// Carries its 62 % alpha: never drawn opaque.
inline constexpr gui::Hsla glass_fill{0.666667f, 0.0243902f, 0.160784f, 0.62f};  // #28282A
inline constexpr gui::Hsla field_fill{0.166667f, 0.0204082f, 0.0960784f, 1.f};   // #191918
inline constexpr gui::Hsla switch_track_off{0.166667f, 0.0309278f, 0.190196f, 1.f};  // #32322F

// White (black) with alpha `a`.
constexpr gui::Hsla white_a(float a) { return {0.f, 0.f, 1.f, a}; }
constexpr gui::Hsla black_a(float a) { return {0.f, 0.f, 0.f, a}; }

// a x t + b x (1 - t) per RGB channel and alpha; the caller clamps t to 0..1.
gui::Hsla mix_colors(gui::Hsla a, gui::Hsla b, float t);
// A packed 0xRRGGBB colour, opaque (a fourth byte above bit 24 is ignored).
gui::Hsla packed_rgb(uint32_t rgb);

}  // namespace zuna::ui
