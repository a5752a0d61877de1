/*
 * Runs a loopback HTTP and WebSocket server on one background thread, with canned replies,
 * scripted gateway behaviour and a record of what clients sent. An accepted socket passes through
 * optional TLS into serve_http, which answers requests until an upgrade on /gateway hands the
 * stream to serve_gateway. Callers and the server thread share the fields of Impl under `mu`, and
 * changes made through bump wake the wait functions. Outgoing messages, closes and cuts are queued
 * per connection and sent by one write loop. apply_script turns a JSON document into calls to the
 * same public setters.
 */
#include "tools/fake-backend/src/fake_backend.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/json.hpp>

#include <array>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <variant>

namespace zuna::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using namespace std::chrono_literals;

// The status is stored as given and the body is the compact JSON text.
HttpReply HttpReply::json(unsigned status, const json::value& body) {
  HttpReply r;
  r.status = status;
  r.body = json::serialize(body);
  return r;
}

// serve_http leaves out the Content-Type header when the field is empty.
HttpReply HttpReply::empty(unsigned status) {
  HttpReply r;
  r.status = status;
  r.content_type.clear();
  return r;
}

// serve_http records header names in lower case and the match is exact, so ask for "content-type"
// and not "Content-Type".
std::vector<std::string> HttpRequest::header(std::string_view name) const {
  std::vector<std::string> out;
  for (auto& [k, v] : headers)
    if (k == name) out.push_back(v);
  return out;
}

namespace {

// The gateway side of one connection, whatever its stream type.
struct GatewayConn {
  virtual ~GatewayConn() = default;
  // Queues one action: a string is sent as a text message, a number closes the WebSocket with that
  // code, and monostate cuts the TCP connection without a close frame.
  virtual void push(std::variant<std::string, uint16_t, std::monostate> item) = 0;
};

struct CertKey {
  std::string cert_pem;
  std::string key_pem;
};

// The result is its own issuer, so a client has to be given cert_pem to trust it. Failure comes
// back as a message, with the OpenSSL objects already freed.
std::expected<CertKey, std::string> make_self_signed(const std::vector<std::string>& names) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return std::unexpected("EC key generation failed");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  // Valid for 30 days, which bounds how long one running backend can serve TLS clients that check
  // dates.
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
  X509_set_pubkey(x, key);
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("fake backend"), -1, -1, 0);
  X509_set_issuer_name(x, subject);
  std::string san;
  // Clients match the host name against these entries, so a name missing from `names` fails their
  // check even when the certificate itself is trusted.
  for (auto& n : names) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  bool ok = true;
  if (!san.empty()) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str());
    ok = ext && X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // The `ok &&` keeps a certificate whose extension failed from being signed and returned.
  ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
  CertKey out;
  if (ok) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // Copies the text out while the BIO still owns the memory behind `data`.
    out.cert_pem.assign(data, static_cast<size_t>(n));
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    n = BIO_get_mem_data(b, &data);
    out.key_pem.assign(data, static_cast<size_t>(n));
    BIO_free(b);
  }
  X509_free(x);
  EVP_PKEY_free(key);
  if (!ok) return std::unexpected("certificate signing failed");
  return out;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

struct FakeBackend::Impl {
  // The io_context goes first when the Impl ends, taking every pending coroutine (and so every
  // socket) with it while the rest is still intact.
  ~Impl() {
    // The acceptor is registered with the io_context, so it has to go before the context does.
    acceptor.reset();
    io_holder.reset();
  }
  Options options;
  std::unique_ptr<asio::io_context> io_holder = std::make_unique<asio::io_context>();
  // Refers into io_holder, so io_holder must be declared first, and the reference must not be used
  // once the destructor has reset it.
  asio::io_context& io = *io_holder;
  // Optional so that the destructor can end it early, ahead of its normal place in the member
  // order.
  std::optional<tcp::acceptor> acceptor{std::in_place, io};
  // Empty means plain connections; serve and the URL accessors test it to choose between the two.
  std::optional<ssl::context> tls;
  std::string cert_pem;
  uint16_t port = 0;
  std::thread thread;

