/*
 * Paints landscapes, avatars, faces, pets and the icon into QImages, back to front, so a later
 * shape covers an earlier one. The seeded drawings hash their text with fnv1a, start an Rng from
 * it and read colours and positions off that one stream. The order of those reads is part of the
 * picture: adding or removing one shifts the values that follow. Square drawings made through
 * begin_square use canvas units, while landscape and app_icon use fractions of the pixel size, so
 * for a given aspect ratio the size changes resolution, not composition. Calls share only constant
 * tables, so several threads can draw at once.
 */
#include "draw.hpp"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace artgen {
namespace {

// A small deterministic generator (xorshift) seeded from the name.
struct Rng {
  uint32_t s;
  // Zero is a fixed point of xorshift and would repeat for good, so the low bit is forced on. Two
  // hashes that differ only in that bit give the same stream.
  explicit Rng(std::string_view seed) : s(fnv1a(seed) | 1u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // The low 24 bits over 2^24 give a value from 0 up to but not including 1: 0x800000 becomes 0.5.
  double unit() { return (next() & 0xFFFFFF) / double(0x1000000); }
  double range(double a, double b) { return a + (b - a) * unit(); }
  // Gives 0 to n - 1, and n must be positive. The modulo is taken unsigned so that a large value
  // cannot turn into a negative index.
  int pick(int n) { return int(next() % uint32_t(n)); }
};

// sky top, sky bottom, sun, far hills, near hills, ground
struct Palette {
  // Written without an alpha byte, which is fine as long as they pass through QColor(QRgb): it
  // ignores alpha and yields an opaque colour.
  std::array<QRgb, 6> c;
};

// One palette per art theme, in the order of the theme list.
const std::array<std::pair<std::string_view, Palette>, 16> kThemes = {{
    {"art", {{0x2b1e5c, 0xe0679a, 0xffd36e, 0x7a3b78, 0x4a2358, 0x241331}}},
    {"beach", {{0x3fa9d6, 0xffe0a8, 0xfff4d2, 0x2f8fb0, 0xf2c98a, 0xe3b06c}}},
    {"cafe", {{0x3b2417, 0xc98b5a, 0xffe2b8, 0x7b4a2e, 0x5a3420, 0x2e1a10}}},
    {"cerrado", {{0xe9a23b, 0xfbe3a0, 0xfff1c9, 0x9a7a35, 0x6f6a2a, 0x4a4520}}},
    {"city", {{0x141a33, 0x5b4a8a, 0xffc86b, 0x2c2f52, 0x1d2040, 0x0f1126}}},
    {"code", {{0x06141a, 0x0f4d4a, 0x5af0c8, 0x0d3330, 0x0a2624, 0x05100f}}},
    {"cooking", {{0xb8402a, 0xf7b267, 0xfff0c2, 0x8c2f22, 0x6b2419, 0x3b140e}}},
    {"football", {{0x1b6b3a, 0x8fd16a, 0xfdfbe8, 0x2f8a45, 0x1e6a33, 0x124a22}}},
    {"forest", {{0x0f2f24, 0x5f9c6a, 0xe8f5c0, 0x24513a, 0x173a2a, 0x0b2018}}},
    {"games", {{0x1d0b3d, 0x7b2ff7, 0x3ef2e0, 0x4b1a8c, 0x2e0f5c, 0x160630}}},
    {"junina", {{0x2a1140, 0xf26b38, 0xffd25e, 0xb8336a, 0x6b1f4f, 0x2a0e25}}},
    {"music", {{0x120c2e, 0xd43f8d, 0xffb0d9, 0x5a1f6e, 0x3a1450, 0x1a0a2a}}},
    {"night", {{0x050a1f, 0x1c2a5c, 0xe8ecff, 0x141e45, 0x0c1433, 0x060a1c}}},
    {"pantanal", {{0xd9773b, 0xf5d08a, 0xfff2cf, 0x3f7a5a, 0x2a5a40, 0x1c3d2c}}},
    {"party", {{0x3a0ca3, 0xf72585, 0xfee440, 0x7209b7, 0x560bad, 0x240046}}},
    {"study", {{0x2c3e50, 0x9fb7c9, 0xf6f1e4, 0x4f6d7a, 0x3a5361, 0x1f2f38}}},
}};

// Scales each channel by f. The clamp matters for f above 1, since fromRgbF does not accept
// channels past 1.0 here.
QColor shade(QRgb c, double f) {
  QColor q(c);
  return QColor::fromRgbF(std::clamp(q.redF() * f, 0.0, 1.0), std::clamp(q.greenF() * f, 0.0, 1.0),
                          std::clamp(q.blueF() * f, 0.0, 1.0));
}

// Steps the hue forward from the sky to the sun and backward for the hills. It uses up two
// generator values, so a seed drawn with a fixed palette gets a different layout from the same
// seed with a derived one.
Palette derived(Rng& r) {
  double h = r.unit();
  auto hsl = [](double h, double s, double l) {
    // Subtracting the floor wraps the hue into 0 to 1, which fromHslF requires: -0.05 becomes 0.95
    // and 1.2 becomes 0.2.
    return QColor::fromHslF(float(h - std::floor(h)), float(s), float(l)).rgb();
  };
  double warm = r.range(0.05, 0.2);
  return {{hsl(h, 0.55, 0.28), hsl(h + warm, 0.7, 0.7), hsl(h + 2 * warm, 0.9, 0.88),
           hsl(h - 0.1, 0.35, 0.32), hsl(h - 0.15, 0.4, 0.2), hsl(h - 0.2, 0.35, 0.1)}};
}

// A new QImage holds uninitialised pixels, so it is filled before anything is painted.
QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::black);
  return img;
}

