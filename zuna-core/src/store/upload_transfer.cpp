// The transfer runs libcurl's blocking perform on the blocking pool: the read callback streams
// the file and stamps its activity, the progress callback serves the cancel flag and the stall
// watchdog on the injected wait clock.
//
// Decisions:
// - The body is exactly the announced length: the read callback never hands out more than the
//   size taken at the start, and a file that shrinks meanwhile fails the transfer.
// - No error text carries the transfer address (a signed address is a credential); curl's own
//   messages are replaced by its error code's name.
// - Redirects are not followed and there is no overall limit; only connecting is limited (15 s).
#include "zuna-core/src/store/upload_transfer.hpp"

#include <filesystem>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "zuna-base/src/tls_roots.hpp"
#include "zuna-core/src/tavro.hpp"

namespace zuna::store {

namespace {

using namespace std::chrono_literals;

struct Transfer {
  TransferInput in;
  std::FILE* file = nullptr;
  uint64_t total = 0;
  uint64_t sent = 0;
  Instant start{};
  std::atomic<int64_t> last_activity_ms{0};
  std::atomic<bool> body_done{false};
  std::optional<Instant> last_report;
  std::optional<std::string> failure;  // set by a callback that ended the transfer
  std::vector<char> buffer = std::vector<char>(kUploadChunk);

  int64_t elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(in.clock->now() - start).count();
  }
};

size_t read_body(char* dest, size_t size, size_t nitems, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.in.cancel->load()) return CURL_READFUNC_ABORT;
  const uint64_t left = t.total - t.sent;
  if (left == 0) return 0;
  const size_t want = static_cast<size_t>(std::min<uint64_t>({left, size * nitems, kUploadChunk}));
  const size_t got = std::fread(dest, 1, want, t.file);
  if (got == 0) {
    t.failure = std::ferror(t.file) ? std::string(std::strerror(errno)) : "o arquivo encolheu durante o envio";
    return CURL_READFUNC_ABORT;
  }
  t.sent += got;
  t.last_activity_ms.store(std::max<int64_t>(t.elapsed_ms(), 0));
  if (t.sent >= t.total) t.body_done.store(true);
  const Instant now = t.in.clock->now();
  if (!t.last_report || now - *t.last_report > 80ms || t.sent >= t.total) {
    t.last_report = now;
    const float fraction = static_cast<float>(t.sent) / static_cast<float>(std::max<uint64_t>(t.total, 1));
    t.in.events.send(StoreEvent::UploadProgress{t.in.tag, t.in.id, fraction});
  }
  return got;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.in.cancel->load()) return 1;
  const int64_t stall = t.elapsed_ms() - t.last_activity_ms.load();
  const auto limit = t.body_done.load() ? kStallAfterBody : kStallWhileSending;
  if (stall > limit.count()) {
    t.failure = "envio parado";
    return 1;
  }
  return 0;
}

size_t discard(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

// The outcome's error text; none on success.
std::optional<std::string> run(Transfer& t) {
  if (!tavro::upload_url_allowed(t.in.put_url)) return "endereço de envio recusado";
  t.file = std::fopen(t.in.path.c_str(), "rb");
  if (!t.file) return std::string(std::strerror(errno));
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{t.file};
  if (std::fseek(t.file, 0, SEEK_END) != 0) return std::string(std::strerror(errno));
  const long size = std::ftell(t.file);
  if (size < 0) return std::string(std::strerror(errno));
  std::rewind(t.file);
  t.total = static_cast<uint64_t>(size);

  CURL* curl = curl_easy_init();
  if (!curl) return "curl indisponível";
  struct Cleanup {
    CURL* c;
    curl_slist* h = nullptr;
    ~Cleanup() {
      curl_slist_free_all(h);
      curl_easy_cleanup(c);
    }
  } cleanup{curl};
  if (!t.in.mime.empty()) cleanup.h = curl_slist_append(cleanup.h, ("Content-Type: " + t.in.mime).c_str());
  for (const auto& [name, value] : t.in.headers) {
    if (name.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
      return "cabeçalho de envio inválido";
    cleanup.h = curl_slist_append(cleanup.h, (name + ": " + value).c_str());
  }
  // curl would otherwise wait for a "100 Continue" before sending the body.
  cleanup.h = curl_slist_append(cleanup.h, "Expect:");

  t.start = t.in.clock->now();
  curl_easy_setopt(curl, CURLOPT_URL, t.in.put_url.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.total));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(curl, CURLOPT_READDATA, &t);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kUploadChunk));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.h);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15'000L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The program's own roots, as the API client has them, not whatever the system store holds.
  const std::string_view roots = tls::builtin_roots_pem();
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

  const CURLcode rc = curl_easy_perform(curl);
  if (t.failure) return t.failure;
  if (rc != CURLE_OK) return std::string(curl_easy_strerror(rc));
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return "PUT " + std::to_string(status);
  return std::nullopt;
}

}  // namespace

void upload_transfer_task(Runtime& runtime, TransferInput input) {
  if (!input.clock) input.clock = gateway::system_wait_clock();
  runtime.post_blocking([in = std::move(input)]() mutable {
    auto t = std::make_unique<Transfer>();
    t->in = std::move(in);
    std::optional<std::string> error = run(*t);
    if (t->in.cancel->load()) return;
    if (t->in.remove_when_done) {
      std::error_code ec;
      std::filesystem::remove(t->in.path, ec);
    }
    t->in.events.send(StoreEvent::UploadDone{t->in.tag, t->in.id, std::move(error), t->in.serial});
  });
}

}  // namespace zuna::store
