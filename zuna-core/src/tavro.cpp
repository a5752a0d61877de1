#include "zuna-core/src/tavro.hpp"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/net/address_scope.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-base/src/tls_roots.hpp"
#include "zuna-core/src/endpoints.hpp"

namespace zuna::tavro {

namespace {

void global_init() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ok) {
    // Without libcurl no client can be built at all.
    std::fputs("Client::new()\n", stderr);
    std::abort();
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Collect {
  RawResponse* out;
  size_t max_body;
  // A request that wants only the start of a body: keep this many bytes, then stop reading.
  std::optional<size_t> keep;
  bool saw_status = false;
  std::optional<size_t> limit;
  bool over = false;
};

// A body past the client's limit ends the transfer: the reply then counts as one without a body.
// A request with its own limit keeps what fits and stops there (the body is then not complete).
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* c = static_cast<Collect*>(user);
  const size_t len = size * n;
  std::string& body = c->out->body;
  if (c->limit) {
    if (len > *c->limit - std::min(*c->limit, body.size())) {
      c->over = true;
      return 0;
    }
    body.append(data, len);
    return len;
  }
  if (c->keep) {
    const size_t room = *c->keep > body.size() ? *c->keep - body.size() : 0;
    body.append(data, std::min(len, room));
    return len > room ? 0 : len;
  }
  if (len > c->max_body - std::min(c->max_body, body.size())) return 0;
  body.append(data, len);
  return len;
}

// CR, LF or any other control character would let a token write further header lines.
bool header_safe(std::string_view value) {
  return std::ranges::none_of(value, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// One easy handle per thread, reset before each transfer: it keeps that thread's connection
// cache, which libcurl does not support sharing between threads that run transfers at the same
// time. DNS answers and TLS sessions still come from the client's share handle.
struct ThreadHandle {
  CURL* h = nullptr;
  ~ThreadHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

CURL* thread_handle() {
  thread_local ThreadHandle t;
  if (t.h) {
    curl_easy_reset(t.h);
  } else {
    t.h = curl_easy_init();
  }
  return t.h;
}

// Keeps the content-type of the final response only: each status line starts a new head.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* c = static_cast<Collect*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    c->saw_status = true;
    c->out->content_type.reset();
    return size * n;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  if (lower(line.substr(0, colon)) == "content-type") {
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
      v.remove_suffix(1);
    c->out->content_type = std::string(v);
  }
  if (c->limit && lower(line.substr(0, colon)) == "content-length") {
    // Over the limit libcurl stops by itself (CURLOPT_MAXFILESIZE); within it, reserve.
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    size_t len = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), len);
    if (ec == std::errc() && end != v.data() && len <= *c->limit) c->out->body.reserve(len);
  }
  return size * n;
}

// The check of `RawRequest::public_address_only`, handed to libcurl's socket callbacks.
struct AddressGate {
  std::vector<boost::asio::ip::address> allowed;  // the `resolve` entries' addresses
  bool refused = false;
  bool allows(const boost::asio::ip::address& a) const {
    return !net::non_public_address(a) || std::ranges::find(allowed, a) != allowed.end();
  }
};

// Only the address libcurl is about to connect to tells where a name really leads.
curl_socket_t open_checked_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* gate = static_cast<AddressGate*>(user);
  boost::asio::ip::address a;
  bool known = false;
  if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, &address->addr, sizeof in);
    a = boost::asio::ip::address_v4(ntohl(in.sin_addr.s_addr));
    known = true;
  } else if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in{};
    std::memcpy(&in, &address->addr, sizeof in);
    boost::asio::ip::address_v6::bytes_type bytes;
    std::memcpy(bytes.data(), &in.sin6_addr, bytes.size());
    a = boost::asio::ip::address_v6(bytes);
    known = true;
  }
  if (!known || !gate->allows(a)) {
    gate->refused = true;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// A connection kept from an earlier transfer is checked again before the request goes out.
int check_reused(void* user, char* primary_ip, char*, int, int) {
  auto* gate = static_cast<AddressGate*>(user);
  boost::system::error_code ec;
  const auto a = boost::asio::ip::make_address(primary_ip ? primary_ip : "", ec);
  if (ec || !gate->allows(a)) {
    gate->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

int stop_with_runtime(void* io, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<boost::asio::io_context*>(io)->stopped() ? 1 : 0;
}

// One transfer on the calling thread. With `stops_with` (the runtime whose pool runs it), a
// transfer waiting on a server that does not answer ends once that runtime stops: left running,
// it held the stop up to its bound and kept every task awaiting it (and what they hold) from
// ever being freed.
RawResponse run_transfer(const ClientSettings& settings, void* share, const RawRequest& req,
                         boost::asio::io_context* stops_with);

}  // namespace

struct HttpClient::Locks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mu;
};

HttpClient::HttpClient(std::weak_ptr<Runtime> runtime, ClientSettings settings)
    : runtime_(std::move(runtime)), settings_(std::move(settings)), locks_(std::make_unique<Locks>()) {
  global_init();
  CURLSH* sh = curl_share_init();
  if (!sh) return;
  bool ok = curl_share_setopt(sh, CURLSHOPT_LOCKFUNC,
                              +[](CURL*, curl_lock_data d, curl_lock_access, void* u) {
                                static_cast<Locks*>(u)->mu[d].lock();
                              }) == CURLSHE_OK &&
            curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data d, void* u) {
              static_cast<Locks*>(u)->mu[d].unlock();
            }) == CURLSHE_OK &&
            curl_share_setopt(sh, CURLSHOPT_USERDATA, locks_.get()) == CURLSHE_OK &&
            curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
            curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!ok) {
    curl_share_cleanup(sh);
    return;
  }
  share_ = sh;
}

