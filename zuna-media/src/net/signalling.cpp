/*
 * Opens and runs the signalling WebSocket over plain TCP or TLS. Signalling::open parses the URL,
 * then open_on runs open_steps as a separate coroutine and races it against the deadline and the
 * caller's wish to give up. The resulting WsImpl hides the stream type behind Impl. Reading is
 * split in two: arm_read starts a read whose callback fills ReadState and wakes the session, and
 * take hands the result over and frees the slot for the next arm_read.
 */
#include "zuna-media/src/net/signalling.hpp"

#include "zuna-base/src/net/streams.hpp"
#include "zuna-media/src/net/join_token.hpp"
#include "zuna-base/src/tls_roots.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cctype>

namespace zuna::net {

namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

bool join_token_ok(std::string_view token) {
  // all_of holds for an empty range, so emptiness needs its own test.
  return !token.empty() && std::ranges::all_of(token, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
  });
}

// The token is appended without escaping or checking, so it must already have passed
// join_token_ok. Example: a URL ending in "/s?a=1" with token "abc" ends in "/s?a=1&token=abc".
std::string signalling_url(std::string_view url, std::string_view token) {
  std::string out(url);
  out += url.find('?') != std::string_view::npos ? "&" : "?";
  out += "token=";
  out += token;
  return out;
}

namespace {

// Decides without any name lookup: "localhost" in any letter case, or a literal loopback address
// such as ::1. Another name is refused even if it would resolve to this machine.
bool loopback_host(std::string_view host) {
  std::string h(host);
  std::ranges::transform(h, h.begin(), [](unsigned char c) { return std::tolower(c); });
  if (h == "localhost") return true;
  error_code ec;
  auto addr = asio::ip::make_address(h, ec);
  return !ec && addr.is_loopback();
}

}  // namespace

