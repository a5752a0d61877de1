// The vault: the account's refresh record (`Refresh`) in the desktop secret store (Secret
// Service, through libsecret), behind a process-wide cache, with a memory-only mode
// (ZUNA_VAULT=memory). It also holds the local identity's secret, under the user
// "identidade-<identity id>" of the same service.
//
// Entries are found by the attributes service = "ai.melvaro.zuna" and user = the entry name.
// Every call but `from_env` may block on D-Bus: run them on the blocking pool, never on the UI
// thread.
//
// Decision: a read that fails for any reason other than "no such entry" (the keyring is locked,
// the daemon is absent) is an error, never "no account", so a caller can tell a missing
// sign-in from an unreachable one and does not throw the stored sign-in away.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {

struct Refresh {
  std::string refresh_token;
  std::optional<std::string> aparelho_id;
  bool operator==(const Refresh&) const = default;
  static const json::Spec<Refresh>& json_spec();
  // Leading white space, then the JSON object (a repeated key fails).
  static json::Result<Refresh> from_json(std::string_view text);
  // Compact; `aparelho_id` only when present.
  std::string to_json() const;
};

namespace vault {

inline constexpr std::string_view kService = "ai.melvaro.zuna";
inline constexpr std::string_view kLogTarget = "zuna_core::vault";

enum class Failure { no_entry, failed };
struct StoreError {
  Failure kind;
  std::string message;
};

// One secret per user name within the service.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::expected<std::string, StoreError> read(const std::string& user) = 0;
  virtual std::expected<void, std::string> write(const std::string& user, std::string_view secret) = 0;
  virtual std::expected<void, StoreError> erase(const std::string& user) = 0;
};

// The Secret Service of the session bus.
std::unique_ptr<SecretStore> libsecret_store();

// "conta" when ZUNA_DATA_DIR is unset, else "conta-" and the 64-bit FNV-1a of its value as 16
// lowercase hex digits.
std::string entry_name_for(const char* data_dir_env);

std::string identity_user(std::string_view identity_id);

}  // namespace vault

class Vault {
 public:
  enum class Mode { secret_store, memory };

  // ZUNA_DATA_DIR picks the entry name; ZUNA_VAULT exactly "memory" picks memory mode.
  static std::shared_ptr<Vault> from_env();
  Vault(std::string entry_name, Mode mode, std::unique_ptr<vault::SecretStore> store);

  // Imports the account of the bridge file into the vault and clears it from the bridge;
  // true when an account was imported.
  bool load(const std::filesystem::path& data_dir);
  // The stored record, none when there is no account, an error when the store did not answer.
  std::expected<std::optional<Refresh>, std::string> read_entry();
  // True when stored in the secret store (or in memory mode); false when the store refused it
  // (the record then lives in the cache for this run).
  bool save(const Refresh& r);
  // Forgets the account, in the cache and in the store.
  void erase();

  // The identity's secret: "" is no entry; an error when the store did not answer.
  std::expected<std::string, vault::StoreError> read_identity_secret(std::string_view identity_id);
  // True only once the secret store holds it (never in memory mode).
  bool store_identity_secret(std::string_view identity_id, std::string_view secret);
  void clear_identity_secret(std::string_view identity_id);

  const std::string& entry_name() const { return entry_; }
  Mode mode() const { return mode_; }

 private:
  enum class Cache { Unread, Empty, Holding };
  std::string entry_;
  Mode mode_;
  std::unique_ptr<vault::SecretStore> store_;
  std::mutex mu_;
  Cache cache_ = Cache::Unread;
  Refresh held_;
};

}  // namespace zuna
