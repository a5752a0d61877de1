/*
 * Keeps the account's refresh record behind one cache and one lock, and reaches libsecret through
 * a small store interface. The record travels as compact JSON: save puts it in the cache and then
 * in the store, read_entry answers from the cache once that is settled, and erase empties both. An
 * account in the bridge file comes in through load, which uses save. Identity secrets go straight
 * to the store, past both cache and lock. In memory mode no path calls the store.
 */
#include "zuna-core/src/vault.hpp"

#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/persist_import.hpp"
#include "zuna-core/src/ponte.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace zuna {

const json::Spec<Refresh>& Refresh::json_spec() {
  static const json::Field<Refresh> f[] = {
      json::field<&Refresh::refresh_token>("refresh_token", json::Key::required),
      json::field<&Refresh::aparelho_id>("aparelho_id", json::Key::optional),
  };
  static const json::Spec<Refresh> s{"Refresh", f};
  return s;
}

json::Result<Refresh> Refresh::from_json(std::string_view text) {
  return json::read_record_text<Refresh>(text);
}

std::string Refresh::to_json() const {
  json::Writer w;
  w.begin_object().key("refresh_token").string(refresh_token);
  if (aparelho_id) w.key("aparelho_id").string(*aparelho_id);
  return w.end_object().take();
}

namespace vault {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema x;
    // Zeroing the struct leaves the attribute after the last one with a null name, which is where
    // libsecret stops reading.
    std::memset(&x, 0, sizeof x);
    x.name = "ai.melvaro.zuna";
    // With this flag a lookup goes by the service and user attributes alone, whatever schema name
    // an entry was stored under.
    x.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    x.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    x.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return x;
  }();
  return &s;
}

// Takes ownership of err: the message is copied before the free, and the caller must not use err
// afterwards. Null gives the generic text.
std::string take_error(GError* err) {
  std::string m = err && err->message ? err->message : "erro desconhecido";
  if (err) g_error_free(err);
  return m;
}

class LibsecretStore final : public SecretStore {
 public:
  std::expected<std::string, StoreError> read(const std::string& user) override {
    GError* err = nullptr;
    // The attribute pairs are variadic and end at the last nullptr. A null result without an error
    // means that no entry matched.
    gchar* pw = secret_password_lookup_sync(schema(), nullptr, &err, "service", kService.data(),
                                            "user", user.c_str(), nullptr);
    if (err) return std::unexpected(StoreError{Failure::failed, take_error(err)});
    if (!pw) return std::unexpected(StoreError{Failure::no_entry, "sem entrada"});
    // Copied first, because the buffer is libsecret's and must go back through
    // secret_password_free.
    std::string s(pw);
    secret_password_free(pw);
    return s;
  }

  std::expected<void, std::string> write(const std::string& user, std::string_view secret) override {
    GError* err = nullptr;
    std::string label = fmt::format("Tavro Zuna ({})", user);
    std::string value(secret);
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                             value.c_str(), nullptr, &err, "service",
                                             kService.data(), "user", user.c_str(), nullptr);
    if (err) return std::unexpected(take_error(err));
    if (!ok) return std::unexpected(std::string("recusado"));
    return {};
  }

  std::expected<void, StoreError> erase(const std::string& user) override {
    GError* err = nullptr;
    // FALSE without an error means nothing was there to remove, so it becomes no_entry and not
    // failed.
    gboolean removed = secret_password_clear_sync(schema(), nullptr, &err, "service",
                                                  kService.data(), "user", user.c_str(), nullptr);
    if (err) return std::unexpected(StoreError{Failure::failed, take_error(err)});
    if (!removed) return std::unexpected(StoreError{Failure::no_entry, "sem entrada"});
    return {};
  }
};

}  // namespace

std::unique_ptr<SecretStore> libsecret_store() { return std::make_unique<LibsecretStore>(); }

std::string entry_name_for(const char* data_dir_env) {
  if (!data_dir_env) return "conta";
  // The value as UTF-8 text, invalid sequences replaced by U+FFFD, then hashed.
  std::string_view raw(data_dir_env);
  std::string text;
  for (size_t i = 0; i < raw.size();) {
    auto c = static_cast<unsigned char>(raw[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so 2 bytes. A stray continuation byte such
    // as 0x80 gives 0 and is replaced.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= raw.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(raw[i + k]) >> 6) == 2;
    if (ok && len > 1) {
      uint32_t cp = c & (0x7f >> len);
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(raw[i + k]) & 0x3f);
      // Refuses overlong forms, surrogates and values past U+10FFFF. C3 A9 gives (3 << 6) | 0x29 =
      // 0xE9 and passes; C0 80 gives 0, below the 0x80 floor for 2 bytes.
      ok = cp >= (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u) && cp <= 0x10ffff &&
           !(cp >= 0xd800 && cp <= 0xdfff);
    }
    if (ok) {
      text.append(raw.substr(i, len));
      i += len;
    } else {
      text += "\xef\xbf\xbd";
      // Moves on by one byte only, so the rest of a broken sequence is examined anew: C0 80
      // becomes two U+FFFD.
      ++i;
    }
  }
  // The hash has to stay as it is, since a different name for the same folder would no longer find
  // the stored account.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return fmt::format("conta-{:016x}", h);
}

std::string identity_user(std::string_view identity_id) { return fmt::format("identidade-{}", identity_id); }

}  // namespace vault

