// Stateful fuzz target: two connections over an in-memory link, driven by a script of
// operations read from the input: renegotiations with edited offers and answers, media writes,
// keyframe requests, time steps, raw datagrams from the peer's or a stranger's address,
// damaged or lost datagrams on the link, remote candidates and raw descriptions.
//
// Input: byte 0 picks the media lines (bit 0: a simulcast audio line "0" with rids h, m, l,
// else plain audio; bit 1: a simulcast video line "1"; bit 2: a second audio line "2"; bit 3:
// do not connect before the script starts). Then operations, each an opcode byte (taken
// modulo the number of operations) and its arguments; a missing argument reads as 0.
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/rtc/connection.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;

// Hands out the input front to back and does not fail at its end. pos stays at or below the data
// size, which the iterator arithmetic in bytes depends on.
struct Reader {
  std::span<const uint8_t> data;
  size_t pos = 0;
  bool done() const { return pos >= data.size(); }
  uint8_t u8() { return pos < data.size() ? data[pos++] : 0; }
  Bytes bytes(size_t n) {
    // Callers may get fewer bytes than they asked for: with 10 bytes of data and pos at 7, a
    // request for 20 gives 3.
    n = std::min(n, data.size() - std::min(pos, data.size()));
    Bytes b(data.begin() + long(pos), data.begin() + long(pos + n));
    pos += n;
    return b;
  }
};

struct Side {
  std::unique_ptr<Connection> conn;
  SocketAddr addr;
};

// In-memory network between two connections under a virtual clock: drain moves their output into
// queue_, and run_for advances time and delivers what is due. Queued entries point at a and b, so
// a Link must stay where it was built.
class Link {
 public:
  Side a, b;
  Instant now = Instant{} + 1h;
  // Both counters are shared by the two directions and used up by drain in sending order. A
  // dropped datagram does not use up a damage count.
  int drop_next = 0;
  int damage_next = 0;
  uint8_t damage_byte = 0;

  Link() {
    a.conn = std::move(*Connection::create());
    b.conn = std::move(*Connection::create());
    a.addr = *SocketAddr::parse("10.0.0.1:5000");
    b.addr = *SocketAddr::parse("10.0.0.2:6000");
    Candidate ca, cb;
    ca.address = a.addr;
    cb.address = b.addr;
    (void)a.conn->add_local_candidate(ca);
    (void)b.conn->add_local_candidate(cb);
  }

  Side& other(Side& s) { return &s == &a ? b : a; }

  // Polls each side until it reports a Timeout and returns the earliest, at most an hour ahead.
  // Outputs other than Transmit and Timeout are discarded.
  Instant drain() {
    Instant next = now + 1h;
    for (Side* s : {&a, &b}) {
      // The cap ends the polling of a side that keeps producing output; such a side then adds no
      // timeout to next.
      for (int guard = 0; guard < 10000; ++guard) {
        Output o = s->conn->poll_output();
        if (auto* t = std::get_if<Transmit>(&o)) {
          if (drop_next > 0) {
            --drop_next;
            continue;
          }
          // An empty datagram is passed over because the modulo below would divide by zero. For
          // 150 bytes and damage_byte 200, byte 50 is changed.
          if (damage_next > 0 && !t->data.empty()) {
            --damage_next;
            t->data[damage_byte % t->data.size()] ^= 0x5a;
          }
          queue_.emplace(now + 5ms, Pending{&other(*s), std::move(*t)});
        } else if (auto* to = std::get_if<Timeout>(&o)) {
          next = std::min(next, to->at);
          break;
        }
      }
    }
    return next;
  }

  void run_for(Instant::duration d) {
    Instant end = now + d;
    // Each pass short of end moves the clock by 1 ms or more, so 20000 passes cover far more than
    // the 2.56 s of the longest run requested here.
    for (int guard = 0; guard < 20000; ++guard) {
      a.conn->handle_timeout(now);
      b.conn->handle_timeout(now);
      Instant next = drain();
      if (!queue_.empty()) next = std::min(next, queue_.begin()->first);
      // Tested after the timeouts and the drain, so both sides are also served at end itself.
      if (now >= end) break;
      now = std::clamp(next, now + 1ms, end);
      while (!queue_.empty() && queue_.begin()->first <= now) {
        // The extracted node keeps the datagram alive during the call; replies are picked up by
        // the next drain.
        auto node = queue_.extract(queue_.begin());
        Pending& p = node.mapped();
        p.to->conn->handle_receive(now, p.t.data, p.t.source, p.t.destination);
      }
    }
  }

