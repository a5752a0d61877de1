#pragma once
// Update, activity and feed texts: the updater's messages, the home page's call cards and
// activity lines, profile statistics and milestones, voice-room cheers and wall call-to-action
// buttons.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "zuna-core/src/texts/lang.hpp"

namespace zuna::texts {

std::string version_ready(std::string_view version, Lang lang);
std::string update_ready_restart(std::string_view version, Lang lang);
std::string update_ready_after_call(std::string_view version, Lang lang);
std::string latest_version(std::string_view version, Lang lang);
std::string downloading_version(std::string_view version, Lang lang);

// The line of one call-card item of the home page, a JSON object with "k" (kind), "names", "n",
// "name" and "secs". Values of another JSON type count as missing; no line for an unknown kind.
std::optional<std::string> call_card_line(const boost::json::value& item, Lang lang);
// The lines of the items that have one, joined with " · "; at most `most` lines, items without a
// line not counting towards it.
std::string dot_join(std::span<const boost::json::value> items, Lang lang,
                     std::size_t most = std::numeric_limits<std::size_t>::max());

// An activity line drawn in three pieces; the view styles the room name on its own.
struct ActivityLine {
  std::string lead;  // "spent 10m in " (trailing space included)
  std::string room;
  std::string tail;  // "", " with Ana", " with Ana and Bia", " with Ana and 2 others"
};
ActivityLine names_and_others(std::int64_t secs, std::string_view room, std::span<const std::string> names,
                              Lang lang);

// "sáb, 7 dez · 1 h 05" / "Sat, Dec 7 · 1h 05m"; weekday 0 is Monday, month 0 is January (both
// taken modulo), secs <= 0 reads "sem voz" / "no voice".
std::string active_days_summary(std::uint32_t weekday, std::int32_t day, std::uint32_t month, std::int64_t secs,
                                Lang lang);
// "{} horas em voz" / "{} voice hours" for "hours", and "members", "streak"; empty otherwise.
std::string stat_label(std::string_view kind, std::int64_t value, Lang lang);
std::string reached_milestone(std::string_view kind, std::int64_t value, std::string_view community, Lang lang);
std::string latest_milestone(std::string_view milestone, std::uint64_t congrats, Lang lang);
std::string congrats_notice(std::string_view who, std::string_view what, Lang lang);

// Empty for an unknown key.
std::string_view cheer_label(std::string_view key, Lang lang);
// "Abrir" / "Open" for an unknown key.
std::string_view feed_cta_label(std::string_view key, Lang lang);

}  // namespace zuna::texts