// Splits the URL by hand into scheme, authority and tail. Example: authority "[::1]:8443" with
// tail "?a=1#x" gives host "::1", port "8443" and target "/?a=1".
std::expected<WsTarget, std::string> parse_ws_url(std::string_view url) {
  WsTarget t;
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::unexpected("URL sem esquema");
  std::string scheme(url.substr(0, scheme_end));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "wss") {
    t.tls = true;
  } else if (scheme != "ws") {
    return std::unexpected("esquema não suportado: " + scheme);
  }
  std::string_view rest = url.substr(scheme_end + 3);
  const size_t auth_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, auth_end);
  std::string_view tail = auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);
  // Without this test "user:pw@host" would be cut at its colon, into host "user" and port
  // "pw@host".
  if (authority.find('@') != std::string_view::npos) return std::unexpected("URL com credenciais");
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected("endereço IPv6 inválido");
    t.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected("porta inválida");
      port = after.substr(1);
    }
  } else {
    const size_t colon = authority.rfind(':');
    t.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (t.host.empty()) return std::unexpected("URL sem host");
  // The join token rides in the query: in clear only inside this machine.
  if (!t.tls && !loopback_host(t.host)) return std::unexpected("ws:// sem TLS só para este computador");
  if (port.empty()) {
    t.port = t.tls ? "443" : "80";
  } else {
    // The order matters: with at most five characters, all digits, stoul can neither throw nor
    // accept a sign. "70000" gets past the first two tests and fails the range.
    if (port.size() > 5 || !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(std::string(port)) > 65535)
      return std::unexpected("porta inválida");
    t.port = std::string(port);
  }
  // A fragment is never sent to a server, so it goes before the target is built.
  if (const size_t hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  t.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  return t;
}

// Works line by line and keeps each line's own ending, including a last line without one, so the
// result has the same line structure. The fixed "***" also hides the length of the value. Only
// lines that begin with exactly this key are changed.
std::string redact_sdp(std::string_view sdp) {
  constexpr std::string_view kKey = "a=ice-pwd:";
  std::string out;
  out.reserve(sdp.size());
  size_t pos = 0;
  while (pos < sdp.size()) {
    size_t eol = sdp.find('\n', pos);
    const size_t end = eol == std::string_view::npos ? sdp.size() : eol + 1;
    std::string_view line = sdp.substr(pos, end - pos);
    if (line.starts_with(kKey)) {
      out += kKey;
      out += "***";
      if (line.ends_with("\r\n")) out += "\r\n";
      else if (line.ends_with('\n')) out += '\n';
    } else {
      out += line;
    }
    pos = end;
  }
  return out;
}

std::shared_ptr<ssl::context> builtin_signalling_tls() {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  // This checks the certificate chain only; the match with the host name is added per connection
  // in open_steps.
  ctx->set_verify_mode(ssl::verify_peer);
  tls::load_builtin_roots(ctx->native_handle());
  return ctx;
}

namespace {

// State of the single read slot: idle, in flight, or done and waiting for take. The read's
// callback shares ownership, so the buffer outlives the Signalling if that is destroyed in the
// middle of a read.
struct ReadState {
  beast::flat_buffer buffer;
  bool in_flight = false;
  bool done = false;
  error_code ec;
  bool text = false;
  std::string close_reason;
};

// Ways a connection ends without a WebSocket close frame, such as a plain end of file, a TLS
// stream cut short or a reset. take reports them as ended rather than failed.
bool stream_ended(const error_code& ec) {
  return ec == asio::error::eof || ec == http::error::end_of_stream ||
         ec == ssl::error::stream_truncated || ec == asio::error::connection_reset;
}

// Shared by open_on and open_steps. open_on sets abandoned to tell the steps that nobody waits for
// them any more; an empty error once done is set means success.
struct OpenState {
  bool done = false;
  bool abandoned = false;
  std::string error;
};

}  // namespace

struct Signalling::Impl {
  virtual ~Impl() = default;
  virtual asio::awaitable<void> write(std::string_view text, error_code& ec) = 0;
  virtual asio::awaitable<void> send_ping(error_code& ec) = 0;
  virtual asio::awaitable<void> send_close(error_code& ec) = 0;
  virtual void start_read(std::function<void()> wake) = 0;
  virtual void release() = 0;
  std::shared_ptr<ReadState> read = std::make_shared<ReadState>();
};

namespace {

template <class Ws>
struct WsImpl final : Signalling::Impl {
  explicit WsImpl(std::shared_ptr<Ws> w) : ws(std::move(w)) {}
  // Closing the socket also ends a read in flight, whose callback still owns the stream and the
  // ReadState. After close() this is a second release, whose errors are dropped.
  ~WsImpl() override { release(); }
  std::shared_ptr<Ws> ws;

  asio::awaitable<void> write(std::string_view text, error_code& ec) override {
    auto op = net::write_text(*ws, text, ec);
    co_await std::move(op);
  }
  asio::awaitable<void> send_ping(error_code& ec) override {
    auto op = net::ping(*ws, ec);
    co_await std::move(op);
  }
  asio::awaitable<void> send_close(error_code& ec) override {
    websocket::stream_base::timeout limits{};
    // This limit covers the closing handshake too, so a peer that never answers the close frame
    // holds close() for about a second.
    limits.handshake_timeout = std::chrono::seconds(1);
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    ws->set_option(limits);
    // Held here: the operation reads it after this call has returned.
    const websocket::close_reason reason(websocket::close_code::normal);
    auto op = net::close(*ws, reason, ec);
    co_await std::move(op);
  }
  void start_read(std::function<void()> wake) override {
    auto st = read;
    st->in_flight = true;
    // The callback holds the stream as well as the state, so both exist until the read ends. wake
    // comes last so that whoever it wakes finds the finished read already stored.
    net::start_read(*ws, st->buffer, [st, w = ws, wake = std::move(wake)](error_code ec, std::size_t) {
      st->in_flight = false;
      st->done = true;
      st->ec = ec;
      st->text = w->got_text();
      if (ec == websocket::error::closed) st->close_reason = std::string(w->reason().reason.data(), w->reason().reason.size());
      wake();
    });
  }
  void release() override {
    error_code ec;
    beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(*ws).socket().close(ec);
  }
};

// Lookup, TCP, TLS and upgrade, in that order. Everything is taken by value or shared pointer
// because open_on can return at the deadline while a step is still suspended. After each wait
// abandoned is tested first, so an abandoned run touches nothing further.
template <class Ws>
asio::awaitable<void> open_steps(std::shared_ptr<Ws> ws, std::shared_ptr<tcp::resolver> resolver,
                                 WsTarget url, std::shared_ptr<OpenState> st) {
  error_code ec;
  auto resolving = resolver->async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
  auto results = co_await std::move(resolving);
  if (st->abandoned) co_return;
  if (ec) {
    st->error = "resolução de nome: " + ec.message();
    co_return;
  }
  auto connecting = net::connect(beast::get_lowest_layer(*ws), results, ec);
  co_await std::move(connecting);
  if (st->abandoned) co_return;
  if (ec) {
    st->error = "conexão TCP: " + ec.message();
    co_return;
  }
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    error_code addr_ec;
    asio::ip::make_address(url.host, addr_ec);
    // addr_ec is set when the host is a name and not a literal address; the TLS server name
    // extension carries names only.
    if (addr_ec && !SSL_set_tlsext_host_name(ws->next_layer().native_handle(), url.host.c_str())) {
      st->error = "TLS: nome do servidor recusado";
      co_return;
    }
    // Must be installed before the handshake, which is when the certificate is checked.
    ws->next_layer().set_verify_callback(ssl::host_name_verification(url.host));
    auto shaking = net::tls_handshake(ws->next_layer(), ssl::stream_base::client, ec);
    co_await std::move(shaking);
    if (st->abandoned) co_return;
    if (ec) {
      st->error = "TLS: " + ec.message();
      co_return;
    }
  }
  ws->set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.erase(http::field::user_agent); }));
  // A forwarding unit's messages are small; a runaway frame must not take the memory.
  ws->read_message_max(4 * 1024 * 1024);
  // The Host value puts IPv6 in brackets and names the port only when it differs from the scheme's
  // default: "::1" with port 8443 gives "[::1]:8443", while a name on 443 over TLS stays bare.
  const bool default_port = url.port == (url.tls ? "443" : "80");
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  if (!default_port) host += ":" + url.port;
  auto upgrading = net::handshake(*ws, host, url.target, ec);
  co_await std::move(upgrading);
  if (st->abandoned) co_return;
  if (ec) st->error = "handshake: " + ec.message();
}

