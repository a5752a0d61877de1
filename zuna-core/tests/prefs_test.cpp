/*
 * Pins the exact text of prefs.json, the rules for reading it, and what a load does when the file
 * is absent or unreadable. Two full texts, one of defaults and one with all values changed, are
 * compared byte for byte in both directions. A load prefers prefs.json, then the preferences in
 * ponte.json, then the defaults, and it writes a file only when it takes something over or keeps a
 * bad copy. The error messages and their columns are part of the expected behaviour.
 */
#include "zuna-core/src/prefs.hpp"

#include "zuna-base/src/json/text.hpp"
#include "zuna-core/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

using zuna::Lang;
using zuna::Noise;
using zuna::Prefs;
using zuna::test::TempDir;

namespace {

// The comparison includes line breaks, the two-space indent and the key order. Unset options are
// written as null rather than left out, and empty maps and lists stay on one line.
constexpr std::string_view kDefaultsText = R"({
  "lang": null,
  "notify": true,
  "sounds": true,
  "last_channel": {},
  "noise": "Strong",
  "noise_max": false,
  "input_device": null,
  "output_device": null,
  "push_to_talk": false,
  "volumes": {},
  "show_members": true,
  "last_community": null,
  "echo_cancel": true,
  "direct_calls": true,
  "sfx_volume": 0.7,
  "mirror_camera": true,
  "camera": null,
  "music_volume": 0.5,
  "ambient_volume": 0.6,
  "duck": true,
  "lobby_music": true,
  "send_sound": false,
  "ptt_key": "space",
  "screen_preset": "1080p30",
  "screen_motion": false,
  "stream_volumes": {},
  "read_at": {},
  "community_notify": {},
  "welcomed": [],
  "reduce_motion": false,
  "muted_channels": [],
  "overlay": true,
  "overlay_corner": "bl",
  "overlay_speakers_only": false
})";

// Gives all 34 keys a value that differs from the default, so a key lost in writing or reading
// shows up as a difference. A new preference needs a value here as well as a line in both expected
// texts, or the round trip would not notice that it is dropped.
Prefs every_key_changed() {
  Prefs p;
  p.lang = Lang::en;
  p.notify = false;
  p.sounds = false;
  // Inserted out of order on purpose of the output check: the text lists c0 before c1, as it lists
  // m1 before m2 for the muted channels.
  p.last_channel = {{"c1", "ch\"1"}, {"c0", "ch0"}};
  p.noise = Noise::Light;
  p.noise_max = true;
  p.input_device = "mic";
  p.output_device = "spk";
  p.push_to_talk = true;
  p.volumes = {{"u", 1.25f}};
  p.show_members = false;
  p.last_community = "c1";
  p.echo_cancel = false;
  p.direct_calls = false;
  p.sfx_volume = 1.0f;
  p.mirror_camera = false;
  p.camera = "cam";
  // Volumes are not clamped by the file format; a negative one comes back unchanged.
  p.music_volume = -2.0f;
  // The float nearest to 0.1 must be written as 0.1, not with the extra digits it shows when
  // widened to double.
  p.ambient_volume = 0.1f;
  p.duck = false;
  p.lobby_music = false;
  p.send_sound = true;
  p.ptt_key = "F13";
  p.screen_preset = "1440p60";
  p.screen_motion = true;
  p.stream_volumes = {{"v", 0.3f}};
  // The second value does not fit in 32 bits, so these have to be read and written as 64-bit
  // integers.
  p.read_at = {{"k", -5}, {"j", 1700000000000}};
  p.community_notify = {{"c1", "mentions"}};
  p.welcomed = {"w"};
  p.reduce_motion = true;
  p.muted_channels = {"m2", "m1"};
  p.overlay = false;
  p.overlay_corner = "tr";
  p.overlay_speakers_only = true;
  return p;
}

}  // namespace

TEST(PrefsFile, DefaultsWriteEveryKey) {
  EXPECT_EQ(Prefs{}.to_json(), kDefaultsText);
  // No key is required: an empty object is a complete file of defaults.
  EXPECT_EQ(*Prefs::deserialize("{}"), Prefs{});
  EXPECT_EQ(*Prefs::deserialize(kDefaultsText), Prefs{});
}