  // Guards the fields below, which callers and the server thread both use. Those above are set in
  // start() before the thread begins and are then read without it. Mutable so that const accessors
  // can lock.
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  GatewaySwitches switches;
  std::vector<GatewayStep> script;
  std::vector<std::string> frames;
  size_t tcp_count = 0, opened = 0, ended = 0;
  // Weak pointers, so the list does not keep a finished connection alive; newest() skips the
  // expired ones.
  std::vector<std::weak_ptr<GatewayConn>> gateways;
  // Keyed by method and by path without the query string.
  std::map<std::pair<std::string, std::string>, std::deque<HttpReply>> routes;
  std::vector<HttpRequest> requests;
  std::map<std::string, std::string> uploads;
  std::function<void(const json::object&)> observer;

  // Copies the callback under the lock and calls it after release, so an observer may itself call
  // accessors that lock `mu`. It runs on the server thread, and a slow one holds up all
  // connections.
  void observe(json::object o) {
    std::function<void(const json::object&)> f;
    {
      std::lock_guard l(mu);
      f = observer;
    }
    if (f) f(o);
  }

  // The predicate runs with `mu` held, so it must read fields directly and not through locking
  // accessors. Returns at once if it already holds, and false if it still does not when the time
  // is up.
  template <class Pred>
  bool wait(Pred pred, std::chrono::milliseconds timeout) const {
    std::unique_lock l(mu);
    return cv.wait_for(l, timeout, pred);
  }

  // Applies the change under the lock and notifies after release, so a woken waiter does not run
  // straight into a held mutex. `change` must not call anything that locks `mu`, as the mutex is
  // not recursive.
  void bump(auto&& change) {
    {
      std::lock_guard l(mu);
      change();
    }
    cv.notify_all();
  }

  // Searches from the back for a connection that still exists and returns a share that keeps it
  // alive while the caller uses it. One still in its handshake counts too.
  std::shared_ptr<GatewayConn> newest() {
    std::lock_guard l(mu);
    for (auto it = gateways.rbegin(); it != gateways.rend(); ++it)
      if (auto g = it->lock()) return g;
    return nullptr;
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      error_code ec;
      tcp::socket sock = co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
      // Without a working acceptor there is nothing to retry, so the loop ends; connections
      // already accepted carry on.
      if (ec) co_return;
      bump([&] { ++tcp_count; });
      observe({{"kind", "tcp"}});
      asio::co_spawn(io, serve(std::move(sock)), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket sock) {
    bool stall;
    {
      // The block ends the lock before the coroutine can suspend.
      std::lock_guard l(mu);
      stall = switches.stall_handshake;
    }
    if (stall) {
      // Hold the connection open without a word until the peer gives up.
      char byte;
      error_code ec;
      while (!ec) co_await sock.async_read_some(asio::buffer(&byte, 1), asio::redirect_error(asio::use_awaitable, ec));
      co_return;
    }
    if (tls) {
      auto stream = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(sock), *tls);
      error_code ec;
      co_await stream->async_handshake(ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        // Reported to the observer because no request will ever be recorded for this connection,
        // although it has been counted as a TCP connection.
        observe({{"kind", "tls-failed"}, {"error", ec.message()}});
        co_return;
      }
      co_await serve_http(stream);
    } else {
      // Named, not a temporary inside co_await: g++ 12 may destroy such temporaries twice.
      auto plain = std::make_shared<beast::tcp_stream>(std::move(sock));
      co_await serve_http(plain);
    }
  }

