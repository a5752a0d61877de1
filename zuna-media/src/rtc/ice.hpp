// ICE agent (RFC 8445) for one component of one bundled stream, sans I/O: it is fed STUN
// datagrams and the time and hands out datagrams to send, events and its next timeout.
//
// Decisions where the RFCs leave room:
// - No frozen state: with BUNDLE there is one component, so every pair starts Waiting and
//   ordinary checks are paced one per Ta (50 ms), triggered checks first.
// - Checks retransmit after 250 ms, doubling up to 1.6 s, seven sends in all.
// - Regular nomination: the controlling agent nominates the best valid pair once no pair of
//   higher priority is still pending, or 500 ms after the first pair became valid.
// - Consent (RFC 7675) is checked every second (jittered by up to 20 %); a selected pair that
//   has had nothing authenticated from the peer (STUN, or SRTP the connection vouches for
//   through `note_traffic`) for 2.5 s is Disconnected, for 30 s Failed. A silent peer thus
//   shows as disconnected within 2-3 s.
// - Local server-reflexive candidates are only signalled; checks are sent from their base.
//   A relayed candidate is its own base: the app carries its datagrams through TURN.
// - A success response's mapped address does not create a separate local candidate: the
//   datagrams leave from the same base either way.
// - At most 100 remote candidates, signalled and peer-reflexive together, so a peer cannot make
//   pairing and the checks grow without bound; later ones are dropped.
// - Attributes after MESSAGE-INTEGRITY are not read (the decoder drops them).
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/rtc/sdp.hpp"
#include "zuna-media/src/rtc/stun.hpp"

#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zuna::rtc {

enum class IceState { new_, checking, connected, disconnected, failed, closed };
std::string_view to_string(IceState s);

struct IceCredentials {
  std::string ufrag;
  std::string pwd;
  static IceCredentials random();
};

struct Transmit {
  SocketAddr source;
  SocketAddr destination;
  Bytes data;
};

struct IceStateChanged {
  IceState state;
};
struct IceSelectedPair {
  SocketAddr local;
  SocketAddr remote;
};
using IceEvent = std::variant<IceStateChanged, IceSelectedPair>;

// RFC 8445 section 5.1.2: type preference, local preference, component 1.
uint32_t candidate_priority(CandidateType type, uint16_t local_preference);
// Section 6.1.2.3, with G the controlling agent's candidate priority.
uint64_t pair_priority(uint32_t controlling, uint32_t controlled);

class IceAgent {
 public:
  IceAgent(IceCredentials local, bool controlling, uint64_t tie_breaker);

  const IceCredentials& local_credentials() const { return local_; }
  bool controlling() const { return controlling_; }
  void set_controlling(bool controlling);
  IceState state() const { return state_; }

  void set_remote_credentials(IceCredentials remote, bool remote_lite);
  bool has_remote_credentials() const { return remote_.has_value(); }

  // Host and relayed candidates become check bases; a priority of 0 is computed. Refuses
  // non-UDP transports and unspecified, broadcast, link-local or multicast addresses.
  std::expected<Candidate, std::string> add_local_candidate(Candidate c);
  const std::vector<Candidate>& local_candidates() const { return locals_; }
  // False when the candidate is unusable and was dropped.
  bool add_remote_candidate(const Candidate& c);
  void remote_end_of_candidates();

  // A STUN datagram received on `local` from `remote`. False when it was not for this agent.
  bool handle_stun(Instant now, std::span<const uint8_t> data, const SocketAddr& remote,
                   const SocketAddr& local);
  // A remote address that passed a connectivity check: one of our checks to it succeeded, or it
  // sent us a check that carried our password.
  bool verified(const SocketAddr& remote) const;
  // Any other authenticated traffic (SRTP, DTLS) from the selected remote keeps it alive.
  void note_traffic(Instant now, const SocketAddr& remote);
  void handle_timeout(Instant now);
  std::optional<Instant> next_timeout() const;
  std::optional<Transmit> poll_transmit();
  std::optional<IceEvent> poll_event();
  void close();

  struct Selected {
    SocketAddr local;   // base to send from
    SocketAddr remote;
  };
  std::optional<Selected> selected() const;

 private:
  enum class PairState { waiting, in_progress, succeeded, failed };
  struct LocalCand {
    Candidate cand;
    SocketAddr base;
  };
  struct Pair {
    size_t local;   // into bases_
    size_t remote;  // into remotes_
    uint64_t priority = 0;
    PairState state = PairState::waiting;
    stun::TransactionId tx{};
    int sends = 0;
    Instant next_send{};
    bool use_candidate = false;  // the in-flight check carries USE-CANDIDATE
    bool nominated = false;
    bool remote_nominated = false;  // controlled: peer sent USE-CANDIDATE
  };
  struct Consent {
    stun::TransactionId tx{};
  };

  void pair_up(size_t base, size_t remote);
  void recompute_priorities();
  size_t base_for(const SocketAddr& local) const;
  void send_check(Instant now, Pair& p);
  void handle_request(Instant now, const stun::Message& m, std::span<const uint8_t> raw,
                      const SocketAddr& remote, const SocketAddr& local);
  void handle_response(Instant now, const stun::Message& m, std::span<const uint8_t> raw,
                       const SocketAddr& remote, const SocketAddr& local);
  void trigger(size_t pair);
  void maybe_nominate(Instant now);
  void select(Instant now, size_t pair);
  void set_state(IceState s);
  void update_failed();
  uint32_t prflx_priority(size_t base) const;
  Instant consent_interval(Instant now);

  IceCredentials local_;
  std::optional<IceCredentials> remote_;
  bool remote_lite_ = false;
  bool controlling_;
  uint64_t tie_breaker_;
  uint64_t rng_;
  IceState state_ = IceState::new_;
  bool remote_done_ = false;

  std::vector<Candidate> locals_;  // as signalled
  std::vector<LocalCand> bases_;   // check bases (host and relay)
  std::vector<Candidate> remotes_;
  std::vector<bool> remote_verified_;  // parallel to remotes_: sent us an authenticated check
  std::vector<Pair> pairs_;
  std::deque<size_t> triggered_;
  Instant next_pace_{};
  std::optional<Instant> first_valid_;
  std::optional<size_t> selected_;
  std::optional<size_t> nominating_;
  Instant last_alive_{};
  Instant next_consent_{};
  std::vector<Consent> consent_;

  std::deque<Transmit> out_;
  std::deque<IceEvent> events_;
};

}  // namespace zuna::rtc
