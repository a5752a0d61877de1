#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/records/msg_list.hpp"

#include <array>
#include <cstdint>
#include <type_traits>

namespace zuna {

namespace records {

namespace {
// The reactions read into their place (as store::reactions_from_json), for the same reason as text_field;
// over a message's older reactions, their strings and lists keep their room.
json::Status read_reactions_into(Msg& m, const Value& v) {
  size_t used = 0;
  if (const auto* o = v.if_object())
    for (const auto& kv : *o) {
      const auto* list = kv.value().if_array();
      if (!list) continue;
      size_t n = 0;
      for (const auto& e : *list) n += e.is_string();
      if (n == 0) continue;
      if (used == m.reactions.size()) m.reactions.emplace_back();
      auto& [key, ids] = m.reactions[used++];
      key.assign(kv.key().data(), kv.key().size());
      ids.resize(n);
      size_t i = 0;
      for (const auto& e : *list)
        if (const auto* id = e.if_string()) ids[i++].assign(id->data(), id->size());
    }
  m.reactions.erase(m.reactions.begin() + static_cast<std::ptrdiff_t>(used), m.reactions.end());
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
              // A member with room of its own (a message read over an older one) is assigned,
              // keeping the room; an empty one is built, which is cheaper than assigning.
              if constexpr (std::is_same_v<T, std::string>) {
                if ((m.*M).empty()) m.*M = std::string(s->data(), s->size());
                else (m.*M).assign(s->data(), s->size());
              } else {
                if (m.*M) (m.*M)->assign(s->data(), s->size());
                else (m.*M).emplace(s->data(), s->size());
              }
              return {};
            }
            return json::field<M>({}, Key::defaulted).read(m, v);
          }};
}

// A member back to a fresh message's value, keeping the room of a plain string or list.
template <auto M>
void to_default(Msg& m) {
  static const Msg fresh;
  if constexpr (requires { (m.*M).clear(); }) (m.*M).clear();
  else m.*M = fresh.*M;
}

// One key of a message: its reader, and what a message read over an older one does with the
// member when the key is absent or null.
struct MsgKey {
  json::Field<Msg> field;
  void (*unset)(Msg&);
};

template <auto M>
MsgKey key(json::Field<Msg> f) {
  return {f, &to_default<M>};
}

constexpr size_t kMsgKeys = 17;  // a key's bit in `read_msg_object`'s set: at most 32
static_assert(kMsgKeys <= 32);

