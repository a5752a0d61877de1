#pragma once
// Refusal texts: uploads, the assistant and sending an app to the directory.

#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/records/account.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::apps {
struct AccountFacts;
}

namespace zuna::texts {

// The text of an upload refusal or failure reason (an exact, case-sensitive match; anything
// else gives the generic connection text).
std::string upload_error_text(std::string_view reason, Lang lang);

// The text of an assistant refusal: a fixed text for "login", "closed" and "ai_off", else the
// server's own message when it is not blank (trimmed), else the daily limit or the generic text.
std::string ai_error_text(const records::Limits& limits, bool english,
                          const std::optional<std::string>& code,
                          const std::optional<std::string>& message);

// Why the account may not send an app to the directory (signed out, under 18, verification
// overdue, not verified), first rule first; none when it may. The store refuses a submission
// with it and the views show it beside their send buttons.
std::optional<std::string> app_publish_error_text(const std::optional<apps::AccountFacts>& account, bool english);
// The not-verified text of that rule, also the body of a refusal the server sends on its own.
std::string app_publish_verify_text(bool english);

}  // namespace zuna::texts