  // Skips queue_, so the injected datagram has no latency, loss or damage; only the replies
  // drained here are subject to them.
  void deliver(Side& to, const Bytes& data, const SocketAddr& from) {
    to.conn->handle_receive(now, data, from, to.addr);
    drain();
  }

 private:
  struct Pending {
    Side* to;
    Transmit t;
  };
  // Keyed by arrival time. A multimap keeps equal keys in insertion order, so datagrams sent at
  // one instant arrive in that order.
  std::multimap<Instant, Pending> queue_;
};

// The initial setup uses none of "3", "9" and "x", so scripts can also name media and layers that
// do not exist.
const char* const kMids[] = {"0", "1", "2", "3", "9"};
const char* const kRids[] = {"h", "m", "l", "x"};

// Edits a description the way a faulty or hostile peer might.
void edit(SessionDescription& sd, Reader& in, const Fingerprint& foreign) {
  // what is a set of edit bits, while arg picks the section and supplies values. Both are read
  // before the empty check, so an edit takes two input bytes either way.
  uint8_t what = in.u8();
  uint8_t arg = in.u8();
  if (sd.media.empty()) return;
  MediaSection& m = sd.media[arg % sd.media.size()];
  if (what & 1)
    for (auto& x : sd.media) x.ice_ufrag = "changed";
  if (what & 2)
    for (auto& x : sd.media) x.fingerprint = foreign;
  if (what & 4) {
    if (!m.simulcast) m.simulcast = Simulcast{};
    std::vector<std::string> keep;
    // The high four bits of arg select the rids: 0x50 keeps "h" and "l", and anything below 16
    // leaves both lists empty.
    for (int i = 0; i < 4; ++i)
      if (arg & (16 << i)) keep.push_back(kRids[i]);
    m.simulcast->recv = keep;
    m.simulcast->send = keep;
  }
  if (what & 8) m.port = 0;
  if (what & 16) m.direction = Direction(arg % 4);
  if (what & 32) m.kind = m.kind == "audio" ? "video" : "audio";
  if (what & 64) sd.media.push_back(m);  // the same mid twice
  if (what & 128) {
    m.codecs.clear();
    m.formats = {"0"};
  }
}

