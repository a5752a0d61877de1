// The update check and the download into the update cache.
#include "zuna-update/src/http.hpp"
#include "zuna-update/src/update.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/runtime.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zuna::update {

namespace {

// Finds out whether a newer version exists and brings it, verified, into the cache. run_check
// guards against overlapping checks and publishes the state; check calls fetch_manifest for the
// signed manifest, weighs version and install kind, and calls download when a package is needed.
// The signed manifest supplies the SHA-256 that transfer and the reuse path compare against.
// Network and disk work runs on the blocking pool, with the Updater shared by pointer. The
// finished stage goes into ready under ready_mu, where apply picks it up.
constexpr std::string_view kTarget = "zuna_update";
constexpr size_t kManifestLimit = 1'048'576;
constexpr size_t kSignatureLimit = 256;  // this many bytes or more is refused
// Bounds the two small requests; transfer sets no such total for a package.
constexpr std::chrono::milliseconds kRequestLimit{30'000};
constexpr uint64_t kArtifactCap = uint64_t{1} << 30;  // a package whose size is not signed
// In seconds, one day: room for a local clock that runs behind the signer's.
constexpr int64_t kFutureTolerance = 86'400;

std::string utf8_lossy(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte or
    // an unknown lead gives 0 and is treated as broken.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // One bad byte becomes the three bytes of U+FFFD, so the text can grow longer than its
      // input. Stepping a single byte lets a valid character right after it survive.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

bool is_hex64(std::string_view s) {
  // 64 digits are the 32 bytes of a SHA-256. Either case passes, hence the case-blind comparison
  // later.
  return s.size() == 64 && std::ranges::all_of(s, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int64_t now_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 counts as 0.
  return s < 0 ? 0 : s;
}

// A body fetched whole, with a running limit.
struct Fetched {
  std::string body;
};

Result<Fetched> fetch_small(const HttpClient& c, const Updater& u, const std::string& url,
                            std::optional<size_t> limit, const char* too_big) {
  detail::Get g;
  g.url = url;
  // The caller must have made sure that a feed is set.
  g.feed = *u.feed;
  g.release_host = u.options.release_host;
  g.headers = {"cache-control: no-cache"};
  g.total = kRequestLimit;
  Fetched f;
  g.on_chunk = [&](std::string_view chunk) -> std::optional<Error> {
    f.body.append(chunk);
    // Checked after appending, so a body of exactly the limit passes and one more byte fails.
    if (limit && f.body.size() > *limit) return Error(too_big);
    return std::nullopt;
  };
  auto r = detail::get(c, g);
  if (!r) {
    // With no response at all, the URL is added to tell which request failed.
    if (!r.error().responded) return std::unexpected(r.error().error.context("baixando " + url));
    return std::unexpected(r.error().error);
  }
  return f;
}

// Is p inside dir (after resolving both)?
bool inside(const fs::path& p, const fs::path& dir) {
  std::error_code ec;
  // Links and ".." are resolved first, so a link inside dir that points elsewhere counts as
  // outside.
  fs::path a = fs::weakly_canonical(p, ec);
  if (ec) return false;
  fs::path b = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  // Compares whole components, not text: seen from /c/1.2, the path /c/1.20 is "../1.20" and
  // fails, although its text starts the same. The directory itself gives "." and is refused as
  // well.
  auto rel = a.lexically_relative(b);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

}  // namespace

boost::asio::awaitable<Result<Manifest>> fetch_manifest(Runtime& rt, std::shared_ptr<Updater> u) {
  if (!u->feed) co_return std::unexpected(Error("atualização desligada"));
  const std::string feed = *u->feed;
  if (auto ok = host_allowed(feed, feed, u->options.release_host); !ok) co_return std::unexpected(ok.error());
  auto client = http_client(*u);
  if (!client) co_return std::unexpected(client.error());

  // The job runs on another thread, so it holds its own copies of the client, the pointer and the
  // feed.
  auto get_manifest = [c = *client, u, feed] { return fetch_small(c, *u, feed, kManifestLimit, "manifesto grande demais"); };
  auto manifest = co_await rt.spawn_blocking(std::move(get_manifest));
  if (!manifest) co_return std::unexpected(manifest.error());

  auto client2 = http_client(*u);
  if (!client2) co_return std::unexpected(client2.error());
  // Reading stops one byte past the longest signature taken.
  auto get_sig = [c = *client2, u, url = feed + ".sig"] {
    return fetch_small(c, *u, url, kSignatureLimit, "assinatura grande demais");
  };
  auto sig = co_await rt.spawn_blocking(std::move(get_sig));
  if (!sig) co_return std::unexpected(sig.error());
  std::string sig_text = utf8_lossy(sig->body);
  // Measured on the converted text, not the body: 86 broken bytes become 258 and are refused, as
  // is a clean body of exactly 256, which fetch_small lets through.
  if (sig_text.size() >= kSignatureLimit) co_return std::unexpected(Error("assinatura grande demais"));

  // The signature covers the raw bytes, so it is checked before anything is parsed from them.
  if (auto ok = verify_signature(manifest->body, sig_text, u->options.public_key); !ok)
    co_return std::unexpected(ok.error());
  auto m = Manifest::parse(manifest->body);
  if (!m) co_return std::unexpected(m.error().context("lendo manifest.json"));
  if (!parse_version(m->version)) co_return std::unexpected(Error("versão inválida no manifesto: " + m->version));
  // check dereferences issued_at without testing it and depends on this refusal.
  if (!m->issued_at || !m->expires) co_return std::unexpected(Error("manifesto sem issued_at/expires"));
  int64_t now = now_seconds();
  // With now at 1000000, an issued_at up to 1086400 is accepted.
  if (*m->issued_at > now + kFutureTolerance)
    co_return std::unexpected(Error("manifesto assinado no futuro (" + std::to_string(*m->issued_at) + ")"));
  // A manifest that expires this very second is already expired.
  if (*m->expires <= now)
    co_return std::unexpected(Error("manifesto vencido em " + std::to_string(*m->expires) +
                                    ": publique de novo para renovar"));
  co_return std::move(*m);
}

boost::asio::awaitable<Result<UpdateState>> check(Runtime& rt, std::shared_ptr<Updater> u) {
  auto fetched = co_await fetch_manifest(rt, u);
  if (!fetched) co_return std::unexpected(fetched.error());
  Manifest m = std::move(*fetched);
  int64_t issued = *m.issued_at;
  if (u->cache_dir) {
    int64_t stored = read_issued_marker(*u->cache_dir);
    // An older manifest can still be signed and unexpired; refusing it keeps a feed from going
    // back to an earlier state. An equal time passes, which is the usual repeat check.
    if (stored > issued)
      co_return std::unexpected(Error("manifesto de " + std::to_string(issued) + " é mais velho que o já visto (" +
                                      std::to_string(stored) + ")"));
    // Raised before the version is compared, so a manifest that brings no update counts as seen
    // too.
    if (stored < issued) write_issued_marker(*u->cache_dir, issued);
  }
  if (!is_newer(m.version, u->options.version)) co_return UpdateState{UpdateState::UpToDate{}};
  // Tested before anything is downloaded: the package manager owns these files, so the user is
  // just told of the version.
  if (auto sp = u->install.as<InstallKind::SystemPackage>())
    co_return UpdateState{UpdateState::PackageManaged{sp->manager, m.version}};
  auto key = platform_key(u->install);
  if (!key) co_return UpdateState{UpdateState::Disabled{}};
  // Also ahead of the download, since a package that cannot be put in place would be fetched for
  // nothing. An install kind without a directory skips the test.
  if (auto dir = install_dir(u->install); dir && !dir_writable(*dir))
    co_return UpdateState{UpdateState::NotWritable{m.version, *dir}};
  const Artifact* a = m.artifact(*key);
  // A release lacking a package for this platform is logged and shown as up to date, not as a
  // failure.
  if (!a) {
    log::info_fields(kTarget, "versão nova sem pacote para esta plataforma", {{"version", m.version}, {"key", *key}});
    co_return UpdateState{UpdateState::UpToDate{}};
  }
  if (auto ok = host_allowed(a->url, *u->feed, u->options.release_host); !ok) co_return std::unexpected(ok.error());
  // A malformed digest could not match any file, so it fails here rather than after the whole
  // download.
  if (!is_hex64(a->sha256)) co_return std::unexpected(Error("sha256 inválido para " + *key));
  if (!u->cache_dir) co_return std::unexpected(Error("sem pasta de cache"));
  auto staged = co_await download(rt, u, *a, m.version, *u->cache_dir);
  if (!staged) co_return std::unexpected(staged.error());
  {
    // Stored before run_check publishes Ready, so whoever sees that state can already find the
    // package.
    std::lock_guard l(u->ready_mu);
    u->ready = *staged;
  }
  co_return UpdateState{UpdateState::Ready{m.version}};
}

boost::asio::awaitable<UpdateState> run_check(Runtime& rt, std::shared_ptr<Updater> u) {
  UpdateState before = UpdateState::snapshot(*u);
  // A staged update is kept until it is applied; no further check replaces it.
  if (before.is<UpdateState::Disabled>() || before.is<UpdateState::Ready>()) co_return before;
  // exchange lets one caller through; a second gets the state from before and starts nothing.
  if (u->checking.exchange(true)) co_return before;
  UpdateState::set(*u, UpdateState::Checking{});
  auto outcome = co_await check(rt, u);
  UpdateState next;
  if (outcome) {
    next = std::move(*outcome);
  } else {
    std::string full = outcome.error().full();
    log::warn_fields(kTarget, "atualização falhou", {{"error", full}});
    // These two still hold true after a failed request, so a passing network error does not wipe
    // the notice from view.
    if (before.is<UpdateState::PackageManaged>() || before.is<UpdateState::NotWritable>())
      next = before;
    else
      next = UpdateState::Failed{full};
  }
  UpdateState::set(*u, next);
  // Cleared after the new state is set, so the next caller's snapshot does not catch Checking from
  // this run.
  u->checking.store(false);
  co_return next;
}

namespace {

// The transfer proper, on the blocking pool: streams into the partial file, hashing on the way.
Result<void> transfer(std::shared_ptr<Updater> u, const Artifact& a, const std::string& version,
                      const fs::path& partial) {
  auto client = http_client(*u);
  if (!client) return std::unexpected(client.error());
  // Opened when the response head arrives, so a failed connection creates no file.
  int fd = -1;
  std::optional<uint64_t> total;
  uint64_t received = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::optional<Error> open_error;
  detail::Get g;
  g.url = a.url;
  g.feed = *u->feed;
  g.release_host = u->options.release_host;
  g.on_head = [&](std::optional<uint64_t> length) {
    // The server's length is for the progress display; the cap below depends on the signed size
    // alone.
    total = length ? length : a.size;
    if (fd < 0) fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // This callback returns nothing, so the failure is kept for the first chunk, or for finish if
    // the body is empty.
    if (fd < 0) open_error = Error(std::error_code(errno, std::system_category()).message());
  };
  // A body longer than the signed size is not the signed file: reading stops one byte past it.
  const uint64_t cap = a.size ? *a.size : kArtifactCap;
  g.on_chunk = [&](std::string_view chunk) -> std::optional<Error> {
    if (open_error) return open_error;
    // Compares with the room left instead of adding, which cannot overflow. With a cap of 1000 and
    // 900 received, a chunk of 101 exceeds the 100 left and the partial file is deleted.
    if (chunk.size() > cap - std::min(cap, received)) {
      ::unlink(partial.c_str());
      return Error(a.size ? "download maior que o tamanho assinado (" + std::to_string(cap) + " bytes)"
                          : "download maior que " + std::to_string(cap) + " bytes");
    }
    // Hashed once per chunk, before the loop below eats it up; a short write must not feed the
    // same bytes again.
    EVP_DigestUpdate(ctx, chunk.data(), chunk.size());
    while (!chunk.empty()) {
      ssize_t w = ::write(fd, chunk.data(), chunk.size());
      // A signal may interrupt the write before any byte went out; it is simply tried again.
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Error(std::error_code(errno, std::system_category()).message());
      if (w == 0) return Error("escrita sem bytes");
      chunk.remove_prefix(static_cast<size_t>(w));
      received += static_cast<uint64_t>(w);
    }
    UpdateState::set(*u, UpdateState::Downloading{received, version, total});
    return std::nullopt;
  };
  auto r = detail::get(*client, g);
  // A lambda, so that each early return still reaches the close and the context's release below.
  auto finish = [&]() -> Result<void> {
    if (!r) {
      if (!r.error().responded) return std::unexpected(r.error().error.context("baixando " + a.url));
      // HTTP status and open errors already say what went wrong; calling them read errors would
      // mislead.
      if (r.error().error.message.starts_with("status HTTP") || open_error) return std::unexpected(r.error().error);
      return std::unexpected(r.error().error.context("lendo o download"));
    }
    if (open_error) return std::unexpected(*open_error);
    // If the file is still not open, an empty one is created, so the steps below have a
    // descriptor.
    if (fd < 0) fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(Error(std::error_code(errno, std::system_category()).message()));
    // Flushed before download renames it, so the final name does not come to stand for data that
    // was still in memory.
    if (::fsync(fd) != 0) return std::unexpected(Error(std::error_code(errno, std::system_category()).message()));
    unsigned char md[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    std::string got = to_hex({reinterpret_cast<char*>(md), len});
    // The partial file goes away at once on a mismatch. One left by another failure is cleared
    // when the next download empties the version directory.
    if (!iequal(got, a.sha256)) {
      ::unlink(partial.c_str());
      return std::unexpected(Error("sha256 não confere: esperado " + a.sha256 + ", veio " + got));
    }
    return {};
  };
  auto out = finish();
  if (fd >= 0) ::close(fd);
  EVP_MD_CTX_free(ctx);
  return out;
}

}  // namespace

// Artifact, version and directory come by value, as the coroutine uses them after its suspensions,
// when the caller's own may be gone.
boost::asio::awaitable<Result<ReadyUpdate>> download(Runtime& rt, std::shared_ptr<Updater> u, Artifact a,
                                                     std::string version, fs::path cache_dir) {
  const fs::path vdir = cache_dir / version;
  const fs::path marker = vdir / "ready";
  std::error_code ec;

  // Reuse: only a stage inside this version's directory, passing the same checks as when made.
  // Hashing the kept archive and unpacking it again take a while: the blocking pool's, not a
  // worker the connection's loops share.
  auto reuse = [u, a, version, vdir, marker]() -> std::optional<ReadyUpdate> {
    std::error_code ec;
    // The marker's content is the path of the stage, written by the last step below.
    std::ifstream f(marker, std::ios::binary);
    if (f) {
      std::stringstream ss;
      ss << f.rdbuf();
      std::string text = ss.str();
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
      size_t i = 0;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      fs::path p = text.substr(i);
      bool ok = !p.empty() && fs::exists(p, ec) && inside(p, vdir);
      if (ok && u->install.as<InstallKind::Tarball>()) {
        // The unpacked tree proves nothing: the kept archive is checked against the signed
        // digest and unpacked again.
        const fs::path archive = vdir / package_name(a.url);
        auto same = file_digest_ok(archive, a.sha256);
        if (same && *same) {
          // Returns the tree just unpacked, not the path from the marker.
          if (auto dir = install_tarball(vdir, archive)) return ReadyUpdate{version, *dir, archive, a.sha256};
        }
        // A tarball that fails here must not reach the file check below, which would accept it
        // unhashed; it is downloaded again.
        ok = false;
      }
      if (ok) {
        auto same = staged_file_ok(*u, p, a);
        if (same && *same) return ReadyUpdate{version, p, {}, {}};
      }
    }
    return std::nullopt;
  };
  if (auto ready = co_await rt.spawn_blocking(std::move(reuse))) co_return std::move(*ready);

  // Must follow the reuse attempt: prune_cache spares this version, but the next line removes it
  // with any partial file or broken stage.
  prune_cache(cache_dir, version);
  fs::remove_all(vdir, ec);
  fs::create_directories(vdir, ec);
  if (ec) co_return std::unexpected(Error("criando " + vdir.string(), ec.message()));

  const fs::path package = vdir / package_name(a.url);
  const fs::path partial = partial_path(package);
  auto job = [u, a, version, partial] { return transfer(u, a, version, partial); };
  auto got = co_await rt.spawn_blocking(std::move(job));
  if (!got) co_return std::unexpected(got.error());

  // transfer has matched the digest by now, so the package's own name does not appear on unchecked
  // bytes.
  fs::rename(partial, package, ec);
  if (ec) co_return std::unexpected(Error(ec.message()));

  fs::path staged;
  fs::path archive;
  if (u->install.as<InstallKind::Tarball>()) {
    auto unpack = [vdir, package] { return install_tarball(vdir, package); };
    auto dir = co_await rt.spawn_blocking(std::move(unpack));
    if (!dir) {
      // An archive that matched its digest but would not unpack is not kept.
      fs::remove(package, ec);
      co_return std::unexpected(dir.error());
    }
    staged = *dir;
    archive = package;
  } else if (u->install.as<InstallKind::AppImage>()) {
    // The file was created with mode 0666 less the umask, so it cannot be executed yet.
    fs::permissions(package, fs::perms(0755), fs::perm_options::replace, ec);
    if (ec) co_return std::unexpected(Error(ec.message()));
    staged = package;
  } else {
    co_return std::unexpected(Error("instalação sem atualização própria"));
  }

  // Written last: a marker means the steps before it finished. After a crash in between, reuse
  // finds none and starts over.
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) co_return std::unexpected(Error(std::error_code(errno, std::system_category()).message()));
  const std::string& bytes = staged.native();
  bool wrote = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // Kept before close can change it.
  int err = errno;
  ::close(fd);
  if (!wrote) co_return std::unexpected(Error(std::error_code(err, std::system_category()).message()));
  // Archive and digest go along for tarballs, because run_verified_install refuses to run without
  // them.
  if (!archive.empty()) co_return ReadyUpdate{version, staged, archive, a.sha256};
  co_return ReadyUpdate{version, staged, {}, {}};
}

}  // namespace zuna::update
