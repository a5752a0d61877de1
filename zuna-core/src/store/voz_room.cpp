// The shared state of my voice room: the radio track, the ambience levels and the focus timer,
// each changed through one "room" message; and the room's status line.
#include <boost/json/object.hpp>

#include <cmath>

#include "zuna-core/src/store/conta_readers.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {
using boost::json::object;
using boost::json::value;

int64_t unix_now_ms(const Clock& c) { return std::max<int64_t>(c.wall_ms(), 0); }
}  // namespace

void Store::set_radio(std::optional<std::string> track) {
  if (!voice_session) return;
  const std::string& channel = voice_session->channel;
  // Points into frames.rooms without copying, so that entry must stay untouched until the levels
  // are copied into the new radio object below.
  const value* ambient = nullptr;
  if (auto it = frames.rooms.find(channel); it != frames.rooms.end()) {
    const auto& radio = store::fr::field(it->second, "radio");
    if (const auto& a = store::fr::field(radio, "ambient"); a.is_object()) ambient = &a;
  }
  // Stays null when there is no track, which turns the radio off. A new track carries the current
  // ambience along, so that changing it doesn't drop the levels from the message.
  value radio = nullptr;
  if (track) {
    object r;
    r["track"] = *track;
    r["playing"] = true;
    if (ambient) r["ambient"] = *ambient;
    radio = std::move(r);
    play_sfx(3);
  } else {
    play_sfx(16);
  }
  // Wall-clock milliseconds, not an Instant. set_radio and set_focus stamp it; set_ambient
  // doesn't.
  room_change_sent_at = unix_now_ms(*clock_);
  object m;
  m["t"] = "room";
  m["channel"] = channel;
  m["radio"] = std::move(radio);
  send_value(m);
}

void Store::set_ambient(const std::map<std::string, float>& levels) {
  if (!voice_session) return;
  object ambient;
  // JSON has no NaN or infinity, so a level that isn't finite goes out as null. The message holds
  // just the levels passed in and isn't merged with the known ones.
  for (const auto& [id, level] : levels)
    ambient[id] = std::isfinite(level) ? value(static_cast<double>(level)) : value(nullptr);
  object m;
  m["t"] = "room";
  m["channel"] = voice_session->channel;
  m["ambient"] = std::move(ambient);
  send_value(m);
}

void Store::set_focus(bool start, uint32_t minutes) {
  if (!voice_session) return;
  if (start) play_sfx(26);
  room_change_sent_at = unix_now_ms(*clock_);
  object m;
  m["t"] = "room";
  m["channel"] = voice_session->channel;
  // Starting with 25 sends {"minutes": 25}; stopping sends null and ignores `minutes`.
  m["focus"] = start ? value(object{{"minutes", minutes}}) : value(nullptr);
  send_value(m);
}

std::optional<std::string> Store::room_status_text(std::string_view channel) const {
  auto it = frames.rooms.find(std::string(channel));
  if (it == frames.rooms.end()) return std::nullopt;
  return store::RoomStatus::from_value(it->second).text;
}

}  // namespace zuna
