// The room radio, the server clock, the media assets (downloaded from the fake backend's media
// folder) and the lobby music's passes on a fake clock.
#include "zuna-core/src/lobby/lobby.hpp"
#include "zuna-core/src/radio.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-media/tests/audio_fake_host.hpp"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace zuna::radio {
namespace {

// ---- server clock ----

TEST(ServerClock, SamplesAreKeptByRoundTrip) {
  // The offset is the server time minus the midpoint of send and receive. For the first case that
  // is 50,000 - (0 + 10,000) / 2 = 45,000.
  struct Step {
    int64_t server, send, receive;
    int64_t offset;  // after the step
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A sample replaces the held offset only if its round trip is strictly shorter. In the replacing
  // case 50 ms beats 100 ms, and the offset becomes 3,000 - 2,025 = 975. In the truncating case
  // the midpoint of 1,000,000 and 1,000,001 is taken as 1,000,000, which leaves 500.
  const std::vector<Case> cases{
      {"exactly 10 s is accepted", {{50'000, 0, 10'000, 45'000}}},
      {"10,001 ms is ignored", {{50'000, 0, 10'001, 0}}},
      {"an equal round trip keeps the held offset", {{1'100, 1'000, 1'100, 50}, {9'999, 2'000, 2'100, 50}}},
      {"a lower one replaces it", {{1'100, 1'000, 1'100, 50}, {3'000, 2'000, 2'050, 975}}},
      {"a negative round trip counts as 0", {{5'000, 2'000, 1'000, 3'500}}},
      {"the midpoint truncates", {{1'000'500, 1'000'000, 1'000'001, 500}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The best round trip lives in the clock and the offset in the shared state, so both are made
    // anew for a case and carried along through its steps.
    RadioShared shared;
    ServerClock clock;
    for (const auto& s : c.steps) {
      clock.observe(shared, s.server, s.send, s.receive);
      EXPECT_EQ(shared.offset_ms, s.offset);
    }
  }
}

TEST(ServerClock, AResetLetsAWorseSampleIn) {
  RadioShared shared;
  ServerClock clock;
  clock.observe(shared, 1'010, 1'000, 1'020);  // rtt 20
  clock.reset();
  clock.observe(shared, 10'000, 1'000, 1'500);  // rtt 500, still taken after the reset
  // The midpoint of 1,000 and 1,500 is 1,250. Without the reset this sample would lose to the held
  // round trip of 20 ms.
  EXPECT_EQ(shared.offset_ms, 10'000 - 1'250);
  EXPECT_EQ(clock.best_rtt, 500);
}

// ---- a test engine whose players only record what they were asked ----

struct Spawned {
  std::string path;
  bool looping;
  double start;
};

struct TestEngine {
  // Declared before the engine, because make() runs while the engine member is initialised and
  // captures this pointer. The spawn callback holds its own reference to the same list.
  std::shared_ptr<std::vector<Spawned>> spawned = std::make_shared<std::vector<Spawned>>();
  audio::MediaEngine engine = make();
  audio::MediaEngine make() {
    audio::EngineOptions o;
    o.host = std::make_shared<audio::testing::FakeHost>();
    // No engine threads: the output thread would mix the players and drop finished fades
    // while a test reads the music state.
    o.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
    // Records the request and returns a player over an empty TrackShared, so paths in these tests
    // need not name playable files.
    o.spawn_music = [s = spawned](const std::string& path, bool looping, double start) {
      s->push_back({path, looping, start});
      return music::TrackPlayer(std::make_shared<music::TrackShared>(), start);
    };
    return audio::MediaEngine::create(nullptr, std::nullopt, o);
  }
  std::optional<std::string> radio_path() {
    // The lock lasts until the end of the function, so the path is copied out while the music
    // state cannot change.
    auto m = engine.shared()->music.lock();
    if (!m->radio) return std::nullopt;
    return m->radio->first;
  }
  std::map<std::string, float> ambience_targets() {
    auto m = engine.shared()->music.lock();
    std::map<std::string, float> out;
    // This is the level a layer is heading for, not its current one. A layer that is ramping down
    // is still listed, with target 0.
    for (const auto& [p, player] : m->ambience) out[p] = player.target;
    return out;
  }
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/zuna-radio-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A catalogue of small files made here, with their digests.
struct TestMedia {
  TempDir root;  // served: <root>/<kind>/<file>
  std::vector<std::string> strings;  // keeps the views alive
  std::vector<MediaAsset> rows;
  TestMedia() {
    // The rows hold views into these strings. Growth beyond the reserved space would move the
    // strings and leave those views dangling. An asset adds four strings, so 64 has room for 16
    // assets.
    strings.reserve(64);
    add("music", "orbita", "orbita-v2.ogg", "faixa orbita");
    add("music", "bossa", "bossa-v2.ogg", "faixa bossa");
    add("ambient", "chuva", "chuva-v2.ogg", "chuva chuva");
    add("ambient", "mar", "mar-v2.ogg", "mar mar mar");
  }
  void add(std::string kind, std::string id, std::string file, std::string body) {
    std::filesystem::create_directories(root.path / kind);
    std::ofstream(root.path / kind / file, std::ios::binary) << body;
    // The digest is computed from the same bytes that were just written, so a test makes a
    // mismatch by changing the row or the file afterwards.
    const auto digest = sha256_hex(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    strings.push_back(kind);
    const auto& k = strings.back();
    strings.push_back(id);
    const auto& i = strings.back();
    strings.push_back(file);
    const auto& f = strings.back();
    strings.push_back(digest);
    rows.push_back({k, i, f, body.size(), false, strings.back()});
  }
};

struct EnvVar {
  std::string name;
  explicit EnvVar(std::string n, const std::string& v) : name(std::move(n)) { ::setenv(name.c_str(), v.c_str(), 1); }
  // The variable is removed at the end, not set back to a value it had before.
  ~EnvVar() { ::unsetenv(name.c_str()); }
};

// Serves a small catalogue from a fake backend and collects downloads in a separate data folder.
// The members are destroyed in reverse order, so the backend goes away before the media folder it
// serves is deleted.
struct BackendFixture : ::testing::Test {
  TestMedia media;
  std::unique_ptr<fake::FakeBackend> backend;
  TempDir data;
  VerifiedFiles verified;
  std::optional<EnvVar> base;
  void SetUp() override {
    fake::Options o;
    o.media_root = media.root.path.string();
    auto b = fake::FakeBackend::start(o);
    ASSERT_TRUE(b) << b.error();
    backend = std::move(*b);
    // asset_url reads this variable, so catalogue downloads go to the fake backend and not to the
    // published address.
    base.emplace("ZUNA_MEDIA_BASE", backend->http_url() + "/media/");
  }
  // Takes the catalogue rows as they are at this moment. A test that alters a row does so before
  // calling env(), or assigns the catalogue again afterwards.
  AssetEnv env() {
    AssetEnv e;
    e.data_dir = data.path;
    e.catalogue = media.rows;
    e.verified = &verified;
    e.limits.connect = 2000ms;
    e.limits.stall = 2000ms;
    return e;
  }
  size_t media_requests() {
    size_t n = 0;
    // Requests outside /media/ do not count, which lets the redirect test serve its 302 from
    // /moved/ without changing the number.
    for (const auto& r : backend->requests()) n += r.target.starts_with("/media/");
    return n;
  }
};

// ---- assets ----

TEST(MediaAssets, AddressesAndRoots) {
  const MediaAsset* orbita = find_asset("music", "orbita");
  const MediaAsset* saguao = find_asset("music", "saguao");
  ASSERT_TRUE(orbita && saguao);
  {
    EnvVar v("ZUNA_MEDIA_BASE", "http://127.0.0.1:9/m//");
    // The two slashes at the end of the base are reduced to one.
    EXPECT_EQ(asset_url(*orbita), "http://127.0.0.1:9/m/music/orbita-v2.ogg");
  }
  {
    // An empty variable counts as unset and gives the built-in addresses. The root belongs to the
    // asset, not to its kind: orbita and saguao are both music but lie under different roots.
    EnvVar v("ZUNA_MEDIA_BASE", "");
    EXPECT_TRUE(asset_url(*orbita).ends_with("/releases/zuna/media/music/orbita-v2.ogg"));
    EXPECT_TRUE(asset_url(*saguao).ends_with("/releases/vimo/media/music/saguao-v5.ogg"));
    EXPECT_TRUE(asset_url(*find_asset("sfx", "join")).ends_with("/releases/vimo/media/sfx/join-v3.ogg"));
    EXPECT_TRUE(asset_url(*find_asset("ambient", "mar")).ends_with("/releases/zuna/media/ambient/mar-v2.ogg"));
  }
  // The built-in catalogue carries the published set's digests.
  for (const auto& a : assets()) {
    // A SHA-256 digest has 32 bytes, hence 64 hex digits.
    EXPECT_EQ(a.digest.size(), 64u) << a.id;
    EXPECT_GT(a.size, 0u);
  }
  EXPECT_FALSE(find_asset("music", "nada"));
  EXPECT_EQ(ensure_asset(AssetEnv{}, "music", "nada").error(), "sem music/nada");
}

TEST(MediaAssets, TheBuiltInCatalogueMatchesThePublishedFiles) {
  for (const auto& a : assets()) {
    const auto path = std::filesystem::path(ZUNA_MEDIA_SET) / a.kind / a.file;
    // If a file is absent the stream yields no bytes, and the size check reports it by path.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.size(), a.size) << path;
    EXPECT_EQ(sha256_hex(bytes), a.digest) << path;
  }
}

TEST_F(BackendFixture, ADownloadIsCheckedAndKept) {
  auto e = env();
  auto p = ensure_asset(e, "music", "orbita");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, asset_path(data.path, media.rows[0]));
  EXPECT_TRUE(std::filesystem::exists(*p));
  // The name with the extension "part" must be gone once the download has succeeded.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(*p).replace_extension("part")));
  ASSERT_EQ(media_requests(), 1u);
  EXPECT_EQ(backend->requests().back().target, "/media/music/orbita-v2.ogg");
  // Present and checked: no second request.
  ASSERT_TRUE(ensure_asset(e, "music", "orbita"));
  // The first call left the file and its entry in the verified record, which is enough for the
  // second to skip the network.
  EXPECT_EQ(media_requests(), 1u);
}

TEST_F(BackendFixture, MissingShortOrCorruptFilesDownloadAgain) {
  auto e = env();
  const auto path = *ensure_asset(e, "music", "orbita");
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // The last case keeps the length at 12 bytes, so the size cannot reveal the damage and only the
  // digest can.
  const std::vector<Case> cases{
      {"deleted", [&] { std::filesystem::remove(path); }},
      {"shortened", [&] { std::filesystem::resize_file(path, 3); }},
      {"same length, other bytes",
       [&] {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << "faixa orbitX";
       }},
  };
  size_t expected = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // Files already checked are remembered in this record. An empty one makes ensure_asset look at
    // the file's content again, as after a restart.
    VerifiedFiles fresh;  // a new run
    e.verified = &fresh;
    auto p = ensure_asset(e, "music", "orbita");
    ASSERT_TRUE(p) << p.error();
    // The count starts at 1 for the download before the loop, and each kind of damage must cost
    // exactly one more request.
    EXPECT_EQ(media_requests(), ++expected);
    std::ifstream in(path);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(body, "faixa orbita");
  }
}

TEST_F(BackendFixture, ADigestOffByOneCharacterWritesNothing) {
  std::string digest(media.rows[1].digest);
  // Swaps one hex digit for another, so the digest keeps its length and form and differs only in
  // value.
  digest[10] = digest[10] == 'a' ? 'b' : 'a';
  media.strings.push_back(digest);
  // The row stores a view, so the altered digest has to live in media.strings for as long as the
  // row is used.
  media.rows[1].digest = media.strings.back();
  auto e = env();
  auto p = ensure_asset(e, "music", "bossa");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "sha256 diferente em " + backend->http_url() + "/media/music/bossa-v2.ogg");
  EXPECT_FALSE(std::filesystem::exists(asset_path(data.path, media.rows[1])));
}

// A media file is read no further than one byte past the catalogue's size, and a redirect
// never leads to clear text.
TEST_F(BackendFixture, DownloadsStopPastTheCatalogueSizeAndRedirectOnlyToHttps) {
  media.rows[0].size = 5;  // the served file is "faixa orbita", 12 bytes
  auto e = env();
  auto p = ensure_asset(e, "music", "orbita");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "maior que 5 bytes");
  EXPECT_FALSE(std::filesystem::exists(asset_path(data.path, media.rows[0])));

  // The bytes are right, but behind a redirect to http.
  const size_t fetched = media_requests();
  fake::HttpReply moved;
  moved.status = 302;
  moved.content_type.clear();
  moved.headers = {{"location", backend->http_url() + "/media/music/bossa-v2.ogg"}};
  backend->route("GET", "/moved/music/bossa-v2.ogg", {moved});
  base.reset();
  base.emplace("ZUNA_MEDIA_BASE", backend->http_url() + "/moved/");
  auto r = ensure_asset(e, "music", "bossa");
  ASSERT_FALSE(r);
  EXPECT_FALSE(std::filesystem::exists(asset_path(data.path, media.rows[1])));
  // The target of the redirect is under /media/, so an unchanged count proves that it was not even
  // requested.
  EXPECT_EQ(media_requests(), fetched);
}

TEST_F(BackendFixture, NotFoundAndAStalledServerFail) {
  media.add("music", "garoa", "garoa-v2.ogg", "x");
  // The row stays in the catalogue while the served file is gone, so the failure comes from the
  // server's 404 and not from the lookup.
  std::filesystem::remove(media.root.path / "music" / "garoa-v2.ogg");
  auto e = env();
  auto p = ensure_asset(e, "music", "garoa");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "HTTP 404");

  // A server that accepts and never answers: the stall limit ends the download.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 at this point, so the kernel picks a free one; getsockname reads it back
  // for the address below.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Nothing calls accept. The kernel completes connections from the backlog, so connecting
  // succeeds and only the wait for an answer can end the request.
  ASSERT_EQ(::listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x.ogg";
  // The connection may take 500 ms and a silence 1,000 ms. The 5 s bound below leaves room for a
  // slow machine.
  DownloadLimits limits{500ms, 1000ms};
  const auto t0 = std::chrono::steady_clock::now();
  auto stalled = http_get(silent, nullptr, limits);
  EXPECT_FALSE(stalled);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  // A track download ends soon after its player is stopped.
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop = true;
  });
  const auto t1 = std::chrono::steady_clock::now();
  // With a stall limit of 30 s, a return within 3 s can only come from the stop flag, which is set
  // after 200 ms.
  auto stopped = http_get(silent, &stop, DownloadLimits{500ms, 30'000ms});
  stopper.join();
  EXPECT_FALSE(stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 3s);
  ::close(fd);
}

TEST_F(BackendFixture, APlayerFetchesAnHttpTrack) {
  // A real Ogg file from the published set, served with capitals, a query and a fragment.
  const auto src = std::filesystem::path(ZUNA_MEDIA_SET) / "sfx" / "join-v3.ogg";
  std::filesystem::copy_file(src, media.root.path / "music" / "JOIN.OGG");
  music::TrackShared sh;
  // The address carries an upper-case extension, a query and a fragment, none of which may keep
  // the track from being recognised. run_track is called directly here, so its result and the
  // filled queue can be checked as soon as it returns.
  auto r = music::run_track(backend->http_url() + "/media/music/JOIN.OGG?x=1#y", false, track_http_get(), 0, sh);
  ASSERT_TRUE(r) << r.error();
  EXPECT_GT(sh.queue.size(), 1000u);
  music::TrackShared missing;
  auto nf = music::run_track(backend->http_url() + "/media/music/nada.ogg", false, track_http_get(), 0, missing);
  ASSERT_FALSE(nf);
  // The player puts "baixar: " in front of the downloader's own message.
  EXPECT_EQ(nf.error(), "baixar: HTTP 404");
}

TEST_F(BackendFixture, EventSoundsAreOfferedAndDecodedOnFirstUse) {
  // The built-in catalogue's event sounds, served from the published set.
  for (const char* f : {"join-v3.ogg", "launch-v3.ogg", "screen-on-v3.ogg", "focus-end-v3.ogg"}) {
    std::filesystem::create_directories(media.root.path / "sfx");
    std::filesystem::copy_file(std::filesystem::path(ZUNA_MEDIA_SET) / "sfx" / f, media.root.path / "sfx" / f);
  }
  std::filesystem::remove(media.root.path / "sfx" / "launch-v3.ogg");  // one fails, the rest go on
  // No catalogue is set, so the built-in one applies, and its sizes and digests have to match the
  // published files copied above.
  AssetEnv e;
  e.data_dir = data.path;
  e.verified = &verified;
  music::EventSoundTable table;
  preload_event_sounds(e, table);
  // Present and checked, none decoded yet.
  for (uint8_t id : {7, 20, 27}) {
    EXPECT_TRUE(table.offered(id)) << int(id);
    EXPECT_FALSE(table.find(id)) << int(id);
  }
  // Id 24 belongs to the sound whose file was removed, so it is not offered and cannot be loaded
  // later either.
  EXPECT_FALSE(table.offered(24));
  EXPECT_TRUE(table.find_or_load(7));
  EXPECT_FALSE(table.find_or_load(24));
  EXPECT_TRUE(table.find(7));
  // Loading 7 decoded only that sound; 20 is offered but still waits for its first use.
  EXPECT_FALSE(table.find(20));
}

// ---- radio ----

struct RadioFixture : BackendFixture {
  TestEngine te;
  int64_t wall = 1'000'000;
  std::vector<std::function<void()>> tasks;  // downloads run when the test says
  // Declared last because its options use the engine, the wall time and the task list above. It is
  // built before SetUp sets the media base, which works because the address is only needed when a
  // download runs.
  Radio radio = make_radio();
  Radio make_radio() {
    Radio::Options o;
    o.assets = env();
    o.spawn = [this](std::function<void()> job) { tasks.push_back(std::move(job)); };
    o.wall_ms = [this] { return wall; };
    return Radio::create(te.engine, std::move(o));
  }
  void run_tasks() {
    // The list is moved out before it is run, so a job that queues another download adds it to the
    // next round and does not disturb this loop.
    auto jobs = std::move(tasks);
    tasks.clear();
    for (auto& j : jobs) j();
  }
  std::string local(std::string_view kind, std::string_view id) {
    return asset_path(data.path, *find_asset_in(media.rows, kind, id)).string();
  }
};

RoomMix mix(std::optional<std::string> track, int64_t at, std::vector<std::pair<std::string, float>> amb = {}) {
  RoomMix m;
  m.track = std::move(track);
  // Tests m.track because the parameter has already been moved from. Without a track the start is
  // 0, whatever was passed.
  m.started_at = m.track ? at : 0;
  m.ambient = std::move(amb);
  return m;
}

TEST_F(RadioFixture, OneDownloadForTwoMixesNamingOneMissingTrack) {
  radio.apply_room_mix(mix("orbita", 990'000));
  radio.apply_room_mix(mix("orbita", 990'000));  // the same mix: nothing
  radio.apply_room_mix(mix("orbita", 995'000));  // a new start while the file is in flight
  // The repeated mix changes nothing, and the new start time joins the download already in flight
  // for the same file.
  EXPECT_EQ(tasks.size(), 1u);
  run_tasks();
  EXPECT_EQ(media_requests(), 1u);
  ASSERT_EQ(te.spawned->size(), 1u);
  EXPECT_EQ(te.spawned->at(0).path, local("music", "orbita"));
  // Started from the newest start: 5 s into the track.
  EXPECT_DOUBLE_EQ(te.spawned->at(0).start, 5.0);
  EXPECT_TRUE(te.spawned->at(0).looping);
}

TEST_F(RadioFixture, TheRadioFollowsTheMix) {
  // Fetched through the same verified record that the radio uses, so the mixes below start their
  // tracks without queuing a download.
  ASSERT_TRUE(ensure_asset(env(), "music", "orbita"));
  ASSERT_TRUE(ensure_asset(env(), "music", "bossa"));
  // The midpoint of the two local times is the wall time itself, so the offset becomes exactly
  // 2,000 ms.
  radio.clock.observe(*radio.shared, wall + 2'000, wall - 10, wall + 10);  // server 2 s ahead
  radio.apply_room_mix(mix("orbita", wall - 3'000));
  EXPECT_TRUE(tasks.empty());  // present and checked: at once
  ASSERT_EQ(te.radio_path(), local("music", "orbita"));
  // The track began 3 s ago by the local clock and the server is 2 s ahead, which makes 5 s.
  EXPECT_DOUBLE_EQ(te.spawned->back().start, 5.0);

  // A start in the future begins at 0.
  radio.apply_room_mix(mix("bossa", wall + 60'000));
  ASSERT_EQ(te.radio_path(), local("music", "bossa"));
  EXPECT_DOUBLE_EQ(te.spawned->back().start, 0.0);

  // Not playing any more: the radio fades out.
  radio.apply_room_mix(mix(std::nullopt, 0));
  EXPECT_FALSE(te.radio_path());
  // One fade is orbita, replaced by bossa, and the other is bossa, stopped here. Both remain
  // because the engine runs no output thread that would drop finished fades.
  EXPECT_EQ(te.engine.shared()->music.lock()->radio_fading.size(), 2u);
}

TEST_F(RadioFixture, AmbienceLayersStartReLevelAndRampDown) {
  ASSERT_TRUE(ensure_asset(env(), "ambient", "chuva"));
  ASSERT_TRUE(ensure_asset(env(), "ambient", "mar"));
  const auto chuva = local("ambient", "chuva"), mar = local("ambient", "mar");
  radio.apply_room_mix(mix(std::nullopt, 0, {{"chuva", 0.6f}, {"mar", 0.4f}}));
  EXPECT_EQ(te.ambience_targets(), (std::map<std::string, float>{{chuva, 0.6f}, {mar, 0.4f}}));
  radio.apply_room_mix(mix(std::nullopt, 0, {{"chuva", 0.3f}}));
  // A layer that is no longer in the mix gets target 0 and stays in the map, so it can ramp down
  // instead of being cut off.
  EXPECT_EQ(te.ambience_targets(), (std::map<std::string, float>{{chuva, 0.3f}, {mar, 0.0f}}));
  radio.apply_room_mix(mix(std::nullopt, 0));
  EXPECT_EQ(te.ambience_targets(), (std::map<std::string, float>{{chuva, 0.0f}, {mar, 0.0f}}));
  // Changing the level reuses the running players; only the two first starts created one.
  EXPECT_EQ(te.spawned->size(), 2u);
}

TEST_F(RadioFixture, ADownloadThatFinishesAfterTheRoomMovedOnStartsNothing) {
  radio.apply_room_mix(mix("orbita", wall));
  radio.apply_room_mix(mix("bossa", wall));
  // The two tracks have different keys, so the second download does not wait for the first or
  // replace it.
  ASSERT_EQ(tasks.size(), 2u);
  run_tasks();
  // The job for orbita runs too, but by then the room names another track, so it must not start a
  // player.
  ASSERT_EQ(te.spawned->size(), 1u);
  EXPECT_EQ(te.spawned->at(0).path, local("music", "bossa"));
  // A failed download leaves the key free for the next change.
  radio.apply_room_mix(mix(std::nullopt, 0));
  media.add("music", "garoa", "garoa-v2.ogg", "g");
  std::filesystem::remove(media.root.path / "music" / "garoa-v2.ogg");
  // The row for garoa was added after the radio was built, so the catalogue in its options has to
  // be assigned again.
  radio.options.assets.catalogue = media.rows;
  radio.apply_room_mix(mix("garoa", wall));
  run_tasks();
  // A key left behind after a failure would make later mixes believe that the download is still
  // running.
  EXPECT_TRUE(radio.shared->in_flight.empty());
}

}  // namespace
}  // namespace zuna::radio

// ---- lobby ----

namespace zuna::lobby {
namespace {

// Drives the lobby's passes by hand. step() receives the time as an argument, env.now gives the
// time at which a download ends, and queued jobs run only when a test calls them, so no real
// waiting is involved.
struct LobbyFixture : ::testing::Test {
  radio::TestEngine te;
  std::shared_ptr<LobbyState> state = std::make_shared<LobbyState>();
  Lobby lobby{state, te.engine};
  Instant t0 = Instant(std::chrono::hours(10));
  // What env.present reports; a reset optional means that the track is not on disk. The file
  // itself need not exist, since the test engine only records the path.
  std::optional<std::filesystem::path> file = std::filesystem::path("/tmp/saguao.ogg");
  int downloads = 0;
  std::chrono::milliseconds failed_at{0};  // when a download ends, from t0
  bool download_ok = false;
  std::vector<std::function<void()>> spawned;
  LobbyEnv env() {
    LobbyEnv e{te.engine, {}, {}, {}, {}};
    e.now = [this] { return t0 + failed_at; };
    e.present = [this] { return file; };
    e.ensure = [this]() -> std::expected<std::filesystem::path, std::string> {
      ++downloads;
      if (!download_ok) return std::unexpected(std::string("sem rede"));
      return std::filesystem::path("/tmp/baixado.ogg");
    };
    e.spawn = [this](std::function<void()> j) { spawned.push_back(std::move(j)); };
    return e;
  }
  // Passes every 0.5 s from `from` to `to`.
  void passes(LobbyEnv& e, std::chrono::milliseconds from, std::chrono::milliseconds to) {
    // Both ends are included. From 0 ms to 1,000 ms this makes three passes: 0, 500 and 1,000.
    for (auto t = from; t <= to; t += kPass) step(state, e, t0 + t);
  }
  bool playing() { return bool(te.engine.shared()->music.lock()->lobby); }
};

TEST_F(LobbyFixture, StartsOneAndAHalfSecondsAfterEnablingAndFadesOut) {
  auto e = env();
  EXPECT_EQ(step(state, e, t0), std::nullopt);  // off: wait until woken
  lobby.set_enabled(true);
  // The first pass after enabling sets the start 1.5 s ahead, so the passes up to 1,000 ms must
  // stay silent.
  passes(e, 0ms, 1000ms);
  EXPECT_FALSE(playing());
  passes(e, 1500ms, 1500ms);
  ASSERT_TRUE(playing());
  EXPECT_EQ(state->phase, Phase::playing);
  {
    auto m = te.engine.shared()->music.lock();
    EXPECT_EQ(m->lobby->first, "/tmp/saguao.ogg");
    // The step is the gain added per sample. A 3 s fade at 48,000 samples per second has 144,000
    // steps, which together must reach 1.
    EXPECT_NEAR(m->lobby->second.step * 48000.0f * 3.0f, 1.0f, 1e-3f);  // a 3 s fade-in
  }
  EXPECT_TRUE(te.spawned->back().looping);

  lobby.set_enabled(false);
  // Switching off acts at once, without a pass in between: the player moves to the fading list and
  // the phase returns to idle.
  EXPECT_FALSE(playing());
  {
    auto m = te.engine.shared()->music.lock();
    ASSERT_EQ(m->lobby_fading.size(), 1u);
  }
  EXPECT_EQ(state->phase, Phase::idle);
  // On again: anew after 1.5 s.
  lobby.set_enabled(true);
  // The delay starts over with the first pass at 2,000 ms, so the music is due at 3,500 ms.
  passes(e, 2000ms, 3000ms);
  EXPECT_FALSE(playing());
  passes(e, 3500ms, 3500ms);
  EXPECT_TRUE(playing());
}

TEST_F(LobbyFixture, ACallOrTheHoldOffPostpones) {
  auto e = env();
  lobby.set_enabled(true);
  te.engine.shared()->in_call = true;
  passes(e, 0ms, 5000ms);
  EXPECT_FALSE(playing());
  te.engine.shared()->in_call = false;
  // The hold-off after a join, on the engine's own clock, also postpones.
  te.engine.shared()->warmup_until_ms = te.engine.shared()->now_ms() + 60'000;
  // Each blocked pass pushes the start to 1.5 s after itself. The last one is at 9,000 ms, which
  // makes it due at 10,500 ms.
  passes(e, 5500ms, 9000ms);
  EXPECT_FALSE(playing());
  te.engine.shared()->warmup_until_ms = 0;
  passes(e, 9500ms, 10'000ms);  // due was pushed to 9 s + 1.5 s
  EXPECT_FALSE(playing());
  passes(e, 10'500ms, 10'500ms);
  EXPECT_TRUE(playing());
}

TEST_F(LobbyFixture, AFailedDownloadRetriesAfterThirtySeconds) {
  file.reset();
  auto e = env();
  lobby.set_enabled(true);
  passes(e, 0ms, 0ms);
  // The download begins on the first pass and does not wait for the 1.5 s start delay.
  ASSERT_EQ(spawned.size(), 1u);
  passes(e, 500ms, 2000ms);
  EXPECT_EQ(spawned.size(), 1u);  // one at a time
  failed_at = 2000ms;             // the attempt took 2 s: the 30 s count from its failure
  spawned[0]();
  EXPECT_EQ(downloads, 1);
  // The failure was at 2 s, so the next attempt is due at 32 s and a pass at 31.5 s must not start
  // one.
  passes(e, 2500ms, 31'500ms);
  EXPECT_EQ(spawned.size(), 1u);
  passes(e, 32'000ms, 32'000ms);
  ASSERT_EQ(spawned.size(), 2u);
  download_ok = true;
  spawned[1]();
  passes(e, 32'500ms, 32'500ms);
  EXPECT_TRUE(playing());
  // env.present still reports nothing, so the path must be the one that the successful download
  // returned.
  EXPECT_EQ(te.engine.shared()->music.lock()->lobby->first, "/tmp/baixado.ogg");
}

TEST_F(LobbyFixture, AnUnchangedSwitchWakesNobody) {
  int woken = 0;
  state->wake = [&] { ++woken; };
  // The switch starts out off, so this call changes nothing. Only real changes call wake, which
  // gives two calls in total.
  lobby.set_enabled(false);
  EXPECT_EQ(woken, 0);
  lobby.set_enabled(true);
  lobby.set_enabled(true);
  EXPECT_EQ(woken, 1);
  lobby.set_enabled(false);
  EXPECT_EQ(woken, 2);
}

}  // namespace
}  // namespace zuna::lobby
