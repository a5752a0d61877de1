// Who is in each community's voice rooms: the server's head counts and, on demand, the people
// of one community (throttled to one ask per community every 4 s).
//
// Decision: the head counts come in "counts" and in "voice" frames that carry a `voice` object;
// a frame without one leaves the counts and the peeks as they are.
#include <boost/json/object.hpp>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
constexpr auto kPeekEvery = std::chrono::seconds(4);
}  // namespace

void Store::peek_voice(std::string_view community) {
  const std::string key(community);
  const Instant now = clock_->now();
  if (auto it = voice_presence.last_peek.find(key); it != voice_presence.last_peek.end()) {
    if (now < it->second || now - it->second < kPeekEvery) return;
  }
  voice_presence.last_peek[key] = now;
  boost::json::object m;
  m["t"] = "voice:peek";
  m["community"] = key;
  send_value(m);
}

void Store::on_voice_peek(const boost::json::value& frame) {
  auto community = fr::str(frame, "community");
  if (!community) return;
  store::VoicePeek peek;
  if (const auto* people = fr::field(frame, "people").if_array()) {
    for (const auto& p : *people) {
      auto id = fr::str(p, "id");
      if (!id) continue;
      std::string key(*id);
      auto photo = fr::str(p, "photo");
      store::learn_person(*this, key, fr::str_or(p, "name", ""),
                          photo ? std::optional<std::string>(*photo) : std::nullopt,
                          store::PersonRule::overwrite_any);
      peek.people.push_back(std::move(key));
    }
  }
  peek.total = fr::u64(fr::field(frame, "total")).value_or(0);
  voice_presence.peeks[std::string(*community)] = std::move(peek);
}

void Store::on_voice_map(const boost::json::value& frame) {
  const auto& voice = fr::field(frame, "voice");
  const auto* o = voice.if_object();
  if (!o) return;
  std::map<std::string, uint64_t> counts;
  for (const auto& kv : *o) counts[std::string(kv.key())] = fr::u64(kv.value()).value_or(0);
  community_voice_counts = std::move(counts);
  std::erase_if(voice_presence.peeks, [&](const auto& e) { return !community_voice_counts.contains(e.first); });
}

bool Store::knows_user(std::string_view id) const {
  const std::string key(id);
  return frames.presence.contains(key) || frames.known_users.contains(key);
}

}  // namespace zuna
