// The media path of a connection: RTP out and in (packetizers, routing, assembly), RTCP
// reports and keyframe requests, transport-wide feedback and statistics.
#include "zuna-media/src/rtc/connection.hpp"

#include "zuna-base/src/log.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
constexpr std::string_view kLog = "zuna_media::rtc";
// Limits a frame that must travel in one packet, leaving room for the RTP header, extensions and
// SRTP tag within a common 1500-byte MTU.
constexpr size_t kMaxPacketPayload = 1200;
constexpr auto kTransportFeedbackInterval = 100ms;
// Used twice: as the span of sequence numbers one feedback may cover, and as the number of waiting
// packets that forces a feedback out before its interval ends.
constexpr size_t kMaxFeedbackPackets = 4096;
// Receive streams the peer did not list by SSRC: per line, three simulcast layers and their
// repair streams (or as many as the line's rids ask for); per connection, a small total that
// grows with the receiving lines. Each video stream holds a frame assembler of megabytes.
constexpr size_t kMaxStreamsPerLine = 6;
constexpr size_t kMaxStreams = 16;
// A stream this long without a packet gives way to a new SSRC (an encoder restart).
constexpr auto kStreamIdle = 5s;

}  // namespace

void Connection::send_transport_feedback(Instant now) {
  if (twcc_received_.empty()) return;
  // One feedback covers at most a window of sequence numbers; a peer jumping far ahead
  // loses the report of what lies before the window.
  uint64_t last = twcc_received_.rbegin()->first;
  // With `last` at 10000, everything below 5905 goes and 5905 to 10000 stay, which is 4096
  // numbers. `last` itself always survives, so the map is not empty when `begin()` is read next.
  twcc_received_.erase(twcc_received_.begin(), twcc_received_.lower_bound(last > kMaxFeedbackPackets ? last - kMaxFeedbackPackets + 1 : 0));
  uint64_t base = twcc_received_.begin()->first;
  auto us = [](Instant t) { return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count(); };
  TransportFeedback fb;
  fb.sender_ssrc = primary_ssrc();
  fb.media_ssrc = recv_.empty() ? 0 : recv_.begin()->first;
  fb.base_sequence = uint16_t(base);
  // The reference time counts steps of 64 ms in a 24-bit field, and deltas count steps of 250 µs.
  // A first arrival at 1,000,100 µs gives reference 15 (960,000 µs) and a first delta of 160
  // ticks.
  int64_t reference = us(twcc_received_.begin()->second) / 64'000;
  fb.reference_time = int32_t(reference & 0xffffff);
  fb.feedback_count = twcc_feedback_count_++;
  int64_t previous = reference * 64'000;
  auto it = twcc_received_.begin();
  for (uint64_t seq = base; seq <= last; ++seq) {
    // A number that never arrived still takes a slot, so `deltas` holds one entry for each
    // sequence number from `base` to `last`.
    if (it == twcc_received_.end() || it->first != seq) {
      fb.deltas.push_back(std::nullopt);
      continue;
    }
    int64_t ticks = std::clamp<int64_t>((us(it->second) - previous) / 250, INT16_MIN, INT16_MAX);
    // Advances by the rounded ticks and not by the true arrival time, so rounding errors do not
    // add up. After the 160 ticks above `previous` is 1,000,000, and an arrival at 1,000,300 µs is
    // 1 tick. Ticks are negative when a higher number arrived first.
    previous += ticks * 250;
    fb.deltas.push_back(int16_t(ticks));
    ++it;
  }
  twcc_received_.clear();
  send_rtcp({write_transport_feedback(fb)}, rtcp_rsize_);
  next_twcc_ = now + kTransportFeedbackInterval;
}

