#include "zuna-base/src/log.hpp"
#include "zuna-media/src/dsp/resampler.hpp"
#include "zuna-media/src/music/music.hpp"

#include <pthread.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace zuna::music {
namespace {

void stream_file(std::shared_ptr<PlayerShared> sh, std::string path, bool looping, double start_s) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f || info.channels < 1 || info.samplerate < 1) {
    if (f) sf_close(f);
    log::warn("zuna_media::audio", "música não abriu: {}", path);
    sh->ended = true;
    return;
  }
  const uint32_t rate = uint32_t(info.samplerate);
  const int ch = info.channels;
  if (info.frames > 0)
    sh->duration = uint64_t(double(info.frames) * 48000.0 / double(rate));
  if (start_s > 0 && info.frames > 0) {
    // In double until it is known to fit: a far-off start must not overflow the frame index.
    double frame = start_s * double(rate);
    if (looping) frame = std::fmod(frame, double(info.frames));
    if (frame < double(info.frames)) sf_seek(f, sf_count_t(frame), SEEK_SET);
    else sf_seek(f, 0, SEEK_END);
  }
  dsp::Resampler rs(rate, 48000, 2);
  constexpr sf_count_t kChunk = 2048;
  std::vector<float> raw(size_t(kChunk) * size_t(ch)), stereo(size_t(kChunk) * 2);
  std::vector<float> out;
  bool restarted_empty = false;
  while (!sh->stop) {
    size_t queued;
    {
      std::lock_guard l(sh->ring_mu);
      queued = sh->ring.size();
    }
    if (queued >= kRingHigh) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    sf_count_t n = sf_readf_float(f, raw.data(), kChunk);
    if (n <= 0) {
      // A looping file that yields nothing even from its start would spin: end it instead.
      if (!looping || restarted_empty) break;
      sf_seek(f, 0, SEEK_SET);
      restarted_empty = true;
      continue;
    }
    restarted_empty = false;
    for (sf_count_t i = 0; i < n; ++i) {
      const float* fr = raw.data() + size_t(i) * size_t(ch);
      stereo[size_t(i) * 2] = fr[0];
      stereo[size_t(i) * 2 + 1] = ch >= 2 ? fr[1] : fr[0];
    }
    rs.push(std::span<const float>(stereo.data(), size_t(n) * 2));
    out.resize(rs.output.size());
    rs.output.pop_front(out);
    std::lock_guard l(sh->ring_mu);
    sh->ring.push_back(out);
  }
  sf_close(f);
  sh->ended = true;
}

}  // namespace

MusicPlayer spawn_radio_thread(const std::string& path, bool looping, double start_s) {
  auto sh = std::make_shared<PlayerShared>();
  std::thread t(stream_file, sh, path, looping, start_s);
  pthread_setname_np(t.native_handle(), "zuna-radio");
  t.detach();
  return MusicPlayer(std::move(sh), start_s);
}

}  // namespace zuna::music
