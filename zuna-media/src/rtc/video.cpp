/*
 * Turns whole encoded frames into RTP payloads and rebuilds frames from received packets. On the
 * way out, each packetize function cuts a frame into ordered payloads, using split_annex_b for
 * H.264 and parse_obu for AV1. On the way in, FrameAssembler::push stores packets by extended
 * sequence number, looks for a complete run with one RTP time, asks starts_frame whether its first
 * packet can open a frame, and hands the payloads to depacketize. The depacketizers return nothing
 * on malformed input instead of a partial frame. The assembler's delivered_, lost_ and
 * dropped_time_ carry over between calls and decide which packets are refused and whether a frame
 * is contiguous.
 */
#include "zuna-media/src/rtc/video.hpp"

#include <algorithm>
#include <cctype>

namespace zuna::rtc {
namespace {

// These two values sit in the low five bits of a payload's first byte, above the 1 to 23 range of
// plain NAL units, so that byte alone tells an aggregate or fragment from a single unit.
constexpr uint8_t kStapA = 24;
constexpr uint8_t kFuA = 28;
constexpr uint8_t kObuSequenceHeader = 1;
constexpr uint8_t kObuTemporalDelimiter = 2;
constexpr uint8_t kObuTileList = 8;

// Writes seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02. Zero still takes one byte, because the loop body runs before the test.
void put_leb128(Bytes& out, uint64_t v) {
  do {
    uint8_t b = v & 0x7f;
    v >>= 7;
    out.push_back(uint8_t(b | (v ? 0x80 : 0)));
  } while (v);
}

// Reads a LEB128 value at `pos`; nothing when it runs off the end or past 8 bytes.
std::optional<uint64_t> read_leb128(std::span<const uint8_t> in, size_t& pos) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) {
    if (pos >= in.size()) return std::nullopt;
    uint8_t b = in[pos++];
    v |= uint64_t(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) return v;
  }
  return std::nullopt;
}

// One AV1 OBU, split into its header bytes and payload (a size field, if any, removed).
struct Obu {
  uint8_t header = 0;
  std::optional<uint8_t> extension;
  // A view into the bytes given to parse_obu, so the Obu must not outlive that buffer.
  std::span<const uint8_t> payload;
  uint8_t type() const { return (header >> 3) & 0xf; }
};

// Reads one OBU at `pos` and moves `pos` past it. An OBU without a size field has no end of its
// own, so it is accepted only with `whole_rest`, where the caller knows that the input holds a
// single element.
std::optional<Obu> parse_obu(std::span<const uint8_t> in, size_t& pos, bool whole_rest) {
  if (pos >= in.size()) return std::nullopt;
  Obu o;
  o.header = in[pos++];
  if (o.header & 0x80) return std::nullopt;  // forbidden bit
  if (o.header & 0x04) {
    if (pos >= in.size()) return std::nullopt;
    o.extension = in[pos++];
  }
  if (o.header & 0x02) {
    auto size = read_leb128(in, pos);
    // Comparing with the bytes left, not adding the size to `pos`, keeps a huge declared size from
    // overflowing.
    if (!size || *size > in.size() - pos) return std::nullopt;
    o.payload = in.subspan(pos, size_t(*size));
    pos += size_t(*size);
  } else {
    if (!whole_rest) return std::nullopt;
    o.payload = in.subspan(pos);
    pos = in.size();
  }
  return o;
}

// Sets the size flag whatever the source header said, since the elements joined into one buffer
// can only be told apart by their sizes.
void write_obu(Bytes& out, const Obu& o) {
  out.push_back(uint8_t(o.header | 0x02));
  if (o.extension) out.push_back(*o.extension);
  put_leb128(out, o.payload.size());
  out.insert(out.end(), o.payload.begin(), o.payload.end());
}

// Whether an H.264 NAL unit, from its header byte and the byte after it, begins an access unit.
bool h264_starts_access_unit(uint8_t type, std::optional<uint8_t> next) {
  // SEI, SPS, PPS and the access unit delimiter come ahead of a picture's slices, so they count
  // without a look at the next byte.
  if (type == 6 || type == 7 || type == 8 || type == 9) return true;
  // A slice whose first_mb_in_slice is 0 (ue(v) 0 is a single 1 bit).
  if (type == 1 || type == 5) return next && (*next & 0x80);
  return false;
}

