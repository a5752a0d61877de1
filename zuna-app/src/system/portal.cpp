/*
 * Runs the portal conversation as a chain of asynchronous D-Bus calls on one Qt object. Start-up
 * goes from opening the bus through registration and a version probe to the first look at the
 * command queue. From there `step()` decides: a bind creates a session, subscribes to presses and
 * then binds the shortcuts, while a release closes the session. Nearly all sd-bus callbacks copy
 * what they need and queue the rest with `later()`, so state changes happen outside the callback.
 * `busy_` keeps one bind or close going at a time, and each finished operation calls `step()`
 * again for commands that came in meanwhile.
 */
#include "zuna-app/src/system/portal.hpp"

#include <systemd/sd-bus.h>

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "zuna-app/src/system/dbus_thread.hpp"
#include "zuna-app/src/system/sdbus_pump.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::system {

namespace {

constexpr std::string_view kLog = "tavro_zuna::system::portal";
constexpr const char* kDesktop = "org.freedesktop.portal.Desktop";
constexpr const char* kDesktopPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";

// Shared by the task and the waker it leaves in the command channel. The waker posts while holding
// `mu`, and the task clears `target` under the same lock before it goes, so a post cannot race
// with its destruction.
struct Mailbox {
  std::mutex mu;
  QObject* target = nullptr;
};

// What a Response carried, once its code was 0.
struct Results {
  std::optional<std::string> session_handle;  // only when sent as a string
  std::optional<std::vector<std::string>> shortcut_ids;  // none when absent or undecodable
};

// Prefers the D-Bus message, then the error name, then the errno text. Negative sd-bus results are
// negated first, so -ETIMEDOUT reads as ETIMEDOUT; a caller with no code passes 0 and gets the
// EINVAL text as the last resort.
std::string error_text(const sd_bus_error* e, int r) {
  if (e && e->message) return e->message;
  if (e && e->name) return e->name;
  return std::strerror(r < 0 ? -r : EINVAL);
}

// One "shortcuts" element: (s id, a{sv} properties).
bool read_shortcut(sd_bus_message* m, std::vector<std::string>& ids) {
  const char* id = nullptr;
  if (sd_bus_message_enter_container(m, 'r', "sa{sv}") <= 0) return false;
  if (sd_bus_message_read(m, "s", &id) < 0 || sd_bus_message_skip(m, "a{sv}") < 0) return false;
  // `id` points into the message, so it is copied here. The properties were skipped, not read, but
  // they had to be consumed before the struct can be left.
  ids.emplace_back(id);
  return sd_bus_message_exit_container(m) >= 0;
}

// The "shortcuts" value, positioned at its variant; none when it is not a list of shortcuts.
std::optional<std::vector<std::string>> read_shortcuts(sd_bus_message* m) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(m, &type, &contents) < 0 || type != 'v' || !contents) return std::nullopt;
  const std::string sig = contents;
  // Two encodings are accepted: a plain array of structs, or an array of variants that each hold
  // one such struct.
  if (sig != "a(sa{sv})" && sig != "av") return std::nullopt;
  std::vector<std::string> ids;
  if (sd_bus_message_enter_container(m, 'v', contents) < 0) return std::nullopt;
  // Dropping the leading 'a' gives the element type: "a(sa{sv})" becomes "(sa{sv})" and "av"
  // becomes "v".
  if (sd_bus_message_enter_container(m, 'a', sig.substr(1).c_str()) < 0) return std::nullopt;
  for (;;) {
    if (sig == "av") {
      const char* inner = nullptr;
      // Peeking returns 0 at the end of the array, which ends the loop. An element of another type
      // rejects the whole list instead of being left out.
      if (sd_bus_message_peek_type(m, &type, &inner) <= 0) break;
      if (type != 'v' || !inner || std::string(inner) != "(sa{sv})") return std::nullopt;
      if (sd_bus_message_enter_container(m, 'v', inner) < 0 || !read_shortcut(m, ids) ||
          sd_bus_message_exit_container(m) < 0)
        return std::nullopt;
    } else {
      if (sd_bus_message_at_end(m, false) > 0) break;
      if (!read_shortcut(m, ids)) return std::nullopt;
    }
  }
  // Leaves the array, then the variant, so the caller stands just behind the value and can close
  // its dictionary entry.
  if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return std::nullopt;
  return ids;
}

