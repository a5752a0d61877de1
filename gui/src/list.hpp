// Virtualised lists. `uniform_list(id, count, render_range)` is a vertical scroll container of
// `count` rows of one height that renders only the rows in view (plus one either side): the
// range comes from the scroll offset and the size the list had in the previous frame (the
// window on the first), and a frame is requested again when that size changed. The row height
// is given, or measured from row 0 at the list's last width.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/window.hpp"

namespace gui {

using RenderRange = std::function<std::vector<AnyElement>(size_t begin, size_t end, Window&, App&)>;

class UniformList final : public Element, public StyleMethods<UniformList> {
 public:
  UniformList(std::string id, size_t count, RenderRange render)
      : id_(std::move(id)), count_(count), render_(std::move(render)) {}
  Style& style() { return style_; }
  UniformList&& item_height(float h) && {
    item_h_ = h;
    return std::move(*this);
  }

  LayoutId request_layout(Window& w) override;
  void prepaint(Window& w, Point o) override;
  void paint(Window& w) override { inner_->paint(w); }
  // The range rendered in the current frame.
  std::pair<size_t, size_t> rendered_range() const { return range_; }

 private:
  struct Memo {
    float width = 0, height = 0, item_h = 0;
  };
  std::string id_;
  size_t count_;
  RenderRange render_;
  Style style_;
  std::optional<float> item_h_;
  std::optional<Div> inner_;
  std::pair<size_t, size_t> range_{0, 0};
  uint64_t memo_id_ = 0;
};

inline UniformList uniform_list(std::string id, size_t count, RenderRange render) {
  return UniformList(std::move(id), count, std::move(render));
}

}  // namespace gui