  // Serves one request after another on the same connection until the client closes, a read or
  // write fails, keep-alive ends or the stream becomes a gateway.
  template <class Stream>
  asio::awaitable<void> serve_http(std::shared_ptr<Stream> stream) {
    // Lives outside the loop because a read can take in the first bytes of the next request, which
    // the next round must still find.
    beast::flat_buffer buffer;
    for (;;) {
      // A parser handles a single message, so each request gets a new one.
      http::request_parser<http::string_body> parser;
      // 256 MiB; Beast's default limit for requests is far smaller and would refuse large uploads.
      parser.body_limit(256 * 1024 * 1024);
      error_code ec;
      co_await http::async_read(*stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      auto req = parser.release();
      std::string target(req.target());
      // Without a '?' find returns npos and the whole target is the path; "/a?b=1" gives "/a".
      // Routes match on the path, while the record keeps the full target.
      std::string path = target.substr(0, target.find('?'));
      // An upgrade request for a different path is answered like a normal request.
      if (websocket::is_upgrade(req) && path == "/gateway") {
        bool reject = false;
        {
          std::lock_guard l(mu);
          // Each rejection uses up one of the count: with 2, the first two upgrades get a 503 and
          // the third goes through.
          if (switches.reject_handshakes > 0) {
            --switches.reject_handshakes;
            reject = true;
          }
        }
        if (reject) {
          http::response<http::string_body> res{http::status::service_unavailable, req.version()};
          res.set(http::field::content_type, "text/plain");
          res.body() = "indisponivel";
          res.prepare_payload();
          res.keep_alive(false);
          co_await http::async_write(*stream, res, asio::redirect_error(asio::use_awaitable, ec));
          observe({{"kind", "gateway-rejected"}});
          co_return;
        }
        // The socket moves into the WebSocket stream, so `stream` must not be used afterwards; the
        // function returns once the gateway ends.
        auto ws = std::make_shared<websocket::stream<Stream>>(std::move(*stream));
        // The upgrade request has already been read off the wire, so it is handed over for the
        // handshake to answer.
        co_await serve_gateway(ws, std::move(req));
        co_return;
      }
      HttpRequest record{std::string(req.method_string()), target, {}, req.body()};
      // One entry per header line, so repeated headers stay separate.
      for (auto& f : req) record.headers.emplace_back(lower(std::string(f.name_string())), std::string(f.value()));
      HttpReply reply = answer(record, path);
      // Recorded before the reply is sent, so a client that has its response can rely on
      // requests() containing the request.
      bump([&] { requests.push_back(record); });
      observe({{"kind", "http"}, {"method", record.method}, {"target", record.target},
               {"body", record.body}, {"status", reply.status}});
      if (reply.delay.count() > 0) {
        // A timer suspends this coroutine alone; a sleeping thread would stop the other
        // connections, as they share it.
        asio::steady_timer t(co_await asio::this_coro::executor, reply.delay);
        co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      }
      http::response<http::string_body> res{static_cast<http::status>(reply.status), req.version()};
      if (!reply.content_type.empty()) res.set(http::field::content_type, reply.content_type);
      // insert adds a line even if the name is already there, so a reply can carry several
      // Set-Cookie headers.
      for (auto& [k, v] : reply.headers) res.insert(k, v);
      res.body() = reply.body;
      // Sets Content-Length from the body, so it has to follow the assignment.
      res.prepare_payload();
      res.keep_alive(req.keep_alive());
      co_await http::async_write(*stream, res, asio::redirect_error(asio::use_awaitable, ec));
      if (ec || !req.keep_alive()) co_return;
    }
  }

  // Canned routes come first, then uploads and media files, and a 404 for the rest. A route can
  // therefore override a built-in path.
  HttpReply answer(const HttpRequest& req, const std::string& path) {
    {
      std::lock_guard l(mu);
      auto it = routes.find({req.method, path});
      if (it != routes.end() && !it->second.empty()) {
        HttpReply r = it->second.front();
        // The last reply stays in the queue and repeats: 503 then 200 answers 503, 200, 200 and so
        // on. An empty queue counts as no route.
        if (it->second.size() > 1) it->second.pop_front();
        return r;
      }
    }
    // A path with ".." or a backslash skips both branches below and gets the 404.
    bool unsafe = path.find("..") != std::string::npos || path.find('\\') != std::string::npos;
    if (req.method == "PUT" && path.starts_with("/upload/") && !unsafe) {
      // Drops the eight characters of "/upload/", so "/upload/a.bin" is stored as "a.bin"; a
      // second upload to the same name replaces the first. bump takes the lock itself, which is
      // why the block above has to end first.
      bump([&] { uploads[path.substr(8)] = req.body; });
      return HttpReply::empty(200);
    }
    if (req.method == "GET" && path.starts_with("/media/") && !unsafe && !options.media_root.empty()) {
      // The seven characters of "/media/" are replaced by the media root. A file that cannot be
      // opened falls through to the 404.
      std::ifstream f(options.media_root + "/" + path.substr(7), std::ios::binary);
      if (f) {
        std::ostringstream ss;
        ss << f.rdbuf();
        HttpReply r;
        r.body = ss.str();
        r.content_type = "application/octet-stream";
        return r;
      }
    }
    return HttpReply::json(404, {{"error", "nao_encontrado"}});
  }

  // One gateway connection with its queue of outgoing items. The queue and flags are used on the
  // server thread alone, since push posts its work there, so they need no lock.
  template <class Ws>
  struct Conn : GatewayConn, std::enable_shared_from_this<Conn<Ws>> {
    explicit Conn(std::shared_ptr<Ws> w) : ws(std::move(w)) {}
    std::shared_ptr<Ws> ws;
    std::deque<std::variant<std::string, uint16_t, std::monostate>> out;
    bool ready = false;
    // True while a write loop is running. Beast allows one write at a time on a stream, so a
    // second loop must not start.
    bool writing = false;
    bool done = false;
    size_t seen_from = 0;  // index into impl->frames where this connection's frames begin
    // The text frames of this connection alone, so that its script is not advanced by another
    // client. Read and written under `mu`.
    std::vector<std::string> mine;

    void push(std::variant<std::string, uint16_t, std::monostate> item) override {
      // push may be called from any thread, so the work is posted to the stream's executor.
      // Capturing a share keeps the connection alive until it has run.
      asio::post(ws->get_executor(), [self = this->shared_from_this(), item = std::move(item)]() mutable {
        self->out.push_back(std::move(item));
        self->flush();
      });
    }
    // Items pushed while the handshake is still under way wait for it.
    void flush() {
      // If a loop is already writing, it will find the new item itself, because it checks the
      // queue again after each one.
      if (!ready || writing || out.empty()) return;
      writing = true;
      asio::co_spawn(ws->get_executor(), write_loop(), asio::detached);
    }

    asio::awaitable<void> write_loop() {
      // The loop is detached, so it holds its own share to keep the connection alive while
      // suspended.
      auto self = this->shared_from_this();
      while (!out.empty() && !done) {
        // The item is moved out before the write: the buffer must stay valid until the write
        // completes, while push may change the deque in the meantime.
        auto item = std::move(out.front());
        out.pop_front();
        error_code ec;
        if (auto* text = std::get_if<std::string>(&item)) {
          ws->text(true);
          co_await ws->async_write(asio::buffer(*text), asio::redirect_error(asio::use_awaitable, ec));
        } else if (auto* code = std::get_if<uint16_t>(&item)) {
          co_await ws->async_close(websocket::close_reason(*code), asio::redirect_error(asio::use_awaitable, ec));
        } else {
          // Goes below the WebSocket and TLS layers, so the client sees the connection vanish with
          // no close frame.
          beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ec);
          beast::get_lowest_layer(*ws).socket().close(ec);
        }
        if (ec) break;
      }
      writing = false;
    }
  };

