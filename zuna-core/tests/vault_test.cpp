#include "zuna-core/src/vault.hpp"

#include "zuna-core/src/identity.hpp"
#include "zuna-core/tests/fake_store.hpp"
#include "zuna-core/tests/temp_dir.hpp"
#include "zuna-base/tests/private_bus.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstring>
#include <thread>

using zuna::Refresh;
using zuna::Vault;
using zuna::test::FakeStoreState;
using zuna::test::ScopedEnv;
using zuna::test::TempDir;

TEST(VaultSetup, EntryNameAndMode) {
  EXPECT_EQ(zuna::vault::entry_name_for(nullptr), "conta");
  EXPECT_EQ(zuna::vault::entry_name_for(""), "conta-cbf29ce484222325");
  EXPECT_NE(zuna::vault::entry_name_for("/a"), zuna::vault::entry_name_for("/b"));
  // Invalid UTF-8 is hashed as U+FFFD, so two such bytes give the same name.
  EXPECT_EQ(zuna::vault::entry_name_for("\xff"), zuna::vault::entry_name_for("\xfe"));
  struct Case {
    const char* value;
    Vault::Mode mode;
  } cases[] = {{"memory", Vault::Mode::memory},
               {"Memory", Vault::Mode::secret_store},
               {"memory ", Vault::Mode::secret_store},
               {nullptr, Vault::Mode::secret_store}};
  for (const auto& c : cases) {
    ScopedEnv env("ZUNA_VAULT", c.value);
    EXPECT_EQ(Vault::from_env()->mode(), c.mode) << (c.value ? c.value : "(unset)");
  }
}

TEST(VaultRecord, RefreshForms) {
  EXPECT_EQ((Refresh{"t", std::nullopt}.to_json()), R"({"refresh_token":"t"})");
  EXPECT_EQ((Refresh{"t", "d"}.to_json()), R"({"refresh_token":"t","aparelho_id":"d"})");
  EXPECT_EQ(*Refresh::from_json(R"(  {"refresh_token":"t","x":1,"aparelho_id":null})"), (Refresh{"t", std::nullopt}));
  EXPECT_EQ(Refresh::from_json(R"({"aparelho_id":"d"})").error().message,
            "missing field `refresh_token` at line 1 column 19");
  EXPECT_FALSE(Refresh::from_json(R"({"refresh_token":"t","refresh_token":"u"})"));
  EXPECT_FALSE(Refresh::from_json(R"({"refresh_token":5})"));
}

TEST(VaultMemory, NeedsNoStore) {
  Vault v("conta", Vault::Mode::memory, nullptr);
  EXPECT_EQ(v.read_entry().value(), std::nullopt);
  EXPECT_TRUE(v.save({"t", "d"}));
  EXPECT_EQ(v.read_entry().value(), (Refresh{"t", "d"}));
  v.erase();
  EXPECT_EQ(v.read_entry().value(), std::nullopt);
  EXPECT_FALSE(v.store_identity_secret("a", "s"));
  EXPECT_FALSE(v.read_identity_secret("a"));
}

TEST(VaultCache, UnreachableStoreIsAnErrorNotNoAccount) {
  auto state = std::make_shared<FakeStoreState>();
  state->entries["conta"] = R"({"refresh_token":"t"})";
  state->available = false;
  auto v = zuna::test::fake_vault(state);
  auto r = v->read_entry();
  ASSERT_FALSE(r);  // locked keyring: an error, so the sign-in is not thrown away
  state->available = true;
  EXPECT_EQ(v->read_entry().value(), (Refresh{"t", std::nullopt}));  // tried again

  // A stored text that is not a record: no account for the run, and left in place.
  auto s2 = std::make_shared<FakeStoreState>();
  s2->entries["conta"] = R"({"aparelho_id":"d"})";
  auto v2 = zuna::test::fake_vault(s2);
  EXPECT_EQ(v2->read_entry().value(), std::nullopt);
  EXPECT_TRUE(s2->entries.contains("conta"));

  // A refused save keeps the record for this run.
  auto s3 = std::make_shared<FakeStoreState>();
  s3->available = false;
  auto v3 = zuna::test::fake_vault(s3);
  EXPECT_FALSE(v3->save({"t", std::nullopt}));
  EXPECT_EQ(v3->read_entry().value(), (Refresh{"t", std::nullopt}));
}

