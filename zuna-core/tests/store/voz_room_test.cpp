// Room activities (radio, ambience, focus timer) and the radio helpers.
#include "zuna-core/tests/frames_fixture.hpp"

#include <boost/json/parse.hpp>

#include "zuna-core/src/radio.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Fixtures use single quotes so the JSON needs no escaping in C++. Each one becomes a double quote
// before parsing, so a test string can't contain an apostrophe. Malformed text throws from parse
// and fails the test.
boost::json::value j(std::string s) {
  for (auto& c : s)
    if (c == '\'') c = '"';
  return boost::json::parse(s);
}

class RoomTest : public FramesTest {};

TEST_F(RoomTest, RadioKeepsTheAmbienceAndOffDropsIt) {
  build_ready();
  store->set_radio(std::string("bossa"));  // no room: nothing
  EXPECT_TRUE(link->sent.empty());
  store->join_voice("h/v");
  // The old track goes but its ambience has to survive: set_radio("bossa") must copy mar 0.5 from
  // this stored room state into the frame it sends.
  store->frames.rooms["h/v"] = j("{'radio':{'track':'orbita','ambient':{'mar':0.5}}}");
  link->sent.clear();
  store->set_radio(std::string("bossa"));
  store->set_radio(std::nullopt);
  store->set_focus(true, 25);
  store->set_focus(false, 0);
  // JSON has no NaN, so vento goes out as null, while 0.25 is exact as a float and prints
  // unchanged.
  store->set_ambient({{"chuva", 0.25f}, {"vento", std::nanf("")}});
  EXPECT_EQ(link->sent, (std::vector<std::string>{
                            R"({"t":"room","channel":"h/v","radio":{"track":"bossa","playing":true,"ambient":{"mar":0.5}}})",
                            R"({"t":"room","channel":"h/v","radio":null})",
                            R"({"t":"room","channel":"h/v","focus":{"minutes":25}})",
                            R"({"t":"room","channel":"h/v","focus":null})",
                            R"({"t":"room","channel":"h/v","ambient":{"chuva":0.25,"vento":null}})"}));
  EXPECT_EQ(store->room_change_sent_at, clock->wall_ms());
  // The room frame carrying my own id is the answer to the change sent above, so it clears the
  // pending time. The status text is trimmed when read.
  feed("{'t':'room','channel':'h/v','by':'u-me','room':{'status':{'text':'  foco  '}}}");
  EXPECT_FALSE(store->room_change_sent_at);
  EXPECT_EQ(store->room_status_text("h/v"), "foco");
  EXPECT_FALSE(store->room_status_text("h/x"));
}

TEST(RadioHelpers, RoomMix) {
  const int64_t now = 1'000'000;
  // A stopped radio yields no track even though orbita is a known one; an unknown track such as
  // jazz is dropped as well.
  EXPECT_FALSE(radio::room_mix_from_json(j("{'radio':{'playing':false,'track':'orbita'}}"), now).track);
  EXPECT_FALSE(radio::room_mix_from_json(j("{'radio':{'track':'jazz'}}"), now).track);
  // A startedAt that isn't an integer falls back to now, so 1.5 gives 1,000,000. The integer 5
  // below is kept, however old it is.
  for (const auto* at : {"1.5", "'x'", "null"}) {
    const auto mix = radio::room_mix_from_json(j(std::string("{'radio':{'track':'garoa','startedAt':") + at + "}}"), now);
    EXPECT_EQ(mix.started_at, now) << at;
  }
  EXPECT_EQ(radio::room_mix_from_json(j("{'radio':{'track':'garoa','startedAt':5}}"), now).started_at, 5);
  // Levels are filtered, clamped and sorted by id: chuva at 0 and the unknown x disappear, and mar
  // falls from 1.5 to 1. That puts mar at index 2, after floresta and fogueira.
  const auto mix = radio::room_mix_from_json(
      j("{'radio':{'ambient':{'vento':0.2,'mar':1.5,'chuva':0,'floresta':0.1,'fogueira':0.3,'x':1}}}"), now);
  std::vector<std::string> ids;
  for (const auto& [id, level] : mix.ambient) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"floresta", "fogueira", "mar", "vento"}));
  EXPECT_EQ(mix.ambient[2].second, 1.0f);
  EXPECT_EQ(radio::room_ambient_levels(j("{'radio':{'ambient':{'mar':0.4}}}"), now).at("mar"), 0.4f);
}

TEST(RadioHelpers, AssetsPathsAndPresence) {
  TempDir dir;
  const auto* a = radio::find_asset("music", "orbita");
  ASSERT_TRUE(a);
  EXPECT_FALSE(radio::find_asset("music", "jazz"));
  EXPECT_EQ(radio::assets().size(), 14u);
  const auto path = radio::asset_path(dir.path(), *a);
  EXPECT_EQ(path.parent_path(), dir.path() / "media");
  // The name carries the first 12 characters of the digest, so an asset with a different digest
  // start gets another file name.
  EXPECT_EQ(path.filename().string(), "music-orbita-" + std::string(a->digest.substr(0, 12)) + ".ogg");
  EXPECT_FALSE(radio::downloaded_asset(dir.path(), "music", "orbita"));
  std::filesystem::create_directories(path.parent_path());
  // Length decides whether a file counts as downloaded: one byte short is refused, the full size
  // is accepted.
  dir.write(std::filesystem::relative(path, dir.path()).string(), std::string(a->size - 1, 'x'));
  EXPECT_FALSE(radio::downloaded_asset(dir.path(), "music", "orbita"));  // truncated
  dir.write(std::filesystem::relative(path, dir.path()).string(), std::string(a->size, 'x'));
  EXPECT_EQ(radio::downloaded_asset(dir.path(), "music", "orbita"), path);
}

}  // namespace
}  // namespace zuna::test

namespace zuna::test {
namespace {
TEST_F(RoomTest, AnAssetTheRoomNoLongerWantsIsNotStarted) {
  build_ready();
  // Music is matched against the mix's track and ambience against its list of levels, so orbita
  // and chuva are refused while bossa and mar may start.
  radio::RoomMix mix{{{"mar", 0.5f}}, std::string("bossa"), 1000};
  const auto& e = store->engine();
  EXPECT_FALSE(radio::play_if_wanted(e, mix, 0, 2000, "music", "orbita", "/x.ogg"));
  EXPECT_TRUE(radio::play_if_wanted(e, mix, 0, 2000, "music", "bossa", "/x.ogg"));
  EXPECT_FALSE(radio::play_if_wanted(e, mix, 0, 2000, "ambient", "chuva", "/x.ogg"));
  EXPECT_TRUE(radio::play_if_wanted(e, mix, 0, 2000, "ambient", "mar", "/x.ogg"));
}
}  // namespace
}  // namespace zuna::test
