/*
 * Pins down the built-in artwork, accent colours, reference syntax and official communities that
 * the store derives from plain ids and strings. An id is hashed, the hash picks an entry of a
 * fixed table, and a channel's position shifts that pick, so the order of a table matters as much
 * as its content. The hash is therefore checked against known values first, then the tables, then
 * the parsers and the cover rules that rest on them. The position tests use hosted communities
 * made by with_channels next to the real ones from official_channels(). The tests share no state.
 */
#include "zuna-core/src/store/builtin.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zuna::store {
namespace {

TEST(BuiltinTest, Fnv1aAndHashedDefaults) {
  // Published FNV-1a 32-bit vectors.
  EXPECT_EQ(fnv1a(""), 0x811c9dc5u);
  EXPECT_EQ(fnv1a("a"), 0xe40c292cu);
  EXPECT_EQ(fnv1a("foobar"), 0xbf9cf968u);

  // The remainder is a table index counted from 0. The empty text hashes to 0x811c9dc5, which
  // leaves 7 mod 9 and 1 mod 12, so its highlight is the second entry, cover-02. "a" also leaves 7
  // mod 9 and shares the landmark, but leaves 4 mod 12 and gets cover-05. Reordering or resizing a
  // table moves the artwork of existing ids.
  struct Case {
    std::string_view text;
    std::string_view landmark;   // hash mod 9
    std::string_view highlight;  // hash mod 12
  };
  for (const Case c : {Case{"", "paodeacucar", "cover-02"}, Case{"a", "paodeacucar", "cover-05"},
                       Case{"rock", "copacabana", "cover-01"}, Case{"abc", "cristo", "cover-12"},
                       Case{"xyz", "amazonia", "cover-01"}}) {
    EXPECT_EQ(default_cover(c.text), c.landmark) << c.text;
    EXPECT_EQ(highlight_cover(c.text), c.highlight) << c.text;
  }
}

TEST(BuiltinTest, TablesHoldTheirNames) {
  const auto names = builtin_art_names();
  EXPECT_EQ(names.size(), 66u);
  // A set drops repeats, so the same size again proves that no name is listed twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 66u);
  // The braced list compiles only while these functions all return the same type.
  for (auto table : {channel_covers(), official_channel_covers(), highlight_covers(),
                     landmark_arts(), voice_room_arts()}) {
    for (std::string_view n : table) EXPECT_TRUE(is_builtin_art(n)) << n;
  }
  EXPECT_EQ(channel_covers().size(), 22u);
  EXPECT_EQ(official_channel_covers().size(), 14u);

  EXPECT_TRUE(is_builtin_art("room-orbit-window"));
  // Lookup needs the whole name in its exact case: moon is built in, "Moon" is not.
  EXPECT_FALSE(is_builtin_art("Moon"));
  EXPECT_FALSE(is_builtin_art("cover-13"));
  EXPECT_TRUE(is_banner_art("elevator"));
  EXPECT_FALSE(is_banner_art("cover-05"));
  EXPECT_TRUE(has_portrait_art("pad-floodlights"));
  EXPECT_FALSE(has_portrait_art("pad"));
  EXPECT_TRUE(is_art_series("art-pantanal"));
  EXPECT_FALSE(is_art_series("art-"));
}

TEST(BuiltinTest, AccentColours) {
  EXPECT_EQ(accent_color("sky"), 0x7CC4FFu);
  EXPECT_EQ(accent_color("sand"), 0xE6D3B3u);
  EXPECT_EQ(accent_color("coral"), 0xFF8B6Bu);
  // Lime is also the fallback, so an unknown, empty or wrongly cased name gives the same value as
  // a failed parse.
  EXPECT_EQ(accent_color("Lime"), 0xDBFF5Au);
  EXPECT_EQ(accent_color(""), 0xDBFF5Au);
  EXPECT_EQ(accent_color("Sky"), 0xDBFF5Au);
  // Written colours are taken as they stand; anything else near one is still lime.
  EXPECT_EQ(accent_color("#fc4f48"), 0xFC4F48u);
  EXPECT_EQ(accent_color("#FC4F48"), 0xFC4F48u);
  // Black is the value 0 and a valid answer, so 0 cannot serve as a mark for unreadable input.
  EXPECT_EQ(accent_color("#000000"), 0x000000u);
  for (const char* bad : {"#fc4f4", "#fc4f488", "fc4f48", "#fc4g48", "# c4f48"}) {
    EXPECT_EQ(accent_color(bad), 0xDBFF5Au) << bad;
  }
}

TEST(BuiltinTest, ImageReferences) {
  struct Case {
    std::string_view text;
    std::optional<uint32_t> avatar;
    std::optional<uint32_t> chr;
  };
  // An avatar number runs from 1 to 32 and must fill the rest of the text; a plus sign is
  // accepted, and so is a leading zero, as in char:05. 4294967301 is 2^32 + 5: cut to 32 bits it
  // would pass for 5, so overflow has to be refused.
  const Case cases[] = {
      {"avatar:32", 32, {}},  {"avatar:+7", 7, {}},  {"avatar:0", {}, {}},
      {"avatar:33", {}, {}},  {"avatar:-1", {}, {}}, {"avatar:", {}, {}},
      {"avatar:+", {}, {}},   {"avatar: 5", {}, {}}, {"avatar:5x", {}, {}},
      {"avatar:4294967301", {}, {}},                 {"char:05", {}, 5},
      {"char:1", {}, 1},      {"char:-", {}, {}},    {"Avatar:3", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_avatar_ref(c.text), c.avatar) << c.text;
    EXPECT_EQ(parse_char_ref(c.text), c.chr) << c.text;
    EXPECT_EQ(is_image_ref(c.text), c.avatar || c.chr) << c.text;
  }
  EXPECT_EQ(avatar_set_name("avatar:3"), (std::pair<std::string_view, uint32_t>{"avatars", 3}));
  EXPECT_EQ(avatar_set_name("char:30"), (std::pair<std::string_view, uint32_t>{"chars", 30}));
  EXPECT_EQ(avatar_set_name("char:33"), std::nullopt);

  // Exactly 32 hex digits in mixed case, which come back as written. The failing cases drop a
  // digit, add one and swap one for g, so length and alphabet are tested apart.
  const std::string hex32 = "0123456789abcdefABCDEF0123456789";
  EXPECT_EQ(file_ref("file:" + hex32), hex32);
  EXPECT_TRUE(is_image_ref("file:" + hex32));
  EXPECT_EQ(file_ref("file:" + hex32.substr(1)), std::nullopt);
  EXPECT_EQ(file_ref("file:" + hex32 + "0"), std::nullopt);
  EXPECT_EQ(file_ref("file:" + hex32.substr(1) + "g"), std::nullopt);
  EXPECT_EQ(file_ref("File:" + hex32), std::nullopt);
  EXPECT_TRUE(is_image_ref("moon"));
  EXPECT_FALSE(is_image_ref(""));
}

TEST(BuiltinTest, EmojiCodes) {
  EXPECT_EQ(parse_emoji_code(":ok:"), "ok");
  EXPECT_EQ(parse_emoji_code(":party_2:"), "party_2");
  EXPECT_EQ(parse_emoji_code(":abcdefghijklmn:"), "abcdefghijklmn");  // 14
  // The name between the colons has 2 to 14 characters, so one letter and fifteen both fail. In
  // UTF-8 é_ is three bytes and would pass on length; the é itself is what rules it out.
  for (std::string_view bad : {":a:", ":Ok:", "::", ":abcdefghijklmno:", "ok:", ":ok", ":o k:",
                               ":é_:"}) {
    EXPECT_EQ(parse_emoji_code(bad), std::nullopt) << bad;
  }
}

TEST(BuiltinTest, CommunityCoverArt) {
  const std::string file = "file:0123456789abcdef0123456789ABCDEF";
  struct Case {
    std::string_view id;
    std::string_view art;
    std::string want;
  };
  // Refused art falls back to the cover hashed from the id, which is copacabana for rock and
  // paodeacucar for the empty id. The official ids tavro and builders may use the scene and series
  // art that rock may not.
  const Case cases[] = {
      {"rock", "elevator", "copacabana"},    // reserved scene art
      {"rock", "cover-05", "copacabana"},    // cover series
      {"rock", "moon", "moon"},
      {"rock", file, file},
      {"rock", "file:123", "copacabana"},
      {"rock", "nothing", "copacabana"},
      {"", "", "paodeacucar"},
      {"tavro", "elevator", "elevator"},
      {"builders", "cover-05", "cover-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(cover_art_for(c.id, c.art), c.want) << c.id << " " << c.art;
}

Community with_channels(std::string id, std::string cover, bool hosted, int text_channels,
                        int voice_rooms) {
  Community c;
  c.id = std::move(id);
  c.cover_art = std::move(cover);
  c.hosted = hosted;
  // Text and voice channels spread over two categories, interleaved, so order counts.
  Category a{"a", "A", "A", {}};
  Category b{"b", "B", "B", {}};
  // The first half of the text channels goes to a and the rest to b; with an odd count b gets the
  // extra one.
  for (int i = 1; i <= text_channels; ++i) {
    (i <= text_channels / 2 ? a : b).channels.push_back(
        official_channel("t" + std::to_string(i), "", "text", {}, {}));
  }
  for (int i = 1; i <= voice_rooms; ++i) {
    // The clamp keeps the insert position within the list even when a has fewer channels than
    // there are voice rooms.
    a.channels.insert(a.channels.begin() + std::min<size_t>(i, a.channels.size()),
                      official_channel("v" + std::to_string(i), "", "voice", {}, {}));
  }
  c.categories = {a, b};
  return c;
}

TEST(BuiltinTest, ChannelCoverArtFollowsTheTextChannelOrder) {
  // Category a becomes t1, v1, v2, t2 to t6, and b holds t7 to t12. cover-01 is index 0, so t2,
  // the second text channel, lands on index 2, cover-03; counting the voice rooms too would give
  // index 4.
  const Community c = with_channels("rock", "cover-01", true, 12, 2);
  EXPECT_EQ(channel_cover_art(c, "t1"), "cover-02");
  EXPECT_EQ(channel_cover_art(c, "t2"), "cover-03");
  EXPECT_EQ(channel_cover_art(c, "t12"), "earth-sp-night");
  EXPECT_EQ(channel_cover_art(c, "v1"), "cover-02");  // not a text channel: position 1
  EXPECT_EQ(channel_cover_art(c, "nope"), "cover-02");

  // A cover outside the table: the base comes from the id's hash (abc -> 5).
  EXPECT_EQ(channel_cover_art(with_channels("abc", "harpia", true, 2, 0), "t1"), "cover-07");
  // The empty id's hash leaves 3 mod 22, and an unknown channel counts as position 1, so index 4
  // gives cover-05.
  EXPECT_EQ(channel_cover_art(with_channels("", "", true, 0, 0), "x"), "cover-05");
  // The wrap-around of the 22-entry table.
  EXPECT_EQ(channel_cover_art(with_channels("rock", "amazonia", true, 2, 0), "t1"), "cover-01");

  const std::vector<Community> official = official_channels();
  EXPECT_EQ(channel_cover_art(official[0], "tavro/announcements"), "earth-dawn");
  EXPECT_EQ(channel_cover_art(official[0], "tavro/pt-chat"), "launch-marsh");
  // A hosted community that happens to be called tavro uses the general table.
  Community hosted = official[0];
  // Only this flag changes, yet the official table no longer applies. The cover lineup-wall gives
  // no base in the general table, so the expected index starts from the id's hash.
  hosted.hosted = true;
  EXPECT_EQ(channel_cover_art(hosted, "tavro/announcements"),
            channel_covers()[(1 + fnv1a("tavro") % 22) % 22]);
}

TEST(BuiltinTest, VoiceRoomArtCountsVoiceRoomsOnly) {
  // The rooms sit between t1 and t2, so counting every channel would shift each answer by one. The
  // fifth room comes round to the first picture, which a text channel gets as well.
  const Community c = with_channels("rock", "", true, 4, 5);
  EXPECT_EQ(voice_room_art(c, "v1"), "pad");
  EXPECT_EQ(voice_room_art(c, "v2"), "orbit");
  EXPECT_EQ(voice_room_art(c, "v3"), "copacabana");
  EXPECT_EQ(voice_room_art(c, "v4"), "chapada");
  EXPECT_EQ(voice_room_art(c, "v5"), "pad");
  EXPECT_EQ(voice_room_art(c, "t1"), "pad");
  EXPECT_EQ(voice_room_art(official_channels()[0], "tavro/hangout"), "copacabana");
}

TEST(BuiltinTest, OfficialNames) {
  EXPECT_EQ(official_channel_name("tavro/lobby", false), "saguão");
  EXPECT_EQ(official_channel_name("tavro/lobby", true), "lobby");
  EXPECT_EQ(official_channel_name("builders/clientes", true), "first-client");
  // No value means there is no translated name for the id; the last one fails on case alone.
  for (std::string_view id : {"tavro/memes", "tavro/coworking", "tavro/hangout", "tavro/Lobby"}) {
    EXPECT_EQ(official_channel_name(id, false), std::nullopt) << id;
  }
  EXPECT_EQ(builders_display_name("builders", "x", true), "Builders");
  EXPECT_EQ(builders_display_name("builders", "x", false), "Construtores");
  EXPECT_EQ(builders_display_name("Builders", "Meu grupo", true), "Meu grupo");
}

TEST(BuiltinTest, OfficialCommunities) {
  const std::vector<Community> all = official_channels();
  // Stops the test here on a wrong count, since the indexing below would otherwise read past the
  // end.
  ASSERT_EQ(all.size(), 2u);
  const Community& tavro = all[0];
  EXPECT_EQ(tavro.id, "tavro");
  EXPECT_EQ(tavro.name, "Tavro");
  EXPECT_EQ(tavro.cover_art, "lineup-wall");
  EXPECT_FALSE(tavro.hosted);
  EXPECT_EQ(tavro.accent, "lime");
  EXPECT_EQ(tavro.notify, "all");
  EXPECT_EQ(tavro.country, "");
  EXPECT_EQ(tavro.labels, (std::vector<TextPair>{{"Oficial", "Official"},
                                                 {"Brasil e mundo", "Brazil and global"}}));
  EXPECT_EQ(tavro.description.pick(true), "The official community for people building with Tavro.");

  // Flattening to category:channel pins order and grouping together. Order matters beyond display,
  // because channel covers and voice room art are picked by position.
  std::vector<std::string> ids;
  for (const Category& cat : tavro.categories) {
    for (const Channel& ch : cat.channels) ids.push_back(cat.id + ":" + ch.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "welcome:tavro/announcements", "welcome:tavro/rules", "chat:tavro/pt-chat",
                     "chat:tavro/en-chat", "chat:tavro/showcase", "chat:tavro/memes",
                     "help:tavro/ask", "help:tavro/bug-reports", "voice:tavro/lobby",
                     "voice:tavro/coworking", "voice:tavro/hangout"}));
  EXPECT_EQ(tavro.categories[2].name_en, "Support");
  const Channel& pt_chat = tavro.categories[1].channels[0];
  EXPECT_EQ(pt_chat.name, "pt-chat");
  EXPECT_EQ(pt_chat.topic, (TextPair{"Papo em português. Mostre, pergunte, comemore.",
                                     "Chat in Portuguese."}));
  EXPECT_FALSE(pt_chat.voice);
  EXPECT_EQ(tavro.categories[1].channels[3].topic, std::nullopt);  // memes
  for (const Channel& ch : tavro.categories[3].channels) {
    EXPECT_TRUE(ch.voice);
    EXPECT_EQ(ch.user_limit, ch.id == "tavro/coworking" ? std::optional<uint32_t>(12) : std::nullopt);
  }

  const Community& builders = all[1];
  EXPECT_EQ(builders.id, "builders");
  EXPECT_EQ(builders.name, "Construtores");
  EXPECT_EQ(builders.cover_art, "cover-squad");
  EXPECT_EQ(builders.labels.size(), 2u);
  ASSERT_EQ(builders.categories.size(), 2u);
  EXPECT_EQ(builders.categories[0].channels[1].name, "primeiro-cliente");
  EXPECT_TRUE(builders.categories[1].channels[0].voice);

  EXPECT_TRUE(official_community("other", "O", {}, "moon", {}).labels.empty());
}

}  // namespace
}  // namespace zuna::store
