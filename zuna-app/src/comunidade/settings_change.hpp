// The one way the community settings change a community at once: the patch goes to the server,
// the settings show their saved mark, and 1.7 s later the shell renders again without it.
#pragma once

#include <boost/json.hpp>

#include <chrono>
#include <string_view>

#include "zuna-app/src/shell/routes.hpp"

namespace zuna::comunidade {

inline constexpr std::chrono::milliseconds kSavedMark{1700};

void apply_settings_change(Shell& shell, std::string_view community, const boost::json::value& patch, shell::Cx& cx);

// The saved mark shows for 1.7 s after the last change.
bool shows_saved_mark(const Shell& shell, gui::Instant now);

}  // namespace zuna::comunidade
