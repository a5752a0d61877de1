/*
 * Finds a working UDP path between two peers with ICE connectivity checks and then keeps watching
 * that it stays alive. Local bases and remote candidates are combined into pairs; handle_timeout
 * sends checks for them, and handle_stun answers the peer's checks and matches responses to ours.
 * A pair that succeeds can be nominated by the controlling side, after which select makes it the
 * current path and consent checks take over. Pairs, triggered_, selected_ and nominating_ refer to
 * each other by index, so the vectors may only grow. The agent does no I/O: the caller supplies
 * time and datagrams, drains poll_transmit and poll_event, and wakes it at next_timeout.
 */
#include "zuna-media/src/rtc/ice.hpp"

#include "zuna-base/src/log.hpp"

#include <openssl/rand.h>

#include <algorithm>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
// Gap between newly started checks; retransmissions and the nominating check are not held back by
// it.
constexpr auto kTa = 50ms;
constexpr auto kFirstRto = 250ms;
constexpr auto kMaxRto = 1600ms;
constexpr int kMaxSends = 7;
constexpr auto kNominationWait = 500ms;
constexpr auto kDisconnectedAfter = 2500ms;
constexpr auto kFailedAfter = 30s;
// Consent checks go out at least 800 ms apart, so 40 of them span about 32 s, longer than the 30 s
// after which silence means failure.
constexpr size_t kMaxConsentInFlight = 40;
constexpr size_t kMaxRemoteCandidates = 100;
constexpr std::string_view kLog = "zuna_media::rtc";

// Ranks direct paths above translated ones and relays last. A peer-reflexive address beats a
// server-reflexive one because it was seen on a direct check.
uint8_t type_preference(CandidateType t) {
  switch (t) {
    case CandidateType::host: return 126;
    case CandidateType::prflx: return 110;
    case CandidateType::srflx: return 100;
    case CandidateType::relay: return 0;
  }
  return 0;
}

// Each character carries 6 bits. As 256 is a multiple of 64, the mask favours no character.
std::string random_token(size_t n) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> raw(n);
  RAND_bytes(raw.data(), int(n));
  std::string s;
  for (uint8_t b : raw) s.push_back(kAlphabet[b & 63]);
  return s;
}

std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string_view to_string(IceState s) {
  switch (s) {
    case IceState::new_: return "new";
    case IceState::checking: return "checking";
    case IceState::connected: return "connected";
    case IceState::disconnected: return "disconnected";
    case IceState::failed: return "failed";
    case IceState::closed: return "closed";
  }
  return "closed";
}

// 48 bits of name and 144 bits of password, above the 24 and 128 that ICE requires.
IceCredentials IceCredentials::random() { return {random_token(8), random_token(24)}; }

// The last byte is 256 minus the component, which is 1 here. A host candidate with preference
// 65535 gets 126 * 2^24 + 65535 * 2^8 + 255 = 2130706431.
uint32_t candidate_priority(CandidateType type, uint16_t local_preference) {
  return (uint32_t(type_preference(type)) << 24) | (uint32_t(local_preference) << 8) | (256 - 1);
}

// g belongs to the controlling side and d to the controlled one. Both peers must pass them in that
// order to sort pairs alike: (3, 2) gives 2 * 2^32 + 7, while (2, 3) gives one less.
uint64_t pair_priority(uint32_t g, uint32_t d) {
  return (uint64_t(std::min(g, d)) << 32) + 2 * uint64_t(std::max(g, d)) + (g > d ? 1 : 0);
}

IceAgent::IceAgent(IceCredentials local, bool controlling, uint64_t tie_breaker)
    : local_(std::move(local)),
      controlling_(controlling),
      tie_breaker_(tie_breaker),
      rng_(tie_breaker | 1) {}

void IceAgent::set_controlling(bool controlling) {
  if (controlling_ == controlling) return;
  controlling_ = controlling;
  // The role decides which side's priority is g, so every pair has to be computed again.
  recompute_priorities();
}

// Until this is called no checks are sent, since both the username and the integrity key come from
// the remote credentials. Incoming checks are answered regardless.
void IceAgent::set_remote_credentials(IceCredentials remote, bool remote_lite) {
  remote_ = std::move(remote);
  remote_lite_ = remote_lite;
  // A lite peer never checks or nominates: the full agent must control.
  if (remote_lite_) set_controlling(true);
}