std::optional<DepacketizedFrame> depacketize_h264(std::span<const Bytes> payloads) {
  DepacketizedFrame f;
  bool in_fragment = false;
  // Appends one unit behind a 4-byte start code and notes a keyframe on an IDR slice (5) or SPS
  // (7). It refuses only an empty unit; the callers that ignore its result have already ruled that
  // out.
  auto nal = [&](std::span<const uint8_t> n) {
    if (n.empty()) return false;
    uint8_t type = n[0] & 0x1f;
    if (type == 5 || type == 7) f.keyframe = true;
    f.data.insert(f.data.end(), {0, 0, 0, 1});
    f.data.insert(f.data.end(), n.begin(), n.end());
    return true;
  };
  for (const Bytes& p : payloads) {
    if (p.empty()) return std::nullopt;
    uint8_t type = p[0] & 0x1f;
    if (type == kFuA) {
      // Indicator, fragment header and at least one byte of data.
      if (p.size() < 3) return std::nullopt;
      bool start = p[1] & 0x80, end = p[1] & 0x40;
      if (start) {
        if (in_fragment) return std::nullopt;
        // The original NAL header is not sent in a fragmented unit. It is rebuilt from the top
        // three bits of the indicator and the type in the fragment header: 0x7C 0x85 gives 0x65,
        // an IDR slice. Passing it through `nal` writes the start code once, and the fragments'
        // data is then appended directly behind it.
        uint8_t header = uint8_t((p[0] & 0xe0) | (p[1] & 0x1f));
        if (!nal(std::span<const uint8_t>(&header, 1))) return std::nullopt;
        in_fragment = true;
      } else if (!in_fragment) {
        return std::nullopt;
      }
      f.data.insert(f.data.end(), p.begin() + 2, p.end());
      if (end) in_fragment = false;
      continue;
    }
    if (in_fragment) return std::nullopt;  // a fragmented unit lost its end
    if (type == kStapA) {
      size_t pos = 1;
      while (pos < p.size()) {
        // Each aggregated unit has a 2-byte big-endian length in front. A cut-off length, a zero
        // length or one past the end rejects the whole frame.
        if (pos + 2 > p.size()) return std::nullopt;
        size_t len = size_t(p[pos] << 8 | p[pos + 1]);
        pos += 2;
        if (len == 0 || pos + len > p.size()) return std::nullopt;
        nal(std::span<const uint8_t>(p).subspan(pos, len));
        pos += len;
      }
    } else if (type >= 1 && type <= 23) {
      nal(p);
    } else {
      return std::nullopt;  // STAP-B, MTAP and FU-B are not in packetization mode 1
    }
  }
  if (in_fragment || f.data.empty()) return std::nullopt;
  return f;
}

// `size` is the length of the descriptor itself, and so the offset of the VP8 data in the payload.
struct Vp8Descriptor {
  size_t size = 0;
  bool start = false;
  uint8_t partition = 0;
  std::optional<uint16_t> picture_id;
};

std::optional<Vp8Descriptor> parse_vp8(std::span<const uint8_t> p) {
  if (p.empty()) return std::nullopt;
  Vp8Descriptor d;
  d.start = p[0] & 0x10;
  d.partition = p[0] & 0x07;
  size_t pos = 1;
  if (p[0] & 0x80) {
    if (pos >= p.size()) return std::nullopt;
    uint8_t x = p[pos++];
    if (x & 0x80) {
      if (pos >= p.size()) return std::nullopt;
      // The top bit of the first id byte chooses the 15-bit form in two bytes; otherwise the id is
      // the 7 bits of this one byte.
      if (p[pos] & 0x80) {
        if (pos + 2 > p.size()) return std::nullopt;
        d.picture_id = uint16_t((p[pos] & 0x7f) << 8 | p[pos + 1]);
        pos += 2;
      } else {
        d.picture_id = p[pos++];
      }
    }
    if (x & 0x40) ++pos;           // TL0PICIDX
    // The two flags share one byte, so it is skipped once whether one or both are set. The check
    // below catches skips that ran past the end.
    if (x & 0x30) ++pos;           // TID, Y, KEYIDX
    if (pos > p.size()) return std::nullopt;
  }
  d.size = pos;
  return d;
}

