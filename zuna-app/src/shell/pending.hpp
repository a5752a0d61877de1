// The store's one-shot requests that need the shell (a modal to open, a community to enter, an
// address for the browser), served on a frame of the normal shell.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
namespace store {
struct ViewRequest;
}
}  // namespace zuna

namespace zuna::shell {

// A request to open something: kind "project", "url" or another kind with a community.
struct OpenRequest {
  std::string kind;
  std::string target;
  std::optional<std::string> community;
};

enum class Serve : uint8_t { nothing, community_preview, project, profile, browser, enter_community };
struct Served {
  Serve action = Serve::nothing;
  std::string id;  // the community, project, person or address
  bool operator==(const Served&) const = default;
};

// What a taken request asks for. A "url" opens only with "https://" (and at least 8 bytes);
// a community request enters a community of mine and previews any other.
Served route_view_request(const store::ViewRequest& request);
Served route_open_request(const Store& store, const OpenRequest& request);

// Takes the store's pending view request (and `open`, when given) and serves it; an address
// goes to the system browser through the app's opener.
void serve_pending_requests(Shell& shell, gui::Window& w, gui::Context<Shell>& cx,
                            std::optional<OpenRequest> open = std::nullopt);

}  // namespace zuna::shell
