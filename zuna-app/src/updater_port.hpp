// The updater as the app sees it: a state value, one check on the runtime, apply at quit and
// the restart marks. `atualizar::LiveUpdater` is the port over the self-updater; tests script
// their own, and `DisabledUpdater` answers that updates are off.
//
// Thread contract: `check` runs on the runtime (it waits on the network without holding a
// thread of the UI); the rest is callable from any thread (implementations lock inside).
#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zuna {

class Runtime;

namespace update {
struct Disabled {};  // switched off, or an installation the updater cannot handle
struct Idle {};
struct Checking {};
struct UpToDate {};
struct Downloading {
  std::string version;
};
struct Ready {
  std::string version;
};
enum class Manager : uint8_t { Deb, Pacman, Other };
struct PackageManaged {  // a package manager installs the new version
  std::string version;
  Manager manager = Manager::Other;
};
struct Manual {  // the program must be moved or downloaded again (the folder is not writable)
  std::string version;
};
struct Failed {
  std::string error;
};
}  // namespace update

using UpdateState = std::variant<update::Disabled, update::Idle, update::Checking, update::UpToDate,
                                 update::Downloading, update::Ready, update::PackageManaged,
                                 update::Manual, update::Failed>;

class UpdaterPort {
 public:
  virtual ~UpdaterPort() = default;
  virtual UpdateState snapshot() const = 0;
  // One complete check; the resulting state.
  virtual boost::asio::awaitable<UpdateState> check(Runtime& rt) = 0;
  // Installs a ready update (and starts the program again when a restart was marked).
  virtual std::optional<std::string> apply() = 0;  // an error text, none on success
  virtual void mark_restart(bool hidden) = 0;
};

class DisabledUpdater final : public UpdaterPort {
 public:
  UpdateState snapshot() const override { return update::Disabled{}; }
  boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return update::Disabled{}; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

// The updater global.
struct UpdaterGlobal {
  std::shared_ptr<UpdaterPort> updater;
};

inline bool update_ready(const UpdateState& s) { return std::holds_alternative<update::Ready>(s); }

}  // namespace zuna
