// The messages page's friend-requests block: incoming requests with accept and decline, sent
// requests with cancel ("fi-ok-", "fi-no-", "fo-x-" + user id).
//
// Thread contract: UI thread.
#pragma once

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::conta {

// Nothing when signed out or when there is no request either way; a section is left out when
// its list is empty.
gui::AnyElement friend_requests_block(const Store& store, gui::WeakEntity<Shell> shell);

// The buttons' actions; each sends only while the gateway is ready.
void accept_request(Store& store, std::string_view user);
void drop_request(Store& store, std::string_view user);

}  // namespace zuna::conta
