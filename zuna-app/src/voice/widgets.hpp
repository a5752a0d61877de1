// The small builders and lookups the voice views share: the room chip, the locked control, the
// radio's now-playing line, a room's art, the latest time of a room's chat and the pin toggle.
//
// Thread contract: UI thread (the builders and the pin toggle); the lookups read a Store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::voice {

// A 28 px frosted chip; the caller appends its content.
gui::Div room_chip(std::string id);
// The round control of a feature the user may not use: the icon dimmed, a lock badge, no
// pointing hand.
gui::Div locked_avatar(std::string id, std::string_view icon, std::string tooltip);

// What plays in the room: the radio's track title, then every ambience layer above 0.01,
// joined by " · "; none when nothing plays.
std::optional<std::string> radio_now_playing(const Store& s, std::string_view room);
// A room's art: one of five defaults (or six with a known requested art), by the room id's
// FNV-1a hash, so a room keeps its art everywhere.
std::string pick_room_art(std::string_view requested, std::string_view room, bool second_set);
// The latest time of the room's sent chat messages (ms); 0 when none.
int64_t room_chat_latest_at(const Store& s, std::string_view room);
// The pinned participant becomes none when it was `user`, else `user`.
void toggle_pinned(const std::string& user);

}  // namespace zuna::voice
