/*
 * Decides which video layers may be sent when media runs over TCP, using an estimated rate and a
 * byte budget that refills at that rate. admit is asked per frame and pauses a layer that does not
 * fit; a paused layer comes back only with a keyframe. tick, run regularly, lowers or raises the
 * rate from keepalive round trips and calls probes, which tests whether a paused layer would fit
 * and then calls retry or park. What the encoder side must do is appended to the caller's list of
 * actions.
 */
#include "zuna-media/src/net/tcp_pacer.hpp"

#include "zuna-base/src/log.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zuna::net {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;

constexpr std::string_view kLog = "zuna_media::net";
// These tables are indexed by layer, 0 being "h" and 2 "l". Limits loosen towards "l", so under
// pressure "h" stops first: a queue of 500 ms pauses layer 0 but not 1 or 2.
constexpr double kQueueLimitMs[3] = {400, 600, 1500};
constexpr double kDebt[3] = {0.4, 0.7, 1.0};
constexpr double kHeadroom[3] = {0.3, 0.15, 0.0};
constexpr const char* kRid[3] = {"h", "m", "l"};

// A clock that steps back counts as no time here, and as not yet elapsed in at_least.
double seconds(Instant from, Instant to) { return to < from ? 0.0 : duration<double>(to - from).count(); }
bool at_least(Instant from, Instant to, std::chrono::nanoseconds d) { return to >= from && to - from >= d; }

// Log formatting that saturates, since converting an out-of-range double to an integer is
// undefined.
std::string u(double v) {
  if (!(v > 0)) return "0";
  if (v >= double(std::numeric_limits<uint64_t>::max())) return std::to_string(std::numeric_limits<uint64_t>::max());
  return std::to_string(uint64_t(v));
}
std::string i(double v) {
  if (std::isnan(v)) return "0";
  if (v >= double(std::numeric_limits<int64_t>::max())) return std::to_string(std::numeric_limits<int64_t>::max());
  if (v <= double(std::numeric_limits<int64_t>::min())) return std::to_string(std::numeric_limits<int64_t>::min());
  return std::to_string(int64_t(v));
}
const char* source_name(VideoSource s) { return s == VideoSource::camera ? "Camera" : "Screen"; }

}  // namespace

uint32_t TcpPacer::batch_bytes(double rate) {
  if (!(rate > 0)) return kMinBatch;
  const double bytes = rate / 8 * kBatchSeconds;
  return uint32_t(std::clamp(bytes, double(kMinBatch), double(turn::kFullBatch)));
}

// The previous window has no minimum yet, so floor_rtt uses the current one alone until the first
// 15 s have passed.
TcpPacer::TcpPacer(Instant now) : rtt_window_start_(now), rtt_previous_start_(now) {}

void TcpPacer::refill(Instant now) {
  // The first call only sets the clock; there is no earlier time to earn budget from.
  if (last_refill_) tokens_ = std::min(tokens_ + seconds(*last_refill_, now) * rate_ / 8, cap());
  last_refill_ = now;
}

// The rate, in bits per second, at which a retry is worth making. Example: a 70000 byte keyframe
// on layer 0 gives 560000 / 0.7 = 800000.
double TcpPacer::want(const LayerSlot& s, uint8_t layer) const {
  return 8.0 * double(s.last_keyframe_size) / (1.0 - kHeadroom[layer]);
}

// The lowest round trip over the current and the previous window stands for the unloaded path.
// Keeping two windows means the floor survives a window change but can still rise when the path
// changes.
std::optional<uint32_t> TcpPacer::floor_rtt() const {
  if (rtt_min_current_ && rtt_min_previous_) return std::min(*rtt_min_current_, *rtt_min_previous_);
  return rtt_min_current_ ? rtt_min_current_ : rtt_min_previous_;
}

