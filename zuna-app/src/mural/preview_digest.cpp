#include "zuna-app/src/mural/preview_digest.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::mural {

std::optional<uint64_t> preview_shell_digest(const Shell& sh, const Store& st, gui::App&) {
  const Modal::Wall* m = sh.modal ? sh.modal->as<Modal::Wall>() : nullptr;
  if (!m) return std::nullopt;
  ui::Digest d;
  d.add(uint8_t(ModalKind::wall)).add(std::string_view(m->wall)).add(sh.modal_openings);
  const images::Cache* cache = sh.root.avatar_cache.cache.get();
  auto it = st.mural.walls.find(m->wall);
  if (it != st.mural.walls.end()) {
    for (const store::WallPost* p : preview_posts(it->second)) {
      d.add(sh.wall_forms.mural_expanded.contains(p->id));
      d.add(std::string_view(post_time_label(st, p->at)));
    }
  }
  // Pictures that landed: covers and uploaded avatars, the posts' pictures. A failed picture's
  // pause ending moves the cache's count too, so the preview asks for it again then.
  d.add(ui::UploadedImages::current().picture_changes());
  if (cache) d.add(cache->picture_changes());
  return d.h;
}

}  // namespace zuna::mural
