/*
 * Runs a call straight to one peer over a UDP socket and gives the link up when it does not
 * connect or goes quiet. Signals drive the setup: hellos exchange session ids, the side whose name
 * sorts first offers, the other answers, and ICE candidates follow. From then on read_socket feeds
 * datagrams into the rtc connection, while poll runs its timers, sends its packets, turns its
 * events into items and tells when it wants to run again. All of them share link_, which close
 * drops together with the per-link state. Only the STUN address list, filled by a coroutine, is
 * locked here.
 */
#include "zuna-media/src/direct/direct.hpp"

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/net/local_ip.hpp"
#include "zuna-media/src/rtc/wire.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace zuna::direct {
namespace {

namespace asio = boost::asio;
namespace stun = rtc::stun;
using namespace std::chrono_literals;
using rtc::wire::rd16;
using rtc::wire::rd32;

constexpr std::string_view kLog = "zuna_media::direct";
// poll checks these limits: from opening to connected, since the last datagram, since ICE reported
// a disconnect, and for getting a STUN request out. Its log texts spell out the 4 s of the first
// two, so they change together.
constexpr auto kConnectLimit = 4s;
constexpr auto kSilenceLimit = 4s;
constexpr auto kDisconnectedLimit = 3s;
constexpr auto kStunWindow = 3s;

void info(std::string_view text) { log::info(kLog, "{}", text); }

std::string hex_id() {
  uint8_t b[12];
  RAND_bytes(b, sizeof b);
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s.push_back(digits[x >> 4]);
    s.push_back(digits[x & 15]);
  }
  return s;
}

