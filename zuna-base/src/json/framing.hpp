// The crop of a picture: a focus point (x, y in 0..1) and a zoom (z in 1..4). Records read it
// only through `read_framing`, which accepts any value and never fails.
#pragma once

#include "zuna-base/src/json/value.hpp"

namespace zuna::json {

struct Framing {
  float x = 0.5f;
  float y = 0.5f;
  float z = 1.0f;

  struct Rect {
    float left, top, width, height;
    bool operator==(const Rect&) const = default;
  };

  // Not an object, or a member that is missing, not a number or not finite: that member's
  // default. Numbers are taken as f32 and clamped (lower bound first).
  static Framing from_json(const Value& v);
  // {"x","y","z"}, each rounded to thousandths in f32 (halves away from zero) and written as
  // the f64 widening of that f32; a non-finite member is null.
  Value to_json() const;
  // Where the whole picture is drawn, relative to the box's top-left corner, so that it covers
  // the box with the focus point as central as the edges allow.
  Rect crop_rect(float image_w, float image_h, float box_w, float box_h, float extra_zoom) const;

  bool operator==(const Framing&) const = default;
};

inline Framing read_framing(const Value& v) { return Framing::from_json(v); }

template <>
struct Decode<Framing> {
  static Result<Framing> read(const Value& v) { return Framing::from_json(v); }
};

}  // namespace zuna::json
