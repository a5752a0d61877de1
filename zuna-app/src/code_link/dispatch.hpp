// The launch-request dispatcher for everything but Show: invite links, bring-in and show
// links, public pages and the editor bridge's JSON requests, whose one-line reply goes back
// through the hand-over listener.
//
// Thread contract: UI thread, inside Core updates.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "zuna-app/src/links.hpp"

namespace zuna {
class Store;
}

namespace zuna::code_link {

// 0 ok, 1 other_account, 2 no_session, 3 bad; any other code reads as 0.
std::string reply_json(uint8_t code);

// The reply code of one editor request; `opened` tells whether a share was taken.
uint8_t editor_reply(Store& s, const boost::json::value& request, bool& opened);

// Carries out one request (never Show) and brings the window forward where the request asks.
void dispatch_bridge_message(gui::App& app, LaunchRequest request);

}  // namespace zuna::code_link