// Returns a closed shape: up the left edge, along a wavy ridge, then down to the bottom right
// corner. y grows downwards, and the wave weights 0.65 and 0.35 add up to 1, so the ridge stays
// within base ± amp. With base 70 and amp 5 it runs between 65 and 75. Each call takes four
// generator values.
QPainterPath hill(Rng& r, double w, double h, double base, double amp) {
  QPainterPath p;
  p.moveTo(0, h);
  double f1 = r.range(1.0, 2.5), f2 = r.range(2.5, 5.0), p1 = r.range(0, 6.28), p2 = r.range(0, 6.28);
  // The step count does not depend on the width, so a small and a large picture get the same
  // ridge.
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    double x = w * i / steps, t = double(i) / steps;
    double y = base + amp * (0.65 * std::sin(t * f1 * 3.1416 + p1) + 0.35 * std::sin(t * f2 * 3.1416 + p2));
    p.lineTo(x, y);
  }
  p.lineTo(w, h);
  p.closeSubpath();
  return p;
}

}  // namespace

uint32_t fnv1a(std::string_view s) {
  uint32_t h = 0x811C9DC5u;
  // Reading bytes as unsigned keeps those from 0x80 up from being sign-extended into the upper
  // bits of the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x01000193u;
  }
  return h;
}

// Matches the whole name, case included. The result is a position in kThemes, ready to hand to
// landscape; the -1 for an unknown name makes landscape derive its colours.
int theme_palette(std::string_view theme) {
  for (size_t i = 0; i < kThemes.size(); ++i)
    if (kThemes[i].first == theme) return int(i);
  return -1;
}

