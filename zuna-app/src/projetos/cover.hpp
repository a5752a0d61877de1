// Project pictures: the cover (an upload, a built-in art or the seed's default), one gallery
// image, and the project card of the lists.
//
// Decisions:
// - Uploaded pictures live in the shell's image cache under "proj:" and the 32 hex digits of
//   their own file id, so a cover and its tiles share one download and a removed image's
//   tile can never show the removed picture under a reused position.
// - A download address off the image allow-list is drawn as the default and never fetched.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
}

namespace zuna::projetos {

// The cache key of an uploaded picture: "proj:" + the file id; none for anything else.
std::optional<std::string> image_cache_key(std::string_view key);
// The built-in cover drawn for `seed` while nothing better is there.
std::string_view default_cover(std::string_view seed);

// Fills its parent's box.
gui::AnyElement ProjectCover(Shell& shell, const store::ImageLink& cover, std::string_view seed, gui::Corners radii,
                             gui::Context<Shell>& cx);
// One gallery image filling its box; the seed's default while it loads.
gui::AnyElement project_image(Shell& shell, const store::ImageLink& image, std::string_view seed, float radius,
                              gui::Context<Shell>& cx);
// The clickable card "pj-card-" + id: opens the project page.
gui::Div ProjectCard(Shell& shell, const store::ProjectSummary& summary, bool show_visibility,
                     gui::Context<Shell>& cx);

// Visibility icon and text: "public" globe, "unlisted" link, anything else lock.
struct VisibilityBadge {
  std::string_view icon, text;
};
VisibilityBadge visibility_badge(std::string_view visibility, bool english);

}  // namespace zuna::projetos
