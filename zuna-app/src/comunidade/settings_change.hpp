// The community settings' saved mark. Changes go through `comunidade::apply_settings_change`
// (comunidade/actions.hpp), which sets `Shell::saved_flash_at`.
#pragma once

#include "gui/src/app.hpp"
#include "zuna-app/src/comunidade/actions.hpp"

namespace zuna::comunidade {

// The saved badge shows while under 1.6 s have passed since the last change (a clock behind the
// mark counts as recent); the re-render at 1.7 s takes it away.
inline constexpr std::chrono::milliseconds kSavedBadgeFor{1600};
bool shows_saved_mark(const Shell& shell, gui::Instant now);

}  // namespace zuna::comunidade
