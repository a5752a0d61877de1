// The framing editor: the picture in a box shaped like where it is shown, dragged, zoomed with
// buttons or keys and reset, with small previews. Every change goes through
// apply_framing_result, so other views show it at once.
#pragma once

#include <string>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"

namespace zuna::enquadrar {

struct Preview {
  std::string label;
  float width = 0, height = 0;
  float radius = 0;  // negative: a circle
};

struct EditorParams {
  FramingTarget target;
  gui::ImageSource picture;
  Framing framing;
  float box_width = 0, box_height = 0;
  bool circle = false;
  std::string title;
  std::vector<Preview> previews;
};

// The picture's pixel size for the drag arithmetic: a decoded image's own, else 1280 x 720.
gui::Size picture_size(const gui::ImageSource& picture);
// The framing after a key, or nothing for a key the editor leaves alone.
std::optional<Framing> key_framing(Framing f, std::string_view key, bool shift);
// "125%".
std::string zoom_label(float z);

// The language comes from the store (through the CoreHandle global).
gui::AnyElement FramingEditor(gui::App& app, const EditorParams& params);

// The callers' texts and boxes.
EditorParams profile_cover_editor(gui::ImageSource picture, Framing framing, bool english);
EditorParams profile_photo_editor(gui::ImageSource picture, Framing framing, bool english);
EditorParams community_icon_editor(std::string id, gui::ImageSource picture, Framing framing, bool english);
EditorParams community_cover_editor(std::string id, gui::ImageSource picture, Framing framing, bool english,
                                    std::vector<Preview> previews);

}  // namespace zuna::enquadrar
