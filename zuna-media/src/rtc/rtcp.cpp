/*
 * Converts RTCP between datagram bytes and typed packets, in both directions. On the way in,
 * `parse_rtcp` walks a compound datagram, checks each header and padding, and hands the bare body
 * to `parse_one`; types or formats that one does not decode come back raw as `RtcpOther`. On the
 * way out, `write_rtcp` appends packets to one buffer, each bracketed by `begin` and `finish`,
 * which fills in the length once the body is known. Transport-wide feedback takes a second step:
 * its own pair of functions translates between `TransportFeedback` and the `RtcpOther` that
 * carries it. The functions keep no state between calls.
 */
#include "zuna-media/src/rtc/rtcp.hpp"
#include "zuna-media/src/rtc/wire.hpp"

#include <optional>

namespace zuna::rtc {
namespace {

using namespace wire;

// Reads `n` report blocks of 24 bytes each from the front of `b`. The size is checked once up
// front, so the indexing below needs no further tests; bytes after the last block are ignored.
std::expected<std::vector<ReportBlock>, std::string> blocks(std::span<const uint8_t> b, size_t n) {
  if (b.size() < n * 24) return std::unexpected("report blocks exceed packet");
  std::vector<ReportBlock> out;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &b[i * 24];
    ReportBlock r;
    r.ssrc = rd32(p);
    r.fraction_lost = p[4];
    int32_t lost = int32_t((uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7]);
    // The loss count is a signed 24-bit field, since duplicates can push it below zero.
    // Subtracting 2^24 extends the sign: 0xfffffe is 16777214 and becomes -2.
    if (lost & 0x800000) lost -= 0x1000000;
    r.cumulative_lost = lost;
    r.highest_sequence = rd32(p + 8);
    r.jitter = rd32(p + 12);
    r.last_sr = rd32(p + 16);
    r.delay_since_last_sr = rd32(p + 20);
    out.push_back(r);
  }
  return out;
}

void put_blocks(Bytes& o, const std::vector<ReportBlock>& rbs) {
  for (const auto& r : rbs) {
    put32(o, r.ssrc);
    o.push_back(r.fraction_lost);
    // Keeps the low 24 bits of the two's complement value, the inverse of the sign extension in
    // `blocks`: -2 is sent as 0xfffffe.
    uint32_t lost = uint32_t(r.cumulative_lost) & 0xffffff;
    o.push_back(uint8_t(lost >> 16));
    o.push_back(uint8_t(lost >> 8));
    o.push_back(uint8_t(lost));
    put32(o, r.highest_sequence);
    put32(o, r.jitter);
    put32(o, r.last_sr);
    put32(o, r.delay_since_last_sr);
  }
}

// Header with a placeholder length, fixed by `finish`.
size_t begin(Bytes& o, uint8_t count, uint8_t type) {
  // The offset is returned rather than a pointer because `o` may reallocate while the body is
  // appended.
  size_t start = o.size();
  o.push_back(uint8_t(0x80 | (count & 0x1f)));
  o.push_back(type);
  put16(o, 0);
  return start;
}

// Pads the packet to a whole word and patches the length left open by `begin`. Alignment is
// measured from `start`, not from the beginning of the buffer.
void finish(Bytes& o, size_t start) {
  while ((o.size() - start) % 4) o.push_back(0);
  // The length field counts 32-bit words less one. A receiver report with one block is 4 + 4 + 24
  // = 32 bytes, so 7 is stored, and `parse_rtcp` gets back (7 + 1) * 4 = 32.
  size_t words = (o.size() - start) / 4 - 1;
  o[start + 2] = uint8_t(words >> 8);
  o[start + 3] = uint8_t(words);
}

// Decodes one body, with header and padding already removed. `count` is the header's five-bit
// field: a number of blocks, chunks or sources for some types, a message format for the two
// feedback types.
std::expected<RtcpPacket, std::string> parse_one(uint8_t type, uint8_t count,
                                                 std::span<const uint8_t> body) {
  auto too_short = std::unexpected(std::string("RTCP packet too short"));
  switch (type) {
    case rtcp_type::sr: {
      if (body.size() < 24) return too_short;
      SenderReport sr;
      sr.ssrc = rd32(&body[0]);
      sr.ntp_time = (uint64_t(rd32(&body[4])) << 32) | rd32(&body[8]);
      sr.rtp_time = rd32(&body[12]);
      sr.packet_count = rd32(&body[16]);
      sr.octet_count = rd32(&body[20]);
      auto rb = blocks(body.subspan(24), count);
      if (!rb) return std::unexpected(rb.error());
      sr.reports = std::move(*rb);
      return sr;
    }
    case rtcp_type::rr: {
      if (body.size() < 4) return too_short;
      ReceiverReport rr;
      rr.ssrc = rd32(&body[0]);
      auto rb = blocks(body.subspan(4), count);
      if (!rb) return std::unexpected(rb.error());
      rr.reports = std::move(*rb);
      return rr;
    }
    case rtcp_type::sdes: {
      Sdes s;
      size_t off = 0;
      for (size_t c = 0; c < count; ++c) {
        if (off + 4 > body.size()) return too_short;
        Sdes::Chunk chunk;
        chunk.ssrc = rd32(&body[off]);
        off += 4;
        while (true) {
          if (off >= body.size()) return too_short;
          uint8_t item = body[off];
          if (item == 0) {
            // The end marker is at least one zero byte, and zeros fill the rest of the word. With
            // a three-byte name the marker is at offset 9, giving (9 + 4) & ~3 = 12; a marker
            // already on a word boundary takes that whole word.
            off = (off + 4) & ~size_t(3);  // end of chunk, pad to a word
            break;
          }
          // The first test must come first, as it ensures the length byte exists before the second
          // one reads it.
          if (off + 2 > body.size() || off + 2 + body[off + 1] > body.size()) return too_short;
          size_t len = body[off + 1];
          // Only the CNAME (item 1) is kept; other items are stepped over by their length. If a
          // chunk repeats it, the last one wins.
          if (item == 1)
            chunk.cname.assign(body.begin() + long(off + 2), body.begin() + long(off + 2 + len));
          off += 2 + len;
        }
        s.chunks.push_back(std::move(chunk));
      }
      return s;
    }
    case rtcp_type::bye: {
      // A count of zero is accepted and gives an empty list. Anything after the sources, such as a
      // reason text, is ignored.
      if (body.size() < 4 * size_t(count)) return too_short;
      Bye b;
      for (size_t i = 0; i < count; ++i) b.ssrcs.push_back(rd32(&body[i * 4]));
      return b;
    }
    case rtcp_type::rtpfb:
      if (count == 1) {
        if (body.size() < 8) return too_short;
        Nack n;
        n.sender_ssrc = rd32(&body[0]);
        n.media_ssrc = rd32(&body[4]);
        // Each entry names one lost packet plus a bitmap of the 16 after it, where bit i stands
        // for pid + i + 1. Pid 100 with bitmap 0x8001 expands to 100, 101 and 116. The cast to 16
        // bits carries the sequence across the wrap from 65535 to 0.
        for (size_t off = 8; off + 4 <= body.size(); off += 4) {
          uint16_t pid = rd16(&body[off]);
          uint16_t blp = rd16(&body[off + 2]);
          n.lost.push_back(pid);
          for (int i = 0; i < 16; ++i)
            if (blp & (1 << i)) n.lost.push_back(uint16_t(pid + i + 1));
        }
        return n;
      }
      break;
    case rtcp_type::psfb:
      if (count == 1) {
        if (body.size() < 8) return too_short;
        return Pli{rd32(&body[0]), rd32(&body[4])};
      }
      if (count == 4) {
        if (body.size() < 8) return too_short;
        Fir f;
        f.sender_ssrc = rd32(&body[0]);
        for (size_t off = 8; off + 8 <= body.size(); off += 8)
          f.entries.push_back({rd32(&body[off]), body[off + 4]});
        return f;
      }
      // Format 15 is shared by application-defined messages, so the four-letter tag decides.
      // Without it the packet falls through to `RtcpOther` instead of being an error.
      if (count == 15 && body.size() >= 16 && body[8] == 'R' && body[9] == 'E' && body[10] == 'M' &&
          body[11] == 'B') {
        Remb r;
        r.sender_ssrc = rd32(&body[0]);
        size_t n = body[12];
        uint8_t exp = body[13] >> 2;
        uint64_t mantissa = (uint64_t(body[13] & 3) << 16) | rd16(&body[14]);
        // The mantissa has 18 bits, so a shift of up to 46 fits in 64 bits. Larger exponents
        // saturate instead of losing the high bits.
        r.bitrate = exp > 46 ? UINT64_MAX : mantissa << exp;
        if (body.size() < 16 + 4 * n) return too_short;
        for (size_t i = 0; i < n; ++i) r.ssrcs.push_back(rd32(&body[16 + 4 * i]));
        return r;
      }
      break;
    default:
      break;
  }
  // Undecoded packets keep their type, count and body, so the caller can still interpret them, as
  // `parse_transport_feedback` does.
  return RtcpOther{type, count, Bytes(body.begin(), body.end())};
}

}  // namespace

