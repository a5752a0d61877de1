// Launch requests: what reaches the running program from outside its windows (a command-line
// argument, a URL the desktop asks us to open, a line on the hand-over listener), and the
// parsers that turn text into one.
//
// Thread contract: the parsers are pure and callable anywhere; `handle_ipc_line` owns the
// thread "zuna-ipc" it runs on and shares only the launch-request channel with the UI.
//
// Decisions:
// - The token check compares every byte whatever the first difference, so the time a refused
//   line takes tells a local client nothing about the token.
// - A "u/" link with an empty name is refused: a profile page needs a user.
// - A hand-over line is answered "ok" once its request is sent on (the editor's lines were
//   always answered): a second start that hears nothing knows its request did not arrive.
// - Connections are read side by side, each within its own 2 s, not one after another: a
//   local program that connects and stays silent would otherwise shut every hand-over out.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zuna-base/src/channel.hpp"

namespace zuna {

namespace launch {
struct Editor {
  boost::json::value request;
  Sender<std::string> reply;  // carries one reply line back to the listener
};
struct Show {
  bool operator==(const Show&) const = default;
};
struct Link {
  std::string code;
  bool operator==(const Link&) const = default;
};
struct Trazer {
  std::string id;
  bool operator==(const Trazer&) const = default;
};
struct Mostrar {
  std::string id;
  bool operator==(const Mostrar&) const = default;
};
struct Web {
  std::string kind;
  std::string id;
  bool operator==(const Web&) const = default;
};
}  // namespace launch

using LaunchRequest = std::variant<launch::Editor, launch::Show, launch::Link, launch::Trazer,
                                   launch::Mostrar, launch::Web>;
using LaunchSender = Sender<LaunchRequest>;
using LaunchReceiver = Receiver<LaunchRequest>;

std::pair<LaunchSender, LaunchReceiver> launch_request_channel();

namespace links {

// The invite links' https host.
inline constexpr std::string_view kWebHost = "tavrofanu.com.br";

// The text after "tavrozuna://", "tavrovimo://", "tavrofanu://" or their forms without "//"
// (ASCII letters compared without case); none when no scheme matches.
std::optional<std::string_view> match_scheme(std::string_view text);

std::optional<std::string> parse_invite_link(std::string_view text);
std::optional<std::string> parse_trazer(std::string_view text);
std::optional<std::string> parse_mostrar(std::string_view text);
std::optional<std::pair<std::string, std::string>> parse_web_path(std::string_view text);
// The four parsers in order; never Show or Editor.
std::optional<LaunchRequest> parse_launch_request(std::string_view text);

// The hand-over line of a second instance: token, command, argument, line feed.
std::string handover_line(std::string_view token, const std::optional<LaunchRequest>& request);

// Judges one received line (already cut at its line feed); none when it is refused. A "json"
// line gives an Editor request whose reply sender the caller fills in, or `bad_json`.
struct IpcVerdict {
  std::optional<LaunchRequest> request;
  bool bad_json = false;
};
IpcVerdict judge_ipc_line(std::string_view token, std::string_view line);

// Whether the bytes are well-formed UTF-8 (an argument that is not is never a request).
bool valid_utf8(std::string_view bytes);

// Equal length and bytes, in time independent of where they differ.
bool token_matches(std::string_view expected, std::string_view given);

inline constexpr size_t kIpcBuffer = 65664;
inline constexpr std::chrono::seconds kIpcTimeout{2};  // a connection's whole read, and the editor's reply
inline constexpr int kIpcConnections = 16;             // editor requests waiting at once; more are told busy
inline constexpr size_t kIpcPending = 64;              // connections read at once; past it the oldest stranger goes

// The reply to a hand-over line whose request was taken.
inline constexpr std::string_view kHandedOver = "{\"ok\":true}";
// The reply to a line the listener did not act on for want of room (too many editor requests
// waiting, or connections read at once): it may be sent again.
inline constexpr std::string_view kBusy = "{\"ok\":false,\"error\":\"busy\"}";

// Serves the listening socket (already bound and listening) until the launch-request channel
// loses its receiver. Hand-over lines are answered "ok" once their request is sent on; refused
// lines get no reply; a connection let go unread for a newer one is told "busy". Out of
// descriptors, it stops accepting for a moment and goes on reading the connections it has.
// Blocks: run on its own thread.
void handle_ipc_line(std::string token, int listen_fd, LaunchSender tx);

}  // namespace links
}  // namespace zuna