std::optional<DepacketizedFrame> depacketize_vp8(std::span<const Bytes> payloads) {
  DepacketizedFrame f;
  bool first = true;
  for (const Bytes& p : payloads) {
    auto d = parse_vp8(p);
    if (!d) return std::nullopt;
    if (first) {
      // The first payload must open partition 0 and hold at least one byte after its descriptor,
      // as the frame tag is read from there. Later payloads only need a descriptor that parses.
      if (!d->start || d->partition != 0 || d->size >= p.size()) return std::nullopt;
      f.keyframe = (p[d->size] & 0x01) == 0;  // P bit of the frame tag
      first = false;
    }
    f.data.insert(f.data.end(), p.begin() + long(d->size), p.end());
  }
  if (f.data.empty()) return std::nullopt;
  return f;
}

std::optional<DepacketizedFrame> depacketize_av1(std::span<const Bytes> payloads) {
  DepacketizedFrame f;
  // 0x12 is OBU type 2 with the size flag set, and 0x00 is its size. A result still 2 bytes long
  // at the end therefore means that no OBU was received.
  f.data = {0x12, 0x00};  // temporal delimiter
  Bytes pending;          // an OBU element continued across packets
  bool continuing = false;
  // Takes one complete element. Its OBU must fill it exactly; temporal delimiters and tile lists
  // are skipped without failing the frame.
  auto emit = [&](std::span<const uint8_t> element) {
    size_t pos = 0;
    auto o = parse_obu(element, pos, true);
    if (!o || pos != element.size()) return false;
    if (o->type() == kObuTemporalDelimiter || o->type() == kObuTileList) return true;
    if (o->type() == kObuSequenceHeader) f.keyframe = true;
    write_obu(f.data, *o);
    return true;
  };
  bool first = true;
  for (const Bytes& p : payloads) {
    if (p.empty()) return std::nullopt;
    uint8_t agg = p[0];
    bool z = agg & 0x80, y = agg & 0x40, n = agg & 0x08;
    int w = (agg >> 4) & 3;
    if (first && n) f.keyframe = true;
    if (first && z) return std::nullopt;
    first = false;
    // The first element must continue an earlier one exactly when the previous packet left one
    // open. A mismatch means the packets do not belong together.
    if (z != continuing) return std::nullopt;
    std::span<const uint8_t> rest(p);
    size_t pos = 1;
    std::vector<std::span<const uint8_t>> elements;
    while (pos < p.size()) {
      // With a nonzero W, element number W has no length and runs to the end of the packet. With W
      // = 0 each element has one.
      bool last_unsized = w != 0 && int(elements.size()) == w - 1;
      size_t len;
      if (last_unsized) {
        len = p.size() - pos;
      } else {
        auto l = read_leb128(rest, pos);
        if (!l || *l > p.size() - pos) return std::nullopt;
        len = size_t(*l);
      }
      elements.push_back(rest.subspan(pos, len));
      pos += len;
      if (last_unsized) break;
    }
    for (size_t i = 0; i < elements.size(); ++i) {
      bool cont_in = i == 0 && z;
      bool cont_out = i + 1 == elements.size() && y;
      if (cont_in) pending.insert(pending.end(), elements[i].begin(), elements[i].end());
      else pending.assign(elements[i].begin(), elements[i].end());
      // The last element goes on in the next packet, so it stays in `pending` and is not parsed
      // yet.
      if (cont_out) break;
      if (!pending.empty() && !emit(pending)) return std::nullopt;
      pending.clear();
    }
    if (elements.empty() && (z || y)) return std::nullopt;
    continuing = y;
    if (pending.size() > kMaxFrameBytes) return std::nullopt;
  }
  if (continuing || f.data.size() == 2) return std::nullopt;
  return f;
}

}  // namespace

std::optional<VideoCodec> video_codec(std::string_view name) {
  // Only `name` is upper-cased, so the literals passed in must be upper case already.
  auto is = [&](std::string_view n) {
    return name.size() == n.size() && std::equal(name.begin(), name.end(), n.begin(), [](char a, char b) {
             return std::toupper(static_cast<unsigned char>(a)) == b;
           });
  };
  if (is("H264")) return VideoCodec::h264;
  if (is("VP8")) return VideoCodec::vp8;
  if (is("AV1")) return VideoCodec::av1;
  return std::nullopt;
}

