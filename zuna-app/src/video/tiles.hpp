// Video tiles: the simulcast layer each remote camera or screen on screen asks the forwarding
// unit for, the image each new frame becomes, the idle step that lowers cameras, and the frame
// pump that redraws a view when a stream moves.
//
// Decisions:
// - The layer map is also the frame's registry: `request_tile_layer` marks its key drawn, and
//   `end_frame` (the root render's last step) drops every entry not requested this frame,
//   telling the engine "no layer" when its layer was not none. A tile that comes back starts
//   from none and applies its layer at once.
// - `begin_frame` retires the cached image of every key no `video_tile` call used in the last
//   frame, so the cache shrinks with the tiles on screen and a stream whose frames stopped is
//   not taken by the pump for a change on every tick.
// - No atlas in the raster renderer: retiring an image drops our reference at the next
//   `begin_frame`, after the frame that drew it is on screen.
// - The release flag asks every tile for no layer until the pump clears it on its next tick.
// - The pump ends at the first tick without a voice session and clears its flag, so a rejoin
//   starts a new one.
// - Engine calls are made after the state is released, so a re-entering engine call cannot find
//   it borrowed.
//
// Thread contract: UI thread; the state is one record per thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-video/src/encoder_types.hpp"
#include "zuna-video/src/frame.hpp"

namespace zuna::video {

inline constexpr uint8_t kLayerHigh = 0, kLayerMid = 1, kLayerLow = 2, kLayerNone = 255;
// The self-preview's user id: NUL then "me", which no real id can equal.
inline const std::string kSelfKey = std::string("\0me", 3);
inline constexpr auto kUpgradeWait = std::chrono::milliseconds(250);

struct TileKey {
  std::string user;
  VideoSource source = VideoSource::camera;
  auto operator<=>(const TileKey&) const = default;
};

struct TileLayerState {
  uint8_t current = kLayerNone;
  std::optional<uint8_t> pending;
  std::optional<gui::Instant> pending_since;
  bool drawn = false;  // requested in the frame being built
};

struct CachedTileImage {
  uint64_t seq = 0;
  gui::Size cover;  // what it was made for
  std::shared_ptr<gui::ImageData> image;
  bool used = false;  // drawn since the last begin_frame
};

struct TileVideoState {
  std::vector<std::shared_ptr<gui::ImageData>> retired;
  std::map<TileKey, CachedTileImage> images;
  std::map<TileKey, TileLayerState> layers;
  float scale = 2.0f;
  bool idle = false;
  bool release_all = false;
};

// Runs f(TileVideoState&) with the thread's record borrowed (a nested borrow aborts).
template <class F>
decltype(auto) with_tile_state(F&& f);
void reset_tile_state();

// Grade of a layer for comparisons: high 3, mid 2, low 1, none 0.
int layer_grade(uint8_t layer);
// The layer a tile drawn `width` logical px wide wants at `scale`.
uint8_t wanted_layer(VideoSource source, float width, float scale, bool idle);

void begin_frame(gui::Window& w);
void end_frame(const audio::MediaEngine& engine);
void request_tile_layer(const audio::MediaEngine& engine, std::string_view user, VideoSource source,
                        float width);
// The image of `frame` for the tile (user, source), reused while the frame's id is the cached one.
// With `cover` (the logical box the picture fills) a larger frame is scaled down once, to the
// box in whole device pixels (its middle cut to the box's aspect), rather than at every paint.
std::shared_ptr<gui::ImageData> video_tile(std::string_view user, VideoSource source,
                                           const SharedImage& frame, bool mirror, gui::Size cover = {});
void apply_idle(gui::App& app, double idle_secs);
// Sets the release flag: every tile asks for no layer until the pump's next tick.
void release_all_layers();

}  // namespace zuna::video

namespace zuna::voice {

// The view a ticker redraws: called with notify set to redraw it; false once it is gone.
using TickerTarget = std::function<bool(gui::App&, bool notify)>;
template <class T>
TickerTarget ticker_target(gui::Context<T>& cx) {
  return [weak = cx.weak_entity()](gui::App& app, bool notify) {
    auto e = weak.upgrade();
    if (!e) return false;
    if (notify) app.notify(e->id());
    return true;
  };
}

inline constexpr auto kVideoTick = std::chrono::milliseconds(33);

// Starts the frame pump once per app. The flag lives with the app whose timer runs the pump: kept
// per thread, an app that ended with its pump running left it set, and the next app in the
// process never started one, so its new frames never redrew their tiles.
void ensure_video_ticker(gui::App& app, TickerTarget view, gui::WeakEntity<Core> core);
// Whether this app's pump runs.
bool video_ticker_running(gui::App& app);
template <class T>
void ensure_video_ticker(gui::Context<T>& cx, const gui::Entity<Core>& core) {
  ensure_video_ticker(cx.app(), ticker_target(cx), core.downgrade());
}

// One pump step: whether the view should redraw, and whether a voice session exists.
struct PumpStep {
  bool redraw = false;
  bool in_voice = false;
};
PumpStep video_pump_step(const Core& core);

}  // namespace zuna::voice

namespace zuna::video {
namespace detail {
TileVideoState& tile_record();
bool& tile_borrowed();
[[noreturn]] void tile_reentered();
}  // namespace detail

template <class F>
decltype(auto) with_tile_state(F&& f) {
  bool& borrowed = detail::tile_borrowed();
  if (borrowed) detail::tile_reentered();
  borrowed = true;
  struct Release {
    bool& b;
    ~Release() { b = false; }
  } release{borrowed};
  return std::forward<F>(f)(detail::tile_record());
}
}  // namespace zuna::video