// Only a negative palette derives colours from the seed. Any other value indexes kThemes without a
// bounds check, so it must be below 16.
QImage landscape(std::string_view seed, int w, int h, int palette) {
  Rng r(seed);
  Palette pal = palette >= 0 ? kThemes[size_t(palette)].second : derived(r);
  QImage img = blank(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QLinearGradient sky(0, 0, 0, h * 0.75);
  sky.setColorAt(0, QColor(pal.c[0]));
  sky.setColorAt(1, QColor(pal.c[1]));
  p.fillRect(img.rect(), sky);

  // Sun with a soft halo.
  double sx = w * r.range(0.2, 0.8), sy = h * r.range(0.22, 0.45), sr = std::min(w, h) * r.range(0.08, 0.14);
  QRadialGradient halo(sx, sy, sr * 3.2);
  QColor sun(pal.c[2]);
  QColor glow = sun;
  glow.setAlphaF(0.45f);
  halo.setColorAt(0, glow);
  // The outer stop keeps the sun's colour and drops only its alpha, so the halo fades into the sky
  // without a rim.
  glow.setAlphaF(0);
  halo.setColorAt(1, glow);
  p.setBrush(halo);
  p.drawEllipse(QPointF(sx, sy), sr * 3.2, sr * 3.2);
  p.setBrush(sun);
  p.drawEllipse(QPointF(sx, sy), sr, sr);

  // Thin bands of cloud across the sky.
  for (int i = 0; i < 3; ++i) {
    QColor c(pal.c[2]);
    c.setAlphaF(float(r.range(0.08, 0.18)));
    p.setBrush(c);
    double cy = h * r.range(0.12, 0.5), cw = w * r.range(0.25, 0.5);
    // The corner radius is half the band's height, which rounds the ends fully. A band may start
    // left of the picture or run past its right side; the image crops it.
    p.drawRoundedRect(QRectF(w * r.range(-0.1, 0.8), cy, cw, h * 0.025), h * 0.0125, h * 0.0125);
  }

  // Three hill layers, far to near, each darker.
  const double bases[3] = {0.58, 0.7, 0.84};
  const QRgb cols[3] = {pal.c[3], pal.c[4], pal.c[5]};
  for (int i = 0; i < 3; ++i) {
    // The gradient starts above the highest possible crest. At h = 800 the far layer has base 464
    // and amplitude 56, so it crests no higher than 408, while its gradient begins at 384.
    QLinearGradient g(0, h * (bases[i] - 0.1), 0, h);
    g.setColorAt(0, QColor(cols[i]));
    g.setColorAt(1, shade(cols[i], 0.7));
    p.setBrush(g);
    p.drawPath(hill(r, w, h, h * bases[i], h * (0.07 - 0.015 * i)));
  }
  return img;
}

// A colour at an offset from the picture's base hue.
static QColor hue_colour(double hue, double dh, double s, double l) {
  // fmod keeps the sign of its argument, so 1 is added first: hue 0.02 with offset -0.05 gives
  // 0.97 instead of -0.03. Offsets must not go below -1.
  return QColor::fromHslF(float(std::fmod(hue + dh + 1.0, 1.0)), float(s), float(l));
}

// Square pictures are drawn on a 100 x 100 canvas, smooth and without outlines.
static void begin_square(QPainter& p, int size) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // From here on coordinates, radii and pen widths are canvas units: at size 512 a pen of width 3
  // covers about 15 pixels.
  p.scale(size / 100.0, size / 100.0);
}

QImage avatar(std::string_view seed, int size) {
  Rng r(seed);
  double hue = r.unit();
  auto col = [&](double dh, double s, double l) { return hue_colour(hue, dh, s, l); };
  QImage img = blank(size, size);
  QPainter p(&img);
  begin_square(p, size);
  p.fillRect(QRectF(0, 0, 100, 100), col(0, 0.55, 0.55));
  // A large disc, a diagonal bar and a triangle, in split-complementary colours.
  p.setBrush(col(0.42, 0.7, 0.62));
  p.drawEllipse(QPointF(r.range(20, 80), r.range(20, 80)), r.range(28, 42), r.range(28, 42));
  p.save();
  // Moving the origin to the centre first makes the bar turn about the middle of the canvas. The
  // save and restore around it keep the triangle and small disc upright.
  p.translate(50, 50);
  p.rotate(r.range(-60, 60));
  p.setBrush(col(0.58, 0.65, 0.3));
  p.drawRect(QRectF(-70, r.range(-8, 14), 140, r.range(10, 20)));
  p.restore();
  QPolygonF tri;
  double tx = r.range(10, 60), ty = r.range(40, 70), ts = r.range(30, 45);
  tri << QPointF(tx, ty + ts) << QPointF(tx + ts, ty + ts) << QPointF(tx + ts / 2, ty);
  p.setBrush(col(0.15, 0.85, 0.75));
  p.drawPolygon(tri);
  p.setBrush(col(0, 0.2, 0.96));
  p.drawEllipse(QPointF(r.range(25, 75), r.range(20, 45)), 7, 7);
  return img;
}