template <class Ws>
asio::awaitable<std::expected<std::unique_ptr<Signalling::Impl>, std::string>> open_on(
    std::shared_ptr<Ws> ws, const WsTarget& url, Sleeper& sleeper, Instant deadline,
    const std::function<bool()>& give_up) {
  auto ex = co_await asio::this_coro::executor;
  auto resolver = std::make_shared<tcp::resolver>(ex);
  auto st = std::make_shared<OpenState>();
  auto wake = sleeper.waker();
  auto steps = open_steps(ws, resolver, url, st);
  asio::co_spawn(ex, std::move(steps), [st, wake](std::exception_ptr e) {
    if (e && st->error.empty()) st->error = "falha interna";
    st->done = true;
    wake();
  });
  // Created before the steps finish so that every failing exit closes the socket through its
  // destructor.
  auto impl = std::make_unique<WsImpl<Ws>>(ws);
  // Each wake, whether from the steps, the deadline or anyone else using the sleeper, only leads
  // to another round of these tests, so a spurious wake does no harm.
  while (!st->done) {
    const bool quit = give_up && give_up();
    if (quit || sleeper.now() >= deadline) {
      // Cancelling the resolver ends a lookup, and closing the socket ends a connect or handshake.
      // The steps then resume, see abandoned and return.
      st->abandoned = true;
      resolver->cancel();
      impl->release();
      co_return std::unexpected(std::string(quit ? "" : "ws_timeout"));
    }
    auto waiting = sleeper.wait_until(deadline);
    co_await std::move(waiting);
  }
  if (!st->error.empty()) co_return std::unexpected("ws: " + st->error);
  co_return std::unique_ptr<Signalling::Impl>(std::move(impl));
}

}  // namespace

