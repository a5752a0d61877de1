// An in-process secret store whose availability a test can switch, for the paths a real
// keyring cannot be made to take on demand (locked, refusing writes).
#pragma once

#include "zuna-core/src/vault.hpp"

#include <map>
#include <memory>
#include <string>

namespace zuna::test {

// A map-backed secret store and a vault built over it share one state object, so a test that keeps
// its own pointer can change availability or inspect the entries while the vault is in use. Read,
// write and erase test the switch before they touch the map, so an unavailable store reports
// failure even for a user it has no entry for. Entries stay in place while it is off and can be
// read again once it is back on.
struct FakeStoreState {
  std::map<std::string, std::string> entries;
  bool available = true;
};

class FakeStore final : public vault::SecretStore {
 public:
  explicit FakeStore(std::shared_ptr<FakeStoreState> s) : s_(std::move(s)) {}
  std::expected<std::string, vault::StoreError> read(const std::string& user) override {
    if (!s_->available) return std::unexpected(vault::StoreError{vault::Failure::failed, "locked"});
    auto it = s_->entries.find(user);
    if (it == s_->entries.end()) return std::unexpected(vault::StoreError{vault::Failure::no_entry, ""});
    return it->second;
  }
  std::expected<void, std::string> write(const std::string& user, std::string_view secret) override {
    if (!s_->available) return std::unexpected(std::string("locked"));
    s_->entries[user] = std::string(secret);
    return {};
  }
  std::expected<void, vault::StoreError> erase(const std::string& user) override {
    if (!s_->available) return std::unexpected(vault::StoreError{vault::Failure::failed, "locked"});
    // The map's erase returns how many entries it removed, so zero means there was none.
    if (!s_->entries.erase(user)) return std::unexpected(vault::StoreError{vault::Failure::no_entry, ""});
    return {};
  }

 private:
  std::shared_ptr<FakeStoreState> s_;
};

inline std::unique_ptr<Vault> fake_vault(std::shared_ptr<FakeStoreState> s, std::string entry = "conta") {
  return std::make_unique<Vault>(std::move(entry), Vault::Mode::secret_store, std::make_unique<FakeStore>(s));
}

}  // namespace zuna::test
