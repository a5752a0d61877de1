/*
 * Performs a blocking GET with libcurl and follows redirects itself, one fresh easy handle per
 * hop. While a transfer runs, on_header works out from the status line and headers whether the
 * response is final and on_body passes the bytes on; both share one Transfer, which the loop reads
 * once curl has returned. Redirect targets must pass host_allowed before they are requested, while
 * the first URL is used as given. The optional total time spans the hops together.
 */
#include "zuna-update/src/http.hpp"

#include "zuna-base/src/tls_roots.hpp"

#include <curl/curl.h>

#include <mutex>

namespace zuna::update::detail {

namespace {

struct Transfer {
  Get* g = nullptr;
  long status = 0;
  bool head_done = false;
  bool redirect = false;
  bool body = false;  // the final response: its body goes to the caller
  std::optional<uint64_t> length;
  std::optional<Error> stop;
};

// curl delivers one header line per call and takes a return value other than size * n as a
// failure, so the normal paths return the full count.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A new status line starts a new head, as after a 100 Continue, so the length of the earlier
    // one must not carry over.
    t->head_done = false;
    t->length.reset();
    auto sp = line.find(' ');
    // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404.
    t->status = sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    return size * n;
  }
  if (line == "\r\n" || line == "\n") {
    t->head_done = true;
    if (t->status >= 100 && t->status < 200) return size * n;  // an interim head
    // 304 has no next hop, so it counts as a final response.
    t->redirect = t->status >= 300 && t->status < 400 && t->status != 304;
    t->body = !t->redirect && t->status < 400;
    if (t->body && t->g->on_head) t->g->on_head(t->length);
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "content-length") {
      curl_off_t v = 0;
      std::string val(line.substr(colon + 1));
      try {
        v = std::stoll(val);
        if (v >= 0) t->length = static_cast<uint64_t>(v);
      } catch (...) {
      }
    }
  }
  return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->body) return size * n;  // redirect and error bodies are dropped
  if (t->g->on_chunk) {
    if (auto e = t->g->on_chunk({data, size * n})) {
      t->stop = std::move(*e);
      // A short count makes curl abort with a write error; get() then finds the reason in stop.
      return 0;
    }
  }
  return size * n;
}

void global_init() {
  static std::once_flag once;
  // Concurrent first callers wait here until the one initialization is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<void, GetError> get(const HttpClient& c, Get& g) {
  global_init();
  std::string url = g.url;
  auto started = std::chrono::steady_clock::now();
  for (int hop = 0;; ++hop) {
    CURL* h = curl_easy_init();
    if (!h) return std::unexpected(GetError{Error("curl_easy_init falhou"), false});
    Transfer t;
    t.g = &g;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (auto& x : g.headers) headers = curl_slist_append(headers, x.c_str());
    auto roots = tls::builtin_roots_pem();
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_USERAGENT, c.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c.connect_timeout.count() * 1000));
    // The read time-out: the longest pause between two reads.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(c.read_timeout.count()));
    if (g.total) {
      auto left = *g.total - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      // Never below 1, because curl reads 0 as no limit.
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, left.count())));
    }
    // Clears curl's default CA file and directory, so that the built-in roots are the ones that
    // count.
    curl_easy_setopt(h, CURLOPT_CAINFO, static_cast<char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    CURLcode rc = curl_easy_perform(h);
    char* next = nullptr;
    std::string next_url;
    // next points into memory of the handle, so it is copied before the cleanup.
    if (rc == CURLE_OK && t.redirect && curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
      next_url = next;
    curl_slist_free_all(headers);
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    curl_easy_cleanup(h);

    if (rc != CURLE_OK) {
      if (t.stop) return std::unexpected(GetError{*t.stop, true});
      // A transfer that broke off counts as responded only if a final, non-error head had arrived.
      return std::unexpected(GetError{Error(why), t.head_done && t.body});
    }
    if (t.status >= 400 && t.status <= 599)
      return std::unexpected(GetError{Error("status HTTP " + std::to_string(t.status) + " de " + url), true});
    if (t.redirect) {
      if (next_url.empty()) return std::unexpected(GetError{Error("redirecionamento sem destino"), true});
      // Hops 0 to 4 may redirect; a redirect from the sixth request, hop 5, is an error.
      if (hop >= 5) return std::unexpected(GetError{Error("redirecionamentos demais"), true});
      if (auto ok = host_allowed(next_url, g.feed, g.release_host); !ok)
        return std::unexpected(GetError{ok.error(), true});
      url = next_url;
      continue;
    }
    return {};
  }
}

}  // namespace zuna::update::detail