  template <class Ws>
  asio::awaitable<void> serve_gateway(std::shared_ptr<Ws> ws, http::request<http::string_body> req) {
    error_code ec;
    // Known before the handshake ends, so what a test sends as soon as the client reports the
    // opening is not lost.
    auto conn = std::make_shared<Conn<Ws>>(ws);
    bump([&] { gateways.push_back(conn); });
    co_await ws->async_accept(req, asio::redirect_error(asio::use_awaitable, ec));
    // A failed handshake counts neither as opened nor as ended.
    if (ec) co_return;
    bool silent;
    std::vector<GatewayStep> steps;
    // The switch and the script are copied together with the count, so this connection keeps them
    // even if they are replaced later, and a caller woken by wait_opened can change them for the
    // next one.
    bump([&] {
      ++opened;
      silent = switches.silent;
      steps = script;
    });
    // Has to be set before flush, which sends nothing until then.
    conn->ready = true;
    conn->flush();
    observe({{"kind", "gateway-open"}});
    // Runs beside the read loop below, because a wait_frame step depends on frames that loop
    // collects.
    if (!steps.empty()) asio::co_spawn(io, play(conn, std::move(steps)), asio::detached);
    if (silent) {
      // Raw bytes are read and thrown away below the WebSocket layer, so pings stay unanswered
      // and frames unseen, while the peer's close still ends the connection.
      std::array<char, 4096> sink;
      while (!ec)
        co_await beast::get_lowest_layer(*ws).socket().async_read_some(
            asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
    } else {
      beast::flat_buffer buffer;
      for (;;) {
        // This read also answers pings and close frames, so it must keep going even when no
        // messages are expected.
        co_await ws->async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        // Binary messages are read and discarded without a record.
        if (ws->got_text()) {
          std::string text = beast::buffers_to_string(buffer.data());
          // Both lists grow under one lock, so a caller who sees the frame in frames() knows the
          // script can see it as well.
          bump([&] {
            frames.push_back(text);
            conn->mine.push_back(text);
          });
          observe({{"kind", "frame"}, {"text", text}});
        }
        // The next read appends to the buffer, so without this each frame would begin with the
        // text of the earlier ones.
        buffer.consume(buffer.size());
      }
    }
    // Tells the write loop and the script to stop, and is set before the end is announced.
    conn->done = true;
    bump([&] { ++ended; });
    observe({{"kind", "gateway-closed"}, {"error", ec.message()}});
  }

  template <class C>
  asio::awaitable<void> play(std::shared_ptr<C> conn, std::vector<GatewayStep> steps) {
    // Kept across steps, so each frame is looked at once. After frames A and B, waiting for B
    // passes over A, and a later wait for A needs a new one.
    size_t seen = 0;
    for (auto& step : steps) {
      switch (step.kind) {
        // Queues the item and moves on without waiting for it to be written; the queue keeps the
        // order of the steps.
        case GatewayStep::Kind::send: conn->push(step.text); break;
        case GatewayStep::Kind::close: conn->push(step.code); break;
        case GatewayStep::Kind::drop: conn->push(std::monostate{}); break;
        case GatewayStep::Kind::sleep: {
          asio::steady_timer t(io, step.duration);
          error_code ec;
          co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
          break;
        }
        case GatewayStep::Kind::wait_frame: {
          // Polls this connection's frames: simple, and only the hand-run program uses scripts.
          for (;;) {
            bool found = false, gone = false;
            {
              std::lock_guard l(mu);
              // The increment still runs after a match, so the matching frame is used up and
              // cannot satisfy the next wait.
              for (; seen < conn->mine.size() && !found; ++seen) {
                error_code pec;
                // Text that is not JSON yields a null value and simply does not match. A match
                // needs an object whose "t" is the string in the step.
                auto v = json::parse(conn->mine[seen], pec);
                auto* o = v.if_object();
                auto* t = o ? o->if_contains("t") : nullptr;
                found = t && t->is_string() && t->get_string() == step.text;
              }
              gone = conn->done;
            }
            // A closed connection ends the wait too, as no more frames can come; the check after
            // the switch then ends the script.
            if (found || gone) break;
            asio::steady_timer t(io, 20ms);
            error_code ec;
            co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
          }
          break;
        }
      }
      if (conn->done) co_return;
    }
  }
};

// Order matters: TLS and the listening socket are ready before the accept loop is queued, and the
// thread that runs it starts last.
std::expected<std::unique_ptr<FakeBackend>, std::string> FakeBackend::start(Options options) {
  auto impl = std::make_shared<Impl>();
  // Moved into the Impl, so the settings are read from there from now on.
  impl->options = std::move(options);
  if (impl->options.tls) {
    auto ck = make_self_signed(impl->options.cert_names);
    if (!ck) return std::unexpected(ck.error());
    impl->cert_pem = ck->cert_pem;
    impl->tls.emplace(ssl::context::tls_server);
    error_code ec;
    // Certificate and key must both load and belong together; the first error is returned and the
    // backend does not start.
    impl->tls->use_certificate_chain(asio::buffer(ck->cert_pem), ec);
    if (!ec) impl->tls->use_private_key(asio::buffer(ck->key_pem), ssl::context::pem, ec);
    if (ec) return std::unexpected("TLS set-up: " + ec.message());
  }
  error_code ec;
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), impl->options.port);
  impl->acceptor->open(ep.protocol(), ec);
  if (!ec) impl->acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->acceptor->bind(ep, ec);
  if (!ec) impl->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("listen on 127.0.0.1: " + ec.message());
  // Differs from the option when that was 0, as the system has then picked a port.
  impl->port = impl->acceptor->local_endpoint().port();
  // Queued here, it begins when the thread enters run(). The pending accept also keeps run() from
  // returning for lack of work.
  asio::co_spawn(impl->io, impl->accept_loop(), asio::detached);
  impl->thread = std::thread([impl = impl.get()] { impl->io.run(); });
  return std::unique_ptr<FakeBackend>(new FakeBackend(std::move(impl)));
}

