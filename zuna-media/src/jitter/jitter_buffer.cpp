/*
 * Reorders one sender's audio packets by sequence number and turns them into an even stream of 48
 * kHz samples. push files each packet and measures how unevenly packets arrive, which sets the
 * delay that target_delay asks for. pull takes a block of samples and runs decode_next until the
 * decoder holds enough, so playout drives decoding. decode_next waits for that delay before
 * starting, then plays, rebuilds, conceals or drops packets to stay near it. Both sides share
 * next_seq, the next packet due.
 */
#include "zuna-media/src/jitter/jitter_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuna::jitter {
namespace {

// Signed milliseconds from b to a.
double ms_between(Instant a, Instant b) {
  return std::chrono::duration<double, std::milli>(a - b).count();
}
// The unsigned subtraction wraps and the cast restores the sign: 5 against 8 gives -3.
int64_t signed_diff(uint64_t a, uint64_t b) { return static_cast<int64_t>(a - b); }

using namespace std::chrono_literals;

}  // namespace

RecvStats& RecvStats::operator+=(const RecvStats& o) {
  received += o.received;
  lost += o.lost;
  late += o.late;
  concealed += o.concealed;
  fec_rebuilt += o.fec_rebuilt;
  dred_rebuilt += o.dred_rebuilt;
  dropped += o.dropped;
  return *this;
}

std::expected<JitterBuffer, std::string> JitterBuffer::create(Instant now) {
  auto d = opus::PeerDecoder::create();
  if (!d) return std::unexpected(d.error());
  return JitterBuffer(std::move(*d), now);
}

JitterBuffer::JitterBuffer(opus::PeerDecoder d, Instant now)
    : decoder(std::move(d)), boost_timer(now), loss_timer(now) {}

// The cap of 400 ms applies before the late boost. With 20 ms frames, a spread of 5 gives the 40
// ms floor and a spread of 60 gives 70.
float JitterBuffer::target_delay() const {
  float base = std::min(std::max(delay_spread_ms + 10.0f, std::max(frame_ms() + 10.0f, 40.0f)), 400.0f);
  return base + late_boost_ms;
}

float JitterBuffer::buffered_ms() const {
  return static_cast<float>(packets.size()) * frame_ms() + static_cast<float>(decoder.decoded.size()) / 48.0f;
}

double JitterBuffer::min_delay() const {
  double m = std::numeric_limits<double>::infinity();
  for (const auto& e : delay_history)
    if (!std::isnan(e.second)) m = std::min(m, e.second);
  return m;
}

// Time the packet has waited beyond the fastest trip in the history. With the reference at 0 ms, a
// packet 960 ticks (20 ms) later, a minimum of -5 and now at 75, the age is 60 ms. The empty check
// matters because min_delay is then infinite.
double JitterBuffer::packet_age(const AudioPacket& p, Instant now) const {
  if (!delay_history.empty() && delay_ref) {
    double rtp_ms = static_cast<double>(signed_diff(p.rtp_time, delay_ref->second)) / 48.0;
    return ms_between(now, delay_ref->first) - rtp_ms - min_delay();
  }
  return ms_between(now, p.arrival);
}

// The delay spread, jitter and late boost survive, so the next start keeps the learned target.
void JitterBuffer::reset() {
  packets.clear();
  next_seq.reset();
  newest.reset();
  delay_ref.reset();
  last_spread_update.reset();
  warmup_start.reset();
  delay_history.clear();
  playing = false;
  ++resyncs;
}