HttpClient::~HttpClient() {
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

boost::asio::awaitable<RawResponse> HttpClient::perform(RawRequest request) {
  auto rt = runtime_.lock();
  if (!rt) co_return RawResponse{};
  // Awaited calls go through named locals: g++ 12 can destroy by-value arguments and
  // temporaries of a co_await expression twice.
  // The job keeps the client alive: the awaiting task may be gone before the transfer ends.
  // The io_context lives in the runtime's shared block, which the pool's threads keep alive.
  auto job = [self = shared_from_this(), request = std::move(request), io = &rt->io()] {
    return run_transfer(self->settings_, self->share_, request, io);
  };
  auto transfer = rt->spawn_blocking(std::move(job));
  co_return co_await std::move(transfer);
}

namespace {

RawResponse run_transfer(const ClientSettings& settings, void* share, const RawRequest& req,
                         boost::asio::io_context* stops_with) {
  RawResponse out;
  // A bearer token goes out only over TLS or inside this machine, and only as one header line.
  if (req.token && (!endpoints::transport_allowed(req.url, "https", "http") || !header_safe(*req.token)))
    return out;
  CURL* h = thread_handle();
  if (!h) return out;
  Collect collect{&out, settings.max_body, req.max_body};
  collect.limit = req.limit;
  curl_slist* headers = nullptr;
  auto add = [&](const std::string& line) { headers = curl_slist_append(headers, line.c_str()); };
  if (!req.bare) add("accept: application/json");
  if (req.token) add("authorization: Bearer " + *req.token);
  add("Expect:");
  if (req.body) {
    add("content-type: application/json");
  } else {
    add("Content-Type:");
  }
  for (const auto& [name, value] : req.headers) {
    if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      // The handle is this thread's and stays for its next transfer.
      curl_slist_free_all(headers);
      return out;
    }
    add(name + ": " + value);
  }

  bool ok = true;
  auto set = [&](CURLoption o, auto v) { ok = ok && curl_easy_setopt(h, o, v) == CURLE_OK; };
  set(CURLOPT_URL, req.url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  if (!settings.user_agent.empty()) set(CURLOPT_USERAGENT, settings.user_agent.c_str());
  if (settings.timeout.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
  if (settings.connect_timeout.count() > 0)
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  curl_slist* resolve = nullptr;
  for (const auto& r : settings.resolve) resolve = curl_slist_append(resolve, r.c_str());
  if (resolve) set(CURLOPT_RESOLVE, resolve);
  if (req.limit) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*req.limit));
  if (share) set(CURLOPT_SHARE, static_cast<CURLSH*>(share));
  if (stops_with) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &stop_with_runtime);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(stops_with));
  }
  AddressGate gate;
  if (req.public_address_only) {
    for (const auto& r : settings.resolve) {
      // "host:port:address[,address...]", IPv6 addresses in brackets.
      const size_t second = r.find(':', r.find(':') + 1);
      if (second == std::string::npos) continue;
      std::string_view list = std::string_view(r).substr(second + 1);
      while (!list.empty()) {
        std::string_view one = list.substr(0, list.find(','));
        list.remove_prefix(std::min(list.size(), one.size() + 1));
        if (one.starts_with('[') && one.ends_with(']')) one = one.substr(1, one.size() - 2);
        boost::system::error_code ec;
        const auto a = boost::asio::ip::make_address(std::string(one), ec);
        if (!ec) gate.allowed.push_back(a);
      }
    }
    // Through a proxy the check would see only the proxy, and the proxy looks the name up on
    // its own (another answer, another network, its own loopback): these go direct.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_OPENSOCKETFUNCTION, &open_checked_socket);
    set(CURLOPT_OPENSOCKETDATA, &gate);
    set(CURLOPT_PREREQFUNCTION, &check_reused);
    set(CURLOPT_PREREQDATA, &gate);
  }
  set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
  std::string_view roots = tls::builtin_roots_pem();
  std::string with_extra;
  if (!settings.extra_root_pem.empty()) {
    with_extra = std::string(roots) + "\n" + settings.extra_root_pem;
    roots = with_extra;
  }
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  set(CURLOPT_CAINFO_BLOB, &blob);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &collect);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &collect);

  const std::string method = req.method.empty() ? "GET" : req.method;
  if (method == "HEAD") {
    set(CURLOPT_NOBODY, 1L);
  } else if (req.body) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
    set(CURLOPT_POSTFIELDS, req.body->c_str());
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "POST") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    set(CURLOPT_POSTFIELDS, "");
  } else if (method != "GET") {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  if (ok) {
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    out.status = static_cast<uint16_t>(std::clamp<long>(status, 0, 65535));
    bool answered = collect.saw_status && status > 0;
    out.over_limit = collect.over || rc == CURLE_FILESIZE_EXCEEDED;
    if (rc == CURLE_OK) {
      out.responded = answered;
      out.body_complete = answered;
    } else {
      out.responded = answered && rc != CURLE_OPERATION_TIMEDOUT;
      out.body_complete = false;
    }
  }
  // The handle outlives this client: it must not keep the share handle, nor point at the
  // header list and the local buffers.
  curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
  curl_easy_reset(h);
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  return out;
}

}  // namespace

