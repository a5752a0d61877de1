/*
 * Loads the avatar pictures that the shared UploadedImages table wants. The serving pass attaches
 * the cache to that table, builds a gateway URL for each wanted key and starts a load where the
 * cache has no entry yet. A finished load is inserted into the cache and the Shell is notified.
 */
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

AvatarCache::~AvatarCache() {
  // Detaches only when the table still holds this cache, so a different one attached since stays
  // in place.
  auto& table = ui::UploadedImages::current();
  if (cache && table.attached() == cache.get()) table.attach(nullptr);
}

void serve_avatar_photos(gui::App& app, std::string_view gateway_url, const std::shared_ptr<images::Cache>& cache,
                         gui::WeakEntity<Shell> shell) {
  auto& table = ui::UploadedImages::current();
  if (table.attached() != cache.get()) table.attach(cache);
  for (const std::string& key : table.wanted()) {
    auto url = avatar_photo_url(gateway_url, key);
    // A key without a URL, or with one the allow list refuses, leaves no entry, so the next call
    // checks it again if still wanted.
    if (!url || !images::allowed_url(*url, cache->context().root, images::allow_list())) continue;
    std::string slot = ui::UploadedImages::slot_key(key);
    if (cache->get(slot)) continue;  // loading, or failed and waiting for its retry
    const uint32_t previous = cache->previous_failures(slot);
    std::weak_ptr<images::Cache> weak_cache = cache;
    cache->start_load(app, std::move(slot), images::Source::cached(std::move(*url)), previous,
                      [weak_cache, shell](gui::App& a, std::string k, images::Entry e) {
                        // The callback holds the cache weakly: once it is gone, the picture is
                        // dropped and the Shell is not notified.
                        auto c = weak_cache.lock();
                        if (!c) return;
                        // Kept even alone over the budget, as the table's own pictures are.
                        c->insert(std::move(k), std::move(e), true);
                        shell.update(a, [](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
                      });
  }
}

}  // namespace zuna::shell
