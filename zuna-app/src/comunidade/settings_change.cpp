/*
 * Decides from the last change's time whether the badge shows: 1,599 ms passes, 1,600 fails.
 */
#include "zuna-app/src/comunidade/settings_change.hpp"

#include "zuna-app/src/shell/shell.hpp"

namespace zuna::comunidade {

bool shows_saved_mark(const Shell& shell, gui::Instant now) {
  return shell.saved_flash_at && now - *shell.saved_flash_at < kSavedBadgeFor;
}

}  // namespace zuna::comunidade
