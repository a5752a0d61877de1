/*
 * Hands the sampler three callbacks that capture nothing and look into the registries again at
 * each call, so a tick sees their present state.
 */
#include "zuna-app/src/perf_registries.hpp"

#include <algorithm>

#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/webview/slots.hpp"

namespace zuna::perf {

void install_sampler_registries() {
  SamplerHooks& h = sampler_hooks();
  h.video_tiles = [] {
    return video::with_tile_state([](video::TileVideoState& s) { return uint64_t(s.layers.size()); });
  };
  // With no layers `any_of` is false, so an empty registry reads as no shared screen.
  h.screen_tile = [] {
    return video::with_tile_state([](video::TileVideoState& s) {
      return std::ranges::any_of(s.layers, [](const auto& e) { return e.first.source == video::VideoSource::screen; });
    });
  };
  h.app_open = [] { return !webview::slot_registry().slots.empty(); };
}

}  // namespace zuna::perf