// Returns the candidate as stored, with priority and foundation filled in. Adding the same address
// and type again returns the earlier entry and creates no pairs.
std::expected<Candidate, std::string> IceAgent::add_local_candidate(Candidate c) {
  if (c.transport != "udp") return std::unexpected("only UDP candidates are supported");
  if (c.address.is_unusable())
    return std::unexpected("unusable candidate address " + c.address.ip_string());
  if (c.type == CandidateType::prflx) return std::unexpected("peer-reflexive candidates are learnt");
  // Earlier candidates rank higher within their type: the first gets 65535, the second 65534.
  uint16_t local_pref = uint16_t(65535 - locals_.size());
  if (c.priority == 0) c.priority = candidate_priority(c.type, local_pref);
  if (c.foundation.empty()) c.foundation = std::to_string(locals_.size() + 1);
  if (c.type == CandidateType::srflx) {
    if (!c.related) return std::unexpected("server-reflexive candidate without its base");
    if (c.related->v6 != c.address.v6)
      return std::unexpected("server-reflexive candidate and its base differ in address family");
  }
  for (const auto& l : locals_)
    if (l.address == c.address && l.type == c.type) return l;
  locals_.push_back(c);
  if (c.type == CandidateType::srflx) return c;  // checks leave from the host base
  // Host and relay candidates are their own base. Pairs name entries of bases_, not of locals_,
  // whose indices differ once a server-reflexive candidate is added.
  bases_.push_back({c, c.address});
  for (size_t r = 0; r < remotes_.size(); ++r) pair_up(bases_.size() - 1, r);
  return c;
}

// True means the address is known afterwards, including when it already was. False means it was
// unsupported or over the limit.
bool IceAgent::add_remote_candidate(const Candidate& c) {
  if (c.transport != "udp" || c.component != 1 || c.address.is_unusable()) return false;
  for (auto& r : remotes_)
    if (r.address == c.address) {
      // Signalled after we learnt it as peer-reflexive: keep the signalled type.
      if (r.type == CandidateType::prflx) r = c;
      return true;
    }
  if (remotes_.size() >= kMaxRemoteCandidates) {
    log::debug(kLog, "ICE remote candidate {} dropped: too many candidates", c.address.to_string());
    return false;
  }
  remotes_.push_back(c);
  // Runs parallel to remotes_ and must grow with it, here and in handle_request.
  remote_verified_.push_back(false);
  for (size_t b = 0; b < bases_.size(); ++b) pair_up(b, remotes_.size() - 1);
  return true;
}

void IceAgent::remote_end_of_candidates() {
  // Before this, failed pairs prove nothing, because another candidate may still arrive.
  remote_done_ = true;
  update_failed();
}

// Address families must match, since an IPv4 socket cannot reach an IPv6 address. A pair that
// already exists keeps its state.
void IceAgent::pair_up(size_t base, size_t remote) {
  if (bases_[base].base.v6 != remotes_[remote].address.v6) return;
  for (const auto& p : pairs_)
    if (p.local == base && p.remote == remote) return;
  Pair p;
  p.local = base;
  p.remote = remote;
  pairs_.push_back(p);
  recompute_priorities();
}

void IceAgent::recompute_priorities() {
  for (auto& p : pairs_) {
    uint32_t l = bases_[p.local].cand.priority;
    uint32_t r = remotes_[p.remote].priority;
    p.priority = controlling_ ? pair_priority(l, r) : pair_priority(r, l);
  }
}

// Exact matches are tried first, so the looser match on port cannot hide a precise one. SIZE_MAX
// means that no base fits.
size_t IceAgent::base_for(const SocketAddr& local) const {
  for (size_t i = 0; i < bases_.size(); ++i)
    if (bases_[i].base == local) return i;
  // The app may report the wildcard address its socket is bound to: match on the port.
  for (size_t i = 0; i < bases_.size(); ++i)
    if (bases_[i].base.port == local.port && bases_[i].base.v6 == local.v6 &&
        bases_[i].cand.type == CandidateType::host)
      return i;
  return SIZE_MAX;
}

// The priority the peer should give our address if it learns it from this check: the base's lower
// 24 bits under the peer-reflexive type. Host priority 2130706431 becomes 110 * 2^24 + 16777215 =
// 1862270975.
uint32_t IceAgent::prflx_priority(size_t base) const {
  return (bases_[base].cand.priority & 0x00ffffffu) | (uint32_t(type_preference(CandidateType::prflx)) << 24);
}