bool Connection::admit_stream(Instant now, const Transceiver& t) {
  size_t on_line = 0, lines = 0;
  for (const auto& x : transceivers_)
    if (!x.stopped && receives(x.direction)) ++lines;
  for (const auto& [ssrc, s] : recv_)
    if (s.mid == t.config.mid) ++on_line;
  // A line that asks for four rids may hold 8 streams instead of 6, and ten receiving lines raise
  // the connection's total from 16 to 20. Signalled streams are not refused here but do count
  // toward both caps.
  size_t line_cap = std::max({kMaxStreamsPerLine, 2 * t.receive_rids.size(), t.remote_ssrcs.size()});
  size_t total_cap = std::max(kMaxStreams, 2 * lines);
  // The quietest stream in scope (this line, or any), when it has been idle long enough.
  auto evict = [&](bool line_only) {
    auto oldest = recv_.end();
    for (auto it = recv_.begin(); it != recv_.end(); ++it)
      if ((!line_only || it->second.mid == t.config.mid) &&
          (oldest == recv_.end() || it->second.last_packet < oldest->second.last_packet))
        oldest = it;
    // Only the quietest stream is tested: if even that one had a packet within `kStreamIdle`, no
    // other in scope can be idle long enough.
    if (oldest == recv_.end() || now - oldest->second.last_packet < kStreamIdle) return false;
    log::debug(kLog, "SSRC {} on mid {} idle, dropped", oldest->first, oldest->second.mid);
    recv_.erase(oldest);
    return true;
  };
  // The line is checked first because a stream dropped there also frees a place in the
  // connection's total.
  if (on_line >= line_cap && !evict(true)) return false;
  if (recv_.size() >= total_cap && !evict(false)) return false;
  return true;
}

// Finds or creates the receive stream of a packet; null means the packet is to be dropped. The
// pointer goes into `recv_`, a map, so it survives insertions but not the erasure of its own
// entry, which `admit_stream` may do when a later SSRC needs room.
Connection::RecvStream* Connection::route(Instant now, const RtpHeader& h) {
  if (auto it = recv_.find(h.ssrc); it != recv_.end()) return &it->second;
  Transceiver* t = nullptr;
  std::optional<std::string> rid;
  // An extension id of 0 means the extension was not negotiated. A known SSRC has already returned
  // above, so a peer may stop sending mid and rid once its stream is set up.
  if (mid_ext_)
    if (const auto* e = h.extension(mid_ext_)) t = find(extension_text(*e));
  if (rid_ext_)
    if (const auto* e = h.extension(rid_ext_)) rid = std::string(extension_text(*e));
  if (!t)
    for (auto& x : transceivers_)
      if (std::ranges::binary_search(x.remote_ssrcs, h.ssrc)) t = &x;
  if (!t) {
    // The payload type decides only if exactly one receiving line has it. Two audio lines that
    // both use 111 make `count` 2 and the packet is dropped; the `break` keeps one line from
    // counting twice.
    Transceiver* only = nullptr;
    int count = 0;
    for (auto& x : transceivers_)
      if (!x.stopped && receives(x.direction))
        for (const auto& c : x.codecs)
          if (c.payload_type == h.payload_type) {
            only = &x;
            ++count;
            break;
          }
    if (count == 1) t = only;
  }
  if (!t || t->stopped || !receives(t->direction)) return nullptr;
  // Listed SSRCs skip the caps, since the remote description fixes how many there can be. The
  // binary search relies on `remote_ssrcs` being sorted.
  bool signalled = std::ranges::binary_search(t->remote_ssrcs, h.ssrc);
  if (!signalled && !admit_stream(now, *t)) {
    log::debug(kLog, "SSRC {} on mid {} refused: too many receive streams", h.ssrc, t->config.mid);
    return nullptr;
  }
  RecvStream s;
  s.mid = t->config.mid;
  s.rid = rid;
  s.ssrc = h.ssrc;
  for (const auto& c : t->codecs)
    if (c.payload_type == h.payload_type) s.clock_rate = c.clock_rate;
  log::debug(kLog, "receiving SSRC {} on mid {}{}", h.ssrc, s.mid, rid ? " rid " + *rid : "");
  return &recv_.emplace(h.ssrc, s).first->second;
}

void Connection::handle_rtp(Instant now, std::span<const uint8_t> data, const SocketAddr& source) {
  auto plain = srtp_in_->unprotect_rtp(data);
  if (!plain) {
    log::debug(kLog, "SRTP packet dropped: {}", plain.error());
    return;
  }
  // Told to ICE only after the packet has passed SRTP, so datagrams that fail authentication do
  // not count as traffic from that address.
  ice_.note_traffic(now, source);
  receive_rtp(now, *plain);
}

