/*
 * Turns a loosely typed JSON value into a Pet and picks the picture for a mood. read_pet gives up
 * only when the id is missing; every other field passes through a small helper that replaces a
 * wrong type with a default, limits a number to its range or swaps an unknown word for a known
 * one. The helpers keep no state, so fields can be read in any order. art_for_mood later works on
 * the art map filled here.
 */
#include "zuna-core/src/store/pets.hpp"

#include <algorithm>
#include <array>

#include "zuna-core/src/store/frames_util.hpp"

namespace zuna::store {

namespace {

using boost::json::value;

// Boost.JSON keeps doubles, signed and unsigned integers as separate kinds, so all three are
// tried; otherwise a whole number such as 1 would be refused where 1.0 is accepted.
std::optional<double> number_of(const value& v) {
  if (const auto* d = v.if_double()) return *d;
  if (const auto* i = v.if_int64()) return static_cast<double>(*i);
  if (const auto* u = v.if_uint64()) return static_cast<double>(*u);
  return std::nullopt;
}

// Raised to the lower bound first, then lowered to the upper one (a NaN cannot come from JSON).
float clamped(const value& v, double lo, double hi, double dflt) {
  // A hue of 90 within -60 to 60 gives 60, while a hue sent as text gives the default.
  auto n = number_of(v);
  if (!n) return static_cast<float>(dflt);
  return static_cast<float>(std::min(std::max(*n, lo), hi));
}

// The default is for unreadable values only. A large number loses its high bits: 4294967298 gives
// 2.
uint32_t low32(const value& v, uint32_t dflt) {
  auto u = fr::u64(v);
  return u ? static_cast<uint32_t>(*u) : dflt;
}

// The first word of the set doubles as the default, so its position matters and the set must not
// be empty.
std::string one_of(const value& v, std::initializer_list<std::string_view> set) {
  if (const auto* s = v.if_string())
    for (auto x : set)
      if (*s == x) return std::string(x);
  return std::string(*set.begin());
}

bool bool_of(const value& v) {
  const auto* b = v.if_bool();
  return b && *b;
}

}  // namespace

std::optional<Pet> read_pet(const value& v) {
  auto id = fr::str(v, "id");
  if (!id) return std::nullopt;
  Pet p;
  p.id = std::string(*id);
  if (const auto& sp = fr::field(v, "species"); sp.is_object()) {
    p.species.id = fr::str_or(sp, "id", "");
    p.species.name_pt = fr::str_or(fr::field(sp, "name"), "pt", "");
    p.species.name_en = fr::str_or(fr::field(sp, "name"), "en", "");
    p.species.type = fr::str_or(sp, "type", "");
    p.species.extinct = fr::flag(sp, "extinct");
  }
  p.owner = fr::str_or(v, "owner", "");
  p.state = fr::str_or(v, "state", "alive");
  p.mood = fr::str_or(v, "mood", "normal");
  const auto& needs = fr::field(v, "needs");
  p.needs.hunger = clamped(fr::field(needs, "hunger"), 0, 100, 0);
  p.needs.happy = clamped(fr::field(needs, "happy"), 0, 100, 0);
  p.needs.energy = clamped(fr::field(needs, "energy"), 0, 100, 0);
  p.needs.bond = clamped(fr::field(needs, "bond"), 0, 100, 0);
  p.level = low32(fr::field(v, "level"), 1);
  const auto& g = fr::field(v, "genome");
  p.genome.hue = clamped(fr::field(g, "hue"), -60, 60, 0);
  p.genome.sat = clamped(fr::field(g, "sat"), 0.5, 1.5, 1);
  p.genome.val = clamped(fr::field(g, "val"), 0.8, 1.2, 1);
  p.genome.mark = one_of(fr::field(g, "mark"), {"none", "stripes", "spots", "patch", "freckles"});
  p.genome.markHue = clamped(fr::field(g, "markHue"), 0, 360, 0);
  p.genome.markSeed = low32(fr::field(g, "markSeed"), 1);
  p.genome.size = clamped(fr::field(g, "size"), 0.8, 1.2, 1);
  p.genome.eye = one_of(fr::field(g, "eye"), {"round", "sleepy", "soft"});
  p.nature = fr::str_or(v, "nature", "");
  p.born = fr::i64(fr::field(v, "born")).value_or(0);
  p.died = fr::i64(fr::field(v, "died"));
  p.days = fr::i64(fr::field(v, "days")).value_or(1);
  p.soulbound = bool_of(fr::field(v, "soulbound"));
  // Non-text entries are left out, so each picture in the map has a text value.
  if (const auto* art = fr::field(v, "art").if_object())
    for (const auto& kv : *art)
      if (const auto* s = kv.value().if_string()) p.art[std::string(kv.key())] = std::string(*s);
  p.vacationUntil = fr::i64(fr::field(v, "vacationUntil"));
  p.cared = bool_of(fr::field(v, "cared"));
  return p;
}

const std::string* Pet::art_for_mood(std::string_view m) const {
  std::string_view key = "idle";
  if (m == "sad" || m == "sick" || m == "happy")
    key = m;
  else if (m == "sleeping" || m == "vacation" || m == "hibernating")
    key = "sleeping";
  // The mood's own picture comes first, then "idle", then null. The pointer refers into art, so it
  // is valid only while this Pet and that entry live.
  if (auto it = art.find(std::string(key)); it != art.end()) return &it->second;
  if (auto it = art.find("idle"); it != art.end()) return &it->second;
  return nullptr;
}

}  // namespace zuna::store
