// The updater as the start-up code sees it. The updater module implements the port; until it
// lands the app holds `DisabledUpdater`, whose every check answers that updates are disabled.
//
// Thread contract: `check` blocks (network, download) and runs on the runtime's workers; the
// rest is callable from any thread (implementations lock inside).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace zuna {

namespace update {
struct Disabled {};  // switched off, or an installation the updater cannot handle
struct Idle {};
struct Checking {};
struct UpToDate {};
struct Ready {
  std::string version;
};
struct PackageManaged {  // a package manager installs the new version
  std::string version;
};
struct Manual {  // the program must be moved or downloaded again
  std::string version;
};
struct Failed {
  std::string error;
};
}  // namespace update

using UpdateState = std::variant<update::Disabled, update::Idle, update::Checking, update::UpToDate,
                                 update::Ready, update::PackageManaged, update::Manual,
                                 update::Failed>;

class UpdaterPort {
 public:
  virtual ~UpdaterPort() = default;
  virtual UpdateState snapshot() const = 0;
  // One complete check; the resulting state.
  virtual UpdateState check() = 0;
  // Installs a ready update (and starts the program again when a restart was marked).
  virtual std::optional<std::string> apply() = 0;  // an error text, none on success
  virtual void mark_restart(bool hidden) = 0;
};

class DisabledUpdater final : public UpdaterPort {
 public:
  UpdateState snapshot() const override { return update::Disabled{}; }
  UpdateState check() override { return update::Disabled{}; }
  std::optional<std::string> apply() override { return std::nullopt; }
  void mark_restart(bool) override {}
};

// The updater global.
struct UpdaterGlobal {
  std::shared_ptr<UpdaterPort> updater;
};

inline bool update_ready(const UpdateState& s) { return std::holds_alternative<update::Ready>(s); }

}  // namespace zuna
