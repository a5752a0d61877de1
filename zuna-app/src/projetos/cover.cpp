/*
 * Draws project pictures through one chain of fallbacks: an uploaded file from the Shell's image
 * cache, else a built-in art, else the default cover of a seed. `ProjectCover` and `project_image`
 * differ in their corners only and share `picture_or_default`. No render waits for a picture: a
 * cache miss may start a download, and the default stands in until a later render finds the
 * picture ready. `ProjectCard` adds the badge, name and origin, and opens the project on click.
 */
#include "zuna-app/src/projetos/cover.hpp"

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::projetos {

namespace {

const gui::Hsla kMuted = gui::rgb(0xa8a6a0);

gui::AnyElement art(std::string_view name, gui::Corners radii) {
  return ui::cover_image(ui::art_full_path(name), radii);
}

// The ready picture of `url` under `key`, starting one download when the cache allows it.
std::shared_ptr<gui::ImageData> cached_picture(Shell& shell, const std::string& key, const std::string& url,
                                               gui::Context<Shell>& cx) {
  // Without a cache nothing can be loaded, and the caller draws the default.
  images::Cache* cache = shell.root.avatar_cache.cache.get();
  if (!cache) return nullptr;
  // Whatever its state, an existing entry ends the call here, so repeated renders during a load do
  // not start another. A download starts only when `get` returns nothing.
  if (auto e = cache->get(key)) {
    if (auto* r = std::get_if<images::Ready>(&*e)) return r->image;
    return nullptr;  // loading, or failed and waiting (or done retrying)
  }
  if (!images::allowed_url(url, cache->context().root, images::allow_list())) return nullptr;
  // The earlier failure count goes along with the new attempt. Delivery gets a weak Shell and a
  // way to find the cache through it, not the raw `cache` pointer, because it happens after this
  // render.
  cache->start_load(cx.app(), key, images::Source::cached_large(url), cache->previous_failures(key),
                    images::deliver_to(cx.weak_entity(), [](Shell& s) -> images::Cache& { return *s.root.avatar_cache.cache; }));
  return nullptr;
}

gui::AnyElement picture_or_default(Shell& shell, const store::ImageLink& link, std::string_view seed,
                                   gui::Corners radii, gui::Context<Shell>& cx) {
  const auto key = image_cache_key(link.key);
  if (key && link.url && !link.url->empty()) {
    if (auto image = cached_picture(shell, *key, *link.url, cx)) return ui::cover_image(image, radii);
  } else if (!link.key.empty() && !link.key.starts_with("file:") && store::is_builtin_art(link.key)) {
    return art(link.key, radii);
  }
  return art(default_cover(seed), radii);
}

}  // namespace

std::optional<std::string> image_cache_key(std::string_view key) {
  // 37 is the 5 characters of "file:" plus 32 hex digits. The case of the digits is kept, so the
  // same id in capitals would make a different cache key.
  if (key.size() != 37 || !key.starts_with("file:")) return std::nullopt;
  for (char c : key.substr(5)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
  }
  return "proj:" + std::string(key.substr(5));
}

std::string_view default_cover(std::string_view seed) { return store::highlight_cover(seed); }

gui::AnyElement ProjectCover(Shell& shell, const store::ImageLink& cover, std::string_view seed, gui::Corners radii,
                             gui::Context<Shell>& cx) {
  return gui::div().relative().size_full().child(picture_or_default(shell, cover, seed, radii, cx));
}

gui::AnyElement project_image(Shell& shell, const store::ImageLink& image, std::string_view seed, float radius,
                              gui::Context<Shell>& cx) {
  return gui::div().relative().size_full().child(picture_or_default(shell, image, seed, gui::Corners::all(radius), cx));
}

// The views point at literals, so a badge may be kept after the call. An unknown value reads as
// private rather than open.
VisibilityBadge visibility_badge(std::string_view v, bool en) {
  if (v == "public") return {"globe", en ? "Public" : "Público"};
  if (v == "unlisted") return {"link", en ? "Link only" : "Só com o link"};
  return {"lock", en ? "Private" : "Privado"};
}

gui::Div ProjectCard(Shell& shell, const store::ProjectSummary& p, bool show_visibility, gui::Context<Shell>& cx) {
  const bool en = shell.core().read(cx.app()).store->english;
  const std::string id = "pj-card-" + p.id;
  // The cover's top radius of 13 follows the card's 14 less its 1 px border.
  auto cover = gui::div().relative().w_full().h(gui::px(112)).overflow_hidden().rounded_t(13)
                   .child(ProjectCover(shell, p.cover, p.id, {13, 13, 0, 0}, cx));
  if (show_visibility) {
    // An empty visibility is turned into "public" here; passed on as it is, the helper would
    // answer with the lock.
    const VisibilityBadge b = visibility_badge(p.visibility.empty() ? "public" : p.visibility, en);
    cover.child(gui::div().absolute().top(gui::px(8)).left(gui::px(8)).flex_row().items_center().gap(gui::px(5))
                    .px(gui::px(8)).h(gui::px(22)).rounded_full().bg(gui::black().alpha(0.6f))
                    .child(ui::icon(b.icon, gui::rgb(0xf3f2ef), 11))
                    .child(gui::div().text_size(11.5f).text_color(gui::rgb(0xf3f2ef)).child(std::string(b.text))));
  }
  // A linked community takes the place of the owner's name.
  const std::string origin = p.community ? (en ? "in " : "em ") + p.community->second
                                         : (en ? "by " : "por ") + p.owner.name;
  auto body = gui::div().flex_col().p(gui::px(10)).gap(gui::px(2))
                  .child(gui::div().text_size(13.5f).font_weight(600).text_color(gui::rgb(0xf3f2ef)).truncate().child(p.name))
                  .child(gui::div().text_size(11.5f).text_color(kMuted).truncate().child(origin));
  // The click handler outlives this render, so it holds a copy of the id and a weak Shell instead
  // of references to `p` and `shell`.
  const std::string project = p.id;
  return gui::div()
      .id(id)
      .group(id)
      .flex_col()
      .rounded(14)
      .overflow_hidden()
      .bg(gui::rgb(0x161615))
      .border_1()
      .border_color(gui::white().alpha(0.06f))
      .hover([](gui::StyleEdit& s) { s.border_color(gui::hsla(73.f / 360.f, 1.f, 0.676f, 0.4f)); })
      .cursor_pointer()
      .child(std::move(cover))
      .child(std::move(body))
      .on_click([weak = cx.weak_entity(), project](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Shell& s, gui::Context<Shell>& c) {
          s.open_modal(Modal::Project{project}, w, c);
          c.notify();
        });
      });
}

}  // namespace zuna::projetos
