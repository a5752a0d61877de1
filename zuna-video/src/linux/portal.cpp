/*
 * Obtains a screen cast from the desktop portal over D-Bus and returns a PipeWire descriptor with
 * the node to read. portal_screencast_session runs the steps in a fixed order (create the session,
 * select sources, start, open the remote), holding the connection's mutex throughout, the user's
 * dialog included. Each of the first three goes through Run::request, which subscribes to a
 * Response signal at a path worked out beforehand and then drives the bus until it arrives. Once
 * the session exists, a failure closes it; on success it stays open until portal_close_session is
 * called with its path.
 */
#include "zuna-video/src/linux/portal.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace zuna::video {

namespace {

constexpr const char* kDest = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";

// Gives the form of a unique name that fits in an object path: ":1.42" becomes "1_42".
std::string sender_part(const std::string& unique) {
  std::string s = unique;
  if (!s.empty() && s[0] == ':') s.erase(0, 1);
  for (char& c : s)
    if (c == '.') c = '_';
  return s;
}

ScreenCastError bus_error(std::string message) {
  return {ScreenCastError::Kind::bus_error, {}, std::move(message)};
}

// Takes either sign, since sd-bus returns negative codes and errno is positive.
ScreenCastError bus_error(int rc) { return bus_error(std::strerror(rc < 0 ? -rc : rc)); }

// True just for the listed names after the portal's prefix, compared whole:
// "org.freedesktop.portal.Error.NotFound" matches, an unlisted ending does not.
bool is_portal_error(const char* name) {
  static constexpr const char* kNames[] = {"Failed", "InvalidArgument", "NotFound", "Exist",
                                           "NotAllowed", "Cancelled", "WindowDestroyed"};
  constexpr std::string_view prefix = "org.freedesktop.portal.Error.";
  std::string_view n = name ? name : "";
  if (!n.starts_with(prefix)) return false;
  n.remove_prefix(prefix.size());
  for (const char* k : kNames)
    if (n == k) return true;
  return false;
}

// Goes from the most to the least specific: a known portal error keeps its name and message, any
// other error gives its message, then its name, and the return code serves when the bus supplied
// neither.
ScreenCastError from_error(const sd_bus_error& e, int rc) {
  if (e.name && is_portal_error(e.name))
    return {ScreenCastError::Kind::portal_error, e.name, e.message ? e.message : ""};
  if (e.message && *e.message) return bus_error(e.message);
  if (e.name) return bus_error(e.name);
  return bus_error(rc);
}

struct ErrorGuard {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~ErrorGuard() { sd_bus_error_free(&e); }
};

struct MessageGuard {
  sd_bus_message* m = nullptr;
  ~MessageGuard() { sd_bus_message_unref(m); }
};

// Releasing the slot removes the match, so the callback cannot run afterwards with a pointer to
// data that is gone.
struct SlotGuard {
  sd_bus_slot* s = nullptr;
  ~SlotGuard() { sd_bus_slot_unref(s); }
};

// One option of an a{sv} dictionary.
struct Option {
  const char* key;
  // Selects which of the fields below is sent; for 'b' it is u, where any non-zero value means
  // true.
  char type;  // 's', 'u' or 'b'
  std::string s;
  uint32_t u = 0;
};

// Writes the whole dictionary, and an empty list still produces the empty array that the method
// signatures require. After the first failure r stays negative and the remaining steps are
// skipped.
int append_options(sd_bus_message* m, const std::vector<Option>& options) {
  int r = sd_bus_message_open_container(m, 'a', "{sv}");
  for (const Option& o : options) {
    if (r < 0) return r;
    r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append_basic(m, 's', o.key);
    // The variant's signature has to be a terminated string, hence the second character.
    const char sig[2] = {o.type, 0};
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', sig);
    if (r >= 0) {
      if (o.type == 's') r = sd_bus_message_append_basic(m, 's', o.s.c_str());
      else if (o.type == 'u') r = sd_bus_message_append_basic(m, 'u', &o.u);
      else {
        // sd-bus reads a boolean through a pointer to int, so u is not passed directly.
        int b = o.u != 0;
        r = sd_bus_message_append_basic(m, 'b', &b);
      }
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
  }
  if (r >= 0) r = sd_bus_message_close_container(m);
  return r;
}

// What a Response carried, as far as the flow reads it.
struct Response {
  // Set by the first signal and ends the wait in request; the other fields mean nothing before
  // that.
  bool arrived = false;
  bool undecodable = false;
  // 0 is success, 1 a cancellation by the user and anything else another refusal; see from_code.
  uint32_t code = 0;
  std::optional<std::string> session_handle;
  std::optional<uint32_t> first_node;
  bool streams_seen = false;
};

// Walks the a{sv} results. Entering a container gives a positive value for an element, 0 at the
// end and a negative one on error, so each loop is followed by a check of how it ended. Unknown
// keys are skipped, and each container entered must be left again before the next element can be
// read.
int read_results(sd_bus_message* m, Response& out) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &key)) < 0) return r;
    if (std::strcmp(key, "session_handle") == 0) {
      const char* v = nullptr;
      // The portal sends it as a string; an object path is taken as well.
      if (sd_bus_message_enter_container(m, 'v', "s") > 0 ||
          sd_bus_message_enter_container(m, 'v', "o") > 0) {
        // Reading needs the exact type, so it is asked for here: 's' or 'o', depending on which
        // variant was entered above.
        char t = 0;
        sd_bus_message_peek_type(m, &t, nullptr);
        if ((r = sd_bus_message_read_basic(m, t, &v)) < 0) return r;
        // v points into the message, which does not outlive the callback, so the text is copied.
        out.session_handle = v;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
      } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
        return r;
      }
    } else if (std::strcmp(key, "streams") == 0) {
      // Unlike session_handle, a streams value of another type is an error and makes the whole
      // response undecodable.
      if ((r = sd_bus_message_enter_container(m, 'v', "a(ua{sv})")) < 0) return r;
      if ((r = sd_bus_message_enter_container(m, 'a', "(ua{sv})")) < 0) return r;
      out.streams_seen = true;
      while ((r = sd_bus_message_enter_container(m, 'r', "ua{sv}")) > 0) {
        uint32_t node = 0;
        if ((r = sd_bus_message_read_basic(m, 'u', &node)) < 0) return r;
        // Only the first stream counts: with nodes 57 and 58 the result is 57.
        if (!out.first_node) out.first_node = node;
        // id, position, size, source_type and mapping_id are not used.
        if ((r = sd_bus_message_skip(m, "a{sv}")) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
      }
      if (r < 0) return r;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    } else {
      if ((r = sd_bus_message_skip(m, "v")) < 0) return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* out = static_cast<Response*>(userdata);
  // Later signals are ignored, so they cannot overwrite a result that is already complete.
  if (out->arrived) return 0;
  out->arrived = true;
  if (sd_bus_message_read_basic(m, 'u', &out->code) < 0 || read_results(m, *out) < 0)
    out->undecodable = true;
  return 0;
}

// An empty new owner means that the name left the bus. A direct handover to another owner does not
// set the flag.
int on_owner_changed(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) >= 0 && new_owner &&
      *new_owner == '\0')
    *static_cast<bool*>(userdata) = true;
  return 0;
}

