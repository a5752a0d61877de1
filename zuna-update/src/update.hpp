// The self-updater: one shared Updater per process, the signed feed and its check, the download
// into the update cache, staging, apply on quit and the relaunch. Log target "zuna_update";
// messages and error texts are Portuguese, as users and support read them.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zuna {
class Runtime;
}

namespace zuna::update {

namespace fs = std::filesystem;

// A message with a chain of causes; full() is the long form written to logs and kept in Failed.
struct Error {
  std::string message;
  std::vector<std::string> causes;

  Error() = default;
  explicit Error(std::string m) : message(std::move(m)) {}
  Error(std::string m, std::string cause) : message(std::move(m)), causes{std::move(cause)} {}
  // This error under a new outer message.
  Error context(std::string outer) const;
  std::string full() const;
};

template <class T>
using Result = std::expected<T, Error>;

// ---- install kinds and versions ----

enum class PackageManager { Deb, Pacman, Other };

struct InstallKind {
  struct Tarball {
    fs::path root;
    bool operator==(const Tarball&) const = default;
  };
  struct AppImage {
    fs::path path;
    bool operator==(const AppImage&) const = default;
  };
  struct SystemPackage {
    PackageManager manager;
    bool operator==(const SystemPackage&) const = default;
  };
  struct Unmanaged {
    bool operator==(const Unmanaged&) const = default;
  };
  std::variant<Tarball, AppImage, SystemPackage, Unmanaged> v = Unmanaged{};
  bool operator==(const InstallKind&) const = default;
  template <class T>
  const T* as() const { return std::get_if<T>(&v); }
};

// What detection looks at. `root` prefixes the package records (and is stripped from the
// executable path before the /usr and /opt test), so tests can use a scratch tree.
struct DetectInput {
  std::optional<fs::path> executable;  // absent: not found
  std::optional<std::string> appimage;  // the APPIMAGE variable
  fs::path root = "/";
};

InstallKind detect_install(const DetectInput& in);
InstallKind detect_install();  // the running program and its environment

// What the AppImage runtime leaves in the environment, with the running executable and the
// process's mount table (the text of /proc/self/mountinfo).
struct AppImageEnv {
  std::optional<std::string> appimage;  // APPIMAGE
  std::optional<std::string> appdir;    // APPDIR
  std::optional<fs::path> executable;   // /proc/self/exe
  std::string mountinfo;
};
// APPIMAGE when it is this program's own image: an absolute regular file, the executable lies
// under APPDIR and APPDIR is a FUSE mount of that image. A variable inherited from another
// AppImage's child names some other program, so it is not believed.
std::optional<fs::path> believed_appimage(const AppImageEnv& env);
std::optional<fs::path> running_appimage();  // the running program and its environment
bool pacman_owned(std::string_view package, const fs::path& root = "/");
std::optional<fs::path> install_dir(const InstallKind& kind);
bool dir_writable(const fs::path& dir);
std::optional<std::vector<uint64_t>> parse_version(std::string_view text);
bool is_newer(std::string_view a, std::string_view b);

// ---- shared state ----

struct ReadyUpdate {
  std::string version;
  fs::path path;
  // Tarball installs: the verified archive, kept beside the stage, and its signed digest. The
  // archive is checked again and the stage made afresh from it right before install.sh runs,
  // so nothing changed in the unpacked tree is ever run.
  fs::path archive;
  std::string sha256;
  bool operator==(const ReadyUpdate&) const = default;
};

struct Updater;

struct UpdateState {
  struct Idle {};
  struct Checking {};
  struct UpToDate {};
  struct Downloading {
    uint64_t received = 0;
    std::string version;
    std::optional<uint64_t> total;
  };
  struct Ready {
    std::string version;
  };
  struct PackageManaged {
    PackageManager manager;
    std::string version;
  };
  struct NotWritable {
    std::string version;
    fs::path dir;
  };
  struct Disabled {};
  struct Failed {
    std::string message;
  };
  using V = std::variant<Idle, Checking, UpToDate, Downloading, Ready, PackageManaged, NotWritable,
                         Disabled, Failed>;
  V v = Idle{};

  UpdateState() = default;
  template <class T>
    requires std::is_constructible_v<V, T>
  UpdateState(T t) : v(std::move(t)) {}
  template <class T>
  bool is() const { return std::holds_alternative<T>(v); }
  template <class T>
  const T* as() const { return std::get_if<T>(&v); }

