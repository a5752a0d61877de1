#include "zuna-media/src/rtc/sctp.hpp"

#include "zuna-base/src/log.hpp"

#include <usrsctp.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace zuna::rtc {
namespace {

constexpr std::string_view kLog = "zuna_media::rtc";

// usrsctp's process-wide state: the lock every call takes, the live associations (a callback
// for one already gone is dropped) and the clock its timers were last driven to.
struct Shared {
  std::mutex lock;
  bool initialised = false;
  std::set<const void*> live;
  std::optional<Instant> last_tick;
};

Shared& shared() {
  static Shared s;
  return s;
}

uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Whether the type-length-value list in [begin, end) is well formed: every length at least 4
// and inside the list, and nothing left over that is too short to be one.
bool tlvs_sane(std::span<const uint8_t> p, size_t begin, size_t end) {
  while (begin + 4 <= end) {
    size_t len = rd16(&p[begin + 2]);
    if (len < 4 || begin + len > end) return false;
    begin += (len + 3) & ~size_t(3);
  }
  return begin >= end;
}

// A packet whose chunks, or whose parameters and error causes, have impossible lengths. usrsctp
// walks a parameter of length 0 for ever, so such packets never reach it.
bool packet_sane(std::span<const uint8_t> p) {
  if (p.size() < 12) return false;
  size_t off = 12;
  while (off + 4 <= p.size()) {
    uint8_t type = p[off];
    size_t len = rd16(&p[off + 2]);
    if (len < 4 || off + len > p.size()) return false;
    // usrsctp walks parameters up to the padded end, so the padding is checked too.
    size_t end = std::min(off + ((len + 3) & ~size_t(3)), p.size());
    switch (type) {
      case 1:    // INIT
      case 2:    // INIT ACK
        if (len < 20 || !tlvs_sane(p, off + 20, end)) return false;
        break;
      case 6:    // ABORT
      case 9:    // ERROR
      case 130:  // RE-CONFIG
        if (!tlvs_sane(p, off + 4, end)) return false;
        break;
      case 0xc1:  // ASCONF
      case 0x80:  // ASCONF ACK
        if (len < 8 || !tlvs_sane(p, off + 8, end)) return false;
        break;
      default:
        break;
    }
    off += (len + 3) & ~size_t(3);
  }
  return true;
}

}  // namespace

int SctpAssociation::output(void* addr, void* buffer, size_t length, uint8_t, uint8_t) {
  // Called inside a usrsctp call, so the lock is held.
  if (!shared().live.contains(addr)) return 0;
  auto* self = static_cast<SctpAssociation*>(addr);
  auto* b = static_cast<const uint8_t*>(buffer);
  self->packets_.emplace_back(b, b + length);
  return 0;
}

int SctpAssociation::receive(struct socket*, union sctp_sockstore, void* data, size_t len, struct sctp_rcvinfo info, int flags,
                             void* ulp) {
  auto* self = static_cast<SctpAssociation*>(ulp);
  if (!data) return 1;
  if (self && shared().live.contains(self)) {
    auto* d = static_cast<const uint8_t*>(data);
    if (flags & MSG_NOTIFICATION) {
      const auto* n = static_cast<const union sctp_notification*>(data);
      if (len >= sizeof(sctp_assoc_change) && n->sn_header.sn_type == SCTP_ASSOC_CHANGE) {
        const auto& c = n->sn_assoc_change;
        if (c.sac_state == SCTP_COMM_UP || c.sac_state == SCTP_RESTART) self->up_ = true;
        if (c.sac_state == SCTP_COMM_LOST || c.sac_state == SCTP_SHUTDOWN_COMP ||
            c.sac_state == SCTP_CANT_STR_ASSOC) {
          self->up_ = false;
          self->failed_ = true;
        }
      }
    } else {
      // A large message may come in pieces; one over the limit is dropped whole.
      auto& part = self->partial_[info.rcv_sid];
      part.oversized = part.oversized || part.data.size() + len > self->max_message_size_;
      if (part.oversized) part.data.clear();
      else part.data.insert(part.data.end(), d, d + len);
      if (flags & MSG_EOR) {
        if (!part.oversized) self->messages_.push_back({info.rcv_sid, ntohl(info.rcv_ppid), std::move(part.data)});
        self->partial_.erase(info.rcv_sid);
      }
    }
  }
  std::free(data);
  return 1;
}