TEST(PrefsFile, EveryKeyRoundTripsByteForByte) {
  const std::string want = R"({
  "lang": "en",
  "notify": false,
  "sounds": false,
  "last_channel": {
    "c0": "ch0",
    "c1": "ch\"1"
  },
  "noise": "Light",
  "noise_max": true,
  "input_device": "mic",
  "output_device": "spk",
  "push_to_talk": true,
  "volumes": {
    "u": 1.25
  },
  "show_members": false,
  "last_community": "c1",
  "echo_cancel": false,
  "direct_calls": false,
  "sfx_volume": 1.0,
  "mirror_camera": false,
  "camera": "cam",
  "music_volume": -2.0,
  "ambient_volume": 0.1,
  "duck": false,
  "lobby_music": false,
  "send_sound": true,
  "ptt_key": "F13",
  "screen_preset": "1440p60",
  "screen_motion": true,
  "stream_volumes": {
    "v": 0.3
  },
  "read_at": {
    "j": 1700000000000,
    "k": -5
  },
  "community_notify": {
    "c1": "mentions"
  },
  "welcomed": [
    "w"
  ],
  "reduce_motion": true,
  "muted_channels": [
    "m1",
    "m2"
  ],
  "overlay": false,
  "overlay_corner": "tr",
  "overlay_speakers_only": true
})";
  const Prefs p = every_key_changed();
  EXPECT_EQ(p.to_json(), want);
  auto back = Prefs::deserialize(want);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, p);
  EXPECT_EQ(back->to_json(), want);
}

// A float field accepts an integer, but other types are not converted, and names such as "PT" must
// match in case. An unknown key is skipped with all its content. Columns point at the end of the
// offending token: in {"lang":"es"} the closing quote of "es" is character 12. Empty input is
// reported at column 0.
TEST(PrefsFile, ReadingRules) {
  struct Case {
    const char* text;
    const char* want;  // "ok" or the message (its position suffix included)
  } cases[] = {
      {R"({"sfx_volume":1})", "ok"},
      {R"({"music_volume":-3,"volumes":{"a":2,"a":3}})", "ok"},
      {R"({"lang":null,"input_device":null})", "ok"},
      {R"({"lang":"es"})", "unknown variant `es`, expected `pt` or `en` at line 1 column 12"},
      {R"({"lang":"PT"})", "unknown variant `PT`, expected `pt` or `en` at line 1 column 12"},
      {R"({"noise":"strong"})", "unknown variant `strong`, expected one of `Strong`, `Light`, `Off` at line 1 column 17"},
      {R"({"noise":null})", "invalid type: null, expected variant identifier at line 1 column 13"},
      {R"({"notify":null})", "invalid type: null, expected a boolean at line 1 column 14"},
      {R"({"sfx_volume":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 17"},
      {R"({"read_at":{"k":1.5}})", "invalid type: floating point `1.5`, expected i64 at line 1 column 20"},
      {R"({"welcomed":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 19"},
      {R"({"notify":true,"notify":false})", "duplicate field `notify` at line 1 column 23"},
      {R"({"zzz":{"any":[1,null]},"notify":false})", "ok"},
      {"5", "invalid type: integer `5`, expected struct Prefs at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{} x", "trailing characters at line 1 column 4"},
      {R"(["en",false])", "ok"},
  };
  for (const auto& c : cases) {
    auto r = Prefs::deserialize(c.text);
    EXPECT_EQ(r ? "ok" : r.error().message, c.want) << c.text;
  }
  auto arr = Prefs::deserialize(R"(["en",false])");
  EXPECT_EQ(arr->lang, Lang::en);
  EXPECT_FALSE(arr->notify);
  // An array is read by position, so "en" is lang and false is notify. Fields beyond its end, such
  // as sounds, keep their defaults.
  EXPECT_TRUE(arr->sounds);
  std::string long_arr = "[null";
  for (int i = 1; i < 35; ++i) long_arr += ",null";
  EXPECT_FALSE(Prefs::deserialize(long_arr + "]"));
  // Repeats inside a value are tolerated, unlike a repeated top-level key: the list collapses to
  // "a" and "b", and the later volume of 3 wins.
  auto sets = Prefs::deserialize(R"({"welcomed":["a","a","b"],"volumes":{"a":2,"a":3}})");
  EXPECT_EQ(sets->welcomed.size(), 2u);
  EXPECT_EQ(sets->volumes.at("a"), 3.0f);
}

