// The per-kind reply handlers the dispatcher calls, and small helpers of the module's files.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/apps/request.hpp"

namespace zuna {
class Store;
}

namespace zuna::apps::detail {

void on_mine(Store& s, const AppsResult& r);
void on_directory(Store& s, const AppsResult& r);
void on_unlist(Store& s, const AppsResult& r);
void on_sites(Store& s, const AppsResult& r);
void on_draft(Store& s, const AppsResult& r);
void on_submit(Store& s, const AppsResult& r);
void on_image(Store& s, const AppsResult& r);
void on_highlights(Store& s, const AppsResult& r);
void on_start(Store& s, const AppsResult& r);
void on_relaunch(Store& s, const AppsResult& r);
void on_probe(Store& s, const AppsResult& r);
void on_assistant(Store& s, const AppsResult& r);

// The current voice room, empty when none.
std::string current_room(const Store& s);
// Whether the store holds an access-token source (signed in).
bool signed_in(const Store& s);
// Sends through the link only when the gateway is ready and a link exists.
void send_when_ready(Store& s, const boost::json::value& message);
// The percent-encoded path segment of an id; none for "", "." and "..", which would name
// another route once the address is normalised.
std::optional<std::string> segment(std::string_view id);
// The texts shared by several kinds.
std::string sign_in_text(bool english);
std::string not_open_text(bool english);
std::string age_text(bool english);

}  // namespace zuna::apps::detail
