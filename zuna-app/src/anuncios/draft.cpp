#include "zuna-app/src/anuncios/draft.hpp"

#include <boost/json.hpp>

#include <ctime>
#include <limits>

#include "zuna-base/src/civil_date.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::anuncios {

namespace {

std::string_view trim(std::string_view s) { return texts::trim_white_space(s); }

std::optional<int64_t> today_local(int64_t now_ms) {
  const std::time_t t = static_cast<std::time_t>(now_ms / 1000 - (now_ms % 1000 < 0));
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return std::nullopt;
  return days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

// Seconds of a local wall time counted as if every day had 86,400 s: comparable, not an instant.
int64_t wall_key(const std::tm& tm) {
  return days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) *
             86'400 +
         tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::optional<int64_t> wall_of(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!::localtime_r(&tt, &tm)) return std::nullopt;
  return wall_key(tm);
}

// The instant of local day `day` at `secs` past midnight: the earlier of two, or the first
// instant whose wall time is past it when it falls in a gap; none out of range.
std::optional<int64_t> local_or_after_gap(int64_t day, int64_t secs) {
  const CivilDate c = civil_from_days(day);
  const int64_t target = day * 86'400 + secs;
  std::optional<int64_t> exact, lo, hi;
  for (int dst : {0, 1}) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(c.year - 1900);
    tm.tm_mon = static_cast<int>(c.month - 1);
    tm.tm_mday = static_cast<int>(c.day);
    tm.tm_sec = static_cast<int>(secs);
    tm.tm_isdst = dst;
    const int64_t t = static_cast<int64_t>(::mktime(&tm));
    const auto w = wall_of(t);
    if (!w) continue;
    if (*w == target && (!exact || t < *exact)) exact = t;
    if (!lo || t < *lo) lo = t;
    if (!hi || t > *hi) hi = t;
  }
  if (exact) return exact;
  if (!lo) return std::nullopt;
  // A gap: the first second whose wall time is at or past the target.
  int64_t a = *lo - 86'400, b = *hi + 86'400;
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    const auto w = wall_of(m);
    if (w && *w >= target) {
      b = m;
    } else {
      a = m + 1;
    }
  }
  return a;
}

}  // namespace

std::optional<int64_t> budget_cents(std::string_view text) {
  std::string_view s = trim(text);
  while (s.starts_with("R$")) s.remove_prefix(2);
  s = trim(s);
  if (s.empty()) return 0;
  std::string_view whole = s, fraction;
  if (const size_t mark = s.find_last_of(",."); mark != std::string_view::npos && s.size() - mark - 1 <= 2) {
    whole = s.substr(0, mark);
    fraction = s.substr(mark + 1);
  }
  int64_t units = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (char ch : whole) {
    if (ch < '0' || ch > '9') continue;
    if (units > (kMax - (ch - '0')) / 10) return std::nullopt;
    units = units * 10 + (ch - '0');
  }
  std::string frac(fraction);
  while (frac.size() < 2) frac.push_back('0');
  int64_t cents = 0;
  for (char ch : frac) {
    if (ch < '0' || ch > '9') return std::nullopt;
    cents = cents * 10 + (ch - '0');
  }
  if (units > (kMax - cents) / 100) return std::nullopt;
  return units * 100 + cents;
}

int64_t day_start_ms(int64_t days, bool end_of_day, int64_t now_ms) {
  const auto today = today_local(now_ms);
  if (!today) return 0;
  const auto t = local_or_after_gap(*today + days, end_of_day ? 86'340 : 0);
  return t ? *t * 1000 : 0;
}

int64_t days_from_today(int64_t ts_ms, int64_t now_ms) {
  const auto day = today_local(ts_ms);
  const auto today = today_local(now_ms);
  if (!day || !today) return 0;
  return *day - *today;
}

void remove_creative(AdDraft& draft, size_t i, std::array<std::string, 3>& titles, std::array<std::string, 3>& texts) {
  const size_t n = draft.creatives.size();
  if (i >= n) return;
  const size_t slots = std::min<size_t>(n, titles.size());
  for (size_t j = i; j + 1 < slots; ++j) {
    titles[j] = titles[j + 1];
    texts[j] = texts[j + 1];
  }
  // A creative past the slots moves into the last slot with its stored texts.
  if (n > titles.size() && i < titles.size()) {
    const AdCreativeDraft& next = draft.creatives[titles.size()];
    titles[titles.size() - 1] = next.title.value_or("");
    texts[titles.size() - 1] = next.text.value_or("");
  } else if (slots > 0 && i < slots) {
    titles[slots - 1].clear();
    texts[slots - 1].clear();
  }
  draft.creatives.erase(draft.creatives.begin() + static_cast<ptrdiff_t>(i));
  if (draft.creatives.size() >= titles.size()) {
    auto& moved = draft.creatives[titles.size() - 1];
    moved.title.reset();
    moved.text.reset();
  }
}

std::optional<boost::json::object> campaign_object(const AdDraft& d, const DraftTexts& in, int64_t now_ms) {
  std::optional<int64_t> budget;
  if (!d.paid) {
    budget = budget_cents(in.budget);
    if (!budget) return std::nullopt;
  }
  auto strings = [](const std::vector<std::string>& v) {
    boost::json::array a;
    for (const auto& s : v) a.emplace_back(s);
    return a;
  };
  int64_t start = 0;
  if (d.savedStartAt && days_from_today(*d.savedStartAt, now_ms) == d.startDay) {
    start = *d.savedStartAt;
  } else if (d.startDay >= 1) {
    start = day_start_ms(d.startDay, false, now_ms);
  } else {
    start = std::max<int64_t>(now_ms, 0);
  }
  boost::json::array creatives;
  for (size_t i = 0; i < d.creatives.size(); ++i) {
    const AdCreativeDraft& c = d.creatives[i];
    if (c.image.empty()) continue;
    records::AdCreative out{.id = c.id, .image = c.image, .w = c.w, .h = c.h, .cta = c.cta};
    if (i < in.titles.size()) {
      out.title = std::string(trim(in.titles[i]));
      out.text = std::string(trim(in.texts[i]));
    } else {
      out.title = c.title.value_or("");
      out.text = c.text.value_or("");
    }
    creatives.emplace_back(out.to_json());
  }
  boost::json::object o;
  o["name"] = std::string(trim(in.name));
  o["objective"] = d.objective;
  o["destKind"] = d.destKind;
  o["dest"] = d.destKind == "url" ? std::string(trim(in.url)) : d.dest;
  if (!d.paid) o["placements"] = strings(d.placements);
  o["topics"] = strings(d.topics);
  o["countries"] = strings(d.countries);
  o["startAt"] = start;
  if (!d.paid) {
    o["endAt"] = day_start_ms(d.endDay, true, now_ms);
    o["budgetDaily"] = *budget;
  } else {
    o["days"] = std::max<int64_t>(d.days, 1);
    o["region"] = d.region;
  }
  o["freqCap"] = d.freqCap;
  o["creatives"] = std::move(creatives);
  return o;
}

bool begin_new_save(SaveMarkers& m, bool) { return !m.save_waiting; }

void new_save_sent(SaveMarkers& m, bool review) {
  m.save_waiting = true;
  m.submit_pending = review;
}

bool save_answered(SaveMarkers& m, bool saved) {
  m.save_waiting = false;
  const bool submit = saved && m.submit_pending;
  m.submit_pending = false;
  return submit;
}

}  // namespace zuna::anuncios
