/*
 * Streams one audio track into the ring that its player mixes from. spawn_radio_thread creates the
 * shared state and starts a detached thread that runs run_track, which opens the source, seeks,
 * then decodes, converts to 48 kHz stereo and queues block after block. The two sides meet only in
 * TrackShared: the queue under its mutex, plus the atomic stop, finished and length.
 */
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/dsp/resampler.hpp"
#include "zuna-media/src/music/decoder.hpp"
#include "zuna-media/src/music/music.hpp"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace zuna::music {
namespace {

bool is_url(std::string_view a) {
  return (a.size() >= 7 && a.starts_with("http://")) || (a.size() > 7 && a.starts_with("https://"));
}

// The test is written as !(v > 0) so that NaN also gives 0; converting a NaN or an out-of-range
// double to an integer would be undefined.
uint64_t saturating_frames(double v) {
  if (!(v > 0)) return 0;
  if (v >= double(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
  return uint64_t(v);
}

}  // namespace

std::expected<void, std::string> run_track(const std::string& address, bool looping, const HttpGet& get,
                                           double start_offset, TrackShared& sh) {
  const std::string hint = address_hint(address);
  std::optional<ByteSource> source;
  if (is_url(address)) {
    if (!get) return std::unexpected(std::string("baixar: sem cliente HTTP"));
    auto body = get(address, sh.stop);
    if (!body) return std::unexpected("baixar: " + body.error());
    source = ByteSource::memory(std::move(*body));
  } else {
    auto f = ByteSource::file(address);
    if (!f) return std::unexpected(f.error());
    source = std::move(*f);
  }
  auto reader = Decoder::open(std::move(*source), hint);
  if (!reader) return std::unexpected(reader.error());
  auto track = reader->default_track();
  if (!track) return std::unexpected(std::string("sem faixa de áudio"));
  if (auto d = reader->make_decoder(); !d) return std::unexpected(d.error());

  // A file that names no rate is taken as 48 kHz. Example: 441000 frames at 44100 Hz are 10 s, so
  // length becomes 480000.
  const uint32_t rate = track->rate.value_or(48000);
  double len_s = 0;
  if (track->frames) {
    len_s = double(*track->frames) / double(rate);
    sh.length = saturating_frames(len_s * 48000.0);
  }
  uint64_t skip = 0;
  if (start_offset > 0) {
    double t = start_offset;
    // With a known length the offset wraps: 250 s into a 100 s track starts at 50 s.
    if (track->frames && len_s > 0) t = std::fmod(t, len_s);
    t = std::max(t, 0.0);
    // A seek can land before the wanted frame; the difference is decoded but dropped, counted in
    // the file's own frames, before resampling.
    if (auto s = reader->seek(t)) skip = s->first > s->second ? s->first - s->second : 0;
  }
  dsp::Resampler rs(rate, 48000, 2);
  if (sh.stop) return {};

  std::vector<float> interleaved, stereo, out;
  // A looping track whose restart yields nothing would spin for ever: it ends instead.
  bool restarted_empty = false;
  while (!sh.stop) {
    auto packet = reader->next_packet();
    if (!packet) {
      if (!looping || restarted_empty) return {};
      restarted_empty = true;
      auto s = reader->seek(0.0);
      skip = s && s->first > s->second ? s->first - s->second : 0;
      reader->reset();
      continue;
    }
    if (packet->track != track->id) continue;
    auto block = reader->decode(*packet);
    if (!block) continue;
    restarted_empty = false;
    const size_t ch = size_t(std::max(block->channels, 1));
    const size_t copied = Decoder::copy_interleaved(*block, interleaved);
    size_t frames = copied / ch;
    // The drop can span blocks: a skip of 1500 over blocks of 1024 frames drops 1024, then 476.
    const size_t drop = size_t(std::min<uint64_t>(frames, skip));
    skip -= drop;
    stereo.resize((frames - drop) * 2);
    for (size_t i = drop; i < frames; ++i) {
      const float* fr = interleaved.data() + i * ch;
      stereo[(i - drop) * 2] = fr[0];
      // Mono goes to both sides; channels past the second are ignored.
      stereo[(i - drop) * 2 + 1] = ch > 1 ? fr[1] : fr[0];
    }
    out.clear();
    if (!stereo.empty()) {
      rs.push(stereo);
      out.resize(rs.output.size());
      rs.output.pop_front(out);
    }
    if (sh.stop) return {};
    std::unique_lock l(sh.queue_mu);
    // 96000 floats are one second of stereo. The lock is released while sleeping so the mixer can
    // drain the queue, and stop is checked after each sleep so that a dropped player ends the
    // wait.
    while (sh.queue.size() >= kRingHigh) {
      l.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (sh.stop) return {};
      l.lock();
    }
    sh.queue.push_back(out);
  }
  return {};
}

TrackPlayer spawn_radio_thread(const std::string& address, bool looping, const HttpGet& get,
                               double start_offset) {
  auto sh = std::make_shared<TrackShared>();
  try {
    std::thread t([sh, address, looping, get, start_offset] {
      if (auto r = run_track(address, looping, get, start_offset, *sh); !r)
        log::warn("zuna_media::music", "rádio: {}: {}", address, r.error());
      // Set after the last push and on every outcome, errors included, so finished together with
      // an empty queue means that nothing more will come.
      sh->finished = true;
    });
    pthread_setname_np(t.native_handle(), "zuna-radio");
    t.detach();
  } catch (const std::system_error&) {
    // No thread: the player stays silent and never reports finished.
  }
  return TrackPlayer(std::move(sh), start_offset);
}

Spawner track_spawner(HttpGet get) {
  return [get = std::move(get)](const std::string& path, bool looping, double start_s) {
    return spawn_radio_thread(path, looping, get, start_s);
  };
}

}  // namespace zuna::music