void Connection::receive_rtp(Instant now, std::span<const uint8_t> plain) {
  auto pkt = parse_rtp(plain);
  if (!pkt) return;
  const RtpHeader& h = pkt->header;
  // Recorded before routing, because these numbers run across all the peer's streams: a packet no
  // stream accepts did still arrive, and leaving it out would report it as lost.
  if (twcc_ext_)
    if (const auto* e = h.extension(twcc_ext_))
      if (auto seq = parse_transport_sequence(*e)) {
        uint64_t ext = extend_sequence(twcc_highest_, *seq);
        twcc_highest_ = std::max(twcc_highest_.value_or(0), ext);
        // The interval starts with the first waiting packet, so nothing is scheduled here while no
        // packets with this extension come in.
        if (twcc_received_.empty()) next_twcc_ = now + kTransportFeedbackInterval;
        // `emplace` keeps the first arrival time when a number is seen twice.
        twcc_received_.emplace(ext, now);
        if (twcc_received_.size() >= kMaxFeedbackPackets) send_transport_feedback(now);
      }
  RecvStream* s = route(now, h);
  if (!s) return;
  // For a known SSRC `route` does not look at the line again, so the line and its codecs are
  // checked here for each packet; renegotiation may have changed them.
  Transceiver* t = find(s->mid);
  if (!t) return;
  const Codec* codec = nullptr;
  for (const auto& c : t->codecs)
    if (c.payload_type == h.payload_type) codec = &c;
  if (!codec) return;
  // Set only once the payload type is known to be negotiated, so a stream carrying nothing usable
  // ages and can be evicted by `admit_stream`.
  s->last_packet = now;
  s->clock_rate = codec->clock_rate;

  bool contiguous = true;
  if (!s->started) {
    s->started = true;
    s->base_seq = h.sequence;
    s->max_seq = h.sequence;
  } else if (seq_newer(h.sequence, s->max_seq)) {
    // The cast keeps the step right over the wrap: from 65535 to 0 it is 1, so the packet is
    // contiguous. The next line then sees 0 below 65535 and adds a cycle, making the extended
    // maximum 65536.
    contiguous = uint16_t(h.sequence - s->max_seq) == 1;
    if (h.sequence < s->max_seq) s->cycles += 65536;
    s->max_seq = h.sequence;
  } else {
    contiguous = false;  // late or duplicate
  }
  // Apart from `cycles` and `max_seq`, which serve the 32-bit RTCP fields, this 64-bit number also
  // places late packets. `highest` never moves back, so later packets are extended against the
  // newest one.
  uint64_t extended = extend_sequence(s->highest, h.sequence);
  s->highest = std::max(s->highest.value_or(0), extended);
  // Counts late and duplicate packets too, so the loss worked out from it can be negative.
  ++s->received;
  s->bytes += pkt->payload.size();
  // RFC 3550 A.8 interarrival jitter, in RTP units.
  auto arrival = int64_t(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() *
                         int64_t(s->clock_rate) / 1'000'000);
  int64_t transit = arrival - int64_t(h.timestamp);
  if (s->last_transit) {
    // Cutting the difference to 32 bits makes a wrap of the RTP timestamp harmless. At 48 kHz, a
    // packet that comes 5 ms later than its timestamp suggests gives `d` = 240, which raises a
    // jitter of 0 to 15.
    double d = std::abs(double(int32_t(uint32_t(transit - *s->last_transit))));
    s->jitter += (d - s->jitter) / 16.0;
  }
  s->last_transit = transit;

  if (auto vc = video_codec(codec->name); vc && t->config.kind == MediaKind::video) {
    // A change of codec in mid-stream starts a new assembler and discards any partial frame the
    // old one held.
    if (!s->assembler || s->assembler->codec() != *vc) s->assembler = std::make_shared<FrameAssembler>(*vc);
    // One packet may yield several frames, so the RTP time and `contiguous` come from the frame
    // and not from the packet.
    for (auto& f : s->assembler->push(extended, h.timestamp, h.marker, pkt->payload)) {
      event::VideoFrameReceived v;
      v.mid = s->mid;
      v.rid = s->rid;
      v.payload_type = h.payload_type;
      v.codec = codec->name;
      v.clock_rate = codec->clock_rate;
      v.rtp_time = f.rtp_time;
      v.ssrc = h.ssrc;
      v.keyframe = f.keyframe;
      v.contiguous = f.contiguous;
      v.arrival = now;
      v.data = std::move(f.data);
      events_.push_back(std::move(v));
    }
    return;
  }

  event::MediaReceived m;
  m.mid = s->mid;
  m.rid = s->rid;
  m.payload_type = h.payload_type;
  m.codec = codec->name;
  m.clock_rate = codec->clock_rate;
  m.rtp_time = h.timestamp;
  m.ssrc = h.ssrc;
  m.marker = h.marker;
  m.contiguous = contiguous;
  m.sequence = extended;
  if (level_ext_)
    if (const auto* e = h.extension(level_ext_)) m.audio_level = parse_audio_level(*e);
  m.arrival = now;
  m.payload.assign(pkt->payload.begin(), pkt->payload.end());
  events_.push_back(std::move(m));
}

