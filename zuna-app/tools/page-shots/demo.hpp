// The demo store on the offscreen platform: a Store with the demo session's welcome applied,
// the app's fake clock, and the session's reply rules answering what the store sends, all on the
// UI thread with no socket. One `Demo` is one fresh app; the shots, the shell view tests and the
// frame benchmark build one each.
#pragma once

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/testing.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::demo {

struct Options {
  bool english = false;
  bool identity = true;   // a local identity ("Luana", the demo's id)
  bool welcome = true;    // the gateway said hello and got the demo's welcome
  // The device is signed in to the account the welcome carries (as `make demo` is); off, the
  // session check found only the local identity. Either way no access token is held.
  bool signed_in = true;
  // The data folder the last run left: the community and channel it was on, which the store
  // reopens at start (before the gateway answers, the community is not known yet).
  std::optional<std::pair<std::string, std::string>> saved_place;
  // The version the last run recorded as seen (an upgrade: its settings file is there too),
  // which the what's-new check reads at start.
  std::optional<std::string> seen_version;
  // Frame types the session leaves unanswered, so a test sees a view while its request is on
  // its way (the session's rules answer everything else the store sends).
  std::vector<std::string> unanswered;
  gui::Size size{1400, 900};
};

// The wall clock's time when a demo starts: the moment the demo session's times are written
// against, so its pictures stay the same run to run.
inline constexpr int64_t kSessionNowMs = 1'766'100'000'000;

// The store's clock is the app's fake clock; the wall clock is the demo session's "now".
class SessionClock final : public Clock {
 public:
  explicit SessionClock(gui::App& app) : app_(app) {}
  Instant now() const override { return app_.now(); }
  WallTime wall() const override {
    return WallTime(std::chrono::milliseconds(kSessionNowMs)) +
           std::chrono::duration_cast<WallTime::duration>(app_.now().time_since_epoch());
  }

 private:
  gui::App& app_;
};

// The demo session file of the fake backend (parsed once per process).
const boost::json::value& session();

class Demo {
 public:
  explicit Demo(Options o = {});
  ~Demo();
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  gui::TestApp t;
  gui::App& app = t.app();
  gui::Entity<Core> core;
  gui::Entity<Shell> shell;
  std::optional<gui::TestWindow> window;

  Store& store() { return *core.read(app).store; }
  Shell& shell_state() { return const_cast<Shell&>(shell.read(app)); }
  // Changes the store inside an update of Core and notifies it; the views' revisions move, as
  // the Store's own writers move them.
  void update(const std::function<void(Store&)>& f);
  // The same through the Store's own writers only (a frame handled): no revision is moved for
  // them, so a writer that forgets its own shows as a stale view.
  void feed(const std::function<void(Store&)>& f);
  void update_shell(const std::function<void(Shell&, gui::Context<Shell>&)>& f);
  // Runs what was posted to the UI thread (replies, store events).
  void pump();
  // Moves the fake clock (UI timers and store deadlines together), then pumps and draws.
  void advance(std::chrono::milliseconds d);
  // Frames the store sent, compact JSON, oldest first.
  const std::vector<std::string>& sent() const;
  // Frames of type `t` sent so far.
  size_t sent_of(std::string_view t) const;
  // Every text drawn in the current frame (drawn first when something changed), in paint order.
  std::vector<std::string> texts() const;
  bool shows_text(std::string_view s) const;
  // Handles the frames the session's gateway script sends after the welcome (the ringing
  // call), without its waits.
  void play_gateway_steps();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The body the session's HTTP routes serve for `method` and `path`; none when no route.
std::optional<std::string> http_body(std::string_view method, std::string_view path);

// Registers the embedded fonts with the text system (once per app).
void load_fonts();

}  // namespace zuna::demo
