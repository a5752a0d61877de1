// The per-frame avatar-photo step of the shell root: every upload key a view asked the kit's
// uploaded-image table for is fetched from the gateway's web origin through the shell's image
// cache and put into the table once it has loaded.
//
// Thread contract: UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::images {
class Cache;
}

namespace zuna::shell {

// The web origin of the gateway, "/f/", the percent-encoded key, "/avatar.jpg"; none when the
// gateway URL gives no origin.
std::optional<std::string> avatar_photo_url(std::string_view gateway_url, std::string_view key);

// Asks the cache for every wanted key's photo and fills the table with those it holds.
// A key without a URL is skipped and tried on a later frame.
void serve_avatar_photos(gui::App& app, const Store& s, images::Cache& cache, gui::WeakEntity<Shell> shell);

}  // namespace zuna::shell