QImage character(std::string_view seed, int size) {
  Rng r(seed);
  double hue = r.unit();
  auto col = [&](double dh, double s, double l) { return hue_colour(hue, dh, s, l); };
  QImage img = blank(size, size);
  QPainter p(&img);
  begin_square(p, size);
  QLinearGradient bg(0, 0, 0, 100);
  bg.setColorAt(0, col(0.5, 0.5, 0.72));
  bg.setColorAt(1, col(0.55, 0.45, 0.45));
  p.fillRect(QRectF(0, 0, 100, 100), bg);
  QColor body = col(0, 0.7, 0.55);
  // Ears or antennae, chosen by the seed.
  int kind = r.pick(3);
  p.setBrush(body);
  if (kind == 0) {
    p.drawEllipse(QPointF(30, 30), 10, 12);
    p.drawEllipse(QPointF(70, 30), 10, 12);
  } else if (kind == 1) {
    p.setPen(QPen(body.darker(130), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 34), QPointF(34, 16));
    p.drawLine(QPointF(60, 34), QPointF(66, 16));
    // Without this reset the head, shoulders and eyes would be outlined too.
    p.setPen(Qt::NoPen);
    p.setBrush(col(0.15, 0.9, 0.6));
    p.drawEllipse(QPointF(34, 16), 4, 4);
    p.drawEllipse(QPointF(66, 16), 4, 4);
  } else {
    p.setBrush(col(0.3, 0.75, 0.4));
    p.drawRoundedRect(QRectF(30, 14, 40, 18), 6, 6);
    p.drawRect(QRectF(24, 28, 52, 5));
  }
  // Two of the branches leave another brush set, so the body colour is put back.
  p.setBrush(body);
  p.drawRoundedRect(QRectF(18, 70, 64, 40), 20, 20);  // shoulders
  p.drawEllipse(QPointF(50, 52), 28, 26);             // head
  p.setBrush(QColor(255, 255, 255));
  double eye = r.range(5, 7.5);
  p.drawEllipse(QPointF(40, 49), eye, eye);
  p.drawEllipse(QPointF(60, 49), eye, eye);
  p.setBrush(QColor(20, 20, 24));
  // One offset serves both pupils, so they look the same way. They stay inside the whites: at the
  // smallest eye, radius 5, a pupil reaches about 2.24 + 2.5 = 4.74 from the centre.
  double look = r.range(-2, 2);
  p.drawEllipse(QPointF(40 + look, 50), eye * 0.5, eye * 0.5);
  p.drawEllipse(QPointF(60 + look, 50), eye * 0.5, eye * 0.5);
  p.setPen(QPen(QColor(20, 20, 24), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
  // sweeps 200 to 340 degrees, the lower side of the ellipse.
  p.drawArc(QRectF(42, 54, 16, 10), 200 * 16, 140 * 16);  // smile
  p.setPen(Qt::NoPen);
  QColor cheek = col(-0.05, 0.8, 0.7);
  cheek.setAlphaF(0.6f);
  p.setBrush(cheek);
  p.drawEllipse(QPointF(32, 60), 4, 3);
  p.drawEllipse(QPointF(68, 60), 4, 3);
  return img;
}

QImage pet(std::string_view name, int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  begin_square(p, size);
  Rng r(name);
  if (name == "egg" || name == "egg_open") {
    QRadialGradient g(42, 40, 45);
    g.setColorAt(0, QColor(0xfff8e6));
    g.setColorAt(1, QColor(0xe8c98f));
    p.setBrush(g);
    QPainterPath shell;
    shell.addEllipse(QPointF(50, 56), 30, 38);
    if (name == "egg_open") {
      // The top is lifted off along a zigzag crack.
      QPainterPath cut;
      cut.moveTo(0, 0);
      cut.lineTo(100, 0);
      cut.lineTo(100, 44);
      // Runs right to left from x = 80 to x = 20, continuing from the right edge, with odd points
      // at 38 and even ones at 46. The closed shape covers all above the crack: subtracting it
      // leaves the bowl, intersecting gives the lid.
      for (int i = 8; i >= 0; --i) cut.lineTo(20 + i * 7.5, i % 2 ? 38 : 46);
      cut.lineTo(0, 44);
      cut.closeSubpath();
      p.drawPath(shell.subtracted(cut));
      p.save();
      p.translate(58, 14);
      p.rotate(24);
      // The lid is first shifted close to the origin so that the rotation tilts it in place rather
      // than swinging it around the canvas corner.
      p.drawPath(shell.intersected(cut).translated(-50, -30));
      p.restore();
      p.setBrush(QColor(0xffd84a));
      p.drawEllipse(QPointF(50, 40), 12, 10);
    } else {
      p.drawPath(shell);
    }
    p.setBrush(QColor(0x9ad07a));
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(r.range(32, 68), r.range(55, 84)), 4, 3.4);
    return img;
  }
  // Houses: a biome scene in a round frame, with a little house in front.
  struct Biome {
    std::string_view n;
    QRgb sky, ground, roof;
  };
  const Biome biomes[] = {{"house_cerrado", 0xf6c46a, 0xa57f3a, 0xc0392b},
                          {"house_ceu", 0x8fd3ff, 0xe9f6ff, 0x5b7cfa},
                          {"house_mar", 0x5ec8e5, 0x1f7fa8, 0xff7f50},
                          {"house_mata", 0x8fcf8a, 0x2f6e3b, 0x8b4513},
                          {"house_noite", 0x1d2357, 0x2c2f4a, 0xffd166},
                          {"house_pantanal", 0xf2a65a, 0x4f8a5b, 0x9c4f2e},
                          {"house_rio", 0x9ad9f0, 0x3a8fc4, 0xe2574c},
                          {"house_sertao", 0xffb25c, 0xc98b45, 0x7a3e1d}};
  // A name that matches no entry keeps this first biome, though its hill still follows the given
  // name.
  Biome b = biomes[0];
  for (const auto& x : biomes)
    if (x.n == name) b = x;
  QPainterPath disc;
  disc.addEllipse(QPointF(50, 50), 48, 48);
  p.setClipPath(disc);
  QLinearGradient sky(0, 0, 0, 70);
  sky.setColorAt(0, QColor(b.sky).lighter(115));
  sky.setColorAt(1, QColor(b.sky));
  p.fillRect(QRectF(0, 0, 100, 100), sky);
  p.setBrush(QColor(b.ground));
  p.drawPath(hill(r, 100, 100, 70, 5));
  p.setClipping(false);
  p.setBrush(QColor(0xfaf3e3));
  // The wall's foot at 76 lies below the ridge's lowest possible point, 75, so no sky shows under
  // the house.
  p.drawRect(QRectF(34, 50, 32, 26));
  p.setBrush(QColor(b.roof));
  QPolygonF roof;
  roof << QPointF(28, 52) << QPointF(50, 32) << QPointF(72, 52);
  p.drawPolygon(roof);
  p.setBrush(QColor(b.roof).darker(140));
  p.drawRoundedRect(QRectF(45, 60, 10, 16), 2, 2);
  p.setBrush(QColor(0x9fd8ff));
  p.drawRect(QRectF(38, 56, 6, 6));
  p.drawRect(QRectF(56, 56, 6, 6));
  return img;
}

QImage darken(const QImage& src) {
  QImage out = src.convertToFormat(QImage::Format_RGB32);
  QPainter p(&out);
  // Alpha 150 of 255 leaves about 41% of the picture: a white pixel's red goes from 255 to about
  // 107. Painting detaches the copy, so src is unchanged.
  p.fillRect(out.rect(), QColor(4, 6, 14, 150));
  return out;
}

QImage centre_square(const QImage& src, int side) {
  int m = std::min(src.width(), src.height());
  // Cuts the largest centred square before scaling, so nothing is stretched: 480 x 300 gives 300 x
  // 300 starting at x = 90.
  QImage sq = src.copy((src.width() - m) / 2, (src.height() - m) / 2, m, m);
  return sq.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace artgen

namespace artgen {

QImage app_icon(int size) {
  QImage img(size, size, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QLinearGradient tile(0, 0, s, s);
  tile.setColorAt(0, QColor(0xdb, 0xff, 0x5a));
  tile.setColorAt(1, QColor(0x2b, 0xd9, 0xa0));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.22 * s, 0.22 * s);
  // The bubble with its tail at the bottom left.
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(0.2 * s, 0.22 * s, 0.6 * s, 0.46 * s), 0.14 * s, 0.14 * s);
  QPainterPath tail;
  tail.moveTo(0.3 * s, 0.6 * s);
  tail.lineTo(0.26 * s, 0.8 * s);
  tail.lineTo(0.46 * s, 0.66 * s);
  tail.closeSubpath();
  p.setBrush(QColor(0x0b, 0x0b, 0x0c));
  // The tail begins inside the bubble, at 0.6 and 0.66 against a bottom edge of 0.68, so the union
  // is one outline.
  p.drawPath(bubble.united(tail));
  p.setBrush(QColor(0xdb, 0xff, 0x5a));
  const double bar = 0.07 * s, heights[] = {0.16, 0.28, 0.2};
  for (int i = 0; i < 3; ++i) {
    const double cx = (0.38 + 0.12 * i) * s, h = heights[i] * s;
    p.drawRoundedRect(QRectF(cx - bar / 2, 0.45 * s - h / 2, bar, h), bar / 2, bar / 2);
  }
  // Ends painting before the image is handed back.
  p.end();
  return img;
}

}  // namespace artgen