// The spans point into `d` and are never empty. Bytes before the first start code are ignored. For
// 00 00 00 01 67 AA 00 00 01 68 the units are 67 AA and 68.
std::vector<std::span<const uint8_t>> split_annex_b(std::span<const uint8_t> d) {
  std::vector<std::span<const uint8_t>> out;
  size_t i = 0, start = SIZE_MAX;
  auto close = [&](size_t end) {
    if (start == SIZE_MAX) return;
    while (end > start && d[end - 1] == 0) --end;  // trailing zeros and a 4-byte code's lead
    if (end > start) out.push_back(d.subspan(start, end - start));
  };
  while (i + 3 <= d.size()) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
      close(i);
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  close(d.size());
  return out;
}

std::vector<Bytes> packetize_h264(std::span<const uint8_t> annex_b, size_t limit) {
  std::vector<Bytes> out;
  std::vector<std::span<const uint8_t>> group;
  // Starts at 1 for the STAP-A header byte; each unit then adds its size plus 2 for its length
  // field.
  size_t group_size = 1;
  auto flush = [&] {
    // A lone unit goes out as it is, without the aggregation overhead. This is why a unit of up to
    // `limit` bytes may start a group although it would not fit in a STAP-A.
    if (group.size() == 1) {
      out.emplace_back(group[0].begin(), group[0].end());
    } else if (group.size() > 1) {
      Bytes p{0};
      // The aggregate's header takes the F bit if any unit has it, and the highest NRI among them.
      uint8_t f = 0, nri = 0;
      for (auto n : group) {
        f |= n[0] & 0x80;
        nri = std::max<uint8_t>(nri, n[0] & 0x60);
        p.push_back(uint8_t(n.size() >> 8));
        p.push_back(uint8_t(n.size()));
        p.insert(p.end(), n.begin(), n.end());
      }
      p[0] = uint8_t(f | nri | kStapA);
      out.push_back(std::move(p));
    }
    group.clear();
    group_size = 1;
  };
  for (auto n : split_annex_b(annex_b)) {
    if (n.size() + 2 + group_size <= limit) {
      group.push_back(n);
      group_size += n.size() + 2;
      continue;
    }
    flush();
    if (n.size() <= limit) {
      group.push_back(n);
      group_size += n.size() + 2;
      continue;
    }
    uint8_t indicator = uint8_t((n[0] & 0xe0) | kFuA);
    uint8_t type = n[0] & 0x1f;
    size_t pos = 1;
    size_t chunk = limit - 2;
    size_t count = (n.size() - 1 + chunk - 1) / chunk;
    // Needs a limit above 2. A 3,000-byte unit with limit 1,200 leaves 2,999 bytes after its
    // header: chunk is 1,198, count 3 and even 1,000, giving fragments of 1,000, 1,000 and 999
    // bytes.
    size_t even = (n.size() - 1 + count - 1) / count;  // equal fragments
    while (pos < n.size()) {
      size_t len = std::min(even, n.size() - pos);
      Bytes p{indicator, uint8_t(type | (pos == 1 ? 0x80 : 0) | (pos + len == n.size() ? 0x40 : 0))};
      p.insert(p.end(), n.begin() + long(pos), n.begin() + long(pos + len));
      out.push_back(std::move(p));
      pos += len;
    }
  }
  flush();
  return out;
}

// Needs a limit above the 4 descriptor bytes. Bit 15 of `picture_id` is not sent. An empty frame
// still yields one packet, holding only a descriptor, which depacketize_vp8 refuses.
std::vector<Bytes> packetize_vp8(std::span<const uint8_t> frame, uint16_t picture_id, size_t limit) {
  std::vector<Bytes> out;
  constexpr size_t kDescriptor = 4;
  size_t chunk = limit - kDescriptor;
  size_t count = std::max<size_t>(1, (frame.size() + chunk - 1) / chunk);
  size_t even = (frame.size() + count - 1) / count;
  size_t pos = 0;
  do {
    size_t len = std::min(even, frame.size() - pos);
    Bytes p{uint8_t(0x80 | (pos == 0 ? 0x10 : 0)), 0x80, uint8_t(0x80 | ((picture_id >> 8) & 0x7f)),
            uint8_t(picture_id)};
    p.insert(p.end(), frame.begin() + long(pos), frame.begin() + long(pos + len));
    out.push_back(std::move(p));
    pos += len;
  } while (pos < frame.size());
  return out;
}