bool TcpPacer::admit(VideoSource source, uint8_t layer, bool keyframe, uint64_t size, uint64_t backlog,
                     Instant now) {
  refill(now);
  LayerSlot& s = slot_mut(source, layer);
  double qms = queue_ms(backlog);
  double left = tokens_ - double(size);
  // A running layer may overdraw the budget, while a paused one must leave headroom, so a layer
  // does not flip between the two states. With a cap of 100000 bytes, layer 0 runs down to -40000
  // but returns only with 30000 left.
  bool ok = s.paused ? qms <= 150 && left >= kHeadroom[layer] * cap()
                     : qms <= kQueueLimitMs[layer] && left >= -kDebt[layer] * cap();
  if (layer <= 1 && keyframe && ok) {
    auto kf_ms = uint32_t(double(size) * 8 * 1000 / rate_);
    // A large keyframe delays round trips by itself, so tick allows more delay during this hold.
    // Example: 100000 bytes at 2 Mbit/s take 400 ms, so the hold lasts 800 ms. It is only replaced
    // by one that ends later.
    auto hold = std::chrono::milliseconds(std::clamp<uint64_t>(2ull * kf_ms, 500, 2500));
    if (!hold_until_ || *hold_until_ < now + hold) {
      hold_until_ = now + hold;
      keyframe_ms_ = kf_ms;
    }
  }
  // Recorded even when the frame is refused, because want and probes need the size that has to
  // fit.
  if (keyframe) s.last_keyframe_size = size;
  if ((s.paused && !keyframe) || s.off) return false;
  if (!ok) {
    if (!s.paused) {
      s.paused = true;
      last_paused_ = now;
      if (log::enabled(kLog, log::Level::debug))
        log::debug_fields(kLog, "tcp: sem banda, camada espera keyframe",
                          {{"source", source_name(source)}, {"rid", kRid[layer]}, {"len", std::to_string(size)},
                           {"key", keyframe ? "true" : "false"}, {"rate", u(rate_)}, {"tokens", i(tokens_)}});
    }
    return false;
  }
  tokens_ -= double(size);
  sent_bytes_ += double(size);
  if (keyframe) {
    if (s.paused) {
      s.resumed_at = now;
      if (log::enabled(kLog, log::Level::debug))
        log::debug_fields(kLog, "tcp: keyframe entrou, camada de volta",
                          {{"source", source_name(source)}, {"rid", kRid[layer]}, {"len", std::to_string(size)},
                           {"rate", u(rate_)}});
    }
    s.last_keyframe_at = now;
    s.paused = false;
  }
  return true;
}

void TcpPacer::park(VideoSource source, uint8_t layer, Instant now, std::vector<PacerAction>& actions) {
  LayerSlot& s = slot_mut(source, layer);
  s.resumed_at.reset();
  s.paused = true;
  uint32_t failures = s.attempts + 1;
  s.attempts = std::min<uint32_t>(failures, 4);
  // The wait doubles with each failure in a row: 8, 16, 32, then 64 s.
  uint32_t secs = 8 * std::min<uint32_t>(1u << (s.attempts - 1), 8);
  s.retry_at = now + std::chrono::seconds(secs);
  log::info_fields(kLog, "tcp: camada não cabe, nova tentativa depois",
                   {{"source", source_name(source)}, {"rid", kRid[layer]}, {"secs", std::to_string(secs)},
                    {"rate", u(rate_)}});
  // From the second failure the layer is switched off altogether, except layer 2, which only
  // pauses.
  if (failures >= 2 && layer != 2 && !s.off) {
    s.off = true;
    actions.push_back(PacerAction::set_active(source, layer, false));
  }
}

void TcpPacer::retry(VideoSource source, uint8_t layer, double wanted, Instant now,
                     std::vector<PacerAction>& actions) {
  LayerSlot& s = slot_mut(source, layer);
  if (wanted > rate_) {
    // The old rate is kept so that a backoff soon after the layer returns can undo this jump.
    pending_cap_ = rate_;
    rate_ = std::min(wanted, kMaxRate);
  }
  // Raises the budget to the last keyframe's size plus a tenth, on top of the headroom: 50000
  // bytes ask for 55000 plus headroom.
  tokens_ = std::max(tokens_, 1.1 * double(s.last_keyframe_size) + kHeadroom[layer] * cap());
  s.retried_at = now;
  s.retry_at = now + 1s;
  if (s.off) {
    s.off = false;
    log::info_fields(kLog, "tcp: camada volta a tentar",
                     {{"source", source_name(source)}, {"rid", kRid[layer]}, {"rate", u(rate_)}});
    // Switching a layer on and asking for a keyframe are alternatives; a layer that was never off
    // only needs the keyframe.
    actions.push_back(PacerAction::set_active(source, layer, true));
  } else {
    actions.push_back(PacerAction::keyframe(source, layer));
  }
}

