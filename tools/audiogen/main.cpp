// audiogen <out dir>: writes <out dir>/<kind>/<file> for every asset of the media set and
// <out dir>/catalogue.inc, the catalogue rows with each file's size and SHA-256.
//
// Everything is derived from the asset's name (the random generator's seed, the key and tempo
// of a track), and the Ogg stream serial is fixed after encoding, so two runs give identical
// bytes. The files are small on purpose: short loops at a low Vorbis quality.
#include "tools/audiogen/ogg.hpp"
#include "zuna-media/src/sfx/synth.hpp"

#include <openssl/evp.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Samples per second for each channel. Times in seconds turn into sample indices by multiplying
// with it, so 0.5 s is 24000 samples.
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// FNV-1a over the bytes of the name. The final OR keeps the result from being zero, because the
// xorshift generator seeded with it would stay at zero for good.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h | 1;
}

// Xorshift generator. The state must not be zero, and the sequence of draws is part of the output:
// one extra call shifts every later value and so changes the file and its hash.
struct Rng {
  uint64_t s;
  double next() {  // [0, 1)
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result
    // stays below 1, so int(next() * 7) gives 0 to 6 and never 7.
    return double(s >> 11) * (1.0 / 9007199254740992.0);
  }
  double bipolar() { return next() * 2 - 1; }
};

// Two separate channels of equal length. size() looks at the left one alone, so code that resizes
// one must resize both.
struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
  size_t size() const { return l.size(); }
};

// One-pole low-pass, enough for softening noise and tones.
struct OnePole {
  // `a` is the share of the gap to the input closed at each sample and `y` is the last output,
  // which carries over from one run() to the next. A cutoff of 6000 Hz gives a = 1 - exp(-0.785),
  // about 0.54.
  double a = 0, y = 0;
  OnePole(double cutoff) : a(1 - std::exp(-2 * kPi * cutoff / kRate)) {}
  double run(double x) { return y += a * (x - y); }
};

// Equal temperament around A4: 0 gives 440 Hz, -12 gives 220 Hz.
double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// A plucked, softly filtered note added at `at` seconds, panned by `pan` (-1 left .. 1 right).
void pluck(Stereo& out, double at, double hz, double level, double decay, double pan) {
  // The note lasts four decay times, when the envelope is down to e^-4, about 2 % of its peak, so
  // stopping there is hardly heard. A decay of 0.6 s makes 2.4 s.
  const size_t start = size_t(at * kRate), n = size_t(decay * 4 * kRate);
  OnePole lp(std::min(hz * 4, 6000.0));
  // Constant-power panning: the squares of the two gains add up to level squared, and pan 0 gives
  // each side 0.707 of the level. Outside -1 to 1 a square root would get a negative argument.
  const double gl = level * std::sqrt((1 - pan) / 2), gr = level * std::sqrt((1 + pan) / 2);
  for (size_t i = 0; i < n && start + i < out.size(); ++i) {
    const double t = double(i) / kRate;
    // The 4 ms ramp avoids a click at the start of the note.
    const double env = std::min(t / 0.004, 1.0) * std::exp(-t / decay);
    const double p = std::fmod(hz * t, 1.0);
    // A triangle wave, -1 at phase 0 and +1 at phase 0.5, is softened by the filter; a sine one
    // octave up adds some brightness.
    const double w = lp.run(1 - 4 * std::fabs(p - 0.5)) + 0.3 * std::sin(4 * kPi * hz * t);
    // Notes are added to what is already there, so overlapping ones can sum past 1.0; write_ogg
    // clamps them.
    out.l[start + i] += float(w * env * gl);
    out.r[start + i] += float(w * env * gr);
  }
}

