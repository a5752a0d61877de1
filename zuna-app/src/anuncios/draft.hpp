// The ads editor's campaign draft: its record, the daily budget text read as cents, the day
// instants of the schedule, the removal of a creative and the campaign object "ad:save" carries,
// and the bookkeeping of a save that waits for the new campaign's id.
//
// Thread contract: UI thread (the C library's zone rules read TZ).
//
// Decisions:
// - A budget fraction is at most two ASCII digits with no sign: "5,-3" is unreadable rather than
//   497 cents.
// - A start day whose local midnight a daylight-saving change skips starts at the first instant
//   after the gap (also for 23:59), never at the epoch.
// - Each creative carries a key that stays with it across removals: the picture being prepared
//   is placed by key, so a removal before the upload ends cannot move it to another creative.
// - While a save without id is unanswered, save and submit are held (`save_waiting`): a second
//   "Send for review" would otherwise create a second campaign. The review marker is set only
//   when the save was sent, and a plain save clears it.
#pragma once

#include <boost/json/object.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::anuncios {

struct AdCreativeDraft {
  std::string id;
  std::string image;
  std::string cta = "learn";
  int64_t w = 0, h = 0;
  uint64_t key = 0;  // stable across removals; names the creative an upload is for
  // The stored texts of a creative past the editor's three input slots: saved unchanged.
  std::optional<std::string> title, text;
};

struct AdDraft {
  std::optional<int64_t> savedStartAt;
  std::string objective = "reach";
  std::string destKind = "community";
  std::string dest, destName;
  std::vector<std::string> placements{"explore"};
  std::vector<std::string> topics, countries;
  std::vector<AdCreativeDraft> creatives{AdCreativeDraft{}};
  std::string region = "pt";
  int64_t startDay = 0, endDay = 7, days = 7;
  uint32_t freqCap = 3;
  bool paid = false;
};

// Cents of a daily budget text ("R$ 50", "1.234,56"); none when it cannot be read.
std::optional<int64_t> budget_cents(std::string_view text);

// Removes creative i; the texts of the input slots move up with their creatives.
void remove_creative(AdDraft& draft, size_t i, std::array<std::string, 3>& titles, std::array<std::string, 3>& texts);

// The typed texts a save reads.
struct DraftTexts {
  std::string name, url, budget;
  std::array<std::string, 3> titles, texts;
};
// The campaign object in the draft's layout; none when the budget cannot be read (ordinary
// campaigns only).
std::optional<boost::json::object> campaign_object(const AdDraft& draft, const DraftTexts& in, int64_t now_ms);

// The markers of saves waiting for their answer.
struct SaveMarkers {
  bool submit_pending = false;  // send for review once the new campaign's id arrives
  bool save_waiting = false;    // a save without id is unanswered: save and submit are held
};
// What a save of a campaign without id does to the markers, given whether it was sent; false
// when the save is held (nothing may be sent).
bool begin_new_save(SaveMarkers& m, bool review);
void new_save_sent(SaveMarkers& m, bool review);
// "ad:saved" or "ad:failed" arrived: the hold ends. Returns whether to submit the saved id.
bool save_answered(SaveMarkers& m, bool saved);

}  // namespace zuna::anuncios