// All or nothing: an error in any packet rejects the whole datagram, including packets already
// decoded before it. An empty datagram is an error too.
std::expected<std::vector<RtcpPacket>, std::string> parse_rtcp(std::span<const uint8_t> d) {
  std::vector<RtcpPacket> out;
  size_t off = 0;
  if (d.size() < 4) return std::unexpected("RTCP packet too short");
  while (off < d.size()) {
    if (off + 4 > d.size()) return std::unexpected("truncated RTCP header");
    if ((d[off] >> 6) != 2) return std::unexpected("RTCP version is not 2");
    bool padding = d[off] & 0x20;
    uint8_t count = d[off] & 0x1f;
    uint8_t type = d[off + 1];
    // The length is at least 4 even when the field is zero, so the loop always advances.
    size_t len = (size_t(rd16(&d[off + 2])) + 1) * 4;
    if (off + len > d.size()) return std::unexpected("RTCP length exceeds datagram");
    size_t body_len = len - 4;
    if (padding) {
      // The last byte tells how many bytes of padding there are, itself included, so zero is
      // invalid. The upper bound keeps `body_len` from wrapping below zero.
      uint8_t pad = d[off + len - 1];
      if (pad == 0 || pad > body_len) return std::unexpected("bad RTCP padding");
      body_len -= pad;
    }
    auto p = parse_one(type, count, d.subspan(off + 4, body_len));
    if (!p) return std::unexpected(p.error());
    out.push_back(std::move(*p));
    off += len;
  }
  return out;
}

