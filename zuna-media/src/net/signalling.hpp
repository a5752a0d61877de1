// The signalling WebSocket of a media session: one text frame per JSON message, a read kept in
// flight while the session loop waits for other things, pings and the closing frame.
//
// The join token travels in the URL, so the URL is never logged and no error text carries it,
// and a URL without TLS is refused unless it points at this machine.
#pragma once

#include "zuna-base/src/wait_clock.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::net {

// The unit's URL, then "&" (when it already holds a "?") or "?", "token=" and the token as is.
std::string signalling_url(std::string_view url, std::string_view token);

struct WsTarget {
  bool tls = false;
  std::string host;    // without brackets
  std::string port;    // "443"/"80" when the URL has none
  std::string target;  // path and query, at least "/"
};
// "ws://" only to a loopback host; errors name what is wrong, never the URL.
std::expected<WsTarget, std::string> parse_ws_url(std::string_view url);

// The SDP as it may be logged: every "a=ice-pwd:" value replaced by "***".
std::string redact_sdp(std::string_view sdp);

// TLS client context with the built-in public roots and peer verification.
std::shared_ptr<boost::asio::ssl::context> builtin_signalling_tls();

// What a finished read gave.
struct Incoming {
  enum class Kind { text, other, closed, ended, failed } kind = Kind::text;
  std::string text;  // text: the frame; closed: the close reason; failed: the error's text
};

class Signalling {
 public:
  // Opens the URL (built with signalling_url) before `deadline` on `sleeper`'s clock. Fails
  // with the session's reason text: "ws_timeout" or "ws: " and the error. When `give_up`
  // turns true (checked at every wake) the opening is dropped and fails with an empty text.
  static boost::asio::awaitable<std::expected<std::unique_ptr<Signalling>, std::string>> open(
      std::string url, Sleeper& sleeper, Instant deadline,
      std::shared_ptr<boost::asio::ssl::context> tls, std::function<bool()> give_up = nullptr);
  ~Signalling();
  Signalling(const Signalling&) = delete;
  Signalling& operator=(const Signalling&) = delete;

  // One text frame, written before it returns; the failure as "ws: " and the error.
  boost::asio::awaitable<std::optional<std::string>> send(std::string text);
  boost::asio::awaitable<std::optional<std::string>> ping();
  // A close frame without a reason, then the socket goes.
  boost::asio::awaitable<void> close();

  // Starts a read unless one is in flight or finished; `wake` runs when it ends.
  void arm_read(std::function<void()> wake);
  // The finished read, once; nothing while the read is still running.
  std::optional<Incoming> take();

  struct Impl;

 private:
  explicit Signalling(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuna::net
