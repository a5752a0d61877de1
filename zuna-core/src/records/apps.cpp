/*
 * Reads directory apps and the user's own apps from JSON, along with the image metadata that both
 * carry. Each record's own keys come from its json_spec() table; for DirApp and MyApp, media_rest
 * takes further entries to AppMedia::read_entry, which finds the field with field_id and checks
 * the value with media_url or media_list. The value of quadros is kept raw at that point and
 * turned into a Framing only when frame() is called. The two list readers treat a bad item
 * differently: DirApp drops it, while MyApp gives up the list. The apps namespace at the end holds
 * two helpers that use none of these records.
 */
#include "zuna-core/src/records/apps.hpp"

#include "zuna-base/src/json/write.hpp"

namespace zuna {
namespace records {

namespace {

// The AppMedia keys describe null as "unit value".
json::Error media_type_error(const Value& v, std::string_view expected) {
  return json::invalid_type_text(v.is_null() ? "unit value" : json::describe(v), expected);
}

Result<std::optional<std::string>> media_url(const Value& v) {
  // Null is a successful reading of no URL, so read_entry clears the field instead of returning an
  // error. An empty string is different: it gives an optional that holds an empty text.
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return std::unexpected(media_type_error(v, "a string"));
  return std::optional<std::string>(std::string(v.get_string()));
}

Result<std::vector<std::string>> media_list(const Value& v) {
  // Null is refused here, unlike in media_url: it fails with "unit value" as the type found.
  if (!v.is_array()) return std::unexpected(media_type_error(v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& e : v.get_array()) {
    // One wrong element fails the whole list: ["a", null] gives an error, not a list holding just
    // "a".
    if (!e.is_string()) return std::unexpected(media_type_error(e, "a string"));
    out.emplace_back(e.get_string());
  }
  return out;
}

// Works for a record type with an AppMedia member called media, and has the form that the last
// argument of a Spec takes.
template <typename T>
json::Status media_rest(T& r, std::string_view key, const Value& v) {
  return AppMedia::read_entry(r.media, key, v);
}

}  // namespace

std::optional<AppMedia::FieldId> AppMedia::field_id(std::string_view key) {
  // Each case must equal the length of the keys under it, or they never match: "capa_url" has 8
  // characters, so it is compared only under case 8, and a 4-character key goes straight to the
  // default.
  switch (key.size()) {
    case 7:
      if (key == "do_dono") return FieldId::do_dono;
      if (key == "quadros") return FieldId::quadros;
      break;
    case 8:
      if (key == "capa_url") return FieldId::capa_url;
      break;
    case 9:
      if (key == "icone_url") return FieldId::icone_url;
      break;
    case 10:
      if (key == "previa_url") return FieldId::previa_url;
      break;
    default: break;
  }
  return std::nullopt;
}

json::Status AppMedia::read_entry(AppMedia& m, std::string_view key, const Value& v) {
  auto id = field_id(key);
  if (!id) return {};
  auto set_url = [&](std::optional<std::string>& dst) -> json::Status {
    auto r = media_url(v);
    if (!r) return std::unexpected(r.error());
    // Assigned only after a good reading, so a failed one leaves the old value in place.
    dst = std::move(*r);
    return {};
  };
  switch (*id) {
    case FieldId::icone_url: return set_url(m.icone_url);
    case FieldId::capa_url: return set_url(m.capa_url);
    case FieldId::previa_url: return set_url(m.previa_url);
    case FieldId::do_dono: {
      auto r = media_list(v);
      if (!r) return std::unexpected(r.error());
      m.do_dono = std::move(*r);
      return {};
    }
    // Any kind of value is accepted, so a malformed one does not fail here; it matters only once
    // frame() looks up a slot.
    case FieldId::quadros: m.quadros = v; return {};
  }
  return {};
}

Framing AppMedia::frame(std::string_view slot) const {
  const Value* f = json::find(quadros, slot);
  // A slot with no entry gets a default Framing, so callers need no separate test for it.
  return f ? Framing::from_json(*f) : Framing{};
}

const json::Spec<DirVersion>& DirVersion::json_spec() {
  static const json::Field<DirVersion> f[] = {json::field<&DirVersion::id>("id", Key::defaulted)};
  static const json::Spec<DirVersion> s{"DirVersion", f};
  return s;
}

const json::Spec<DirApp>& DirApp::json_spec() {
  using C = DirApp;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::nome>("nome", Key::defaulted),
      json::field<&C::descricao>("descricao", Key::defaulted),
      json::field<&C::autor_nome>("autor_nome", Key::defaulted),
      json::field<&C::idade_minima>("idade_minima", Key::defaulted),
      json::field<&C::max_participantes>("max_participantes", Key::defaulted),
      json::field<&C::versao>("versao", Key::defaulted),
  };
  // The rest reader is what fills media; without it the image keys, which are not in the table
  // above, would have no route into the record.
  static const json::Spec<C> s{"DirApp", f, false, media_rest<DirApp>};
  return s;
}

Result<std::vector<DirApp>> DirApp::from_value(const Value& v) { return read_list_skipping<DirApp>(v); }

const json::Spec<Flag>& Flag::json_spec() {
  using C = Flag;
  static const json::Field<C> f[] = {
      json::field<&C::codigo>("codigo", Key::defaulted),
      json::field<&C::trecho>("trecho", Key::optional),
      json::field<&C::nota>("nota", Key::optional),
  };
  static const json::Spec<C> s{"Flag", f};
  return s;
}

const json::Spec<Review>& Review::json_spec() {
  static const json::Field<Review> f[] = {json::field<&Review::flags>("flags", Key::defaulted)};
  static const json::Spec<Review> s{"Review", f};
  return s;
}

const json::Spec<MyVersion>& MyVersion::json_spec() {
  using C = MyVersion;
  // Since revisao is optional, a version with no review stays distinct from one whose review has
  // an empty flags list.
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::estado>("estado", Key::defaulted),
      json::field<&C::motivo_codigo>("motivo_codigo", Key::optional),
      json::field<&C::motivo>("motivo", Key::optional),
      json::field<&C::revisao>("revisao", Key::optional),
  };
  static const json::Spec<C> s{"MyVersion", f};
  return s;
}

const json::Spec<MyApp>& MyApp::json_spec() {
  using C = MyApp;
  static const json::Field<C> f[] = {
      json::field<&C::id>("id", Key::defaulted),
      json::field<&C::nome>("nome", Key::defaulted),
      json::field<&C::descricao>("descricao", Key::defaulted),
      json::field<&C::versao_publicada_id>("versao_publicada_id", Key::optional),
      json::field<&C::versoes>("versoes", Key::defaulted),
  };
  static const json::Spec<C> s{"MyApp", f, false, media_rest<MyApp>};
  return s;
}

Result<std::vector<MyApp>> MyApp::from_value(const Value& v) {
  auto r = json::Decode<std::vector<MyApp>>::read(v);
  // The failure is logged and also returned: with three items and the second one bad, the caller
  // gets the error and none of the other two.
  if (!r) note_failure("MyApp", r.error());
  return r;
}

}  // namespace records

namespace apps {

std::string storage_to_json(const json::Object& storage) { return json::to_compact(storage); }

// Both parts are needed: a "gone" code with failed false gives false.
bool code_is_gone(bool failed, std::string_view code) { return failed && code == "gone"; }

}  // namespace apps
}  // namespace zuna
