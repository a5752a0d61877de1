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

// Attaches the kit's uploaded-image table to `cache` (once), then starts a load for every
// wanted key whose photo the cache neither holds nor is loading or pausing. A photo is loaded
// straight into the table's slot key, so the one picture is counted once against the budget.
// A key without a URL (or off the allow-list) is skipped and tried on a later frame; the
// Shell is notified when a load ends.
void serve_avatar_photos(gui::App& app, std::string_view gateway_url, const std::shared_ptr<images::Cache>& cache,
                         gui::WeakEntity<Shell> shell);

}  // namespace zuna::shell
