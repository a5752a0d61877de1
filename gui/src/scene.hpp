// The scene: what one frame paints, as a flat list of primitives in paint order with clip and
// opacity layers as push/pop pairs. A renderer draws it; QPainterRenderer is the raster one
// (and what tests and screenshots use). Primitives carry Qt value types (images, paths, glyph
// runs) because Qt is our platform; a GPU renderer reads the same list.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "gui/src/color.hpp"
#include "gui/src/geometry.hpp"
#include "gui/src/style.hpp"

namespace gui {

struct ShapedText;

struct QuadPrim {
  Bounds bounds;
  Corners radii;
  std::optional<Fill> fill;
  Edges<float> border;
  Hsla border_color;
  bool dashed = false;
};

struct ShadowPrim {
  Bounds bounds;  // the box casting the shadow
  Corners radii;
  BoxShadow shadow;
};

struct TextPrim {
  Bounds bounds;  // the text box; lines are aligned inside its width
  std::shared_ptr<const ShapedText> text;
  Hsla color;
  TextAlign align = TextAlign::Left;
};

struct ImagePrim {
  Bounds bounds;
  Corners radii;
  std::shared_ptr<const QImage> image;
  QRectF source;  // part of the image to draw into `bounds`
  float opacity = 1;
  bool grayscale = false;
  float rotation_deg = 0;
  // A frame of a motion (a zoom): the renderer may show a copy it made for a size within a
  // device pixel of this one. The motion's last frame comes without it, at its exact pixels.
  bool in_motion = false;
};

// Miter joins follow SVG: a join whose miter length is more than `miter_limit` stroke widths
// is bevelled (Qt's own miter join clips it instead, at 2 widths from the corner by default).
struct Stroke {
  Hsla color;
  float width = 1;
  Qt::PenCapStyle cap = Qt::FlatCap;
  Qt::PenJoinStyle join = Qt::MiterJoin;
  float miter_limit = 4;
};

struct PathPrim {
  QPainterPath path;
  std::optional<Hsla> fill;
  std::optional<Stroke> stroke;
};

struct BackdropBlurPrim {
  Bounds bounds;
  Corners radii;
  float radius = 0;
};

struct ClipPush {
  Bounds bounds;
  Corners radii;
};
struct ClipPop {};
struct OpacityPush {
  float opacity;
};
struct OpacityPop {};

using Primitive = std::variant<QuadPrim, ShadowPrim, TextPrim, ImagePrim, PathPrim,
                               BackdropBlurPrim, ClipPush, ClipPop, OpacityPush, OpacityPop>;

class Scene {
 public:
  void clear() { prims_.clear(); }
  template <class P>
  void push(P&& p) {
    prims_.emplace_back(std::forward<P>(p));
  }
  const std::vector<Primitive>& primitives() const { return prims_; }
  std::vector<Primitive>& mutable_primitives() { return prims_; }
  size_t size() const { return prims_.size(); }

 private:
  std::vector<Primitive> prims_;
};

}  // namespace gui
