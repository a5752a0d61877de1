/*
 * Chooses the onboarding's background picture on each call: the large photo if the image cache
 * holds it ready, otherwise the embedded portrait. A call that finds no cache entry also starts
 * the load, so a later call can return the large photo.
 */
#include "zuna-app/src/shell/portrait.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/images/urls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"

namespace zuna::shell {

std::string& photo_store_root() {
  static std::string root = "https://releases.tavrofanu.com.br";
  return root;
}

std::string large_portrait_url() {
  return photo_store_root() + "/releases/vimo/media/photos/" + kPortraitName + "-dark-1920.jpg";
}

std::string large_portrait_key(const std::string& url) { return "large:" + url; }

gui::ImageSource OnboardingPortrait(Shell& shell, gui::Context<Shell>& cx) {
  const std::string fallback = ui::portrait_path(kPortraitName);
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  const std::string url = large_portrait_url();
  // The null test comes first because the allow-list check reads the cache's context.
  if (!cache || !images::allowed_url(url, cache->context().root, images::allow_list())) return fallback;
  std::string key = large_portrait_key(url);
  if (auto e = cache->get(key)) {
    if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
    // An entry that is present but not ready shows the fallback and starts no second load.
    return fallback;
  }
  // Read before start_load, whose arguments move the key away.
  const uint32_t previous = cache->previous_failures(key);
  cache->start_load(cx.app(), std::move(key), images::Source::cached_large(url), previous,
                    images::deliver_to(cx.weak_entity(),
                                       [](Shell& sh) -> images::Cache& { return *sh.root.avatar_cache.cache; }));
  return fallback;
}

}  // namespace zuna::shell
