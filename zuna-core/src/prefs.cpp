/*
 * Reads prefs.json into a `Prefs` and writes it back, taking the bridge's preferences when
 * prefs.json cannot be examined. Text from the file and the bridge's `prefs` member are both read
 * by the field table in json_spec, while to_json writes the same keys by hand. A new field
 * therefore needs an entry in the struct, in the table and in to_json, at the same place in each.
 * Load falls back step by step, from file to bridge to defaults, and writes bridge preferences out
 * before it returns them.
 */
#include "zuna-core/src/prefs.hpp"

#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/file_util.hpp"
#include "zuna-core/src/ponte.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuna {

namespace {

using json::Key;
using json::Result;
using json::Value;

// The result has two layers: an error means a bad value, while a success holding an empty optional
// means that no language was chosen. Null is thus valid here, as to_json writes it for an unset
// language, whereas read_noise rejects null.
Result<std::optional<Lang>> read_lang(const Value& v) {
  if (v.is_null()) return std::optional<Lang>{};
  if (!v.is_string()) return std::unexpected(json::invalid_type(v, "variant identifier"));
  std::string_view s = v.get_string();
  if (s == "pt") return std::optional<Lang>(Lang::pt);
  if (s == "en") return std::optional<Lang>(Lang::en);
  return std::unexpected(json::unknown_variant(s, {"pt", "en"}));
}

Result<Noise> read_noise(const Value& v) {
  if (!v.is_string()) return std::unexpected(json::invalid_type(v, "variant identifier"));
  std::string_view s = v.get_string();
  if (s == "Strong") return Noise::Strong;
  if (s == "Light") return Noise::Light;
  if (s == "Off") return Noise::Off;
  return std::unexpected(json::unknown_variant(s, {"Strong", "Light", "Off"}));
}

// Must stay the inverse of read_noise: a name written here that it does not accept would make the
// saved file fail to read.
std::string_view noise_name(Noise n) {
  switch (n) {
    case Noise::Strong: return "Strong";
    case Noise::Light: return "Light";
    case Noise::Off: return "Off";
  }
  // Reached only by a value outside the enumerators; it still yields a name that read_noise
  // accepts.
  return "Strong";
}

// Returns pointers to the map's own entries, so no key or value is copied. They hold only while
// the map lives and the entries are not erased, which is why callers use the result at once in a
// loop. Keys compare as plain strings, so "10" comes before "9".
template <typename Map>
std::vector<const typename Map::value_type*> sorted(const Map& m) {
  std::vector<const typename Map::value_type*> out;
  out.reserve(m.size());
  for (const auto& e : m) out.push_back(&e);
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->first < b->first; });
  return out;
}

void write_opt(json::Writer& w, const std::optional<std::string>& s) {
  if (s) {
    w.string(*s);
  } else {
    w.null();
  }
}

void write_f32(json::Writer& w, float f, float fallback) { w.f32(std::isfinite(f) ? f : fallback); }

void write_str_map(json::Writer& w, const std::unordered_map<std::string, std::string>& m) {
  w.begin_object();
  for (auto* e : sorted(m)) w.key(e->first).string(e->second);
  w.end_object();
}

void write_gain_map(json::Writer& w, const std::unordered_map<std::string, float>& m) {
  w.begin_object();
  for (auto* e : sorted(m)) {
    w.key(e->first);
    write_f32(w, e->second, 1.0f);
  }
  w.end_object();
}

void write_set(json::Writer& w, const std::unordered_set<std::string>& s) {
  // The views point into the set's strings, so sorting moves only views and the set must not
  // change until the array is written.
  std::vector<std::string_view> items(s.begin(), s.end());
  std::sort(items.begin(), items.end());
  w.begin_array();
  for (auto i : items) w.string(i);
  w.end_array();
}

}  // namespace

const json::Spec<Prefs>& Prefs::json_spec() {
  using C = Prefs;
  // The table and the spec built from it are function statics, set up once on the first call, so
  // the returned reference stays good for the whole run. The `std::optional<std::string>` fields
  // use Key::optional; `lang` is defaulted instead, because its own reader deals with null.
  static const json::Field<C> f[] = {
      json::field_with<&C::lang, read_lang>("lang", Key::defaulted),
      json::field<&C::notify>("notify", Key::defaulted),
      json::field<&C::sounds>("sounds", Key::defaulted),
      json::field<&C::last_channel>("last_channel", Key::defaulted),
      json::field_with<&C::noise, read_noise>("noise", Key::defaulted),
      json::field<&C::noise_max>("noise_max", Key::defaulted),
      json::field<&C::input_device>("input_device", Key::optional),
      json::field<&C::output_device>("output_device", Key::optional),
      json::field<&C::push_to_talk>("push_to_talk", Key::defaulted),
      json::field<&C::volumes>("volumes", Key::defaulted),
      json::field<&C::show_members>("show_members", Key::defaulted),
      json::field<&C::last_community>("last_community", Key::optional),
      json::field<&C::echo_cancel>("echo_cancel", Key::defaulted),
      json::field<&C::direct_calls>("direct_calls", Key::defaulted),
      json::field<&C::sfx_volume>("sfx_volume", Key::defaulted),
      json::field<&C::mirror_camera>("mirror_camera", Key::defaulted),
      json::field<&C::camera>("camera", Key::optional),
      json::field<&C::music_volume>("music_volume", Key::defaulted),
      json::field<&C::ambient_volume>("ambient_volume", Key::defaulted),
      json::field<&C::duck>("duck", Key::defaulted),
      json::field<&C::lobby_music>("lobby_music", Key::defaulted),
      json::field<&C::send_sound>("send_sound", Key::defaulted),
      json::field<&C::ptt_key>("ptt_key", Key::defaulted),
      json::field<&C::screen_preset>("screen_preset", Key::defaulted),
      json::field<&C::screen_motion>("screen_motion", Key::defaulted),
      json::field<&C::stream_volumes>("stream_volumes", Key::defaulted),
      json::field<&C::read_at>("read_at", Key::defaulted),
      json::field<&C::community_notify>("community_notify", Key::defaulted),
      json::field<&C::welcomed>("welcomed", Key::defaulted),
      json::field<&C::reduce_motion>("reduce_motion", Key::defaulted),
      json::field<&C::muted_channels>("muted_channels", Key::defaulted),
      json::field<&C::overlay>("overlay", Key::defaulted),
      json::field<&C::overlay_corner>("overlay_corner", Key::defaulted),
      json::field<&C::overlay_speakers_only>("overlay_speakers_only", Key::defaulted),
  };
  // Changes with the table: adding a field means raising this count, a reminder to extend to_json
  // as well.
  static_assert(std::size(f) == 34);
  static const json::Spec<C> s{"Prefs", f};
  return s;
}

