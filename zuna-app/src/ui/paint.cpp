#include "zuna-app/src/ui/paint.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <numbers>
#include <optional>

#include "gui/src/paint_pacing.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/keyed_views.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"

namespace zuna::ui {

using gui::px;

namespace {

constexpr double kPi = std::numbers::pi;

// SVG elliptical arc (circular radii here) from the path's current point to (x, y), x-axis
// rotation 0; with y downwards sweep 1 runs clockwise on screen.
void svg_arc(QPainterPath& p, double r, bool large, bool sweep, double x, double y) {
  QPointF a = p.currentPosition();
  double x1 = a.x(), y1 = a.y();
  if ((x1 == x && y1 == y) || r <= 0) {
    p.lineTo(x, y);
    return;
  }
  double dx = (x1 - x) / 2, dy = (y1 - y) / 2;
  double d2 = dx * dx + dy * dy;
  double rr = std::max(r, std::sqrt(d2));  // radii too small are scaled up
  double f = std::sqrt(std::max(0.0, (rr * rr - d2) / d2));
  if (large == sweep) f = -f;
  double cx = f * dy + (x1 + x) / 2, cy = -f * dx + (y1 + y) / 2;
  double t1 = std::atan2(y1 - cy, x1 - cx), t2 = std::atan2(y - cy, x - cx);
  double dt = t2 - t1;
  if (sweep && dt < 0) dt += 2 * kPi;
  if (!sweep && dt > 0) dt -= 2 * kPi;
  // Qt's angles grow counter-clockwise on screen: the opposite sign of ours.
  p.arcTo(QRectF(cx - rr, cy - rr, 2 * rr, 2 * rr), -t1 * 180 / kPi, -dt * 180 / kPi);
}

struct Grid {
  gui::Point o;
  double k;
  QPointF at(double u, double v) const { return {o.x + u * k, o.y + v * k}; }
};

void paint_strokes(gui::Window& w, const std::vector<IconStroke>& strokes, gui::Hsla color) {
  for (const auto& s : strokes) {
    if (s.path.isEmpty()) continue;
    w.paint_path({s.path, std::nullopt, gui::Stroke{color, s.width, s.cap, Qt::MiterJoin}});
  }
}

}  // namespace

std::vector<IconStroke> clock_paths(gui::Point o, float s) {
  Grid g{o, s / 24.0};
  float sw = s / 12;
  QPainterPath face;
  face.moveTo(g.at(22, 12));
  svg_arc(face, 10 * g.k, false, true, g.at(2, 12).x(), g.at(2, 12).y());
  svg_arc(face, 10 * g.k, false, true, g.at(22, 12).x(), g.at(22, 12).y());
  QPainterPath hands;
  hands.moveTo(g.at(12, 6));
  hands.lineTo(g.at(12, 12));
  hands.lineTo(g.at(16.5, 12));
  QPainterPath all = face;
  all.addPath(hands);
  return {{all, sw}};
}

std::vector<IconStroke> add_reaction_paths(gui::Point o, float s) {
  Grid g{o, s / 24.0};
  float sw = s / 12;
  QPainterPath p;
  p.moveTo(g.at(22, 11));
  p.lineTo(g.at(22, 12));
  svg_arc(p, 10 * g.k, true, true, g.at(13, 2).x(), g.at(13, 2).y());
  p.moveTo(g.at(8, 14));
  svg_arc(p, 5 * g.k, false, false, g.at(16, 14).x(), g.at(16, 14).y());
  p.moveTo(g.at(16, 5));
  p.lineTo(g.at(22, 5));
  p.moveTo(g.at(19, 2));
  p.lineTo(g.at(19, 8));
  QPainterPath eyes;
  eyes.moveTo(g.at(9, 9));
  eyes.lineTo(g.at(9.01, 9));
  eyes.moveTo(g.at(15, 9));
  eyes.lineTo(g.at(15.01, 9));
  return {{p, sw}, {eyes, sw, Qt::RoundCap}};
}

std::vector<IconStroke> pin_paths(gui::Point o, float s) {
  Grid g{o, s / 24.0};
  float sw = s / 12;
  double r2 = 2 * g.k, r1 = 1 * g.k;
  QPainterPath p;
  p.moveTo(g.at(12, 17));
  p.lineTo(g.at(12, 22));
  auto L = [&](double u, double v) { p.lineTo(g.at(u, v)); };
  auto A = [&](double r, bool sweep, double u, double v) {
    QPointF q = g.at(u, v);
    svg_arc(p, r, false, sweep, q.x(), q.y());
  };
  p.moveTo(g.at(9, 10.76));
  A(r2, true, 7.89, 12.55);
  L(6.11, 13.45);
  A(r2, false, 5, 15.24);
  L(5, 16);
  A(r1, false, 6, 17);
  L(18, 17);
  A(r1, false, 19, 16);
  L(19, 15.24);
  A(r2, false, 17.89, 13.45);
  L(16.11, 12.55);
  A(r2, true, 15, 10.76);
  L(15, 7);
  A(r1, true, 16, 6);
  A(r2, false, 16, 2);
  L(8, 2);
  A(r2, false, 8, 6);
  A(r1, true, 9, 7);
  p.closeSubpath();
  return {{p, sw}};
}

void paint_clock(gui::Window& w, gui::Bounds b, gui::Hsla c, float s) { paint_strokes(w, clock_paths(b.origin, s), c); }
void paint_add_reaction(gui::Window& w, gui::Bounds b, gui::Hsla c, float s) {
  paint_strokes(w, add_reaction_paths(b.origin, s), c);
}
void paint_pin(gui::Window& w, gui::Bounds b, gui::Hsla c, float s) { paint_strokes(w, pin_paths(b.origin, s), c); }

namespace {
template <class P>
gui::AnyElement icon_canvas(gui::Hsla color, float s, P painter) {
  auto c = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                       [color, s, painter](gui::Bounds b, int&, gui::Window& w, gui::App&) { painter(w, b, color, s); });
  // Its pixels follow its bounds alone: a view around it can be kept.
  return std::move(c).still().size(px(s)).flex_none();
}
}  // namespace

