// Picture drawings of artgen. Every drawing is a pure function of its seed text and size, so a
// rebuild writes the same bytes.
#pragma once

#include <QImage>
#include <cstdint>
#include <string_view>

namespace artgen {

uint32_t fnv1a(std::string_view s);

// Abstract landscape: a sky gradient, a sun or moon, and rolling hills in layers.
// `palette` picks one of the fixed theme palettes; any other value derives one from the seed.
QImage landscape(std::string_view seed, int width, int height, int palette = -1);
// Bold geometric avatar: a coloured field with overlapping circles, bars and triangles.
QImage avatar(std::string_view seed, int size);
// A friendly round character: body, face, eyes and a hat or ears on a gradient.
QImage character(std::string_view seed, int size);
// Pets: "egg", "egg_open" or "house_<biome>".
QImage pet(std::string_view name, int size);
// The same picture at reduced lightness, for the dark variants of photos.
QImage darken(const QImage& src);
// The centred square of `src`, scaled to `side`.
QImage centre_square(const QImage& src, int side);

// The application icon: a rounded lime-to-teal tile with a dark speech bubble holding three
// voice bars, on a transparent background (RGBA).
QImage app_icon(int size);

// Index of a named art theme in the palette table, or -1.
int theme_palette(std::string_view theme);

}  // namespace artgen
