// The pet record as the pet frames carry it, read leniently: every field on its own, with
// defaults, value sets and clamps, so a pet object from a newer server always reads.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::store {

struct PetSpecies {
  std::string id;
  std::string name_pt;
  std::string name_en;
  std::string type;
  bool extinct = false;
  bool operator==(const PetSpecies&) const = default;
};

struct PetNeeds {
  float hunger = 0;
  float happy = 0;
  float energy = 0;
  float bond = 0;
  bool operator==(const PetNeeds&) const = default;
};

struct PetGenome {
  float hue = 0;
  float sat = 1;
  float val = 1;
  std::string mark = "none";
  float markHue = 0;
  uint32_t markSeed = 1;
  float size = 1;
  std::string eye = "round";
  bool operator==(const PetGenome&) const = default;
};

struct Pet {
  std::string id;
  PetSpecies species;
  std::string owner;
  std::string state = "alive";
  std::string mood = "normal";
  PetNeeds needs;
  uint32_t level = 1;
  PetGenome genome;
  std::string nature;
  int64_t born = 0;
  std::optional<int64_t> died;
  int64_t days = 1;
  bool soulbound = false;
  std::map<std::string, std::string> art;
  std::optional<int64_t> vacationUntil;
  bool cared = false;

  // The picture for a mood, else the idle picture; none when neither exists.
  const std::string* art_for_mood(std::string_view mood) const;
  bool operator==(const Pet&) const = default;
};

// None when the value has no text "id".
std::optional<Pet> read_pet(const boost::json::value& v);

}  // namespace zuna::store