// Repeating the current state adds no event, so callers may set it without checking first.
void IceAgent::set_state(IceState s) {
  if (state_ == s) return;
  log::debug(kLog, "ICE {} -> {}", to_string(state_), to_string(s));
  state_ = s;
  events_.push_back(IceStateChanged{s});
}

// Starts a check or repeats a running one, depending on the pair's state. A pair in progress keeps
// its transaction id, so a late answer to any send still matches; a caller that wants a new
// transaction sets the state to waiting first. remote_ must be set.
void IceAgent::send_check(Instant now, Pair& p) {
  if (p.state != PairState::in_progress) {
    p.tx = stun::new_transaction_id();
    p.sends = 0;
    p.state = PairState::in_progress;
  }
  stun::Message m;
  m.transaction = p.tx;
  // The receiver's name comes first: towards a peer "abcd" from us "wxyz" it is "abcd:wxyz".
  // handle_request expects the mirror image.
  m.attributes.push_back(stun::text_attribute(stun::attr::username, remote_->ufrag + ":" + local_.ufrag));
  m.attributes.push_back(stun::u32_attribute(stun::attr::priority, prflx_priority(p.local)));
  m.attributes.push_back(stun::u64_attribute(
      controlling_ ? stun::attr::ice_controlling : stun::attr::ice_controlled, tie_breaker_));
  if (controlling_ && p.use_candidate) m.attributes.push_back({stun::attr::use_candidate, {}});
  out_.push_back({bases_[p.local].base, remotes_[p.remote].address,
                  stun::encode(m, bytes(remote_->pwd), true)});
  // The waits are 250, 500 and 1000 ms, then 1600 ms each. Seven sends fall at 0, 0.25, 0.75,
  // 1.75, 3.35, 4.95 and 6.55 s, and handle_timeout gives the pair up at 8.15 s.
  auto rto = kFirstRto * (1 << std::min(p.sends, 3));
  p.next_send = now + std::min<Instant::duration>(rto, kMaxRto);
  ++p.sends;
  if (state_ == IceState::new_) set_state(IceState::checking);
}

void IceAgent::trigger(size_t pair) {
  if (std::find(triggered_.begin(), triggered_.end(), pair) == triggered_.end())
    triggered_.push_back(pair);
}

// Returns whether the datagram was taken as ours. A binding request counts as taken even when its
// credentials are wrong and it goes unanswered; a response to no known transaction does not.
bool IceAgent::handle_stun(Instant now, std::span<const uint8_t> data, const SocketAddr& remote,
                           const SocketAddr& local) {
  if (state_ == IceState::closed) return false;
  if (!stun::is_well_formed(data) || !stun::check_fingerprint(data, false)) return false;
  auto m = stun::decode_message(data);
  if (!m || m->method != stun::method::binding) return false;
  switch (m->cls) {
    case stun::Class::request:
      handle_request(now, *m, data, remote, local);
      return true;
    case stun::Class::indication:
      return true;  // keepalive
    default:
      break;
  }
  for (const auto& p : pairs_)
    if (p.state == PairState::in_progress && p.tx == m->transaction) {
      handle_response(now, *m, data, remote, local);
      return true;
    }
  for (const auto& c : consent_)
    if (c.tx == m->transaction) {
      handle_response(now, *m, data, remote, local);
      return true;
    }
  return false;
}