// The match is exact, so "720p60" or "1080P30" gives "1080p30". The returned view is of a literal,
// not of `screen_preset`, so it stays valid after the object changes or is destroyed.
std::string_view Prefs::effective_screen_preset() const {
  for (std::string_view known : {"720p30", "1080p30", "1080p60", "1440p60", "source"})
    if (screen_preset == known) return known;
  return "1080p30";
}

json::Result<Prefs> Prefs::deserialize(std::string_view text) {
  return json::read_record_text<Prefs>(text);
}

std::optional<Prefs> Prefs::from_value(const json::Value& bridge) {
  const Value* p = json::find(bridge, "prefs");
  if (!p || !p->is_object()) return std::nullopt;
  auto r = records::read_logged<Prefs>(*p);
  if (!r) return std::nullopt;
  return std::move(*r);
}

std::string Prefs::to_json() const {
  // A default object supplies the fallbacks for floats that are not finite, so they follow the
  // struct's initialisers: a NaN `sfx_volume` is written as 0.7.
  const Prefs d;
  json::Writer w(json::Style::pretty);
  w.begin_object();
  w.key("lang");
  if (lang) {
    w.string(*lang == Lang::pt ? "pt" : "en");
  } else {
    w.null();
  }
  w.key("notify").boolean(notify);
  w.key("sounds").boolean(sounds);
  w.key("last_channel");
  write_str_map(w, last_channel);
  w.key("noise").string(noise_name(noise));
  w.key("noise_max").boolean(noise_max);
  w.key("input_device");
  write_opt(w, input_device);
  w.key("output_device");
  write_opt(w, output_device);
  w.key("push_to_talk").boolean(push_to_talk);
  w.key("volumes");
  write_gain_map(w, volumes);
  w.key("show_members").boolean(show_members);
  w.key("last_community");
  write_opt(w, last_community);
  w.key("echo_cancel").boolean(echo_cancel);
  w.key("direct_calls").boolean(direct_calls);
  w.key("sfx_volume");
  write_f32(w, sfx_volume, d.sfx_volume);
  w.key("mirror_camera").boolean(mirror_camera);
  w.key("camera");
  write_opt(w, camera);
  w.key("music_volume");
  write_f32(w, music_volume, d.music_volume);
  w.key("ambient_volume");
  write_f32(w, ambient_volume, d.ambient_volume);
  w.key("duck").boolean(duck);
  w.key("lobby_music").boolean(lobby_music);
  w.key("send_sound").boolean(send_sound);
  w.key("ptt_key").string(ptt_key);
  // The stored text goes out as it is, not the result of effective_screen_preset, so an unknown
  // preset survives a load and save.
  w.key("screen_preset").string(screen_preset);
  w.key("screen_motion").boolean(screen_motion);
  w.key("stream_volumes");
  write_gain_map(w, stream_volumes);
  w.key("read_at").begin_object();
  for (auto* e : sorted(read_at)) w.key(e->first).i64(e->second);
  w.end_object();
  w.key("community_notify");
  write_str_map(w, community_notify);
  w.key("welcomed");
  write_set(w, welcomed);
  w.key("reduce_motion").boolean(reduce_motion);
  w.key("muted_channels");
  write_set(w, muted_channels);
  w.key("overlay").boolean(overlay);
  w.key("overlay_corner").string(overlay_corner);
  w.key("overlay_speakers_only").boolean(overlay_speakers_only);
  w.end_object();
  return w.take();
}

Prefs Prefs::load(const std::filesystem::path& data_dir) {
  const auto path = data_dir / "prefs.json";
  // The bridge is asked only when prefs.json cannot be examined. A file that is there but does not
  // parse never leads back to the bridge, so old preferences cannot replace newer ones that way.
  if (!files::can_examine(path)) {
    if (auto bridged = ponte::read_prefs(data_dir)) {
      // Writing prefs.json now lets the next load find it without the bridge, which finish_import
      // deletes.
      save(data_dir, *bridged);
      return *bridged;
    }
  }
  auto text = files::read_all(path);
  if (!text) return Prefs{};
  auto r = deserialize(*text);
  if (r) return std::move(*r);
  // The full text is kept before defaults are returned, since a later save replaces prefs.json.
  // Nothing of the failed read is used.
  files::keep_bad_copy(path, *text, r.error().message);
  return Prefs{};
}

// The whole object replaces the file, so callers pass the complete current preferences and not
// just the changed ones.
void Prefs::save(const std::filesystem::path& data_dir, const Prefs& prefs) {
  (void)persist::write_atomic(data_dir / "prefs.json", prefs.to_json());
}

}  // namespace zuna