gui::AnyElement clock_icon(gui::Hsla c, float s) { return icon_canvas(c, s, paint_clock); }
gui::AnyElement add_reaction_icon(gui::Hsla c, float s) { return icon_canvas(c, s, paint_add_reaction); }
gui::AnyElement pin_icon(gui::Hsla c, float s) { return icon_canvas(c, s, paint_pin); }

namespace {
// The app's (ui/app_state.hpp): its instant is of that app's clock.
struct SpinnerStart {
  std::optional<gui::Instant> at;
};
std::optional<gui::Instant>& spinner_start() { return app_state<SpinnerStart>().at; }
}  // namespace

float spinner_angle(gui::Instant t) {
  if (!spinner_start()) spinner_start() = t;
  auto d = t - *spinner_start();
  if (d.count() < 0) d = gui::Duration(0);
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  float e = float(secs.count()) + float((d - secs).count()) / 1e9f;
  float q = e / 0.8f;
  float phase = q - std::trunc(q);
  return phase * 2 * float(kPi);
}

void paint_spinner(gui::Window& w, gui::Bounds b, float d) {
  float th = spinner_angle(w.app().now());
  double cx = b.origin.x + b.size.width * 0.5, cy = b.origin.y + b.size.height * 0.5, r = d * 0.5 - 1;
  QPainterPath track;
  track.moveTo(cx + r, cy);
  svg_arc(track, r, false, true, cx - r, cy);
  svg_arc(track, r, false, true, cx + r, cy);
  w.paint_path({track, std::nullopt, gui::Stroke{white_a(0.25f), 2}});
  QPainterPath head;
  head.moveTo(cx + r * std::cos(th), cy + r * std::sin(th));
  svg_arc(head, r, false, true, cx + r * std::cos(th + kPi / 2), cy + r * std::sin(th + kPi / 2));
  w.paint_path({head, std::nullopt, gui::Stroke{white_a(1), 2}});
}