// In a function, so the table exists before any other file's start-up code reads a message.
const std::array<MsgKey, kMsgKeys>& msg_keys() {
  static const auto keys = std::to_array<MsgKey>({
    key<&Msg::id>(text_field<&Msg::id>("id", Key::defaulted)),
    key<&Msg::author>(text_field<&Msg::author>("author", Key::defaulted)),
    key<&Msg::text>(text_field<&Msg::text>("text", Key::null_default)),
    key<&Msg::at>(json::field<&Msg::at>("at", Key::defaulted)),
    key<&Msg::reactions>({"reactions", Key::defaulted, read_reactions_into}),
    key<&Msg::image>(text_field<&Msg::image>("image", Key::optional)),
    key<&Msg::replyTo>(text_field<&Msg::replyTo>("replyTo", Key::optional)),
    key<&Msg::mentions>(json::field<&Msg::mentions>("mentions", Key::null_default)),
    key<&Msg::ping>(text_field<&Msg::ping>("ping", Key::optional)),
    key<&Msg::name>(text_field<&Msg::name>("name", Key::optional)),
    key<&Msg::photo>(text_field<&Msg::photo>("photo", Key::optional)),
    key<&Msg::file>(json::field<&Msg::file>("file", Key::optional)),
    key<&Msg::bot>(json::field<&Msg::bot>("bot", Key::defaulted)),
    key<&Msg::via>(text_field<&Msg::via>("via", Key::optional)),
    key<&Msg::images>(json::field<&Msg::images>("images", Key::null_default)),
    key<&Msg::sys>(text_field<&Msg::sys>("sys", Key::optional)),
    key<&Msg::tpl>(text_field<&Msg::tpl>("tpl", Key::optional)),
  });  // a count that does not match fails to bind to the return type
  return keys;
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
  static const auto f = [] {
    std::array<json::Field<Msg>, kMsgKeys> out{};
    for (size_t i = 0; i < kMsgKeys; ++i) out[i] = msg_keys()[i].field;
    return out;
  }();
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
// by their first byte: a message has a dozen keys, and a snapshot thousands of messages. `m`
// may hold an older message (`over`): every member no key sets goes back to its default.
json::Status read_msg_object(Msg& m, const json::Spec<Msg>& spec, const boost::json::object& o,
                             bool over) {
  static const auto by_first = [&spec] {
    std::array<std::vector<uint8_t>, 256> t;
    for (size_t i = 0; i < spec.fields.size(); ++i) t[uint8_t(spec.fields[i].key[0])].push_back(uint8_t(i));
    return t;
  }();
  uint32_t set = 0;
  size_t at = 0;
  for (const auto& kv : o) {
    const std::string_view k = kv.key();
    if (!k.empty())
      for (uint8_t i : by_first[uint8_t(k[0])]) {
        if (!same_key(spec.fields[i].key, k)) continue;
        if (auto r = json::detail::read_field(m, spec.fields[i], kv.value(), at); !r)
          return std::unexpected(std::move(r.error().error));
        // A null the key kind allows sets nothing.
        if (!kv.value().is_null()) set |= uint32_t{1} << i;
        break;
      }
    ++at;
  }
  if (!over) return {};
  const auto& keys = msg_keys();
  for (size_t i = 0; i < kMsgKeys; ++i)
    if (!(set >> i & 1)) keys[i].unset(m);
  m.pending = m.failed = m.uploading = false;
  m.upload_progress = 0;
  m.local_path.reset();
  return {};
}

}  // namespace

// As read_list_skipping, with each message read into its place in the list.
Result<std::vector<Msg>> Msg::read_list(const Value& v) {
  std::vector<Msg> out;
  if (!read_list_over(out, v)) return std::unexpected(json::invalid_type(v, "a sequence"));
  return out;
}

bool read_list_over(std::vector<Msg>& out, const Value& v) {
  const auto& spec = Msg::json_spec();
  const auto* list = v.if_array();
  if (!list) {
    out.clear();
    note_failure(spec.name, json::invalid_type(v, "a sequence"));
    return false;
  }
  // The local file of a file message I sent is this computer's, never the wire's: it follows
  // the message by id into the page read over it.
  std::vector<std::pair<std::string, std::string>> local_paths;
  for (auto& m : out)
    if (m.file && m.local_path && !m.local_path->empty()) local_paths.emplace_back(m.id, std::move(*m.local_path));
  out.reserve(list->size());
  // Messages are read over the ones already there, whose strings keep their room: freeing a
  // snapshot's worth of messages and allocating them again was most of the time it took.
  size_t n = 0;
  for (const auto& e : *list) {
    if (const auto* o = e.if_object()) {
      const bool over = n < out.size();
      Msg& slot = over ? out[n] : out.emplace_back();
      if (auto r = read_msg_object(slot, spec, *o, over); !r) note_failure(spec.name, r.error());
      else ++n;
    } else if (auto r = json::read_record<Msg>(e)) {
      if (n < out.size()) out[n] = std::move(*r);
      else out.push_back(std::move(*r));
      ++n;
    } else {
      note_failure(spec.name, r.error());
    }
  }
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(n), out.end());
  for (auto& [id, path] : local_paths)
    for (auto& m : out)
      if (m.id == id) {
        if (m.file && !m.local_path) m.local_path = std::move(path);
        break;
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