FakeBackend::~FakeBackend() {
  impl_->io.stop();
  // After the join no coroutine is running, so the Impl can be taken down from the calling thread.
  if (impl_->thread.joinable()) impl_->thread.join();
}

uint16_t FakeBackend::port() const { return impl_->port; }
std::string FakeBackend::gateway_url() const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/gateway";
}
std::string FakeBackend::http_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}
// A reference into the backend, valid as long as the backend lives; empty without TLS.
const std::string& FakeBackend::certificate_pem() const { return impl_->cert_pem; }

// Replaces the switches as a whole, including what is left of the count of handshakes to reject.
void FakeBackend::set_switches(GatewaySwitches s) {
  impl_->bump([&] { impl_->switches = s; });
}
// Takes effect for gateways opened afterwards; a script already playing works on its own copy.
void FakeBackend::set_script(std::vector<GatewayStep> steps) {
  impl_->bump([&] { impl_->script = std::move(steps); });
}
// Frames of all gateway connections in order of arrival, as a copy.
std::vector<std::string> FakeBackend::frames() const {
  std::lock_guard l(impl_->mu);
  return impl_->frames;
}
size_t FakeBackend::tcp_connections() const {
  std::lock_guard l(impl_->mu);
  return impl_->tcp_count;
}
size_t FakeBackend::gateway_opened() const {
  std::lock_guard l(impl_->mu);
  return impl_->opened;
}
size_t FakeBackend::gateway_ended() const {
  std::lock_guard l(impl_->mu);
  return impl_->ended;
}
bool FakeBackend::wait_frames(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->frames.size() >= n; }, t);
}
bool FakeBackend::wait_tcp(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->tcp_count >= n; }, t);
}
bool FakeBackend::wait_opened(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->opened >= n; }, t);
}
// Counts gateways that had opened, so a refused upgrade does not satisfy it.
bool FakeBackend::wait_ended(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->ended >= n; }, t);
}
// Returns once the text is queued, possibly before it is on the wire. Text sent during the
// handshake goes out when that completes.
void FakeBackend::send(std::string text) {
  if (auto g = impl_->newest()) g->push(std::move(text));
}
void FakeBackend::close_gateway(uint16_t code) {
  if (auto g = impl_->newest()) g->push(code);
}
void FakeBackend::drop_gateway() {
  if (auto g = impl_->newest()) g->push(std::monostate{});
}
// An empty list of replies removes the override, since answer() then goes on to the built-in
// paths.
void FakeBackend::route(std::string method, std::string path, std::vector<HttpReply> replies) {
  impl_->bump([&] { impl_->routes[{std::move(method), std::move(path)}] = {replies.begin(), replies.end()}; });
}
std::vector<HttpRequest> FakeBackend::requests() const {
  std::lock_guard l(impl_->mu);
  return impl_->requests;
}
// Gateway upgrades are not in this list; wait_opened covers those.
bool FakeBackend::wait_requests(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->requests.size() >= n; }, t);
}
std::map<std::string, std::string> FakeBackend::uploads() const {
  std::lock_guard l(impl_->mu);
  return impl_->uploads;
}
// observe() works on a copy, so a call already under way finishes with the old observer.
void FakeBackend::set_observer(std::function<void(const json::object&)> observer) {
  impl_->bump([&] { impl_->observer = std::move(observer); });
}