void pad(Stereo& out, double at, double len, double hz, double level) {
  const size_t start = size_t(at * kRate), n = size_t(len * kRate);
  for (size_t i = 0; i < n && start + i < out.size(); ++i) {
    const double t = double(i) / kRate;
    // Fades in and out over 0.8 s, taking the smallest of the two ramps and 1. Full level needs a
    // length of at least 1.6 s; the shortest bar music_track can ask for is about 2.1 s, at just
    // under 114 bpm.
    const double env = std::min({t / 0.8, (len - t) / 0.8, 1.0});
    // The second sine is 0.3 % sharp, which makes the sound swell slowly: at 220 Hz the two beat
    // 0.66 times a second.
    const double w = std::sin(2 * kPi * hz * t) + 0.5 * std::sin(2 * kPi * hz * 1.003 * t + 1.0);
    out.l[start + i] += float(w * env * level);
    out.r[start + i] += float(w * env * level * 0.9);
  }
}

// A looping track: a four-chord progression, an arpeggio, a bass note per bar and a pad.
Stereo music_track(std::string_view name, double bars, bool soft) {
  Rng rng{fnv1a(name)};
  const double bpm = soft ? 72 + 8 * rng.next() : 84 + 30 * rng.next();
  const double beat = 60.0 / bpm, bar = 4 * beat;
  // The draw adds 0 to 6, so the key lies between -12 (220 Hz) and -6 (about 311 Hz).
  const int key = -12 + int(rng.next() * 7);  // A3 .. E4 region
  // Semitone offsets from the key. The first tone of a row also serves as the bass and the second
  // as the pad.
  static constexpr std::array<std::array<int, 3>, 6> kChords{
      {{0, 4, 7}, {-3, 0, 4}, {5, 9, 12}, {7, 11, 14}, {2, 5, 9}, {-5, -1, 2}}};
  // Picks rows of kChords: the first and last are fixed, the second is 1 or 2 and the third 2 to
  // 4. A braced list is evaluated left to right, so the draws happen in a fixed order.
  std::array<size_t, 4> prog{0, 1 + size_t(rng.next() * 2), 2 + size_t(rng.next() * 3), 3};
  // The length is a whole number of bars, so the loop restarts on the beat. Twelve bars at 90 bpm
  // last 32 s.
  Stereo out(size_t(bars * bar * kRate));
  for (int b = 0; b < int(bars); ++b) {
    const auto& ch = kChords[prog[size_t(b) % 4] % kChords.size()];
    const double t0 = b * bar;
    pluck(out, t0, note_hz(key + ch[0] - 12), soft ? 0.10 : 0.16, 0.6, 0.0);
    pad(out, t0, bar, note_hz(key + ch[1]), soft ? 0.035 : 0.025);
    const int steps = soft ? 4 : 8;
    for (int s = 0; s < steps; ++s) {
      // Truncating next() * 3 gives 0 to 2, which stays inside the three tones of the chord. About
      // three notes in ten go up an octave.
      const int tone = ch[size_t(int(rng.next() * 3))] + (rng.next() < 0.3 ? 12 : 0);
      pluck(out, t0 + s * bar / steps, note_hz(key + tone), soft ? 0.05 : 0.07, soft ? 0.5 : 0.25,
            rng.bipolar() * 0.6);
    }
  }
  return out;
}