  static UpdateState snapshot(const Updater& u);
  static void set(Updater& u, UpdateState next);
};

struct UpdaterOptions {
  std::optional<std::string> feed;  // absent: updates off
  std::optional<fs::path> cache_dir;
  InstallKind install;
  std::string public_key;  // 64 hex digits
  std::string release_host;
  std::string version;  // the running program's
  fs::path executable;
  fs::path root = "/";
  std::chrono::milliseconds install_timeout{120'000};  // bound on the tarball's install.sh
  std::string shell = "/bin/sh";                       // runs the relaunch script

  // The build's settings and the environment: ZUNA_UPDATE_FEED, XDG_CACHE_HOME, HOME, APPIMAGE.
  static UpdaterOptions from_env();
};

struct Updater {
  std::optional<std::string> feed;
  std::optional<fs::path> cache_dir;
  InstallKind install;
  UpdaterOptions options;

  mutable std::mutex state_mu;
  UpdateState state;
  mutable std::mutex ready_mu;
  std::optional<ReadyUpdate> ready;
  std::atomic<bool> checking{false};
  std::atomic<bool> restart_requested{false};
  std::atomic<bool> restart_hidden{false};

  static std::shared_ptr<Updater> create(UpdaterOptions o);
  static std::shared_ptr<Updater> from_env() { return create(UpdaterOptions::from_env()); }
};

// ---- network policy ----

struct HttpClient {
  std::string user_agent;
  std::chrono::seconds connect_timeout{15};
  std::chrono::seconds read_timeout{60};
};
Result<HttpClient> http_client(const Updater& u);
Result<void> host_allowed(std::string_view url, std::string_view feed, std::string_view release_host);
std::optional<std::string> platform_key(const InstallKind& kind);

// ---- manifest ----

struct Artifact {
  std::string url;
  std::string sha256;
  std::optional<uint64_t> size;
};

struct Manifest {
  std::string version;
  std::optional<std::string> notes_url;
  std::optional<std::string> pub_date;
  std::optional<int64_t> issued_at;
  std::optional<int64_t> expires;
  std::map<std::string, Artifact> artifacts;

  static Result<Manifest> parse(std::string_view body);
  const Artifact* artifact(std::string_view key) const;
};

Result<void> verify_signature(std::string_view manifest, std::string_view signature_text,
                              std::string_view public_key_hex);

// The rollback marker in the cache ("manifest-issued-at"): 0 when missing or unreadable.
int64_t read_issued_marker(const fs::path& cache_dir);
void write_issued_marker(const fs::path& cache_dir, int64_t issued_at);

// ---- cache and staging ----

void prune_cache(const fs::path& cache_dir, std::string_view keep_version);
Result<bool> staged_file_ok(const Updater& u, const fs::path& staged, const Artifact& a);
// Whether the file's SHA-256 is `sha256` (hex, any case).
Result<bool> file_digest_ok(const fs::path& file, std::string_view sha256);
// Unpacks the tarball into a fresh "pkg" under `version_dir` (the archive is kept) and returns
// the folder that holds install.sh and the program.
Result<fs::path> install_tarball(const fs::path& version_dir, const fs::path& tarball);
// The checks a staged tarball directory passes: install.sh and an ELF "tavro-zuna".
Result<void> tarball_stage_ok(const fs::path& dir);
Result<std::string> run_tool(const std::string& program, const std::vector<std::string>& args);
std::string to_hex(std::string_view bytes);
// The package file name from an artifact URL, and its partial sibling.
std::string package_name(std::string_view url);
fs::path partial_path(const fs::path& package);

// ---- check and download ----

boost::asio::awaitable<Result<Manifest>> fetch_manifest(Runtime& rt, std::shared_ptr<Updater> u);
boost::asio::awaitable<Result<UpdateState>> check(Runtime& rt, std::shared_ptr<Updater> u);
boost::asio::awaitable<UpdateState> run_check(Runtime& rt, std::shared_ptr<Updater> u);
boost::asio::awaitable<Result<ReadyUpdate>> download(Runtime& rt, std::shared_ptr<Updater> u, Artifact a,
                                                     std::string version, fs::path cache_dir);

// ---- apply and relaunch ----

enum class Applied { Nothing, Applied };
Result<Applied> apply(Updater& u);
// Starts `program` with `args` once this process has gone. False when the shell did not start.
bool relaunch(const std::string& program, const std::vector<std::string>& args,
              const std::string& shell = "/bin/sh");

}  // namespace zuna::update