// State of one pass through the portal, used with the bus mutex held. The signal match set up by
// init points at portal_gone_, so the object must stay where it is and must not be copied.
class Run {
 public:
  explicit Run(sd_bus* bus) : bus_(bus) {}

  std::expected<void, ScreenCastError> init() {
    const char* unique = nullptr;
    if (int r = sd_bus_get_unique_name(bus_, &unique); r < 0) return std::unexpected(bus_error(r));
    unique_ = unique;
    // A portal that leaves the bus while a request waits would otherwise leave the run pending
    // for ever: its going away ends the wait as a request without a response.
    const std::string gone = "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop."
                             "DBus',member='NameOwnerChanged',arg0='" + std::string(kDest) + "'";
    if (int r = sd_bus_add_match(bus_, &owner_slot_.s, gone.c_str(), on_owner_changed, &portal_gone_);
        r < 0)
      return std::unexpected(bus_error(r));
    // The Response must come from the portal itself: match on its current owner.
    ErrorGuard e;
    MessageGuard reply;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", &e.e, &reply.m, "s", kDest);
    if (r < 0) return {};  // not on the bus: the first call reports it
    const char* owner = nullptr;
    // The unique name behind the well-known one. It stays empty if the portal is not running yet,
    // and request then leaves the sender out of its match.
    if (sd_bus_message_read_basic(reply.m, 's', &owner) >= 0 && owner) owner_ = owner;
    return {};
  }