gui::AnyElement spinner(float d) {
  // Only the ring's paint runs again on its frames (no render or layout of the page), and at
  // 30 a second: a turn of 800 ms looks as smooth as at the display's rate for a fraction of it.
  auto c = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                       [d](gui::Bounds b, int&, gui::Window& w, gui::App&) {
                         paint_spinner(w, b, d);
                         gui::request_paint_frame(w, std::chrono::milliseconds(33));
                       });
  return std::move(c).size(px(d)).flex_none();
}

namespace {
struct SpinnerView {
  float d = 0;
  KeyedViews<SpinnerView>::Stamp stamp;
  gui::AnyElement render(gui::Window&, gui::Context<SpinnerView>& cx) {
    KeyedViews<SpinnerView>::placed(stamp, cx.app());
    return spinner(d);
  }
};
// The app's spinner views by key; a few places on screen ever show one.
struct SpinnerViews {
  KeyedViews<SpinnerView> views;
};
}  // namespace

size_t spinner_view_count() { return app_state<SpinnerViews>().views.size(); }

gui::AnyElement spinner_view(const std::string& key, float d) {
  gui::App* app = gui::App::current();
  if (!app) return spinner(d);
  auto view = app_state<SpinnerViews>().views.get(
      *app, key,
      [&](KeyedViews<SpinnerView>::Stamp stamp) { return app->new_entity<SpinnerView>(SpinnerView{d, std::move(stamp)}); },
      [&](const SpinnerView& v) { return v.d == d; });
  return gui::AnyElement(gui::view(view));
}

gui::AnyElement bounds_probe(std::shared_ptr<gui::Bounds> cell) {
  return gui::canvas(
      [cell = std::move(cell)](gui::Bounds b, gui::Window&, gui::App&) mutable {
        if (cell) *cell = b;
        cell.reset();
        return 0;
      },
      [](gui::Bounds, int&, gui::Window&, gui::App&) {});
}

void rail_corner_masks(gui::Bounds b, gui::Window& w) {
  paint_corner_rings(w, b, {true, true, true, true}, on_paper, 16, 18.3f);
}

void shell_corner_mask(gui::Bounds b, gui::Window& w) {
  gui::Bounds box{b.origin, {17, 17}};
  paint_corner_rings(w, box, {true, false, false, false}, gui::hsla(0.666667f, 0.0153846f, 0.127451f, 1), 15, 16);
  paint_corner_rings(w, box, {true, false, false, false}, on_paper, 16, 32);
}

GlowParams glow_params(float level, float tile_w, float tile_h) {
  float l = std::clamp(level, 0.f, 1.f);
  float e = 40 * l + 20, m = 1.5f * e;
  return {m, m / 12, 0.2f * l + 0.08f, 20 * l + 10, tile_w, tile_h, 0.5f * l + 0.25f};
}

float glow_ring_opacity(const GlowParams& g, int k) {
  double u = (k - 0.5) * g.step / (g.sigma * 1.4142135);
  double au = std::fabs(u), t = 1 / (1 + 0.3275911 * au);
  double e = t * (0.2548296 + t * (-0.2844967 + t * (1.4214138 + t * (-1.4531521 + 1.0614054 * t)))) *
             std::exp(-u * u);
  if (u < 0) e = 2 - e;
  return float(g.peak / 2 * e);
}

