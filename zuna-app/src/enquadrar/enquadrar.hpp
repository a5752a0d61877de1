// Framing: what can be framed, which target's editor is open, the drag in progress, and how a
// new framing reaches its target (the store's records at once, the server only when final).
//
// Decisions:
// - The active target and the drag are per UI thread; each is read or changed in one short
//   step and never held while the store is updated.
// - `AppImage` targets reach the store through a hook (`app_media_apply`) that the mini-apps
//   side fills with Store::update_app_media; without it they change nothing.
// - The store is reached through the CoreHandle global, and Core is notified after each apply.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/src/app.hpp"
#include "gui/src/geometry.hpp"
#include "zuna-base/src/json/framing.hpp"

namespace zuna {
class Store;
}

namespace zuna::enquadrar {

using json::Framing;

struct CommunityCover {
  std::string id;
};
struct CommunityIcon {
  std::string id;
};
struct MyPhoto {};
struct MyCover {};
struct AppImage {
  std::string app_id, media_key;
};
using FramingTarget = std::variant<CommunityCover, CommunityIcon, MyPhoto, MyCover, AppImage>;

// "capa-{id}", "icone-{id}", "minha-foto", "minha-capa", "app-{app}-{media}".
std::string crop_key(const FramingTarget& target);

// Opens this target's editor, closes it when it is the open one, or switches to it.
void set_active_target(const FramingTarget& target);
bool is_active_target(const FramingTarget& target);
std::optional<std::string> active_target_key();
void clear_for_tests();

struct FramingDrag {
  FramingTarget target;
  gui::Point press;
  gui::Size picture;  // 1280 x 720 when the picture is not a decoded image
  gui::Size box;
  Framing start, current;
};
// A copy of this thread's drag, if any.
std::optional<FramingDrag> current_drag();
bool dragging(const FramingTarget& target);

using AppMediaApply = std::function<void(Store&, std::string_view app_id, std::string_view media_key, Framing, bool send)>;
AppMediaApply& app_media_apply();

// The store's update for the target, in one update of Core, then a notify.
void apply_framing_result(gui::App& app, const FramingTarget& target, Framing framing, bool send);
void apply_to_store(Store& store, const FramingTarget& target, Framing framing, bool send);

// The framing a pointer at `pointer` gives during `drag`: the picture follows the pointer, one
// drawn width of travel crossing the whole picture.
Framing drag_framing(const FramingDrag& drag, gui::Point pointer);
// Replaces any earlier drag.
void start_drag(FramingTarget target, gui::Point press, gui::Size picture, gui::Size box, Framing current);
// A move with the left button held over the box; applies without sending. False when no drag
// of this target exists.
bool drag_move(gui::App& app, const FramingTarget& target, gui::Point pointer);
// Ends this target's drag: one send when the framing changed. A drag of another target stays.
void finish_drag(gui::App& app, const FramingTarget& target);

// Clamped x and y to 0..1 (NaN to 0), z to 1..4.
Framing clamped(Framing f);

}  // namespace zuna::enquadrar
