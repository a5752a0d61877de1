// The desktop's screen-cast portal over D-Bus: one run asks the desktop for a monitor or window
// (the desktop shows its own picker) and gives back the PipeWire remote descriptor and the node
// id of the stream the user picked.
//
// zuna-video links no Qt, so it cannot share the UI's D-Bus connection: the process keeps one
// session-bus connection of its own (sd-bus), opened on first use; tests hand in theirs. sd-bus
// connections are not thread-safe, so a run holds the connection's lock from start to end. A
// run is driven on the calling thread by sd-bus's wait/process loop, and each Response match is
// added synchronously before its call, so a Response that beats the method reply is not lost.
//
// Unlike the portal's own lifetime rules, the session is closed (Session.Close) when a run fails
// after CreateSession and when the capture that used it ends: otherwise the desktop keeps the
// grant and its sharing indicator until the process exits.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

typedef struct sd_bus sd_bus;

namespace zuna::video {

class PortalBus {
 public:
  // The process's session-bus connection, opened on first use; nothing (and the error's text)
  // when there is no session bus.
  static std::expected<std::shared_ptr<PortalBus>, std::string> session();
  // A private connection to a bus address (tests).
  static std::expected<std::shared_ptr<PortalBus>, std::string> connect(const std::string& address);
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  std::string unique_name();

  std::mutex mu;
  sd_bus* bus = nullptr;

 private:
  explicit PortalBus(sd_bus* b) : bus(b) {}
};

class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& o) noexcept;
  ~OwnedFd();
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

struct ScreenCastGrant {
  uint32_t node_id = 0;  // 0 when the portal listed no stream
  OwnedFd pipewire_fd;
  std::string session_path;
};

struct ScreenCastError {
  enum class Kind { cancelled, refused, no_response, portal_error, bus_error, interface_missing, session_mismatch };
  Kind kind = Kind::bus_error;
  std::string name;     // portal_error: the D-Bus error name; interface_missing: the interface
  std::string message;  // portal_error and bus_error: the description
  std::string text() const;
};

// "/org/freedesktop/portal/desktop/request/1_42/token" for the unique name ":1.42".
std::string portal_request_path(const std::string& unique_name, const std::string& token);
std::string portal_session_path(const std::string& unique_name, const std::string& token);
// A short prefix, an underscore and ten characters of [A-Za-z0-9] from the OS random source.
std::string portal_handle_token();

std::expected<ScreenCastGrant, ScreenCastError> portal_screencast_session(PortalBus& bus);
// Closes a portal session; errors are ignored (the desktop may have closed it already).
void portal_close_session(PortalBus& bus, const std::string& session_path);

}  // namespace zuna::video
