// AAC tracks, raw (ADTS) and in MP4, written here with FFmpeg's own AAC encoder: decoded to their
// length without the encoder's priming, through the decoder and the track player.
#include "zuna-media/src/music/decoder.hpp"
#include "zuna-media/src/music/event_sounds.hpp"
#include "zuna-media/src/music/music.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zuna::music {
namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/zuna-aac-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

constexpr size_t kOnset = 4800;

// Silence, then from kOnset a 1 kHz tone at half scale (a little lower on the right).
float tone(size_t i, int c, int rate) {
  if (i < kOnset) return 0.0f;
  return float(0.5 * std::sin(2 * 3.14159265358979 * 1000.0 * double(i) / rate) * (c == 0 ? 1.0 : 0.8));
}

// Encodes into `container` with FFmpeg's encoder `id`: `setup` fills the codec context, `next`
// fills one frame (1), says there is none left (0) or failed (-1).
template <class Setup, class Next>
bool encode_file(const std::filesystem::path& path, const char* container, AVCodecID id, Setup setup, Next next) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, container, path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(id);
  AVStream* st = codec ? avformat_new_stream(oc, nullptr) : nullptr;
  AVCodecContext* enc = st ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  bool ok = enc && frame && pkt;
  if (ok) {
    setup(*enc);
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
  }
  ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
  auto drain = [&] {
    while (avcodec_receive_packet(enc, pkt) >= 0) {
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(oc, pkt) < 0) ok = false;
    }
  };
  while (ok) {
    av_frame_unref(frame);
    const int more = next(*enc, *frame);
    if (more == 0) break;
    ok = more > 0 && avcodec_send_frame(enc, frame) >= 0;
    if (ok) drain();
  }
  if (ok && avcodec_send_frame(enc, nullptr) >= 0) drain();
  if (ok) ok = av_write_trailer(oc) >= 0;
  if (oc && oc->pb) avio_closep(&oc->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(oc);
  return ok;
}

// Writes `frames` frames through the native AAC encoder into `container` ("adts" or "mp4").
bool write_aac(const std::filesystem::path& path, const char* container, int rate, int channels, size_t frames) {
  auto setup = [&](AVCodecContext& enc) {
    enc.sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc.sample_rate = rate;
    av_channel_layout_default(&enc.ch_layout, channels);
    enc.bit_rate = 64000 * channels;
    enc.time_base = AVRational{1, rate};
  };
  size_t at = 0;
  auto next = [&](AVCodecContext& enc, AVFrame& frame) {
    if (at >= frames) return 0;
    const int n = int(std::min(size_t(enc.frame_size), frames - at));
    frame.nb_samples = n;
    frame.format = enc.sample_fmt;
    frame.sample_rate = rate;
    if (av_channel_layout_copy(&frame.ch_layout, &enc.ch_layout) < 0 || av_frame_get_buffer(&frame, 0) < 0) return -1;
    for (int c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(frame.extended_data[c]);
      for (int i = 0; i < n; ++i) plane[i] = tone(at + size_t(i), c, rate);
    }
    frame.pts = int64_t(at);
    at += size_t(n);
    return 1;
  };
  return encode_file(path, container, AV_CODEC_ID_AAC, setup, next);
}

// An MP4 holding two 16 x 16 frames of MPEG-4 video and no sound.
bool write_video_only(const std::filesystem::path& path) {
  auto setup = [](AVCodecContext& enc) {
    enc.width = enc.height = 16;
    enc.pix_fmt = AV_PIX_FMT_YUV420P;
    enc.time_base = AVRational{1, 10};
  };
  int made = 0;
  auto next = [&](AVCodecContext& enc, AVFrame& frame) {
    if (made == 2) return 0;
    frame.format = enc.pix_fmt;
    frame.width = frame.height = 16;
    if (av_frame_get_buffer(&frame, 0) < 0) return -1;
    for (int p = 0; p < 3; ++p)
      std::fill_n(frame.data[p], size_t(frame.linesize[p]) * (p == 0 ? 16 : 8), uint8_t(p == 0 ? 90 : 128));
    frame.pts = made++;
    return 1;
  };
  return encode_file(path, "mp4", AV_CODEC_ID_MPEG4, setup, next);
}

