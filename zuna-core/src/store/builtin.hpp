// The built-in picture names and the lookups over them: which art names exist, which a
// community may use as its cover, the default art a community, text channel, voice room or
// highlight gets, the image reference forms ("avatar:N", "char:N", "file:<32 hex>"), the accent
// colours, the emoji code syntax, and the two built-in official communities with their channels
// and localized channel names.
//
// Everything here is pure and touches no state. Defaults picked by hash use 32-bit FNV-1a over
// the UTF-8 bytes, modulo the table size. Names are matched exactly, case-sensitively.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuna-core/src/store/community.hpp"

namespace zuna::store {

uint32_t fnv1a(std::string_view text);

// The ordered tables whose index a default is picked from.
std::span<const std::string_view> builtin_art_names();      // all 66
std::span<const std::string_view> channel_covers();         // 22
std::span<const std::string_view> official_channel_covers();  // 14
std::span<const std::string_view> highlight_covers();       // 12
std::span<const std::string_view> landmark_arts();          // 9
std::span<const std::string_view> voice_room_arts();        // 4

// 24-bit RGB; any unknown name, the empty one included, is lime.
uint32_t accent_color(std::string_view name);

// ":name:" with a name of 2 to 14 characters from a-z, 0-9 and "_"; gives the name.
std::optional<std::string> parse_emoji_code(std::string_view text);

// "avatar:N" / "char:N" with N from 1 to 32 (an optional "+", leading zeros allowed).
std::optional<uint32_t> parse_avatar_ref(std::string_view text);
std::optional<uint32_t> parse_char_ref(std::string_view text);
// ("avatars", N) or ("chars", N); "avatar:" is tried first.
std::optional<std::pair<std::string_view, uint32_t>> avatar_set_name(std::string_view text);
// The 32 hexadecimal digits of "file:<32 hex digits>".
std::optional<std::string> file_ref(std::string_view text);
bool is_image_ref(std::string_view text);

bool is_builtin_art(std::string_view name);
bool is_banner_art(std::string_view name);    // reserved for the official communities
bool has_portrait_art(std::string_view name);
bool is_art_series(std::string_view name);    // the "art-" series

// "Builders" / "Construtores" for the slug "builders", else the given display name.
std::string builders_display_name(std::string_view slug, std::string_view display_name,
                                  bool english);
// The localized name of an official channel; none for every other id.
std::optional<std::string_view> official_channel_name(std::string_view channel_id, bool english);

// The art to draw as a community's cover when it asks for `art`.
std::string cover_art_for(std::string_view community_id, std::string_view art);
// The landmark art a community gets by default.
std::string_view default_cover(std::string_view community_id);
std::string_view highlight_cover(std::string_view text);
// The header art of a text channel: consecutive text channels show consecutive pictures,
// starting one after the community's own cover.
std::string_view channel_cover_art(const Community& community, std::string_view channel_id);
// The art of a voice room by its place among the community's voice rooms; pad for others.
std::string_view voice_room_art(const Community& community, std::string_view room_id);

// One built-in channel: kind "voice" gives a voice channel, anything else a text one.
Channel official_channel(std::string_view id, std::string_view name, std::string_view kind,
                         std::optional<TextPair> topic, std::optional<uint32_t> user_limit);
// A built-in official community record: not hosted, accent "lime", notify "all", the labels
// of its id, every other field empty.
Community official_community(std::string_view id, std::string_view name, TextPair description,
                             std::string_view cover_art, std::vector<Category> categories);
// The two built-in official communities, "tavro" first.
std::vector<Community> official_channels();

}  // namespace zuna::store