// Results of a Response body (u code, a{sv} results); an error text when it is not one, or when
// the code is not 0.
std::variant<Results, std::string> read_response(sd_bus_message* m) {
  if (!sd_bus_message_has_signature(m, "ua{sv}"))
  {
    const char* sig = sd_bus_message_get_signature(m, true);
    return std::string("resposta do portal ilegível: ") + (sig ? sig : "");
  }
  uint32_t code = 0;
  if (int r = sd_bus_message_read(m, "u", &code); r < 0) return error_text(nullptr, r);
  // Any code but 0 becomes an error text, so 1 gives "portal respondeu 1" and the results are not
  // read.
  if (code != 0) return "portal respondeu " + std::to_string(code);
  Results out;
  if (int r = sd_bus_message_enter_container(m, 'a', "{sv}"); r < 0) return error_text(nullptr, r);
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (int r = sd_bus_message_read(m, "s", &key); r < 0) return error_text(nullptr, r);
    const std::string k = key;
    char type = 0;
    const char* contents = nullptr;
    sd_bus_message_peek_type(m, &type, &contents);
    // The variant's type is checked before reading. A handle sent as another type lands in the
    // skip branch below, which leaves `session_handle` empty and keeps the reader in step for the
    // next entry.
    if (k == "session_handle" && contents && std::string(contents) == "s") {
      const char* h = nullptr;
      if (sd_bus_message_read(m, "v", "s", &h) >= 0) out.session_handle = h;
    } else if (k == "shortcuts") {
      out.shortcut_ids = read_shortcuts(m);
      if (!out.shortcut_ids) {
        // An undecodable list leaves the reader inside it: the rest of the body is not needed.
        return out;
      }
    } else {
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  return out;
}

class PortalTask : public QObject {
 public:
  PortalTask(SistemaSender events, Receiver<bool> commands, bool portuguese, std::string address)
      : events_(std::move(events)),
        commands_(std::move(commands)),
        portuguese_(portuguese),
        address_(std::move(address)),
        box_(std::make_shared<Mailbox>()) {}
  // Detaches the task from other threads first, by clearing the mailbox and the waker, then
  // releases the slots whose callbacks carry `this`. The slots go in the body, so before the
  // `pump_` member is destroyed.
  ~PortalTask() override {
    {
      std::lock_guard l(box_->mu);
      box_->target = nullptr;
    }
    if (commands_) commands_->set_waker(nullptr);
    drop_request();
    if (activated_) sd_bus_slot_unref(activated_);
    for (sd_bus_slot* s : calls_) sd_bus_slot_unref(s);
  }

  void start() {
    OpenedBus b = open_bus(address_);
    if (!b.bus) {
      portal_shortcuts_state().store(2, std::memory_order_relaxed);
      log::info_fields(kLog, "sem barramento da sessão: atalhos só com a janela em foco", {{"error", b.error}});
      return end();
    }
    pump_ = std::make_unique<SdBusPump>(b.bus);
    // Queued, so `lost()` runs after the pump's own callback has returned.
    pump_->on_closed = [this] { later([this] { lost(); }); };
    sd_bus* bus = pump_->bus();
    // The registry may be missing (a portal that predates it): the answer does not matter.
    call(sd_bus_call_method_async(bus, nullptr, kDesktop, kDesktopPath, "org.freedesktop.host.portal.Registry", "Register",
                                  &PortalTask::on_registered, this, "sa{sv}", "tavro-zuna", 0));
  }

 private:
  // Runs `f` from the task's event loop once the current callback has returned. Qt drops the
  // queued call if the task is destroyed first, so `this` stays valid inside `f`.
  void later(std::function<void()> f) {
    QMetaObject::invokeMethod(this, [f = std::move(f)] { f(); }, Qt::QueuedConnection);
  }
  void call(int r) {
    if (r < 0) log::debug_fields(kLog, "portal: chamada não saiu", {{"error", std::strerror(-r)}});
    if (pump_) pump_->kick();
  }

  // The reply is not examined, so an error leads to the probe just as success does. Sending the
  // probe from here means registration is settled before the next portal call.
  static int on_registered(sd_bus_message*, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    self->call(sd_bus_call_method_async(self->pump_->bus(), nullptr, kDesktop, kDesktopPath,
                                        "org.freedesktop.DBus.Properties", "Get", &PortalTask::on_version, self, "ss",
                                        kShortcuts, "version"));
    return 1;
  }
  static int on_version(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    uint32_t version = 0;
    // Reading the property at all proves that the interface exists; the number itself is not used
    // further.
    const bool ok = !sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_read(m, "v", "u", &version) >= 0;
    // Copied now, because the message may be gone when the queued call runs.
    std::string portal = sd_bus_message_get_sender(m) ? sd_bus_message_get_sender(m) : "";
    self->later([self, ok, portal] { self->probed(ok, portal); });
    return 1;
  }

  void probed(bool ok, const std::string& portal) {
    // A lost connection may have ended the task while this call was queued.
    if (ended_) return;
    if (!ok) {
      portal_shortcuts_state().store(2, std::memory_order_relaxed);
      log::info(kLog, "portal sem GlobalShortcuts: atalhos só com a janela em foco");
      return end();
    }
    portal_shortcuts_state().store(1, std::memory_order_relaxed);
    portal_ = portal;
    const char* unique = nullptr;
    sender_name_ = sd_bus_get_unique_name(pump_->bus(), &unique) >= 0 && unique ? portal_sender_name(unique) : "";
    {
      std::lock_guard l(box_->mu);
      box_->target = this;
    }
    // Captures the box, not `this`, so a waker that outlives the task finds a null target. The
    // queued call moves the work from the sender's thread to the task's.
    commands_->set_waker([box = box_] {
      std::lock_guard l(box->mu);
      if (auto* t = box->target)
        QMetaObject::invokeMethod(t, [t] { static_cast<PortalTask*>(t)->step(); }, Qt::QueuedConnection);
    });
    // Takes up commands queued before the waker was in place. Installing the waker first leaves no
    // gap between the two.
    step();
  }

  // The connection went: a request in flight gets no response; the task has nothing left to do.
  void lost() {
    if (ended_) return;
    // The state becomes 2 only if the probe had not answered yet; a connection lost after a
    // successful probe leaves it at 1.
    if (!portal_shortcuts_state().load(std::memory_order_relaxed)) portal_shortcuts_state().store(2, std::memory_order_relaxed);
    if (request_) log::warn_fields(kLog, "portal não ligou os atalhos", {{"error", "portal sem resposta"}});
    end();
  }

  void step() {
    // While busy, commands stay in the queue undrained; the end of the running bind or close calls
    // this again.
    if (ended_ || busy_ || !commands_) return;
    std::vector<bool> values = commands_->drain();
    if (values.empty()) {
      if (commands_->is_finished()) end();  // the session ends with the connection, unclosed
      return;
    }
    // Earlier values are dropped. With a session open, a queue of false, true ends in true and
    // changes nothing, so the session is not closed and rebound.
    const bool want = values.back();
    if (want && !session_) return bind();
    if (!want && session_) return close_session();
  }

  // Request objects: the Response subscription is made before the call, so an early response is
  // not lost; the step ends when both the call's reply and the response are in.
  struct Request {
    sd_bus_slot* match = nullptr;
    sd_bus_slot* call = nullptr;
    bool replied = false;
    std::optional<std::variant<Results, std::string>> response;
    std::function<void(std::variant<Results, std::string>)> done;
  };

  // Sends one portal method and hands its outcome to `done` once, as results or an error text.
  // `args` fills the body, and must pass `token` as the "handle_token" option, because the
  // response is awaited on the path built from it.
  void request(const char* member, const std::string& token, const std::function<int(sd_bus_message*)>& args,
               std::function<void(std::variant<Results, std::string>)> done) {
    // Sender "1_42" and token "zuna_s1" give ".../request/1_42/zuna_s1". An empty sender name
    // gives a double slash, which the check below refuses.
    const std::string path = portal_request_path(sender_name_, token);
    if (!sd_bus_object_path_is_valid(path.c_str()))
      return later([done, path] { done("caminho de objeto inválido: " + path); });
    request_ = std::make_unique<Request>();
    request_->done = std::move(done);
    sd_bus* bus = pump_->bus();
    int r = sd_bus_match_signal_async(bus, &request_->match, portal_.empty() ? nullptr : portal_.c_str(), path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", &PortalTask::on_response, nullptr, this);
    sd_bus_message* m = nullptr;
    if (r >= 0) r = sd_bus_message_new_method_call(bus, &m, kDesktop, kDesktopPath, kShortcuts, member);
    if (r >= 0) r = args(m);
    if (r >= 0) r = sd_bus_call_async(bus, &request_->call, m, &PortalTask::on_request_reply, this, 0);
    // A queued call holds its own reference; if a step failed before `m` was created, unref
    // accepts null.
    sd_bus_message_unref(m);
    pump_->kick();
    // Failures are queued too, so `done` does not run inside this function.
    if (r < 0) later([this, r] { finish_request(error_text(nullptr, r)); });
  }
  static int on_request_reply(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    const sd_bus_error* e = sd_bus_message_get_error(m);
    std::optional<std::string> failed;
    // An error reply ends the request at once, without waiting for a Response. A good reply just
    // marks one of the two halves as in.
    if (e) failed = error_text(e, 0);
    self->later([self, failed] {
      if (!self->request_) return;
      if (failed) return self->finish_request(*failed);
      self->request_->replied = true;
      self->maybe_finish();
    });
    return 1;
  }
  static int on_response(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    // Decoded inside the callback, while the message is valid; the queued part works on the copy.
    auto got = read_response(m);
    self->later([self, got = std::move(got)] {
      // The first Response counts. One that arrives after the request ended, or a second one, is
      // ignored.
      if (!self->request_ || self->request_->response) return;
      self->request_->response = got;
      self->maybe_finish();
    });
    return 1;
  }
  void maybe_finish() {
    if (request_ && request_->replied && request_->response) finish_request(*request_->response);
  }
  // Releasing both slots cancels their callbacks, so a late answer cannot be taken for the next
  // request's.
  void drop_request() {
    if (!request_) return;
    sd_bus_slot_unref(request_->match);
    sd_bus_slot_unref(request_->call);
    request_.reset();
  }
  void finish_request(std::variant<Results, std::string> outcome) {
    if (!request_) return;
    // `done` is moved out and the request dropped before the call, because `done` may start a new
    // request: a failed CreateSession goes through `bind_failed()` and `step()` straight to
    // another `bind()` if a true is queued. The outcome comes by value, since dropping the request
    // destroys the stored response.
    auto done = std::move(request_->done);
    drop_request();
    done(std::move(outcome));
  }

  // Appends an a{sv} whose values are all strings. The first failure stays in `r` and skips the
  // remaining steps.
  static int append_options(sd_bus_message* m, std::initializer_list<std::pair<const char*, std::string>> opts) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& [k, v] : opts)
      if (r >= 0) r = sd_bus_message_append(m, "{sv}", k, "s", v.c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
  }

  void bind() {
    busy_ = true;
    // The counter gives each attempt its own tokens, zuna_s1 and zuna_b1, then zuna_s2 and
    // zuna_b2, so their request paths differ and an old response cannot match a new request.
    ++attempt_;
    const std::string session_token = "zuna_s" + std::to_string(attempt_);
    const std::string bind_token = "zuna_b" + std::to_string(attempt_);
    request(
        "CreateSession", session_token,
        [&](sd_bus_message* m) {
          return append_options(m, {{"handle_token", session_token}, {"session_handle_token", session_token}});
        },
        [this, bind_token](std::variant<Results, std::string> got) {
          if (auto* e = std::get_if<std::string>(&got)) return bind_failed(*e);
          const auto& handle = std::get<Results>(got).session_handle;
          if (!handle) return bind_failed("sessão sem nome");
          if (!sd_bus_object_path_is_valid(handle->c_str())) return bind_failed("caminho de objeto inválido: " + *handle);
          subscribe_activated(*handle, bind_token);
        });
  }

  // Subscribes before the shortcuts are bound, so the subscription is in place when presses can
  // start. The handle and token wait in members because the install callback receives just `this`.
  void subscribe_activated(const std::string& handle, const std::string& bind_token) {
    pending_handle_ = handle;
    pending_bind_token_ = bind_token;
    int r = sd_bus_match_signal_async(pump_->bus(), &activated_, portal_.empty() ? nullptr : portal_.c_str(), kDesktopPath, kShortcuts, "Activated",
                                      &PortalTask::on_activated, &PortalTask::on_activated_installed, this);
    pump_->kick();
    if (r < 0) bind_failed(error_text(nullptr, r));
  }
  static int on_activated_installed(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    std::optional<std::string> failed;
    if (const sd_bus_error* e = sd_bus_message_get_error(m)) failed = error_text(e, 0);
    self->later([self, failed] {
      if (failed) return self->bind_failed(*failed);
      self->bind_shortcuts();
    });
    return 1;
  }

  void bind_shortcuts() {
    // A local copy for the completion handler, which must still name this session when the answer
    // arrives.
    const std::string handle = pending_handle_;
    const bool pt = portuguese_;
    request(
        "BindShortcuts", pending_bind_token_,
        [&](sd_bus_message* m) {
          int r = sd_bus_message_append(m, "o", handle.c_str());
          if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa{sv})");
          for (const auto& s : portal_shortcut_table()) {
            if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa{sv}");
            if (r >= 0) r = sd_bus_message_append(m, "s", s.id);
            if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
            if (r >= 0) r = sd_bus_message_append(m, "{sv}", "description", "s", pt ? s.portuguese : s.english);
            if (r >= 0) r = sd_bus_message_append(m, "{sv}", "preferred_trigger", "s", s.trigger);
            if (r >= 0) r = sd_bus_message_close_container(m);
            if (r >= 0) r = sd_bus_message_close_container(m);
          }
          if (r >= 0) r = sd_bus_message_close_container(m);
          if (r >= 0) r = sd_bus_message_append(m, "s", "");
          if (r >= 0) r = append_options(m, {{"handle_token", pending_bind_token_}});
          return r;
        },
        [this, handle](std::variant<Results, std::string> got) {
          if (auto* e = std::get_if<std::string>(&got)) {
            const std::string why = *e;
            // The portal already holds a session at this point, so it is closed before the failure
            // is reported. `busy_` stays set until then, which holds back the next attempt.
            return send_close(handle, [this, why] { bind_failed(why); });
          }
          const auto& ids = std::get<Results>(got).shortcut_ids;
          // A missing or undecodable list counts as nothing bound and reports both names. With
          // just "mute" bound, the conflict list is "Ctrl+Shift+D".
          auto missing = unbound_shortcuts(ids ? *ids : std::vector<std::string>{});
          if (!missing.empty()) (void)events_.send(SistemaEvent{SistemaEvent::ShortcutConflicts{std::move(missing)}});
          // Kept even when some shortcuts were refused, so the bound ones work. From here on
          // `on_activated` accepts presses for this handle.
          session_ = handle;
          busy_ = false;
          step();
        });
  }

  void bind_failed(const std::string& why) {
    log::warn_fields(kLog, "portal não ligou os atalhos", {{"error", why}});
    // Null when CreateSession itself failed. The unref returns null, which clears the member for
    // the next bind.
    if (activated_) activated_ = sd_bus_slot_unref(activated_);
    busy_ = false;
    // There is no retry by itself: with an empty queue the task waits for the next true.
    step();
  }

  static int on_activated(sd_bus_message* m, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    if (!sd_bus_message_has_signature(m, "osta{sv}")) return 0;
    const char *handle = nullptr, *id = nullptr;
    if (sd_bus_message_read(m, "os", &handle, &id) < 0) return 0;
    // Drops presses from another session, and those that arrive before binding has finished or
    // after a close has begun. The comparison is by content, as `session_` is a string.
    if (!self->session_ || *self->session_ != handle) return 0;
    const std::string which = id;
    if (which == "mute") (void)self->events_.send(SistemaEvent{SistemaEvent::ToggleMute{}});
    else if (which == "deafen") (void)self->events_.send(SistemaEvent{SistemaEvent::ToggleDeafen{}});
    return 0;
  }

  void close_session() {
    busy_ = true;
    // Cleared at once, before the portal confirms, so presses are no longer accepted while the
    // close is pending.
    const std::string handle = *std::exchange(session_, std::nullopt);
    if (activated_) activated_ = sd_bus_slot_unref(activated_);
    send_close(handle, [this] {
      busy_ = false;
      step();
    });
  }
  // Session "Close", waiting for its reply, whatever it is.
  void send_close(const std::string& handle, std::function<void()> then) {
    // One continuation is enough: both callers run with `busy_` set, so two closes do not overlap.
    then_close_ = std::move(then);
    sd_bus_slot* s = nullptr;
    int r = sd_bus_call_method_async(pump_->bus(), &s, kDesktop, handle.c_str(), "org.freedesktop.portal.Session", "Close",
                                     &PortalTask::on_closed, this, "");
    if (r >= 0) calls_.push_back(s);
    pump_->kick();
    // A close that could not be sent still runs the continuation; otherwise `busy_` would stay set
    // and `step()` would ignore later commands.
    if (r < 0) later([this] { closed(); });
  }
  static int on_closed(sd_bus_message*, void* ud, sd_bus_error*) {
    auto* self = static_cast<PortalTask*>(ud);
    self->later([self] { self->closed(); });
    return 1;
  }
  void closed() {
    if (auto f = std::move(then_close_)) f();
  }

  // The common exit for a bus that did not open, a missing interface, a lost connection and a
  // finished command channel. The flag makes repeated calls harmless and turns queued steps away,
  // and `deleteLater()` lets the calling method return before the object goes.
  void end() {
    if (ended_) return;
    ended_ = true;
    {
      std::lock_guard l(box_->mu);
      box_->target = nullptr;
    }
    if (commands_) commands_->set_waker(nullptr);
    commands_.reset();  // later commands find the channel closed
    events_ = SistemaSender{};
    deleteLater();
  }

  SistemaSender events_;
  std::optional<Receiver<bool>> commands_;
  bool portuguese_;
  std::string address_;
  std::shared_ptr<Mailbox> box_;
  std::unique_ptr<SdBusPump> pump_;
  std::string portal_;  // the portal's unique name, from its probe reply
  std::string sender_name_;
  uint32_t attempt_ = 0;
  // Set when BindShortcuts has succeeded, and empty during the bind although the portal has
  // already created the session.
  std::optional<std::string> session_;
  std::string pending_handle_, pending_bind_token_;
  sd_bus_slot* activated_ = nullptr;
  std::unique_ptr<Request> request_;
  std::vector<sd_bus_slot*> calls_;
  std::function<void()> then_close_;
  // True from the start of a bind or close until its last answer or failure.
  bool busy_ = false;
  bool ended_ = false;
};

}  // namespace