  const std::string& unique() const { return unique_; }

  // Reports just the one case where the portal answers but does not know the ScreenCast interface.
  // Any other failure passes here and shows up in the first real request.
  std::expected<void, ScreenCastError> check_interface() {
    ErrorGuard e;
    MessageGuard reply;
    int r = sd_bus_get_property(bus_, kDest, kPath, kScreenCast, "version", &e.e, &reply.m, "u");
    if (r < 0 && sd_bus_error_has_name(&e.e, SD_BUS_ERROR_INVALID_ARGS) && e.e.message &&
        std::strstr(e.e.message, kScreenCast))
      return std::unexpected(
          ScreenCastError{ScreenCastError::Kind::interface_missing, kScreenCast, {}});
    return {};
  }

  // The request protocol: match first, then the call, then wait for the first Response.
  std::expected<Response, ScreenCastError> request(const char* method,
                                                   const std::optional<std::string>& session,
                                                   bool parent_window,
                                                   std::vector<Option> options) {
    // The path follows from our bus name and the token, so it is known before the call.
    // Subscribing only after the reply could miss a Response sent in between.
    const std::string token = portal_handle_token();
    const std::string path = portal_request_path(unique_, token);
    // Tells the portal which token to build the request path from; without it the signal would
    // come from a path that nothing here listens to.
    options.insert(options.begin(), Option{"handle_token", 's', token});
    // Declared before slot, so it is destroyed after it and the callback never has a dangling
    // target on any return.
    Response resp;
    SlotGuard slot;
    std::string match = "type='signal',interface='" + std::string(kRequest) +
                        "',member='Response',path='" + path + "'";
    if (!owner_.empty()) match += ",sender='" + owner_ + "'";
    if (int r = sd_bus_add_match(bus_, &slot.s, match.c_str(), on_response, &resp); r < 0)
      return std::unexpected(bus_error(r));

    MessageGuard call;
    int r = sd_bus_message_new_method_call(bus_, &call.m, kDest, kPath, kScreenCast, method);
    // Arguments go in the order of the method signature: session, parent window, options.
    // CreateSession has just the options, SelectSources adds the session and Start takes all
    // three.
    if (r >= 0 && session) r = sd_bus_message_append_basic(call.m, 'o', session->c_str());
    if (r >= 0 && parent_window) r = sd_bus_message_append_basic(call.m, 's', "");
    if (r >= 0) r = append_options(call.m, options);
    if (r < 0) return std::unexpected(bus_error(r));
    ErrorGuard e;
    MessageGuard reply;
    // Shows only whether the portal accepted the call; the outcome comes with the signal. Signals
    // that arrive while this waits are queued by sd-bus and dispatched by the loop below, so an
    // early Response is not lost.
    if (r = sd_bus_call(bus_, call.m, 0, &e.e, &reply.m); r < 0)
      return std::unexpected(from_error(e.e, r));

    while (!resp.arrived) {
      // Looked at only while no Response has been seen, so an answer that came before the portal
      // left still counts.
      if (portal_gone_)
        return std::unexpected(ScreenCastError{ScreenCastError::Kind::no_response, {}, {}});
      r = sd_bus_process(bus_, nullptr);
      if (r < 0) {
        if (r == -ECONNRESET || r == -ENOTCONN)
          return std::unexpected(ScreenCastError{ScreenCastError::Kind::no_response, {}, {}});
        return std::unexpected(bus_error(r));
      }
      // Something was handled and more may be queued, so process again before sleeping.
      if (r > 0) continue;
      // No time limit, because the user may leave the dialog open as long as they like. The wait
      // ends with the Response, the portal leaving the bus or the connection failing.
      r = sd_bus_wait(bus_, UINT64_MAX);
      if (r < 0 && r != -EINTR) {
        if (r == -ECONNRESET || r == -ENOTCONN)
          return std::unexpected(ScreenCastError{ScreenCastError::Kind::no_response, {}, {}});
        return std::unexpected(bus_error(r));
      }
    }
    if (resp.undecodable) return std::unexpected(bus_error("resposta do portal ilegível"));
    // A non-zero code is still returned as a value here; the caller decides what it means.
    return resp;
  }