// Ambience: shaped noise with events, the end cross-faded into the start so the loop has no seam.
Stereo ambience(std::string_view name, double seconds) {
  Rng rng{fnv1a(name)};
  const double fade = 1.0;
  // Renders one second more than is returned; that tail is blended into the start below. Ten
  // seconds need 528000 samples, of which 480000 are kept.
  const size_t n = size_t((seconds + fade) * kRate);
  Stereo raw(n);
  OnePole lpl(name == "mar" ? 500 : name == "vento" ? 900 : name == "fogueira" ? 1800 : 4000);
  OnePole lpr(name == "mar" ? 500 : name == "vento" ? 900 : name == "fogueira" ? 1800 : 4000);
  OnePole hpl(name == "chuva" ? 600 : 60), hpr(name == "chuva" ? 600 : 60);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double swell = 1.0;
    // Squaring the sine gives one swell every 6.5 s, between 0.35 and 1.0 of the level.
    if (name == "mar") swell = 0.35 + 0.65 * std::pow(std::sin(kPi * t / 6.5), 2);
    if (name == "vento") swell = 0.4 + 0.6 * (0.5 + 0.5 * std::sin(2 * kPi * t / 7.0 + std::sin(t)));
    double xl = rng.bipolar(), xr = rng.bipolar();
    // Subtracting a second, lower low-pass removes the deep part of the noise and leaves a band,
    // roughly 600 to 4000 Hz for "chuva".
    xl = lpl.run(xl) - hpl.run(lpl.y);
    xr = lpr.run(xr) - hpr.run(lpr.y);
    raw.l[i] = float(0.25 * swell * xl);
    raw.r[i] = float(0.25 * swell * xr);
  }
  // Events: drops for rain, crackles for fire, chirps for the forest.
  const int events = name == "chuva" ? 400 : name == "fogueira" ? 160 : name == "floresta" ? 24 : 0;
  for (int e = 0; e < events; ++e) {
    // Events start at least half a second before the end of the buffer. The longest lasts 0.12 s,
    // so the loops below can write at + i without a bounds check.
    const size_t at = size_t(rng.next() * double(n - kRate / 2));
    const double pan = rng.bipolar();
    if (name == "floresta") {
      const double hz = 2500 + 2000 * rng.next();
      for (size_t i = 0; i < size_t(0.12 * kRate); ++i) {
        const double t = double(i) / kRate;
        // The squared term makes the pitch rise by 6000 Hz per second, 720 Hz over the chirp, and
        // the half sine brings the level to zero at both ends.
        const double w = std::sin(2 * kPi * (hz * t + 3000 * t * t)) * std::sin(kPi * t / 0.12) * 0.05;
        raw.l[at + i] += float(w * (1 - pan) / 2);
        raw.r[at + i] += float(w * (1 + pan) / 2);
      }
    } else {
      const double len = name == "chuva" ? 0.01 : 0.004;
      const double level = name == "chuva" ? 0.08 * rng.next() : 0.3 * rng.next();
      for (size_t i = 0; i < size_t(len * kRate); ++i) {
        // Falls to about e^-4 by the end of the burst, since the time constant is a quarter of its
        // length.
        const double w = rng.bipolar() * level * std::exp(-double(i) / (len * kRate / 4));
        raw.l[at + i] += float(w * (1 - pan) / 2);
        raw.r[at + i] += float(w * (1 + pan) / 2);
      }
    }
  }
  Stereo out(size_t(seconds * kRate));
  const size_t f = size_t(fade * kRate);
  for (size_t i = 0; i < out.size(); ++i) {
    out.l[i] = raw.l[i];
    out.r[i] = raw.r[i];
    if (i < f) {
      const float k = float(i) / float(f);
      // At i = 0 the output is raw[out.size()], the very sample that follows the last one
      // returned, so the jump back to the start is continuous. Over the next second k moves the
      // mix to the start of the raw signal.
      out.l[i] = raw.l[i] * k + raw.l[out.size() + i] * (1 - k);
      out.r[i] = raw.r[i] * k + raw.r[out.size() + i] * (1 - k);
    }
  }
  return out;
}

Stereo event_sound(uint8_t id, std::string_view name) {
  // The clip is read as interleaved left and right samples, hence half as many frames as values.
  const auto clip = zuna::sfx::render_clip(id, fnv1a(name));
  Stereo out(clip.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out.l[i] = clip[2 * i];
    out.r[i] = clip[2 * i + 1];
  }
  return out;
}

