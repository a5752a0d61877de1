// The wall's small shared widgets: the time label, the chip, the menu row, the long-text rule
// and the attachment sizes.
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::mural {

namespace {

// Rounds toward minus infinity where plain division rounds toward zero: -1 ms with b = 1000 gives
// -(0 / 1000) - 1 = -1 second, not 0. Adding 1 before negating keeps the smallest int64_t from
// overflowing. b must be positive.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-(a + 1)) / b) - 1; }

std::optional<std::tm> local_date(int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(floor_div(ms, 1000));
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
  // The range the other date texts accept, so a post's time and its clock text agree.
  const int64_t year = int64_t{tm.tm_year} + 1900;
  if (year < -262'144 || year > 262'143) return std::nullopt;
  return tm;
}


}  // namespace

// Counts code points, not bytes: a byte of the form 10xxxxxx continues a character and adds
// nothing, so "é" (C3 A9) counts as 1. The input is not checked for valid UTF-8.
size_t char_count(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
  return n;
}

std::string first_chars(std::string_view utf8, size_t n) {
  size_t i = 0, seen = 0;
  for (; i < utf8.size(); ++i) {
    // Stops at the lead byte of character n + 1, so no character is split: "aéb" with n = 2 breaks
    // at byte 3 and gives "aé". A shorter text comes back whole.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && seen++ == n) break;
  }
  return std::string(utf8.substr(0, i));
}

std::string post_time_label(int64_t at_ms, bool english, int64_t now_ms) {
  const auto post = local_date(at_ms);
  const auto today = local_date(now_ms);
  if (!post || !today) return {};
  // Both dates are local, so this is the same calendar day and not the last 24 hours. The year is
  // compared too because tm_yday repeats each year.
  if (post->tm_year == today->tm_year && post->tm_yday == today->tm_yday) {
    return std::string(english ? "today, " : "hoje, ") + texts::time_hm(at_ms, texts::lang_of(english));
  }
  const std::string_view month = texts::month_abbrev(post->tm_mon + 1, texts::lang_of(english));
  std::string out = english ? fmt::format("{} {}", month, post->tm_mday) : fmt::format("{} {}", post->tm_mday, month);
  if (post->tm_year != today->tm_year) out += fmt::format(" {}", int64_t{post->tm_year} + 1900);
  return out;
}

std::string post_time_label(const Store& s, int64_t at_ms) {
  return post_time_label(at_ms, s.english, s.clock().wall_ms());
}

gui::Div MuralChip(std::string id, std::string label, bool selected) {
  auto chip = gui::div().id(std::move(id)).flex_row().flex_none().items_center().justify_center().h(gui::px(30))
                  .px(gui::px(12)).rounded_full().text_size(12.5f).cursor_pointer();
  if (selected) {
    chip.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
  } else {
    chip.bg(ui::white_a(0.05f)).border_1().border_color(ui::white_a(0.14f)).text_color(ui::text_muted)
        .hover([](gui::StyleEdit& e) { e.text_color(gui::Hsla{45.f / 360, 0.044f, 0.945f, 1}); });
  }
  // An empty label adds no child, so the chip starts without content.
  if (!label.empty()) chip.child(std::move(label));
  return chip;
}

gui::Div menu_item(std::string id, std::string_view icon, std::string label, bool danger) {
  const gui::Hsla color = danger ? ui::danger : ui::text_muted;
  return gui::div().id(std::move(id)).flex_row().items_center().gap(gui::px(6)).h(gui::px(30)).px(gui::px(10))
      .rounded(9).bg(ui::white_a(0.05f)).hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.09f)); }).cursor_pointer()
      .text_size(12.5f).text_color(color).child(ui::icon(icon, color, 13)).child(std::move(label));
}

bool is_long_text(std::string_view text) {
  // Both limits have an exact edge: 420 characters are still short, and so are 6 line breaks (7
  // lines).
  if (char_count(text) > 420) return true;
  size_t breaks = 0;
  for (char ch : text) breaks += ch == '\n';
  return breaks >= 7;
}

std::string file_size_text(uint64_t bytes) {
  const double s = static_cast<double>(bytes);
  // Units are decimal, and the limits are tested on the exact byte count before rounding:
  // 1,500,000 gives "1.5 MB", while 999,999 still gives "1000 KB".
  if (bytes > 999'999'999) return fmt::format("{:.1f} GB", s / 1e9);
  if (bytes > 999'999) return fmt::format("{:.1f} MB", s / 1e6);
  const auto kb = static_cast<uint64_t>(std::llround(s / 1000));
  // The floor of 1 keeps small and empty files from reading "0 KB".
  return fmt::format("{} KB", std::max<uint64_t>(kb, 1));
}

bool is_picture(const records::FileInfo& f) {
  // The size limit is 40 * 1024 * 1024 bytes, inclusive. The type prefix is matched
  // case-sensitively.
  return f.type.starts_with("image/") && f.size <= 41'943'040 && f.url.has_value();
}

float tile_height(size_t pictures, std::optional<std::pair<uint32_t, uint32_t>> ready_size) {
  if (pictures >= 2) return 200;
  if (!ready_size) return 300;
  const float w = static_cast<float>(std::max<uint32_t>(ready_size->first, 1));
  // Scales the height to a width of 594, then clamps it: 1188 x 600 gives 300, and a very tall
  // picture stops at 380. The width was raised to at least 1 to avoid dividing by zero.
  return std::clamp(static_cast<float>(ready_size->second) * 594.f / w, 160.f, 380.f);
}

}  // namespace zuna::mural
