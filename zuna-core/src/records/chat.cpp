#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/records/msg_list.hpp"

#include <array>
#include <cstdint>
#include <type_traits>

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
// The reactions read into their place (as ordered_map_from), for the same reason as text_field.
json::Status read_reactions_into(Msg& m, const Value& v) {
  m.reactions.clear();
  const auto* o = v.if_object();
  if (!o) return {};
  for (const auto& kv : *o) {
    const auto* list = kv.value().if_array();
    if (!list) continue;
    size_t n = 0;
    for (const auto& e : *list) n += e.is_string();
    if (n == 0) continue;
    auto& [key, ids] = m.reactions.emplace_back(std::string(kv.key()), std::vector<std::string>());
    ids.reserve(n);
    for (const auto& e : *list)
      if (const auto* id = e.if_string()) ids.emplace_back(id->data(), id->size());
  }
  return {};
}

// A text member read straight into place. A snapshot reads tens of thousands of them, and
// making each a Result and then moving it was a large part of reading a message. Any other
// value goes to the member type's own reader, which gives its error.
template <auto M>
json::Field<Msg> text_field(std::string_view key, Key kind) {
  using T = typename json::member_of<decltype(M)>::type;
  static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>);
  return {key, kind, +[](Msg& m, const Value& v) -> json::Status {
            if (const auto* s = v.if_string()) {
              // A fresh member is built, not assigned: assigning goes through the general
              // replace path for every string.
              if constexpr (std::is_same_v<T, std::string>) {
                if ((m.*M).empty()) m.*M = std::string(s->data(), s->size());
                else (m.*M).assign(s->data(), s->size());
              }
              else (m.*M).emplace(s->data(), s->size());
              return {};
            }
            return json::field<M>({}, Key::defaulted).read(m, v);
          }};
}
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
      text_field<&Msg::id>("id", Key::defaulted),
      text_field<&Msg::author>("author", Key::defaulted),
      text_field<&Msg::text>("text", Key::null_default),
      json::field<&Msg::at>("at", Key::defaulted),
      {"reactions", Key::defaulted, read_reactions_into},
      text_field<&Msg::image>("image", Key::optional),
      text_field<&Msg::replyTo>("replyTo", Key::optional),
      json::field<&Msg::mentions>("mentions", Key::null_default),
      text_field<&Msg::ping>("ping", Key::optional),
      text_field<&Msg::name>("name", Key::optional),
      text_field<&Msg::photo>("photo", Key::optional),
      json::field<&Msg::file>("file", Key::optional),
      json::field<&Msg::bot>("bot", Key::defaulted),
      text_field<&Msg::via>("via", Key::optional),
      json::field<&Msg::images>("images", Key::null_default),
      text_field<&Msg::sys>("sys", Key::optional),
      text_field<&Msg::tpl>("tpl", Key::optional),
  };
  static const json::Spec<Msg> s{"Msg", f};
  return s;
}

Result<Msg> Msg::from_value(const Value& v) { return read_logged<Msg>(v); }

namespace {

// Keys are a few bytes long: comparing them here saves a library call for each.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The object form of Msg's reader (it has no required keys and no `rest`), with the keys found
// by their first byte: a message has a dozen keys, and a snapshot thousands of messages.
json::Status read_msg_object(Msg& m, const json::Spec<Msg>& spec, const boost::json::object& o) {
  static const auto by_first = [&spec] {
    std::array<std::vector<uint8_t>, 256> t;
    for (size_t i = 0; i < spec.fields.size(); ++i) t[uint8_t(spec.fields[i].key[0])].push_back(uint8_t(i));
    return t;
  }();
  size_t at = 0;
  for (const auto& kv : o) {
    const std::string_view k = kv.key();
    if (!k.empty())
      for (uint8_t i : by_first[uint8_t(k[0])]) {
        if (!same_key(spec.fields[i].key, k)) continue;
        if (auto r = json::detail::read_field(m, spec.fields[i], kv.value(), at); !r)
          return std::unexpected(std::move(r.error().error));
        break;
      }
    ++at;
  }
  return {};
}

}  // namespace

// As read_list_skipping, with each message read into its place in the list.
Result<std::vector<Msg>> Msg::read_list(const Value& v) {
  const auto& spec = json_spec();
  if (!v.is_array()) {
    json::Error e = json::invalid_type(v, "a sequence");
    note_failure(spec.name, e);
    return std::unexpected(std::move(e));
  }
  std::vector<Msg> out;
  read_list_into(out, v);
  return out;
}

bool read_list_into(std::vector<Msg>& out, const Value& v) {
  const auto& spec = Msg::json_spec();
  const auto* list = v.if_array();
  if (!list) {
    note_failure(spec.name, json::invalid_type(v, "a sequence"));
    return false;
  }
  out.reserve(out.size() + list->size());
  for (const auto& e : *list) {
    if (const auto* o = e.if_object()) {
      if (auto r = read_msg_object(out.emplace_back(), spec, *o); !r) {
        out.pop_back();
        note_failure(spec.name, r.error());
      }
    } else if (auto r = json::read_record<Msg>(e)) {
      out.push_back(std::move(*r));
    } else {
      note_failure(spec.name, r.error());
    }
  }
  return true;
}

Result<std::vector<MsgImage>> read_images(const Value& v) {
  auto r = json::Decode<std::vector<MsgImage>>::read(v);
  if (!r) note_failure("MsgImage", r.error());
  return r;
}

}  // namespace records
}  // namespace zuna