void IceAgent::handle_request(Instant now, const stun::Message& m, std::span<const uint8_t> raw,
                              const SocketAddr& remote, const SocketAddr& local) {
  auto user = m.text(stun::attr::username);
  // Name and integrity are checked before anything changes, so a request without our password
  // cannot switch roles, add a candidate or refresh liveness.
  if (!user || !user->starts_with(local_.ufrag + ":")) return;
  // The peer's half can be compared only once its credentials are known; its checks may arrive
  // earlier than its description.
  if (remote_ && user->substr(local_.ufrag.size() + 1) != remote_->ufrag) return;
  if (!stun::check_integrity(raw, bytes(local_.pwd))) return;

  auto respond = [&](std::vector<stun::Attribute> attrs, stun::Class cls) {
    stun::Message r;
    r.cls = cls;
    r.transaction = m.transaction;
    r.attributes = std::move(attrs);
    // Signed with our own password, the one the request was signed with, and sent from the address
    // that received it, as the peer requires a symmetric path.
    out_.push_back({local, remote, stun::encode(r, bytes(local_.pwd), true)});
  };

  auto their_controlling = m.u64(stun::attr::ice_controlling);
  auto their_controlled = m.u64(stun::attr::ice_controlled);
  // Both sides claim the same role, and the larger tie-breaker ends up controlling. With 5 here
  // against 3 there, both controlling, we keep the role and answer 487 so that the peer switches;
  // with 3 against 5 we switch and carry on with the request.
  if (controlling_ && their_controlling) {
    if (tie_breaker_ >= *their_controlling) {
      respond({stun::error_attribute(487, "Role Conflict")}, stun::Class::error);
      return;
    }
    log::debug(kLog, "ICE role conflict: becoming controlled");
    set_controlling(false);
  } else if (!controlling_ && their_controlled) {
    if (tie_breaker_ >= *their_controlled) {
      log::debug(kLog, "ICE role conflict: becoming controlling");
      set_controlling(true);
    } else {
      respond({stun::error_attribute(487, "Role Conflict")}, stun::Class::error);
      return;
    }
  }

  respond({{stun::attr::xor_mapped_address, stun::encode_xor_address(remote, m.transaction)}},
          stun::Class::success);

  size_t r = SIZE_MAX;
  for (size_t i = 0; i < remotes_.size(); ++i)
    if (remotes_[i].address == remote) r = i;
  // The request came from an address nobody signalled, typically a NAT mapping. It becomes a
  // candidate with the priority the peer stated and is paired with the bases we have.
  if (r == SIZE_MAX) {
    if (remote.is_unusable() || remotes_.size() >= kMaxRemoteCandidates) return;
    Candidate c;
    c.foundation = "prflx" + std::to_string(remotes_.size());
    c.type = CandidateType::prflx;
    c.address = remote;
    c.priority = m.u32(stun::attr::priority).value_or(candidate_priority(CandidateType::prflx, 0));
    remotes_.push_back(c);
    remote_verified_.push_back(false);
    r = remotes_.size() - 1;
    log::debug(kLog, "ICE peer-reflexive remote candidate {}", remote.to_string());
    for (size_t b = 0; b < bases_.size(); ++b) pair_up(b, r);
  }
  // The request proved knowledge of our password, so verified accepts this address even before a
  // check of ours succeeds.
  remote_verified_[r] = true;
  size_t b = base_for(local);
  if (b == SIZE_MAX) return;
  size_t pi = SIZE_MAX;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].local == b && pairs_[i].remote == r) pi = i;
  // No pair exists when the base and the remote address differ in family.
  if (pi == SIZE_MAX) return;
  Pair& p = pairs_[pi];
  if (selected_ && pairs_[*selected_].remote == r) {
    last_alive_ = now;
    if (state_ == IceState::disconnected) set_state(IceState::connected);
  }
  if (state_ == IceState::new_) set_state(IceState::checking);
  bool nominate = !controlling_ && m.find(stun::attr::use_candidate) != nullptr;
  // Remembered because our own check may not have succeeded yet; handle_response selects the pair
  // once it does.
  if (nominate) p.remote_nominated = true;
  if (p.state == PairState::succeeded) {
    if (nominate) select(now, pi);
  } else if (p.state != PairState::in_progress) {
    p.state = PairState::waiting;
    trigger(pi);
  }
}

// Responses are signed with the password of the side that answers, hence the remote one.
void IceAgent::handle_response(Instant now, const stun::Message& m, std::span<const uint8_t> raw,
                               const SocketAddr& remote, const SocketAddr& local) {
  if (!remote_ || !stun::check_integrity(raw, bytes(remote_->pwd))) return;
  // Consent checks have transactions of their own outside the pairs. An error answer removes the
  // entry without counting as a sign of life, and so does one from another address.
  for (auto it = consent_.begin(); it != consent_.end(); ++it)
    if (it->tx == m.transaction) {
      consent_.erase(it);
      if (m.cls == stun::Class::success && selected_ && remotes_[pairs_[*selected_].remote].address == remote) {
        last_alive_ = now;
        if (state_ == IceState::disconnected) set_state(IceState::connected);
      }
      return;
    }
  size_t pi = SIZE_MAX;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].state == PairState::in_progress && pairs_[i].tx == m.transaction) pi = i;
  if (pi == SIZE_MAX) return;
  Pair& p = pairs_[pi];
  if (remotes_[p.remote].address != remote || base_for(local) != p.local) {
    p.state = PairState::failed;  // not symmetric
    update_failed();
    return;
  }
  if (m.cls == stun::Class::error) {
    if (m.error_code() == 487) {
      // The check we sent carried the role we had then; take the other one.
      set_controlling(!controlling_);
      p.state = PairState::waiting;
      // The nomination belonged to the old role, so the repeated check goes out plain;
      // maybe_nominate sets the flag again if we end up controlling.
      p.use_candidate = false;
      if (nominating_ == pi) nominating_.reset();
      trigger(pi);
      return;
    }
    p.state = PairState::failed;
    if (nominating_ == pi) nominating_.reset();
    update_failed();
    return;
  }
  p.state = PairState::succeeded;
  // Starts the time that maybe_nominate allows for better pairs to finish.
  if (!first_valid_) first_valid_ = now;
  if (controlling_ && p.use_candidate) {
    p.nominated = true;
    select(now, pi);
  } else if (!controlling_ && p.remote_nominated) {
    select(now, pi);
  }
}