namespace {
// A JSON string is used as its bare text and other values are serialized: "ok" becomes ok without
// quotes, and {"a": 1} becomes {"a":1}.
std::string body_text(const json::value& v) {
  if (auto* s = v.if_string()) return std::string(*s);
  return json::serialize(v);
}

// Builds a reply from the keys it knows and ignores others, which lets a route object double as
// its own reply. A status or content type of the wrong type is an error; a delay or headers of the
// wrong type are skipped.
std::expected<HttpReply, std::string> reply_of(const json::object& o) {
  HttpReply r;
  if (auto* s = o.if_contains("status")) {
    if (!s->is_int64()) return std::unexpected("status must be a number");
    r.status = static_cast<unsigned>(s->as_int64());
  }
  if (auto* b = o.if_contains("body")) r.body = body_text(*b);
  if (auto* c = o.if_contains("content_type")) {
    if (!c->is_string()) return std::unexpected("content_type must be a string");
    r.content_type = std::string(c->get_string());
  } else if (!o.contains("body")) {
    // With neither a content type nor a body the header is left out, as in HttpReply::empty. With
    // a body the default type stays.
    r.content_type.clear();
  }
  if (auto* d = o.if_contains("delay_ms"); d && d->is_int64()) r.delay = std::chrono::milliseconds(d->as_int64());
  if (auto* h = o.if_contains("headers"); h && h->is_object())
    for (auto& [k, v] : h->get_object()) r.headers.emplace_back(std::string(k), body_text(v));
  return r;
}
}  // namespace