namespace {

// The rings are concentric: ring k is the band (k - 1) step < d <= k step around the tile's
// rounded rectangle (radius 20), d the distance outside it, and the outline the band 0 < d <= 1.
// All are the same green, so the glow is one alpha per distance: drawn as one picture, it costs
// a distance per pixel instead of thirteen anti-aliased ring fills per frame.
std::shared_ptr<const QImage> glow_image(const GlowParams& g, float scale, QPointF tile_at) {
  const float S = g.step * scale, r = 20 * scale, reach = 12 * S + 2;
  const float tw = g.width * scale, th = g.height * scale;
  const int w = int(std::ceil(tw + 2 * reach + 2)), h = int(std::ceil(th + 2 * reach + 2));
  // Alpha by distance, in steps of 1/16 px from -1: each pixel's band coverage is its centre's
  // distance to the band edges, as the ring fills reckon it.
  constexpr int kSub = 16;
  float op[13];
  for (int k = 1; k <= 12; ++k) {
    float v = glow_ring_opacity(g, k);
    op[k] = v < 0.002f ? 0 : v;
  }
  auto cov = [](float v) { return std::clamp(v, 0.f, 1.f); };
  std::vector<uint32_t> lut(size_t((reach + 2) * kSub) + 2);
  const gui::Rgba c = gui::hsla(0.399854f, 0.934426f, 0.478431f, 1).to_rgba();
  for (size_t i = 0; i < lut.size(); ++i) {
    const float d = float(i) / kSub - 1;
    float keep = 1 - g.outline * (cov(0.5f + scale - d) - cov(0.5f - d));
    for (int k = 1; k <= 12; ++k)
      if (op[k] > 0) keep *= 1 - op[k] * (cov(0.5f + k * S - d) - cov(0.5f + (k - 1) * S - d));
    const float a = 1 - keep;
    auto pm = [&](uint8_t v) { return uint32_t(std::lround(v * a)); };
    lut[i] = uint32_t(std::lround(255 * a)) << 24 | pm(c.r) << 16 | pm(c.g) << 8 | pm(c.b);
  }
  auto img = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
  img->fill(0);
  // The tile's box in the picture's pixels (the picture starts one pixel left and above the
  // glow's reach, on the pixel grid).
  const float L = float(tile_at.x()) - std::floor(float(tile_at.x()) - reach - 1);
  const float T = float(tile_at.y()) - std::floor(float(tile_at.y()) - reach - 1);
  const float R = L + tw, B = T + th;
  auto alpha_at = [&](float d) -> uint32_t {
    const float at = (d + 1) * kSub;
    if (at <= 0 || at >= float(lut.size() - 1)) return 0;
    const int i = int(at);
    const uint32_t a0 = lut[size_t(i)], a1 = lut[size_t(i) + 1];
    if (a0 == a1) return a0;
    const uint32_t k = uint32_t((at - float(i)) * 256 + 0.5f);
    const uint32_t rb = ((a0 & 0x00ff00ff) * (256 - k) + (a1 & 0x00ff00ff) * k) >> 8 & 0x00ff00ff;
    const uint32_t ag = ((a0 >> 8 & 0x00ff00ff) * (256 - k) + (a1 >> 8 & 0x00ff00ff) * k) >> 8 & 0x00ff00ff;
    return rb | ag << 8;
  };
  // Beside the straight edges the distance is the distance to that edge alone: every row level
  // with the tile's straight sides is the same row, and along the top and bottom a row is one
  // value over the straight part. Only the corners need a distance per pixel.
  const uint32_t* side_row = nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img->scanLine(y));
    const float cy = float(y) + 0.5f;
    const float qy = std::max({T + r - cy, cy - (B - r), 0.f});
    if (qy == 0 && side_row) {
      std::memcpy(row, side_row, size_t(w) * 4);
      continue;
    }
    const bool inside_rows = cy > T + 0.5f + r && cy < B - 0.5f - r;
    for (int x = 0; x < w; ++x) {
      const float cx = float(x) + 0.5f;
      if (inside_rows && cx > L + 1 && cx < R - 1) {
        x = std::max(x, int(R - 1) - 1);  // inside the tile: nothing drawn
        continue;
      }
      const float qx = std::max({L + r - cx, cx - (R - r), 0.f});
      if (qx == 0 && qy > 0) {
        const uint32_t v = alpha_at(qy - r);
        int e = x;
        while (e < w && float(e) + 0.5f <= R - r) ++e;
        std::fill(row + x, row + e, v);
        x = e - 1;
        continue;
      }
      const float d = (qx > 0 && qy > 0 ? std::sqrt(qx * qx + qy * qy) : std::max(qx, qy)) - r;
      row[x] = alpha_at(d);
    }
    if (qy == 0) side_row = row;
  }
  return img;
}

}  // namespace

