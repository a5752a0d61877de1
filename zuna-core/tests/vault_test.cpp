#include "zuna-core/src/vault.hpp"

#include "zuna-core/src/identity.hpp"
#include "zuna-core/tests/fake_store.hpp"
#include "zuna-core/tests/temp_dir.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cstring>
#include <thread>

extern char** environ;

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

// A store whose first write waits until the test lets it finish, so a sign-out can be made to
// race a save that is already inside the keyring call.
class SlowWriteStore final : public zuna::vault::SecretStore {
 public:
  std::map<std::string, std::string> entries;
  std::mutex mu;
  std::condition_variable cv;
  bool writing = false, release = false;

  std::expected<std::string, zuna::vault::StoreError> read(const std::string& user) override {
    std::lock_guard l(mu);
    auto it = entries.find(user);
    if (it == entries.end()) return std::unexpected(zuna::vault::StoreError{zuna::vault::Failure::no_entry, ""});
    return it->second;
  }
  std::expected<void, std::string> write(const std::string& user, std::string_view secret) override {
    std::unique_lock l(mu);
    writing = true;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(5), [&] { return release; });
    entries[user] = std::string(secret);
    return {};
  }
  std::expected<void, zuna::vault::StoreError> erase(const std::string& user) override {
    std::lock_guard l(mu);
    if (!entries.erase(user)) return std::unexpected(zuna::vault::StoreError{zuna::vault::Failure::no_entry, ""});
    return {};
  }
};

TEST(VaultRace, SignOutDuringASaveLeavesNoToken) {
  auto owned = std::make_unique<SlowWriteStore>();
  SlowWriteStore* store = owned.get();
  Vault v("conta", Vault::Mode::secret_store, std::move(owned));
  std::thread saver([&] { v.save({"t", std::nullopt}); });
  {
    std::unique_lock l(store->mu);
    ASSERT_TRUE(store->cv.wait_for(l, std::chrono::seconds(5), [&] { return store->writing; }));
  }
  std::thread signer_out([&] { v.erase(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the erase run if it can
  {
    std::lock_guard l(store->mu);
    store->release = true;
  }
  store->cv.notify_all();
  saver.join();
  signer_out.join();
  EXPECT_FALSE(store->entries.contains("conta"));
  EXPECT_EQ(v.read_entry().value(), std::nullopt);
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

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_env, int stdin_fd,
            int out_fd, int out_as) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&fa, out_fd, out_as);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    bool replaced = false;
    for (const auto& x : extra_env)
      replaced = replaced || kv.substr(0, kv.find('=') + 1) == x.substr(0, x.find('=') + 1);
    if (!replaced) env.emplace_back(kv);
  }
  for (const auto& x : extra_env) env.push_back(x);
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// A private session bus with gnome-keyring's Secret Service on it, for this process only.
class SecretServiceSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto run = root_ / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, {}, -1, p[1], 3);
    ::close(p[1]);
    if (bus_ < 0) {
      ::close(p[0]);
      GTEST_SKIP() << "dbus-daemon could not start";
    }
    std::string address;
    char c;
    while (::read(p[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(p[0]);
    if (address.empty()) GTEST_SKIP() << "dbus-daemon gave no address";
    bus_env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address.c_str());

    int in[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
                     {"HOME=" + root_.path().string(), "XDG_DATA_HOME=" + (root_ / "data").string(),
                      "XDG_RUNTIME_DIR=" + run.string()},
                     in[0], -1, -1);
    ::close(in[0]);
    ssize_t w = ::write(in[1], "zuna-test", 9);  // a login keyring needs a password to be made
    (void)w;
    ::close(in[1]);
    if (keyring_ < 0) GTEST_SKIP() << "gnome-keyring-daemon could not start";

    GError* err = nullptr;
    bus_conn_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus_conn_) {
      g_clear_error(&err);
      GTEST_SKIP() << "no session bus";
    }
    // Killing the private bus at the end must not end this process.
    g_dbus_connection_set_exit_on_close(bus_conn_, FALSE);
    for (int i = 0; i < 300 && !owned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!owned()) GTEST_SKIP() << "the Secret Service did not appear on the bus";
  }

  void TearDown() override {
    secret_service_disconnect();
    if (bus_conn_) g_object_unref(bus_conn_);
    stop(keyring_);
    stop(bus_);
    bus_env_.reset();
  }

  bool owned() {
    GError* err = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus_conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", "org.freedesktop.secrets"),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                                              nullptr, &err);
    if (!r) {
      g_clear_error(&err);
      return false;
    }
    gboolean has = FALSE;
    g_variant_get(r, "(b)", &has);
    g_variant_unref(r);
    return has;
  }

  TempDir root_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::unique_ptr<ScopedEnv> bus_env_;
  GDBusConnection* bus_conn_ = nullptr;
};

}  // namespace

TEST_F(SecretServiceSession, SaveReadAfterRestartAndDelete) {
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
