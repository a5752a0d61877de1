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

std::optional<Me> Me::load(const std::filesystem::path& data_dir, Vault* vault) {
  const auto path = data_dir / "me.json";
  auto text = files::read_all(path);
  if (!text) return std::nullopt;
  auto r = from_json(*text);
  if (!r) {
    files::keep_bad_copy(path, *text, r.error().message);
    return std::nullopt;
  }
  Me me = std::move(*r);
  if (!me.secret.empty()) {
    if (vault && vault->store_identity_secret(me.id, me.secret)) {
      write_file(data_dir, me, false);
    } else {
      warn_secret_in_file_once();
    }
    return me;
  }
  if (vault) {
    auto s = vault->read_identity_secret(me.id);
    if (s) {
      me.secret = std::move(*s);
    } else {
      me.secret_known = false;
    }
  }
  return me;
}

void Me::save(const std::filesystem::path& data_dir, const Me& me, Vault* vault) {
  if (!me.secret.empty()) {
    bool stored = vault && vault->store_identity_secret(me.id, me.secret);
    if (!stored) warn_secret_in_file_once();
    write_file(data_dir, me, !stored);
    return;
  }
  if (vault && me.secret_known) vault->clear_identity_secret(me.id);
  write_file(data_dir, me, false);
}

}  // namespace zuna
