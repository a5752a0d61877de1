/*
 * Keeps the fixed tables of art names, colours and localized channel names, and answers membership
 * tests and default picks from them. A default is an index into a table, taken from a hash of an
 * id or text or from a channel's place in its community, so the same input gives the same picture
 * on every run and nothing has to be stored. That makes the order and size of the tables part of
 * the behaviour. Image references are parsed strictly and give none on a mismatch. The official
 * communities are built from literals on each call, and their localized names are joined on by
 * channel id.
 */
#include "zuna-core/src/store/builtin.hpp"

#include <algorithm>
#include <array>

namespace zuna::store {

namespace {

using namespace std::string_view_literals;

// The master list behind is_builtin_art. The names in the art tables below are all in it too; one
// added below but not here could be picked as a default and still be refused by is_builtin_art,
// and so by is_image_ref and cover_art_for.
constexpr std::array kArtNames = {
    "pad"sv,
    "onca"sv, "moon"sv,
    "orbit"sv, "arara"sv,
    "launch"sv, "cristo"sv, "harpia"sv,
    "lencois"sv, "chapada"sv, "art-art"sv,
    "amazonia"sv, "elevator"sv, "cover-01"sv, "cover-02"sv, "cover-03"sv, "cover-04"sv,
    "cover-05"sv, "cover-06"sv, "cover-07"sv, "cover-08"sv, "cover-09"sv, "cover-10"sv,
    "cover-11"sv, "cover-12"sv, "art-code"sv, "art-city"sv, "art-cafe"sv,
    "flag-moon"sv, "crew-dusk"sv, "art-games"sv, "art-music"sv, "art-study"sv, "art-beach"sv,
    "art-night"sv, "art-party"sv,
    "copacabana"sv, "flags-wave"sv, "earth-dawn"sv, "art-forest"sv, "art-junina"sv,
    "cover-squad"sv, "paodeacucar"sv, "lineup-wall"sv, "crowd-flags"sv, "hand-raised"sv,
    "banner-vote"sv, "march-depth"sv, "art-cooking"sv, "art-cerrado"sv,
    "march-street"sv, "crew-rooftop"sv, "room-rooftop"sv, "launch-marsh"sv, "art-football"sv,
    "art-pantanal"sv,
    "room-elevator"sv, "room-milkyway"sv, "room-earth-sp"sv,
    "portrait-green"sv, "earth-sp-night"sv, "crew-launchpad"sv,
    "pad-floodlights"sv,
    "banner-crosswalk"sv, "crew-launch-walk"sv,
    "room-orbit-window"sv,
};
// Stops the build when an entry is added or lost, so the count written in the header has to be
// changed along with the table.
static_assert(kArtNames.size() == 66);

// cover_art_for replaces these with a landmark for every community other than "tavro" and
// "builders". "moon" is not listed, so it stays open to all communities.
constexpr std::array kBannerArts = {
    "elevator"sv,       "flag-moon"sv,    "crew-dusk"sv,      "flags-wave"sv,
    "lineup-wall"sv,    "crowd-flags"sv,  "hand-raised"sv,    "banner-vote"sv,
    "march-depth"sv,    "march-street"sv, "crew-rooftop"sv,   "room-rooftop"sv,
    "room-elevator"sv,  "portrait-green"sv, "crew-launchpad"sv, "banner-crosswalk"sv,
    "crew-launch-walk"sv, "room-orbit-window"sv,
};
static_assert(kBannerArts.size() == 18);

constexpr std::array kPortraitArts = {
    "moon"sv,         "elevator"sv,       "cover-01"sv,       "cover-02"sv,
    "cover-03"sv,     "cover-04"sv,       "cover-05"sv,       "cover-06"sv,
    "cover-07"sv,     "cover-08"sv,       "cover-09"sv,       "cover-10"sv,
    "cover-11"sv,     "cover-12"sv,       "flag-moon"sv,      "crew-dusk"sv,
    "flags-wave"sv,   "earth-dawn"sv,     "lineup-wall"sv,    "crowd-flags"sv,
    "hand-raised"sv,  "banner-vote"sv,    "march-depth"sv,    "cover-squad"sv,
    "march-street"sv, "launch-marsh"sv,   "room-milkyway"sv,  "portrait-green"sv,
    "earth-sp-night"sv, "pad-floodlights"sv, "banner-crosswalk"sv,
};
static_assert(kPortraitArts.size() == 31);

constexpr std::array kArtSeries = {
    "art-art"sv,    "art-code"sv,    "art-city"sv,     "art-cafe"sv,
    "art-games"sv,  "art-music"sv,   "art-study"sv,    "art-beach"sv,
    "art-night"sv,  "art-party"sv,   "art-forest"sv,   "art-junina"sv,
    "art-cooking"sv, "art-cerrado"sv, "art-football"sv, "art-pantanal"sv,
};
static_assert(kArtSeries.size() == 16);

// channel_cover_art walks this table by position, so inserting or moving an entry changes the
// header pictures of channels that already exist.
constexpr std::array kChannelCovers = {
    "cover-01"sv, "cover-02"sv, "cover-03"sv, "cover-04"sv, "cover-05"sv, "cover-06"sv,
    "cover-07"sv, "cover-08"sv, "cover-09"sv, "cover-10"sv, "cover-11"sv, "cover-12"sv,
    "earth-sp-night"sv, "room-milkyway"sv, "pad-floodlights"sv, "earth-dawn"sv, "moon"sv,
    "orbit"sv, "lencois"sv, "chapada"sv, "copacabana"sv, "amazonia"sv,
};
static_assert(kChannelCovers.size() == 22);

// Used in place of kChannelCovers for the built-in "tavro" community; its cover "lineup-wall" is
// entry 0, the starting point of the walk.
constexpr std::array kOfficialChannelCovers = {
    "lineup-wall"sv, "earth-dawn"sv, "march-street"sv, "launch-marsh"sv, "crowd-flags"sv,
    "flag-moon"sv, "portrait-green"sv, "pad-floodlights"sv, "banner-vote"sv, "moon"sv,
    "flags-wave"sv, "crew-dusk"sv, "march-depth"sv, "earth-sp-night"sv,
};
static_assert(kOfficialChannelCovers.size() == 14);

// Serves two purposes: the table highlight_cover picks from, and the cover series that
// cover_art_for keeps for the official communities.
constexpr std::array kHighlightCovers = {
    "cover-01"sv, "cover-02"sv, "cover-03"sv, "cover-04"sv, "cover-05"sv, "cover-06"sv,
    "cover-07"sv, "cover-08"sv, "cover-09"sv, "cover-10"sv, "cover-11"sv, "cover-12"sv,
};

// None of these is a banner art or part of the cover series, so a default cover given back to
// cover_art_for is returned unchanged. Changing the size moves the modulo and with it the default
// of many communities.
constexpr std::array kLandmarkArts = {
    "amazonia"sv, "arara"sv, "chapada"sv, "copacabana"sv, "lencois"sv,
    "onca"sv,     "harpia"sv, "paodeacucar"sv, "cristo"sv,
};

// The first entry is also the answer for a room that is not found.
constexpr std::array kVoiceRoomArts = {"pad"sv, "orbit"sv, "copacabana"sv, "chapada"sv};

struct Accent {
  std::string_view name;
  uint32_t rgb;
};
// Lime has to stay first: accent_color returns entry 0 for whatever it cannot read.
constexpr std::array kAccents = {
    Accent{"lime", 0xDBFF5A}, Accent{"mint", 0x7BE0B0},  Accent{"sky", 0x7CC4FF},
    Accent{"amber", 0xFFC35A}, Accent{"coral", 0xFF8B6B}, Accent{"sand", 0xE6D3B3},
};

// One row per channel whose name differs by language. Built-in channels without a row, such as
// "tavro/memes", have just the name passed to official_channel.
struct OfficialName {
  std::string_view id;
  std::string_view pt;
  std::string_view en;
};
constexpr std::array kOfficialNames = {
    OfficialName{"tavro/announcements", "avisos", "announcements"},
    OfficialName{"tavro/rules", "regras", "rules"},
    OfficialName{"tavro/ask", "perguntas", "ask"},
    OfficialName{"tavro/bug-reports", "bugs", "bug-reports"},
    OfficialName{"tavro/lobby", "saguão", "lobby"},
    OfficialName{"tavro/showcase", "vitrine", "showcase"},
    OfficialName{"builders/geral", "geral", "general"},
    OfficialName{"builders/clientes", "primeiro-cliente", "first-client"},
    OfficialName{"builders/foco", "foco", "focus"},
};

template <typename Table>
bool contains(const Table& table, std::string_view name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

// Gives the position of the first match, and none rather than a number when absent, so that each
// caller chooses its own fallback with value_or.
template <typename Table>
std::optional<size_t> index_of(const Table& table, std::string_view name) {
  auto it = std::find(table.begin(), table.end(), name);
  if (it == table.end()) return std::nullopt;
  return static_cast<size_t>(it - table.begin());
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_cover_series(std::string_view name) {
  return index_of(kHighlightCovers, name).has_value();
}

// After `prefix`: an optional "+", then only digits to the end; the value in 1..=32.
std::optional<uint32_t> parse_numbered_ref(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  std::string_view digits = text.substr(prefix.size());
  // One sign is dropped at most; in "avatar:++3" the second "+" reaches the digit loop and refuses
  // the text.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is. Leading
    // zeros do not make it grow: "avatar:0000000007" gives 7.
    if (value > UINT32_MAX) return std::nullopt;
  }
  if (value < 1 || value > 32) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Calls `visit(channel)` for the community's channels of the given voice flag, in category
// order and channel order, until it returns true.
template <typename Visit>
void each_channel(const Community& community, bool voice, Visit visit) {
  for (const Category& cat : community.categories) {
    for (const Channel& ch : cat.channels) {
      // Channels of the other kind are skipped before `visit` runs, so a counter kept by the
      // visitor counts one kind alone. The return leaves both loops at once.
      if (ch.voice == voice && visit(ch)) return;
    }
  }
}

}  // namespace

// The byte is mixed in before the multiplication, which wraps modulo 2^32. Reading bytes as
// unsigned char keeps UTF-8 bytes above 0x7F from being sign-extended. For "a" the result is
// 3826002220. Any change here gives communities and highlights other default pictures.
uint32_t fnv1a(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// These spans view tables with static storage, so they and the names in them stay valid for the
// whole run.
std::span<const std::string_view> builtin_art_names() { return kArtNames; }
std::span<const std::string_view> channel_covers() { return kChannelCovers; }
std::span<const std::string_view> official_channel_covers() { return kOfficialChannelCovers; }
std::span<const std::string_view> highlight_covers() { return kHighlightCovers; }
std::span<const std::string_view> landmark_arts() { return kLandmarkArts; }
std::span<const std::string_view> voice_room_arts() { return kVoiceRoomArts; }

// Besides the six names, a written colour "#rrggbb" is taken as it stands: role colours made
// elsewhere arrive that way, and drawing them lime showed every such role in the wrong colour.
uint32_t accent_color(std::string_view name) {
  for (const Accent& a : kAccents) {
    if (a.name == name) return a.rgb;
  }
  // Exactly six digits are accepted; a short "#rgb" or a form with an alpha part falls through to
  // lime.
  if (name.size() == 7 && name[0] == '#') {
    uint32_t rgb = 0;
    for (char c : name.substr(1)) {
      // -1 marks a character that is not a hex digit. One of them turns the whole colour into
      // lime, so a half-read value is never returned.
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return kAccents[0].rgb;
      // Each digit moves the earlier ones up by four bits: "1" then "A" gives 0x1, then 0x1A. Six
      // digits fill the 24 bits.
      rgb = rgb << 4 | uint32_t(d);
    }
    return rgb;
  }
  return kAccents[0].rgb;
}

std::optional<std::string> parse_emoji_code(std::string_view text) {
  // The limits count both colons, so ":ok:" with 4 characters is the shortest code. Checking the
  // size first also makes front() and back() valid on empty text.
  if (text.size() < 4 || text.size() > 16 || text.front() != ':' || text.back() != ':') {
    return std::nullopt;
  }
  std::string_view name = text.substr(1, text.size() - 2);
  // A colon is not in the set, so ":a:b:" gives none instead of a name with a colon inside.
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
  }
  return std::string(name);
}

std::optional<uint32_t> parse_avatar_ref(std::string_view text) {
  return parse_numbered_ref(text, "avatar:");
}

std::optional<uint32_t> parse_char_ref(std::string_view text) {
  return parse_numbered_ref(text, "char:");
}

// For "char:12" the result is ("chars", 12). The set name views a literal, so it outlives `text`.
std::optional<std::pair<std::string_view, uint32_t>> avatar_set_name(std::string_view text) {
  if (auto n = parse_avatar_ref(text)) return std::pair{"avatars"sv, *n};
  if (auto n = parse_char_ref(text)) return std::pair{"chars"sv, *n};
  return std::nullopt;
}

std::optional<std::string> file_ref(std::string_view text) {
  constexpr std::string_view kPrefix = "file:";
  // The length must be exactly 5 + 32 = 37, which also rules out anything after the digits. Their
  // case is kept, so the same id in upper and lower case gives two different strings.
  if (text.size() != kPrefix.size() + 32 || !text.starts_with(kPrefix)) return std::nullopt;
  std::string_view digits = text.substr(kPrefix.size());
  if (!std::all_of(digits.begin(), digits.end(), is_hex)) return std::nullopt;
  return std::string(digits);
}

// Looks at the form alone: a "file:" reference counts as an image whether or not such a file
// exists.
bool is_image_ref(std::string_view text) {
  return is_builtin_art(text) || parse_avatar_ref(text) || parse_char_ref(text) ||
         file_ref(text).has_value();
}

bool is_builtin_art(std::string_view name) { return contains(kArtNames, name); }
bool is_banner_art(std::string_view name) { return contains(kBannerArts, name); }
bool has_portrait_art(std::string_view name) { return contains(kPortraitArts, name); }
bool is_art_series(std::string_view name) { return contains(kArtSeries, name); }

std::string builders_display_name(std::string_view slug, std::string_view display_name,
                                  bool english) {
  // The slug decides alone; for "builders" the given display name is ignored even when it is set.
  if (slug == "builders") return english ? "Builders" : "Construtores";
  return std::string(display_name);
}

std::optional<std::string_view> official_channel_name(std::string_view channel_id, bool english) {
  for (const OfficialName& n : kOfficialNames) {
    if (n.id == channel_id) return english ? n.en : n.pt;
  }
  return std::nullopt;
}

// "cover-03" is kept for "tavro" but becomes a landmark for a community "x", while "moon" is kept
// for both. A "file:" reference is kept for any community. "avatar:3" is an image reference but
// not a cover, so it gives the default.
std::string cover_art_for(std::string_view community_id, std::string_view art) {
  if (is_builtin_art(art)) {
    if (community_id == "builders" || community_id == "tavro") return std::string(art);
    // Scene arts and the cover series stay the official communities' own.
    if (!is_banner_art(art) && !is_cover_series(art)) return std::string(art);
  } else if (file_ref(art)) {
    return std::string(art);
  }
  // Reached by reserved arts of other communities and by names that are neither built-in nor a
  // file reference, the empty one included.
  return std::string(default_cover(community_id));
}

std::string_view default_cover(std::string_view community_id) {
  // For the id "a", 3826002220 % 9 is 7, which picks "paodeacucar".
  return kLandmarkArts[fnv1a(community_id) % kLandmarkArts.size()];
}

std::string_view highlight_cover(std::string_view text) {
  return kHighlightCovers[fnv1a(text) % kHighlightCovers.size()];
}

std::string_view channel_cover_art(const Community& community, std::string_view channel_id) {
  // `position` counts text channels from 1, which leaves 0 free to mean that the channel was not
  // found.
  size_t position = 0;
  size_t seen = 0;
  each_channel(community, false, [&](const Channel& ch) {
    ++seen;
    if (ch.id != channel_id) return false;
    position = seen;
    return true;
  });
  // An unknown id, or that of a voice channel, gets the picture of the first text channel.
  if (position == 0) position = 1;

  // The hosted test keeps a hosted community that has the id "tavro" on the common table.
  if (!community.hosted && community.id == "tavro") {
    const size_t base = index_of(kOfficialChannelCovers, community.cover_art).value_or(0);
    // With the base at 0, "tavro/announcements" is at position 1 and shows "earth-dawn", and
    // "tavro/rules" at 2 shows "march-street". The modulo wraps to the start after the last entry.
    return kOfficialChannelCovers[(position + base) % kOfficialChannelCovers.size()];
  }
  // A cover outside the table, such as "cover-squad" of "builders" or an uploaded file, has no
  // index, so the hash of the community id gives a stable start instead.
  const size_t base = index_of(kChannelCovers, community.cover_art)
                          .value_or(fnv1a(community.id) % kChannelCovers.size());
  return kChannelCovers[(position + base) % kChannelCovers.size()];
}

// Counts voice rooms from 0: in "tavro" the lobby gets "pad", coworking "orbit" and hangout
// "copacabana". A fifth room would start again at "pad".
std::string_view voice_room_art(const Community& community, std::string_view room_id) {
  size_t count = 0;
  std::optional<size_t> found;
  each_channel(community, true, [&](const Channel& ch) {
    if (ch.id == room_id) {
      found = count;
      return true;
    }
    ++count;
    return false;
  });
  if (!found) return kVoiceRoomArts[0];
  return kVoiceRoomArts[*found % kVoiceRoomArts.size()];
}

Channel official_channel(std::string_view id, std::string_view name, std::string_view kind,
                         std::optional<TextPair> topic, std::optional<uint32_t> user_limit) {
  Channel ch;
  ch.id = id;
  ch.name = name;
  ch.topic = std::move(topic);
  ch.user_limit = user_limit;
  ch.voice = kind == "voice";
  // Joined by id, so an id changed here or in the table alone silently loses its localized names.
  // `ch.name` is left as given: "builders/geral" keeps "geral" while its English name is
  // "general".
  for (const OfficialName& n : kOfficialNames)
    if (n.id == id) ch.names = TextPair{std::string(n.pt), std::string(n.en)};
  return ch;
}

Community official_community(std::string_view id, std::string_view name, TextPair description,
                             std::string_view cover_art, std::vector<Category> categories) {
  Community c;
  c.id = id;
  c.name = name;
  c.description = std::move(description);
  c.cover_art = cover_art;
  c.categories = std::move(categories);
  // Read by channel_cover_art to choose the official table and by Store::open_chat, which requests
  // member lists for hosted communities only.
  c.hosted = false;
  c.accent = "lime";
  c.access = "all";
  c.notify = "all";
  if (id == "tavro") {
    c.labels = {{"Oficial", "Official"}, {"Brasil e mundo", "Brazil and global"}};
  } else if (id == "builders") {
    c.labels = {{"Negócios", "Business"}, {"Freelas", "Freelance"}};
  }
  return c;
}

std::vector<Community> official_channels() {
  // The two helpers fix what each kind may carry: a text channel gets no user limit and a voice
  // channel no topic.
  auto text = [](std::string_view id, std::string_view name, std::optional<TextPair> topic) {
    return official_channel(id, name, "text", std::move(topic), std::nullopt);
  };
  auto voice = [](std::string_view id, std::string_view name,
                  std::optional<uint32_t> limit = std::nullopt) {
    return official_channel(id, name, "voice", std::nullopt, limit);
  };

  // The order of categories and channels also chooses the pictures. "tavro/ask" is the seventh
  // text channel and shows entry 7, "pad-floodlights"; a text channel added before it would move
  // it on by one.
  std::vector<Category> tavro;
  tavro.push_back({"welcome", "Boas-vindas", "Welcome",
                   {text("tavro/announcements", "announcements",
                         TextPair{"Novidades da Tavro, direto do time.",
                                  "Tavro news, straight from the team."}),
                    text("tavro/rules", "rules",
                         TextPair{"Como a gente convive aqui.", "How we get along here."})}});
  tavro.push_back(
      {"chat", "Conversa", "Chat",
       {text("tavro/pt-chat", "pt-chat",
             TextPair{"Papo em português. Mostre, pergunte, comemore.", "Chat in Portuguese."}),
        text("tavro/en-chat", "en-chat",
             TextPair{"Conversa em inglês com a galera de fora.", "The global room, in English."}),
        text("tavro/showcase", "showcase",
             TextPair{"Lançou? Mostra aqui com o link.", "Shipped something? Post the link."}),
        text("tavro/memes", "memes", std::nullopt)}});
  tavro.push_back(
      {"help", "Ajuda", "Support",
       {text("tavro/ask", "ask",
             TextPair{"Dúvidas sobre a Tavro. O time responde.",
                      "Questions about Tavro. The team answers."}),
        text("tavro/bug-reports", "bug-reports",
             TextPair{"Conte o que aconteceu, com print se tiver.",
                      "Tell us what happened, with a screenshot if you have one."})}});
  tavro.push_back({"voice", "Voz", "Voice",
                   {voice("tavro/lobby", "lobby"), voice("tavro/coworking", "coworking", 12),
                    voice("tavro/hangout", "hangout")}});

  std::vector<Category> builders;
  builders.push_back(
      {"main", "Conversa", "Chat",
       {text("builders/geral", "geral",
             TextPair{"Clientes, preço, entrega.", "Clients, pricing, delivery."}),
        text("builders/clientes", "primeiro-cliente",
             TextPair{"Como fechar o primeiro.", "Landing the first one."})}});
  builders.push_back({"voice", "Voz", "Voice", {voice("builders/foco", "foco")}});

  std::vector<Community> out;
  out.push_back(official_community(
      "tavro", "Tavro",
      TextPair{"A comunidade oficial de quem constrói com a Tavro.",
               "The official community for people building with Tavro."},
      "lineup-wall", std::move(tavro)));
  out.push_back(official_community(
      "builders", "Construtores",
      TextPair{"Quem vende o que constrói: sites de cliente, lojas e SaaS.",
               "People who sell what they build: client sites, stores and SaaS."},
      "cover-squad", std::move(builders)));
  return out;
}

}  // namespace zuna::store
