// The kit gallery page: every builder of the kit in its states, on the product's dark ground.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"

namespace kit_gallery {

inline constexpr int kWidth = 1280, kHeight = 3600;
// Ids of the buttons that the screenshot shows hovered, one per kind.
inline constexpr const char* kHoverIds[] = {"hv-0", "hv-1", "hv-2", "hv-3", "hv-4"};
// The inputs the form fields edit, kept by the page's view across frames.
struct Inputs {
  gui::Entity<gui::TextInput> name, contact, birth;
};
Inputs make_inputs(gui::App& app);
// The id of an element inside the focused labelled input, for the screenshot's click.
inline constexpr const char* kFocusedInputId = "gal-li-name";
gui::AnyElement page(gui::Window& w, const Inputs& inputs);

// The gallery's own drop state, kept as a root view keeps it: files dragged over the window show
// the drop zone, which fades out for 140 ms once the drag leaves or drops.
struct DropDemo {
  enum class Phase : uint8_t { Idle, Dragging, Closing } phase = Phase::Idle;
  gui::Instant since{};
  // True when the drag just ended: the caller schedules the refresh that removes the zone.
  bool on_drag(const gui::ExternalDragEvent& e, gui::Instant now);
  // The zone's reveal now, or nullopt when there is none (a finished closing phase goes idle).
  std::optional<float> reveal(gui::Instant now);
};
// The page with the drop zone over it while `reveal` is set.
gui::AnyElement with_drop_zone(gui::AnyElement page, std::optional<float> reveal);

}  // namespace kit_gallery
