// The process entry of tavro-zuna: the version flag, logging, the start request, the
// single-instance lock with its loopback hand-over, the runtime, then the app itself through
// a callback, and the teardown.
//
// Thread contract: `run_entry` runs on the process's first thread, which becomes the UI
// thread; it starts only the runtime's threads and the detached hand-over listener "zuna-ipc".
//
// Decisions:
// - The entry is a function of the arguments and a run-the-app callback (main passes one that
//   builds gui::App and the set-up run), so tests reach every start state in one process: a
//   second open of app.lock conflicts with a lock held through another descriptor.
// - The data directory is created 0700 (it holds the identity and the lock with its token),
//   not with the wide default bits.
// - The token is 16 bytes from getrandom(2) as 32 lowercase hex digits.
// - A broken pipe never kills the process: SIGPIPE is ignored before any thread exists, and
//   every writer sees EPIPE instead.
// - An argument that is not valid UTF-8 is never a launch request and is otherwise ignored.
// - A second start waits for the running instance's "ok" (or, from a build that does not
//   answer, a clean close after the whole line). It tries again a few times only while nothing
//   of its line has gone out (the lock file empty or half-written, no connection) or while the
//   running instance says "busy": a line written and not answered may still be acted on, and a
//   second copy would act on one link twice. Then it says on stderr, in the saved language,
//   that the request was not delivered and exits with status 1. It does not open a window of
//   its own: two instances would share one data directory, which the lock exists to prevent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuna-app/src/links.hpp"
#include "zuna-base/src/runtime.hpp"

namespace zuna::entry {

inline constexpr std::string_view kVersion = "0.3.20";

struct Handover {
  std::string token;
  uint16_t port = 0;
};

// What the set-up run receives.
struct RunValues {
  std::shared_ptr<Runtime> runtime;
  std::optional<Handover> handover;
  LaunchReceiver requests;
  // A clone of main's sender, for the open-URLs handler.
  LaunchSender url_sender;
  std::vector<std::string> args;  // after the program name
};

// Builds and runs the app; returns when its event loop has ended.
using RunApp = std::function<void(RunValues)>;

enum class StartState { version, second_instance, winner, unlocked };

struct Outcome {
  int status = 0;
  StartState state = StartState::unlocked;
};

// The whole entry. `args` holds every argument after the program name, as raw bytes. `err`
// takes the one line of a second start whose request was not taken.
Outcome run_entry(const std::vector<std::string>& args, const RunApp& run, std::ostream& out,
                  std::ostream& err = std::cerr);

// Pieces, for tests.
bool version_requested(const std::vector<std::string>& args);
std::optional<LaunchRequest> first_launch_request(const std::vector<std::string>& args);
std::string new_token();

struct Lock {
  StartState state = StartState::unlocked;
  int lock_fd = -1;    // winner: the held descriptor, kept for the process's life
  int listen_fd = -1;  // winner with a listener
  std::optional<Handover> handover;
};
// Steps 5-6 and the winner's writes: takes app.lock in `dir`, or finds it busy.
Lock take_lock(const std::filesystem::path& dir);
// A second instance's hand-over from the lock file's text.
enum class HandOver : uint8_t {
  no_listener,  // the text holds just a process id: the running instance cannot be reached
  not_ready,    // the text is empty or half-written: the running instance is still writing it
  taken,        // the running instance answered "ok", or read the whole line and closed
  unsent,       // no connection, or not a byte of the line written: the line may go again
  busy,         // the running instance let the line go unread and said so: it may go again
  unanswered,   // written, then a reset, another answer or silence: it may have been acted on
};
HandOver hand_over(std::string_view lock_text, const std::optional<LaunchRequest>& request);
// Whether a hand-over that ended so may be tried again.
bool may_resend(HandOver result);
// Tries `hand_over` up to this many times, this far apart, while `may_resend`, before the
// second start gives up.
inline constexpr int kHandOverTries = 3;
inline constexpr std::chrono::milliseconds kHandOverPause{300};

}  // namespace zuna::entry
