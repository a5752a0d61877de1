/*
 * Keeps one view per room, place and person, and renders it again only when its tile's digest
 * changes. tile_view returns the kept view or makes a new one and stamps it with the current frame
 * number; begin_tile_frame drops views without that stamp and moves the number on. Between
 * placements, each view observes Core and the Shell, and recheck compares a fresh digest with the
 * one stored by the last render. A page that is itself kept must call keep_tile_views each frame,
 * or its tiles are dropped.
 */
#include "zuna-app/src/voice/tile_view.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::voice {

namespace {

// The callbacks in TileActions are not compared, so a kept view goes on using those it was created
// with. A field added to TileInputs must be added here, or its change would leave the old view in
// place.
bool same_inputs(const TileInputs& a, const TileInputs& b) {
  return a.user == b.user && a.flags == b.flags && a.is_me == b.is_me && a.width == b.width &&
         a.in_room == b.in_room && a.featured == b.featured;
}

struct Placed {
  gui::Entity<TileView> view;
  uint64_t frame = 0;  // the frame that last placed it
};

struct TileViews {
  std::map<std::string, Placed> by_key;
  uint64_t frame = 0;
  uint64_t renders = 0;  // of every tile view, dropped ones included
};

TileViews& tile_views(gui::App& app) {
  if (!app.has_global<TileViews>()) app.set_global(TileViews{});
  return app.global<TileViews>();
}

std::optional<uint64_t> digest_now(const TileView& v, const Core& k, gui::App& app) {
  // The voice UI record is borrowed by a step that then notifies: the digest cannot be taken,
  // so the tile renders rather than risk showing a stale state.
  if (detail::voice_ui_borrowed()) return std::nullopt;
  return tile_digest(tile_data(*k.store, k.media, v.in, app.reduced_motion()));
}

// Notifies the tile when what it would show is not what it shows.
void recheck(TileView& v, gui::Context<TileView>& cx) {
  auto core = v.core.upgrade();
  if (!core) return;
  auto d = digest_now(v, core->peek(), cx.app());
  // An empty shown value equals no digest, so a tile not yet rendered since its last reset is
  // notified again.
  if (d && *v.shown == *d) return;
  v.shown->reset();
  cx.notify();
}

}  // namespace

gui::AnyElement TileView::render(gui::Window&, gui::Context<TileView>& cx) {
  ++renders;
  ++tile_views(cx.app()).renders;
  auto c = core.upgrade();
  if (!c) return gui::div();
  const Core& k = c->peek();
  // The digest and the elements come from this same record, so what is remembered as shown cannot
  // differ from what was drawn.
  TileData d = tile_data(*k.store, k.media, in, cx.app().reduced_motion());
  *shown = tile_digest(d);
  return participant_tile(d, *c, in, actions);
}

gui::Entity<TileView> tile_view(gui::App& app, const gui::Entity<Core>& core, const gui::Entity<Shell>& shell,
                                const std::string& room, TilePlace place, const TileInputs& in,
                                const TileActions& actions) {
  TileViews& all = tile_views(app);
  const std::string key = tile_view_key(room, place, in.user);
  auto it = all.by_key.find(key);
  // When the inputs differ, the entry under this key is replaced below, and the new view starts
  // with no digest.
  if (it != all.by_key.end() && same_inputs(it->second.view.peek().in, in)) {
    it->second.frame = all.frame;
    return it->second.view;
  }
  auto view = app.new_entity<TileView>();
  view.update(app, [&](TileView& v, gui::Context<TileView>& cx) {
    v.core = core.downgrade();
    v.in = in;
    v.actions = actions;
    v.on_core = cx.observe(core, [](TileView& t, gui::Context<TileView>& c) { recheck(t, c); });
    v.on_shell = cx.observe(shell, [](TileView& t, gui::Context<TileView>& c) { recheck(t, c); });
  });
  all.by_key[key] = Placed{view, all.frame};
  return view;
}

// The place takes a single digit, so the user id needs no separator: room "r1", pinned, user "u7"
// gives "r1", the 0x1f character, then "1u7".
std::string tile_view_key(const std::string& room, TilePlace place, const std::string& user) {
  std::string key = room;
  key += '\x1f';
  key += char('0' + int(place));
  key += user;
  return key;
}

// Keys without a view are skipped; nothing is created for them.
void keep_tile_views(gui::App& app, const std::vector<std::string>& keys) {
  TileViews& all = tile_views(app);
  for (const auto& key : keys)
    if (auto it = all.by_key.find(key); it != all.by_key.end()) it->second.frame = all.frame;
}

void keep_camera_picture(const std::string& user) {
  video::with_tile_state([&](video::TileVideoState& s) {
    auto it = s.images.find(video::TileKey{user, video::VideoSource::camera});
    if (it != s.images.end()) it->second.used = true;
  });
}

void begin_tile_frame(gui::App& app) {
  auto* all = app.try_global<TileViews>();
  if (!all) return;
  // Must run before the number moves on. At frame 7, views stamped 7 stay, older ones go, and the
  // count becomes 8; a second call with no placing between would drop them all.
  std::erase_if(all->by_key, [&](const auto& e) { return e.second.frame != all->frame; });
  ++all->frame;
}

size_t tile_view_count(gui::App& app) {
  auto* all = app.try_global<TileViews>();
  return all ? all->by_key.size() : 0;
}

uint64_t tile_view_renders(gui::App& app) {
  auto* all = app.try_global<TileViews>();
  return all ? all->renders : 0;
}

// Returns the first match in key order, so within one room a person's grid tile comes before their
// strip tile.
std::optional<gui::Entity<TileView>> find_tile_view(gui::App& app, const std::string& user) {
  auto* all = app.try_global<TileViews>();
  if (!all) return std::nullopt;
  for (const auto& [key, placed] : all->by_key)
    if (placed.view.peek().in.user == user) return placed.view;
  return std::nullopt;
}

}  // namespace zuna::voice