  // A plain method call that answers with the descriptor directly, so it does not go through
  // request.
  std::expected<OwnedFd, ScreenCastError> open_remote(const std::string& session) {
    MessageGuard call;
    int r = sd_bus_message_new_method_call(bus_, &call.m, kDest, kPath, kScreenCast,
                                           "OpenPipeWireRemote");
    if (r >= 0) r = sd_bus_message_append_basic(call.m, 'o', session.c_str());
    if (r >= 0) r = append_options(call.m, {});
    if (r < 0) return std::unexpected(bus_error(r));
    ErrorGuard e;
    MessageGuard reply;
    if (r = sd_bus_call(bus_, call.m, 0, &e.e, &reply.m); r < 0)
      return std::unexpected(from_error(e.e, r));
    int fd = -1;
    if (r = sd_bus_message_read_basic(reply.m, 'h', &fd); r < 0) return std::unexpected(bus_error(r));
    // The descriptor that was read belongs to the reply and is closed with it, so the caller gets
    // a duplicate. The new one is closed on exec and numbered 3 or higher, clear of the standard
    // streams.
    int dup = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (dup < 0) return std::unexpected(bus_error(errno));
    return OwnedFd(dup);
  }

 private:
  sd_bus* bus_;
  std::string unique_;
  std::string owner_;
  SlotGuard owner_slot_;
  bool portal_gone_ = false;
};

// Meant for non-zero codes; callers test for 0 first.
ScreenCastError from_code(uint32_t code) {
  return {code == 1 ? ScreenCastError::Kind::cancelled : ScreenCastError::Kind::refused, {}, {}};
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& o) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    // Leaves -1 in the source, so exactly one object closes the descriptor.
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ScreenCastError::text() const {
  switch (kind) {
    case Kind::cancelled:
      return "Portal request was cancelled";
    case Kind::refused:
      return "Portal request didn't succeed with no information";
    case Kind::no_response:
      return "Portal request didn't receive a response";
    case Kind::portal_error:
      return "Portal request failed: " + name + ": " + (message.empty() ? "no description" : message);
    case Kind::interface_missing:
      return "A portal frontend implementing `" + name + "` was not found";
    case Kind::session_mismatch:
      return "Portal session handle mismatch";
    case Kind::bus_error:
      // A bus error has no fixed wording: its message is returned as it is after the switch.
      break;
  }
  return message;
}

// For ":1.42" and token "zuna_x" the path ends in "request/1_42/zuna_x". It has to match the
// portal's own rule for building it, or no Response is received.
std::string portal_request_path(const std::string& unique, const std::string& token) {
  return "/org/freedesktop/portal/desktop/request/" + sender_part(unique) + "/" + token;
}

std::string portal_session_path(const std::string& unique, const std::string& token) {
  return "/org/freedesktop/portal/desktop/session/" + sender_part(unique) + "/" + token;
}

// The token becomes an element of an object path, so it may hold only letters, digits and
// underscores. Randomness keeps the paths of different requests on one connection apart.
std::string portal_handle_token() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[10];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    // A short read keeps what it got and a failed one is tried again, so the loop ends only with
    // all ten bytes filled.
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string t = "zuna_";
  // The remainder picks one of 62 characters: byte 61 gives '9' and byte 62 starts again at 'A'.
  for (uint8_t b : bytes) t += kChars[b % 62];
  return t;
}

PortalBus::~PortalBus() { sd_bus_flush_close_unref(bus); }

std::string PortalBus::unique_name() {
  // Waits for as long as a screen cast request on this connection is running, because that holds
  // the same mutex.
  std::lock_guard l(mu);
  const char* n = nullptr;
  return sd_bus_get_unique_name(bus, &n) >= 0 && n ? n : "";
}

