// The backend HTTP client: requests to the API under /api/zuna/ on libcurl.
//
// Decisions:
// - Transfers are blocking libcurl easy calls run on the runtime's blocking pool and awaited
//   from tasks, never on the UI thread. Each pool thread keeps one easy handle, so connections
//   are reused by the later transfers of the same thread (libcurl cannot share a connection
//   cache between threads); one share handle per client pools DNS and TLS sessions.
// - Redirects are never followed: an API reply that redirects is handed back as it came, so a
//   bearer token cannot travel to a host the request was not meant for. Only http and https.
// - TLS trusts the built-in public roots only (no system store).
// - When the share handle cannot be made, the fallback client still carries the user agent and
//   the time limit; it only loses the shared DNS answers and TLS sessions. A request that runs
//   without a limit could hang an account task for ever.
// - A transfer that ends with an error after the status line arrived counts as no response when
//   the time limit ran out (the request as a whole failed), else as a reply with a null body.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna {
class Runtime;
}

namespace zuna::tavro {

inline constexpr std::string_view kUserAgent = "TavroZuna/0.3.20";

struct ClientSettings {
  std::string user_agent{kUserAgent};
  std::chrono::milliseconds timeout{20000};  // the whole request: send, head and body
  size_t max_body = size_t{16} << 20;         // a longer body ends the transfer: no body
  std::chrono::milliseconds connect_timeout{0};  // 0: libcurl's own
  // Test-only: one more trusted root (PEM), and "host:port:address" entries that bypass DNS.
  std::string extra_root_pem;
  std::vector<std::string> resolve;
};

// What one transfer brought back, before any reading of the body.
struct RawResponse {
  bool responded = false;  // a status line arrived and the transfer counts as answered
  uint16_t status = 0;
  std::optional<std::string> content_type;  // the raw value of the last content-type header
  bool body_complete = false;
  std::string body;
  // The request's `limit` was passed, by the stated length or by the bytes received.
  bool over_limit = false;
};

struct RawRequest {
  std::string method;  // already checked; GET when empty
  std::string url;
  std::optional<std::string> token;
  std::optional<std::string> body;  // JSON text
  // Extra request headers, added after the client's own, in order.
  std::vector<std::pair<std::string, std::string>> headers;
  // Reading stops once this many body bytes arrived (the body is then not complete).
  std::optional<size_t> max_body;
  // A stated length or a body past this many bytes ends the transfer (over_limit); a stated
  // length within it reserves the body's room.
  std::optional<size_t> limit;
  // No request headers of the client's own (no accept line).
  bool bare = false;
  // Refuse to connect to (or reuse a connection to) this machine or its network
  // (`net::non_public_address`): the address is known only once the name is resolved. The
  // addresses of the client's `resolve` entries stay allowed, so tests reach their loopback
  // servers only through that explicit setting.
  bool public_address_only = false;
};

// A shared libcurl client: settings, the connection pool and the runtime it runs transfers on.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  // Never fails: without a pool it still applies the settings. Always held by a shared_ptr.
  HttpClient(std::weak_ptr<Runtime> runtime, ClientSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const ClientSettings& settings() const { return settings_; }

  // Runs one transfer on the blocking pool. Not responded when the runtime is gone, nor when a
  // token would travel in clear to another host or holds a control character.
  boost::asio::awaitable<RawResponse> perform(RawRequest request);

 private:
  std::weak_ptr<Runtime> runtime_;
  ClientSettings settings_;
  void* share_ = nullptr;  // CURLSH*
  struct Locks;
  std::unique_ptr<Locks> locks_;
};

struct Backend {
  std::string base;  // no trailing slash
  std::shared_ptr<HttpClient> http;
};

struct Reply {
  uint16_t status = 0;
  boost::json::value body;  // null when unreadable or not JSON
};

// The address from endpoints::base_url and a 20 s client.
Backend client(std::weak_ptr<Runtime> runtime);
Backend make_backend(std::string base, std::weak_ptr<Runtime> runtime, ClientSettings settings);

// Whether a method text is an HTTP method token (RFC 9110 tchar characters, not empty).
bool is_method(std::string_view method);

// One request. Nothing when no response arrived. A path that breaks the API path rule
// (endpoints::is_api_path) gives
// 400 {"error": "caminho_invalido"} without touching the network.
boost::asio::awaitable<std::optional<Reply>> request(Backend backend, std::string method,
                                                     std::string path,
                                                     std::optional<std::string> token,
                                                     std::optional<boost::json::value> body);

// Upload PUT addresses must be https, except loopback hosts (127.0.0.0/8, ::1, localhost),
// which tests use over plain http.
bool upload_url_allowed(std::string_view url);

}  // namespace zuna::tavro