std::vector<Bytes> packetize_av1(std::span<const uint8_t> tu, size_t limit) {
  std::vector<Bytes> elements;  // OBUs without size fields
  bool sequence_header = false;
  size_t pos = 0;
  while (pos < tu.size()) {
    auto o = parse_obu(tu, pos, false);
    // Stops at the first OBU that does not parse or has no size; those before it are still sent.
    if (!o) break;
    if (o->type() == kObuTemporalDelimiter || o->type() == kObuTileList) continue;
    if (o->type() == kObuSequenceHeader) sequence_header = true;
    Bytes e{uint8_t(o->header & ~0x02)};
    if (o->extension) e.push_back(*o->extension);
    e.insert(e.end(), o->payload.begin(), o->payload.end());
    elements.push_back(std::move(e));
  }
  std::vector<Bytes> out;
  Bytes p{0};
  for (size_t i = 0; i < elements.size(); ++i) {
    std::span<const uint8_t> rest(elements[i]);
    while (!rest.empty()) {
      // Needs a limit above 4, so that a packet holding only its aggregation header has room for
      // data.
      size_t room = limit > p.size() + 3 ? limit - p.size() - 3 : 0;  // up to 3 bytes of length
      if (room == 0) {  // only at an element's start: a fragment is always followed by a push
        out.push_back(std::move(p));
        p = {0};
        continue;
      }
      size_t len = std::min(room, rest.size());
      put_leb128(p, len);
      p.insert(p.end(), rest.begin(), rest.begin() + long(len));
      rest = rest.subspan(len);
      // A cut element sets Y on this packet and Z on the next, the pair that depacketize_av1
      // checks against each other.
      if (!rest.empty()) {
        p[0] |= 0x40;
        out.push_back(std::move(p));
        p = {0x80};
      }
    }
  }
  if (p.size() > 1) out.push_back(std::move(p));
  if (!out.empty() && sequence_header) out[0][0] |= 0x08;  // N
  return out;
}

std::optional<DepacketizedFrame> depacketize(VideoCodec codec, std::span<const Bytes> payloads) {
  switch (codec) {
    case VideoCodec::h264: return depacketize_h264(payloads);
    case VideoCodec::vp8: return depacketize_vp8(payloads);
    case VideoCodec::av1: return depacketize_av1(payloads);
  }
  return std::nullopt;
}

bool starts_frame(VideoCodec codec, std::span<const uint8_t> p) {
  if (p.empty()) return false;
  switch (codec) {
    case VideoCodec::h264: {
      uint8_t type = p[0] & 0x1f;
      auto at = [&](size_t i) -> std::optional<uint8_t> {
        if (i < p.size()) return p[i];
        return std::nullopt;
      };
      // In a STAP-A the first unit's header follows the aggregate header and a 2-byte length, at
      // index 3. In an FU-A the type is in byte 1 and the unit's second byte is at index 2.
      if (type == kStapA) return p.size() > 3 && h264_starts_access_unit(p[3] & 0x1f, at(4));
      if (type == kFuA) return p.size() > 2 && (p[1] & 0x80) && h264_starts_access_unit(p[1] & 0x1f, at(2));
      return h264_starts_access_unit(type, at(1));
    }
    case VideoCodec::vp8: {
      auto d = parse_vp8(p);
      return d && d->start && d->partition == 0;
    }
    // Z clear says only that the packet does not continue an earlier OBU.
    case VideoCodec::av1: return !(p[0] & 0x80);
  }
  return false;
}

std::optional<uint16_t> vp8_picture_id(std::span<const uint8_t> payload) {
  auto d = parse_vp8(payload);
  if (!d) return std::nullopt;
  return d->picture_id;
}

