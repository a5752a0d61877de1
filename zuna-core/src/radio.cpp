/*
 * Turns a room object into a `RoomMix` and tells the audio engine what differs from the mix
 * applied before. A changed track or layer goes from apply_room_mix to play_or_fetch, which starts
 * a checked file at once or spawns fetch_and_play; both ways end in play_music. That step reads
 * the shared mix again, so a download that ends after the room has moved on starts nothing.
 * `RadioShared` carries the mix, the keys in flight and the clock offset between threads under its
 * mutex, which is not held during engine calls or downloads.
 */
#include "zuna-core/src/radio.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/saturating.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-media/src/audio/media_engine.hpp"

namespace zuna::radio {

namespace {
// A lasting null lets `member` return a reference even when a key is missing or the value is not
// an object, so lookups can be chained without checks.
const boost::json::value kNull;
const boost::json::value& member(const boost::json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  if (!o) return kNull;
  auto it = o->find(key);
  return it == o->end() ? kNull : it->value();
}

// The project's own media set: sizes and digests of the files tools/audiogen synthesises.
constexpr std::array<MediaAsset, 14> kAssets{{
#include "zuna-media-set/catalogue.inc"
}};
}  // namespace

RoomMix room_mix_from_json(const boost::json::value& room, int64_t now_ms) {
  RoomMix mix;
  const auto& r = member(room, "radio");
  const auto& playing = member(r, "playing");
  // Only an explicit `false` drops the track; a missing or non-boolean `playing` counts as
  // playing.
  if (!(playing.is_bool() && !playing.get_bool())) {
    const auto& track = member(r, "track");
    if (track.is_string() &&
        std::find(kTracks.begin(), kTracks.end(), std::string_view(track.get_string())) != kTracks.end()) {
      mix.track = std::string(track.get_string());
      const auto& at = member(r, "startedAt");
      // Any integer that fits int64_t is taken, whether stored signed or unsigned. A larger
      // number, a fraction, a string or a missing value gives `now_ms`.
      if (at.is_int64())
        mix.started_at = at.get_int64();
      else if (at.is_uint64() && at.get_uint64() <= static_cast<uint64_t>(INT64_MAX))
        mix.started_at = static_cast<int64_t>(at.get_uint64());
      else
        mix.started_at = now_ms;
    }
  }
  mix.ambient = records::RadioState::read_ambient(r);
  // Mixes are compared with ==, which looks at vector order, so sorting keeps a mere reordering of
  // the layers from looking like a change.
  std::stable_sort(mix.ambient.begin(), mix.ambient.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return mix;
}

// Only the layers are kept, so `now_ms` has no effect on the result.
std::map<std::string, float> room_ambient_levels(const boost::json::value& room, int64_t now_ms) {
  const auto mix = room_mix_from_json(room, now_ms);
  return {mix.ambient.begin(), mix.ambient.end()};
}

std::span<const MediaAsset> assets() { return kAssets; }

// The pointer leads into the catalogue's own storage and is valid as long as that array is.
const MediaAsset* find_asset_in(std::span<const MediaAsset> catalogue, std::string_view kind, std::string_view id) {
  for (const auto& a : catalogue)
    if (a.kind == kind && a.id == id) return &a;
  return nullptr;
}

const MediaAsset* find_asset(std::string_view kind, std::string_view id) { return find_asset_in(kAssets, kind, id); }

// The digest part gives new contents a new name, so an older copy is not taken for them. The
// extension is what follows the last dot, so "a.b.opus" gives "opus"; a name without a dot gets
// "ogg".
std::filesystem::path asset_path(const std::filesystem::path& data_dir, const MediaAsset& a) {
  const auto dot = a.file.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? "ogg" : a.file.substr(dot + 1);
  std::string name = std::string(a.kind) + "-" + std::string(a.id) + "-" +
                     std::string(a.digest.substr(0, 12)) + "." + std::string(ext);
  return data_dir / "media" / name;
}

std::optional<std::filesystem::path> downloaded_asset(const std::filesystem::path& data_dir,
                                                      std::string_view kind, std::string_view id) {
  const MediaAsset* a = find_asset(kind, id);
  if (!a) return std::nullopt;
  auto path = asset_path(data_dir, *a);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A missing file sets `ec`, and a partial one differs in size. The contents are not hashed here.
  if (ec || size != a->size) return std::nullopt;
  return path;
}

// Any kind other than "music" is looked up among the ambience layers, and the level comes from the
// mix passed in.
bool play_if_wanted(const audio::MediaEngine& engine, const RoomMix& mix, int64_t offset_ms,
                    int64_t now_ms, std::string_view kind, std::string_view id,
                    const std::filesystem::path& path) {
  if (kind == "music") {
    if (!mix.track || *mix.track != id) return false;
    // The start is the server's number, the offset one derived from the server's: any value.
    const double position =
        std::max(0.0, static_cast<double>(sub_sat(add_sat(now_ms, offset_ms), mix.started_at)) / 1000.0);
    engine.play_radio_track(path.string(), position);
    return true;
  }
  for (const auto& [layer, level] : mix.ambient) {
    if (layer != id) continue;
    engine.set_ambient_layer(path.string(), level);
    return true;
  }
  return false;
}

// ---- server clock ----

void ServerClock::observe(RadioShared& shared, int64_t server, int64_t send, int64_t receive) {
  // For send 1000, receive 1200 and server 6100, the round trip is 200, the midpoint 1100 and the
  // offset 5000. The midpoint assumes equal travel both ways, which can be wrong by at most half
  // the round trip, so the shortest one is preferred.
  const int64_t diff = receive - send;
  const int64_t rtt = std::max<int64_t>(diff, 0);
  if (diff > 10'000) return;
  if (has_sample && best_rtt <= rtt) return;
  has_sample = true;
  best_rtt = rtt;
  // The send and receive times are this machine's; the server's number may be any.
  const int64_t offset = sub_sat(server, (send + receive) / 2);
  log::debug_fields("zuna_core::radio", "relógio do servidor",
                    {{"off", std::to_string(offset)}, {"rtt", std::to_string(rtt)}});
  // Only the offset needs the lock, as download tasks read it. The clock's own fields have none,
  // so calls to observe must not overlap.
  std::lock_guard l(shared.mu);
  shared.offset_ms = offset;
}

// ---- radio ----

namespace {
int64_t system_wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Radio::Radio(audio::MediaEngine engine_, Options options_) : engine(std::move(engine_)), options(std::move(options_)) {
  if (!options.wall_ms) options.wall_ms = system_wall_ms;
  if (!options.spawn) {
    // The engine's runtime starts with the first job, not with the radio.
    options.spawn = [e = engine](std::function<void()> job) {
      if (auto rt = e.runtime()) rt->post_blocking(std::move(job));
    };
  }
}

Radio Radio::create(audio::MediaEngine engine, Options options) { return Radio(std::move(engine), std::move(options)); }

int64_t Radio::offset_ms() const {
  std::lock_guard l(shared->mu);
  return shared->offset_ms;
}

bool play_music(RadioShared& shared, const audio::MediaEngine& engine, int64_t now_ms, std::string_view kind,
                std::string_view id, const std::filesystem::path& path) {
  RoomMix mix;
  int64_t offset;
  {
    // Takes mix and offset together and releases the lock before the engine is called.
    std::lock_guard l(shared.mu);
    mix = shared.mix;
    offset = shared.offset_ms;
  }
  return play_if_wanted(engine, mix, offset, now_ms, kind, id, path);
}

void Radio::play_or_fetch(std::string_view kind, std::string_view id) {
  const MediaAsset* asset = find_asset_in(options.assets.catalogue, kind, id);
  if (!asset) return;
  const auto path = asset_path(options.assets.data_dir, *asset);
  std::error_code ec;
  // A file already checked in this run starts at once; anything else goes through the task,
  // which hashes a present file off this thread before trusting it.
  if (options.assets.verified && options.assets.verified->contains(path) &&
      std::filesystem::file_size(path, ec) == asset->size && !ec) {
    play_music(*shared, engine, options.wall_ms(), kind, id, path);
    return;
  }
  // A key looks like "music/bossa". A second request for it can be dropped, because the running
  // task reads the latest mix when it finishes.
  std::string key = std::string(kind) + "/" + std::string(id);
  {
    std::lock_guard l(shared->mu);
    if (!shared->in_flight.insert(key).second) return;
  }
  // The job owns copies of the strings and a share of the state, so it may outlive the Radio. The
  // catalogue span and the `verified` pointer inside the copied environment still refer to outside
  // objects, which must last as long as the job.
  options.spawn([shared = shared, engine = engine, env = options.assets, wall = options.wall_ms,
                 kind = std::string(kind), id = std::string(id)] {
    fetch_and_play(shared, engine, env, wall, kind, id);
  });
}

void fetch_and_play(const std::shared_ptr<RadioShared>& shared, const audio::MediaEngine& engine,
                    const AssetEnv& env, const std::function<int64_t()>& wall_ms, std::string kind,
                    std::string id) {
  auto path = ensure_asset(env, kind, id);
  const std::string key = kind + "/" + id;
  {
    // The key is released after success and failure alike, so a later request can try again. It
    // goes before play_music reads the mix: a request refused until now has its mix stored
    // already, and one made later gets its own task.
    std::lock_guard l(shared->mu);
    shared->in_flight.erase(key);
  }
  if (!path) {
    log::warn_fields("zuna_core::radio", fmt::format("rádio: não baixou: {}", path.error()), {{"key", key}});
    return;
  }
  // The time is read after the download, so a track that took 8 s to fetch starts 8 s further in.
  play_music(*shared, engine, wall_ms ? wall_ms() : system_wall_ms(), kind, id, *path);
}

// `applied` is used without a lock, so calls must come from one thread at a time.
void Radio::apply_room_mix(RoomMix mix) {
  if (mix == applied) return;
  {
    std::lock_guard l(shared->mu);
    // Stored before anything is started, because play_music decides from the shared mix and would
    // otherwise act on the previous one.
    shared->mix = mix;
  }
  RoomMix old = std::exchange(applied, std::move(mix));
  const RoomMix& now = applied;

  if (!old.track && now.track) {
    play_or_fetch("music", *now.track);
  } else if (old.track && !now.track) {
    engine.play_radio_track(std::nullopt, 0.0);
  } else if (old.track && now.track && (*old.track != *now.track || old.started_at != now.started_at)) {
    // The same track with a new start time also comes here, which moves it to its new position.
    play_or_fetch("music", *now.track);
  }

  for (const auto& [layer, level] : now.ambient) {
    auto it = std::find_if(old.ambient.begin(), old.ambient.end(), [&](const auto& e) { return e.first == layer; });
    // A changed level, say 0.3 to 0.5, takes the same route as a new layer, and play_if_wanted
    // passes the current level on.
    if (it == old.ambient.end() || it->second != level) play_or_fetch("ambient", layer);
  }
  // Layers that are gone or now at 0 are set to level 0, using the path asset_path builds for a
  // direct start. One still downloading needs no cancelling, since play_if_wanted no longer finds
  // it in the mix.
  for (const auto& [layer, level] : old.ambient) {
    const bool kept = std::any_of(now.ambient.begin(), now.ambient.end(),
                                  [&](const auto& e) { return e.first == layer && e.second > 0; });
    if (kept) continue;
    if (const MediaAsset* a = find_asset_in(options.assets.catalogue, "ambient", layer))
      engine.set_ambient_layer(asset_path(options.assets.data_dir, *a).string(), 0.0f);
  }
}

}  // namespace zuna::radio
