// The fake backend's shared state and the parts that serve it, one source file each: the server
// and its accessors (backend.cpp), the HTTP loop and route table (http.cpp), the upload target
// (upload.cpp), the media files (media.cpp), the gateway endpoint (gateway.cpp) and the script
// reader (script.cpp). Internal to the fake backend.
#pragma once

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/net/streams.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/json/object.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace zuna::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using net::PlainStream;
using net::Request;
using net::TlsStream;

// What a gateway connection is told to do next: send a text frame, close with a code, or drop.
using GatewayItem = std::variant<std::string, uint16_t, std::monostate>;

// The gateway side of one connection, whatever its stream type.
struct GatewayConn {
  virtual ~GatewayConn() = default;
  virtual void push(GatewayItem item) = 0;
};

std::string lower(std::string s);

struct FakeBackend::Impl {
  // The io_context goes first when the Impl ends, taking every pending coroutine (and so every
  // socket) with it while the rest is still intact.
  ~Impl() {
    acceptor.reset();
    io_holder.reset();
  }
  Options options;
  std::unique_ptr<asio::io_context> io_holder = std::make_unique<asio::io_context>();
  asio::io_context& io = *io_holder;
  std::optional<tcp::acceptor> acceptor{std::in_place, io};
  std::optional<ssl::context> tls;
  std::string cert_pem;
  uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  GatewaySwitches switches;
  std::vector<GatewayStep> script;
  std::vector<ReplyRule> reply_rules;
  RuleState rule_state;  // one for every connection: the session's memory
  std::function<int64_t()> rule_clock;
  std::vector<std::string> frames;
  size_t tcp_count = 0, opened = 0, ended = 0;
  std::vector<std::weak_ptr<GatewayConn>> gateways;
  std::map<std::pair<std::string, std::string>, std::deque<HttpReply>> routes;
  std::vector<HttpRequest> requests;
  std::map<std::string, std::string> uploads;
  std::map<std::string, FakeBackend::UploadBehaviour> upload_behaviour;
  std::vector<HttpRequest> upload_heads;
  bool uploads_released = false;
  std::function<void(const json::object&)> observer;
  bool feed_unsized = false;

  void observe(json::object o) {
    std::function<void(const json::object&)> f;
    {
      std::lock_guard l(mu);
      f = observer;
    }
    if (f) f(o);
  }

  template <class Pred>
  bool wait(Pred pred, std::chrono::milliseconds timeout) const {
    std::unique_lock l(mu);
    return cv.wait_for(l, timeout, pred);
  }

  void bump(auto&& change) {
    {
      std::lock_guard l(mu);
      change();
    }
    cv.notify_all();
  }

  std::shared_ptr<GatewayConn> newest() {
    std::lock_guard l(mu);
    for (auto it = gateways.rbegin(); it != gateways.rend(); ++it)
      if (auto g = it->lock()) return g;
    return nullptr;
  }

  // backend.cpp
  asio::awaitable<void> accept_loop();
  // The next rule id read from, and written to, `options.ids_file` (under `mu`).
  void read_next_id();
  void keep_next_id();
  // The rules' state in `options.state_file` (under `mu`), with the origin it was started from.
  void keep_state();
  std::string state_origin;
  asio::awaitable<void> serve(tcp::socket sock);

  // http.cpp: requests on one connection until it ends or turns into the gateway.
  asio::awaitable<void> serve_http(std::shared_ptr<PlainStream> stream);
  asio::awaitable<void> serve_http(std::shared_ptr<TlsStream> stream);
  HttpReply answer(const HttpRequest& req, const std::string& path);

  // upload.cpp and media.cpp: nothing when the request is not theirs.
  std::optional<HttpReply> upload(const HttpRequest& req, const std::string& path);
  std::optional<HttpReply> media_file(const HttpRequest& req, const std::string& path);
  std::optional<HttpReply> feed_file(const HttpRequest& req, const std::string& path);  // feed.cpp

  // gateway.cpp: the WebSocket handshake on `stream` for `req`, then the connection.
  asio::awaitable<void> serve_gateway(std::shared_ptr<PlainStream> stream, Request req);
  asio::awaitable<void> serve_gateway(std::shared_ptr<TlsStream> stream, Request req);
};

// A shaped reply (HttpReply::shaped) as raw bytes; the connection is done afterwards (shaped.cpp).
asio::awaitable<void> write_shaped(PlainStream& stream, const HttpReply& reply, error_code& ec);
asio::awaitable<void> write_shaped(TlsStream& stream, const HttpReply& reply, error_code& ec);

// A path that could leave the folder it names.
inline bool unsafe_path(const std::string& path) {
  return path.find("..") != std::string::npos || path.find('\\') != std::string::npos;
}

// GET <prefix><file>: the file under `root` as octet-stream bytes; none for another request, an
// unsafe path, no folder or no such file (media.cpp).
std::optional<HttpReply> folder_file(const HttpRequest& req, const std::string& path,
                                     std::string_view prefix, const std::string& root);

}  // namespace zuna::fake
