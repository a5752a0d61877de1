/*
 * Folds into one number what the creator modal draws from beyond Core's notifies: which opening it
 * is, the server's local day and the picture change counters.
 */
#include "zuna-app/src/social/creator_digest.hpp"

#include "zuna-base/src/local_day.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::social {

std::optional<uint64_t> creator_shell_digest(const Shell& sh, const Store& st, gui::App&) {
  if (!sh.modal || sh.modal->kind() != ModalKind::creator) return std::nullopt;
  ui::Digest d;
  d.add(sh.modal_openings);
  if (!st.creator_dashboard.events.empty()) d.add(local_day_start_ms(0, false, st.server_now_ms()));
  d.add(ui::UploadedImages::current().picture_changes());
  // The avatar cache may be absent; its counter is then left out of the digest.
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::social
