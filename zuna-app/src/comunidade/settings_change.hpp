// The community settings' saved mark. Changes go through `comunidade::apply_settings_change`
// (comunidade/actions.hpp), which sets `Shell::saved_flash_at`.
#pragma once

#include "gui/src/app.hpp"
#include "zuna-app/src/comunidade/actions.hpp"

namespace zuna::comunidade {

// The saved mark shows for 1.7 s after the last change.
bool shows_saved_mark(const Shell& shell, gui::Instant now);

}  // namespace zuna::comunidade