// Picks the value nearest to `highest` among those with these low 16 bits. With highest 0x1FFFE,
// seq 3 first gives 0x10003, more than 0x8000 behind, and becomes 0x20003. With highest 0x20002,
// seq 0xFFFF gives 0x2FFFF and becomes 0x1FFFF.
uint64_t extend_sequence(std::optional<uint64_t> highest, uint16_t seq) {
  if (!highest) return seq + (uint64_t(1) << 16);  // room below the first for late packets
  uint64_t base = *highest & ~uint64_t(0xffff);
  uint64_t c = base | seq;
  if (c > *highest && c - *highest > 0x8000 && c >= 0x10000) c -= 0x10000;
  else if (c < *highest && *highest - c > 0x8000) c += 0x10000;
  return c;
}

void FrameAssembler::drop_time(uint32_t rtp_time) {
  std::erase_if(packets_, [&](const auto& kv) { return kv.second.rtp_time == rtp_time; });
}

std::vector<AssembledFrame> FrameAssembler::push(uint64_t seq, uint32_t rtp_time, bool marker,
                                                 std::span<const uint8_t> payload) {
  std::vector<AssembledFrame> out;
  if (delivered_ && seq <= *delivered_) return out;  // late or repeated
  // The rest of a frame dropped for its size is refused here, or it would start to pile up again.
  if (dropped_time_ && *dropped_time_ == rtp_time) return out;
  if (!packets_.emplace(seq, Packet{rtp_time, marker, Bytes(payload.begin(), payload.end())}).second) return out;

  size_t count = 0, bytes = 0;
  for (const auto& [s, p] : packets_)
    if (p.rtp_time == rtp_time) {
      ++count;
      bytes += p.payload.size();
    }
  if (count > kMaxFramePackets || bytes > kMaxFrameBytes) {
    drop_time(rtp_time);
    dropped_time_ = rtp_time;
    lost_ = true;
    return out;
  }
  // Packets of frames that can never complete are not kept for ever.
  while (packets_.size() > 2 * kMaxFramePackets) {
    // Evicts the lowest sequence numbers first. If that removes the packet just added, the lookup
    // below finds nothing and no frame comes out.
    packets_.erase(packets_.begin());
    lost_ = true;
  }

  uint64_t probe = seq;
  while (true) {
    auto it = packets_.find(probe);
    if (it == packets_.end()) break;
    uint32_t t = it->second.rtp_time;
    // Forward to the marker, backward to the first packet.
    uint64_t last = probe;
    while (!packets_.at(last).marker) {
      auto n = packets_.find(last + 1);
      if (n == packets_.end() || n->second.rtp_time != t) break;
      last = last + 1;
    }
    // No marker reached without a gap: the frame's end is still to come, so its packets stay.
    if (!packets_.at(last).marker) break;
    uint64_t first = probe;
    while (true) {
      auto p = packets_.find(first - 1);
      if (p == packets_.end() || p->second.rtp_time != t) break;
      first = first - 1;
    }
    auto before = packets_.find(first - 1);
    bool known_start = (before != packets_.end() && before->second.rtp_time != t) ||
                       (delivered_ && *delivered_ + 1 == first) ||
                       starts_frame(codec_, packets_.at(first).payload);
    // The run may lack its first packets, so it waits for them.
    if (!known_start) break;
    std::vector<Bytes> payloads;
    for (uint64_t s = first; s <= last; ++s) payloads.push_back(std::move(packets_.at(s).payload));
    auto frame = depacketize(codec_, payloads);
    // Packets still held below this frame belong to frames that can no longer be delivered.
    bool contiguous = !lost_ && (!delivered_ || *delivered_ + 1 == first) && packets_.begin()->first == first;
    // `contiguous` is worked out before this, because the erase and the new `delivered_` change
    // what it reads.
    packets_.erase(packets_.begin(), packets_.upper_bound(last));
    // Set even when depacketizing fails, so late packets up to `last` are refused. If 11 ended the
    // last frame and 13 to 14 form the next, that frame comes out as not contiguous and a late 12
    // is ignored.
    delivered_ = last;
    if (frame) {
      out.push_back({t, std::move(frame->data), frame->keyframe, contiguous});
      lost_ = false;
    } else {
      lost_ = true;
    }
    probe = last + 1;  // a later frame that was waiting for this one's end
  }
  return out;
}

}  // namespace zuna::rtc
