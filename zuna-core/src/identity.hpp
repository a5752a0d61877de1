// The local identity (`Me`) and its file, me.json in the data directory.
//
// The identity's secret lives in the secret store (the vault, user "identidade-<id>"), not in
// me.json. A me.json that still holds a `secret` is read once, the secret is moved into the
// store, and the file is rewritten without it. Only while no secret store answers (none given,
// memory mode, locked or absent keyring) is the secret kept in me.json (mode 0600), with one
// warning per run; it moves into the store at the first load or save that reaches one. A secret
// is never dropped before the store holds it.
//
// An unreadable me.json is kept as me.json.bad, with a warning, before anything can replace it.
//
// The secret store's entry is never written before it was read: an entry that holds another
// secret, or a store that does not answer the read, keeps its entry, and our secret stays in
// me.json. (A secret made while the store was away must not replace the original.) With no
// secret store at all (none given, memory mode) the file is the whole truth.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {

class Vault;

struct Me {
  std::string id;
  std::string name;
  std::optional<std::string> photo;
  std::string tone;
  std::optional<std::string> building;
  std::string secret;
  // False when the secret store could not be read at load: the empty `secret` then means
  // "unknown", and saving must not clear the stored one.
  bool secret_known = true;

  bool operator==(const Me&) const = default;
  static const json::Spec<Me>& json_spec();

  // Text reader (me.json, or an identity object found by the import).
  static json::Result<Me> from_json(std::string_view text);
  // Value reader with the same keys and rules (the bridge's `me`).
  static json::Result<Me> from_value(const json::Value& v);
  // 0..5 for "id", "name", "photo", "tone", "building", "secret"; -1 for any other key.
  static int field_id(std::string_view key);
  // The pretty written form; `secret` only when asked for.
  std::string to_json(bool with_secret = false) const;

  // None for a missing or unreadable file. `vault` may be null (no secret store). Blocks.
  static std::optional<Me> load(const std::filesystem::path& data_dir, Vault* vault);
  // me.json alone, without asking the secret store (UI thread). The secret is known when the
  // file holds one or when there is no secret store to hold it; else `secret_known` is false
  // until `read_secret` answers.
  static std::optional<Me> read_file(const std::filesystem::path& data_dir, const Vault* vault);
  // The secret store's answer for `me` as read_file gave it: a file secret moves into the
  // store (read first); an unanswered read leaves `known` false. Blocks.
  struct SecretRead {
    std::string secret;
    bool known = false;
  };
  // `rewrite_file` false: me.json has been written since `me` was read and stays as it is.
  static SecretRead read_secret(const std::filesystem::path& data_dir, const Me& me, Vault* vault,
                                bool rewrite_file = true);
  // Whether read_file's result still needs read_secret.
  static bool needs_secret_read(const Me& me, const Vault* vault);
  // A failed write is dropped; the store keeps the identity and the next save writes it again.
  // Blocks.
  static void save(const std::filesystem::path& data_dir, const Me& me, Vault* vault);
  // After the identity's id changed: the old id's entry goes once the new one holds the
  // secret (or the secret was given up on purpose). Blocks.
  static void forget_old_id(std::string_view old_id, const Me& me, Vault* vault);
};

}  // namespace zuna
