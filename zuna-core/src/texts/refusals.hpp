#pragma once
// Refusal texts: uploads, the assistant and sending an app to the directory.

#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/records/account.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// The text of an upload refusal or failure reason (an exact, case-sensitive match; anything
// else gives the generic connection text).
std::string upload_error_text(std::string_view reason, Lang lang);

// The text of an assistant refusal: a fixed text for "login", "closed" and "ai_off", else the
// server's own message when it is not blank (trimmed), else the daily limit or the generic text.
std::string ai_error_text(const records::Limits& limits, bool english,
                          const std::optional<std::string>& code,
                          const std::optional<std::string>& message);

// Why an app cannot go to the directory; none when it can.
std::optional<std::string> app_publish_error_text(const records::Account* account, bool english);

}  // namespace zuna::texts