// Appends to `o` without clearing it, which is how compound datagrams are built.
void write_rtcp(const RtcpPacket& p, Bytes& o) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, SenderReport>) {
          size_t s = begin(o, uint8_t(v.reports.size()), rtcp_type::sr);
          put32(o, v.ssrc);
          put32(o, uint32_t(v.ntp_time >> 32));
          put32(o, uint32_t(v.ntp_time));
          put32(o, v.rtp_time);
          put32(o, v.packet_count);
          put32(o, v.octet_count);
          put_blocks(o, v.reports);
          finish(o, s);
        } else if constexpr (std::is_same_v<T, ReceiverReport>) {
          size_t s = begin(o, uint8_t(v.reports.size()), rtcp_type::rr);
          put32(o, v.ssrc);
          put_blocks(o, v.reports);
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Sdes>) {
          size_t s = begin(o, uint8_t(v.chunks.size()), rtcp_type::sdes);
          for (const auto& c : v.chunks) {
            size_t cs = o.size();
            put32(o, c.ssrc);
            o.push_back(1);
            // The item length is a single byte, so a longer name is cut to 255 bytes, here and in
            // the copy below alike.
            o.push_back(uint8_t(std::min<size_t>(c.cname.size(), 255)));
            o.insert(o.end(), c.cname.begin(), c.cname.begin() + long(std::min<size_t>(c.cname.size(), 255)));
            // This zero ends the item list and is needed even if the chunk is already aligned;
            // without it a parser would read the next chunk as further items.
            o.push_back(0);
            while ((o.size() - cs) % 4) o.push_back(0);
          }
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Bye>) {
          size_t s = begin(o, uint8_t(v.ssrcs.size()), rtcp_type::bye);
          for (uint32_t x : v.ssrcs) put32(o, x);
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Nack>) {
          size_t s = begin(o, 1, rtcp_type::rtpfb);
          put32(o, v.sender_ssrc);
          put32(o, v.media_ssrc);
          size_t i = 0;
          // Packs the list greedily: an entry opens at `pid` and absorbs the following numbers
          // while they lie 1 to 16 ahead, modulo 2^16. 100, 101, 116, 117 becomes pid 100 with
          // bitmap 0x8001, then pid 117 with an empty one. A number that repeats `pid` or lies
          // behind it opens a new entry, so ascending input packs best.
          while (i < v.lost.size()) {
            uint16_t pid = v.lost[i++];
            uint16_t blp = 0;
            while (i < v.lost.size()) {
              uint16_t d = uint16_t(v.lost[i] - pid);
              if (d == 0 || d > 16) break;
              blp |= uint16_t(1 << (d - 1));
              ++i;
            }
            put16(o, pid);
            put16(o, blp);
          }
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Pli>) {
          size_t s = begin(o, 1, rtcp_type::psfb);
          put32(o, v.sender_ssrc);
          put32(o, v.media_ssrc);
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Fir>) {
          size_t s = begin(o, 4, rtcp_type::psfb);
          put32(o, v.sender_ssrc);
          put32(o, 0);
          for (const auto& e : v.entries) {
            put32(o, e.ssrc);
            o.push_back(e.sequence);
            o.push_back(0);
            put16(o, 0);
          }
          finish(o, s);
        } else if constexpr (std::is_same_v<T, Remb>) {
          size_t s = begin(o, 15, rtcp_type::psfb);
          put32(o, v.sender_ssrc);
          put32(o, 0);
          o.insert(o.end(), {'R', 'E', 'M', 'B'});
          uint64_t mantissa = v.bitrate;
          uint8_t exp = 0;
          // Halves the rate until it fits 18 bits, so low bits that are shifted out are lost and
          // the rate is rounded down. 2000000 takes three steps to 250000, sent as exponent 3.
          while (mantissa > 0x3ffff) {
            mantissa >>= 1;
            ++exp;
          }
          o.push_back(uint8_t(v.ssrcs.size()));
          o.push_back(uint8_t((exp << 2) | (mantissa >> 16)));
          put16(o, uint16_t(mantissa));
          for (uint32_t x : v.ssrcs) put32(o, x);
          finish(o, s);
        } else {
          size_t s = begin(o, v.count, v.type);
          o.insert(o.end(), v.body.begin(), v.body.end());
          finish(o, s);
        }
      },
      p);
}