// Relaxed access is enough for this byte, as no other data is published through it.
std::atomic<uint8_t>& portal_shortcuts_state() {
  static std::atomic<uint8_t> state{0};
  return state;
}

// ":1.42" becomes "1_42".
std::string portal_sender_name(std::string_view unique_name) {
  while (unique_name.starts_with(':')) unique_name.remove_prefix(1);
  std::string out(unique_name);
  std::replace(out.begin(), out.end(), '.', '_');
  return out;
}

std::string portal_request_path(std::string_view sender_name, std::string_view token) {
  return "/org/freedesktop/portal/desktop/request/" + std::string(sender_name) + "/" + std::string(token);
}

const std::vector<PortalShortcut>& portal_shortcut_table() {
  static const std::vector<PortalShortcut> table = {
      {"mute", "CTRL+SHIFT+m", "Ctrl+Shift+M", "Silenciar o microfone (Tavro Fanu)", "Mute microphone (Tavro Fanu)"},
      {"deafen", "CTRL+SHIFT+d", "Ctrl+Shift+D", "Ensurdecer (Tavro Fanu)", "Deafen (Tavro Fanu)"},
  };
  return table;
}

// Compares by id but returns display names; ids that are not in the table are ignored, and an
// empty input returns both names.
std::vector<std::string> unbound_shortcuts(const std::vector<std::string>& bound_ids) {
  std::vector<std::string> out;
  for (const auto& s : portal_shortcut_table())
    if (std::find(bound_ids.begin(), bound_ids.end(), s.id) == bound_ids.end()) out.emplace_back(s.conflict_name);
  return out;
}

void spawn_portal_task(SistemaSender events, Receiver<bool> commands, bool portuguese, std::string address) {
  QThread* thread = dbus_thread();
  auto* task = new PortalTask(std::move(events), std::move(commands), portuguese, std::move(address));
  // Moved before the start is queued, so `start()` and the pump it creates run on the D-Bus
  // thread. After this call the task is reached through queued calls, and it deletes itself in
  // `end()` or when the thread finishes.
  task->moveToThread(thread);
  QObject::connect(thread, &QThread::finished, task, &QObject::deleteLater);
  QMetaObject::invokeMethod(task, [task] { task->start(); }, Qt::QueuedConnection);
}

}  // namespace zuna::system
