/*
 * Reads device entries and moderation notices through static field tables and the shared logging
 * readers. No key in these tables is required, so an object with few keys can still give a record.
 * Both list readers skip bad elements but differ in how they report a list that fails as a whole.
 */
#include "zuna-core/src/records/notices.hpp"

namespace zuna::records {

const json::Spec<Aparelho>& Aparelho::json_spec() {
  using C = Aparelho;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::nome>("nome", Key::defaulted),
      json::field<&C::visto_em>("visto_em", Key::optional),
      json::field<&C::sistema>("sistema", Key::optional),
      json::field<&C::atual>("atual", Key::defaulted),
  };
  static const json::Spec<C> s{"Aparelho", f};
  return s;
}
Result<Aparelho> Aparelho::from_value(const Value& v) { return read_logged<Aparelho>(v); }
// Passes a failure of the whole list on, so the caller can tell it from a list with no entries.
Result<std::vector<Aparelho>> Aparelho::read_list(const Value& v) { return read_list_skipping<Aparelho>(v); }

const json::Spec<NoticeTarget>& NoticeTarget::json_spec() {
  using C = NoticeTarget;
  // `label` has `Key::null_default`, a different mode from the `defaulted` of its neighbours; the
  // two are not interchangeable.
  static const json::Field<C> f[] = {
      json::field<&C::kind>("kind", Key::defaulted),
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::label>("label", Key::null_default),
  };
  static const json::Spec<C> s{"NoticeTarget", f};
  return s;
}
Result<NoticeTarget> NoticeTarget::from_value(const Value& v) { return read_logged<NoticeTarget>(v); }

const json::Spec<ModNotice>& ModNotice::json_spec() {
  using C = ModNotice;
  // `until` alone is optional, so its absence stays visible; `target` is read through the
  // `NoticeTarget` table.
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::reason>("reason", Key::defaulted),
      json::field<&C::target>("target", Key::defaulted),
      json::field<&C::action>("action", Key::defaulted),
      json::field<&C::created_at>("created_at", Key::defaulted),
      json::field<&C::appeal_until>("appeal_until", Key::defaulted),
      json::field<&C::until>("until", Key::optional),
  };
  static const json::Spec<C> s{"ModNotice", f};
  return s;
}
Result<ModNotice> ModNotice::from_value(const Value& v) { return read_logged<ModNotice>(v); }

// Unlike `Aparelho::read_list`, a failed list becomes an empty one, and a value that is not an
// array is not even logged.
std::vector<ModNotice> ModNotice::read_list(const Value& v) {
  if (!v.is_array()) return {};
  auto r = read_list_skipping<ModNotice>(v);
  return r ? std::move(*r) : std::vector<ModNotice>{};
}

}  // namespace zuna::records
