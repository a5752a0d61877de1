#include "zuna-core/src/records/chat.hpp"

namespace zuna {

namespace store {
std::vector<std::pair<std::string, std::vector<std::string>>> ordered_map_from(const json::Value& v) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  if (!v.is_object()) return out;
  for (const auto& kv : v.get_object()) {
    if (!kv.value().is_array()) continue;
    std::vector<std::string> ids;
    for (const auto& e : kv.value().get_array())
      if (e.is_string()) ids.emplace_back(e.get_string());
    if (!ids.empty()) out.emplace_back(std::string(kv.key()), std::move(ids));
  }
  return out;
}
}  // namespace store

namespace records {

namespace {
Result<Reactions> reactions_rule(const Value& v) { return store::ordered_map_from(v); }
}  // namespace

const json::Spec<MsgImage>& MsgImage::json_spec() {
  static const json::Field<MsgImage> f[] = {
      json::field<&MsgImage::url>("url", Key::defaulted),
      json::field<&MsgImage::alt>("alt", Key::optional),
  };
  static const json::Spec<MsgImage> s{"MsgImage", f};
  return s;
}

const json::Spec<FileInfo>& FileInfo::json_spec() {
  static const json::Field<FileInfo> f[] = {
      json::field<&FileInfo::id>("id", Key::optional),
      json::field<&FileInfo::name>("name", Key::defaulted),
      json::field<&FileInfo::size>("size", Key::defaulted),
      json::field<&FileInfo::type>("type", Key::defaulted),
      json::field<&FileInfo::url>("url", Key::optional),
  };
  static const json::Spec<FileInfo> s{"FileInfo", f};
  return s;
}

Result<FileInfo> FileInfo::from_value(const Value& v) { return read_logged<FileInfo>(v); }

std::vector<FileInfo> FileInfo::read_list_lenient(const Value& v) {
  auto r = read_list_skipping<FileInfo>(v);
  return r ? std::move(*r) : std::vector<FileInfo>{};
}

const json::Spec<Msg>& Msg::json_spec() {
  static const json::Field<Msg> f[] = {
      json::field<&Msg::id>("id", Key::defaulted),
      json::field<&Msg::author>("author", Key::defaulted),
      json::field<&Msg::text>("text", Key::null_default),
      json::field<&Msg::at>("at", Key::defaulted),
      json::field_with<&Msg::reactions, reactions_rule>("reactions", Key::defaulted),
      json::field<&Msg::image>("image", Key::optional),
      json::field<&Msg::replyTo>("replyTo", Key::optional),
      json::field<&Msg::mentions>("mentions", Key::null_default),
      json::field<&Msg::ping>("ping", Key::optional),
      json::field<&Msg::name>("name", Key::optional),
      json::field<&Msg::photo>("photo", Key::optional),
      json::field<&Msg::file>("file", Key::optional),
      json::field<&Msg::bot>("bot", Key::defaulted),
      json::field<&Msg::via>("via", Key::optional),
      json::field<&Msg::images>("images", Key::null_default),
      json::field<&Msg::sys>("sys", Key::optional),
      json::field<&Msg::tpl>("tpl", Key::optional),
  };
  static const json::Spec<Msg> s{"Msg", f};
  return s;
}

Result<Msg> Msg::from_value(const Value& v) { return read_logged<Msg>(v); }

Result<std::vector<Msg>> Msg::read_list(const Value& v) { return read_list_skipping<Msg>(v); }

Result<std::vector<MsgImage>> read_images(const Value& v) {
  auto r = json::Decode<std::vector<MsgImage>>::read(v);
  if (!r) note_failure("MsgImage", r.error());
  return r;
}

}  // namespace records
}  // namespace zuna
