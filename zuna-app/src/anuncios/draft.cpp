/*
 * Turns what the ads editor holds into the object a save sends, and keeps draft and inputs
 * consistent on the way. The first three creatives have their texts in the input slots, later ones
 * in the draft itself, and both removal and saving depend on that split. The save markers form a
 * small sequence: ask `begin_new_save`, send, call `new_save_sent`, then `save_answered` when the
 * reply comes.
 */
#include "zuna-app/src/anuncios/draft.hpp"
#include "zuna-app/src/anuncios/dates.hpp"

#include <boost/json.hpp>

#include <limits>

#include "zuna-base/src/local_day.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::anuncios {

namespace {

std::string_view trim(std::string_view s) { return texts::trim_white_space(s); }

}  // namespace

int64_t day_start_ms(int64_t days, bool end_of_day, int64_t now_ms) { return local_day_start_ms(days, end_of_day, now_ms); }

int64_t days_from_today(int64_t instant_ms, int64_t now_ms) { return local_days_from_today(instant_ms, now_ms); }

std::optional<int64_t> budget_cents(std::string_view text) {
  std::string_view s = trim(text);
  while (s.starts_with("R$")) s.remove_prefix(2);
  s = trim(s);
  // No text means a budget of zero, not an unreadable one.
  if (s.empty()) return 0;
  std::string_view whole = s, fraction;
  // The last comma or point is a decimal mark only with at most two characters after it:
  // "1.234,56" gives 123456 cents, while "1.234" is 1234 units, or 123400 cents.
  if (const size_t mark = s.find_last_of(",."); mark != std::string_view::npos && s.size() - mark - 1 <= 2) {
    whole = s.substr(0, mark);
    fraction = s.substr(mark + 1);
  }
  int64_t units = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (char ch : whole) {
    if (ch < '0' || ch > '9') continue;
    // Tested before multiplying, as signed overflow is undefined.
    if (units > (kMax - (ch - '0')) / 10) return std::nullopt;
    units = units * 10 + (ch - '0');
  }
  // Pads on the right, so "5,5" means 50 cents, not 5.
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

void remove_creative(AdDraft& draft, size_t i, std::array<std::string, 3>& titles, std::array<std::string, 3>& texts) {
  const size_t n = draft.creatives.size();
  if (i >= n) return;
  const size_t slots = std::min<size_t>(n, titles.size());
  // With four creatives and i = 1, slot 2 moves to slot 1, then the fourth creative's stored texts
  // fill slot 2.
  for (size_t j = i; j + 1 < slots; ++j) {
    titles[j] = titles[j + 1];
    texts[j] = texts[j + 1];
  }
  // A creative past the slots moves into the last slot with its stored texts.
  if (n > titles.size() && i < titles.size()) {
    // Must be read before the erase below, which shifts the elements.
    const AdCreativeDraft& next = draft.creatives[titles.size()];
    titles[titles.size() - 1] = next.title.value_or("");
    texts[titles.size() - 1] = next.text.value_or("");
  } else if (slots > 0 && i < slots) {
    titles[slots - 1].clear();
    texts[slots - 1].clear();
  }
  draft.creatives.erase(draft.creatives.begin() + static_cast<ptrdiff_t>(i));
  if (draft.creatives.size() >= titles.size()) {
    // This creative now sits in an input slot, so its stored texts are dropped and the slot
    // becomes their one source.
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
  // Keeps the exact saved instant while its day is still the chosen one; a start at 14:30 would
  // otherwise move to midnight or to now.
  if (d.savedStartAt && days_from_today(*d.savedStartAt, now_ms) == d.startDay) {
    start = *d.savedStartAt;
  } else if (d.startDay >= 1) {
    start = day_start_ms(d.startDay, false, now_ms);
  } else {
    start = std::max<int64_t>(now_ms, 0);
  }
  boost::json::array creatives;
  // `i` counts draft positions, including creatives skipped for lack of an image, so the second
  // creative still takes the second slot's texts.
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
  // Ordinary campaigns send an end instant and a daily budget; paid ones send a length of at least
  // one day and a region. `budget` is set here because an unreadable one returned earlier.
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

// Changes nothing, so a save that is not sent leaves no hold behind.
bool begin_new_save(SaveMarkers& m, bool) { return !m.save_waiting; }

void new_save_sent(SaveMarkers& m, bool review) {
  m.save_waiting = true;
  m.submit_pending = review;
}

bool save_answered(SaveMarkers& m, bool saved) {
  m.save_waiting = false;
  // Read before the marker is cleared; a failed save drops the pending review too.
  const bool submit = saved && m.submit_pending;
  m.submit_pending = false;
  return submit;
}

}  // namespace zuna::anuncios