// Encodes to disk, reads the file back, fixes the stream serial and writes it again. False on a
// failed step can leave a file at `path`, and main stops there.
bool write_ogg(const std::filesystem::path& path, const Stereo& s, double quality, std::string_view name) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // The quality has to be set before any audio is written, as the encoder is configured by then.
  sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  std::vector<float> inter(2 * s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    inter[2 * i] = std::clamp(s.l[i], -1.0f, 1.0f);
    inter[2 * i + 1] = std::clamp(s.r[i], -1.0f, 1.0f);
  }
  // Counted in frames, so one frame stands for two floats of the buffer.
  const bool ok = sf_writef_float(f, inter.data(), sf_count_t(s.size())) == sf_count_t(s.size());
  // Closing writes the last pages, so it must come before the file is read back.
  sf_close(f);
  if (!ok) return false;
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  if (!audiogen::set_ogg_serial(bytes, uint32_t(fnv1a(name)))) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Size and digest come from the same bytes in memory, so a catalogue row agrees with itself.
std::string sha256_hex(const std::filesystem::path& path, uint64_t& size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  size = bytes.size();
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", md[i]);
    hex += buf;
  }
  return hex;
}

// One row of the catalogue. `name` decides the sound through the hash; changing `file` alone
// renames the output without changing the audio.
struct Asset {
  const char* kind;
  const char* name;
  const char* file;
  // Copied into the row, and for music it also selects the soft, eight-bar arrangement.
  bool alternate_root;
};
// The catalogue's order.
constexpr std::array<Asset, 14> kAssets{{
    {"music", "orbita", "orbita-v2.ogg", false},     {"music", "bossa", "bossa-v2.ogg", false},
    {"music", "garoa", "garoa-v2.ogg", false},       {"music", "alcantara", "alcantara-v2.ogg", false},
    {"music", "saguao", "saguao-v5.ogg", true},      {"ambient", "chuva", "chuva-v2.ogg", false},
    {"ambient", "mar", "mar-v2.ogg", false},         {"ambient", "floresta", "floresta-v2.ogg", false},
    {"ambient", "vento", "vento-v2.ogg", false},     {"ambient", "fogueira", "fogueira-v2.ogg", false},
    {"sfx", "join", "join-v3.ogg", true},            {"sfx", "launch", "launch-v3.ogg", true},
    {"sfx", "screen-on", "screen-on-v3.ogg", true},  {"sfx", "focus-end", "focus-end-v3.ogg", true},
}};

// Names not listed fall through to 27, which "focus-end" relies on. A new sfx asset needs its own
// case here or it gets that sound.
uint8_t event_id(std::string_view name) {
  return name == "join" ? 7 : name == "launch" ? 24 : name == "screen-on" ? 20 : 27;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: audiogen <pasta>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::string catalogue =
      "// Written by tools/audiogen: the media set's rows with the size and SHA-256 of each file.\n";
  for (const auto& a : kAssets) {
    const std::string_view kind = a.kind;
    std::filesystem::create_directories(root / a.kind);
    const auto path = root / a.kind / a.file;
    Stereo s = kind == "music"     ? music_track(a.name, a.alternate_root ? 8 : 12, a.alternate_root)
               : kind == "ambient" ? ambience(a.name, 10.0)
                                   : event_sound(event_id(a.name), a.name);
    if (!write_ogg(path, s, kind == "sfx" ? 0.4 : 0.05, a.name)) {
      std::fprintf(stderr, "audiogen: não gravou %s\n", path.c_str());
      return 1;
    }
    uint64_t size = 0;
    // Runs as its own statement because it fills `size`, which the row below reads.
    const auto digest = sha256_hex(path, size);
    catalogue += "{\"" + std::string(a.kind) + "\", \"" + a.name + "\", \"" + a.file + "\", " +
                 std::to_string(size) + ", " + (a.alternate_root ? "true" : "false") + ", \"" + digest +
                 "\"},\n";
  }
  // Reached when each asset has been written; an earlier failure returns before this and leaves a
  // previous catalogue as it was.
  std::ofstream(root / "catalogue.inc", std::ios::trunc) << catalogue;
  return 0;
}
