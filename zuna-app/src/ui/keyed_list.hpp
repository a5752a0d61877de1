// A virtualised vertical list whose rows are named by keys. The list's state (row heights and
// scroll position) lives in the window's element state under the list's id, so a view that
// is rendered from the Shell needs no field of its own for it; it lasts while the list is
// shown, as a scroll container's offset does.
//
// Decisions:
// - Each frame the keys are compared with the previous frame's and the list is spliced to
//   match, so rows added, removed or moved keep the others' heights and what is in view stays
//   where it was. A row whose content changes under the same key is measured again when it is
//   next laid out.
// - A list shown for something else (`scope`: another community) starts at its top.
//
// Thread contract: UI thread, inside a frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/src/list.hpp"

namespace zuna::ui {

struct KeyedListOptions {
  float overdraw_px = 0;
  // Unpinned every frame, the list never follows appended rows: an older page loaded at the
  // end goes in below what is in view instead.
  bool unpin = true;
  // For rows whose height depends on their neighbours (the list's padding on the first and
  // last): every row is measured again when the keys change.
  bool remeasure_on_change = false;
};

class KeyedList final : public gui::Element, public gui::StyleMethods<KeyedList> {
 public:
  KeyedList(std::string id, std::string scope, std::vector<std::string> keys, gui::RenderItem render,
            KeyedListOptions options = {})
      : id_(std::move(id)), scope_(std::move(scope)), keys_(std::move(keys)), render_(std::move(render)),
        options_(options) {}
  gui::Style& style() { return style_; }

  gui::LayoutId request_layout(gui::Window& w) override;
  void prepaint(gui::Window& w, gui::Point o) override { list_->prepaint(w, o); }
  void paint(gui::Window& w) override { list_->paint(w); }

 private:
  std::string id_, scope_;
  std::vector<std::string> keys_;
  gui::RenderItem render_;
  KeyedListOptions options_;
  gui::Style style_;
  std::optional<gui::List> list_;
};

}  // namespace zuna::ui
