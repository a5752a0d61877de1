// What the client opens from a code-editor link, the directory replies that answer one, and
// the explore page's filter.
#include <boost/json/object.hpp>

#include <unicode/utf8.h>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
// The limit counts code points, not bytes.
constexpr int32_t kQueryChars = 40;

// The first `n` characters of a UTF-8 text.
std::string first_chars(std::string_view s, int32_t n) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(s.size());
  // The macro moves i past one whole code point, so the cut never splits a character: "ação" with
  // n = 2 moves i to 1 and then 3, giving the three bytes of "aç".
  for (int32_t k = 0; k < n && i < len; ++k) U8_FWD_1(reinterpret_cast<const uint8_t*>(s.data()), i, len);
  return std::string(s.substr(0, static_cast<size_t>(i)));
}
}  // namespace

void Store::code_link_open(std::string_view kind, std::string_view target) {
  if (kind == "u") {
    // The "@" keeps a user name apart from a community id, so a directory reply for "ana" does not
    // match a pending "@ana".
    pending_link_target = "@" + std::string(target);
    boost::json::object m;
    m["t"] = "profile:get";
    m["username"] = target;
    send_value(m);
  } else if (kind == "project") {
    view_request = store::ViewRequest{"project", std::string(target)};
  } else if (kind == "community") {
    // These targets are entered at once. Any other is remembered and looked up, and
    // on_directory_frame finishes the opening when the reply names the same id.
    if (community(target) || target == "builders" || target == "tavro") {
      enter_community(target);
      return;
    }
    pending_link_target = std::string(target);
    boost::json::object m;
    m["t"] = "directory";
    m["id"] = target;
    send_value(m);
  }
}

bool Store::on_directory_frame(std::string_view t, const boost::json::value& frame) {
  if (on_join_request_frame(t, frame)) return true;
  if (t != "directory") return false;
  auto id = fr::str(frame, "id");
  if (!id || id->empty()) return false;
  for (auto& r : records::RelayCommunity::read_items(fr::field(frame, "communities"))) {
    // An older entry with the same id is removed first, so a repeated reply replaces the community
    // and moves it to the end.
    std::erase_if(frames.directory, [&](const auto& c) { return c.id == r.id; });
    // The requested mark comes from the local join requests, whatever the frame said.
    r.requested = frames.join_requests.contains(r.id);
    frames.directory.push_back(std::move(r));
  }
  // Only the reply to the latest link opens a page; replies for other ids just update the
  // directory.
  if (pending_link_target == *id) {
    pending_link_target.reset();
    view_request = store::ViewRequest{"community", std::string(*id)};
  }
  return true;
}

// An absent outer optional leaves that filter as it is; a present one holding nullopt clears it.
void Store::set_explore_filter(std::optional<std::string_view> query, std::optional<std::optional<std::string>> topic,
                               std::optional<std::optional<std::string>> country) {
  auto& f = frames;
  const std::string q0 = f.directory_q;
  const auto t0 = f.directory_topic, c0 = f.directory_country;
  if (query) f.directory_q = first_chars(texts::to_lower(texts::trim_white_space(*query)), kQueryChars);
  if (topic) f.directory_topic = *topic;
  if (country) f.directory_country = *country;
  // The comparison uses the normalised query, so " Rust " after "rust" starts no new search.
  if (f.directory_q != q0 || f.directory_topic != t0 || f.directory_country != c0) search_directory();
}

}  // namespace zuna
