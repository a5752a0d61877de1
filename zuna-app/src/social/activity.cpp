/*
 * Turns a profile's voice statistics into figures, a heat chart and a milestone line. chart_grid
 * does the day arithmetic without drawing: it checks the range, picks the starting Monday and the
 * column count, and places the month labels. activity_block then walks that grid week by week and
 * takes each cell's opacity and tooltip from the same seconds. Days are counted from 1970, with
 * Monday as weekday 0.
 */
#include "zuna-app/src/social/activity.hpp"

#include <cmath>
#include <fmt/format.h>

#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::social {
namespace {

// chart_grid compares today with this bound before it subtracts from it, so the arithmetic stays
// in a small range.
constexpr int64_t kLastDay = days_from_civil(9999, 12, 31);

// The chart's month heads are the short names in capitals (all of them ASCII).
std::string month_head(int month0, bool en) {
  // month0 counts from 0 while month_abbrev is given a month from 1, hence the + 1.
  std::string s(texts::month_abbrev(month0 + 1, texts::lang_of(en)));
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

gui::Div stat_tile(std::string label, std::string figure, std::string unit) {
  return gui::div().flex_col().gap(gui::px(6)).min_w(gui::px(96))
      .child(ui::section_label(std::move(label)))
      .child(ui::stat_number(std::move(figure), std::move(unit), 28));
}

}  // namespace

CivilDay civil_from_days(int64_t z) {
  const CivilDate c = zuna::civil_from_days(z);
  return {c.year, c.month, c.day};
}

// The + 7 lifts the negative remainder that C++ gives for days before 1970: day -1 gives (-1 + 7 +
// 3) % 7 = 2, a Wednesday.
unsigned weekday_of(int64_t days) {
  // Day 0 was a Thursday (3 counted from Monday).
  return static_cast<unsigned>(((days % 7) + 7 + 3) % 7);
}

// 5400 seconds give "1.5", or "1,5" outside English; 37800 seconds are 10.5 hours, and std::round
// takes the half up to "11".
std::string hours_figure(int64_t week_secs, bool english) {
  const double h = static_cast<double>(week_secs) / 3600.0;
  if (h < 10) {
    std::string s = fmt::format("{:.1f}", h);
    if (!english) {
      for (char& c : s)
        if (c == '.') c = ',';
    }
    return s;
  }
  return fmt::format("{}", static_cast<int64_t>(std::round(h)));
}

// Each upper limit is exclusive, so exactly one hour already takes the 0.30 step. Only an exact
// zero gets the faintest fill.
float cell_opacity(int64_t s) {
  if (s == 0) return 0.06f;
  if (s < 3600) return 0.14f;
  if (s < 7200) return 0.30f;
  if (s < 14400) return 0.52f;
  return 0.85f;
}

// The last entry of `days` belongs to `today`. With 91 entries and today = 100, first is 10, a
// Sunday (6), so monday is 4 and columns is (6 + 91 - 1) / 7 + 1 = 14.
std::optional<ChartGrid> chart_grid(const std::vector<int64_t>& days, int64_t today) {
  const size_t n = std::min(days.size(), kChartMaxDays);
  if (today < 0 || today > kLastDay) return std::nullopt;
  const int64_t first = today - static_cast<int64_t>(n) + 1;
  if (first < 0) return std::nullopt;
  ChartGrid g;
  g.first = first;
  g.today = today;
  const unsigned w = weekday_of(first);
  g.monday = first - w;
  g.columns = (w + n - (n > 0 ? 1 : 0)) / 7 + 1;
  if (n == 0) g.columns = 1;
  // Cut from the end, so a list that is too long loses its oldest days and secs[0] still belongs
  // to `first`.
  g.secs.assign(days.end() - static_cast<std::ptrdiff_t>(n), days.end());
  std::optional<unsigned> previous;
  for (size_t j = 0; j < g.columns; ++j) {
    // The first column's Monday can come before `first`; the clamp labels that column with the
    // month of its first day that has a value.
    const int64_t label_day = std::max(g.monday + 7 * static_cast<int64_t>(j), first);
    const unsigned month = civil_from_days(label_day).month - 1;
    g.months.push_back(j == 0 || month != previous ? std::optional(month) : std::nullopt);
    previous = month;
  }
  return g;
}

// Figures of zero get no tile, but a user with a record gets the block even when no tile, chart or
// milestone is in it.
std::optional<gui::AnyElement> activity_block(const std::optional<store::ProfileStats>& stats, bool en, bool own) {
  if (!stats) return std::nullopt;
  const store::ProfileStats& st = *stats;
  const texts::Lang lang = texts::lang_of(en);
  auto figures = gui::div().flex_row().flex_wrap().gap(gui::px(12));
  if (st.week_secs >= 1)
    figures.child(stat_tile(en ? "HOURS THIS WEEK" : "HORAS NA SEMANA", hours_figure(st.week_secs, en), "h"));
  if (st.streak >= 1)
    figures.child(stat_tile(en ? "DAY STREAK" : "DIAS SEGUIDOS", fmt::format("{}", st.streak),
                            st.streak == 1 ? (en ? "day" : "dia") : (en ? "days" : "dias")));
  if (st.in_common && *st.in_common != 0 && !own)
    figures.child(stat_tile(en ? "IN COMMON" : "EM COMUM", fmt::format("{}", *st.in_common),
                            *st.in_common == 1 ? (en ? "community" : "comunidade")
                                               : (en ? "communities" : "comunidades")));
  auto block = gui::div().id("p-activity").flex_col().gap(gui::px(16)).mt(gui::px(18)).child(std::move(figures));

  if (auto g = chart_grid(st.days, st.today)) {
    // The left padding of 26 is the weekday column's 23 plus the gap of 3, which puts each month
    // box over its own week.
    auto months = gui::div().flex_row().gap(gui::px(3)).h(gui::px(14)).pl(gui::px(26));
    for (const auto& m : g->months) {
      auto box = gui::div().w(gui::px(10)).flex_none().whitespace_nowrap().text_size(10)
                     .font_weight(600).text_color(gui::rgb(0xa8a6a0));
      if (m) box.child(month_head(int(*m), en));
      months.child(std::move(box));
    }
    auto grid = gui::div().id("p-chart-grid").flex_row().gap(gui::px(3));
    auto weekdays = gui::div().w(gui::px(23)).flex_none().flex_col().gap(gui::px(3));
    // The empty strings keep the Tuesday and Thursday rows, so that the other labels line up with
    // their cells.
    const char* labels[5] = {en ? "Mon" : "seg", "", en ? "Wed" : "qua", "", en ? "Fri" : "sex"};
    for (const char* l : labels)
      weekdays.child(gui::div().h(gui::px(10)).text_size(9.5f).line_height(10)
                         .text_color(gui::rgb(0xa8a6a0)).child(std::string(l)));
    grid.child(std::move(weekdays));
    for (size_t j = 0; j < g->columns; ++j) {
      auto col = gui::div().flex_col().gap(gui::px(3)).flex_none();
      for (int k = 0; k < 7; ++k) {
        const int64_t d = g->monday + 7 * static_cast<int64_t>(j) + k;
        auto cell = gui::div().size(gui::px(10)).rounded(2.5f).flex_none();
        // Days outside the range still take a blank cell to keep the weekday rows aligned. The
        // test also keeps the index into `secs` below within bounds.
        if (d < g->first || d > g->today) {
          col.child(std::move(cell));
          continue;
        }
        const int64_t s = g->secs[static_cast<size_t>(d - g->first)];
        cell.id(fmt::format("dg-{}", d)).bg(gui::white().alpha(cell_opacity(s)));
        if (d == g->today) cell.border_1().border_color(gui::white().alpha(0.55f));
        const CivilDay c = civil_from_days(d);
        col.child(ui::tooltip_owned(std::move(cell), texts::active_days_summary(weekday_of(d), static_cast<int32_t>(c.day),
                                                                              c.month - 1, s, lang)));
      }
      grid.child(std::move(col));
    }
    block.child(gui::div().flex_col().gap(gui::px(8))
                    .child(ui::section_label(en ? "VOICE, LAST 13 WEEKS" : "VOZ NAS ÚLTIMAS 13 SEMANAS"))
                    .child(gui::div().flex_col().gap(gui::px(4)).child(std::move(months)).child(std::move(grid))));
  }
  if (st.milestone) {
    const std::string label = texts::stat_label(st.milestone->what, st.milestone->n, lang);
    block.child(gui::div().id("p-milestone").text_size(13).text_color(gui::rgb(0xa8a6a0))
                    .child(texts::latest_milestone(label, st.milestone->congrats, lang)));
  }
  return gui::AnyElement(std::move(block));
}

}  // namespace zuna::social
