// The server: TLS set-up, the listening socket, the accept loop, and the public accessors.
#include "tools/fake-backend/src/impl.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zuna::fake {

// Leaves content_type at the default of HttpReply.
HttpReply HttpReply::json(unsigned status, const json::value& body) {
  HttpReply r;
  r.status = status;
  r.body = json::serialize(body);
  return r;
}

// Clears the content type, because a reply without a body has nothing to describe.
HttpReply HttpReply::empty(unsigned status) {
  HttpReply r;
  r.status = status;
  r.content_type.clear();
  return r;
}

// Compares names byte for byte and returns the values in the order they were recorded; an absent
// header gives an empty list.
std::vector<std::string> HttpRequest::header(std::string_view name) const {
  std::vector<std::string> out;
  for (auto& [k, v] : headers)
    if (k == name) out.push_back(v);
  return out;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

namespace {

struct CertKey {
  std::string cert_pem;
  std::string key_pem;
};

// Makes a fresh P-256 key and a certificate signed with it, and returns both as PEM text. Key and
// certificate objects are freed whether or not signing worked; the PEM is produced after a
// successful signature.
std::expected<CertKey, std::string> make_self_signed(const std::vector<std::string>& names) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return std::unexpected("EC key generation failed");
  X509* x = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Starting an hour in the past tolerates a client whose clock is a little behind.
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
  X509_set_pubkey(x, key);
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("fake backend"), -1, -1, 0);
  X509_set_issuer_name(x, subject);
  std::string san;
  // Builds the form OpenSSL parses, so names "a" and "b" become "DNS:a,DNS:b". With no names the
  // extension is left out.
  for (auto& n : names) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  bool ok = true;
  if (!san.empty()) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str());
    // X509_add_ext stores a copy, so `ext` is still owned here and is freed below; freeing null is
    // allowed.
    ok = ext && X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers all the fields set above. It returns the
  // signature's size, or 0 on failure.
  ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
  CertKey out;
  if (ok) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char* data = nullptr;
    // `data` points into the BIO's own memory, so the text has to be copied before BIO_free.
    long n = BIO_get_mem_data(b, &data);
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

}  // namespace

// Port 0 lets the system choose, which is why the real port is read back and returned. After the
// first error the later steps are skipped and that error is the one reported.
std::expected<uint16_t, std::string> listen_on_loopback(tcp::acceptor& acceptor, uint16_t port) {
  error_code ec;
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
  acceptor.open(ep.protocol(), ec);
  // Set before bind so that a restart can take the same port while old connections are still
  // winding down.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(ep, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected("listen on 127.0.0.1: " + ec.message());
  return acceptor.local_endpoint().port();
}

std::expected<std::pair<std::string, std::string>, std::string> self_signed_certificate(
    const std::vector<std::string>& names) {
  auto ck = make_self_signed(names);
  if (!ck) return std::unexpected(ck.error());
  return std::pair{std::move(ck->cert_pem), std::move(ck->key_pem)};
}

asio::awaitable<void> FakeBackend::Impl::accept_loop() {
  for (;;) {
    error_code ec;
    tcp::socket sock = co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    // An accept error ends the loop for good, so no further connections are taken.
    if (ec) co_return;
    bump([&] { ++tcp_count; });
    observe({{"kind", "tcp"}});
    // Each connection runs in its own coroutine, so a stalled or slow one does not hold up the
    // next accept.
    asio::co_spawn(io, serve(std::move(sock)), asio::detached);
  }
}

asio::awaitable<void> FakeBackend::Impl::serve(tcp::socket sock) {
  bool stall;
  {
    // The switch is copied under the lock and the lock released before the first co_await; holding
    // it across a suspension would block the thread that has to resume the coroutine. Changing the
    // switch later affects new connections.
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
    auto stream = std::make_shared<TlsStream>(std::move(sock), *tls);
    error_code ec;
    co_await net::tls_handshake(*stream, ssl::stream_base::server, ec);
    if (ec) {
      // A client that refuses the certificate can show up here, as an event and not as an HTTP
      // request.
      observe({{"kind", "tls-failed"}, {"error", ec.message()}});
      co_return;
    }
    co_await serve_http(stream);
  } else {
    // Named, not a temporary inside co_await: g++ 12 may destroy such temporaries twice.
    auto plain = std::make_shared<PlainStream>(std::move(sock));
    co_await serve_http(plain);
  }
}

