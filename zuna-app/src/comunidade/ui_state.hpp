// What the community page and its settings keep in the `Shell` between frames, beyond the
// shared form groups: the header's notification choices and the lists sent ahead of the
// server's echo.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zuna::comunidade {

struct CommunityUi {
  // The notification choices under the header menu's notification row.
  bool notify_choices_open = false;
  // The permission list last sent per role ("community/role"), and the role list last sent per
  // member ("community/user"): a second click before the community's next record toggles
  // from these, so it never drops the first.
  std::map<std::string, std::vector<std::string>> role_perms_sent;
  std::map<std::string, std::vector<std::string>> member_roles_sent;
  // The community whose settings inputs were last filled.
  std::string settings_for;
  // The welcome texts' edit count at their last save: a different count is a save waiting.
  uint64_t welcome_saved_edits = 0;
};

}  // namespace zuna::comunidade