void TcpPacer::tick(turn::RelayStats& stats, Instant now, std::vector<PacerAction>& actions) {
  if (last_tick_ && !at_least(*last_tick_, now, 50ms)) return;
  last_tick_ = now;
  refill(now);

  if (!sent_window_start_) {
    sent_window_start_ = now;
  } else if (at_least(*sent_window_start_, now, 1s)) {
    sent_rate_ = sent_bytes_ * 8 / seconds(*sent_window_start_, now);
    sent_window_start_ = now;
    sent_bytes_ = 0;
  }

  uint32_t count = stats.keepalive_count.load();
  // A changed count marks a new sample; the same round trip is not counted twice.
  if (count != seen_keepalive_count_) {
    seen_keepalive_count_ = count;
    uint32_t sample = stats.keepalive_rtt_ms.load();
    latest_rtt_ = sample;
    if (!rtt_window_start_) {
      rtt_window_start_ = now;
      rtt_min_current_ = sample;
    } else if (at_least(*rtt_window_start_, now, 15s)) {
      rtt_min_previous_ = rtt_min_current_;
      rtt_previous_start_ = rtt_window_start_;
      rtt_min_current_ = sample;
      rtt_window_start_ = now;
    } else if (!rtt_min_current_ || sample < *rtt_min_current_) {
      rtt_min_current_ = sample;
    }
  }

  auto floor = floor_rtt();
  std::optional<double> excess;
  if (latest_rtt_ && floor) excess = std::max(0.0, double(*latest_rtt_) - double(*floor));
  if (excess && (!last_delay_check_ || at_least(*last_delay_check_, now, 300ms))) {
    last_delay_check_ = now;
    double allowed = 150;
    // Example: a keyframe of 200 ms raises the limit from 150 to 450 ms during the hold.
    if (hold_until_ && now < *hold_until_) allowed += 3.0 * keyframe_ms_ / 2;
    if (*excess > allowed) {
      // Waits at least one round trip between cuts, so the effect of the last one can show before
      // the next.
      auto gap = std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(*latest_rtt_), 300ms);
      if (!last_backoff_ || at_least(*last_backoff_, now, gap)) {
        rate_ = std::max(0.75 * rate_, kMinRate);
        last_backoff_ = now;
        log::debug_fields(kLog, "tcp: espera alta, vazão cai",
                          {{"ex", u(*excess)}, {"rate", u(rate_)}, {"sent", u(sent_rate_)}});
        constexpr std::pair<VideoSource, uint8_t> order[] = {
            {VideoSource::camera, 0}, {VideoSource::screen, 0}, {VideoSource::camera, 1}, {VideoSource::screen, 1}};
        // Parks at most one recently returned layer per cut, the highest first, and takes back the
        // rate its retry had added.
        for (auto [src, layer] : order) {
          if (!slot(src, layer).resumed_at) continue;
          if (pending_cap_) rate_ = std::min(rate_, *pending_cap_);
          pending_cap_.reset();
          park(src, layer, now, actions);
          break;
        }
      }
    } else if (*excess < 60 && last_paused_ && now >= *last_paused_ &&
               std::chrono::duration_cast<std::chrono::seconds>(now - *last_paused_).count() <= 1 &&
               sent_rate_ >= 0.5 * rate_ && (!last_backoff_ || at_least(*last_backoff_, now, 1s))) {
      rate_ = std::min(1.1 * rate_, kMaxRate);
    }
  }
  probes(stats, now, excess, actions);
  stats.batch_limit_bytes.store(batch_bytes(rate_));
}