void glow_ring_quads(const GlowParams& g, gui::Bounds canvas, gui::Window& w) {
  gui::Hsla green = gui::hsla(0.399854f, 0.934426f, 0.478431f, 1);
  gui::Bounds tile{{canvas.origin.x + g.inset, canvas.origin.y + g.inset}, {g.width, g.height}};
  for (int k = 12; k >= 1; --k) {
    float v = glow_ring_opacity(g, k);
    if (v < 0.002f) continue;
    float grow = k * g.step;
    gui::Bounds r{{tile.origin.x - grow, tile.origin.y - grow}, {tile.size.width + 2 * grow, tile.size.height + 2 * grow}};
    w.paint_quad({r, gui::Corners::all(grow + 20), std::nullopt, gui::Edges<float>::all(g.step), green.alpha(v)});
  }
  gui::Bounds o{{tile.origin.x - 1, tile.origin.y - 1}, {tile.size.width + 2, tile.size.height + 2}};
  w.paint_quad({o, gui::Corners::all(21), std::nullopt, gui::Edges<float>::all(1), green.alpha(g.outline)});
}

void glow_rings(const GlowParams& g, gui::Bounds canvas, gui::Window& w) {
  // Rings are cheap quads on the GPU, where a new picture each frame would be an upload.
  if (w.renderer() != "raster") return glow_ring_quads(g, canvas, w);
  const float scale = w.scale_factor();
  const QPointF tile_at((canvas.origin.x + g.inset) * scale, (canvas.origin.y + g.inset) * scale);
  // A glow's picture depends on its tile's place only through the place's fraction of a pixel
  // (it starts on the pixel grid left of and above the glow's reach), so tiles of one size at
  // one level share it, wherever they are, and a level seen before finds its picture again.
  // In 64ths of a pixel: the fraction of a far place in floats differs from a near one's in
  // its last bits, and an edge moved by 1/128 px changes no pixel's look.
  const double qx = std::round(tile_at.x() * 64) / 64, qy = std::round(tile_at.y() * 64) / 64;
  const QPointF whole(std::floor(qx), std::floor(qy)), phase(qx - whole.x(), qy - whole.y());
  struct Kept {
    GlowParams g;
    float scale;
    QPointF phase;
    std::shared_ptr<const QImage> image;
  };
  thread_local std::vector<Kept> kept;
  auto same = [&](const Kept& k) {
    return std::memcmp(&k.g, &g, sizeof g) == 0 && k.scale == scale && k.phase == phase;
  };
  // Most recently drawn last. A kept tile draws no glow, so its entry ages out behind the
  // moving speakers' (its picture lives on in the kept scene). Enough for a room's speakers
  // over the levels they move through (callers quantise the level).
  auto it = std::find_if(kept.begin(), kept.end(), same);
  if (it != kept.end()) {
    std::rotate(it, it + 1, kept.end());
  } else {
    if (kept.size() >= 24) kept.erase(kept.begin());
    kept.push_back({g, scale, phase, glow_image(g, scale, phase)});
  }
  it = kept.end() - 1;
  const float reach = 12 * g.step * scale + 2;
  // Where glow_image put the picture's origin for this fraction, from the pixel the tile starts in.
  const float left = float(whole.x()) + std::floor(float(phase.x()) - reach - 1);
  const float top = float(whole.y()) + std::floor(float(phase.y()) - reach - 1);
  const QImage& img = *it->image;
  w.paint_image({{{left / scale, top / scale}, {float(img.width()) / scale, float(img.height()) / scale}},
                 gui::Corners{},
                 it->image,
                 QRectF(img.rect())});
}

namespace {
gui::Size& viewport_cell() {
  thread_local gui::Size s{0, 0};
  return s;
}
}  // namespace

gui::Size viewport_size_cell() { return viewport_cell(); }

void track_viewport_size(gui::Window& w) {
  gui::Size now_size = w.viewport_size(), &cell = viewport_cell();
  bool changed = now_size.width != cell.width || now_size.height != cell.height;
  cell = now_size;
  if (changed) w.request_animation_frame();
}

}  // namespace zuna::ui