void Connection::handle_rtcp(Instant now, std::span<const uint8_t> data, const SocketAddr& source) {
  auto plain = srtp_in_->unprotect_rtcp(data);
  if (!plain) {
    log::debug(kLog, "SRTCP packet dropped: {}", plain.error());
    return;
  }
  ice_.note_traffic(now, source);
  auto packets = parse_rtcp(*plain);
  if (!packets) {
    log::debug(kLog, "RTCP dropped: {}", packets.error());
    return;
  }
  auto reports = [&](const std::vector<ReportBlock>& blocks) {
    for (const auto& rb : blocks) {
      Transceiver* t = nullptr;
      SendStream* s = send_stream(rb.ssrc, &t);
      // Blocks about SSRCs we do not send are skipped.
      if (!s) continue;
      s->remote_lost = rb.cumulative_lost;
      s->remote_fraction_lost = rb.fraction_lost / 256.0;
      if (auto r = rtt_from_report(rb, ntp(now))) {
        // The round trip comes in units of 1/65536 s: 6554 becomes 100006 µs. `rtt_` is shared by
        // the whole connection and holds the latest value from any stream.
        auto us = std::chrono::microseconds(int64_t(*r) * 1'000'000 / 65536);
        rtt_ = us;
        events_.push_back(event::RoundTripTime{t->config.mid, us});
      }
    }
  };
  auto keyframe = [&](uint32_t ssrc, KeyframeKind kind) {
    Transceiver* t = nullptr;
    SendStream* s = send_stream(ssrc, &t);
    if (!s) return;
    events_.push_back(event::KeyframeRequest{t->config.mid, s->rid, kind});
  };
  for (const auto& p : *packets) {
    if (const auto* sr = std::get_if<SenderReport>(&p)) {
      // A sender report does not create a stream; before the first RTP packet it is ignored. What
      // is kept here goes back to the peer in `send_reports`, so that it can compute its own round
      // trip.
      if (auto it = recv_.find(sr->ssrc); it != recv_.end()) {
        it->second.last_sr = ntp_middle(sr->ntp_time);
        it->second.last_sr_arrival = now;
        it->second.sender_ntp = sr->ntp_time;
        it->second.sender_rtp_time = sr->rtp_time;
      }
      reports(sr->reports);
    } else if (const auto* rr = std::get_if<ReceiverReport>(&p)) {
      reports(rr->reports);
    } else if (const auto* pli = std::get_if<Pli>(&p)) {
      keyframe(pli->media_ssrc, KeyframeKind::pli);
    } else if (const auto* fir = std::get_if<Fir>(&p)) {
      for (const auto& e : fir->entries) keyframe(e.ssrc, KeyframeKind::fir);
    } else if (const auto* other = std::get_if<RtcpOther>(&p)) {
      if (auto fb = parse_transport_feedback(*other)) {
        peer_feedback_.push_back(std::move(*fb));
        if (peer_feedback_.size() > 64) peer_feedback_.pop_front();
      }
    }
  }
}