void JitterBuffer::push(AudioPacket p, RecvStats& stats) {
  ++pushed;
  ++stats.received;
  ++window_received;

  if (next_seq) {
    int64_t d = signed_diff(p.seq, *next_seq);
    if (d > 500 || d < -500) {
      reset();
    } else if (d < 0) {
      ++late;
      ++stats.late;
      // Each late packet adds 20 ms of delay; pull takes it back 2 ms at a time, over a second
      // apart.
      late_boost_ms = std::min(late_boost_ms + 20.0f, 200.0f);
      boost_timer = p.arrival;
      return;
    }
  }

  if (newest && p.seq == std::get<0>(*newest) + 1) {
    float d_rtp = static_cast<float>(signed_diff(p.rtp_time, std::get<1>(*newest))) / 48.0f;
    if (std::fabs(d_rtp) < 2000.0f) {
      float d_arr = static_cast<float>(ms_between(p.arrival, std::get<2>(*newest)));
      float dd = std::fabs(d_arr - d_rtp);
      if (dd < 1000.0f) jitter_ms += (dd - jitter_ms) * 0.0625f;
    }
  }

  if (!warmup_start) warmup_start = p.arrival;
  if (p.arrival - *warmup_start >= 2s) {
    bool skip = false;
    if (!delay_ref) delay_ref = std::pair{p.arrival, p.rtp_time};
    // Delay relative to the reference packet: arriving 45 ms after it with 20 ms of media between
    // them gives 25.
    double k = ms_between(p.arrival, delay_ref->first) -
               static_cast<double>(signed_diff(p.rtp_time, delay_ref->second)) / 48.0;
    // A jump of over 2 s means the timestamps no longer fit the reference, so measuring starts
    // again after a new warm-up.
    if (!delay_history.empty() && std::fabs(k - delay_history.back().second) > 2000.0) {
      delay_history.clear();
      delay_ref.reset();
      last_spread_update.reset();
      warmup_start = p.arrival;
      skip = true;
    } else {
      delay_history.emplace_back(p.arrival, k);
      while (!delay_history.empty() && p.arrival - delay_history.front().first > 10s)
        delay_history.pop_front();
    }
    if (!skip && !(last_spread_update && p.arrival - *last_spread_update < 200ms)) {
      last_spread_update = p.arrival;
      double m = min_delay();
      sort_scratch_.clear();
      for (const auto& e : delay_history) sort_scratch_.push_back(e.second - m);
      std::sort(sort_scratch_.begin(), sort_scratch_.end());
      size_t n = sort_scratch_.size();
      // The 97th percentile, so rare stragglers don't set the delay: of 101 entries, index 97. The
      // spread rises to it at once but falls by a tenth of the gap per update.
      double g = sort_scratch_[static_cast<size_t>(std::floor(static_cast<double>(n - 1) * 0.97))];
      if (g > delay_spread_ms)
        delay_spread_ms = static_cast<float>(g);
      else
        delay_spread_ms = static_cast<float>(delay_spread_ms + (g - delay_spread_ms) * 0.1);
    }
  }

  if (!newest || p.seq > std::get<0>(*newest)) newest = std::tuple{p.seq, p.rtp_time, p.arrival};

  // A duplicate of a waiting packet leaves the stored one in place.
  packets.try_emplace(p.seq, std::move(p));

  while (packets.size() > kMaxPackets) drop_first(stats);
}

void JitterBuffer::drop_first(RecvStats& stats) {
  packets.erase(packets.begin());
  ++dropped;
  ++stats.dropped;
}

void JitterBuffer::count_lost(uint64_t n, RecvStats& stats) {
  lost += n;
  stats.lost += n;
  window_lost += n;
}

static std::span<const uint8_t> bytes_of(const AudioPacket& p) {
  if (!p.payload) return {};
  return {p.payload->data(), p.payload->size()};
}

