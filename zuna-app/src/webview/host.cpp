#include "zuna-app/src/webview/host.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cerrno>
#include <future>
#include <system_error>
#include <thread>

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/log.hpp"

extern char** environ;

namespace zuna::webview {

namespace fs = std::filesystem;

// --- event channel ---

void EventChannel::send(HelperEvent e) {
  std::function<void()> wake;
  {
    std::lock_guard l(mu_);
    if (closed_) return;
    queue_.push_back(std::move(e));
    wake = wake_;
  }
  if (wake) wake();
}

std::vector<HelperEvent> EventChannel::take() {
  std::lock_guard l(mu_);
  std::vector<HelperEvent> out(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return out;
}

void EventChannel::set_wake(std::function<void()> wake) {
  std::lock_guard l(mu_);
  wake_ = std::move(wake);
}

void EventChannel::close() {
  std::lock_guard l(mu_);
  closed_ = true;
  queue_.clear();
  wake_ = nullptr;
}

// --- one copy ---

HelperProcess::HelperProcess(pid_t pid, int pidfd, int stdin_fd, std::shared_ptr<HelperShared> shared)
    : pid_(pid), pidfd_(pidfd), stdin_fd_(stdin_fd), shared_(std::move(shared)) {}

HelperProcess::~HelperProcess() { kill_and_reap(); }

void HelperProcess::offer_sink(const EventSender& sender) {
  std::lock_guard l(shared_->sink_mu);
  if (!shared_->sink) shared_->sink = sender;
}

void HelperProcess::add_open(const std::string& id) {
  std::lock_guard l(shared_->ids_mu);
  shared_->open_ids.insert(id);
}

void HelperProcess::remove_open(const std::string& id) {
  std::lock_guard l(shared_->ids_mu);
  shared_->open_ids.erase(id);
}

std::set<std::string> HelperProcess::open_ids() const {
  std::lock_guard l(shared_->ids_mu);
  return shared_->open_ids;
}

void HelperProcess::send_line(const boost::json::object& command) {
  if (stdin_fd_ < 0) {
    shared_->dead = true;
    return;
  }
  std::string line = boost::json::serialize(command);
  line.push_back('\n');
  // SIGPIPE is ignored by the program, so a write to a child that has gone fails with EPIPE.
  size_t off = 0;
  while (off < line.size()) {
    const ssize_t n = ::write(stdin_fd_, line.data() + off, line.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      shared_->dead = true;
      return;
    }
    off += static_cast<size_t>(n);
  }
}

void HelperProcess::kill_and_reap() {
  if (reaped_) return;
  bool sent = false;
  if (pidfd_ >= 0) sent = ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
  if (!sent) (void)::kill(pid_, SIGKILL);
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  reaped_ = true;
}

// --- finding the program ---

std::optional<fs::path> find_helper(const fs::path& exe) {
  if (exe.empty() || !exe.has_parent_path()) return std::nullopt;
  const fs::path dir = exe.parent_path();
  for (const fs::path& candidate :
       {dir / "tavro-zuna-webview", dir / "../lib/tavro-zuna" / "tavro-zuna-webview"}) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> helper_path() {
  static const std::optional<fs::path> path = [] {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::nullopt : find_helper(exe);
  }();
  return path;
}

// --- the output reader ---

namespace {

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
    else return false;
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The longest page message the web view program relays; an event line carries one with its
// view's id around it.
constexpr size_t kMaxPageMessage = 256 * 1024;
constexpr size_t kEventEnvelope = 64;

// An event line's bound: a page's message and the longest id the app has open, written out (an
// escaped character takes at most six bytes). The ids are the app's own, of any length: the
// events for a long one still arrive.
size_t event_line_bound(HelperShared& shared) {
  size_t longest = 0;
  std::lock_guard l(shared.ids_mu);
  for (const auto& id : shared.open_ids) longest = std::max(longest, id.size());
  return kMaxPageMessage + 6 * longest + kEventEnvelope;
}

// Reads lines through an 8 KiB buffer.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line with its line feed (the last one may lack it); none at the end or an error.
  // A line longer than `bound()` (its line feed and carriage return aside) is skipped to its
  // line feed without being kept. The bound is asked each time it is needed, not once per line:
  // the ids it follows are opened while the line is on its way.
  template <typename Bound>
  std::optional<std::string> next(const Bound& bound) {
    for (;;) {
      if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
        std::string line = pending_.substr(0, nl + 1);
        pending_.erase(0, nl + 1);
        if (std::exchange(skipping_, false) || trimmed_size(line) > bound()) continue;
        return line;
      }
      if (pending_.size() > bound() + 1) {
        pending_.clear();
        skipping_ = true;
      }
      if (eof_) {
        if (pending_.empty() || skipping_ || trimmed_size(pending_) > bound()) return std::nullopt;
        return std::exchange(pending_, {});
      }
      char buf[8192];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) eof_ = true;
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  static size_t trimmed_size(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line.size();
  }
  int fd_;
  std::string pending_;
  bool eof_ = false;
  bool skipping_ = false;  // inside a line past the bound, until its line feed
};

std::string_view trim_line(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool ready_verdict(const std::optional<std::string>& line) {
  if (!line) return false;
  auto v = json::parse(trim_line(*line));
  if (!v || !v->is_object()) return false;
  const auto* ready = v->as_object().if_contains("ready");
  return ready && ready->is_bool() && ready->as_bool();
}

void deliver(HelperShared& shared, HelperEvent e) {
  std::lock_guard l(shared.sink_mu);
  if (shared.sink) shared.sink->send(std::move(e));
}

std::optional<HelperEvent> read_event(HelperShared& shared, std::string_view line) {
  auto v = json::parse(line);
  if (!v || !v->is_object()) return std::nullopt;
  auto& o = v->as_object();
  const auto* id = o.if_contains("id");
  if (!id || !id->is_string()) return std::nullopt;
  HelperEvent e;
  e.id = std::string(id->as_string());
  auto is_true = [&](std::string_view key) {
    const auto* f = o.if_contains(key);
    return f && f->is_bool() && f->as_bool();
  };
  if (is_true("gone")) {
    e.kind = HelperEvent::Kind::Gone;
  } else if (is_true("loaded")) {
    e.kind = HelperEvent::Kind::Loaded;
  } else if (auto* sdk = o.if_contains("sdk"); sdk && sdk->is_object()) {
    e.kind = HelperEvent::Kind::Sdk;
    e.sdk = std::move(*sdk);
  } else if (const auto* failed = o.if_contains("failed"); failed && failed->is_string()) {
    log::warn_fields(kHostLogTarget, "webview do app não abriu", {{"error", std::string(failed->as_string())}});
    {
      std::lock_guard l(shared.ids_mu);
      shared.open_ids.erase(e.id);
    }
    e.kind = HelperEvent::Kind::Failed;
  } else {
    return std::nullopt;
  }
  return e;
}

void read_helper_output(int fd, std::shared_ptr<HelperShared> shared, std::shared_ptr<std::promise<bool>> verdict) {
  pthread_setname_np(pthread_self(), "zuna-webview-io");
  LineReader reader(fd);
  const bool ready = ready_verdict(reader.next([] { return kMaxPageMessage; }));
  verdict->set_value(ready);
  verdict.reset();
  if (ready) {
    const auto bound = [&shared] { return event_line_bound(*shared); };
    while (auto line = reader.next(bound)) {
      if (!valid_utf8(*line)) break;
      if (auto e = read_event(*shared, trim_line(*line))) deliver(*shared, std::move(*e));
    }
  }
  shared->dead = true;
  std::set<std::string> ids;
  {
    std::lock_guard l(shared->ids_mu);
    ids.swap(shared->open_ids);
  }
  if (!ids.empty()) {
    log::warn(kHostLogTarget, "o processo da webview do app caiu");
    for (const auto& id : ids) deliver(*shared, HelperEvent{.id = id, .kind = HelperEvent::Kind::Failed, .sdk = {}});
  }
  ::close(fd);
}

}  // namespace

// --- starting ---

std::vector<std::string> helper_environment(const char* const* env) {
  // Every name by itself: the toolkit, media and GL families hold variables that load code
  // (modules, plug-ins, drivers, a plug-in scanner), point at files that do (a plug-in
  // registry, another install prefix) or turn protections off, and new ones come with each
  // release. Only settings of the display, scale, theme, input method and GL fall-backs pass.
  static constexpr std::string_view kNames[] = {
      "DISPLAY", "XAUTHORITY", "HOME", "USER", "LOGNAME", "PATH", "LANG", "LANGUAGE", "TZ",
      "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
      "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION",
      "DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", "XDG_DATA_HOME",
      "XDG_CONFIG_DIRS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
      "WAYLAND_DISPLAY", "FONTCONFIG_FILE", "FONTCONFIG_PATH",
      "GDK_BACKEND", "GDK_SCALE", "GDK_DPI_SCALE",
      "GTK_THEME", "GTK_IM_MODULE", "GTK_CSD", "GTK_OVERLAY_SCROLLING",
      "GST_DEBUG", "GST_DEBUG_NO_COLOR", "GST_GL_API", "GST_GL_PLATFORM", "GST_GL_WINDOW",
      "LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT", "LIBGL_DRI3_DISABLE",
      "MESA_GL_VERSION_OVERRIDE", "MESA_GLSL_VERSION_OVERRIDE", "MESA_GLES_VERSION_OVERRIDE",
      "MESA_SHADER_CACHE_DISABLE",
      // WebKit's own variables only its rendering fall-backs: others turn the sandbox off, open
      // an inspector or load other helper programs.
      "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_DISABLE_DMABUF_RENDERER"};
  std::vector<std::string> out;
  for (const char* const* e = env; e && *e; ++e) {
    const std::string_view entry(*e);
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view name = entry.substr(0, eq);
    if (std::ranges::find(kNames, name) != std::end(kNames)) out.emplace_back(entry);
  }
  return out;
}

std::unique_ptr<HelperProcess> spawn_helper(const fs::path& program, std::chrono::milliseconds ready_wait) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  std::vector<std::string> env = helper_environment(environ);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return nullptr;
  }
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  auto shared = std::make_shared<HelperShared>();
  auto helper = std::make_unique<HelperProcess>(pid, pidfd, in[1], shared);
  auto verdict = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = verdict->get_future();
  std::thread(read_helper_output, out[0], shared, std::move(verdict)).detach();
  bool ready = false;
  if (answer.wait_for(ready_wait) == std::future_status::ready) {
    try {
      ready = answer.get();
    } catch (const std::future_error&) {
      ready = false;
    }
  }
  if (!ready) {
    shared->dead = true;
    return nullptr;  // the destructor kills and reaps
  }
  return helper;
}

// --- the UI thread's state ---

const std::optional<fs::path>& HostState::program_path() {
  if (!program) program = options.program ? options.program() : helper_path();
  return *program;
}

Instant HostState::now() const { return options.clock ? options.clock->now() : std::chrono::steady_clock::now(); }

HelperProcess* HostState::ensure_helper() {
  if (helper && helper->dead()) helper.reset();
  if (!helper && start != StartState::failed) {
    const auto& path = program_path();
    if (path) helper = spawn_helper(*path, options.ready_wait);
    if (start == StartState::untried) start = helper ? StartState::started : StartState::failed;
  }
  return helper.get();
}

HelperProcess* ensure_helper() { return host_state().ensure_helper(); }

}  // namespace zuna::webview