// Gives 32.32 fixed point: 1.5 s is 1 in the upper half and 0x80000000 in the lower. Nanoseconds
// stay below 2^30, so the shift by 32 fits. Sender reports and the round-trip calculation must
// both use this mapping, or their difference would mean nothing.
uint64_t Connection::ntp(Instant t) const {
  // NTP counts from 1900; the wall clock from 1970.
  constexpr auto kNtpEpochOffset = std::chrono::seconds(2'208'988'800);
  auto d = wall_offset_ ? std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch() + *wall_offset_) + kNtpEpochOffset
                        : std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs).count();
  return (uint64_t(secs.count()) << 32) | uint64_t((uint64_t(ns) << 32) / 1'000'000'000ull);
}

// The SSRC our feedback speaks as: the first send stream on a line not stopped, whether or not it
// has sent anything yet.
uint32_t Connection::primary_ssrc() const {
  for (const auto& t : transceivers_)
    if (!t.stopped && !t.send.empty()) return t.send[0].ssrc;
  return receiver_ssrc_;
}

void Connection::send_reports(Instant now) {
  std::vector<ReportBlock> blocks;
  for (auto& [ssrc, s] : recv_) {
    // An RTCP report has a 5-bit block count, hence 31. Streams passed over keep their prior
    // counters, so their next interval covers the time missed.
    if (!s.started || blocks.size() >= 31) continue;
    ReportBlock rb;
    rb.ssrc = ssrc;
    uint32_t extended = s.cycles + s.max_seq;
    // With a first packet of 65530 and a maximum of 5 after the wrap, `extended` is 65541 and 12
    // packets were expected; if 10 came, 2 are lost.
    uint32_t expected = extended - s.base_seq + 1;
    int64_t lost = int64_t(expected) - int64_t(s.received);
    rb.cumulative_lost = int32_t(std::clamp<int64_t>(lost, -0x800000, 0x7fffff));
    uint32_t expected_interval = expected - s.expected_prior;
    uint32_t received_interval = uint32_t(s.received) - s.received_prior;
    int64_t lost_interval = int64_t(expected_interval) - int64_t(received_interval);
    s.expected_prior = expected;
    s.received_prior = uint32_t(s.received);
    // Loss since the last report in 1/256 steps: 5 of 50 gives 25. All lost would be 256, so it is
    // cut to 255 to fit a byte. Duplicates can make the interval's loss negative, which counts as
    // 0.
    rb.fraction_lost = expected_interval == 0 || lost_interval <= 0
                           ? 0
                           : uint8_t(std::min<int64_t>(255, (lost_interval << 8) / expected_interval));
    s.fraction_lost = rb.fraction_lost;
    rb.highest_sequence = extended;
    rb.jitter = uint32_t(s.jitter);
    if (s.last_sr_arrival) {
      rb.last_sr = s.last_sr;
      auto held = now - *s.last_sr_arrival;
      // Measured in 1/65536 s, so a report held for 500 ms gives 32768.
      rb.delay_since_last_sr =
          uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(held).count() * 65536 / 1'000'000);
    }
    blocks.push_back(rb);
  }
  std::vector<RtcpPacket> packets;
  Sdes sdes;
  for (const auto& t : transceivers_) {
    if (t.stopped) continue;
    for (const auto& s : t.send) {
      // A stream that has sent nothing has no RTP time to pair with the NTP time.
      if (s.packets == 0) continue;
      SenderReport sr;
      sr.ssrc = s.ssrc;
      sr.ntp_time = ntp(now);
      auto since = std::chrono::duration_cast<std::chrono::microseconds>(now - s.last_write).count();
      // RTP time must name the same instant as `ntp_time`, so it is carried forward from the last
      // write: 10 ms later at 48 kHz adds 480. Unsigned overflow is the normal RTP wrap.
      sr.rtp_time = s.timestamp_offset + s.last_rtp_time.value_or(0) +
                    uint32_t(since * int64_t(s.clock_rate) / 1'000'000);
      sr.packet_count = uint32_t(s.packets);
      sr.octet_count = uint32_t(s.bytes);
      // The receive blocks go out once, in the first sender report of the compound.
      if (packets.empty()) sr.reports = blocks;
      packets.push_back(std::move(sr));
      sdes.chunks.push_back({s.ssrc, cname_});
    }
  }
  // With nothing sent, a receiver report carries the blocks; with nothing received either, no RTCP
  // goes out.
  if (packets.empty()) {
    if (blocks.empty()) return;
    packets.push_back(ReceiverReport{receiver_ssrc_, blocks});
    sdes.chunks.push_back({receiver_ssrc_, cname_});
  }
  packets.push_back(std::move(sdes));
  send_rtcp(std::move(packets), true);
}

