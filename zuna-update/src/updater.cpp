// The shared Updater, its set-up from the environment and the network policy.
#include "zuna-update/src/update.hpp"

#include <cstdlib>

namespace zuna::update {

// Turns the environment into the updater's shared object, and holds the error chaining and the
// address rules. UpdaterOptions::from_env gathers the settings, Updater::create copies them and
// picks the starting state, and snapshot and set then copy or replace that state under state_mu.
// host_allowed decides whether a URL may be used, and platform_key gives the artifact key for an
// install kind. Error::context puts the old message ahead of its causes, so full() reads from the
// outermost message to the innermost: "c" caused by "d", put under "b", prints "b: c: d".
Error Error::context(std::string outer) const {
  Error e(std::move(outer));
  e.causes.push_back(message);
  e.causes.insert(e.causes.end(), causes.begin(), causes.end());
  return e;
}

std::string Error::full() const {
  std::string s = message;
  for (auto& c : causes) s += ": " + c;
  return s;
}

namespace {

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte gives 0 and is refused, as is a sequence cut off by the end.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

bool loopback_http(std::string_view url) {
  if (!url.starts_with("http://")) return false;
  std::string_view rest = url.substr(7);
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (!rest.starts_with(host)) continue;
    std::string_view after = rest.substr(host.size());
    if (after.starts_with(':')) {
      after.remove_prefix(1);
      size_t digits = 0;
      while (digits < after.size() && std::isdigit(static_cast<unsigned char>(after[digits]))) ++digits;
      after.remove_prefix(digits);
    }
    if (after.empty() || after.starts_with('/')) return true;
  }
  return false;
}

}  // namespace

UpdaterOptions UpdaterOptions::from_env() {
  UpdaterOptions o;
  o.release_host = ZUNA_RELEASE_HOST;
  o.public_key = ZUNA_UPDATE_PUBLIC_KEY;
  o.version = ZUNA_VERSION;
  o.install = detect_install();
  std::error_code ec;
  o.executable = fs::read_symlink("/proc/self/exe", ec);

  auto feed = env("ZUNA_UPDATE_FEED");
  // Unset, malformed or blank text all become an empty view, which selects the default feed below.
  // The view points into `feed`, which must outlive it.
  std::string_view f = feed && valid_utf8(*feed) ? trim(*feed) : std::string_view{};
  if (f == "0" || f == "no" || f == "off" || f == "false") {
    o.feed.reset();
  } else if (!f.empty()) {
    o.feed = std::string(f);
  } else {
    o.feed = "https://" + o.release_host + "/releases/vimo/native/manifest.json";
  }

  // Only absolute roots: a relative one would put the cache under the working directory.
  auto xdg = env("XDG_CACHE_HOME");
  auto home = env("HOME");
  if (xdg && xdg->starts_with('/')) {
    o.cache_dir = fs::path(*xdg) / "tavro-zuna" / "updates";
  } else if (home && home->starts_with('/')) {
    o.cache_dir = fs::path(*home) / ".cache" / "tavro-zuna" / "updates";
  }
  return o;
}

std::shared_ptr<Updater> Updater::create(UpdaterOptions o) {
  auto u = std::make_shared<Updater>();
  u->feed = o.feed;
  u->cache_dir = o.cache_dir;
  u->install = o.install;
  // Moved last, because the copies above still read `o`.
  u->options = std::move(o);
  bool off = !u->feed || u->install.as<InstallKind::Unmanaged>();
  u->state = off ? UpdateState{UpdateState::Disabled{}} : UpdateState{UpdateState::Idle{}};
  return u;
}

UpdateState UpdateState::snapshot(const Updater& u) {
  std::lock_guard l(u.state_mu);
  return u.state;
}

void UpdateState::set(Updater& u, UpdateState next) {
  // Declared outside the lock's scope, so the replaced state is destroyed after state_mu is
  // released.
  UpdateState old;
  {
    std::lock_guard l(u.state_mu);
    old = std::exchange(u.state, std::move(next));
  }
}

Result<HttpClient> http_client(const Updater& u) {
  HttpClient c;
  c.user_agent = "tavro-zuna/" + u.options.version;
  return c;
}

Result<void> host_allowed(std::string_view url, std::string_view feed, std::string_view release_host) {
  if (url.starts_with("https://")) {
    std::string_view rest = url.substr(8);
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (!release_host.empty() && authority == release_host) return {};
  }
  // Plain HTTP needs both ends on loopback; a feed on the release host can't lead to a local
  // address.
  if (loopback_http(url) && loopback_http(feed)) return {};
  return std::unexpected(Error("endereço recusado: " + std::string(url)));
}

std::optional<std::string> platform_key(const InstallKind& kind) {
#if defined(__x86_64__)
  constexpr std::string_view arch = "x86_64";
#elif defined(__aarch64__)
  constexpr std::string_view arch = "aarch64";
#else
  constexpr std::string_view arch = "unknown";
#endif
  if (kind.as<InstallKind::Tarball>()) return "linux-" + std::string(arch);
  if (kind.as<InstallKind::AppImage>()) return "linux-" + std::string(arch) + "-appimage";
  // System packages and unmanaged installs have no artifact of their own.
  return std::nullopt;
}

}  // namespace zuna::update