std::expected<std::unique_ptr<SctpAssociation>, std::string> SctpAssociation::create(uint32_t max_message_size) {
  std::unique_ptr<SctpAssociation> a(new SctpAssociation());
  a->max_message_size_ = max_message_size;
  std::lock_guard g(shared().lock);
  if (!shared().initialised) {
    usrsctp_init_nothreads(0, &SctpAssociation::output, nullptr);
    usrsctp_sysctl_set_sctp_ecn_enable(0);
    shared().initialised = true;
  }
  shared().live.insert(a.get());
  usrsctp_register_address(a.get());
  a->sock_ = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, &SctpAssociation::receive, nullptr, 0, a.get());
  if (!a->sock_) {
    usrsctp_deregister_address(a.get());
    shared().live.erase(a.get());
    return std::unexpected("SCTP socket could not be made");
  }
  usrsctp_set_non_blocking(a->sock_, 1);
  struct linger lg{1, 0};  // close aborts
  usrsctp_setsockopt(a->sock_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  int on = 1;
  usrsctp_setsockopt(a->sock_, IPPROTO_SCTP, SCTP_NODELAY, &on, sizeof on);
  usrsctp_setsockopt(a->sock_, IPPROTO_SCTP, SCTP_RECVRCVINFO, &on, sizeof on);
  struct sctp_initmsg init{};
  init.sinit_num_ostreams = 1024;
  init.sinit_max_instreams = 1024;
  usrsctp_setsockopt(a->sock_, IPPROTO_SCTP, SCTP_INITMSG, &init, sizeof init);
  for (uint16_t type : {uint16_t(SCTP_ASSOC_CHANGE)}) {
    struct sctp_event ev{};
    ev.se_assoc_id = SCTP_ALL_ASSOC;
    ev.se_type = type;
    ev.se_on = 1;
    usrsctp_setsockopt(a->sock_, IPPROTO_SCTP, SCTP_EVENT, &ev, sizeof ev);
  }
  struct sockaddr_conn local{};
  local.sconn_family = AF_CONN;
  local.sconn_port = htons(kSctpPort);
  local.sconn_addr = a.get();
  if (usrsctp_bind(a->sock_, reinterpret_cast<struct sockaddr*>(&local), sizeof local) < 0) {
    usrsctp_close(a->sock_);
    usrsctp_deregister_address(a.get());
    shared().live.erase(a.get());
    return std::unexpected("SCTP bind failed");
  }
  return a;
}

SctpAssociation::~SctpAssociation() {
  std::lock_guard g(shared().lock);
  if (sock_) usrsctp_close(sock_);
  usrsctp_deregister_address(this);
  shared().live.erase(this);
}

void SctpAssociation::connect() {
  std::lock_guard g(shared().lock);
  struct sockaddr_conn remote{};
  remote.sconn_family = AF_CONN;
  remote.sconn_port = htons(kSctpPort);
  remote.sconn_addr = this;
  int r = usrsctp_connect(sock_, reinterpret_cast<struct sockaddr*>(&remote), sizeof remote);
  if (r < 0 && errno != EINPROGRESS) {
    log::warn(kLog, "SCTP connect failed: {}", std::strerror(errno));
    failed_ = true;
  }
}

void SctpAssociation::handle_packet(std::span<const uint8_t> packet) {
  if (!packet_sane(packet)) {
    log::debug(kLog, "malformed SCTP packet dropped");
    return;
  }
  std::lock_guard g(shared().lock);
  usrsctp_conninput(this, packet.data(), packet.size(), 0);
}

void SctpAssociation::handle_timeout(Instant now) {
  std::lock_guard g(shared().lock);
  auto& last = shared().last_tick;
  // Another association, or a clock that started anew (tests), may be ahead: time then
  // simply goes on from here.
  if (!last || now < *last) last = now;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *last).count();
  if (ms <= 0) return;
  *last += std::chrono::milliseconds(ms);
  usrsctp_handle_timers(uint32_t(std::min<int64_t>(ms, 60'000)));
}

std::expected<void, std::string> SctpAssociation::send(uint16_t stream, uint32_t ppid, std::span<const uint8_t> data,
                                                       bool ordered, bool reliable) {
  if (data.size() > max_message_size_) return std::unexpected("message is larger than the peer takes");
  std::lock_guard g(shared().lock);
  struct sctp_sendv_spa spa{};
  spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
  spa.sendv_sndinfo.snd_sid = stream;
  spa.sendv_sndinfo.snd_ppid = htonl(ppid);
  spa.sendv_sndinfo.snd_flags = uint16_t(ordered ? 0 : SCTP_UNORDERED);
  if (!reliable) {
    spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
    spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
    spa.sendv_prinfo.pr_value = 0;
  }
  static const uint8_t kEmpty = 0;  // PPID 56 still needs one byte on the wire
  const void* bytes = data.empty() ? &kEmpty : data.data();
  size_t len = data.empty() ? 1 : data.size();
  ssize_t r = usrsctp_sendv(sock_, bytes, len, nullptr, 0, &spa, sizeof spa, SCTP_SENDV_SPA, 0);
  if (r < 0) return std::unexpected(std::string("SCTP send failed: ") + std::strerror(errno));
  return {};
}

std::vector<std::vector<uint8_t>> SctpAssociation::take_packets() {
  std::lock_guard g(shared().lock);
  std::vector<std::vector<uint8_t>> out(std::make_move_iterator(packets_.begin()), std::make_move_iterator(packets_.end()));
  packets_.clear();
  return out;
}

std::vector<SctpAssociation::Message> SctpAssociation::take_messages() {
  std::lock_guard g(shared().lock);
  return std::exchange(messages_, {});
}

bool SctpAssociation::up() {
  std::lock_guard g(shared().lock);
  return up_;
}

bool SctpAssociation::failed() {
  std::lock_guard g(shared().lock);
  return failed_;
}

}  // namespace zuna::rtc
