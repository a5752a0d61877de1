// What the shell root keeps between frames for its own screens and input handlers: the
// onboarding and the window listeners bound once (the push-to-talk capture, the community menu
// and the dock's person card that Escape closes are the `Shell` record's). The drop zone and the heard flag are per UI
// thread, shared with the overlay layer and the onboarding.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"

namespace zuna::images {
class Cache;
}

namespace zuna::shell {

// Character presets of the onboarding's picker, in order.
inline constexpr std::string_view kOnboardingCharacters[] = {"char:01", "char:02", "char:19",
                                                             "char:28", "char:07", "char:06"};

// The onboarding's step, name field and character are the `Shell` record's (`onboarding_step`:
// 1 the name step, any other value the voice step; `onboarding_name_input`; `avatar_choice`).
struct Onboarding {
  bool voice_step_pending = false;
  std::optional<gui::Instant> liftoff;
  bool name_focus_scheduled = false;  // the name step's delayed focus, once per appearance
};

// The avatar photos' image cache, made on the first normal frame. The kit's uploaded-image
// table keeps its pictures in it (one budget, each photo counted once, under the table's slot
// key); when the Shell goes, the table takes its pictures back into a cache of its own.
struct AvatarCache {
  std::shared_ptr<images::Cache> cache;
  AvatarCache() = default;
  AvatarCache(AvatarCache&& o) noexcept : cache(std::move(o.cache)) {}
  AvatarCache& operator=(AvatarCache&&) = delete;
  ~AvatarCache();
};

struct RootState {
  Onboarding onboarding;
  // Bound on the first frame: external drags and the window's activation.
  gui::Subscription drag_listener;
  gui::Subscription activation_listener;
  bool listeners_bound = false;
  AvatarCache avatar_cache;
};

// The onboarding microphone test heard the user since the voice step was entered.
bool& heard_flag();

}  // namespace zuna::shell