// Everything that can fail comes before the thread starts, so an early return just drops the Impl,
// with no thread to stop.
std::expected<std::unique_ptr<FakeBackend>, std::string> FakeBackend::start(Options options) {
  auto impl = std::make_shared<Impl>();
  impl->options = std::move(options);
  if (impl->options.tls) {
    auto ck = make_self_signed(impl->options.cert_names);
    if (!ck) return std::unexpected(ck.error());
    // Kept for certificate_pem(); the private key goes into the TLS context and is not stored
    // beside it.
    impl->cert_pem = ck->cert_pem;
    impl->tls.emplace(ssl::context::tls_server);
    error_code ec;
    impl->tls->use_certificate_chain(asio::buffer(ck->cert_pem), ec);
    if (!ec) impl->tls->use_private_key(asio::buffer(ck->key_pem), ssl::context::pem, ec);
    if (ec) return std::unexpected("TLS set-up: " + ec.message());
  }
  auto port = listen_on_loopback(*impl->acceptor, impl->options.port);
  if (!port) return std::unexpected(port.error());
  impl->port = *port;
  // The saved id is read before the thread exists, so this needs no lock.
  impl->read_next_id();
  asio::co_spawn(impl->io, impl->accept_loop(), asio::detached);
  // The thread gets a plain pointer, not a share, as a share would keep the Impl alive from inside
  // its own thread. The pointer stays valid because the destructor joins the thread before impl_
  // is released.
  impl->thread = std::thread([impl = impl.get()] { impl->io.run(); });
  return std::unique_ptr<FakeBackend>(new FakeBackend(std::move(impl)));
}

void FakeBackend::Impl::read_next_id() {
  if (options.ids_file.empty()) return;
  std::ifstream in(options.ids_file);
  uint64_t next = 0;
  // The saved number can raise the counter but not lower it. A missing file or one that does not
  // start with a number leaves it unchanged.
  if (in >> next && next > rule_state.next_id) rule_state.next_id = next;
}

void FakeBackend::Impl::keep_next_id() {
  if (options.ids_file.empty()) return;
  // Written whole and renamed, so a backend stopped halfway leaves the last count readable.
  const std::string part = options.ids_file + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << rule_state.next_id << "\n";
    // A failed write returns before the rename, so the previous file stays in place.
    if (!out.flush()) return;
  }
  std::error_code ec;
  std::filesystem::rename(part, options.ids_file, ec);
}

// Writes nothing until set_rule_state has given an origin. The origin is stored with the data so
// that a later run can tell whether the state belongs to its own script.
void FakeBackend::Impl::keep_state() {
  if (options.state_file.empty() || state_origin.empty()) return;
  const std::string part = options.state_file + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << json::serialize(json::object{{"origin", state_origin}, {"state", rule_state.data}}) << "\n";
    if (!out.flush()) return;
  }
  std::error_code ec;
  std::filesystem::rename(part, options.state_file, ec);
}

// stop() makes io.run() return and join() waits for that. The Impl must outlive the thread, so
// neither step can move after its release.
FakeBackend::~FakeBackend() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Set before the thread starts, so it is read without the lock.
uint16_t FakeBackend::port() const { return impl_->port; }
std::string FakeBackend::gateway_url() const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/gateway";
}
std::string FakeBackend::http_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}
const std::string& FakeBackend::certificate_pem() const { return impl_->cert_pem; }