std::expected<std::shared_ptr<PortalBus>, std::string> PortalBus::session() {
  // The static pointer keeps one connection alive for the rest of the process, shared by all
  // callers. A failed attempt stores nothing, so the next call tries again.
  static std::mutex once_mu;
  static std::shared_ptr<PortalBus> shared;
  std::lock_guard l(once_mu);
  if (shared) return shared;
  sd_bus* b = nullptr;
  if (int r = sd_bus_open_user(&b); r < 0) return std::unexpected(std::string(std::strerror(-r)));
  shared.reset(new PortalBus(b));
  return shared;
}

// Opens a separate connection on each call. The options have to be set before sd_bus_start: being
// a bus client brings the unique name that the portal paths are built from, and descriptor passing
// is needed for the PipeWire remote.
std::expected<std::shared_ptr<PortalBus>, std::string> PortalBus::connect(const std::string& address) {
  sd_bus* b = nullptr;
  int r = sd_bus_new(&b);
  if (r >= 0) r = sd_bus_set_address(b, address.c_str());
  if (r >= 0) r = sd_bus_set_bus_client(b, 1);
  if (r >= 0) r = sd_bus_negotiate_fds(b, 1);
  if (r >= 0) r = sd_bus_start(b);
  if (r < 0) {
    sd_bus_unref(b);
    return std::unexpected(std::string(std::strerror(-r)));
  }
  return std::shared_ptr<PortalBus>(new PortalBus(b));
}

std::expected<ScreenCastGrant, ScreenCastError> portal_screencast_session(PortalBus& pb) {
  // Held until return, so other users of this connection wait while the user is still choosing.
  std::lock_guard l(pb.mu);
  Run run(pb.bus);
  if (auto ok = run.init(); !ok) return std::unexpected(ok.error());
  if (auto ok = run.check_interface(); !ok) return std::unexpected(ok.error());

  const std::string session_token = portal_handle_token();
  // Worked out in advance from the token, like a request path, to be checked against the portal's
  // answer and to have an address for Close.
  const std::string session = portal_session_path(run.unique(), session_token);
  auto created = run.request("CreateSession", std::nullopt, false,
                             {Option{"session_handle_token", 's', session_token}});
  if (!created) return std::unexpected(created.error());
  if (created->code != 0) return std::unexpected(from_code(created->code));
  // Used from here on, when a session may exist. The outcome of Close is ignored so that the
  // caller gets the error that ended the flow.
  auto fail = [&](ScreenCastError e) -> std::expected<ScreenCastGrant, ScreenCastError> {
    ErrorGuard err;
    sd_bus_call_method(pb.bus, kDest, session.c_str(), kSession, "Close", &err.e, nullptr, "");
    return std::unexpected(std::move(e));
  };
  // A missing handle compares unequal too, so it is also treated as a mismatch.
  if (created->session_handle != session)
    return fail({ScreenCastError::Kind::session_mismatch, {}, {}});

  // Its code is not examined: a refusal here shows at Start.
  auto selected = run.request("SelectSources", session, false,
                              {Option{"types", 'u', {}, 3}, Option{"multiple", 'b', {}, 0},
                               Option{"cursor_mode", 'u', {}, 2}, Option{"persist_mode", 'u', {}, 0}});
  // Only a request that could not be carried out stops the flow here, not an answer with a
  // non-zero code.
  if (!selected) return fail(selected.error());
  auto started = run.request("Start", session, true, {});
  if (!started) return fail(started.error());
  if (started->code != 0) return fail(from_code(started->code));
  auto fd = run.open_remote(session);
  if (!fd) return fail(fd.error());
  ScreenCastGrant grant;
  // Taken from the Start response, which is where the portal lists its streams.
  grant.node_id = started->first_node.value_or(0);
  grant.pipewire_fd = std::move(*fd);
  // The caller needs this path later to end the session.
  grant.session_path = session;
  return grant;
}

// Locks the same mutex as the session flow, so it must not be called with that lock held. Errors
// are dropped, as when the session is already gone.
void portal_close_session(PortalBus& pb, const std::string& session_path) {
  std::lock_guard l(pb.mu);
  ErrorGuard err;
  sd_bus_call_method(pb.bus, kDest, session_path.c_str(), kSession, "Close", &err.e, nullptr, "");
}

}  // namespace zuna::video