bool JitterBuffer::decode_next(Instant now, RecvStats& stats) {
  if (!playing) {
    if (packets.empty()) return false;
    float target = target_delay();
    // With a target of 40 ms, playout starts once the oldest packet is 30 ms old.
    if (target > packet_age(packets.begin()->second, now) + 10.0) return false;
    if (!delay_history.empty())
      while (packets.size() >= 2 && packet_age(packets.begin()->second, now) > target + 40.0)
        drop_first(stats);
    uint64_t first = packets.begin()->first;
    if (next_seq) {
      int64_t d = signed_diff(first, *next_seq);
      if (d > 0 && d <= 99) count_lost(static_cast<uint64_t>(d), stats);
    }
    next_seq = first;
    playing = true;
  }

  bool trimmed = false;
  for (;;) {
    float fms = frame_ms();
    float target = target_delay();
    // Far too much is queued, so cut to the target in one go. At 20 ms frames and a 40 ms target,
    // eight packets become two; at least one stays, which the next lines rely on.
    if (!trimmed && static_cast<float>(packets.size()) * fms > target + 100.0f) {
      size_t keep = std::max<size_t>(static_cast<size_t>(std::ceil(target / fms)), 1);
      while (packets.size() > keep) drop_first(stats);
      next_seq = packets.begin()->first;
      ++resyncs;
      trimmed = true;
      continue;
    }

    // next_seq stays put here, so a packet that arrives during the gap can still play. The fourth
    // underrun in a row stops playout until the delay has built up again.
    if (packets.empty()) {
      ++underruns;
      if (underruns >= 4) {
        playing = false;
        return false;
      }
      decoder.decode(std::nullopt, false);
      ++concealed;
      ++stats.concealed;
      return true;
    }

    auto it = packets.find(*next_seq);
    if (it != packets.end()) {
      AudioPacket p = std::move(it->second);
      packets.erase(it);
      decoder.decode(bytes_of(p), false);
      ++*next_seq;
      underruns = 0;
      last_decode = now;
      if (static_cast<float>(packets.size()) * frame_ms() >= target_delay() + 20.0f) {
        if (!over_since) over_since = now;
      } else {
        over_since.reset();
        return true;
      }
      float peak = decoder.recent_peak();
      auto nx = packets.find(*next_seq);
      // Sheds a small surplus where it is hard to hear: after 300 ms over target and only in quiet
      // audio. The packet is still decoded, to keep the decoder's state continuous, and its
      // samples are then cut off.
      if (now - *over_since >= 300ms && peak < 0.05f && nx != packets.end()) {
        AudioPacket q = std::move(nx->second);
        packets.erase(nx);
        over_since.reset();
        size_t len = decoder.decoded.size();
        decoder.decode(bytes_of(q), false);
        decoder.decoded.truncate(len);
        ++*next_seq;
        ++dropped;
        ++stats.dropped;
      }
      return true;
    }

    const AudioPacket& p = packets.begin()->second;
    int64_t g = signed_diff(p.seq, *next_seq);
    if (g <= 0) {
      // A stored packet behind the playout point cannot be played any more.
      drop_first(stats);
      continue;
    }
    // Too long a gap to fill: at 20 ms frames, 26 missing packets are skipped, uncounted as lost.
    if (static_cast<float>(g) * fms > 500.0f) {
      next_seq = p.seq;
      ++resyncs;
      continue;
    }
    // The packet after a single gap carries a copy of the lost frame. It stays stored and is
    // decoded normally on the next call. Rebuilt frames still count as lost.
    if (g == 1) {
      decoder.decode(bytes_of(p), true);
      ++fec_rebuilt;
      ++stats.fec_rebuilt;
      count_lost(1, stats);
      next_seq = p.seq;
      return true;
    }
    // Longer gaps fill one frame per call: with 10 due and 13 stored, the distance goes 3, 2, then
    // 1, where the branch above takes over.
    if (decoder.recover_from_redundancy(bytes_of(p), static_cast<uint64_t>(g))) {
      ++dred_rebuilt;
      ++stats.dred_rebuilt;
      count_lost(1, stats);
      ++*next_seq;
      return true;
    }
    decoder.decode(std::nullopt, false);
    ++concealed;
    ++stats.concealed;
    count_lost(1, stats);
    ++*next_seq;
    return true;
  }
}

void JitterBuffer::pull(std::span<float, kBlock> block, Instant now, RecvStats& stats) {
  while (decoder.decoded.size() < kBlock)
    if (!decode_next(now, stats)) break;
  size_t c = decoder.decoded.pop_front(std::span<float>(block.data(), kBlock));
  if (c < kBlock) {
    std::fill(block.begin() + c, block.end(), 0.0f);
    if (c > 0) {
      // Fades the last 2 ms at most to zero, so running dry does not click.
      size_t f = std::min<size_t>(c, 96);
      for (size_t j = 0; j < f; ++j)
        block[c - f + j] *= 1.0f - static_cast<float>(j + 1) / static_cast<float>(f);
    }
  }

  if (now - boost_timer > 1s && late_boost_ms > 0.0f) {
    late_boost_ms = std::max(late_boost_ms - 2.0f, 0.0f);
    boost_timer = now;
  }

  if (now - loss_timer >= 2s) {
    uint64_t total = window_lost + window_received;
    loss_ratio = total == 0 ? 0.0f : static_cast<float>(window_lost) / static_cast<float>(total);
    window_lost = 0;
    window_received = 0;
    loss_timer = now;
  }

  double sum = 0.0;
  for (float x : block) sum += double(x) * double(x);
  // The small term keeps silence finite, at -120 dB. The level maps -62 dB to 0, -40 to 0.5 and
  // -18 to 1.
  double db = 10.0 * std::log10(sum / double(kBlock) + 1e-12);
  ++pulls;
  if (pulls % 6 == 0) {
    float r = static_cast<float>(std::clamp((62.0 + db) / 44.0, 0.0, 1.0));
    level = 0.4f * r + 0.6f * level;
  }
}

}  // namespace zuna::jitter
