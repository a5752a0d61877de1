// TileView: one participant tile as a view of its own, so a change of one person (a level, a
// flag, a camera frame, a name) renders that tile and the window keeps the others.
//
// Decisions:
// - The view peeks Core and follows the digest of its TileData (tile.hpp): after each notify of
//   Core or of the Shell (the video pump and the avatar photos notify the Shell) it takes the
//   digest again and renders only when it moved.
// - What the page places it with (the person's flags, the width, featured) is not followed: a
//   tile placed with other inputs is a new view, so the page never notifies from its render.
// - The page asks for each camera's layer and keeps its picture cached itself, every render:
//   a kept tile runs no code, and the frame's tile registry would drop what it did not hear of.
// - The views live in an app global, keyed by room, place and person; one the previous frame
//   did not place is dropped when the next frame begins.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/voice/tile.hpp"

namespace zuna {
class Shell;
}

namespace zuna::voice {

struct TileView {
  gui::WeakEntity<Core> core;  // weak: a tile never keeps the Store alive
  TileInputs in;
  TileActions actions;
  std::shared_ptr<std::optional<uint64_t>> shown = std::make_shared<std::optional<uint64_t>>();
  gui::Subscription on_core, on_shell;
  uint64_t renders = 0;

  gui::AnyElement render(gui::Window& w, gui::Context<TileView>& cx);
};

// Where a tile sits on the page: the grid, the pinned place, the strip under a screen or app.
enum class TilePlace : uint8_t { grid, pinned, strip };

// The tile view for (room, place, person) placed with `in`: the same view while its inputs are
// the same, a new one otherwise.
gui::Entity<TileView> tile_view(gui::App& app, const gui::Entity<Core>& core, const gui::Entity<Shell>& shell,
                                const std::string& room, TilePlace place, const TileInputs& in,
                                const TileActions& actions);

// The key of (room, place, person)'s view; `keep_tile_views` marks the views of `keys` placed
// by this frame (a kept page placed them in its last render).
std::string tile_view_key(const std::string& room, TilePlace place, const std::string& user);
void keep_tile_views(gui::App& app, const std::vector<std::string>& keys);

// Keeps the cached camera picture of `user` (video::kSelfKey for the own camera) through the
// next frame's start, for a tile whose view is kept and so draws it without asking for it.
void keep_camera_picture(const std::string& user);

// The frame hook: drops the views the previous frame did not place.
void begin_tile_frame(gui::App& app);

// The live tile views (tests), and the renders of every tile view so far (benchmarks).
size_t tile_view_count(gui::App& app);
uint64_t tile_view_renders(gui::App& app);
std::optional<gui::Entity<TileView>> find_tile_view(gui::App& app, const std::string& user);

}  // namespace zuna::voice
