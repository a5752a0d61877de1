// Message times, day labels and the split of a message text into plain text, mentions and
// links: pure functions of the chat rows, run during a render.
//
// Decisions:
// - Local dates and times come from localtime_r, so they follow TZ; the 12- or 24-hour clock
//   follows the system locale (cached per thread), not the language picked in the app.
// - Mentions are matched in a lowered copy of the text with a map back to the input's byte
//   offsets, so a character whose lower case is longer (U+0130) no longer drops every mention.
// - A mention, "@everyone" and the mentions-me test all need the end of the text or a
//   character that is not a letter, digit or "_" after the name: "@anabela" is not "@ana".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/element.hpp"
#include "gui/src/text.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::chat {

struct LocalDate {
  int32_t year = 1970;
  uint8_t month = 1, day = 1;
  friend bool operator==(const LocalDate&, const LocalDate&) = default;
  friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// The local calendar date of a message time (ms since the epoch); out of range: 1 January 1970.
LocalDate local_date(int64_t at_ms);
LocalDate add_days(LocalDate d, int32_t days);

// "14:05" or "02:05 PM" in local time; empty for a time outside the calendar.
std::string format_message_time(int64_t at_ms);
// The same with the clock choice given (for callers that already know it).
std::string format_message_time(int64_t at_ms, bool twelve_hour);

// "Hoje"/"Today", "Ontem"/"Yesterday", else "5 de março"/"March 5".
std::string day_label(LocalDate date, texts::Lang lang, LocalDate today);
gui::Div day_pill(std::string label);

struct LinkSpan {
  size_t start = 0, end = 0;  // bytes of the display text
  std::string url;
  friend bool operator==(const LinkSpan&, const LinkSpan&) = default;
};

struct MessageRuns {
  std::vector<gui::TextRun> runs;
  std::vector<LinkSpan> links;
  std::string display;
  bool mentions_me = false;
};

gui::TextRun mention_run(size_t start, size_t length);
gui::TextRun link_run(size_t start, size_t length);

// `names` lowercase, `me` my lowercase mention word (empty: never mentioned).
MessageRuns segment_message_text(std::string_view text, const std::vector<std::string>& names,
                                 std::string_view me);

// The index of the link whose run is `run` (runs and links are in text order), if any.
std::optional<size_t> link_of_run(const MessageRuns& m, size_t run);

}  // namespace zuna::chat