Backend make_backend(std::string base, std::weak_ptr<Runtime> runtime, ClientSettings settings) {
  return Backend{std::move(base), std::make_shared<HttpClient>(std::move(runtime), std::move(settings))};
}

Backend client(std::weak_ptr<Runtime> runtime) {
  return make_backend(endpoints::base_url(), std::move(runtime), ClientSettings{});
}

bool is_method(std::string_view m) {
  if (m.empty()) return false;
  return std::ranges::all_of(m, [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

boost::asio::awaitable<std::optional<Reply>> request(Backend backend, std::string method, std::string path,
                                                     std::optional<std::string> token,
                                                     std::optional<boost::json::value> body) {
  if (!endpoints::is_api_path(path)) co_return Reply{400, boost::json::object{{"error", "caminho_invalido"}}};
  RawRequest req;
  req.method = is_method(method) ? std::move(method) : "GET";
  req.url = backend.base + path;
  req.token = std::move(token);
  if (body) req.body = json::to_compact(*body);
  auto transfer = backend.http->perform(std::move(req));
  auto raw = co_await std::move(transfer);
  if (!raw.responded) co_return std::nullopt;
  Reply reply{raw.status, nullptr};
  if (raw.body_complete) {
    if (auto v = json::parse(raw.body)) reply.body = std::move(*v);
  }
  co_return reply;
}

bool upload_url_allowed(std::string_view url) { return endpoints::transport_allowed(url, "https", "http"); }

}  // namespace zuna::tavro
