#pragma once
// Community, moderation and join-request texts. Error codes are compared as whole strings, byte
// for byte; an unknown code gives the family's last row. Times and "when" texts arrive already
// written by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

// The wall's errors; "slow" names the wait, `retry_after_secs` or else 30 seconds.
std::string wall_error(std::string_view code, std::optional<std::uint64_t> retry_after_secs, Lang lang);
std::string_view poll_error(std::string_view code, Lang lang);
std::string_view community_error(std::string_view code, Lang lang);
std::string_view join_request_error(std::string_view code, Lang lang);

std::string slow_mode_wait(std::uint64_t secs, Lang lang);
std::string write_again_at(std::string_view time_of_day, Lang lang);
std::string timed_out_in(std::string_view community, Lang lang);
std::string timed_out_until(std::string_view time, Lang lang);
std::string until_time(std::string_view time, Lang lang);
std::string removed_from_community(std::string_view community, bool banned, Lang lang);
std::string banned_by(std::string_view moderator, std::string_view when, Lang lang);
std::string asked_ago(std::string_view when, Lang lang);
std::string member_joined(std::string_view member, Lang lang);
std::string join_request_sent(std::string_view community, Lang lang);
std::string join_request_accepted(std::string_view community, Lang lang);
std::string join_request_declined(std::string_view community, Lang lang);
// "1 pedido esperando em X." / "1.200 pedidos esperando em X." (grouped).
std::string join_requests_waiting(std::uint64_t n, std::string_view community, Lang lang);
// "3 de 10 usos" with a maximum, else "1 uso" / "5 usos".
std::string invite_uses(std::int64_t uses, std::optional<std::int64_t> max_uses, Lang lang);
// "não vence" / "never expires" without a time left, else "vence em 5 min" / "expires in 5m".
std::string invite_expiry(std::optional<std::int64_t> left_ms, Lang lang);
// How long a new account ("account7") or a new member must still wait to write.
std::string posting_restriction(std::string_view kind, std::uint64_t secs_left, Lang lang);

// How a community lets people in, by its access mode ("open", "request", "invite", "paid"; any
// other reads as open): the mode's name ("Com pedido" / "Ask to join") and what it means for
// someone who wants to join.
struct AccessModeText {
  std::string_view title;
  std::string_view text;
};
AccessModeText access_mode(std::string_view mode, Lang lang) noexcept;

}  // namespace zuna::texts
