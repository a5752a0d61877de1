#pragma once
// Project, mini-app, assistant-limit and profile-link texts. Counts are plain.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

std::string_view project_error(std::string_view code, Lang lang);
std::string projects_of(std::string_view name, Lang lang);
std::string_view app_session_error(std::string_view code, Lang lang);
std::string opened_app_in_room(std::string_view name, Lang lang);
std::string_view app_version_state(std::string_view key, Lang lang);
std::string_view app_flag_label(std::string_view key, Lang lang);
std::string apps_of_total(std::uint64_t used, std::uint64_t limit, Lang lang);
std::string requests_today(std::uint64_t used, std::uint64_t limit, Lang lang);
std::string ai_daily_limit(std::uint64_t limit, Lang lang);
std::string asked_by(std::string_view name, Lang lang);
// The same name in both languages, except the fallback "Site" / "Website".
std::string_view social_link_label(std::string_view kind, Lang lang);

}  // namespace zuna::texts