Bytes write_rtcp(std::span<const RtcpPacket> packets) {
  Bytes o;
  for (const auto& p : packets) write_rtcp(p, o);
  return o;
}

// Builds the body only; the result still has to go through `write_rtcp` to get its header. The
// status chunks for all packets come first, then the deltas in the same order.
RtcpOther write_transport_feedback(const TransportFeedback& fb) {
  Bytes o;
  put32(o, fb.sender_ssrc);
  put32(o, fb.media_ssrc);
  put16(o, fb.base_sequence);
  put16(o, uint16_t(fb.deltas.size()));
  uint32_t ref = uint32_t(fb.reference_time) & 0xffffff;
  o.push_back(uint8_t(ref >> 16));
  o.push_back(uint8_t(ref >> 8));
  o.push_back(uint8_t(ref));
  o.push_back(fb.feedback_count);
  // Symbol 0 is a packet that did not arrive and has no delta bytes, 1 a delta that fits one
  // unsigned byte, 2 a signed two-byte delta for negative or larger values.
  auto symbol = [](const std::optional<int16_t>& d) { return !d ? 0 : (*d >= 0 && *d <= 255) ? 1 : 2; };
  for (size_t i = 0; i < fb.deltas.size(); i += 7) {
    // The top two bits mark a vector of seven two-bit symbols, first packet highest. Deltas 4,
    // none, -1 have symbols 1, 0, 2 and give 0xd200. Unused places in the last chunk stay 0, and
    // the packet count tells the reader to ignore them.
    uint16_t chunk = 0xc000;
    for (size_t j = 0; j < 7 && i + j < fb.deltas.size(); ++j)
      chunk |= uint16_t(symbol(fb.deltas[i + j]) << (12 - 2 * j));
    put16(o, chunk);
  }
  for (const auto& d : fb.deltas) {
    if (symbol(d) == 1) o.push_back(uint8_t(*d));
    else if (symbol(d) == 2) put16(o, uint16_t(*d));
  }
  while (o.size() % 4) o.push_back(0);
  return RtcpOther{rtcp_type::rtpfb, kTransportFeedbackFormat, std::move(o)};
}