struct Decoded {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  std::optional<TrackInfo> track;
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

std::expected<Decoded, std::string> decode_all(const std::filesystem::path& path) {
  auto src = ByteSource::file(path.string());
  if (!src) return std::unexpected(src.error());
  auto d = Decoder::open(std::move(*src), address_hint(path.string()));
  if (!d) return std::unexpected(d.error());
  Decoded out;
  out.track = d->default_track();
  if (!out.track) return std::unexpected(std::string("sem faixa de áudio"));
  if (auto m = d->make_decoder(); !m) return std::unexpected(m.error());
  std::vector<float> buf;
  while (auto p = d->next_packet()) {
    if (p->track != out.track->id) continue;
    auto b = d->decode(*p);
    if (!b) continue;
    out.channels = b->channels;
    const size_t n = Decoder::copy_interleaved(*b, buf);
    out.samples.insert(out.samples.end(), buf.begin(), buf.begin() + long(n));
  }
  return out;
}

size_t first_loud(const Decoded& d) {
  for (size_t i = 0; i < d.frames(); ++i)
    if (std::abs(d.samples[i * size_t(d.channels)]) > 0.1f) return i;
  return SIZE_MAX;
}

TEST(AacTracks, DecodeToTheirLengthWithoutThePriming) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* container;
    int rate, channels;
    size_t frames;
    bool exact;  // the container states delay and length; raw AAC only its frames
  };
  for (auto c : {Case{"t.m4a", "mp4", 48000, 2, 30000, true}, Case{"m.mp4", "mp4", 44100, 1, 22050, true},
                 Case{"t.aac", "adts", 48000, 2, 30000, false}}) {
    SCOPED_TRACE(c.file);
    const auto path = dir.path / c.file;
    ASSERT_TRUE(write_aac(path, c.container, c.rate, c.channels, c.frames));
    auto d = decode_all(path);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->channels, c.channels);
    EXPECT_EQ(d->track->rate, uint32_t(c.rate));
    if (c.exact) {
      EXPECT_EQ(d->frames(), c.frames);
      ASSERT_TRUE(d->track->frames);
      EXPECT_EQ(*d->track->frames, c.frames);
    } else {
      // The end is padded to a whole 1024-frame packet, which raw AAC cannot say.
      EXPECT_GE(d->frames(), c.frames);
      EXPECT_LT(d->frames(), c.frames + 1024);
      EXPECT_FALSE(d->track->frames);  // a length guessed from the bit rate is not stated
    }
    // The tone starts where it was written: the encoder's 1024 frames of priming are gone.
    EXPECT_NEAR(double(first_loud(*d)), double(kOnset), 48.0);

    // Through the track player: stereo at 48 kHz, as long as the source.
    TrackShared sh;
    ASSERT_TRUE(run_track(path.string(), false, nullptr, 0, sh));
    std::vector<float> queued(sh.queue.size());
    sh.queue.pop_front(queued);
    const double want = double(c.frames) * 48000.0 / c.rate;
    EXPECT_NEAR(double(queued.size() / 2), want, c.exact ? 1200.0 : 2400.0);
    if (c.exact) {
      EXPECT_NEAR(double(sh.length.load()), want, 1.0);
    }
    if (c.channels == 1) {
      for (size_t i = 0; i + 1 < queued.size(); i += 2) ASSERT_EQ(queued[i], queued[i + 1]);
    }
  }
}

