/*
 * Covers the delayed saving of preferences. A change is only marked; a later tick, once changes
 * have settled, hands a numbered write to the blocking pool, and destroying the store writes a
 * change still waiting. The tests move a fake clock for the delay but must wait in real time for
 * the file.
 */
#include <thread>

#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Waits for the blocking pool to write prefs.json with a sound volume (the write is real).
bool wait_for_volume(const TempDir& dir, float volume) {
  // Uses the real clock because the pool's thread does not follow the fake one.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (dir.exists("prefs.json") && Prefs::load(dir.path()).sfx_volume == volume) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(StoreTest, BurstOfChangesIsWrittenOnceAfterItSettles) {
  build();
  Instant last{};
  for (int i = 1; i <= 10; ++i) {
    store->prefs.sfx_volume = 0.05f * static_cast<float>(i);
    store->mark_prefs_changed();
    last = clock->now();
    if (i < 10) clock->advance(30ms);
  }
  // Each change restarts the delay, so the deadline counts from the tenth, not the first.
  EXPECT_EQ(store->next_deadline(clock->now()), last + 450ms);
  clock->advance(400ms);
  store->tick();  // exactly 400 ms: not yet
  EXPECT_EQ(store->prefs_save.generation, 0u);
  clock->advance(50ms);
  store->tick();
  EXPECT_EQ(store->prefs_save.generation, 1u);
  EXPECT_EQ(store->next_deadline(clock->now()), std::nullopt);
  EXPECT_TRUE(wait_for_volume(dir, 0.5f));
  store->tick();
  EXPECT_EQ(store->prefs_save.generation, 1u);
}

TEST_F(StoreTest, NewestGenerationWinsWhateverOrderJobsRunIn) {
  // Shared by the jobs: each compares its generation with the last one written, so the late
  // generation 1 leaves 0.9 in place.
  auto last = std::make_shared<store::PrefsGeneration>();
  Prefs older, newer;
  older.sfx_volume = 0.1f;
  newer.sfx_volume = 0.9f;
  store::prefs_write_job(newer, 2, dir.path(), last);
  store::prefs_write_job(older, 1, dir.path(), last);
  EXPECT_EQ(Prefs::load(dir.path()).sfx_volume, 0.9f);
  EXPECT_EQ(last->written, 2u);
  newer.sfx_volume = 0.3f;
  store::prefs_write_job(newer, 3, dir.path(), last);
  EXPECT_EQ(Prefs::load(dir.path()).sfx_volume, 0.3f);
}

TEST_F(StoreTest, DestructionWritesAMarkedChangeAndNothingElse) {
  build();
  store.reset();
  EXPECT_FALSE(dir.exists("prefs.json"));

  build();
  store->prefs.sfx_volume = 0.25f;
  store->mark_prefs_changed();
  clock->advance(100ms);
  store.reset();
  // Read without waiting: the destructor has finished the write when it returns, though only 100
  // ms of the delay had passed.
  EXPECT_EQ(Prefs::load(dir.path()).sfx_volume, 0.25f);
}

}  // namespace
}  // namespace zuna::test
