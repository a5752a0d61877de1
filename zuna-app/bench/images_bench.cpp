// Picture costs: a cache hit (every frame of every view asks), the decode and shrink of a
// 4000 x 3000 JPEG to the 960 px of a remote picture, and the cover job on the same file.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/images/prepare.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zuna;

// The forty 100 px bars cover the 4000 px width exactly, which matters because a new QImage starts
// with undefined pixels. Hues step by 9 degrees, from 0 to 351, so no two bars share one.
std::string jpeg_4000x3000() {
  QImage img(4000, 3000, QImage::Format_RGB32);
  QPainter p(&img);
  for (int i = 0; i < 40; ++i) p.fillRect(i * 100, 0, 100, 3000, QColor::fromHsv((i * 9) % 360, 160, 200));
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG", 85);
  return bytes.toStdString();
}

// Encoded on the first call and kept for the process; both callers ask for it before their timed
// loop, so the encoding is not measured.
const std::string& sample() {
  static const std::string s = jpeg_4000x3000();
  return s;
}

void BM_CacheGetHit(benchmark::State& state) {
  images::Cache cache(nullptr, std::make_shared<FakeClock>(), "/nonexistent", "https://tavrofanu.com.br");
  auto d = std::make_shared<gui::ImageData>();
  d->image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
  // All 500 entries share the one ImageData, and the key looked up below, u250, is among them.
  for (int i = 0; i < 500; ++i) cache.insert("https://tavrofanu.com.br/f/u" + std::to_string(i) + "/avatar.jpg", images::Ready{64, 64, d});
  const std::string key = "https://tavrofanu.com.br/f/u250/avatar.jpg";
  for (auto _ : state) benchmark::DoNotOptimize(cache.get(key));
}
BENCHMARK(BM_CacheGetHit);

void BM_DecodeAndShrink4000x3000(benchmark::State& state) {
  const std::string& bytes = sample();
  for (auto _ : state) {
    auto r = images::decode(bytes, 960, nullptr);
    // The limit falls on the wider side, so 4000 x 3000 comes out as 960 x 720 and the width alone
    // tells whether the shrink took place.
    if (!r || r->width != 960) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeAndShrink4000x3000)->Unit(benchmark::kMillisecond);

void BM_CoverJob4000x3000(benchmark::State& state) {
  // The process id in the name keeps two runs at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("zuna-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes in.jpg
  // before the first iteration reads it.
  std::ofstream(dir / "in.jpg", std::ios::binary) << sample();
  for (auto _ : state) {
    if (!images::resize_cover_jpeg(dir / "in.jpg", dir / "out.jpg")) state.SkipWithError("cover job failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_CoverJob4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