// Selecting the current pair again only refreshes liveness. For a new pair, the event naming it is
// queued ahead of the change to connected, so a listener knows the path by then.
void IceAgent::select(Instant now, size_t pair) {
  nominating_.reset();
  last_alive_ = now;
  if (selected_ != pair) {
    selected_ = pair;
    next_consent_ = consent_interval(now);
    const Pair& p = pairs_[pair];
    log::info(kLog, "ICE selected pair {} -> {}", bases_[p.local].base.to_string(),
              remotes_[p.remote].address.to_string());
    events_.push_back(IceSelectedPair{bases_[p.local].base, remotes_[p.remote].address});
  }
  set_state(IceState::connected);
}

// A xorshift step picks 800 to 1199 ms: a remainder of 250 gives 1050 ms. The spread keeps many
// sessions from checking in step.
Instant IceAgent::consent_interval(Instant now) {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return now + 800ms + std::chrono::milliseconds(rng_ % 400);
}

// Picks the best pair that succeeded and repeats its check with the nomination flag. Only one
// nomination runs at a time; if it times out or is refused, the next call can choose another pair.
void IceAgent::maybe_nominate(Instant now) {
  if (!controlling_ || selected_ || nominating_) return;
  std::optional<size_t> best;
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].state == PairState::succeeded &&
        (!best || pairs_[i].priority > pairs_[*best].priority))
      best = i;
  if (!best) return;
  bool better_pending = false;
  for (const auto& p : pairs_)
    if (p.priority > pairs_[*best].priority &&
        (p.state == PairState::waiting || p.state == PairState::in_progress))
      better_pending = true;
  // Waits up to 500 ms after the first success while a pair of higher priority is still undecided.
  // first_valid_ is set whenever a pair succeeds, so it holds a value here.
  if (better_pending && now < *first_valid_ + kNominationWait) return;
  nominating_ = best;
  Pair& p = pairs_[*best];
  p.use_candidate = true;
  p.state = PairState::waiting;  // a fresh transaction for the nominating check
  send_check(now, p);
}

// Fails only if every pair has failed and no more candidates are due. Having no pairs at all is
// not a failure, and after selection only lost consent ends the session.
void IceAgent::update_failed() {
  if (selected_ || !remote_done_ || pairs_.empty()) return;
  for (const auto& p : pairs_)
    if (p.state != PairState::failed) return;
  set_state(IceState::failed);
}