// At most one test train is out at a time. Its extra round trip over the floor gives a measured
// rate: 75000 bytes with 100 ms extra are 6 Mbit/s, enough for a wanted 4 Mbit/s, which needs 4.8.
// No answer within 3 s counts as a failure.
void TcpPacer::probes(turn::RelayStats& stats, Instant now, std::optional<double> excess,
                      std::vector<PacerAction>& actions) {
  auto floor = floor_rtt();
  bool low = excess && *excess < 60;
  if (probe_) {
    Probe p = *probe_;
    if (stats.train_count.load() != p.train_count) {
      double train = stats.train_rtt_ms.load();
      // At least 1 ms, so the division below cannot be by zero.
      double extra = std::max(1.0, floor ? std::max(0.0, train - *floor) : train);
      double measured = double(p.bytes) * 8 * 1000 / extra;
      double wanted = want(slot(p.source, p.layer), p.layer);
      log::debug_fields(kLog, "tcp: trem de teste voltou",
                        {{"bytes", std::to_string(p.bytes)}, {"ms", u(extra)}, {"cap", u(measured)}, {"want", u(wanted)}});
      probe_.reset();
      if (measured >= 1.2 * wanted) retry(p.source, p.layer, wanted, now, actions);
      else park(p.source, p.layer, now, actions);
    } else if (at_least(p.started, now, 3s)) {
      probe_.reset();
      park(p.source, p.layer, now, actions);
    }
    return;
  }
  double qms = queue_ms(stats.large_queued_bytes.load());
  for (VideoSource src : {VideoSource::camera, VideoSource::screen}) {
    for (int layer = 2; layer >= 0; --layer) {
      auto l = uint8_t(layer);
      LayerSlot& s = slot_mut(src, l);
      bool fits = qms <= 150 && tokens_ - double(s.last_keyframe_size) >= kHeadroom[l] * cap();
      // The layer has lasted 1.5 s past the keyframe hold, so the retry counts as a success: its
      // failures are forgotten and the raised rate stays.
      if (s.resumed_at && (!hold_until_ || now >= *hold_until_ + 1500ms)) {
        s.resumed_at.reset();
        s.retry_at.reset();
        s.attempts = 0;
        pending_cap_.reset();
      }
      if (!s.paused) continue;
      bool eligible = low && (!s.retry_at || now >= *s.retry_at) &&
                      (!s.retried_at || at_least(*s.retried_at, now, 1s)) &&
                      (!last_train_at_ || at_least(*last_train_at_, now, 400ms));
      if (!eligible) {
        // A layer that is switched off does not block the ones above it, but one merely paused
        // does: it must return first.
        if (s.off) continue;
        break;
      }
      last_train_at_ = now;
      double wanted = want(s, l);
      if (fits) {
        retry(src, l, wanted, now, actions);
        return;
      }
      // About 0.15 s of the wanted rate, within bounds: 4 Mbit/s gives 75000 bytes, while 800
      // kbit/s would give 15000 and is raised to 32768.
      auto bytes = uint64_t(std::clamp(wanted / 8 * 0.15, 32768.0, 163840.0));
      stats.train_request_bytes.store(uint32_t(bytes));
      probe_ = Probe{src, l, bytes, stats.train_count.load(), now};
      log::debug_fields(kLog, "tcp: trem de teste",
                        {{"source", source_name(src)}, {"rid", kRid[l]}, {"bytes", std::to_string(bytes)},
                         {"want", u(wanted)}, {"rate", u(rate_)}});
      return;
    }
  }
}

void TcpPacer::reset(std::vector<PacerAction>& actions) {
  // The switched-off layers must be collected before the state is wiped, or nothing would turn
  // them on again.
  for (VideoSource src : {VideoSource::camera, VideoSource::screen})
    for (uint8_t l = 0; l < 3; ++l)
      if (slot(src, l).off) actions.push_back(PacerAction::set_active(src, l, true));
  *this = TcpPacer(Instant{});
  // Cleared so that the next sample opens a window at its own time, not at the zero instant passed
  // above.
  rtt_window_start_.reset();
  rtt_previous_start_.reset();
}

}  // namespace zuna::net
