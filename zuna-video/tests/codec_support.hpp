// Helpers of the codec tests: picture quality, the camera's layer images and file fixtures.
#pragma once

#include "zuna-video/src/frame.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zuna::video::test {

// PSNR over the B, G and R bytes of two pictures of one size; 99 for identical pictures.
inline double psnr(const BgraImage& a, const BgraImage& b) {
  // A size mismatch scores 0, so a quality threshold fails and the loop below never indexes past
  // the smaller picture.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
  double se = 0;
  size_t n = 0;
  // Pixels are four bytes, so the step of 4 with c up to 2 leaves alpha out of the score.
  for (size_t i = 0; i < a.pixels.size(); i += 4)
    for (size_t c = 0; c < 3; ++c) {
      const double d = double(a.pixels[i + c]) - double(b.pixels[i + c]);
      se += d * d;
      ++n;
    }
  // Identical pictures would divide by zero below; two empty ones also leave here, with n still 0.
  if (se == 0) return 99;
  // A mean squared error of 1 gives 10 * log10(65025), about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuna-video-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable string and not a constant.
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // caller opens the file.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// IVF: a 32-byte file header, then per frame a 12-byte header (size, 64-bit pts) and the data.
inline std::vector<uint8_t> ivf_file(const char fourcc[4], uint32_t w, uint32_t h,
                                     const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> out = {'D', 'K', 'I', 'F', 0, 0, 32, 0};
  // Appends the low n bytes of v, lowest first: le(1280, 2) adds 0x00, 0x05.
  auto le = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  out.insert(out.end(), fourcc, fourcc + 4);
  le(w, 2);
  le(h, 2);
  le(30, 4);
  le(1, 4);
  le(frames.size(), 4);
  le(0, 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    le(frames[i].size(), 4);
    // The pts is the frame's index, counted in the 1/30 second units set by the header.
    le(i, 8);
    out.insert(out.end(), frames[i].begin(), frames[i].end());
  }
  return out;
}

inline std::vector<std::vector<uint8_t>> ivf_frames(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> frames;
  if (file.size() < 32) return frames;
  // The first frame's offset comes from the header's own length field, 32 in files made by
  // ivf_file.
  size_t at = file[6] | file[7] << 8;
  while (at + 12 <= file.size()) {
    // The top byte is widened before its shift, as 24 bits up it could overflow an int.
    const size_t n = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | size_t(file[at + 3]) << 24;
    at += 12;
    // A frame cut short by the end of the file is dropped; the whole frames before it are still
    // returned.
    if (at + n > file.size()) break;
    frames.emplace_back(file.begin() + at, file.begin() + at + n);
    at += n;
  }
  return frames;
}

}  // namespace zuna::video::test
