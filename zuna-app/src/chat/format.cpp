/*
 * Turns timestamps, dates and message texts into what the chat displays. Times pass through
 * local_tm, and the public functions return an empty value when it fails. Message text is matched
 * on a lowered copy but displayed from the original, with a byte map linking the two. Run and link
 * offsets count bytes of the display text, which differs in length from the input.
 */
#include "zuna-app/src/chat/format.hpp"

#include <ctime>

#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/texts/locale.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/unicode_detail.hpp"
#include "zuna-base/src/civil_date.hpp"

namespace zuna::chat {
namespace {

constexpr gui::Hsla kAccent{0.2030f, 1.0f, 0.6765f, 1.0f};
// The calendar's year range; outside it a time has no date.
constexpr int64_t kMaxYear = 262'142;

// Division in C++ truncates toward zero; this rounds down, so times before 1970 land in the right
// second: -1 ms gives second -1, not 0. `b` must not be zero.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool local_tm(int64_t at_ms, std::tm& out) {
  const int64_t secs = floor_div(at_ms, 1000);
  // About 8.27e12 s per 262,000 years: anything beyond cannot be a calendar date.
  if (secs > kMaxYear * 31'557'600 || secs < -kMaxYear * 31'557'600) return false;
  const std::time_t t = static_cast<std::time_t>(secs);
  return ::localtime_r(&t, &out) != nullptr;
}

LocalDate civil_from_days(int64_t z) {
  const CivilDate c = zuna::civil_from_days(z);
  return {static_cast<int32_t>(c.year), static_cast<uint8_t>(c.month), static_cast<uint8_t>(c.day)};
}

// The system is asked once per thread, so a later change of the setting does not show on that
// thread.
bool twelve_hour_clock() {
  thread_local const bool english = locale::system_prefers_english();
  return english;
}

bool is_name_char(char32_t c) { return c == U'_' || texts::is_letter_or_digit(c); }

// The lowered copy of a text with, for every byte of it, the input offset of the code point it
// came from; `boundary[k]` says a lowered code point's expansion starts at byte k.
struct Lowered {
  std::string text;
  std::vector<size_t> origin;   // size text.size() + 1
  std::vector<bool> boundary;   // size text.size() + 1
};

// Lowering can change the byte length, hence the map. "AÉ" (3 bytes) gives origins 0, 1, 1, 3 and
// boundaries true, true, false, true.
Lowered lower_with_map(std::string_view in) {
  Lowered l;
  l.text.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const size_t at = i;
    const char32_t c = texts::decode_at(in, i);
    const size_t before = l.text.size();
    // U+FFFD stands for ill-formed input unless the source really holds that character, which
    // takes three bytes starting with 0xEF.
    if (c < 0x80) {
      l.text.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    } else if (c == 0xFFFD && !(i - at == 3 && static_cast<unsigned char>(in[at]) == 0xEF)) {
      l.text.append(in.substr(at, i - at));  // ill-formed bytes pass through
    } else {
      texts::detail::append_lower_alone(l.text, c);
    }
    for (size_t k = before; k < l.text.size(); ++k) {
      l.origin.push_back(at);
      l.boundary.push_back(k == before);
    }
  }
  // The extra last entry lets a match that ends with the text map back to the end of the input.
  l.origin.push_back(in.size());
  l.boundary.push_back(true);
  return l;
}

// Whether the lowered text at `end` is the end or a character that ends a name.
bool ends_name(const Lowered& l, size_t end) {
  // Keeps "@ana" from matching inside "@anabel" or "@ana_b".
  if (end >= l.text.size()) return true;
  if (!l.boundary[end]) return false;
  size_t i = end;
  return !is_name_char(texts::decode_at(l.text, i));
}

bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z'); }

// A text made up only of schemes comes out empty, which the caller takes as no link.
std::string_view strip_prefixes(std::string_view t) {
  while (t.starts_with("https://")) t.remove_prefix(8);
  while (t.starts_with("http://")) t.remove_prefix(7);
  return t;
}

}  // namespace

LocalDate local_date(int64_t at_ms) {
  std::tm tm{};
  if (!local_tm(at_ms, tm)) return {};
  return {tm.tm_year + 1900, static_cast<uint8_t>(tm.tm_mon + 1), static_cast<uint8_t>(tm.tm_mday)};
}

// Goes through a day count, so month and year ends carry: 1 January with -1 gives 31 December of
// the year before.
LocalDate add_days(LocalDate d, int32_t days) {
  return civil_from_days(days_from_civil(d.year, d.month, d.day) + days);
}

std::string format_message_time(int64_t at_ms) { return format_message_time(at_ms, twelve_hour_clock()); }

