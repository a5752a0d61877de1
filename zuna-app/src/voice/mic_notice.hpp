// Which other application holds the microphone, for the room page's notice. No Linux capture
// path can tell, so only scripted media (tests, page shots) sets it; it sits beside the media
// snapshot rather than in it, and reads as "nobody" until set.
//
// Thread contract: UI thread (an app global).
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "gui/src/app.hpp"

namespace zuna::voice {

struct MicElsewhere {
  std::optional<std::string> app_name;
};

inline void set_mic_elsewhere(gui::App& app, std::optional<std::string> app_name) {
  app.set_global(MicElsewhere{std::move(app_name)});
}

inline std::optional<std::string> mic_elsewhere(gui::App& app) {
  const auto* m = app.try_global<MicElsewhere>();
  return m ? m->app_name : std::nullopt;
}

}  // namespace zuna::voice
