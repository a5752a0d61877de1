#include "zuna-core/src/identity.hpp"

#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/file_util.hpp"
#include "zuna-core/src/vault.hpp"

#include <atomic>

namespace zuna {

namespace {

constexpr std::string_view kTarget = "zuna_core::persist";

void warn_secret_in_file_once() {
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true))
    log::warn(kTarget, "cofre do sistema indisponível; o segredo da identidade fica em me.json");
}

void write_file(const std::filesystem::path& dir, const Me& me, bool with_secret) {
  (void)persist::write_atomic(dir / "me.json", me.to_json(with_secret));
}

}  // namespace

const json::Spec<Me>& Me::json_spec() {
  using json::Key;
  static const json::Field<Me> f[] = {
      json::field<&Me::id>("id", Key::required),
      json::field<&Me::name>("name", Key::required),
      json::field<&Me::photo>("photo", Key::optional),
      json::field<&Me::tone>("tone", Key::defaulted),
      json::field<&Me::building>("building", Key::optional),
      json::field<&Me::secret>("secret", Key::defaulted),
  };
  static const json::Spec<Me> s{"Me", f};
  return s;
}

json::Result<Me> Me::from_json(std::string_view text) { return json::read_record_text<Me>(text); }
json::Result<Me> Me::from_value(const json::Value& v) { return json::read_record<Me>(v); }
int Me::field_id(std::string_view key) { return json::field_index(json_spec(), key); }

std::string Me::to_json(bool with_secret) const {
  json::Writer w(json::Style::pretty);
  w.begin_object();
  w.key("id").string(id);
  w.key("name").string(name);
  if (photo) w.key("photo").string(*photo);
  w.key("tone").string(tone);
  if (building) w.key("building").string(*building);
  if (with_secret) w.key("secret").string(secret);
  w.end_object();
  return w.take();
}

namespace {

bool secret_store_of(const Vault* vault) { return vault && vault->mode() == Vault::Mode::secret_store; }

// Stores `secret` only where the entry was read first and is empty or already this secret.
// True when the store holds it afterwards.
bool store_after_read(Vault& vault, std::string_view id, std::string_view secret) {
  auto existing = vault.read_identity_secret(id);
  if (!existing) return false;
  if (*existing == secret) return true;
  if (!existing->empty()) {
    log::warn(kTarget, "o cofre guarda outro segredo para esta identidade; ele fica como está");
    return false;
  }
  return vault.store_identity_secret(id, secret);
}

}  // namespace

bool Me::needs_secret_read(const Me& me, const Vault* vault) {
  return secret_store_of(vault) && (!me.secret_known || !me.secret.empty());
}

std::optional<Me> Me::read_file(const std::filesystem::path& data_dir, const Vault* vault) {
  const auto path = data_dir / "me.json";
  auto text = files::read_all(path);
  if (!text) return std::nullopt;
  auto r = from_json(*text);
  if (!r) {
    files::keep_bad_copy(path, *text, r.error().message);
    return std::nullopt;
  }
  Me me = std::move(*r);
  me.secret_known = !me.secret.empty() || !secret_store_of(vault);
  if (!me.secret.empty() && !secret_store_of(vault)) warn_secret_in_file_once();
  return me;
}

Me::SecretRead Me::read_secret(const std::filesystem::path& data_dir, const Me& me, Vault* vault,
                               bool rewrite_file) {
  if (!secret_store_of(vault)) return {me.secret, true};
  if (!me.secret.empty()) {
    // A secret still in the file: the store's own entry, when it holds one, is the original.
    auto existing = vault->read_identity_secret(me.id);
    if (existing && !existing->empty() && *existing != me.secret) {
      log::warn(kTarget, "o cofre guarda outro segredo para esta identidade; ele fica como está");
      return {*existing, true};
    }
    if (existing && (*existing == me.secret || vault->store_identity_secret(me.id, me.secret))) {
      if (rewrite_file) write_file(data_dir, me, false);
    } else {
      warn_secret_in_file_once();
    }
    return {me.secret, true};
  }
  auto s = vault->read_identity_secret(me.id);
  if (!s) return {std::string(), false};
  return {std::move(*s), true};
}

std::optional<Me> Me::load(const std::filesystem::path& data_dir, Vault* vault) {
  auto me = read_file(data_dir, vault);
  if (!me || !needs_secret_read(*me, vault)) return me;
  SecretRead r = read_secret(data_dir, *me, vault);
  me->secret = std::move(r.secret);
  me->secret_known = r.known;
  return me;
}

void Me::save(const std::filesystem::path& data_dir, const Me& me, Vault* vault) {
  if (!me.secret.empty()) {
    const bool stored = secret_store_of(vault) && store_after_read(*vault, me.id, me.secret);
    if (!stored) warn_secret_in_file_once();
    write_file(data_dir, me, !stored);
    return;
  }
  if (secret_store_of(vault) && me.secret_known) vault->clear_identity_secret(me.id);
  write_file(data_dir, me, false);
}

void Me::forget_old_id(std::string_view old_id, const Me& me, Vault* vault) {
  if (!secret_store_of(vault) || old_id.empty() || old_id == me.id || !me.secret_known) return;
  if (!me.secret.empty()) {
    auto now_held = vault->read_identity_secret(me.id);
    if (!now_held || *now_held != me.secret) return;  // the secret would be lost with the entry
  }
  vault->clear_identity_secret(old_id);
}

}  // namespace zuna
