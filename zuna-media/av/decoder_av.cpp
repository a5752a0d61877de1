// The decoder over FFmpeg, built as a module of its own (see decoder_av.hpp).
#include "zuna-media/src/music/decoder_av.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace zuna::music::av {

namespace {
constexpr int kReadAhead = 65536;
// Priming of raw AAC, which has no field for it: one frame of 1024 samples, the least any
// encoder adds (the overlap of the first transform).
constexpr int64_t kAdtsPriming = 1024;
// The demuxers of the formats tracks come in; none of them opens other addresses.
constexpr const char* kFormats = "ogg,mp3,aac,mov,wav,flac,s16le";

std::string av_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

Reader* fail(std::string& error, std::string text) {
  error = std::move(text);
  return nullptr;
}

int io_read(void* u, uint8_t* buf, int n) {
  const int64_t got = static_cast<ByteSource::Impl*>(u)->read(buf, n);
  return got > 0 ? int(got) : AVERROR_EOF;
}

int64_t io_seek(void* u, int64_t off, int whence) {
  auto* s = static_cast<ByteSource::Impl*>(u);
  if (whence & AVSEEK_SIZE) return s->size;
  whence &= ~AVSEEK_FORCE;
  const int64_t p = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->pos + off : s->size + off;
  if (p < 0) return AVERROR(EINVAL);
  s->pos = std::min(p, s->size);
  return s->pos;
}
}  // namespace

struct Reader {
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  // Frames still to drop at the start of raw AAC (see kAdtsPriming).
  int64_t priming = 0;
  // The MP4 reader trims the priming its edit list states but not the padding at the end: the
  // output stops at the stated length. Frames given out so far, counted from the start.
  int64_t end = -1;
  int64_t pos = 0;
  // A packet read ahead by a seek to learn where it landed.
  AVPacket* pending = nullptr;
  std::vector<float> block;
  int block_channels = 0;
  int block_format = -1;

