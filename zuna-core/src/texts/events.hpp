#pragma once
// Event, ticket, subscription and purchase texts. Money goes through `format_brl`, ticket and
// subscriber counts are grouped, minutes are plain signed numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

std::string event_starts_soon(std::string_view title, Lang lang);
std::string event_started(std::string_view title, Lang lang);
std::string event_canceled(std::string_view title, Lang lang);
// "Marcado para {date} ({time zone})".
std::string scheduled_for(std::string_view date, std::string_view time_zone, Lang lang);
// `others` = people going besides the user.
std::string going_summary(std::uint64_t others, Lang lang);
std::string minutes_before(std::int64_t minutes, Lang lang);
std::string minutes_after(std::int64_t minutes, Lang lang);
std::string ticket_room_opens(std::int64_t minutes_before_start, std::int64_t minutes_after_end, Lang lang);

std::string tickets_count(std::uint64_t n, Lang lang);
std::string subscribers_count(std::uint64_t n, Lang lang);
std::string per_month(std::int64_t cents, Lang lang);
std::string buy_ticket(std::int64_t cents, Lang lang);
std::string checkout_notice(std::int64_t monthly_cents, Lang lang);
std::string subscribed_notice(std::string_view community, Lang lang);
std::string ticket_bought_notice(std::string_view event_title, Lang lang);
std::string_view purchase_error(std::string_view code, Lang lang);

}  // namespace zuna::texts