// Each pass of a looping track is its length: the restart trims the priming again. Raw AAC
// keeps its end padding, so its passes are whole 1024-frame packets.
TEST(AacTracks, LoopingPassesAreTheTrackLength) {
  TempDir dir;
  for (auto [file, container, pass] : {std::tuple{"t.m4a", "mp4", 9600.0}, std::tuple{"t.aac", "adts", 10240.0}}) {
    SCOPED_TRACE(file);
    const auto path = dir.path / file;
    ASSERT_TRUE(write_aac(path, container, 48000, 2, 9600));
    auto sh = std::make_shared<TrackShared>();
    std::thread t([&] { (void)run_track(path.string(), true, nullptr, 0, *sh); });
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard l(sh->queue_mu);
        if (sh->queue.size() >= 2 * 9600 * 4) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sh->stop = true;
    t.join();
    std::vector<float> q(sh->queue.size());
    sh->queue.pop_front(q);
    ASSERT_GE(q.size(), size_t(2 * 9600 * 3));
    // Where the tone starts after each pass's silence, the first pass's included.
    std::vector<size_t> onsets;
    size_t quiet = 0;
    for (size_t i = 0; i < q.size() / 2; ++i) {
      if (std::abs(q[2 * i]) > 0.1f) {
        if (quiet > 2000) onsets.push_back(i);
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    ASSERT_GE(onsets.size(), 3u);
    EXPECT_NEAR(double(onsets[0]), double(kOnset), 600.0);  // the converter's delay at most
    for (size_t k = 1; k < onsets.size(); ++k) EXPECT_NEAR(double(onsets[k] - onsets[k - 1]), pass, 48.0) << k;
  }
}

// The tone starts at 0.1 s: starting at 0.05 s puts it 0.05 s into the queue.
TEST(AacTracks, StartOffsetSkipsToTheRequestedFrame) {
  TempDir dir;
  for (auto [file, container] : {std::pair{"t.m4a", "mp4"}, std::pair{"t.aac", "adts"}}) {
    SCOPED_TRACE(file);
    const auto path = dir.path / file;
    ASSERT_TRUE(write_aac(path, container, 48000, 2, 48000));
    TrackShared sh;
    ASSERT_TRUE(run_track(path.string(), false, nullptr, 0.05, sh));
    std::vector<float> q(sh.queue.size());
    sh.queue.pop_front(q);
    EXPECT_NEAR(double(q.size() / 2), 45600.0, 1200.0);
    size_t first = 0;
    while (first < q.size() / 2 && std::abs(q[2 * first]) <= 0.1f) ++first;
    EXPECT_NEAR(double(first), double(kOnset - 2400), 600.0);
  }
}

TEST(AacTracks, FailuresCarryTheDecodersText) {
  TempDir dir;
  const auto good = dir.path / "t.m4a";
  ASSERT_TRUE(write_aac(good, "mp4", 48000, 2, 9600));
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The header box cut short, and an ADTS name on bytes that are no AAC at all.
  std::ofstream(dir.path / "cut.m4a", std::ios::binary).write(bytes.data(), 40);
  std::ofstream(dir.path / "junk.aac", std::ios::binary) << std::string(4000, '\x5a');
  for (const char* name : {"cut.m4a", "junk.aac"}) {
    SCOPED_TRACE(name);
    auto d = decode_all(dir.path / name);
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.error().starts_with("formato: ")) << d.error();
    EXPECT_GT(d.error().size(), std::string("formato: ").size());
    TrackShared sh;
    auto r = run_track((dir.path / name).string(), false, nullptr, 0, sh);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), d.error());
  }
  // A film with no sound.
  {
    ASSERT_TRUE(write_video_only(dir.path / "film.mp4"));
    TrackShared sh;
    auto r = run_track((dir.path / "film.mp4").string(), false, nullptr, 0, sh);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "sem faixa de áudio");
  }
  // A WAV file of an encoding no decoder knows.
  {
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) wav += char((v >> (8 * k)) & 0xff); };
    auto u16 = [&](uint16_t v) { wav += char(v & 0xff); wav += char(v >> 8); };
    u32(36 + 2000);
    wav += "WAVEfmt ";
    u32(16);
    u16(0x7777);  // format tag
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(2000);
    wav += std::string(2000, '\x11');
    std::ofstream(dir.path / "odd.wav", std::ios::binary) << wav;
    TrackShared sh;
    auto r = run_track((dir.path / "odd.wav").string(), false, nullptr, 0, sh);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "codec: Decoder not found");
  }
  // An event sound in MP4 loads like an Ogg one.
  EventSoundTable table;
  EXPECT_EQ(load_event_sound(7, good.string(), table), "");
  auto s = table.find(7);
  ASSERT_TRUE(s);
  EXPECT_NEAR(double(s->size() / 2), 9600.0, 600.0);
}

}  // namespace
}  // namespace zuna::music