// Does in order whatever is due: repeats or expires running checks, starts at most one new check,
// considers nomination, then looks after the selected pair.
void IceAgent::handle_timeout(Instant now) {
  if (state_ == IceState::closed || state_ == IceState::failed || !remote_) return;
  for (size_t i = 0; i < pairs_.size(); ++i) {
    Pair& p = pairs_[i];
    if (p.state != PairState::in_progress || now < p.next_send) continue;
    if (p.sends >= kMaxSends) {
      p.state = PairState::failed;
      if (nominating_ == i) nominating_.reset();
      update_failed();
    } else {
      send_check(now, p);
    }
  }
  if (now >= next_pace_) {
    std::optional<size_t> next;
    // Triggered checks go before ordinary ones. An entry whose pair has moved on since it was
    // queued is dropped.
    while (!triggered_.empty() && !next) {
      size_t i = triggered_.front();
      triggered_.pop_front();
      if (pairs_[i].state == PairState::waiting) next = i;
    }
    // Ordinary checks stop once a path is selected; triggered ones continue, so the peer can still
    // move to another pair.
    if (!next && !selected_) {
      for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].state == PairState::waiting &&
            (!next || pairs_[i].priority > pairs_[*next].priority))
          next = i;
    }
    if (next) {
      send_check(now, pairs_[*next]);
      next_pace_ = now + kTa;
    }
  }
  maybe_nominate(now);
  if (selected_) {
    if (now >= next_consent_) {
      const Pair& p = pairs_[*selected_];
      stun::Message m;
      // Each consent check is a new transaction and is not retransmitted; the next one replaces a
      // lost one.
      m.transaction = stun::new_transaction_id();
      m.attributes.push_back(stun::text_attribute(stun::attr::username, remote_->ufrag + ":" + local_.ufrag));
      m.attributes.push_back(stun::u32_attribute(stun::attr::priority, prflx_priority(p.local)));
      m.attributes.push_back(stun::u64_attribute(
          controlling_ ? stun::attr::ice_controlling : stun::attr::ice_controlled, tie_breaker_));
      if (controlling_) m.attributes.push_back({stun::attr::use_candidate, {}});
      out_.push_back({bases_[p.local].base, remotes_[p.remote].address,
                      stun::encode(m, bytes(remote_->pwd), true)});
      consent_.push_back({m.transaction});
      if (consent_.size() > kMaxConsentInFlight) consent_.erase(consent_.begin());
      next_consent_ = consent_interval(now);
    }
    // If the last sign of life was at 10 s, the state turns disconnected at 12.5 s and failed at
    // 40 s. Traffic in between restores connected.
    auto silent = now - last_alive_;
    if (silent >= kFailedAfter) {
      log::warn(kLog, "ICE consent expired");
      set_state(IceState::failed);
    } else if (silent >= kDisconnectedAfter && state_ == IceState::connected) {
      set_state(IceState::disconnected);
    }
  }
}

// Must cover the deadlines that handle_timeout acts on, or work would wait for an unrelated
// wake-up. The result may lie in the past, which means that work is due now.
std::optional<Instant> IceAgent::next_timeout() const {
  if (state_ == IceState::closed || state_ == IceState::failed || !remote_) return std::nullopt;
  std::optional<Instant> t;
  auto consider = [&](Instant x) {
    if (!t || x < *t) t = x;
  };
  // Work that waits for its turn has no deadline of its own and becomes due with the next pacing
  // slot.
  bool pending = !triggered_.empty();
  for (const auto& p : pairs_) {
    if (p.state == PairState::in_progress) consider(p.next_send);
    if (p.state == PairState::waiting && !selected_) pending = true;
  }
  if (pending) consider(next_pace_);
  if (controlling_ && !selected_ && !nominating_ && first_valid_) consider(*first_valid_ + kNominationWait);
  if (selected_) {
    consider(next_consent_);
    consider(last_alive_ + (state_ == IceState::connected ? kDisconnectedAfter : kFailedAfter));
  }
  return t;
}

// True once the address has sent an authenticated check or answered one of ours, which can be well
// before a pair is selected.
bool IceAgent::verified(const SocketAddr& remote) const {
  for (size_t i = 0; i < remotes_.size(); ++i)
    if (remotes_[i].address == remote && remote_verified_[i]) return true;
  for (const auto& p : pairs_)
    if (p.state == PairState::succeeded && remotes_[p.remote].address == remote) return true;
  return false;
}

// Lets received traffic count as liveness between consent answers. It brings back a disconnected
// agent but not a failed one.
void IceAgent::note_traffic(Instant now, const SocketAddr& remote) {
  if (!selected_ || remotes_[pairs_[*selected_].remote].address != remote) return;
  last_alive_ = now;
  if (state_ == IceState::disconnected) set_state(IceState::connected);
}

std::optional<Transmit> IceAgent::poll_transmit() {
  if (out_.empty()) return std::nullopt;
  Transmit t = std::move(out_.front());
  out_.pop_front();
  return t;
}

std::optional<IceEvent> IceAgent::poll_event() {
  if (events_.empty()) return std::nullopt;
  IceEvent e = events_.front();
  events_.pop_front();
  return e;
}

// Drops unsent datagrams but keeps queued events, so the change to closed can still be polled.
void IceAgent::close() {
  set_state(IceState::closed);
  out_.clear();
}

// selected_ keeps its value after a failure, so the state is checked here to avoid handing out a
// dead path.
std::optional<IceAgent::Selected> IceAgent::selected() const {
  if (!selected_ || state_ == IceState::failed || state_ == IceState::closed) return std::nullopt;
  const Pair& p = pairs_[*selected_];
  return Selected{bases_[p.local].base, remotes_[p.remote].address};
}

}  // namespace zuna::rtc
