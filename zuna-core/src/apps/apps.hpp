// The client side of mini-apps: the page protocol, the room sessions, the apps API requests,
// the directory, publishing, launches and the page probe. Store members carry the actions
// (store.hpp); these are the free parts the web view host and the tests call.
//
// Decisions:
// - App storage is kept in memory, read from its file once, and written behind on the
//   blocking pool: a page may set a value twenty times a second, and a write with fsync per
//   set on the UI thread would stall the window. One job per file takes the newest contents
//   when it runs, so a burst costs one or two writes; the store's destruction writes whatever
//   is still pending on the calling thread, so stopping loses nothing.
// - Writes go through persist::write_atomic, so a torn write cannot empty an app's store.
// - The "storage" reply to a set comes at once (reads see the value from memory). A page must
//   still not be left believing a value is kept on disk when it is not: when a background
//   write fails, each room whose sets it held gets "error" {code "storage", ref: the newest id
//   among those sets, null when none had one}. The value stays in memory and the next set
//   writes it again.
// - The page probe goes through `probe_page` behind `open_app_page`'s prefix check, never the
//   API path rule (which would refuse every page address).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/apps/request.hpp"
#include "zuna-core/src/store_event.hpp"
#include "zuna-core/src/tavro_api.hpp"

namespace zuna {
class Store;
}

namespace zuna::apps {

struct AppsState;

inline constexpr std::string_view kLogTarget = "tavro_zuna::apps";

// Fills the store's hooks with this module's handlers.
void wire(Store& s);

// --- page protocol ---
void on_app_message(Store& s, std::string_view channel, const boost::json::value& message);
void post_to_app(Store& s, std::string_view channel, std::string_view type, boost::json::value data,
                 std::optional<std::string> id = std::nullopt);
void post_page_error(Store& s, std::string_view channel, const std::optional<std::string>& ref,
                     std::string_view code);
bool take_message_token(Store& s, std::string_view channel);
boost::json::object member_card(const Store& s, std::string_view app, std::string_view user,
                                std::string_view host);
boost::json::array participant_cards(const Store& s, std::string_view channel);
std::filesystem::path storage_path(const Store& s, std::string_view app);
// A background storage write of `generation` ended: rooms whose sets it held are told when it
// failed. Whether a page message was queued.
bool on_storage_written(Store& s, const std::string& path, uint64_t generation, bool ok);
// Forgets the kept copy of an app's storage once no room runs the app and all of it is on
// disk (or reported as not), so memory follows the apps in use.
void release_storage(Store& s, std::string_view app);
// Writes every storage file with unwritten contents on the calling thread (program stop).
void flush_storage(Store& s);
// Drops every queued page message of the room.
void drop_outbox(Store& s, std::string_view channel);

// --- request lookups (the app panels and the store's own loads) ---
// Whether a request of `key` ("dir", "mine", "sites", "search", ...) is running.
bool request_in_flight(const AppsState& s, std::string_view key);
// The last failed load of `key` is 10 whole seconds old or more (`AppsState::is_stale`): one
// rule for the panels and the store, so a list is retried on the same render everywhere.
bool is_stale(const AppsState& s, std::string_view key, Instant now);

// --- requests ---
boost::asio::awaitable<void> run_request(AppsRequest request, tavro_api::ApiContext api,
                                         bool use_token, std::string method, std::string path,
                                         std::optional<boost::json::value> body,
                                         StoreEventSender events);
boost::asio::awaitable<void> probe_page(AppsRequest request, std::string url,
                                        std::weak_ptr<Runtime> runtime, StoreEventSender events);
std::string network_error_text(bool english);
// The shared error rule; `server_message` lets a reply's "mensagem" speak, `age` gives 403 the
// age text.
std::string reply_error_text(uint16_t status, const boost::json::value& reply, bool english,
                             bool server_message, bool age);

// --- helpers shared with the assistant ---
std::string base64(std::string_view bytes);

}  // namespace zuna::apps
