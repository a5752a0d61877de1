#pragma once
// Account, moderation and report texts. Dates arrive already written by the caller
// (`local_datetime_from_ms`).

#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// The sentence of a moderation notice sent to the user.
std::string notice_summary(std::string_view action, std::string_view target_kind, std::string_view target_name,
                           std::string_view reason_key, std::string_view review_until,
                           std::string_view suspended_until_text, Lang lang);
std::string suspended_until(std::optional<std::string_view> end_date, Lang lang);
std::string suspended_notice(std::optional<std::string_view> end_date, std::string_view reason_key, Lang lang);

// "Outro motivo" / "Other" for an unknown key; the moderation family knows two more keys.
std::string_view moderation_reason_label(std::string_view key, Lang lang);
std::string_view report_reason_label(std::string_view key, Lang lang);
// "esta mensagem" / "this message" for an unknown kind.
std::string_view report_target_label(std::string_view kind, Lang lang);

std::string block_confirm(std::string_view name, Lang lang);
// An empty name reads "Alguém" / "Someone".
std::string friend_request_notice(std::string_view name, Lang lang);
std::string report_received(std::string_view reference, Lang lang);

// The error code of a failed backend reply: the body's "error" string when it has one, else
// "muitas_tentativas" for status 429, else "indisponivel".
std::string reply_error_code(const boost::json::value& body, unsigned status);
// The same from the body's text; a body that is not JSON counts as no body.
std::string reply_error_code_of_body(std::string_view body_text, unsigned status);

}  // namespace zuna::texts
