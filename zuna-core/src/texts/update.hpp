#pragma once
// The updater's texts: the status line of each update state, the notice after a check the user
// asked for, and the menu entries. Over a plain status value, so this library needs no updater.

#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

struct UpdateStatus {
  enum class Kind { Idle, Checking, UpToDate, Downloading, Ready, PackageManaged, NotWritable, Disabled, Failed };
  enum class Manager { Deb, Pacman, Other };
  Kind kind = Kind::Idle;
  std::string version;  // as the manifest wrote it
  Manager manager = Manager::Other;

  UpdateStatus(Kind k = Kind::Idle, std::string v = {}, Manager m = Manager::Other)
      : kind(k), version(std::move(v)), manager(m) {}
};

struct UpdateNotice {
  std::string title;
  std::string body;
  bool error = false;
};

// Nothing for Idle, Checking and Disabled. `page` is the download page's address.
std::optional<std::string> update_status_text(const UpdateStatus& s, Lang lang, std::string_view page);
// Nothing for Ready: the store announces a staged update itself. `running` is this program's version.
std::optional<UpdateNotice> update_check_notice(const UpdateStatus& s, Lang lang, std::string_view page,
                                                std::string_view running);
std::string_view check_updates_label(Lang lang);
std::string_view restart_to_update_label(Lang lang);

}  // namespace zuna::texts
