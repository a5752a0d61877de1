// The identity's secret across a secret-store outage, and the order of identity writes: no
// secret is made and no hello goes out while the stored one cannot be read, a stored entry is
// never replaced unread, the newest identity is what stays in me.json, and an identity that
// takes the account's id leaves no entry behind under its old id.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/tests/fake_store.hpp"
#include "zuna-core/tests/temp_dir.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct RecordingLink final : store::GatewayPort {
  std::vector<std::string> sent;
  void send(const boost::json::value& m) override { sent.push_back(json::to_compact(m)); }
};

class IdentityOutage : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::ScopedEnv data_env{"ZUNA_DATA_DIR", dir.path().c_str()};
  test::ScopedEnv import_env{"ZUNA_IMPORT_FROM", nullptr};
  std::shared_ptr<test::FakeStoreState> keyring = std::make_shared<test::FakeStoreState>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<Runtime> runtime = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "id"});
  std::unique_ptr<Store> store;
  StoreEventReceiver events;
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();

  void build() {
    StoreOptions o;
    o.clock = clock;
    o.random = std::make_shared<SeededRandom>(7);
    o.vault = test::fake_vault(keyring);
    o.engine.start_thread = [](const std::string&, std::function<void()>) { return std::optional<std::thread>(); };
    o.system_prefers_english = [] { return false; };
    auto [s, rx] = Store::create(runtime, std::move(o));
    store = std::move(s);
    events = std::move(rx);
    store->set_link(link);
  }
  // Applies the next identity read answer.
  void apply_identity_read() {
    for (int i = 0; i < 200; ++i) {
      if (auto e = events.recv_for(50ms)) {
        if (std::holds_alternative<StoreEvent::IdentityRead>(e->kind)) {
          store->handle_event(std::move(*e));
          return;
        }
      }
    }
    FAIL() << "no identity read answer";
  }
  std::vector<std::string> hellos() const {
    std::vector<std::string> out;
    for (const auto& m : link->sent)
      if (m.starts_with(R"({"t":"hello")")) out.push_back(m);
    return out;
  }
  void TearDown() override {
    store.reset();
    runtime->shutdown(5s);
  }
};

TEST_F(IdentityOutage, NoSecretIsMadeAndNoHelloGoesOutUntilTheKeyringAnswers) {
  dir.write("me.json", R"({"id":"u-1","name":"Bia","tone":"#dbff5a"})");
  keyring->entries["identidade-u-1"] = "original-secret";
  keyring->available = false;
  build();
  store->account.session_state = account::SessionState::identity_only;
  apply_identity_read();
  EXPECT_TRUE(store->frames.identity_unavailable);

  store->on_gateway_opened();
  store->send_hello();
  EXPECT_TRUE(hellos().empty());
  EXPECT_TRUE(store->me->secret.empty());
  EXPECT_EQ(dir.read("me.json").find("secret"), std::string::npos);

  // The keyring comes back: the retry 5 s later reads the original and the hello carries it.
  keyring->available = true;
  ASSERT_EQ(store->next_deadline(clock->now()), clock->now() + 5s);
  clock->advance(5s);
  store->tick();
  apply_identity_read();
  EXPECT_FALSE(store->frames.identity_unavailable);
  ASSERT_EQ(hellos().size(), 1u);
  EXPECT_NE(hellos()[0].find(R"("secret":"original-secret")"), std::string::npos) << hellos()[0];
  EXPECT_EQ(keyring->entries.at("identidade-u-1"), "original-secret");
}

TEST(IdentityFile, AStoredEntryIsNeverReplacedUnread) {
  test::TempDir d;
  auto keyring = std::make_shared<test::FakeStoreState>();
  auto vault = test::fake_vault(keyring);
  keyring->entries["identidade-u-1"] = "original";
  // A secret made while the keyring was away, left in the file.
  Me made{"u-1", "Bia", std::nullopt, "", std::nullopt, "made-later"};
  Me::save(d.path(), made, vault.get());
  EXPECT_EQ(keyring->entries.at("identidade-u-1"), "original");
  EXPECT_EQ(Me::from_json(d.read("me.json"))->secret, "made-later");  // kept, not lost
  // The next start takes the original.
  EXPECT_EQ(Me::load(d.path(), vault.get())->secret, "original");
  EXPECT_EQ(keyring->entries.at("identidade-u-1"), "original");
}

TEST_F(IdentityOutage, TheNewestIdentityStaysOnDiskWhateverOrderTheWritesRun) {
  dir.write("me.json", R"({"id":"u-1","name":"Ana","secret":"s"})");
  build();
  // Hold the blocking pool so the first write waits behind the second.
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  runtime->post_blocking([&] {
    std::unique_lock l(mu);
    cv.wait(l, [&] { return release; });
  });
  store->me->name = "Primeiro";
  store::save_identity_later(*store);
  Me newer = *store->me;
  newer.name = "Segundo";
  ASSERT_TRUE(store::save_identity(*store, newer));
  {
    std::lock_guard l(mu);
    release = true;
  }
  cv.notify_all();
  std::promise<void> drained;
  runtime->post_blocking([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(Me::from_json(dir.read("me.json"))->name, "Segundo");
}

TEST_F(IdentityOutage, TakingTheAccountIdClearsTheOldIdsEntry) {
  dir.write("me.json", R"({"id":"local-1","name":"Ana"})");
  keyring->entries["identidade-local-1"] = "the-secret";
  build();
  apply_identity_read();
  ASSERT_EQ(store->me->secret, "the-secret");
  records::Account account;
  account.id = "acct-9";
  store::StoreAccountHost(*store).reconcile_identity(account);
  std::promise<void> drained;
  runtime->post_blocking([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(Me::from_json(dir.read("me.json"))->id, "acct-9");
  EXPECT_EQ(keyring->entries.at("identidade-acct-9"), "the-secret");
  EXPECT_FALSE(keyring->entries.contains("identidade-local-1"));
}

}  // namespace
}  // namespace zuna