// The setters go through bump, which makes the change under the lock and wakes waiting threads.
void FakeBackend::set_switches(GatewaySwitches s) {
  impl_->bump([&] { impl_->switches = s; });
}
void FakeBackend::set_script(std::vector<GatewayStep> steps) {
  impl_->bump([&] { impl_->script = std::move(steps); });
}
void FakeBackend::set_reply_rules(std::vector<ReplyRule> rules) {
  impl_->bump([&] { impl_->reply_rules = std::move(rules); });
}
// State saved by an earlier run wins over the `state` argument when its origin matches. With {"n":
// 1} passed in and {"origin": "a", "state": {"n": 5}} on disk, origin "a" continues at 5 and
// origin "b" starts at 1. An empty origin skips the file.
void FakeBackend::set_rule_state(boost::json::object state, std::string origin) {
  std::optional<json::object> kept;
  if (!origin.empty() && !impl_->options.state_file.empty()) {
    // A file from another script, half-written or not JSON at all is left for the next write.
    std::ifstream in(impl_->options.state_file);
    std::stringstream text;
    text << in.rdbuf();
    error_code ec;
    const json::value v = json::parse(text.str(), ec);
    const auto* o = ec ? nullptr : v.if_object();
    const auto* from = o ? o->if_contains("origin") : nullptr;
    const auto* data = o ? o->if_contains("state") : nullptr;
    if (from && from->is_string() && from->get_string() == origin && data && data->is_object())
      kept = data->get_object();
  }
  // The file has been read by now, so the lock is held just for the two assignments, which change
  // together.
  impl_->bump([&] {
    impl_->rule_state.data = kept ? std::move(*kept) : std::move(state);
    impl_->state_origin = std::move(origin);
  });
}
void FakeBackend::set_rule_clock(std::function<int64_t()> wall_ms) {
  impl_->bump([&] { impl_->rule_clock = std::move(wall_ms); });
}
// Returns a copy taken under the lock, so the caller can read it while the server goes on changing
// the original.
boost::json::object FakeBackend::rule_state() const {
  std::lock_guard l(impl_->mu);
  return impl_->rule_state.data;
}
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
// `n` is compared with the total so far, not with what arrives after the call: with two frames
// already in, waiting for the next one means asking for 3. A false result means the time ran out.
bool FakeBackend::wait_frames(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->frames.size() >= n; }, t);
}
bool FakeBackend::wait_tcp(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->tcp_count >= n; }, t);
}
bool FakeBackend::wait_opened(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->opened >= n; }, t);
}
bool FakeBackend::wait_ended(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->ended >= n; }, t);
}
// Goes to the most recent gateway connection; with none alive the text is dropped. The next two
// work the same way, and the type of the pushed value tells them apart: a string is a message, a
// number a close code, monostate a cut.
void FakeBackend::send(std::string text) {
  if (auto g = impl_->newest()) g->push(std::move(text));
}
void FakeBackend::close_gateway(uint16_t code) {
  if (auto g = impl_->newest()) g->push(code);
}
void FakeBackend::drop_gateway() {
  if (auto g = impl_->newest()) g->push(std::monostate{});
}
void FakeBackend::route(std::string method, std::string path, std::vector<HttpReply> replies) {
  // Replaces a queue already set for the same method and path; the replies are not appended.
  impl_->bump([&] { impl_->routes[{std::move(method), std::move(path)}] = {replies.begin(), replies.end()}; });
}
std::vector<HttpRequest> FakeBackend::requests() const {
  std::lock_guard l(impl_->mu);
  return impl_->requests;
}
bool FakeBackend::wait_requests(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->requests.size() >= n; }, t);
}
std::map<std::string, std::string> FakeBackend::uploads() const {
  std::lock_guard l(impl_->mu);
  return impl_->uploads;
}
// Swapped under the lock, since the server thread reads it for each event.
void FakeBackend::set_observer(std::function<void(const json::object&)> observer) {
  impl_->bump([&] { impl_->observer = std::move(observer); });
}

}  // namespace zuna::fake