// Settings are applied as they are read, so an error further down leaves the earlier parts in
// force. A missing "gateway" or "http" key leaves that side unchanged.
std::expected<void, std::string> apply_script(FakeBackend& backend, const json::value& script) {
  auto* root = script.if_object();
  if (!root) return std::unexpected("the script must be a JSON object");
  if (auto* g = root->if_contains("gateway")) {
    auto* go = g->if_object();
    if (!go) return std::unexpected("\"gateway\" must be an object");
    // Starts from the defaults, so a switch that is absent or of the wrong type is reset and does
    // not keep its former value.
    GatewaySwitches sw;
    if (auto* v = go->if_contains("reject_handshakes"); v && v->is_int64()) sw.reject_handshakes = static_cast<int>(v->as_int64());
    if (auto* v = go->if_contains("stall_handshake"); v && v->is_bool()) sw.stall_handshake = v->as_bool();
    if (auto* v = go->if_contains("silent"); v && v->is_bool()) sw.silent = v->as_bool();
    backend.set_switches(sw);
    std::vector<GatewayStep> steps;
    if (auto* s = go->if_contains("steps")) {
      if (!s->is_array()) return std::unexpected("\"steps\" must be an array");
      for (auto& item : s->get_array()) {
        auto* o = item.if_object();
        GatewayStep step;
        // One key per step, so the order comes from the array alone.
        if (!o || o->size() != 1) return std::unexpected("each step is an object with one key");
        auto& [key, val] = *o->begin();
        if (key == "send") {
          step.kind = GatewayStep::Kind::send;
          // An object can be written directly: {"send": {"t": "hi"}} sends {"t":"hi"}.
          step.text = body_text(val);
        } else if (key == "wait_frame" && val.is_string()) {
          step.kind = GatewayStep::Kind::wait_frame;
          step.text = std::string(val.get_string());
        } else if (key == "sleep_ms" && val.is_int64()) {
          step.kind = GatewayStep::Kind::sleep;
          step.duration = std::chrono::milliseconds(val.as_int64());
        } else if (key == "close" && val.is_int64()) {
          step.kind = GatewayStep::Kind::close;
          step.code = static_cast<uint16_t>(val.as_int64());
        } else if (key == "drop") {
          step.kind = GatewayStep::Kind::drop;
        } else {
          // A known key with a value of the wrong type ends up here as well, so {"close": "x"} is
          // reported as an unknown step.
          return std::unexpected("unknown step \"" + std::string(key) + "\"");
        }
        steps.push_back(std::move(step));
      }
    }
    // Called even without "steps", so a "gateway" section with none clears an earlier script.
    backend.set_script(std::move(steps));
  }
  if (auto* h = root->if_contains("http")) {
    if (!h->is_array()) return std::unexpected("\"http\" must be an array");
    for (auto& item : h->get_array()) {
      auto* o = item.if_object();
      if (!o) return std::unexpected("each route is an object");
      auto* m = o->if_contains("method");
      auto* p = o->if_contains("path");
      if (!m || !m->is_string() || !p || !p->is_string()) return std::unexpected("a route needs \"method\" and \"path\"");
      std::vector<HttpReply> replies;
      if (auto* rs = o->if_contains("replies")) {
        if (!rs->is_array()) return std::unexpected("\"replies\" must be an array");
        for (auto& r : rs->get_array()) {
          if (!r.is_object()) return std::unexpected("each reply is an object");
          auto reply = reply_of(r.get_object());
          if (!reply) return std::unexpected(reply.error());
          replies.push_back(std::move(*reply));
        }
      } else {
        // Short form for a single reply: status, body and the rest stand in the route object
        // itself, and that reply then repeats.
        auto reply = reply_of(*o);
        if (!reply) return std::unexpected(reply.error());
        replies.push_back(std::move(*reply));
      }
      // A later entry for the same method and path replaces an earlier one.
      backend.route(std::string(m->get_string()), std::string(p->get_string()), std::move(replies));
    }
  }
  return {};
}

}  // namespace zuna::fake
