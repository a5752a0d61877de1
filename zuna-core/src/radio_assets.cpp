// Media assets: the catalogue's files fetched once, checked against their SHA-256 and kept in
// the data directory's "media" folder.
#include "zuna-core/src/radio.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/tls_roots.hpp"
#include "zuna-core/src/endpoints.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace zuna::radio {

// One shared instance for the whole process, built on the first call; C++ makes that first
// construction thread-safe.
VerifiedFiles& verified_files() {
  static VerifiedFiles files;
  return files;
}

std::string media_base(const MediaAsset& asset) { return endpoints::media_base(asset.alternate_root); }

std::string asset_url(const MediaAsset& asset) {
  // Trailing slashes go first, so a root ending in one or more still gives a single slash before
  // the kind. Kind and file are joined unescaped and must already be fit for a URL.
  std::string base = media_base(asset);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + std::string(asset.kind) + "/" + std::string(asset.file);
}

// Gives 64 lowercase hex digits, or an empty string when the digest call fails. Digests are
// compared as plain text, so the catalogue's must be lowercase too. The byte 0xAF gives 10 and 15,
// which index to "af".
std::string sha256_hex(std::span<const uint8_t> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  std::string hex;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return hex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned i = 0; i < len; ++i) {
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

namespace {

// What collect gathers during one transfer. The over flag tells a body past the limit from other
// write failures, which libcurl reports with the same code.
struct Body {
  std::vector<uint8_t> bytes;
  uint64_t max = 0;
  bool over = false;
};

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t len = size * n;
  // The room left is max minus what is held, clamped so the unsigned subtraction cannot wrap. With
  // max 10 and 8 bytes held, a chunk of 3 exceeds the room of 2. Returning 0 for a non-empty chunk
  // makes libcurl end the transfer.
  if (len > body->max - std::min<uint64_t>(body->max, body->bytes.size())) {
    body->over = true;
    return 0;
  }
  body->bytes.insert(body->bytes.end(), data, data + len);
  return len;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const std::atomic<bool>*>(user);
  // A non-zero answer makes libcurl abort with CURLE_ABORTED_BY_CALLBACK. A null pointer means the
  // transfer cannot be cancelled.
  return stop && stop->load() ? 1 : 0;
}

std::string system_error() { return std::strerror(errno); }

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

std::expected<std::vector<uint8_t>, std::string> http_get(const std::string& url, const std::atomic<bool>* stop,
                                                          DownloadLimits limits) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("cliente HTTP não iniciou"));
  Body body;
  body.max = limits.max_bytes;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leads back to clear text.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // The program's own roots, as the API client has them, not whatever the system store holds.
  const std::string_view roots = tls::builtin_roots_pem();
  // With NOCOPY libcurl reads the PEM text in place, so it must stay alive until the transfer
  // ends.
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  // Null clears libcurl's default certificate locations, leaving the blob as the source of roots.
  curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connect.count()));
  // A transfer that moves less than one byte a second for the stall time is given up.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The option takes whole seconds and 0 would switch the check off, hence the floor of 1: a stall
  // of 2500 gives 2, one of 500 gives 1.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max<int64_t>(1, limits.stall.count() / 1000)));
  // libcurl calls the progress callback only with this set to 0; without it the stop flag would go
  // unread.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, stop);
  const CURLcode rc = curl_easy_perform(c);
  // The order of these checks picks the message. An HTTP error wins over the size limit, so a 404
  // with a long error page still reads as "HTTP 404", and the size limit wins over libcurl's
  // generic write error.
  if (rc == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(std::string("interrompido"));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400 && status <= 599) return std::unexpected("HTTP " + std::to_string(status));
  if (body.over) return std::unexpected("maior que " + std::to_string(body.max) + " bytes");
  if (rc != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(rc)));
  return std::move(body.bytes);
}

music::HttpGet track_http_get(DownloadLimits limits) {
  // The limits are captured by value, so the returned function can outlive this call. The stop
  // flag is borrowed and must live until the transfer returns.
  return [limits](const std::string& url, const std::atomic<bool>& stop) { return http_get(url, &stop, limits); };
}

std::expected<void, std::string> download_asset(const AssetEnv& env, const MediaAsset& asset,
                                                const std::filesystem::path& path, const std::string& url) {
  // The catalogue says how long the file is: reading stops one byte past it.
  DownloadLimits limits = env.limits;
  limits.max_bytes = asset.size;
  // No stop flag is passed, so the timeouts are what end a hanging download.
  auto body = http_get(url, nullptr, limits);
  if (!body) return std::unexpected(body.error());
  // A body shorter than the catalogue's size passes the limit and is caught here, before the disk
  // is touched.
  if (sha256_hex(*body) != asset.digest) return std::unexpected("sha256 diferente em " + url);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  // The temporary file sits in the same folder, so the rename stays within one file system and
  // swaps the name in one step. O_TRUNC discards what an interrupted run left behind.
  auto part = path;
  part.replace_extension("part");
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error());
  size_t done = 0;
  // One write may take only part of the data, so the loop goes on from what was accepted.
  while (done < body->size()) {
    const ssize_t n = ::write(fd, body->data() + done, body->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error text is taken before close, which may overwrite errno.
      const auto e = system_error();
      ::close(fd);
      return std::unexpected(e);
    }
    done += size_t(n);
  }
  // On disk before the rename, so a crash never leaves a final name over partial contents.
  if (::fsync(fd) != 0) {
    const auto e = system_error();
    ::close(fd);
    return std::unexpected(e);
  }
  ::close(fd);
  std::filesystem::rename(part, path, ec);
  if (ec) return std::unexpected(ec.message());
  if (env.verified) env.verified->add(path);
  return {};
}

std::expected<std::filesystem::path, std::string> ensure_asset(const AssetEnv& env, std::string_view kind,
                                                               std::string_view id) {
  const MediaAsset* asset = find_asset_in(env.catalogue, kind, id);
  if (!asset) return std::unexpected(fmt::format("sem {}/{}", kind, id));
  const auto path = asset_path(env.data_dir, *asset);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The length is a cheap first test: a missing file or one of another size goes straight to the
  // download without being hashed.
  if (!ec && size == asset->size) {
    if (env.verified && env.verified->contains(path)) return path;
    // Trusted by its length alone a corrupt file would play noise for good: hash it once a run.
    if (auto bytes = read_file(path); bytes && sha256_hex(*bytes) == asset->digest) {
      if (env.verified) env.verified->add(path);
      return path;
    }
    // Removed before the download, so a failed one does not leave the corrupt file behind. An
    // error here is ignored, as the later rename replaces the file anyway.
    std::filesystem::remove(path, ec);
  }
  if (auto r = download_asset(env, *asset, path, asset_url(*asset)); !r) return std::unexpected(r.error());
  return path;
}

void preload_event_sounds(const AssetEnv& env, music::EventSoundTable& table) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kEventSounds{
      {{"join", 7}, {"launch", 24}, {"screen-on", 20}, {"focus-end", 27}}};
  for (const auto& [name, id] : kEventSounds) {
    // Blocks until the file is on disk or the download fails. One failure is logged and the loop
    // moves to the next sound.
    auto path = ensure_asset(env, "sfx", name);
    if (!path) {
      log::warn_fields("zuna_core::radio", fmt::format("som gravado não baixou: {}", path.error()),
                       {{"id", std::string(name)}});
      continue;
    }
    // Decoded on its first play (EventSoundTable::find_or_load), not here: the interface's
    // first frames need no decoder.
    table.offer(id, path->string());
  }
}

}  // namespace zuna::radio
