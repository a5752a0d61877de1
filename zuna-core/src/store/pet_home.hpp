// A pet's home as "pet:state" carries it, and the greeting exchange with the own pet. Countdowns
// the server sends relative ("untilIn", "hatchIn") become absolute Unix times when applied.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/store/pets.hpp"

namespace zuna::store {

struct PetVisitor {
  std::string id;
  std::string name;
  bool operator==(const PetVisitor&) const = default;
};

struct PetToday {
  uint32_t visit = 0, online = 0, voice = 0, act = 0, total = 0, cap = 0;
  bool operator==(const PetToday&) const = default;
};

struct PetHome {
  std::string owner;
  bool hidden = false;
  bool self = false;
  std::optional<Pet> pet;
  std::vector<Pet> memorials;
  bool badge = false;
  uint32_t food = 0;
  uint32_t foodMax = 1;
  PetToday today;
  uint32_t hiLeft = 0;
  uint32_t vacation_left = 0;
  uint32_t vacation_max = 0;
  std::optional<int64_t> vacation_until;  // Unix ms
  int64_t missed = 0;
  bool minor = false;
  std::optional<int64_t> egg_hatch_at;  // Unix ms
  bool egg_ready = false;
  bool rescue = false;
  bool noneFree = false;
  std::vector<PetVisitor> visitors;
  bool operator==(const PetHome&) const = default;
  // `now_ms`: the wall clock, which turns the relative countdowns into times.
  static PetHome from_value(const boost::json::value& v, int64_t now_ms);
};

struct PetGreeting {
  std::string mood;
  std::optional<std::string> text;
  Instant at{};
  uint64_t seq = 0;
  bool canned = false;
  bool pending = false;
  bool operator==(const PetGreeting&) const = default;
};

}  // namespace zuna::store