std::string format_message_time(int64_t at_ms, bool twelve_hour) {
  std::tm tm{};
  if (!local_tm(at_ms, tm)) return {};
  char buf[16];
  if (twelve_hour) {
    // Hours 0 and 12 both show as 12: 00:05 is "12:05 AM", 13:07 is "01:07 PM".
    int h = tm.tm_hour % 12;
    if (h == 0) h = 12;
    std::snprintf(buf, sizeof buf, "%02d:%02d %s", h, tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  }
  return buf;
}

std::string day_label(LocalDate date, texts::Lang lang, LocalDate today) {
  const auto& main = texts::MainTexts::for_language(lang);
  if (date == today) return std::string(main.today);
  if (date == add_days(today, -1)) return std::string(main.yesterday);
  const auto& acc = texts::AccountTexts::for_language(lang);
  const std::string_view months[] = {acc.january, acc.february, acc.march,     acc.april,
                                     acc.may,     acc.june,     acc.july,      acc.august,
                                     acc.september, acc.october, acc.november, acc.december};
  const std::string month(months[(date.month - 1) % 12]);
  const std::string day = std::to_string(date.day);
  // English gives "March 5", Portuguese "5 de março".
  return texts::is_en(lang) ? month + " " + day : day + " de " + month;
}

gui::Div day_pill(std::string label) {
  return gui::div()
      .px(12)
      .py(5)
      .rounded(9999)
      .border_1()
      .border_color(ui::white_a(0.1f))
      .bg(gui::Hsla{0.1667f, 0.0204f, 0.0961f, 0.86f})
      .text_size(12)
      .font_weight(500)
      .text_color(gui::Hsla{0.125f, 0.044f, 0.643f, 1.0f})
      .child(std::move(label));
}

gui::TextRun mention_run(size_t start, size_t length) {
  gui::TextRun r;
  r.start = start;
  r.length = length;
  r.color = kAccent;
  r.weight = 500;
  r.background = gui::Hsla{kAccent.h, kAccent.s, kAccent.l, 0.1f};
  return r;
}

gui::TextRun link_run(size_t start, size_t length) {
  gui::TextRun r;
  r.start = start;
  r.length = length;
  r.color = kAccent;
  r.underline = true;
  r.underline_color = gui::Hsla{kAccent.h, kAccent.s, kAccent.l, 0.35f};
  r.underline_thickness = 1;
  return r;
}

// `names` and `me` must already be lowercase and without the "@", since they are compared with the
// lowered text.
MessageRuns segment_message_text(std::string_view text, const std::vector<std::string>& names,
                                 std::string_view me) {
  MessageRuns out;
  out.display.reserve(text.size() + 16);
  const Lowered low = lower_with_map(text);
  // Lowered offset of each input byte that starts a code point.
  std::vector<size_t> low_at(text.size() + 1, std::string::npos);
  for (size_t k = 0; k < low.text.size(); ++k)
    if (low.boundary[k]) low_at[low.origin[k]] = k;
  low_at[text.size()] = low.text.size();

  if (!me.empty()) {
    const std::string needle = "@" + std::string(me);
    // A hit that runs on into a longer name does not end the search; a later exact one still
    // counts.
    for (size_t p = low.text.find(needle); p != std::string::npos; p = low.text.find(needle, p + 1))
      if (ends_name(low, p + needle.size())) {
        out.mentions_me = true;
        break;
      }
  }

  static constexpr std::string_view kThin = "\xE2\x80\x89";
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A letter or digit before "@" rules out a mention, as in a mail address.
    if (c == '@' && (i == 0 || !ascii_alnum(static_cast<unsigned char>(text[i - 1]))) &&
        low_at[i] != std::string::npos) {
      const size_t rest = low_at[i] + 1;
      const std::string_view tail = std::string_view(low.text).substr(rest);
      size_t best = 0;
      // Keeps the longest name that fits, whatever the order of the list: with "ana" and "ana
      // maria", "@ana maria" takes the second.
      auto consider = [&](std::string_view name) {
        if (name.empty() || name.size() <= best || !tail.starts_with(name)) return;
        if (!ends_name(low, rest + name.size())) return;
        best = name.size();
      };
      for (const auto& n : names) consider(n);
      consider("everyone");
      if (best > 0) {
        // Maps the end of the match back to the input, so the display keeps the typed case. For
        // "@ANA," and "ana", rest is 1, best 3 and in_end 4; the run is 10 bytes with its two thin
        // spaces.
        const size_t in_end = low.origin[rest + best];
        const size_t start = out.display.size();
        out.display += kThin;
        out.display.append(text.substr(i, in_end - i));
        out.display += kThin;
        out.runs.push_back(mention_run(start, out.display.size() - start));
        i = in_end;
        continue;
      }
    }
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("https://") || rest.starts_with("http://")) {
      size_t end = i;
      while (end < text.size()) {
        size_t next = end;
        const char32_t cp = texts::decode_at(text, next);
        if (texts::is_white_space(cp)) break;
        end = next;
      }
      std::string_view target = text.substr(i, end - i);
      // Closing punctuation is left out of the link; `i` advances only past the target, so those
      // characters are then shown as plain text.
      while (!target.empty() && std::string_view(".,!?)").find(target.back()) != std::string_view::npos)
        target.remove_suffix(1);
      const std::string_view shown = strip_prefixes(target);
      if (!shown.empty()) {
        const size_t start = out.display.size();
        out.display.append(shown);
        out.runs.push_back(link_run(start, shown.size()));
        // The target keeps the scheme that the display drops. Its start equals the run's, which
        // link_of_run relies on.
        out.links.push_back({start, out.display.size(), std::string(target)});
        i += target.size();
        continue;
      }
    }
    // Copies a whole code point, so `i` never stops inside a multi-byte character.
    size_t next = i;
    texts::decode_at(text, next);
    out.display.append(text.substr(i, next - i));
    i = next;
  }
  return out;
}

// Gives nullopt for a mention run or an index out of range. Runs are never empty, so no two share
// a start.
std::optional<size_t> link_of_run(const MessageRuns& m, size_t run) {
  if (run >= m.runs.size()) return std::nullopt;
  for (size_t k = 0; k < m.links.size(); ++k)
    if (m.links[k].start == m.runs[run].start) return k;
  return std::nullopt;
}

}  // namespace zuna::chat