TEST(PrefsFile, NonFiniteFloatsWriteTheDefault) {
  Prefs p;
  p.sfx_volume = std::numeric_limits<float>::infinity();
  p.music_volume = std::nanf("");
  // JSON has no infinity or NaN, so a default takes their place. For an entry in a volume map that
  // default is 1.0, not one of the named volumes' values.
  p.volumes = {{"u", -std::numeric_limits<float>::infinity()}};
  auto back = Prefs::deserialize(p.to_json());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sfx_volume, 0.7f);
  EXPECT_EQ(back->music_volume, 0.5f);
  EXPECT_EQ(back->volumes.at("u"), 1.0f);
}

TEST(PrefsFile, LoadAndSave) {
  TempDir d;
  // Nothing at all: defaults, and no file written.
  EXPECT_EQ(Prefs::load(d.path()), Prefs{});
  EXPECT_FALSE(d.exists("prefs.json"));

  Prefs p = every_key_changed();
  Prefs::save(d.path(), p);
  EXPECT_EQ(Prefs::load(d.path()), p);
  struct stat st;
  ASSERT_EQ(::stat((d / "prefs.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PrefsFile, UnreadableFileIsKeptBeforeDefaults) {
  TempDir d;
  const std::string bad = R"({"notify":false,"lang":"es"})";
  d.write("prefs.json", bad);
  // One bad value rejects the whole file: notify was readable as false, yet it comes back as its
  // default, true.
  EXPECT_EQ(Prefs::load(d.path()), Prefs{});
  EXPECT_EQ(d.read("prefs.json.bad"), bad);
  EXPECT_EQ(d.read("prefs.json"), bad);  // untouched until the next save
}

TEST(PrefsFile, BridgePreferencesOnlyWhenTheFileIsMissing) {
  TempDir d;
  d.write("ponte.json", R"({"v":1,"prefs":{"lang":"en","pending_invite":"x"}})");
  Prefs p = Prefs::load(d.path());
  EXPECT_EQ(p.lang, Lang::en);
  // The load itself wrote prefs.json, so the next start no longer depends on ponte.json.
  EXPECT_EQ(Prefs::deserialize(d.read("prefs.json"))->lang, Lang::en);

  TempDir e;
  e.write("ponte.json", R"({"v":1,"prefs":{"lang":"es"}})");
  EXPECT_EQ(Prefs::load(e.path()), Prefs{});
  // Unreadable preferences in ponte.json give defaults and leave no file behind.
  EXPECT_FALSE(e.exists("prefs.json"));

  TempDir f;
  f.write("ponte.json", R"({"v":1,"prefs":{"lang":"en"}})");
  f.write("prefs.json", R"({"lang":"pt"})");
  EXPECT_EQ(Prefs::load(f.path()).lang, Lang::pt);

  // In the bridge a repeated key keeps its later value.
  auto v = zuna::json::parse(R"({"v":1,"prefs":{"lang":"pt","lang":"en"}})");
  // from_value takes the whole document, not just its prefs object. It also accepts the repeated
  // key that deserialize refuses as a duplicate field.
  EXPECT_EQ(Prefs::from_value(*v)->lang, Lang::en);
  EXPECT_FALSE(Prefs::from_value(*zuna::json::parse(R"({"v":1,"prefs":[]})")));
}

TEST(PrefsFile, UnknownScreenPresetIsKeptButPlaysAs1080p30) {
  auto p = Prefs::deserialize(R"({"screen_preset":"4k120"})");
  ASSERT_TRUE(p);
  // The unknown name is kept as read, so a later save does not lose it; only the effective preset
  // falls back.
  EXPECT_EQ(p->screen_preset, "4k120");
  EXPECT_EQ(p->effective_screen_preset(), "1080p30");
  p->screen_preset = "source";
  EXPECT_EQ(p->effective_screen_preset(), "source");
  EXPECT_NE(p->to_json().find("\"screen_preset\": \"source\""), std::string::npos);
}
