/*
 * Keeps recorded event sounds as ready clips and decodes a recording only when it is first asked
 * for. find_or_load answers from the table when it can; otherwise it takes the offered path, and
 * load_event_sound decodes, resamples and inserts the clip. load_mu_ is taken before mu_, and mu_
 * is not held while decoding.
 */
#include "zuna-media/src/music/event_sounds.hpp"

#include "zuna-base/src/log.hpp"
#include "zuna-media/src/dsp/resampler.hpp"
#include "zuna-media/src/music/decoder.hpp"

#include <filesystem>

namespace zuna::music {

EventSoundTable& event_sounds() {
  static EventSoundTable table;
  return table;
}

Clip EventSoundTable::find_or_load(uint8_t id) {
  if (Clip c = find(id)) return c;
  std::lock_guard load(load_mu_);
  std::string path;
  {
    std::lock_guard l(mu_);
    // Looked up again, since the clip may have arrived during the wait for load_mu_.
    if (auto it = sounds_.find(id); it != sounds_.end()) return it->second;
    auto it = offered_.find(id);
    if (it == offered_.end()) return nullptr;
    path = std::move(it->second);
    offered_.erase(it);
  }
  // mu_ must be free here: insert() locks it, and a std::mutex cannot be locked twice by one
  // thread.
  if (auto err = load_event_sound(id, path, *this); !err.empty()) {
    log::warn_fields("zuna_media::music", "som gravado não abriu: " + err, {{"id", std::to_string(id)}});
    return nullptr;
  }
  return find(id);
}

std::string load_event_sound(uint8_t id, const std::string& path, EventSoundTable& table) {
  auto source = ByteSource::file(path);
  if (!source) return source.error();
  const auto ext = std::filesystem::path(path).extension().string();
  auto reader = Decoder::open(std::move(*source), ext.empty() ? std::string_view() : std::string_view(ext).substr(1));
  if (!reader) return reader.error();
  auto track = reader->default_track();
  if (!track) return "sem faixa de áudio";
  if (auto d = reader->make_decoder(); !d) return d.error();
  dsp::Resampler rs(track->rate.value_or(48000), 48000, 2);
  std::vector<float> result, interleaved, stereo;
  while (auto packet = reader->next_packet()) {
    if (packet->track != track->id) continue;
    auto block = reader->decode(*packet);
    // A bad packet costs only its own samples; the rest of the file is still decoded.
    if (!block) continue;
    const size_t ch = size_t(std::max(block->channels, 1));
    const size_t frames = Decoder::copy_interleaved(*block, interleaved) / ch;
    stereo.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      // Mono goes to both sides; from more than two channels only the first two are kept.
      stereo[2 * i] = interleaved[i * ch];
      stereo[2 * i + 1] = ch > 1 ? interleaved[i * ch + 1] : interleaved[i * ch];
    }
    rs.push(stereo);
    const size_t at = result.size();
    result.resize(at + rs.output.size());
    rs.output.pop_front(std::span<float>(result).subspan(at));
    // Checked after each decoded packet, so a long file stops early. 960000 samples are 480000
    // frames, 10 s.
    if (result.size() > kEventSoundMax) return "arquivo longo demais para som de evento";
  }
  if (result.empty()) return "sem amostras";
  table.insert(id, std::make_shared<const std::vector<float>>(std::move(result)));
  return {};
}

}  // namespace zuna::music
