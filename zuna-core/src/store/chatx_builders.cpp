// Small channel and home messages: channel creation and settings, the home watch and the feed.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

// A limit only goes out for voice channels: a text channel asked for with a limit of 5 is still
// sent with 0. The new channel isn't added to any local list here.
void Store::create_channel(std::string_view community, std::string_view name, bool voice, uint32_t limit) {
  boost::json::object m;
  m["t"] = "channel:create";
  m["id"] = community;
  m["name"] = name;
  m["kind"] = voice ? "voice" : "text";
  m["limit"] = voice ? limit : 0u;
  send_value(m);
}

// Only the settings the caller passes enter the message. A name that is blank after trimming is
// left out rather than sent empty, while a limit of 0 does go out, because the optional holds a
// value.
void Store::save_channel_settings(std::string_view community, std::string_view channel,
                                  std::optional<std::string_view> name, std::optional<uint32_t> limit) {
  boost::json::object m;
  m["t"] = "channel:update";
  m["id"] = community;
  m["channel"] = channel;
  if (name) {
    const std::string_view trimmed = texts::trim_white_space(*name);
    if (!trimmed.empty()) m["name"] = trimmed;
  }
  if (limit) m["limit"] = *limit;
  send_value(m);
}

// Without a ready gateway nothing is sent and the flag is cleared, so the call has to be repeated
// once the gateway is ready. Switching on sends a request each time; switching off sends one only
// while a watch is recorded.
void Store::watch_home(bool on) {
  if (gateway_state != GatewayState::ready) {
    home_watch = false;
    return;
  }
  boost::json::object m;
  if (on) {
    home_watch = true;
    m["t"] = "home:get";
    m["watch"] = true;
  } else {
    if (!home_watch) return;
    home_watch = false;
    m["t"] = "home:watch";
    m["on"] = false;
  }
  send_value(m);
}

void Store::get_feed() {
  if (account.session_state != account::SessionState::signed_in || !account.account) return;
  boost::json::object m;
  m["t"] = "feed:get";
  send_value(m);
}

namespace {
constexpr size_t kRoomStatusMax = 80;
// Both idle thresholds are in seconds and are compared with >= in apply_idle_time.
constexpr uint64_t kIdleSecs = 300;
constexpr uint64_t kStillThereSecs = 600;
}  // namespace

// Trimming and cutting to 80 characters come before the comparison, so a status that differs only
// in outer spaces sends nothing. A room absent from frames.rooms counts as having an empty status,
// and an empty text is sent as null.
void Store::set_channel_status(std::string_view status) {
  if (!voice_session) return;
  const std::string text(account::first_chars(texts::trim_white_space(status), kRoomStatusMax));
  std::string known;
  if (auto it = frames.rooms.find(voice_session->channel); it != frames.rooms.end())
    known = store::fr::str_or(it->second, "status", "");
  if (known == text) return;
  boost::json::object m;
  m["t"] = "room";
  m["channel"] = voice_session->channel;
  if (text.empty())
    m["status"] = nullptr;
  else
    m["status"] = text;
  send_value(m);
}

// Updates the loaded item at once, then sends the cheer even if the item isn't loaded. With a
// tally of 2 for the user's current emoji, choosing another leaves 1 and gives the new one its own
// count; choosing the same one again leaves 1 and clears the choice. "congrats" can't be toggled
// off this way and adds no tally.
void Store::cheer_feed_item(std::string_view id, std::string_view emoji) {
  auto it = std::find_if(feed.items.begin(), feed.items.end(), [&](const auto& a) { return a.id == id; });
  if (it != feed.items.end()) {
    auto& tallies = it->cheers;
    auto tally = [&](std::string_view e) {
      return std::find_if(tallies.begin(), tallies.end(), [&](const auto& t) { return t.first == e; });
    };
    bool toggle_off = false;
    if (it->mine) {
      if (auto t = tally(*it->mine); t != tallies.end() && t->second > 0) --t->second;
      // Must be read before the reset below, which destroys the old choice.
      toggle_off = *it->mine == emoji && emoji != "congrats";
      it->mine.reset();
    }
    if (!toggle_off) {
      it->mine = std::string(emoji);
      if (emoji != "congrats") {
        if (auto t = tally(emoji); t != tallies.end())
          ++t->second;
        else
          tallies.emplace_back(std::string(emoji), 1);
      }
    }
    std::erase_if(tallies, [](const auto& t) { return t.second == 0; });
  }
  play_sfx(14);
  boost::json::object m;
  m["t"] = "feed:cheer";
  m["id"] = id;
  m["emoji"] = emoji;
  send_value(m);
}

// A voice channel in a joined community wins: "c1/lounge" opens community "c1" and joins at once.
// Otherwise a matching home call leads to joining its community first, with the room kept in
// pending_voice_room. An unknown room does nothing.
void Store::join_friend_room(std::string_view room) {
  for (const auto& c : communities) {
    const auto* ch = c.find_channel(room);
    if (!ch || !ch->voice) continue;
    const size_t slash = room.find('/');
    const std::string community(slash == std::string_view::npos ? room : room.substr(0, slash));
    open_chat(place::Channel{community, std::string(room)});
    join_voice(room);
    return;
  }
  for (const auto& call : feed.home_calls) {
    if (call.room != room) continue;
    pending_voice_room = std::string(room);
    join_community(call.cid);
    return;
  }
}

// Returns true only when the idle flag flips: 299 seconds is active, 300 is idle. From 600
// seconds, a running camera or screen brings one reminder, which isn't repeated until a call with
// less than 300 re-arms it.
bool Store::apply_idle_time(uint64_t secs) {
  const bool idle = secs >= kIdleSecs;
  if (!idle) still_there_shown = false;
  if (voice_session && secs >= kStillThereSecs && (voice_session->video || voice_session->screen) &&
      !still_there_shown) {
    still_there_shown = true;
    const bool screen = voice_session->screen;
    queue_notification(store::fr::pick(english, "Você ainda está aí?", "Still there?"),
                       screen ? store::fr::pick(english, "Sua tela segue sendo mostrada na sala.",
                                                "Your screen is still being shown in the room.")
                              : store::fr::pick(english, "Sua câmera segue ligada na sala.",
                                                "Your camera is still on in the room."),
                       store::NoticeAction{});
    desktop_requests.push_back(DesktopRequest{2, {}});
  }
  const bool changed = idle != is_idle;
  is_idle = idle;
  return changed;
}

}  // namespace zuna
