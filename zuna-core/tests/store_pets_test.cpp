// The pet record's reading rules and the picture for a mood.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "zuna-core/src/store/pets.hpp"

namespace zuna::test {
namespace {

using store::read_pet;

// The expectation does not stop the test, so a failed read goes on with a default pet instead of
// reading an empty optional.
store::Pet pet(std::string_view json) {
  auto p = read_pet(boost::json::parse(json));
  EXPECT_TRUE(p) << json;
  return p.value_or(store::Pet{});
}

TEST(PetsTest, AnIdThatIsNotATextGivesNoPet) {
  EXPECT_FALSE(read_pet(boost::json::parse(R"({"name":"x"})")));
  EXPECT_FALSE(read_pet(boost::json::parse(R"({"id":7})")));
  EXPECT_FALSE(read_pet(boost::json::parse(R"([1])")));
}

// A field of the wrong type counts as missing instead of rejecting the pet: the numeric species
// gives the default species, the fractional born gives 0, and the fractional died gives none. A
// negative level becomes 1.
TEST(PetsTest, DefaultsOfAMinimalPet) {
  const auto p = pet(R"({"id":"p","species":3,"born":12.5,"died":12.5,"level":-2})");
  EXPECT_EQ(p.state, "alive");
  EXPECT_EQ(p.mood, "normal");
  EXPECT_EQ(p.level, 1u);
  EXPECT_EQ(p.days, 1);
  EXPECT_EQ(p.born, 0);
  EXPECT_FALSE(p.died);
  EXPECT_EQ(p.species, store::PetSpecies{});
  EXPECT_EQ(p.genome, store::PetGenome{});
  EXPECT_EQ(p.needs, store::PetNeeds{});
}

TEST(PetsTest, NeedsAndGenomeAreClampedAndChosenFromTheirSets) {
  const auto p = pet(R"({"id":"p","needs":{"hunger":140,"happy":-3,"energy":50.5},
      "genome":{"hue":90,"sat":0.2,"val":1.1,"markHue":400,"size":2,"mark":"dots","eye":"closed","markSeed":4294967297},
      "level":4294967298,"species":{"id":"s","name":{"pt":"Gato","en":"Cat"},"extinct":true},"days":9,"died":5})");
  // Out-of-range numbers move to the nearest bound: hunger 140 to 100, happy -3 to 0, sat 0.2 up
  // to 0.5. A need that is absent reads 0.
  EXPECT_FLOAT_EQ(p.needs.hunger, 100);
  EXPECT_FLOAT_EQ(p.needs.happy, 0);
  EXPECT_FLOAT_EQ(p.needs.energy, 50.5f);
  EXPECT_FLOAT_EQ(p.needs.bond, 0);
  EXPECT_FLOAT_EQ(p.genome.hue, 60);
  EXPECT_FLOAT_EQ(p.genome.sat, 0.5f);
  EXPECT_FLOAT_EQ(p.genome.val, 1.1f);
  EXPECT_FLOAT_EQ(p.genome.markHue, 360);
  EXPECT_FLOAT_EQ(p.genome.size, 1.2f);
  // Words outside the known set fall back to a default instead of being kept.
  EXPECT_EQ(p.genome.mark, "none");
  EXPECT_EQ(p.genome.eye, "round");
  EXPECT_EQ(p.genome.markSeed, 1u);  // low 32 bits
  // The level is cut to its low 32 bits as well: 4294967298 is 2^32 + 2, which leaves 2.
  EXPECT_EQ(p.level, 2u);
  EXPECT_EQ(p.species.name_en, "Cat");
  EXPECT_TRUE(p.species.extinct);
  EXPECT_EQ(p.days, 9);
  EXPECT_EQ(p.died, std::optional<int64_t>(5));
  const auto q = pet(R"({"id":"q","genome":{"mark":"freckles","eye":"soft","hue":-70}})");
  EXPECT_EQ(q.genome.mark, "freckles");
  EXPECT_EQ(q.genome.eye, "soft");
  // Hue is bounded on both sides, -60 to 60; the other genome ranges are probed at one end only.
  EXPECT_FLOAT_EQ(q.genome.hue, -60);
}

TEST(PetsTest, ArtForMoodFallsBackToIdle) {
  const auto p = pet(R"({"id":"p","art":{"idle":"a","sad":3}})");
  // The entry for "sad" is a number and is dropped while reading, so the lookup below falls back
  // to idle.
  EXPECT_EQ(p.art.size(), 1u);
  ASSERT_TRUE(p.art_for_mood("sad"));
  EXPECT_EQ(*p.art_for_mood("sad"), "a");
  // Vacation and hibernating borrow the sleeping picture. Mood names are case-sensitive, so
  // "Happy" gets idle.
  const auto q = pet(R"({"id":"q","art":{"idle":"i","sleeping":"z","happy":"h"}})");
  struct Case {
    const char* mood;
    const char* art;
  } cases[] = {{"vacation", "z"}, {"hibernating", "z"}, {"sleeping", "z"}, {"happy", "h"},
               {"normal", "i"},   {"sick", "i"},        {"Happy", "i"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(q.art_for_mood(c.mood)) << c.mood;
    EXPECT_EQ(*q.art_for_mood(c.mood), c.art) << c.mood;
  }
  // With neither the mood's picture nor idle there is nothing to fall back on, and the result is
  // null.
  EXPECT_EQ(pet(R"({"id":"r","art":{"sad":"s"}})").art_for_mood("happy"), nullptr);
}

}  // namespace
}  // namespace zuna::test