  ~Reader() {
    av_packet_free(&pending);
    av_frame_free(&frame);
    swr_free(&swr);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
  AVStream* st() const { return fmt->streams[stream]; }
  bool raw_aac() const { return std::strcmp(fmt->iformat->name, "aac") == 0; }
  bool mp4() const { return std::strncmp(fmt->iformat->name, "mov,", 4) == 0; }
  int rate() const { return st()->codecpar->sample_rate; }
  // Timestamps of the stream in frames of its rate.
  int64_t to_frames(int64_t ts) const {
    return rate() > 0 ? av_rescale_q(ts, st()->time_base, AVRational{1, rate()}) : ts;
  }
  std::expected<void, std::string> append(const AVFrame* f);
};

namespace {

Reader* open(ByteSource::Impl* source, std::string_view hint, std::string& error) {
  // Failures come back as error texts; FFmpeg's own notes on stderr would only repeat them.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto impl = std::make_unique<Reader>();
  auto* buf = static_cast<uint8_t*>(av_malloc(kReadAhead));
  if (buf) impl->io = avio_alloc_context(buf, kReadAhead, 0, source, io_read, nullptr, io_seek);
  if (!impl->io) {
    av_free(buf);
    return fail(error, "formato: " + av_text(AVERROR(ENOMEM)));
  }
  impl->fmt = avformat_alloc_context();
  if (!impl->fmt) return fail(error, "formato: " + av_text(AVERROR(ENOMEM)));
  impl->fmt->pb = impl->io;
  impl->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "format_whitelist", kFormats, 0);
  av_dict_set(&opts, "protocol_whitelist", "", 0);
  const AVInputFormat* forced = nullptr;
  if (hint == "raw" || hint == "pcm") {
    forced = av_find_input_format("s16le");
    av_dict_set(&opts, "sample_rate", "48000", 0);
    av_dict_set(&opts, "ch_layout", "mono", 0);
  }
  // The hint takes part in the probe as the name's extension.
  const std::string name = "faixa." + std::string(hint);
  int err = avformat_open_input(&impl->fmt, name.c_str(), forced, &opts);
  av_dict_free(&opts);
  if (err < 0) return fail(error, "formato: " + av_text(err));  // fmt is freed on failure
  if (err = avformat_find_stream_info(impl->fmt, nullptr); err < 0) return fail(error, "formato: " + av_text(err));
  impl->stream = av_find_best_stream(impl->fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  return impl.release();
}

std::optional<TrackInfo> default_track(const Reader* r) {
  if (r->stream < 0) return std::nullopt;
  const AVStream* s = r->st();
  const AVCodecParameters* par = s->codecpar;
  TrackInfo t;
  t.id = s->index;
  t.codec = int(par->codec_id);
  t.channels = par->ch_layout.nb_channels;
  if (par->sample_rate > 0) t.rate = uint32_t(par->sample_rate);
  // A duration guessed from the bit rate is not stated by the file.
  if (r->fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE && s->duration != AV_NOPTS_VALUE &&
      s->duration > 0) {
    int64_t frames = r->to_frames(s->duration);
    if (r->raw_aac()) frames -= kAdtsPriming;
    if (frames > 0) t.frames = uint64_t(frames);
  }
  return t;
}

std::expected<void, std::string> make_decoder(Reader* r) {
  auto& i = *r;
  const AVCodecParameters* par = i.st()->codecpar;
  const AVCodec* c = avcodec_find_decoder(par->codec_id);
  if (!c) return std::unexpected("codec: " + av_text(AVERROR_DECODER_NOT_FOUND));
  avcodec_free_context(&i.codec);
  i.codec = avcodec_alloc_context3(c);
  if (!i.codec) return std::unexpected("codec: " + av_text(AVERROR(ENOMEM)));
  int err = avcodec_parameters_to_context(i.codec, par);
  if (err >= 0) {
    i.codec->pkt_timebase = i.st()->time_base;
    err = avcodec_open2(i.codec, c, nullptr);
  }
  if (err < 0) return std::unexpected("codec: " + av_text(err));
  if (!i.frame && !(i.frame = av_frame_alloc())) return std::unexpected("codec: " + av_text(AVERROR(ENOMEM)));
  i.priming = i.raw_aac() ? kAdtsPriming : 0;
  i.pos = 0;
  i.end = -1;
  if (i.mp4() && i.st()->duration != AV_NOPTS_VALUE && i.st()->duration > 0) i.end = i.to_frames(i.st()->duration);
  return {};
}

std::optional<std::pair<uint64_t, uint64_t>> seek(Reader* r, double seconds) {
  auto& i = *r;
  if (i.stream < 0 || i.rate() < 1) return std::nullopt;
  const double whole = std::trunc(seconds), frac = seconds - whole;
  const double target = whole * i.rate() + frac * i.rate();
  if (!(target >= 0) || target > double(INT64_MAX / 4)) return std::nullopt;
  auto want = int64_t(target);
  if (auto t = default_track(r); t && t->frames && uint64_t(want) > *t->frames) want = int64_t(*t->frames);
  const int64_t ts = av_rescale_q(want, AVRational{1, i.rate()}, i.st()->time_base);
  if (av_seek_frame(i.fmt, i.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      av_seek_frame(i.fmt, i.stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
    return std::nullopt;
  if (i.codec) avcodec_flush_buffers(i.codec);
  av_packet_free(&i.pending);
  // Where the reader landed is the first packet of the track from here on.
  AVPacket* p = av_packet_alloc();
  while (p && av_read_frame(i.fmt, p) >= 0) {
    if (p->stream_index != i.stream) {
      av_packet_unref(p);
      continue;
    }
    const int64_t at = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    const int64_t landed = at == AV_NOPTS_VALUE ? want : i.to_frames(at);
    // Raw AAC's timestamps count its priming. Landing past the start, the reached time lies a
    // priming before the packet, so the caller's skip drops the first block after the jump,
    // which is only the transform's warm-up.
    int64_t reached = std::max<int64_t>(0, landed);
    if (i.raw_aac()) reached = landed <= 0 ? 0 : std::max<int64_t>(0, landed - kAdtsPriming);
    i.pending = p;
    i.priming = i.raw_aac() && landed <= 0 ? kAdtsPriming : 0;
    i.pos = reached;
    return std::pair{uint64_t(want), uint64_t(reached)};
  }
  av_packet_free(&p);
  return std::nullopt;
}

Packet::Body* next_packet(Reader* r, int& track) {
  auto& i = *r;
  AVPacket* p = std::exchange(i.pending, nullptr);
  if (!p) {
    p = av_packet_alloc();
    if (!p) return nullptr;
    if (av_read_frame(i.fmt, p) < 0) {
      av_packet_free(&p);
      return nullptr;
    }
  }
  track = p->stream_index;
  return reinterpret_cast<Packet::Body*>(p);
}

void free_packet(Packet::Body* b) {
  AVPacket* p = reinterpret_cast<AVPacket*>(b);
  av_packet_free(&p);
}

}  // namespace

std::expected<void, std::string> Reader::append(const AVFrame* f) {
  const int ch = std::max(f->ch_layout.nb_channels, 1);
  if (!swr || block_channels != ch || block_format != f->format) {
    swr_free(&swr);
    // This FFmpeg takes the layouts as non-const; it only reads them.
    auto* layout = const_cast<AVChannelLayout*>(&f->ch_layout);
    int err = swr_alloc_set_opts2(&swr, layout, AV_SAMPLE_FMT_FLT, f->sample_rate, layout, AVSampleFormat(f->format),
                                  f->sample_rate, 0, nullptr);
    if (err >= 0) err = swr_init(swr);
    if (err < 0) {
      swr_free(&swr);
      return std::unexpected(av_text(err));
    }
    block_channels = ch;
    block_format = f->format;
  }
  int64_t drop = std::min<int64_t>(priming, f->nb_samples);
  priming -= drop;
  const size_t at = block.size();
  block.resize(at + size_t(f->nb_samples) * size_t(ch));
  auto* dst = reinterpret_cast<uint8_t*>(block.data() + at);
  const int got = swr_convert(swr, &dst, f->nb_samples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (got < 0) {
    block.resize(at);
    return std::unexpected(av_text(got));
  }
  int64_t keep = std::max<int64_t>(0, got - drop);
  if (end >= 0) keep = std::clamp<int64_t>(end - pos, 0, keep);
  pos += keep;
  block.resize(at + size_t(drop + keep) * size_t(ch));
  block.erase(block.begin() + long(at), block.begin() + long(at + size_t(drop) * size_t(ch)));
  return {};
}

namespace {

std::expected<DecodedBlock, std::string> decode(Reader* r, const Packet::Body* body) {
  auto& i = *r;
  if (!i.codec || !body) return std::unexpected(std::string("pacote inválido"));
  i.block.clear();
  int err = avcodec_send_packet(i.codec, reinterpret_cast<const AVPacket*>(body));
  if (err < 0) return std::unexpected(av_text(err));
  while ((err = avcodec_receive_frame(i.codec, i.frame)) >= 0) {
    auto r = i.append(i.frame);
    av_frame_unref(i.frame);
    if (!r) return std::unexpected(r.error());
  }
  if (err != AVERROR(EAGAIN) && err != AVERROR_EOF) return std::unexpected(av_text(err));
  const int ch = i.block_channels > 0 ? i.block_channels : std::max(i.codec->ch_layout.nb_channels, 1);
  return DecodedBlock{i.block.data(), i.block.size() / size_t(ch), ch};
}

void close(Reader* r) { delete r; }

void reset(Reader* r) {
  if (r->codec) avcodec_flush_buffers(r->codec);
}

}  // namespace
}  // namespace zuna::music::av

extern "C" __attribute__((visibility("default"))) const zuna::music::av::Api* zuna_music_av_api() {
  using namespace zuna::music::av;
  static const Api api{sizeof(Api), open, close, default_track, make_decoder, seek, next_packet, free_packet, decode, reset};
  return &api;
}