// Returns nothing for another type or format, and for a body that ends before its chunks or deltas
// do.
std::optional<TransportFeedback> parse_transport_feedback(const RtcpOther& p) {
  if (p.type != rtcp_type::rtpfb || p.count != kTransportFeedbackFormat || p.body.size() < 16) return std::nullopt;
  const Bytes& b = p.body;
  TransportFeedback fb;
  fb.sender_ssrc = rd32(&b[0]);
  fb.media_ssrc = rd32(&b[4]);
  fb.base_sequence = rd16(&b[8]);
  size_t count = rd16(&b[10]);
  uint32_t ref = uint32_t(b[12]) << 16 | uint32_t(b[13]) << 8 | b[14];
  // Shifting the 24-bit value to the top and back down as signed extends its sign: 0xffffff
  // becomes -1.
  fb.reference_time = int32_t(ref << 8) >> 8;
  fb.feedback_count = b[15];
  std::vector<int> symbols;
  size_t pos = 16;
  // The last chunk may describe more packets than were announced, so each form below also stops at
  // `count`. That also bounds `symbols`, whatever run lengths are sent.
  while (symbols.size() < count) {
    if (pos + 2 > b.size()) return std::nullopt;
    uint16_t c = rd16(&b[pos]);
    pos += 2;
    if (!(c & 0x8000)) {  // run length
      int sym = (c >> 13) & 3;
      size_t run = c & 0x1fff;
      for (size_t i = 0; i < run && symbols.size() < count; ++i) symbols.push_back(sym);
    } else if (!(c & 0x4000)) {  // 14 one-bit symbols
      for (int j = 13; j >= 0 && symbols.size() < count; --j) symbols.push_back((c >> j) & 1);
    } else {  // 7 two-bit symbols
      for (int j = 6; j >= 0 && symbols.size() < count; --j) symbols.push_back((c >> (2 * j)) & 3);
    }
  }
  for (int sym : symbols) {
    if (sym == 0) {
      fb.deltas.push_back(std::nullopt);
    } else if (sym == 1) {
      if (pos + 1 > b.size()) return std::nullopt;
      fb.deltas.push_back(int16_t(b[pos++]));
    } else if (sym == 2) {
      if (pos + 2 > b.size()) return std::nullopt;
      fb.deltas.push_back(int16_t(rd16(&b[pos])));
      pos += 2;
    } else {
      // The two-bit value 3 has no known delta size, so the position of later deltas would be
      // lost; the whole message is refused.
      return std::nullopt;
    }
  }
  return fb;
}

// Round-trip time in units of 1/65536 s: the time since our sender report left, less the time the
// peer held it. A zero `last_sr` means the peer has no sender report to refer to.
std::optional<uint32_t> rtt_from_report(const ReportBlock& rb, uint64_t ntp_now) {
  if (rb.last_sr == 0) return std::nullopt;
  uint32_t now = ntp_middle(ntp_now);
  // Unsigned arithmetic survives the wrap of the 32-bit clock: now 0x00010000, report 0xffff0000
  // and delay 0x8000 give 0x18000, or 1.5 s.
  uint32_t rtt = now - rb.last_sr - rb.delay_since_last_sr;
  // A delay longer than the elapsed time wraps to a huge value, which reads as negative here and
  // is dropped.
  if (int32_t(rtt) < 0) return std::nullopt;
  return rtt;
}

}  // namespace zuna::rtc