// One offer and answer exchange, where bit 0 of the first byte edits the offer and bit 1 the
// answer. Any refusal returns early, so later operations may meet an offerer whose offer was not
// answered.
void negotiate(Side& offerer, Side& answerer, Reader& in, const Fingerprint& foreign) {
  uint8_t where = in.u8();
  auto offer = offerer.conn->create_offer();
  if (!offer) return;
  std::string offer_text = *offer;
  if (where & 1) {
    auto sd = SessionDescription::parse(offer_text);
    if (!sd) return;
    edit(*sd, in, foreign);
    offer_text = sd->to_string();
  }
  auto answer = answerer.conn->accept_offer(offer_text);
  if (!answer) return;
  std::string answer_text = *answer;
  if (where & 2) {
    auto sd = SessionDescription::parse(answer_text);
    if (!sd) return;
    edit(*sd, in, foreign);
    answer_text = sd->to_string();
  }
  (void)offerer.conn->accept_answer(answer_text);
}

}  // namespace
}  // namespace zuna::rtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zuna::rtc;
  using namespace std::chrono_literals;
  static bool quiet = [] {
    zuna::log::set_filter(*zuna::log::Filter::parse("error"));
    return true;
  }();
  (void)quiet;
  // Generated once per process and given to neither connection, so its fingerprint stands for a
  // certificate the peer does not hold.
  static const auto foreign = *Certificate::generate();
  Reader in{{data, size}};
  Link link;
  uint8_t setup = in.u8();
  std::vector<std::string> layers = {"h", "m", "l"};
  (void)link.a.conn->add_media({MediaKind::audio, "0", Direction::sendrecv,
                                setup & 1 ? layers : std::vector<std::string>{}, false});
  if (setup & 2) (void)link.a.conn->add_media({MediaKind::video, "1", Direction::sendrecv, layers, false});
  if (setup & 4) (void)link.a.conn->add_media({MediaKind::audio, "2", Direction::sendrecv, {}, true});
  (void)link.b.conn->add_media({MediaKind::audio, "0", Direction::sendrecv, {}, false});
  if (!(setup & 8)) {
    // An empty reader yields 0 for the edit bits, so this first exchange is unedited and takes
    // nothing from the script.
    Reader none{{}};
    negotiate(link.a, link.b, none, foreign->fingerprint());
    link.run_for(2s);
  }
  const SocketAddr stranger = *SocketAddr::parse("10.0.0.9:7000");
  for (int ops = 0; ops < 64 && !in.done(); ++ops) {
    uint8_t op = in.u8() % 11;
    // The side byte is consumed for each opcode, although 0, 1, 4, 6 and 7 do not use it.
    Side& side = in.u8() & 1 ? link.b : link.a;
    switch (op) {
      case 0: negotiate(link.a, link.b, in, foreign->fingerprint()); break;
      case 1: negotiate(link.b, link.a, in, foreign->fingerprint()); break;
      case 2: {
        const char* mid = kMids[in.u8() % 5];
        uint8_t r = in.u8();
        size_t len = size_t(in.u8()) * 8;
        Bytes frame = in.bytes(in.u8());
        // Pads or cuts the input bytes to len, which is 0 to 2040: a length byte of 2 makes a
        // 40-byte frame 16 bytes long.
        frame.resize(len, 0x42);
        std::optional<std::string_view> rid;
        // r has two uses: below 4 it names a layer, and modulo the codec count it picks the
        // payload type.
        if (r < 4) rid = kRids[r];
        auto codecs = side.conn->media(mid);
        uint8_t pt = codecs && !codecs->codecs.empty() ? codecs->codecs[r % codecs->codecs.size()].payload_type : 111;
        (void)side.conn->write_media(link.now, mid, pt, uint32_t(ops) * 960, frame, rid);
        link.drain();
        break;
      }
      case 3: {
        const char* mid = kMids[in.u8() % 5];
        uint8_t r = in.u8();
        std::optional<std::string_view> rid;
        // FIR needs bit 7 of r and a rid needs r below 4, so a FIR request goes out without a rid.
        if (r < 4) rid = kRids[r];
        (void)side.conn->request_keyframe(mid, rid, r & 0x80 ? KeyframeKind::fir : KeyframeKind::pli);
        link.drain();
        break;
      }
      case 4: link.run_for(std::chrono::milliseconds(10 * (1 + in.u8()))); break;
      case 5: {
        uint8_t from = in.u8();
        Bytes d = in.bytes(in.u8());
        link.deliver(side, d, from & 1 ? stranger : link.other(side).addr);
        break;
      }
      case 6: link.drop_next = in.u8() % 8; break;
      case 7:
        link.damage_next = in.u8() % 4;
        link.damage_byte = in.u8();
        break;
      case 8: {
        Bytes text = in.bytes(in.u8());
        (void)side.conn->add_remote_candidate(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        break;
      }
      case 9: {
        Bytes text = in.bytes(size_t(in.u8()) * 4);
        // sdp is only a view, so text has to outlive the calls below.
        std::string_view sdp(reinterpret_cast<const char*>(text.data()), text.size());
        if (text.size() % 2) (void)side.conn->accept_offer(sdp);
        else (void)side.conn->accept_answer(sdp);
        break;
      }
      case 10: {
        uint8_t k = in.u8();
        // Only 16 of the 256 values close the side; the script then carries on against the closed
        // connection.
        if (k < 16) side.conn->close();
        else (void)side.conn->add_media({k & 1 ? MediaKind::video : MediaKind::audio, kMids[k % 5],
                                         Direction(k % 4), k & 2 ? layers : std::vector<std::string>{}, false});
        break;
      }
    }
  }
  // Gives datagrams and timers left by the last operation time to run.
  link.run_for(1200ms);
  return 0;
}
