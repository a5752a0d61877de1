// The small builders and lookups the voice views share: the room chip, its steady time text, the
// locked control, the radio's now-playing line, a room's art, the latest time of a room's chat and
// the pin toggle.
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
// A ticking time ("05:09", "1:00:00") in a box at least as wide as the text with every digit at
// the widest digit's advance (`size` px, `weight`), so that a second's step leaves the box's
// width as it was: the room's header lays its title beside the chips, and a chip that changed
// width would move it (and render the whole room around the chips' view).
gui::Div steady_time_text(std::string text, float size, int weight);
// That width (px), from the process's text system; 0 for an empty text.
float steady_time_width(const std::string& text, float size, int weight);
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
