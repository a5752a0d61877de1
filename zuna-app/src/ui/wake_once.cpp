#include "zuna-app/src/ui/wake_once.hpp"

#include "zuna-app/src/anuncios/draft.hpp"

namespace zuna::ui {

int64_t next_local_midnight_ms(int64_t now_ms) { return anuncios::day_start_ms(1, false, now_ms); }

}  // namespace zuna::ui
