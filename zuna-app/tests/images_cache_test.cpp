// The cache's rules on a fake clock: retry pauses, the last retry, no_retry, one load per key,
// the budget and its eviction order, and retired pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "gui/src/testing.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-base/src/runtime.hpp"

namespace zuna::images {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<gui::ImageData> picture(int w, int h) {
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  return d;
}
Ready ready(uint32_t w, uint32_t h) { return Ready{w, h, picture(1, 1)}; }

class CacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  Cache cache{nullptr, clock, "/nonexistent-cache", "https://tavrofanu.com.br"};
  Failed failed_now(uint32_t failures, bool no_retry = false) { return Failed{no_retry, failures, clock->now()}; }
};

TEST_F(CacheTest, RetryPausesGrowAndTheFourthFailureIsFinal) {
  // After failure n the slot answers Failed until its pause is over, then nothing.
  struct Case {
    uint32_t failures;
    std::chrono::seconds pause;
  } cases[] = {{1, 15s}, {2, 30s}, {3, 60s}};
  for (const auto& c : cases) {
    cache.insert("k", failed_now(c.failures));
    clock->advance(c.pause - 1s);
    ASSERT_TRUE(cache.get("k")) << c.failures;
    EXPECT_TRUE(std::holds_alternative<Failed>(*cache.get("k")));
    clock->advance(1s);
    EXPECT_FALSE(cache.get("k")) << c.failures;  // a load may start
    EXPECT_EQ(cache.previous_failures("k"), c.failures);
  }
  cache.insert("k", failed_now(4));
  clock->advance(24h);
  EXPECT_TRUE(cache.get("k"));  // no fifth load
}

TEST_F(CacheTest, NoRetryFailuresStayAndAClockGoingBackDoesNotRetry) {
  cache.insert("big", failed_now(1, true));
  clock->advance(24h);
  EXPECT_TRUE(cache.get("big"));
  Failed future = failed_now(1);
  future.at = clock->now() + 1h;  // a clock that went backwards
  cache.insert("odd", future);
  clock->advance(59min);
  EXPECT_TRUE(cache.get("odd"));
}

TEST_F(CacheTest, OneLoadPerKeyWhileLoading) {
  gui::TestApp t;
  int delivered = 0;
  // No runtime: the load cannot run, and reports its failure through the one-shot instead.
  cache.start_load(t.app(), "k", Source::cached("https://tavrofanu.com.br/a.png"), 2,
                   [&](gui::App&, std::string key, Entry e) {
                     ++delivered;
                     EXPECT_EQ(key, "k");
                     ASSERT_TRUE(std::holds_alternative<Failed>(e));
                     EXPECT_EQ(std::get<Failed>(e).failures, 3u);
                     EXPECT_FALSE(std::get<Failed>(e).no_retry);
                   });
  auto e = cache.get("k");
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<Loading>(*e));
  t.app().drain_posted();
  EXPECT_EQ(delivered, 1);
}

