/*
 * Checks the ICE agent without sockets or a real clock. The first tests call a single agent
 * directly; most of the rest join two agents through IcePair, which carries the datagrams that one
 * agent hands out over to the other and moves a virtual clock from timeout to timeout. A test sets
 * roles, candidates and credentials, lets some virtual time pass and then reads the state and the
 * selected pair. Packet loss, a cut network or a peer that sends no checks is imitated by dropping
 * datagrams in between.
 */
#include "zuna-media/src/rtc/ice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;

// The text must be a valid address with a port, since the parse result is dereferenced at once.
// Type and transport keep their defaults, which the tests below count on being a usable host
// candidate.
Candidate host(const char* addr) {
  Candidate c;
  c.address = *SocketAddr::parse(addr);
  return c;
}

// A candidate's priority is type preference * 2^24 + local preference * 2^8 + 255 for component 1.
// A host gives 126 * 16777216 + 65535 * 256 + 255 = 2130706431; srflx has type preference 100 and
// relay 0, so a relay with local preference 0 is left with just 255.
TEST(IcePriority, CandidateAndPairFormulas) {
  EXPECT_EQ(candidate_priority(CandidateType::host, 65535), 2130706431u);
  EXPECT_EQ(candidate_priority(CandidateType::srflx, 65535), 1694498815u);
  EXPECT_EQ(candidate_priority(CandidateType::relay, 0), 255u);
  // g is the controlling side's priority and d the controlled side's. The pair value is 2^32 * min
  // + 2 * max, plus 1 if g > d. In the last case 2 * 0xffffffff does not fit 32 bits, so doubling
  // in uint32_t would fail it.
  struct Case {
    uint32_t g, d;
    uint64_t expected;
  } cases[] = {
      {100, 200, (uint64_t(100) << 32) + 400},
      {200, 100, (uint64_t(100) << 32) + 400 + 1},  // the controlling side's higher priority wins ties
      {7, 7, (uint64_t(7) << 32) + 14},
      {0xffffffffu, 0, 2 * uint64_t(0xffffffffu) + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(pair_priority(c.g, c.d), c.expected);
}

// Unspecified, broadcast, link-local and multicast addresses must be turned down on both the local
// and the remote side. The same agent is used to the end, so the priority check below also shows
// that refusals use up no local preference.
TEST(IceCandidates, UnusableAddressesAreRefused) {
  IceAgent a(IceCredentials::random(), true, 1);
  for (const char* bad : {"0.0.0.0:1", "255.255.255.255:1", "169.254.1.1:1", "224.0.0.1:1",
                          "[::]:1", "[fe80::1]:1", "[ff02::1]:1"}) {
    EXPECT_FALSE(a.add_local_candidate(host(bad))) << bad;
    EXPECT_FALSE(a.add_remote_candidate(host(bad))) << bad;
  }
  Candidate tcp = host("10.0.0.1:9");
  tcp.transport = "tcp";
  EXPECT_FALSE(a.add_local_candidate(tcp));
  Candidate srflx = host("203.0.113.5:9");
  srflx.type = CandidateType::srflx;
  EXPECT_FALSE(a.add_local_candidate(srflx)) << "no base";
  // For a reflexive candidate, related is the base, the local address its checks leave from. It
  // must be present and of the same address family as the candidate.
  srflx.related = SocketAddr::parse("[2001:db8::2]:9");
  EXPECT_FALSE(a.add_local_candidate(srflx)) << "IPv6 base";
  srflx.related = SocketAddr::parse("10.0.0.1:9");
  EXPECT_TRUE(a.add_local_candidate(srflx));
  // The srflx was accepted first, so this host gets local preference 65534 instead of 65535.
  auto ok = a.add_local_candidate(host("10.0.0.1:9"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->priority, candidate_priority(CandidateType::host, 65534));  // second candidate
  EXPECT_TRUE(a.add_remote_candidate(host("[2001:db8::1]:9")));
}

// Two agents wired together in memory under a virtual clock.
struct IcePair {
  // The last argument is the tie-breaker. b's is the larger one, which settles the role conflict
  // test.
  IceAgent a{IceCredentials::random(), true, 1000};
  IceAgent b{IceCredentials::random(), false, 2000};
  // Starting an hour past the clock's zero keeps times shortly before now positive.
  Instant now = Instant{} + 1h;
  bool cut = false;
  // Returns true to lose the datagram. Left empty, it drops nothing.
  std::function<bool(const Transmit&)> drop;
  std::vector<IceState> a_states, b_states;

  // Each side signs its checks with the other's password, so no check can succeed before this. The
  // false marks the peer as a full agent, not a lite one.
  void exchange_credentials() {
    a.set_remote_credentials(b.local_credentials(), false);
    b.set_remote_credentials(a.local_credentials(), false);
  }
  // a's host candidate 10.0.0.1:1000, b's 10.0.0.2:2000.
  [[nodiscard]] bool add_hosts() {
    return a.add_local_candidate(host("10.0.0.1:1000")) &&
           b.add_local_candidate(host("10.0.0.2:2000"));
  }
  // Passes on the candidates b has at this moment, so add_hosts() or the like must come first.
  void tell_a_about_b() {
    for (const auto& c : b.local_candidates()) a.add_remote_candidate(c);
  }
  void tell_b_about_a() {
    for (const auto& c : a.local_candidates()) b.add_remote_candidate(c);
  }
  void step() {
    // Delivery takes no virtual time: replies, and replies to those, are exchanged at the same now
    // until a whole pass finds neither agent with anything to send.
    bool moved = true;
    while (moved) {
      moved = false;
      for (auto* from : {&a, &b}) {
        IceAgent* to = from == &a ? &b : &a;
        while (auto t = from->poll_transmit()) {
          // Set for dropped datagrams too. A reply queued for an agent already polled in this pass
          // needs another round, and this flag brings it.
          moved = true;
          if (cut || (drop && drop(*t))) continue;
          // The receiver is chosen by sender, not by destination address, and both addresses
          // arrive unchanged, as on a path without NAT.
          to->handle_stun(now, t->data, t->source, t->destination);
        }
      }
      while (auto e = a.poll_event())
        if (auto* s = std::get_if<IceStateChanged>(&*e)) a_states.push_back(s->state);
      while (auto e = b.poll_event())
        if (auto* s = std::get_if<IceStateChanged>(&*e)) b_states.push_back(s->state);
    }
  }
  // Runs until `until` of virtual time passed, jumping from timeout to timeout.
  void run_for(Instant::duration d) {
    // A timer due exactly at end does not fire here but at the start of the next call, because the
    // loop stops once now reaches end.
    Instant end = now + d;
    while (now < end) {
      a.handle_timeout(now);
      b.handle_timeout(now);
      step();
      Instant next = end;
      // Picks the earliest timeout of the two agents. One that is due now or overdue is moved to
      // now + 1ms, as otherwise the clock would stand still and the loop never end.
      for (auto* x : {&a, &b})
        if (auto t = x->next_timeout(); t && *t < next) next = std::max(*t, now + 1ms);
      now = next;
    }
  }
};

TEST(IceAgentPair, HostCandidatesConnectAndSelectTheSamePath) {
  IcePair p;
  ASSERT_TRUE(p.add_hosts());
  p.exchange_credentials();
  p.tell_b_about_a();
  p.tell_a_about_b();
  p.run_for(2s);
  EXPECT_EQ(p.a.state(), IceState::connected);
  EXPECT_EQ(p.b.state(), IceState::connected);
  ASSERT_TRUE(p.a.selected());
  ASSERT_TRUE(p.b.selected());
  // One side's remote must be the other's local. Both being connected would not show that they
  // chose the same pair.
  EXPECT_EQ(p.a.selected()->remote, p.b.selected()->local);
  EXPECT_EQ(p.b.selected()->remote, p.a.selected()->local);
  // Compares the whole history, so a repeated or an extra transition fails as well.
  EXPECT_EQ(p.a_states, (std::vector<IceState>{IceState::checking, IceState::connected}));
}

TEST(IceAgentPair, RelayedCandidateIsItsOwnBase) {
  // The app carries a's datagrams through TURN: they leave from and arrive at the relayed
  // address, and the agent treats them like any other.
  IcePair p;
  Candidate relay = host("198.51.100.7:49152");
  relay.type = CandidateType::relay;
  relay.related = SocketAddr::parse("10.0.0.1:1000");
  ASSERT_TRUE(p.a.add_local_candidate(relay));
  ASSERT_TRUE(p.b.add_local_candidate(host("10.0.0.2:2000")));
  p.exchange_credentials();
  p.tell_b_about_a();
  p.tell_a_about_b();
  p.run_for(2s);
  ASSERT_EQ(p.a.state(), IceState::connected);
  EXPECT_EQ(p.a.selected()->local.to_string(), "198.51.100.7:49152");
  EXPECT_EQ(p.b.selected()->remote.to_string(), "198.51.100.7:49152");
}

TEST(IceAgentPair, PeerReflexiveRemoteIsLearntFromChecks) {
  // b never hears of a's candidates (no trickle): it learns a's address from the checks.
  IcePair p;
  ASSERT_TRUE(p.add_hosts());
  p.exchange_credentials();
  p.tell_a_about_b();
  p.run_for(2s);
  EXPECT_EQ(p.b.state(), IceState::connected);
  ASSERT_TRUE(p.b.selected());
  EXPECT_EQ(p.b.selected()->remote.to_string(), "10.0.0.1:1000");
}

// With both controlling, a has to give way; with both controlled, b has to take over. Either way
// the larger tie-breaker decides, so the outcome is the same.
TEST(IceAgentPair, RoleConflictEndsWithOneControllingAgent) {
  for (bool both_controlling : {true, false}) {
    IcePair p;
    p.a.set_controlling(both_controlling);
    p.b.set_controlling(both_controlling);
    ASSERT_TRUE(p.add_hosts());
    p.exchange_credentials();
    p.tell_b_about_a();
    p.tell_a_about_b();
    p.run_for(3s);
    EXPECT_NE(p.a.controlling(), p.b.controlling()) << both_controlling;
    // The larger tie-breaker (b's) controls.
    EXPECT_TRUE(p.b.controlling()) << both_controlling;
    EXPECT_EQ(p.a.state(), IceState::connected) << both_controlling;
    EXPECT_EQ(p.b.state(), IceState::connected) << both_controlling;
  }
}

TEST(IceAgentPair, SilenceShowsDisconnectedWithinThreeSecondsAndRecovers) {
  IcePair p;
  ASSERT_TRUE(p.add_hosts());
  p.exchange_credentials();
  p.tell_a_about_b();
  p.run_for(2s);
  ASSERT_EQ(p.a.state(), IceState::connected);
  p.run_for(10s);  // consent keeps it up
  EXPECT_EQ(p.a.state(), IceState::connected);
  EXPECT_EQ(p.b.state(), IceState::connected);

  // The last consent answer came at most 1.2 s before the cut, so the 2.5 s limit falls
  // between 1.3 s and 2.5 s into the silence.
  p.cut = true;
  // At most 1.2 s + 1 s = 2.2 s have passed since the last answer, still under the limit.
  p.run_for(1s);
  EXPECT_EQ(p.a.state(), IceState::connected);
  p.run_for(1500ms);
  EXPECT_EQ(p.a.state(), IceState::disconnected);
  EXPECT_EQ(p.b.state(), IceState::disconnected);

  // No new credentials or candidates are given: the agents must come back on the pair they had.
  p.cut = false;
  p.run_for(1500ms);
  EXPECT_EQ(p.a.state(), IceState::connected);
  EXPECT_EQ(p.b.state(), IceState::connected);
}

TEST(IceAgentPair, WrongPasswordNeverConnects) {
  IcePair p;
  ASSERT_TRUE(p.add_hosts());
  auto wrong = p.b.local_credentials();
  // The ufrag stays right, so only the integrity check can turn a's requests away. b is told of no
  // candidates and must not learn any from such requests either.
  wrong.pwd += "x";
  p.a.set_remote_credentials(wrong, false);
  p.b.set_remote_credentials(p.a.local_credentials(), false);
  p.tell_a_about_b();
  // Failure is expected of a, which has been told that no more candidates will come. b got no such
  // notice and is only required not to connect.
  p.a.remote_end_of_candidates();
  p.run_for(10s);
  EXPECT_NE(p.a.state(), IceState::connected);
  EXPECT_NE(p.b.state(), IceState::connected);
  EXPECT_EQ(p.a.state(), IceState::failed);
}

TEST(IceAgentPair, SilentPeerLikeALiteAgentIsNominatedByUs) {
  // A lite peer answers checks but sends none: drop everything b originates as a request.
  IcePair p;
  p.a.set_controlling(false);  // the lite flag must make a take control
  ASSERT_TRUE(p.add_hosts());
  p.a.set_remote_credentials(p.b.local_credentials(), true);
  p.b.set_remote_credentials(p.a.local_credentials(), false);
  // Leaves b controlled, so that a's move to the controlling role meets no role conflict.
  p.b.set_controlling(false);
  p.tell_a_about_b();
  // b's responses still pass, so a's checks succeed although b's own never arrive. A datagram that
  // does not decode is let through.
  p.drop = [&](const Transmit& t) {
    auto m = stun::decode_message(t.data);
    return t.source.port == 2000 && m && m->cls == stun::Class::request;
  };
  p.run_for(2s);
  EXPECT_TRUE(p.a.controlling());
  EXPECT_EQ(p.a.state(), IceState::connected);
}

TEST(IceCandidates, RemoteCandidatesAreCapped) {
  IceAgent a(IceCredentials::random(), false, 1);
  ASSERT_TRUE(a.add_local_candidate(host("10.0.0.1:1000")));
  auto creds = IceCredentials::random();
  a.set_remote_credentials(creds, false);
  int accepted = 0;
  // The ports make all 150 addresses distinct, so the count shows the cap and not the merging of
  // duplicates.
  for (int i = 0; i < 150; ++i)
    accepted += a.add_remote_candidate(host(("10.1.0.1:" + std::to_string(2000 + i)).c_str()));
  EXPECT_EQ(accepted, 100);
  // Checks from further unknown addresses learn no more peer-reflexive candidates: none of
  // them is answered with a check of ours.
  const std::string& pwd = a.local_credentials().pwd;
  Instant now = Instant{} + 1h;
  for (int i = 0; i < 50; ++i) {
    stun::Message m;
    m.transaction = stun::new_transaction_id();
    // A request names the receiver's ufrag first and is signed with the receiver's password, hence
    // a's own pwd. The sender claims to be controlling while a is controlled, so no role conflict
    // gets in the way.
    m.attributes.push_back(stun::text_attribute(stun::attr::username, a.local_credentials().ufrag + ":" + creds.ufrag));
    m.attributes.push_back(stun::u64_attribute(stun::attr::ice_controlling, 99));
    Bytes raw = stun::encode(m, {reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size()}, true);
    a.handle_stun(now, raw, *SocketAddr::parse(("10.2.0.1:" + std::to_string(3000 + i)).c_str()),
                  *SocketAddr::parse("10.0.0.1:1000"));
  }
  std::set<std::string> checked;
  // 400 steps of 50 ms give 20 s of virtual time for the checks to reach all 100 accepted
  // addresses. The set folds repeated checks to one address into one entry.
  for (int i = 0; i < 400; ++i) {
    a.handle_timeout(now);
    while (auto t = a.poll_transmit())
      if (auto d = stun::decode_message(t->data); d && d->cls == stun::Class::request)
        checked.insert(t->destination.to_string());
    now += 50ms;
  }
  EXPECT_EQ(std::count_if(checked.begin(), checked.end(), [](const std::string& c) { return !c.starts_with("10.1.0.1:"); }), 0);
  EXPECT_EQ(checked.size(), 100u);
}

// A USE-CANDIDATE after MESSAGE-INTEGRITY, added on the path, nominates nothing.
TEST(IceAgentPair, UseCandidateAfterIntegrityIsIgnored) {
  IcePair p;
  ASSERT_TRUE(p.add_hosts());
  p.exchange_credentials();
  p.tell_b_about_a();
  p.tell_a_about_b();
  // a's own nominations are lost, so b's pair is valid but not selected.
  p.drop = [](const Transmit& t) {
    auto d = stun::decode_message(t.data);
    return d && d->find(stun::attr::use_candidate);
  };
  p.run_for(1s);
  // The final check would prove nothing if b had already selected a pair by normal means.
  ASSERT_FALSE(p.b.selected());
  stun::Message m;
  m.transaction = stun::new_transaction_id();
  m.attributes.push_back(stun::text_attribute(stun::attr::username,
                                              p.b.local_credentials().ufrag + ":" + p.a.local_credentials().ufrag));
  // Repeats a's tie-breaker and, below, a's address, so that b takes the request for one of a's.
  m.attributes.push_back(stun::u64_attribute(stun::attr::ice_controlling, 1000));
  const std::string& pwd = p.b.local_credentials().pwd;
  Bytes raw = stun::encode(m, {reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size()}, false);
  stun::append_attribute(raw, stun::attr::use_candidate, {});
  // The header length counts the bytes after the header and must take in the appended attribute,
  // or the message would be malformed. MESSAGE-INTEGRITY stays valid, since it covers the message
  // only up to itself.
  raw[2] = uint8_t((raw.size() - stun::kHeaderSize) >> 8);
  raw[3] = uint8_t(raw.size() - stun::kHeaderSize);
  // The request itself must be accepted, so that only the late attribute is ignored. The drop rule
  // still holds, so no genuine nomination can reach b meanwhile.
  ASSERT_TRUE(p.b.handle_stun(p.now, raw, *SocketAddr::parse("10.0.0.1:1000"), *SocketAddr::parse("10.0.0.2:2000")));
  p.run_for(100ms);
  EXPECT_FALSE(p.b.selected());
}

}  // namespace
}  // namespace zuna::rtc