TEST(VaultBridge, ImportsAndClearsTheAccount) {
  struct Case {
    const char* bridge;
    bool imported;
    const char* after;  // the bridge file afterwards
  } cases[] = {
      {R"({"v":1,"conta":{"refresh_token":"t","aparelho_id":"d"}})", true, R"({"v":1,"conta":null})"},
      {R"({"v":1,"conta":{"refresh_token":""}})", false, R"({"v":1,"conta":null})"},
      {R"({"v":1,"conta":"x"})", false, R"({"v":1,"conta":null})"},
      {R"({"v":1, "conta":null})", false, R"({"v":1, "conta":null})"},
      {R"({"v":1})", false, R"({"v":1})"},
      {R"({"v":2,"conta":{"refresh_token":"t"}})", false, R"({"v":2,"conta":{"refresh_token":"t"}})"},
  };
  for (const auto& c : cases) {
    TempDir d;
    d.write("ponte.json", c.bridge);
    auto state = std::make_shared<FakeStoreState>();
    auto v = zuna::test::fake_vault(state);
    EXPECT_EQ(v->load(d.path()), c.imported) << c.bridge;
    EXPECT_EQ(d.read("ponte.json"), c.after) << c.bridge;
    EXPECT_EQ(state->entries.contains("conta"), c.imported) << c.bridge;
  }
  // The store refuses: imported for this run, and still no token left in the bridge.
  TempDir d;
  d.write("ponte.json", R"({"v":1,"conta":{"refresh_token":"t"}})");
  auto state = std::make_shared<FakeStoreState>();
  state->available = false;
  auto v = zuna::test::fake_vault(state);
  EXPECT_TRUE(v->load(d.path()));
  EXPECT_TRUE(v->read_entry().value().has_value());
  EXPECT_EQ(d.read("ponte.json"), R"({"v":1,"conta":null})");
}

namespace {

// A private session bus with gnome-keyring's Secret Service on it, for this process only.
class VaultSecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = zuna::test_support::missing_tools({"dbus-daemon", "dbus-send", "gnome-keyring-daemon"});
        !why.empty()) {
      ZUNA_SKIP_OR_FAIL_IN_CI(why);
    }
    bus_.emplace(root_ / "bus");
    auto why = bus_->start();
    ASSERT_EQ(why, "");
    // A login keyring needs a password to be made.
    why = bus_->start_service({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
                              "zuna-test");
    ASSERT_EQ(why, "");
    why = bus_->wait_for_name("org.freedesktop.secrets");
    ASSERT_EQ(why, "");
    bus_env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str());
    GError* err = nullptr;
    bus_conn_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    ASSERT_TRUE(bus_conn_) << "no connection to the private bus: " << (err ? err->message : "");
    // Killing the private bus at the end must not end this process.
    g_dbus_connection_set_exit_on_close(bus_conn_, FALSE);
  }

  void TearDown() override {
    secret_service_disconnect();
    if (bus_conn_) g_object_unref(bus_conn_);
    if (bus_) {
      bus_->stop();
      EXPECT_EQ(bus_->real_home_changes(), "") << "the test reached the real home folder";
    }
    bus_env_.reset();
  }

  TempDir root_;
  std::optional<zuna::test_support::PrivateBus> bus_;
  std::unique_ptr<ScopedEnv> bus_env_;
  GDBusConnection* bus_conn_ = nullptr;
};

}  // namespace

TEST_F(VaultSecretService, SaveReadAfterRestartAndDelete) {
  const std::string entry = zuna::vault::entry_name_for(root_.path().c_str());
  {
    Vault v(entry, Vault::Mode::secret_store, zuna::vault::libsecret_store());
    EXPECT_EQ(v.read_entry().value(), std::nullopt);  // no entry yet: no account
    ASSERT_TRUE(v.save({"tok", "dev"}));
  }
  {
    // A new vault object starts Unread and finds the record in the store.
    Vault v(entry, Vault::Mode::secret_store, zuna::vault::libsecret_store());
    EXPECT_EQ(v.read_entry().value(), (Refresh{"tok", "dev"}));
    v.erase();
    EXPECT_EQ(v.read_entry().value(), std::nullopt);
  }
  {
    Vault v(entry, Vault::Mode::secret_store, zuna::vault::libsecret_store());
    EXPECT_EQ(v.read_entry().value(), std::nullopt);
    EXPECT_TRUE(v.save({"tok2", std::nullopt}));
  }
  // The stored secret is the compact record text, found by service and user.
  auto raw = zuna::vault::libsecret_store()->read(entry);
  ASSERT_TRUE(raw) << raw.error().message;
  EXPECT_EQ(*raw, R"({"refresh_token":"tok2"})");

  // The identity secret moves out of me.json into the same store.
  Vault v(entry, Vault::Mode::secret_store, zuna::vault::libsecret_store());
  root_.write("d/me.json", R"({"id":"id-1","name":"n","secret":"abc"})");
  auto me = zuna::Me::load(root_ / "d", &v);
  ASSERT_TRUE(me);
  EXPECT_EQ(root_.read("d/me.json").find("secret"), std::string::npos);
  EXPECT_EQ(zuna::Me::load(root_ / "d", &v)->secret, "abc");
  EXPECT_EQ(v.read_identity_secret("id-1").value(), "abc");
  v.clear_identity_secret("id-1");
  EXPECT_EQ(v.read_identity_secret("id-1").value(), "");
  v.erase();
}

TEST(VaultNoBus, UnreachableStoreFailsWithoutLosingTheRecord) {
  TempDir d;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (d / "none").string()).c_str());
  ScopedEnv display("DISPLAY", nullptr);
  Vault v("conta-test", Vault::Mode::secret_store, zuna::vault::libsecret_store());
  EXPECT_FALSE(v.read_entry());  // an error, not "no account"
  EXPECT_FALSE(v.save({"t", std::nullopt}));
  EXPECT_EQ(v.read_entry().value(), (Refresh{"t", std::nullopt}));  // kept for this run
  EXPECT_FALSE(v.store_identity_secret("a", "s"));
}