// A failure that may be retried is handed to its owner again when its pause ends, and the
// picture count a kept view's digest takes moves then: whoever drew it renders and asks again.
// A slot that moved on meanwhile, or a cache gone, wakes nobody.
TEST_F(CacheTest, AFailuresPauseEndingWakesItsOwner) {
  struct Case {
    const char* name;
    std::function<void(Cache&)> meanwhile;
    bool wakes;
  };
  const Case cases[] = {
      {"nothing else happened", [](Cache&) {}, true},
      {"a new load started", [](Cache& c) { c.insert("k", Loading{}); }, false},
      {"the picture landed", [](Cache& c) { c.insert("k", ready(1, 1)); }, false},
      {"failures dropped on a reconnect", [](Cache& c) { c.remove_retryable_failures(); }, false},
      {"removed", [](Cache& c) { c.remove("k"); }, false},
  };
  for (const Case& c : cases) {
    gui::TestApp t;
    auto on_app = std::make_shared<FakeClock>();
    auto owner = std::make_unique<Cache>(nullptr, on_app, "/nonexistent-cache", "https://tavrofanu.com.br");
    int delivered = 0;
    // No runtime: the load fails at once, through the one-shot; the owner inserts what comes.
    owner->start_load(t.app(), "k", Source::cached("https://tavrofanu.com.br/a.png"), 0,
                      [&](gui::App&, std::string key, Entry e) {
                        ++delivered;
                        owner->insert(std::move(key), std::move(e));
                      });
    t.app().drain_posted();
    ASSERT_EQ(delivered, 1) << c.name;
    c.meanwhile(*owner);
    const uint64_t pictures = owner->picture_changes();
    on_app->advance(14s);
    t.advance(14s);
    EXPECT_EQ(delivered, 1) << c.name << ": woken before the pause ended";
    on_app->advance(1s);
    t.advance(1s);
    EXPECT_EQ(delivered, c.wakes ? 2 : 1) << c.name;
    EXPECT_EQ(owner->picture_changes() != pictures, c.wakes) << c.name;
    if (c.wakes) { EXPECT_FALSE(owner->get("k")) << "the picture may not be asked for again"; }
  }
  // The cache's clock behind the app's: the wake waits for the cache's pause to end.
  gui::TestApp t;
  auto lagging = std::make_shared<FakeClock>();
  Cache owner(nullptr, lagging, "/nonexistent-cache", "https://tavrofanu.com.br");
  int delivered = 0;
  owner.start_load(t.app(), "k", Source::cached("https://tavrofanu.com.br/a.png"), 0,
                   [&](gui::App&, std::string key, Entry e) {
                     ++delivered;
                     owner.insert(std::move(key), std::move(e));
                   });
  t.app().drain_posted();
  t.advance(20s);
  lagging->advance(10s);
  t.advance(1s);
  EXPECT_EQ(delivered, 1) << "woken while the cache's own pause runs";
  lagging->advance(5s);
  t.advance(15s);
  EXPECT_EQ(delivered, 2);
  // A cache gone before its pause ends: its wait does nothing.
  auto gone = std::make_unique<Cache>(nullptr, lagging, "/nonexistent-cache", "https://tavrofanu.com.br");
  int late = 0;
  gone->start_load(t.app(), "k", Source::cached("https://tavrofanu.com.br/a.png"), 0,
                   [&](gui::App&, std::string key, Entry e) {
                     ++late;
                     if (gone) gone->insert(std::move(key), std::move(e));
                   });
  t.app().drain_posted();
  gone.reset();
  lagging->advance(30s);
  t.advance(30s);
  EXPECT_EQ(late, 1);
}

TEST_F(CacheTest, BudgetEvictsReadySlotsByOldestUse) {
  // 5000 x 2000 x 4 = 40 MB each: three fit in 150 MiB, a fourth does not.
  cache.insert("a", ready(5000, 2000));
  cache.insert("b", ready(5000, 2000));
  cache.insert("c", ready(5000, 2000));
  cache.insert("loading", Loading{});
  cache.insert("failed", failed_now(1));
  EXPECT_EQ(cache.bytes(), 120'000'000u);
  (void)cache.get("a");  // a is now newer than b
  cache.insert("d", ready(5000, 2000));
  EXPECT_EQ(cache.bytes(), 120'000'000u);
  EXPECT_FALSE(cache.get("b"));  // evicted: a get reports nothing
  EXPECT_TRUE(cache.get("a"));
  EXPECT_TRUE(cache.get("loading"));
  EXPECT_EQ(cache.take_retired().size(), 1u);

  // A single picture over the budget is the newest: every other goes first, then it.
  cache.insert("huge", ready(10000, 4000));
  EXPECT_FALSE(cache.get("huge"));
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.take_retired().size(), 4u);
  EXPECT_TRUE(cache.get("loading"));  // only Ready slots are evicted
}

TEST_F(CacheTest, ReplaceAndRemoveKeepBytesExactAndRetireTheOldPicture) {
  Ready first = ready(100, 50);
  cache.insert("k", first);
  EXPECT_EQ(cache.bytes(), 20'000u);
  cache.insert("k", ready(10, 10));
  EXPECT_EQ(cache.bytes(), 400u);
  auto retired = cache.take_retired();
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(retired[0], first.image);
  cache.insert("k", failed_now(1));  // Ready -> Failed
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.take_retired().size(), 1u);
  cache.insert("k", ready(3, 3));
  cache.remove("k");
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_EQ(cache.take_retired().size(), 1u);
  cache.remove("absent");
  EXPECT_TRUE(cache.take_retired().empty());
}

TEST_F(CacheTest, KeysAreComparedExactly) {
  cache.insert("https://a/x.png", ready(1, 1));
  EXPECT_TRUE(cache.get("https://a/x.png"));
  EXPECT_FALSE(cache.get("https://A/x.png"));
  EXPECT_FALSE(cache.get("https://a/x.png "));
}

}  // namespace
}  // namespace zuna::images