Signalling::Signalling(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Signalling::~Signalling() = default;

// The sleeper is held by reference and must outlive the opening. A null tls selects the built-in
// context. Errors from open_on pass through unchanged, since they already have their final form.
asio::awaitable<std::expected<std::unique_ptr<Signalling>, std::string>> Signalling::open(
    std::string url, Sleeper& sleeper, Instant deadline, std::shared_ptr<ssl::context> tls,
    std::function<bool()> give_up) {
  auto target = parse_ws_url(url);
  if (!target) co_return std::unexpected("ws: " + target.error());
  auto ex = co_await asio::this_coro::executor;
  std::expected<std::unique_ptr<Impl>, std::string> opened;
  if (target->tls) {
    if (!tls) tls = builtin_signalling_tls();
    auto ws = std::make_shared<TlsWs>(ex, *tls);
    auto op = open_on(ws, *target, sleeper, deadline, give_up);
    opened = co_await std::move(op);
  } else {
    auto ws = std::make_shared<PlainWs>(ex);
    auto op = open_on(ws, *target, sleeper, deadline, give_up);
    opened = co_await std::move(op);
  }
  if (!opened) co_return std::unexpected(opened.error());
  co_return std::unique_ptr<Signalling>(new Signalling(std::move(*opened)));
}

// The text is taken by value because the write only views it, and this coroutine's frame keeps it
// alive until the write ends.
asio::awaitable<std::optional<std::string>> Signalling::send(std::string text) {
  error_code ec;
  auto op = impl_->write(text, ec);
  co_await std::move(op);
  if (ec) co_return "ws: " + ec.message();
  co_return std::nullopt;
}

asio::awaitable<std::optional<std::string>> Signalling::ping() {
  error_code ec;
  auto op = impl_->send_ping(ec);
  co_await std::move(op);
  if (ec) co_return "ws: " + ec.message();
  co_return std::nullopt;
}

asio::awaitable<void> Signalling::close() {
  error_code ec;
  auto op = impl_->send_close(ec);
  co_await std::move(op);
  // The close frame's error is ignored: the socket goes whether or not the peer answered.
  impl_->release();
}

// There is one buffer, so only one read may exist, and a finished one must be taken before the
// next starts. On an early return the new wake is dropped; the one given with the running read
// still applies.
void Signalling::arm_read(std::function<void()> wake) {
  if (impl_->read->in_flight || impl_->read->done) return;
  impl_->start_read(std::move(wake));
}

std::optional<Incoming> Signalling::take() {
  auto& st = *impl_->read;
  if (!st.done) return std::nullopt;
  st.done = false;
  Incoming in;
  // An orderly close also arrives as an error code, so it is tested before the general failure
  // branch.
  if (st.ec == websocket::error::closed) {
    in.kind = Incoming::Kind::closed;
    in.text = std::move(st.close_reason);
  } else if (stream_ended(st.ec)) {
    in.kind = Incoming::Kind::ended;
  } else if (st.ec) {
    in.kind = Incoming::Kind::failed;
    in.text = st.ec.message();
  } else if (st.text) {
    auto data = st.buffer.data();
    in.text.assign(static_cast<const char*>(data.data()), data.size());
  } else {
    in.kind = Incoming::Kind::other;
  }
  // Emptied after every result; otherwise the next frame would be appended to this one.
  st.buffer.consume(st.buffer.size());
  return in;
}

}  // namespace zuna::net
