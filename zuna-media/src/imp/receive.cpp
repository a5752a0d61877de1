/*
 * Keeps two maps of jitter buffers, one for voice and one for screen audio, in step with the
 * unit's track list, and feeds arriving packets into them. A buffer's label says which source it
 * belongs to: the mid of a forwarded line, or "direct" while a direct call supplies that user. The
 * sync functions store the newest track list before they touch a map, and set_direct_peer replays
 * those stored lists when a direct call ends. Display data such as the peer list goes separately
 * through announce, whose callback returns whether the snapshot changed.
 */
#include "zuna-media/src/imp/receive.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace zuna::imp {
namespace {

using audio::EngineShared;
using jitter::BufferMap;
using jitter::JitterBuffer;

struct Gains {
  std::map<std::string, float> volumes;
  std::set<std::string> muted;
};

Gains read_gains(EngineShared& s, bool screen) {
  auto st = s.settings.lock();
  return {screen ? st->stream_volumes : st->user_volumes, st->muted_peers};
}

// Builds a state with the user's saved gain and mute applied from the start; a user without a
// saved volume gets 1.0. An empty result means the buffer could not be created, and callers then
// go on without a state.
std::optional<JitterBuffer> make_state(const Gains& g, const std::string& user, std::string label,
                                       Instant now) {
  auto jb = JitterBuffer::create(now);
  if (!jb) return std::nullopt;
  jb->label = std::move(label);
  auto v = g.volumes.find(user);
  jb->gain = v != g.volumes.end() ? v->second : 1.0f;
  jb->muted = g.muted.contains(user);
  return std::move(*jb);
}

bool listed(const TrackList& tracks, const std::string& user, const std::string& mid) {
  return std::ranges::any_of(tracks, [&](const auto& t) { return t.first == user && t.second == mid; });
}

// Steps shared by both syncs: drop states whose (user, label) the list no longer has, then
// give every listed user without a state one labelled with its first mid.
void sync_map(EngineShared& s, audio::Guarded<BufferMap>& map, const TrackList& tracks, bool screen) {
  const std::optional<std::string> direct = s.direct_peer.copy();
  const Instant now = s.clock->now();
  const Gains gains = read_gains(s, screen);
  std::set<std::string> kept;
  {
    auto m = map.lock();
    for (auto it = m->begin(); it != m->end();) {
      // The direct peer's state is spared although its label "direct" matches no mid. Any other
      // state survives only if its exact mid is still listed, so a user moved from mid "4" to "7"
      // loses the old buffer here and gets a new one below.
      if (it->first != direct && !listed(tracks, it->first, it->second.label)) {
        it = m->erase(it);
      } else {
        kept.insert(it->first);
        ++it;
      }
    }
  }
  std::vector<std::pair<std::string, JitterBuffer>> built;
  for (const auto& [user, mid] : tracks) {
    if (user == direct || kept.contains(user)) continue;
    // Marked before building, so a second mid of the same user cannot produce a second state in
    // this run.
    kept.insert(user);
    if (auto jb = make_state(gains, user, mid, now)) built.emplace_back(user, std::move(*jb));
  }
  auto m = map.lock();
  for (auto& [user, jb] : built) m->try_emplace(user, std::move(jb));
}

}  // namespace

void sync_mic_peers(EngineShared& s, const TrackList& tracks) {
  s.voice_feeds.set(tracks);
  sync_map(s, s.peers, tracks, false);
  s.announce([&](audio::MediaSnapshot& st) {
    for (const auto& [user, mid] : tracks) {
      if (std::ranges::none_of(st.peers, [&](const audio::PeerLevel& p) { return p.user == user; }))
        st.peers.push_back(audio::PeerLevel{user, 0, 0, false, false});
    }
    for (auto& p : st.peers)
      p.listed = std::ranges::any_of(tracks, [&](const auto& t) { return t.first == p.user; });
    return true;
  });
}

void sync_screen_audio_peers(EngineShared& s, const TrackList& tracks) {
  s.stream_feeds.set(tracks);
  sync_map(s, s.streams, tracks, true);
}

void set_direct_peer(EngineShared& s, std::optional<std::string> peer) {
  std::optional<std::string> previous;
  {
    auto d = s.direct_peer.lock();
    // sync_map reads direct_peer, so it must be updated before the syncs below, or the ended peer
    // would still be skipped there.
    previous = std::exchange(*d, peer);
  }
  if (peer) {
    const Gains gains = read_gains(s, false);
    auto jb = make_state(gains, *peer, "direct", s.clock->now());
    {
      auto m = s.peers.lock();
      // Replaces any forwarded voice state, so its old packets are gone and the label becomes
      // "direct"; mic_track_is then refuses that user's forwarded packets.
      if (jb) m->insert_or_assign(*peer, std::move(*jb));
    }
    s.streams.lock()->erase(*peer);
  }
  if (previous && previous != peer) {
    s.peers.lock()->erase(*previous);
    s.streams.lock()->erase(*previous);
    sync_mic_peers(s, s.voice_feeds.copy());
    sync_screen_audio_peers(s, s.stream_feeds.copy());
  }
  const bool direct = peer.has_value();
  s.announce([&](audio::MediaSnapshot& st) { return std::exchange(st.direct, direct) != direct; });
}

bool mic_track_is(EngineShared& s, const std::string& user, std::string_view mid) {
  auto m = s.peers.lock();
  auto it = m->find(user);
  return it != m->end() && it->second.label == mid;
}

void push_mic_packet(EngineShared& s, const std::string& user, jitter::AudioPacket packet) {
  auto stats = jitter::RecvStats{};
  auto m = s.peers.lock();
  if (auto it = m->find(user); it != m->end()) it->second.push(std::move(packet), stats);
}

void push_screen_audio_packet(EngineShared& s, const std::string& user, std::string_view mid,
                              jitter::AudioPacket packet) {
  auto stats = jitter::RecvStats{};
  auto m = s.streams.lock();
  if (auto it = m->find(user); it != m->end() && it->second.label == mid)
    it->second.push(std::move(packet), stats);
}

void push_direct_screen_audio_packet(EngineShared& s, const std::string& user,
                                     jitter::AudioPacket packet) {
  auto stats = jitter::RecvStats{};
  // The lock ends with this statement, so a missing state is built unlocked and the map is looked
  // up again below. An entry that appeared meanwhile wins; one that vanished meanwhile drops this
  // packet.
  bool present = s.streams.lock()->contains(user);
  std::optional<JitterBuffer> built;
  if (!present) {
    built = make_state(read_gains(s, true), user, "direct", s.clock->now());
    if (!built) return;
  }
  auto m = s.streams.lock();
  auto it = m->find(user);
  if (it == m->end()) {
    if (!built) return;
    it = m->emplace(user, std::move(*built)).first;
  }
  it->second.push(std::move(packet), stats);
}

void remove_peer(EngineShared& s, const std::string& user) {
  s.peers.lock()->erase(user);
  s.announce([&](audio::MediaSnapshot& st) {
    return std::erase_if(st.peers, [&](const audio::PeerLevel& p) { return p.user == user; }) > 0;
  });
}

void set_peer_list(EngineShared& s, const std::vector<std::string>& users) {
  std::vector<audio::PeerLevel> list;
  list.reserve(users.size());
  for (const auto& u : users) list.push_back(audio::PeerLevel{u, 0, 0, false, false});
  s.announce([&](audio::MediaSnapshot& st) {
    st.peers = std::move(list);
    return true;
  });
}

void set_server_speakers(EngineShared& s, std::vector<std::string> users) {
  s.speakers.set(std::move(users));
}

}  // namespace zuna::imp
