/*
 * Maps JSON replies about a profile onto records, each through a table that pairs a JSON key with
 * a member and a rule for a key that is absent or null. A `json_spec` builds its table on the
 * first call and hands out the same object from then on. The `from_value` functions run the
 * decoder and note a failure under the record's name before returning it, so the caller gets an
 * error that is already logged. Lists and optionals are decoded as one value, with no partial
 * result.
 */
#include "zuna-core/src/records/stats.hpp"

namespace zuna::records {

namespace {
// Hands the result back unchanged; the failure note is its only effect. `Pref`, a single record,
// goes through `read_logged` instead.
template <typename T>
Result<T> logged(Result<T> r, std::string_view name) {
  if (!r) note_failure(name, r.error());
  return r;
}
}  // namespace

const json::Spec<Pref>& Pref::json_spec() {
  using C = Pref;
  // The array is static like the spec, because the spec is built from it and a reference to the
  // spec leaves the function. `mostrar_github` is optional so that an unset choice stays distinct
  // from an explicit false.
  static const json::Field<C> f[] = {
      json::field<&C::aparecer_nos_rankings>("aparecer_nos_rankings", Key::defaulted),
      json::field<&C::mostrar_criacoes>("mostrar_criacoes", Key::defaulted),
      json::field<&C::mostrar_github>("mostrar_github", Key::optional),
      json::field<&C::nome_no_ranking>("nome_no_ranking", Key::optional),
      json::field<&C::foto_no_ranking>("foto_no_ranking", Key::optional),
      json::field<&C::pode_mudar>("pode_mudar", Key::defaulted),
  };
  static const json::Spec<C> s{"Pref", f};
  return s;
}
Result<Pref> Pref::from_value(const Value& v) { return read_logged<Pref>(v); }

const json::Spec<Repo>& Repo::json_spec() {
  using C = Repo;
  static const json::Field<C> f[] = {
      json::field<&C::nome>("nome", Key::null_default),
      json::field<&C::url>("url", Key::null_default),
      json::field<&C::descricao>("descricao", Key::null_default),
      json::field<&C::estrelas>("estrelas", Key::null_default),
      json::field<&C::linguagem>("linguagem", Key::optional),
      json::field<&C::imagem>("imagem", Key::optional),
      json::field<&C::fork>("fork", Key::defaulted),
  };
  static const json::Spec<C> s{"Repo", f};
  return s;
}
// Null gets no special handling here, unlike in `Creation::from_value`: it goes to the list
// decoder as it is.
Result<std::vector<Repo>> Repo::from_value(const Value& v) {
  return logged(json::Decode<std::vector<Repo>>::read(v), "Repo");
}

const json::Spec<Github>& Github::json_spec() {
  using C = Github;
  static const json::Field<C> f[] = {
      json::field<&C::login>("login", Key::null_default),
      json::field<&C::url>("url", Key::null_default),
      json::field<&C::avatar_url>("avatar_url", Key::optional),
      json::field<&C::repos>("repos", Key::null_default),
  };
  static const json::Spec<C> s{"Github", f};
  return s;
}
// The optional sits inside the result, so "no card" is a success and stays distinct from a failed
// read.
Result<std::optional<Github>> Github::from_value(const Value& v) {
  return logged(json::Decode<std::optional<Github>>::read(v), "Github");
}

const json::Spec<Linked>& Linked::json_spec() {
  using C = Linked;
  static const json::Field<C> f[] = {
      json::field<&C::login>("login", Key::null_default),
      json::field<&C::avatar_url>("avatar_url", Key::optional),
  };
  static const json::Spec<C> s{"Linked", f};
  return s;
}
Result<std::optional<Linked>> Linked::from_value(const Value& v) {
  return logged(json::Decode<std::optional<Linked>>::read(v), "Linked");
}

const json::Spec<Creation>& Creation::json_spec() {
  using C = Creation;
  static const json::Field<C> f[] = {
      json::field<&C::tipo>("tipo", Key::null_default),
      json::field<&C::id>("id", Key::null_default),
      json::field<&C::titulo>("titulo", Key::null_default),
      json::field<&C::url>("url", Key::null_default),
      json::field<&C::imagem>("imagem", Key::optional),
  };
  static const json::Spec<C> s{"Creation", f};
  return s;
}
Result<std::vector<Creation>> Creation::from_value(const Value& v) {
  // Returns ahead of the decoder, so a null list is not noted as a failure.
  if (v.is_null()) return std::vector<Creation>{};
  return logged(json::Decode<std::vector<Creation>>::read(v), "Creation");
}

}  // namespace zuna::records