std::shared_ptr<Vault> Vault::from_env() {
  const char* dir = std::getenv("ZUNA_DATA_DIR");
  const char* mode = std::getenv("ZUNA_VAULT");
  // An unset variable or any other word picks the secret store, and only then is a libsecret store
  // made.
  Mode m = mode && std::string_view(mode) == "memory" ? Mode::memory : Mode::secret_store;
  return std::make_shared<Vault>(vault::entry_name_for(dir), m,
                                 m == Mode::memory ? nullptr : vault::libsecret_store());
}

Vault::Vault(std::string entry_name, Mode mode, std::unique_ptr<vault::SecretStore> store)
    : entry_(std::move(entry_name)), mode_(mode), store_(std::move(store)) {
  // Without a store the mode is forced to memory, so the other methods may use store_ once they
  // have ruled that mode out.
  if (!store_) mode_ = Mode::memory;
}

// Saving comes before clearing, so the account is in the vault's cache before it leaves the
// bridge. A malformed record or an empty token is cleared from the bridge too, while a missing or
// null conta leaves the bridge as it is.
bool Vault::load(const std::filesystem::path& data_dir) {
  (void)persist::ensure_data_dir(data_dir);
  auto bridge = ponte::load(data_dir);
  if (!bridge) return false;
  const json::Value* conta = json::find(*bridge, "conta");
  static const json::Value null;
  auto rec = json::read_record<Refresh>(conta ? *conta : null);
  if (!rec) {
    if (conta && !conta->is_null()) persist::clear_bridge_account(data_dir);
    return false;
  }
  if (rec->refresh_token.empty()) {
    persist::clear_bridge_account(data_dir);
    return false;
  }
  save(*rec);
  persist::clear_bridge_account(data_dir);
  log::info(vault::kLogTarget, "conta trazida do app Electron (ponte)");
  return true;
}

std::expected<std::optional<Refresh>, std::string> Vault::read_entry() {
  std::lock_guard lock(mu_);
  if (cache_ == Cache::Empty) return std::optional<Refresh>{};
  if (cache_ == Cache::Holding) return std::optional<Refresh>(held_);
  if (mode_ == Mode::memory) {
    cache_ = Cache::Empty;
    return std::optional<Refresh>{};
  }
  auto secret = store_->read(entry_);
  if (!secret) {
    if (secret.error().kind == vault::Failure::no_entry) {
      cache_ = Cache::Empty;
      return std::optional<Refresh>{};
    }
    // The cache stays Unread on this path, so the next call asks the store again, for example
    // after the keyring was unlocked.
    log::warn_fields(vault::kLogTarget, "cofre do sistema não leu o token",
                     {{"error", secret.error().message}});
    return std::unexpected(secret.error().message);
  }
  auto rec = Refresh::from_json(*secret);
  if (!rec) {
    // Text that doesn't parse counts as no account from now on; the stored entry itself is not
    // removed here.
    cache_ = Cache::Empty;
    return std::optional<Refresh>{};
  }
  cache_ = Cache::Holding;
  held_ = *rec;
  return std::optional<Refresh>(std::move(*rec));
}

// Save and erase hold the lock across the keyring call: otherwise a sign-out's erase can reach
// the keyring before a racing save's write and leave the refresh token stored.
bool Vault::save(const Refresh& r) {
  std::lock_guard lock(mu_);
  // The cache takes the record before the store is asked, so it holds even when the write is
  // refused.
  cache_ = Cache::Holding;
  held_ = r;
  if (mode_ == Mode::memory) return true;
  auto ok = store_->write(entry_, r.to_json());
  if (!ok) {
    log::warn_fields(vault::kLogTarget, "cofre do sistema indisponível; a conta vale só nesta abertura",
                     {{"error", ok.error()}});
    return false;
  }
  return true;
}

void Vault::erase() {
  std::lock_guard lock(mu_);
  cache_ = Cache::Empty;
  held_ = Refresh{};
  if (mode_ == Mode::memory) return;
  (void)store_->erase(entry_);
}

std::expected<std::string, vault::StoreError> Vault::read_identity_secret(std::string_view identity_id) {
  if (mode_ == Mode::memory)
    return std::unexpected(vault::StoreError{vault::Failure::failed, "modo memória"});
  // Not cached, so each call goes to the store and may block.
  auto r = store_->read(vault::identity_user(identity_id));
  if (!r && r.error().kind == vault::Failure::no_entry) return std::string();
  return r;
}

bool Vault::store_identity_secret(std::string_view identity_id, std::string_view secret) {
  if (mode_ == Mode::memory) return false;
  return store_->write(vault::identity_user(identity_id), secret).has_value();
}

void Vault::clear_identity_secret(std::string_view identity_id) {
  if (mode_ == Mode::memory) return;
  (void)store_->erase(vault::identity_user(identity_id));
}

}  // namespace zuna
