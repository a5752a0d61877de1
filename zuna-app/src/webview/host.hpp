// The GUI side of the web view program: finding it, starting one copy when first needed,
// writing its command lines, reading its event lines on a thread of its own and noticing when
// it dies. One copy serves every view; which views exist is the slot registry's (slots.hpp).
//
// Threads: everything here runs on the UI thread except the output reader, one unnamed thread
// per started copy. It shares with the UI thread only the open ids and the event sink (each
// under its own mutex, never both held at once) and the dead flag (atomic).
#pragma once

#include <boost/json/value.hpp>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna::webview {

inline constexpr std::string_view kHostLogTarget = "tavro_zuna::webview::imp";

struct HelperEvent {
  enum class Kind : uint8_t { Loaded, Gone, Sdk, Failed };
  std::string id;
  Kind kind = Kind::Loaded;
  // Sdk only: an object. A value, so it reaches the page protocol by reference: a page's
  // message is never copied before its rate limit and size are checked.
  boost::json::value sdk;
  bool operator==(const HelperEvent&) const = default;
};

// Unbounded multi-producer channel of events to the UI thread. `send` never blocks; the wake
// callback (posting a drain to the UI thread) runs after every send, outside the lock.
class EventChannel {
 public:
  void send(HelperEvent e);
  std::vector<HelperEvent> take();
  void set_wake(std::function<void()> wake);
  // Receivers gone: later sends are dropped.
  void close();

 private:
  std::mutex mu_;
  std::deque<HelperEvent> queue_;
  std::function<void()> wake_;
  bool closed_ = false;
};
using EventSender = std::shared_ptr<EventChannel>;

// The parts of one copy shared with its output reader.
struct HelperShared {
  std::mutex ids_mu;
  std::set<std::string> open_ids;
  std::mutex sink_mu;
  EventSender sink;
  std::atomic<bool> dead{false};
};

// One started copy of the program. Releasing it kills and reaps the child.
class HelperProcess {
 public:
  HelperProcess(pid_t pid, int pidfd, int stdin_fd, std::shared_ptr<HelperShared> shared);
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool dead() const { return shared_->dead.load(); }
  // Fills the event sink when it is empty; otherwise `sender` is dropped.
  void offer_sink(const EventSender& sender);
  void add_open(const std::string& id);
  void remove_open(const std::string& id);
  std::set<std::string> open_ids() const;
  // Writes one command as compact JSON and a line feed. A failed write sets the dead flag.
  void send_line(const boost::json::object& command);
  // SIGKILL (through the pidfd when there is one), close the pipe, wait for the exit.
  void kill_and_reap();

 private:
  pid_t pid_;
  int pidfd_;
  int stdin_fd_;
  bool reaped_ = false;
  std::shared_ptr<HelperShared> shared_;
};

// What the host starts and how long it waits; tests point `program` at scripted fakes.
struct HostOptions {
  std::function<std::optional<std::filesystem::path>()> program;  // empty: `helper_path`
  std::chrono::milliseconds ready_wait{5000};
  std::shared_ptr<const Clock> clock;  // empty: the system's monotonic clock
};

// The program beside `exe`, else in its "../lib/tavro-zuna" (the ".." kept as written); the
// first candidate that is a regular file, following links.
std::optional<std::filesystem::path> find_helper(const std::filesystem::path& exe);
// `find_helper` of the running executable, computed once per run.
std::optional<std::filesystem::path> helper_path();

// The part of `env` the web view program is started with: what GTK, WebKit and the display
// need (display, locale, XDG folders, GL and toolkit settings, WebKit's rendering fall-backs),
// each by its name, never the app's own variables, WebKit's switches of its sandbox and
// inspector, nor a variable that makes the toolkit, the media framework or GL load other code.
std::vector<std::string> helper_environment(const char* const* env);

// Starts one copy and waits up to `ready_wait` for its first line; none unless it said
// {"ready":true}. A copy that did not is killed and reaped.
std::unique_ptr<HelperProcess> spawn_helper(const std::filesystem::path& program,
                                            std::chrono::milliseconds ready_wait);

enum class StartState : uint8_t { untried, started, failed };

// The UI thread's host state.
struct HostState {
  HostOptions options;
  std::unique_ptr<HelperProcess> helper;
  StartState start = StartState::untried;
  std::optional<std::optional<std::filesystem::path>> program;  // computed once

  const std::optional<std::filesystem::path>& program_path();
  Instant now() const;
  // Releases a dead copy, starts one unless the first start failed; the held copy or null.
  HelperProcess* ensure_helper();
};

HostState& host_state();
HelperProcess* ensure_helper();

}  // namespace zuna::webview