void Connection::send_rtcp(std::vector<RtcpPacket> packets, bool reduced) {
  if (!srtp_out_) return;
  bool starts_with_report = !packets.empty() && (std::holds_alternative<SenderReport>(packets[0]) ||
                                                 std::holds_alternative<ReceiverReport>(packets[0]));
  // Without reduced-size RTCP a packet must be a compound that starts with a report, so lone
  // feedback gets an empty receiver report in front and an SDES behind.
  if (!reduced && !starts_with_report) {
    packets.insert(packets.begin(), ReceiverReport{primary_ssrc(), {}});
    packets.push_back(Sdes{{{primary_ssrc(), cname_}}});
  }
  Bytes raw = write_rtcp(packets);
  auto protected_ = srtp_out_->protect_rtcp(raw);
  if (!protected_) {
    log::warn(kLog, "SRTCP protect failed: {}", protected_.error());
    return;
  }
  send_datagram(std::move(*protected_));
}

std::expected<void, std::string> Connection::write_media(Instant now, std::string_view mid, uint8_t payload_type,
                                                         uint32_t rtp_time, std::span<const uint8_t> frame,
                                                         std::optional<std::string_view> rid,
                                                         std::optional<AudioLevel> audio_level) {
  now_ = now;
  if (closed_ || failed_) return std::unexpected("connection is closed");
  if (!srtp_out_) return std::unexpected("not connected");
  Transceiver* t = find(mid);
  if (!t) return std::unexpected("unknown mid " + std::string(mid));
  if (!t->negotiated || t->stopped) return std::unexpected("mid " + std::string(mid) + " is not negotiated");
  if (!sends(t->direction)) return std::unexpected("mid " + std::string(mid) + " does not send");
  const Codec* codec = nullptr;
  for (const auto& c : t->codecs)
    if (c.payload_type == payload_type) codec = &c;
  if (!codec) return std::unexpected(fmt::format("payload type {} is not negotiated on mid {}", payload_type, mid));
  auto vc = video_codec(codec->name);
  bool video = vc && t->config.kind == MediaKind::video && *vc != VideoCodec::av1;
  if (!video && !codec->is("opus")) return std::unexpected("no packetizer for " + codec->name);
  if (!video && frame.size() > kMaxPacketPayload) return std::unexpected("frame does not fit one packet");
  if (video && (frame.empty() || frame.size() > kMaxFrameBytes))
    return std::unexpected(fmt::format("a video frame of {} bytes cannot be sent", frame.size()));
  SendStream* s = nullptr;
  for (auto& x : t->send)
    if ((!rid && (!x.rid || t->send.size() == 1)) || (rid && x.rid && *x.rid == *rid)) s = &x;
  if (!s) return std::unexpected(rid ? "unknown rid " + std::string(*rid) : std::string("a rid is required"));

  std::vector<Bytes> payloads;
  if (!video) payloads.emplace_back(frame.begin(), frame.end());
  else if (*vc == VideoCodec::h264) payloads = packetize_h264(frame);
  else payloads = packetize_vp8(frame, s->picture_id);
  if (payloads.empty()) return std::unexpected("the frame holds no NAL unit");
  // Steps once per frame and after packetizing, so all packets of a frame share one id; a frame
  // refused above uses none. It has 15 bits, so 32767 is followed by 0.
  if (video && *vc == VideoCodec::vp8) s->picture_id = (s->picture_id + 1) & 0x7fff;

  // Looks ids up in this line's own extmaps; 0 means not negotiated, and the extension is left
  // out.
  auto has = [&](std::string_view uri) -> uint8_t {
    for (const auto& e : t->extmaps)
      if (e.uri == uri) return e.id;
    return 0;
  };
  for (size_t i = 0; i < payloads.size(); ++i) {
    RtpHeader h;
    h.payload_type = payload_type;
    h.sequence = s->sequence++;
    h.timestamp = rtp_time + s->timestamp_offset;
    h.ssrc = s->ssrc;
    // The marker tells the receiver that a video frame is complete; audio packets go without it.
    h.marker = video && i + 1 == payloads.size();
    if (uint8_t id = has(ext::mid)) h.extensions.push_back(text_extension(id, t->config.mid));
    if (uint8_t id = has(ext::rid); id && s->rid) h.extensions.push_back(text_extension(id, *s->rid));
    if (uint8_t id = has(ext::audio_level); id && audio_level)
      h.extensions.push_back(audio_level_extension(id, *audio_level));
    // One counter serves all send streams, and it moves only when the extension is really written,
    // so unnumbered packets do not look like losses to the peer.
    if (uint8_t id = has(ext::transport_cc)) h.extensions.push_back(transport_sequence_extension(id, twcc_seq_++));
    auto srtp = srtp_out_->protect_rtp(write_rtp(h, payloads[i]));
    if (!srtp) return std::unexpected("SRTP: " + srtp.error());
    send_datagram(std::move(*srtp));
    ++s->packets;
    s->bytes += payloads[i].size();
  }
  // Kept without the stream's offset, because `send_reports` adds `timestamp_offset` itself.
  s->last_rtp_time = rtp_time;
  s->last_write = now;
  s->clock_rate = codec->clock_rate;
  return {};
}

