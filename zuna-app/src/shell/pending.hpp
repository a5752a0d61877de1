// The store's one-shot requests that need the shell (a modal to open), served on a frame of
// the normal shell.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
namespace store {
struct ViewRequest;
}
}  // namespace zuna

namespace zuna::shell {

enum class Serve : uint8_t { nothing, community_preview, project, profile };
struct Served {
  Serve action = Serve::nothing;
  std::string id;  // the community, project or person
  bool operator==(const Served&) const = default;
};

// What a taken request asks for.
Served route_view_request(const store::ViewRequest& request);

// Takes the store's pending view request and serves it.
void serve_pending_requests(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

}  // namespace zuna::shell