// The view points into the object's own string and lives no longer than o. A missing key and a
// value of another type both give none.
std::optional<std::string_view> str(const json::Object& o, std::string_view key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_string()) return std::nullopt;
  const auto& s = it->value().get_string();
  return std::string_view(s.data(), s.size());
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(uint8_t(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(uint8_t(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::string kind_name(rtc::CandidateType t) { return std::string(rtc::to_string(t)); }

// The peer's candidates are held as the ICE agent holds its remote ones: at most this many, so
// a peer cannot grow them without bound.
constexpr size_t kMaxCandidates = 100;

void note_kind(std::map<SocketAddr, std::string>& kinds, const rtc::Candidate& c) {
  // A full map still updates an address it already holds, as that does not make it grow.
  if (kinds.size() >= kMaxCandidates && !kinds.contains(c.address)) return;
  kinds[c.address] = kind_name(c.type);
}

// Each line of SDP text, without a trailing carriage return.
template <class F>
void for_lines(std::string_view sdp, F f) {
  // A last line without a newline is passed on too, blank lines inside the text arrive as empty
  // views, and a final newline adds no extra line.
  while (!sdp.empty()) {
    auto nl = sdp.find('\n');
    std::string_view line = sdp.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (nl == std::string_view::npos) break;
    sdp.remove_prefix(nl + 1);
  }
}

DirectItem item(DirectItem::Kind k, VideoSource s) {
  DirectItem it;
  it.kind = k;
  it.source = s;
  return it;
}
DirectItem audio_item(DirectItem::Kind k, rtc::event::MediaReceived&& m) {
  // Every item carries a source, so microphone audio is filed under camera and screen audio under
  // screen.
  DirectItem it = item(k, k == DirectItem::Kind::mic_audio ? VideoSource::camera : VideoSource::screen);
  it.audio = std::move(m);
  return it;
}

// Slots index DirectLink::media: 0 is the microphone, 1 the camera, 2 the screen and 3 the
// screen's audio.
int slot_of(VideoSource s) { return s == VideoSource::camera ? 1 : 2; }
const char* rid_of(uint8_t layer) { return layer == 0 ? "h" : layer == 1 ? "m" : "l"; }

// Looks the servers up one after another and appends the first IPv4 address of each as soon as it
// is known, so a link can use the early ones while later lookups still run. A failed lookup, or
// one cancelled by its two-second timer, moves on to the next server. It runs detached and owns
// its list through out, so it needs nothing from the call.
asio::awaitable<void> resolve_stun(std::vector<std::string> servers, std::shared_ptr<StunAddresses> out) {
  auto ex = co_await asio::this_coro::executor;
  for (const auto& s : servers) {
    // Splits at the last colon: "host:3478" gives "host" and "3478". An entry without a port is
    // skipped.
    auto colon = s.rfind(':');
    if (colon == std::string::npos) continue;
    std::string host = s.substr(0, colon), port = s.substr(colon + 1);
    asio::ip::udp::resolver resolver(ex);
    asio::steady_timer limit(ex, 2s);
    auto timed_out = std::make_shared<bool>(false);
    limit.async_wait([&resolver, timed_out](boost::system::error_code ec) {
      if (ec) return;
      *timed_out = true;
      resolver.cancel();
    });
    boost::system::error_code ec;
    auto results = co_await resolver.async_resolve(host, port, asio::redirect_error(asio::use_awaitable, ec));
    limit.cancel();
    if (ec || *timed_out) continue;
    for (const auto& r : results) {
      auto a = r.endpoint().address();
      if (!a.is_v4()) continue;
      auto b = a.to_v4().to_bytes();
      // The lock covers just the append and is released before the next co_await.
      std::lock_guard l(out->mu);
      out->list.push_back(SocketAddr::v4(b[0], b[1], b[2], b[3], r.endpoint().port()));
      break;
    }
  }
}

}  // namespace

std::vector<std::string> stun_servers(const std::vector<std::string>& urls) {
  std::vector<std::string> out;
  for (std::string_view u : urls) {
    // "stun:host:3478?transport=udp" becomes "host:3478"; entries with another scheme are left
    // out, and without a '?' the whole rest is kept.
    if (!u.starts_with("stun:")) continue;
    u.remove_prefix(5);
    out.emplace_back(u.substr(0, u.find('?')));
  }
  return out;
}

// Reads the delay used by cut_drops: "start" gives zero, "15" and "+15" give 15 seconds, while
// "-1", "15s", "+" and an empty text give none. The range check keeps the cast to a signed count
// from overflowing.
std::optional<std::chrono::seconds> parse_cut(const char* value) {
  if (!value) return std::nullopt;
  std::string_view v(value);
  if (v == "start") return 0s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n > uint64_t(std::chrono::seconds::max().count()))
    return std::nullopt;
  return std::chrono::seconds(int64_t(n));
}

// Both sides compare the same two names in opposite order, so exactly one of them becomes the
// offerer. The comparison must not depend on local settings such as the language, or both could
// offer or neither.
bool sorts_before(std::string_view a, std::string_view b) { return a < b; }

// open can give up before there is a connection or a valid socket, hence both checks. Packets that
// closing produces are not sent from here; DirectCall::close drains them first.
DirectLink::~DirectLink() {
  if (rtc) rtc->close();
  if (fd >= 0) ::close(fd);
}

void DirectLink::send_to(const SocketAddr& to, std::span<const uint8_t> data) const {
  // The socket is IPv4, so an IPv6 destination is skipped. The send result is ignored, which makes
  // a full socket buffer look like a lost packet.
  if (to.v6) return;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  std::memcpy(&sa.sin_addr, to.ip.data(), 4);
  sa.sin_port = htons(to.port);
  ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// Each early return destroys the half-built link, and its destructor frees whatever exists by
// then. The serial rises with every attempt in the process, so two links never share one.
std::expected<std::unique_ptr<DirectLink>, std::string> DirectLink::open(StunAddresses& stun_addresses, Instant now) {
  static std::atomic<uint64_t> serials{0};
  auto link = std::make_unique<DirectLink>();
  link->serial = ++serials;
  link->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // A zeroed address and port bind to every interface and let the system pick a free port, which
  // getsockname reads back below.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (link->fd < 0 || ::bind(link->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
    return std::unexpected(std::string("udp: ") + std::strerror(errno));
  socklen_t len = sizeof sa;
  if (::getsockname(link->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
    return std::unexpected(std::string(std::strerror(errno)));
  // Being bound to every interface, the socket can tell only its port; the address for the host
  // candidate comes from local_ip.
  auto ip = net::local_ip();
  auto parsed = SocketAddr::parse_ip(ip.to_string(), ntohs(sa.sin_port));
  if (!parsed) return std::unexpected(std::string("endereço local inválido"));
  link->local_addr = *parsed;
  rtc::ConnectionConfig config;
  config.remote_limits = kPeerSdpLimits;
  auto conn = rtc::Connection::create(std::move(config));
  if (!conn) return std::unexpected(conn.error());
  link->rtc = std::move(*conn);
  rtc::Candidate host;
  host.address = link->local_addr;
  host.type = rtc::CandidateType::host;
  if (auto added = link->rtc->add_local_candidate(host); !added)
    return std::unexpected("candidato: " + added.error());
  link->stun_targets = stun_addresses.copy();
  // The first poll sends the STUN request at once. One transaction id serves all servers and
  // repeats of this link, so whichever answer comes first is recognised.
  link->stun_next = now;
  link->stun_deadline = now + kStunWindow;
  link->stun_txid = stun::new_transaction_id();
  link->created_at = link->last_received = link->next_timeout = now;
  return link;
}

std::unique_ptr<DirectCall> DirectCall::create(std::string room, std::string_view own_user, net::PublishRights rights,
                                               std::vector<std::string> stun, asio::any_io_executor ex,
                                               std::shared_ptr<WaitClock> clock,
                                               std::optional<std::chrono::seconds> cut) {
  // For "call:a|b" user a gets the peer b, and user b gets a: the first part that differs from
  // own_user wins. A room without the prefix, or naming only own_user, gives null.
  std::string_view rest(room);
  if (!rest.starts_with("call:")) return nullptr;
  rest.remove_prefix(5);
  std::optional<std::string> peer;
  while (true) {
    auto bar = rest.find('|');
    std::string_view part = rest.substr(0, bar);
    if (part != own_user) {
      peer = std::string(part);
      break;
    }
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (!peer) return nullptr;
  if (stun.empty()) stun.assign(std::begin(kDefaultStunServers), std::end(kDefaultStunServers));
  std::unique_ptr<DirectCall> c(new DirectCall());
  c->room_ = std::move(room);
  c->peer_ = std::move(*peer);
  c->session_id_ = hex_id();
  c->offerer_ = sorts_before(own_user, c->peer_);
  c->rights_ = rights;
  c->cut_ = cut;
  c->clock_ = clock ? std::move(clock) : system_wait_clock();
  c->stun_addresses_ = std::make_shared<StunAddresses>();
  // The lookup runs beside the signalling. It shares ownership of the list, so it may finish after
  // the call is gone.
  asio::co_spawn(ex, resolve_stun(std::move(stun), c->stun_addresses_), asio::detached);
  return c;
}

DirectCall::~DirectCall() = default;

DirectCall* DirectCall::accepts(DirectCall* call, std::string_view room, std::string_view sender) {
  if (call && call->room_ == room && call->peer_ == sender) return call;
  return nullptr;
}

void DirectCall::queue_signal(json::Object o) {
  // The peer tells a restart from a repeat by this id, and uses it to drop signals of an older
  // session.
  o["s"] = session_id_;
  outbox_.push_back(std::move(o));
}

void DirectCall::record_kinds(std::string_view sdp) {
  for_lines(sdp, [&](std::string_view line) {
    // Candidate::parse expects the text from "candidate:" on, so the leading "a=" is cut off. A
    // line it cannot read is skipped.
    if (!line.starts_with("a=candidate:") || line.size() <= 11) return;
    if (auto c = rtc::Candidate::parse(line.substr(2))) note_kind(candidate_kinds_, *c);
  });
}

// Runs the setup from the peer's signals. remote_session_ is the peer's current session and
// attempted_session_ the last one a link was tried for, so each session gets one offer. Hello and
// offer may bring in a new session; the other kinds must carry the current one or they are
// dropped.
void DirectCall::handle_signal(const json::Value& v) {
  if (!v.is_object()) return;
  const auto& o = v.get_object();
  auto s = str(o, "s");
  auto k = str(o, "k");
  if (!s || !k) return;
  std::string sid(*s);
  if (*k == "hello") {
    if (!remote_session_ || *remote_session_ != sid) {
      // A new id means the peer started over, so a link to its former session is useless. The
      // answering side says hello back so that an offerer that missed its first hello learns the
      // id; the offerer replies with its offer instead, which keeps hellos from bouncing back and
      // forth.
      close();
      remote_session_ = sid;
      if (!offerer_) queue_signal({{"k", "hello"}});
    }
    if (offerer_ && (!attempted_session_ || *attempted_session_ != sid)) {
      // Marked before the offer, so a repeated hello does not tear down the link being set up.
      attempted_session_ = remote_session_;
      make_offer();
    }
  } else if (*k == "offer") {
    auto to = str(o, "to");
    // An offer made to one of our earlier sessions carries an old "to" and is dropped. The
    // offering side takes no offers, so two cannot cross.
    if (offerer_ || !to || *to != session_id_) return;
    close();
    remote_session_ = sid;
    attempted_session_ = sid;
    answer_offer(std::string(str(o, "sdp").value_or("")));
  } else if (*k == "answer") {
    // pending_offer lets one answer through: a duplicate finds it false and is ignored.
    if (!offerer_ || remote_session_ != sid || !link_ || !link_->pending_offer) return;
    std::string sdp(str(o, "sdp").value_or(""));
    link_->pending_offer = false;
    // The size bound and every check come first; only a description taken is read further.
    if (auto ok = link_->rtc->accept_answer(sdp); !ok) {
      info("chamada direta: resposta inválida");
      fall_back(true);
      return;
    }
    record_kinds(sdp);
    // Candidates that overtook the answer were held until the connection had a remote description.
    // They go in now, and later ones are added directly.
    link_->remote_applied = true;
    for (const auto& c : std::exchange(link_->pending_candidates, {})) link_->rtc->add_remote_candidate(c);
  } else if (*k == "ice") {
    if (remote_session_ != sid) return;
    // The candidate may be an object with a "candidate" member or a bare string, with or without
    // "a=". An empty text, the usual mark for the end of candidates, is ignored.
    std::string text;
    auto it = o.find("c");
    if (it != o.end()) {
      if (it->value().is_object()) text = std::string(str(it->value().get_object(), "candidate").value_or(""));
      else if (it->value().is_string()) text = std::string(it->value().get_string());
    }
    text = trim(text);
    if (text.starts_with("a=")) text.erase(0, 2);
    if (text.empty()) return;
    auto c = rtc::Candidate::parse(text);
    if (!c || c->transport != "udp") return;
    note_kind(candidate_kinds_, *c);
    if (!link_) return;
    if (link_->remote_applied) link_->rtc->add_remote_candidate(*c);
    else if (link_->pending_candidates.size() < kMaxCandidates) link_->pending_candidates.push_back(*c);
  } else if (*k == "sfu") {
    // The peer has already given up, so it is not notified; replying with "sfu" here would make
    // both sides answer each other without end.
    if (remote_session_ == sid) fall_back(false);
  }
}

// The new link becomes link_ only once its offer exists. A failure before that destroys it and
// falls back.
void DirectCall::make_offer() {
  close();
  auto link = DirectLink::open(*stun_addresses_, clock_->now());
  if (!link) {
    info("chamada direta: " + link.error());
    fall_back(true);
    return;
  }
  auto& l = **link;
  // The order is part of the protocol: microphone, camera, screen, screen audio. answer_offer
  // assigns its slots by the order of lines within each kind, not by the mid values.
  const std::pair<rtc::MediaKind, const char*> lines[] = {
      {rtc::MediaKind::audio, "0"}, {rtc::MediaKind::video, "1"}, {rtc::MediaKind::video, "2"}, {rtc::MediaKind::audio, "3"}};
  for (size_t i = 0; i < 4; ++i) {
    rtc::MediaConfig m;
    m.kind = lines[i].first;
    m.mid = lines[i].second;
    l.rtc->add_media(m);
    l.media[i] = lines[i].second;
  }
  // Both sides add the same channel and use it as stream 0, so this call and the one in
  // answer_offer must stay alike.
  l.rtc->add_data_channel({"zuna", 0, true, true});
  auto offer = l.rtc->create_offer();
  if (!offer) {
    fall_back(true);
    return;
  }
  l.pending_offer = true;
  l.channel = 0;
  link_ = std::move(*link);
  json::Object o{{"k", "offer"}};
  if (remote_session_) o["to"] = *remote_session_;
  else o["to"] = nullptr;
  o["sdp"] = *offer;
  queue_signal(std::move(o));
}

void DirectCall::answer_offer(const std::string& sdp) {
  // The caller has closed the former link already. As in make_offer, the new one is stored only
  // after the description was accepted.
  auto link = DirectLink::open(*stun_addresses_, clock_->now());
  std::string error;
  std::expected<std::string, std::string> answer = std::unexpected(std::string());
  if (!link) error = link.error();
  else if (answer = (*link)->rtc->accept_offer(sdp); !answer) error = answer.error();
  if (!error.empty() || !link) {
    info("chamada direta: oferta recusada (" + error + ")");
    fall_back(true);
    return;
  }
  record_kinds(sdp);
  auto& l = **link;
  int audio = 0, video = 0;
  std::optional<std::string> kind;
  // The offerer chooses the mids, so they are read from its text. Lines audio, video, video, audio
  // fill slots 0, 1, 2 and 3; a third line of either kind gets no slot.
  for_lines(sdp, [&](std::string_view line) {
    if (line.starts_with("m=")) {
      kind = std::string(line.substr(2, line.find(' ') == std::string_view::npos ? std::string_view::npos
                                                                                   : line.find(' ') - 2));
    } else if (line.starts_with("a=mid:") && kind) {
      std::string mid = trim(line.substr(6));
      if (*kind == "audio" && audio < 2) l.media[audio++ == 0 ? 0 : 3] = mid;
      else if (*kind == "video" && video < 2) l.media[video++ == 0 ? 1 : 2] = mid;
      // Cleared so that one media section yields at most one mid.
      kind.reset();
    }
  });
  l.rtc->add_data_channel({"zuna", 0, true, true});
  l.channel = 0;
  l.remote_applied = true;
  link_ = std::move(*link);
  queue_signal({{"k", "answer"}, {"sdp", *answer}});
}

void DirectCall::close() {
  // link_ is empty from here on, while the moved link lives to the end of the block. That leaves
  // its socket open long enough to send the packets closing produced; other output left behind is
  // dropped with the link.
  if (auto link = std::move(link_)) {
    link->rtc->close();
    for (;;) {
      auto out = link->rtc->poll_output();
      auto* t = std::get_if<rtc::Transmit>(&out);
      if (!t) break;
      link->send_to(t->destination, t->data);
    }
  }
  // These belong to one link: a new one starts with the camera at medium and the screen off until
  // the peer asks otherwise. The session ids are left alone, since callers still need them.
  camera_rid_ = "m";
  screen_rid_ = "off";
  sent_layers_.clear();
  candidate_kinds_.clear();
}

void DirectCall::fall_back(bool notify) {
  // Marking the session as attempted stops its further hellos from starting another try, while a
  // new session of the peer gets a fresh one. notify is false when the peer fell back first.
  if (notify && remote_session_) queue_signal({{"k", "sfu"}});
  close();
  attempted_session_ = remote_session_;
}

void DirectCall::queue_hello(bool present) {
  // Acts on changes only, so repeated calls are harmless. Absence forgets the peer's session, and
  // its next hello starts the setup again even with the same id.
  if (present && !hello_sent_) {
    hello_sent_ = true;
    queue_signal({{"k", "hello"}});
  } else if (!present && hello_sent_) {
    hello_sent_ = false;
    close();
    remote_session_.reset();
    attempted_session_.reset();
  }
}

bool DirectCall::cut_drops(Instant now) const {
  if (!cut_ || !link_) return false;
  // A zero cut drops packets before any connection exists. Otherwise the time counts from
  // connected_at: with a cut of 10 s, a link connected at 100 s drops from 110 s on.
  if (*cut_ == 0s) return true;
  return link_->connected_at && now - *link_->connected_at >= *cut_;
}

// Picks the STUN server's answer out of the incoming datagrams and turns the address it reports
// into a candidate for the peer. ICE checks are STUN too and share the socket, so false passes the
// datagram on to the rtc connection. link_ must be set.
bool DirectCall::own_stun_answer(std::span<const uint8_t> d) {
  auto& l = *link_;
  // A binding success response starts with 0x0101, and its 20-byte header holds the transaction id
  // from offset 8. The size test comes first because the reads after it rely on it.
  if (d.size() < 20 || d[0] != 0x01 || d[1] != 0x01 || rd32(&d[4]) != stun::kMagicCookie ||
      !std::equal(l.stun_txid.begin(), l.stun_txid.end(), d.begin() + 8))
    return false;
  size_t len = rd16(&d[2]);
  if (len < 4 || 20 + len > d.size()) return false;
  std::optional<SocketAddr> found;
  size_t off = 20;
  while (off + 4 <= 20 + len) {
    uint16_t type = rd16(&d[off]);
    size_t alen = rd16(&d[off + 2]);
    if (off + 4 + alen > 20 + len) return false;
    auto v = d.subspan(off + 4, alen);
    // Family 1 is IPv4, which needs 8 bytes of value. The XOR form ends the search; the plain form
    // is kept only in case no XOR form follows.
    if (alen >= 8 && v[1] == 1) {
      if (type == stun::attr::xor_mapped_address) {
        // The port is masked with the upper half of the magic cookie and the address with all of
        // it: 0x3112 on the wire is port 0x1000, 4096.
        uint16_t port = uint16_t(rd16(&v[2]) ^ 0x2112);
        uint32_t ip = rd32(&v[4]) ^ stun::kMagicCookie;
        found = SocketAddr::v4(uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip), port);
        break;
      }
      if (type == stun::attr::mapped_address) found = SocketAddr::v4(v[4], v[5], v[6], v[7], rd16(&v[2]));
    }
    // Values are padded to four bytes, so a length of 5 advances by 4 + 8 = 12.
    off += 4 + ((alen + 3) & ~size_t(3));
  }
  if (!found) return false;
  // One answer is enough: without targets poll sends no more requests and later datagrams skip
  // this test. From here the datagram counts as handled, even when its address is no use as a
  // candidate.
  l.stun_targets.reset();
  rtc::Candidate c;
  c.type = rtc::CandidateType::srflx;
  c.address = *found;
  c.related = l.local_addr;
  if (found->is_unusable() || l.local_addr.v6) return true;
  auto added = l.rtc->add_local_candidate(c);
  if (!added) return true;
  queue_signal({{"k", "ice"},
                {"c", json::Object{{"candidate", added->to_sdp()}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}}}});
  return true;
}

void DirectCall::handle_datagram(std::span<const uint8_t> data, const SocketAddr& source) {
  if (!link_) return;
  Instant now = clock_->now();
  // Dropped before last_received moves, so a simulated cut runs into the silence limit just as a
  // real one does.
  if (cut_drops(now)) return;
  if (link_->stun_targets && own_stun_answer(data)) return;
  link_->last_received = now;
  link_->rtc->handle_receive(now, data, source, link_->local_addr);
}

void DirectCall::read_socket() {
  uint8_t buf[2048];
  // Empties the non-blocking socket; having nothing to read and an error both end the loop. Longer
  // datagrams are cut to the buffer's 2048 bytes.
  while (link_) {
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = ::recvfrom(link_->fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 0) return;
    uint8_t ip[4];
    std::memcpy(ip, &from.sin_addr, 4);
    handle_datagram(std::span(buf, size_t(n)), SocketAddr::v4(ip[0], ip[1], ip[2], ip[3], ntohs(from.sin_port)));
  }
}

// Runs the timers, then the STUN requests, then drains the connection and last checks the limits.
// It appends to items and returns when it must run again at the latest; none means there is no
// link, or it was just given up.
std::optional<Instant> DirectCall::poll(std::vector<DirectItem>& items) {
  if (!link_) return std::nullopt;
  Instant now = clock_->now();
  auto& l = *link_;
  l.rtc->handle_timeout(now);

  if (l.stun_targets && now >= l.stun_next) {
    // The lookup may have been unfinished when the link opened, so an empty list is fetched again.
    if (l.stun_targets->empty()) l.stun_targets = stun_addresses_->copy();
    if (l.stun_tries > 2) {
      l.stun_targets.reset();
    } else if (!l.stun_targets->empty()) {
      Bytes req = stun::encode_message(stun::method::binding, stun::Class::request, l.stun_txid, {});
      bool sent = false;
      for (const auto& a : *l.stun_targets) {
        if (a.v6) continue;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        std::memcpy(&sa.sin_addr, a.ip.data(), 4);
        sa.sin_port = htons(a.port);
        sent |= ::sendto(l.fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) >= 0;
      }
      if (sent) {
        ++l.stun_tries;
        // The wait grows with each round: 500, 1000 and 1500 ms. If no answer came by then, the
        // next due poll finds three tries and stops asking.
        l.stun_next = now + l.stun_tries * 500ms;
      } else if (now >= l.stun_deadline) {
        // Nothing could be sent in the whole window. Three tries make the next poll drop the
        // targets, and stun_next, already past, makes it due at once.
        l.stun_tries = 3;
      } else {
        l.stun_next = now + 20ms;
      }
    } else if (now < l.stun_deadline) {
      l.stun_next = now + 50ms;
    } else {
      l.stun_targets.reset();
    }
  }

  bool failed = false;
  // The connection must be drained until it names its next timeout, or packets would stay queued
  // and next_timeout would be stale.
  for (;;) {
    auto out = l.rtc->poll_output();
    if (auto* t = std::get_if<rtc::Transmit>(&out)) {
      if (cut_drops(now)) continue;
      if (l.active && !l.pair_logged) {
        l.pair_logged = true;
        // The first packet after connecting shows which remote address is in use. One that no
        // candidate announced was found by the ICE checks themselves, hence "prflx".
        auto it = candidate_kinds_.find(t->destination);
        info("chamada direta: par ICE com candidato " + (it == candidate_kinds_.end() ? std::string("prflx") : it->second) +
             " da outra ponta");
      }
      l.send_to(t->destination, t->data);
      continue;
    }
    if (auto* to = std::get_if<rtc::Timeout>(&out)) {
      l.next_timeout = to->at;
      break;
    }
    auto& ev = std::get<rtc::Event>(out);
    if (auto* e = std::get_if<rtc::event::Error>(&ev)) {
      info("chamada direta: rtc " + e->message);
      // A packet the stack refused is not the end of the call; a failed connection is.
      if (e->fatal) {
        failed = true;
        break;
      }
    } else if (std::get_if<rtc::event::Connected>(&ev)) {
      l.active = true;
      l.connected_at = now;
      l.disconnected_since.reset();
      info("chamada direta conectada");
    } else if (auto* s = std::get_if<rtc::event::IceStateChanged>(&ev)) {
      info("chamada direta: ICE " + std::string(rtc::to_string(s->state)));
      // Any other state clears the mark, so a drop that heals within the limit does not end the
      // link.
      if (s->state == rtc::IceState::disconnected) l.disconnected_since = now;
      else l.disconnected_since.reset();
    } else if (auto* m = std::get_if<rtc::event::MediaReceived>(&ev)) {
      if (m->mid == l.media[0]) items.push_back(audio_item(DirectItem::Kind::mic_audio, std::move(*m)));
      else if (m->mid == l.media[3])
        items.push_back(audio_item(DirectItem::Kind::screen_audio, std::move(*m)));
    } else if (auto* f = std::get_if<rtc::event::VideoFrameReceived>(&ev)) {
      std::optional<VideoSource> src;
      if (f->mid == l.media[1]) src = VideoSource::camera;
      else if (f->mid == l.media[2]) src = VideoSource::screen;
      bool known = f->codec == "H264" || f->codec == "VP8" || f->codec == "AV1";
      if (!src || !rights_.vin || !known) continue;
      // After a gap a frame may build on data that never arrived, while a keyframe stands alone
      // and passes. The peer is asked for a new keyframe, and the item tells the receiving side
      // that it is waiting for one.
      if (!f->contiguous && !f->keyframe) {
        l.rtc->request_keyframe(f->mid);
        items.push_back(item(DirectItem::Kind::keyframe_needed, *src));
        continue;
      }
      DirectItem it = item(DirectItem::Kind::video, *src);
      it.codec = f->codec;
      it.rtp_time = f->rtp_time;
      it.keyframe = f->keyframe;
      it.payload = std::move(f->data);
      items.push_back(std::move(it));
    } else if (auto* o = std::get_if<rtc::event::DataChannelOpen>(&ev)) {
      if (l.channel && o->stream_id == *l.channel) {
        l.channel_open = true;
        // The peer knows none of our wishes on a fresh channel, so send_layer_request must not
        // take them as already sent.
        sent_layers_.clear();
      }
    } else if (auto* msg = std::get_if<rtc::event::DataChannelMessage>(&ev)) {
      if (!l.channel || msg->stream_id != *l.channel) continue;
      auto v = json::parse(msg->text);
      if (!v || !v->is_object()) continue;
      const auto& obj = v->get_object();
      auto t = str(obj, "t");
      auto rid = str(obj, "rid");
      auto source = str(obj, "source");
      // An accepted message looks like {"t":"layer","source":"camera","rid":"h"}; an absent "t"
      // compares unequal and is ignored with the rest.
      if (t != "layer" || !rid || !source) continue;
      if (*rid != "h" && *rid != "m" && *rid != "l" && *rid != "off") continue;
      if (*source == "camera") camera_rid_ = std::string(*rid);
      else if (*source == "screen") screen_rid_ = std::string(*rid);
      else continue;
      // The peer can start decoding another layer only at a keyframe, so the change asks for one.
      items.push_back(item(DirectItem::Kind::keyframe_wanted, *source == "camera" ? VideoSource::camera : VideoSource::screen));
    } else if (auto* st = std::get_if<rtc::event::Stats>(&ev)) {
      for (const auto& ms : st->media)
        if (l.media[0] && ms.mid == *l.media[0] && ms.rtt) l.rtt = ms.rtt;
    } else if (auto* k = std::get_if<rtc::event::KeyframeRequest>(&ev)) {
      if (k->mid == l.media[1]) items.push_back(item(DirectItem::Kind::keyframe_wanted, VideoSource::camera));
      else if (k->mid == l.media[2]) items.push_back(item(DirectItem::Kind::keyframe_wanted, VideoSource::screen));
    }
  }

  // The chain logs one reason and leaves limit true when any test matches. A fatal error was
  // logged above and is carried by failed.
  bool limit = true;
  if (!l.active && now - l.created_at > kConnectLimit) info("chamada direta não conectou em 4 s: fica no servidor");
  else if (l.active && now - l.last_received > kSilenceLimit) info("chamada direta sem pacotes há 4 s: volta ao servidor");
  else if (l.disconnected_since && now - *l.disconnected_since > kDisconnectedLimit)
    info("chamada direta caiu: volta ao servidor");
  else limit = false;
  if (limit || failed) {
    // This destroys the link, so l must not be used after it.
    fall_back(true);
    return std::nullopt;
  }
  Instant next = l.next_timeout;
  if (l.stun_targets) next = std::min(next, l.stun_next);
  return next;
}

bool DirectCall::send_audio(int slot, std::span<const uint8_t> opus, uint32_t rtp_time,
                            std::optional<rtc::AudioLevel> level) {
  // Only the two audio slots are taken, and screen audio needs the screen right. False means that
  // nothing was written to the direct link.
  if (slot != 0 && slot != 3) return false;
  if (slot == 3 && !rights_.screen) return false;
  if (!is_active()) return false;
  auto& l = *link_;
  const auto& mid = l.media[size_t(slot)];
  if (!mid || !l.rtc->media(*mid)) return false;
  std::optional<uint8_t> pt;
  // The microphone's payload type is kept in the link, since another link may number its codecs
  // differently.
  if (slot == 0) {
    if (!l.opus_pt) l.opus_pt = l.rtc->payload_type(*mid, "opus");
    pt = *l.opus_pt;
  } else {
    pt = l.rtc->payload_type(*mid, "opus");
  }
  if (!pt) return false;
  return l.rtc->write_media(clock_->now(), *mid, *pt, rtp_time, opus, std::nullopt, level).has_value();
}

void DirectCall::send_video(VideoSource source, uint8_t layer, std::string_view codec, uint32_t rtp_time,
                            std::span<const uint8_t> frame) {
  if (source == VideoSource::camera ? !rights_.cam : !rights_.screen) return;
  // Only the layer the peer chose goes out: with "m" just layer 1 passes, and with "off" none
  // does. Layers above 2 are ruled out first because rid_of would call them "l".
  if (layer > 2 || (source == VideoSource::camera ? camera_rid_ : screen_rid_) != rid_of(layer)) return;
  if (!is_active()) return;
  auto& l = *link_;
  int slot = slot_of(source);
  const auto& mid = l.media[size_t(slot)];
  if (!mid) return;
  auto media = l.rtc->media(*mid);
  if (!media) return;
  auto key = std::pair{slot, std::string(codec)};
  auto it = l.video_pts.find(key);
  // Chosen once per slot and codec, and a miss is stored too, so a codec the peer lacks is not
  // searched for at every frame. For H264 an entry with packetization mode 1 and a profile
  // starting with "42" is preferred: "42e01f" wins over an earlier "640c1f". Without one, the
  // first entry of the codec is used.
  if (it == l.video_pts.end()) {
    std::optional<uint8_t> pt, first;
    for (const auto& c : media->codecs) {
      if (!c.is(codec)) continue;
      if (!first) first = c.payload_type;
      if (codec == "H264") {
        auto mode = c.param("packetization-mode");
        auto plid = c.param("profile-level-id");
        if (mode == "1" && plid && plid->size() >= 2 && (*plid)[0] == '4' && (*plid)[1] == '2') {
          pt = c.payload_type;
          break;
        }
      }
    }
    it = l.video_pts.emplace(key, pt ? pt : first).first;
  }
  if (!it->second) return;
  l.rtc->write_media(clock_->now(), *mid, *it->second, rtp_time, frame);
}

void DirectCall::request_keyframe(VideoSource source) {
  if (!is_active()) return;
  const auto& mid = link_->media[size_t(slot_of(source))];
  if (mid && link_->rtc->media(*mid)) link_->rtc->request_keyframe(*mid);
}

void DirectCall::send_layer_request(VideoSource source, std::string_view rid) {
  // A wish equal to the last one sent is skipped, so callers may repeat it freely. It is recorded
  // only after a successful send; one made before the channel opens is not kept and has to be made
  // again.
  auto it = sent_layers_.find(source);
  if (it != sent_layers_.end() && it->second == rid) return;
  if (!link_ || !link_->channel_open || !link_->channel) return;
  json::Object o{{"t", "layer"}, {"source", source == VideoSource::camera ? "camera" : "screen"}, {"rid", rid}};
  if (link_->rtc->send_text(*link_->channel, json::to_compact(o))) sent_layers_[source] = std::string(rid);
}

}  // namespace zuna::direct
