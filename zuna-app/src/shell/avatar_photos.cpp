#include "zuna-app/src/shell/avatar_photos.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

std::optional<std::string> avatar_photo_url(std::string_view gateway_url, std::string_view key) {
  auto origin = store::web_origin_of(gateway_url);
  if (!origin) return std::nullopt;
  // The key comes from outside: encoded, it cannot reach another path or query.
  return *origin + "/f/" + apps::percent_encode(key) + "/avatar.jpg";
}

void serve_avatar_photos(gui::App& app, const Store& s, images::Cache& cache, gui::WeakEntity<Shell> shell) {
  auto& table = ui::UploadedImages::current();
  for (const std::string& key : table.wanted()) {
    auto url = avatar_photo_url(s.gateway_url, key);
    if (!url) continue;
    if (auto image = images::fetch_and_show(app, cache, *url, shell, [](Shell& sh) -> images::Cache& {
          return *sh.root.avatar_cache;
        }))
      table.put(key, std::move(image));
  }
}

}  // namespace zuna::shell