std::expected<void, std::string> Connection::request_keyframe(std::string_view mid, std::optional<std::string_view> rid,
                                                              KeyframeKind kind) {
  if (!srtp_out_) return std::unexpected("not connected");
  if (!find(mid)) return std::unexpected("unknown mid " + std::string(mid));
  std::vector<RtcpPacket> packets;
  Fir fir{primary_ssrc(), {}};
  // A rid picks that layer; a forwarding unit that sends one layer without a rid gets the
  // request on the stream it sends.
  bool rid_known = false;
  for (const auto& [ssrc, s] : recv_)
    if (s.mid == mid && rid && s.rid && *s.rid == *rid) rid_known = true;
  for (auto& [ssrc, s] : recv_) {
    if (s.mid != mid || (rid_known && (!s.rid || *s.rid != *rid))) continue;
    if (kind == KeyframeKind::pli) packets.push_back(Pli{primary_ssrc(), ssrc});
    else fir.entries.push_back({ssrc, ++s.fir_sequence});
  }
  if (!fir.entries.empty()) packets.push_back(fir);
  if (packets.empty()) return std::unexpected("nothing received on mid " + std::string(mid) + " yet");
  send_rtcp(std::move(packets), rtcp_rsize_);
  return {};
}

void Connection::emit_stats() {
  event::Stats st;
  for (const auto& t : transceivers_) {
    if (t.stopped) continue;
    for (const auto& s : t.send) {
      MediaStats m;
      m.mid = t.config.mid;
      m.rid = s.rid;
      m.ssrc = s.ssrc;
      m.outbound = true;
      m.packets = s.packets;
      m.bytes = s.bytes;
      m.lost = s.remote_lost;
      m.fraction_lost = s.remote_fraction_lost;
      m.rtt = rtt_;
      st.media.push_back(m);
    }
  }
  for (const auto& [ssrc, s] : recv_) {
    MediaStats m;
    m.mid = s.mid;
    m.rid = s.rid;
    m.ssrc = ssrc;
    m.packets = s.received;
    m.bytes = s.bytes;
    // Worked out afresh, so it includes packets since the last receiver report, while
    // `fraction_lost` below stays that of the last reported interval.
    uint32_t expected = s.cycles + s.max_seq - s.base_seq + 1;
    m.lost = int64_t(expected) - int64_t(s.received);
    m.fraction_lost = s.fraction_lost / 256.0;
    // Turns RTP units into milliseconds: 480 at 48 kHz is 10 ms. A clock rate of 0 gives 0 and
    // avoids the division.
    m.jitter_ms = s.clock_rate ? s.jitter * 1000.0 / s.clock_rate : 0;
    m.rtt = rtt_;
    // Left unset until a sender report has come, so the app can tell that no lip-sync mapping
    // exists yet.
    if (s.last_sr_arrival) {
      m.sender_ntp = s.sender_ntp;
      m.sender_rtp_time = s.sender_rtp_time;
    }
    st.media.push_back(m);
  }
  events_.push_back(std::move(st));
}

}  // namespace zuna::rtc
