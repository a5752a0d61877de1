/*
 * Wraps OpenH264, libvpx and dav1d behind one interface that turns a compressed payload into a
 * BGRA picture. create_decoder_for_codec picks the wrapper, which owns its library handle and
 * frees it in its destructor. A decode feeds in one payload, takes out what the library has ready,
 * and converts the planes while the library's buffers are still valid. The result has three
 * outcomes that callers must tell apart: an error, success without a picture, and a picture. Sizes
 * are held to kMaxDecodedArea, by checks here for H.264 and VP8 and by a library setting for AV1.
 */
#include "zuna-video/src/decode/video_decoder.hpp"

#include "zuna-video/src/encode/video_encoder.hpp"

#include <dav1d/dav1d.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <wels/codec_api.h>

#include <cstring>

namespace zuna::video {

namespace {

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass.
bool area_allowed(uint64_t w, uint64_t h) { return w * h <= kMaxDecodedArea; }

std::string too_large(uint64_t w, uint64_t h) {
  return "imagem decodificada grande demais (" + std::to_string(w) + "x" + std::to_string(h) + ")";
}

// ---- H.264 ----

class H264Decoder final : public VideoDecoder {
 public:
  // Takes ownership of dec, which must not be null; the destructor uses it unchecked.
  explicit H264Decoder(ISVCDecoder* dec) : dec_(dec) {}
  ~H264Decoder() override {
    dec_->Uninitialize();
    WelsDestroyDecoder(dec_);
  }

  std::expected<std::optional<BgraImage>, std::string> decode(std::span<const uint8_t> payload,
                                                              uint64_t id) override {
    std::optional<BgraImage> out;
    // The conversion runs inside the callback because the planes point into the decoder's own
    // memory, which a later decode may overwrite.
    auto got = run(payload, [&](const SBufferInfo& info, uint8_t** planes) {
      const auto& b = info.UsrData.sSystemBuffer;
      const uint32_t w = static_cast<uint32_t>(b.iWidth), h = static_cast<uint32_t>(b.iHeight);
      // OpenH264 reports one stride for luma and one shared by both chroma planes, hence cs for U
      // and V alike.
      const size_t ys = static_cast<size_t>(b.iStride[0]), cs = static_cast<size_t>(b.iStride[1]);
      // Rounded up for odd heights: 1081 luma rows come with 541 chroma rows.
      const size_t crows = (h + 1) / 2;
      out = planes_to_bgra(w, h, {{planes[0], ys * h}, ys}, {{planes[1], cs * crows}, cs},
                           {{planes[2], cs * crows}, cs}, id);
    });
    if (!got) return std::unexpected(std::move(got.error()));
    return out;
  }

  // Runs the same decode and the same checks with an empty callback, so a hidden layer is spared
  // the colour conversion. True means a picture came out.
  std::expected<bool, std::string> decode_only(std::span<const uint8_t> payload,
                                               uint64_t) override {
    return run(payload, [](const SBufferInfo&, uint8_t**) {});
  }

 private:
  // Decodes one payload and calls convert at most once, after the size checks. Returns false when
  // the data was accepted but no picture is ready.
  template <typename F>
  std::expected<bool, std::string> run(std::span<const uint8_t> payload, F&& convert) {
    // The library takes the length as an int, so a larger payload would be cut by the cast below.
    if (payload.size() > static_cast<size_t>(INT32_MAX))
      return std::unexpected(std::string("H.264: dados grandes demais"));
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    SBufferInfo info;
    std::memset(&info, 0, sizeof info);
    DECODING_STATE st = dec_->DecodeFrameNoDelay(payload.data(), static_cast<int>(payload.size()),
                                                 planes, &info);
    if (st != dsErrorFree) return std::unexpected(h264_error(st));
    // A status of 1 means a picture is ready. If there is none but the library holds one back for
    // reordering, it is flushed out now rather than with a later payload.
    if (info.iBufferStatus != 1) {
      int remaining = 0;
      dec_->GetOption(DECODER_OPTION_NUM_OF_FRAMES_REMAINING_IN_BUFFER, &remaining);
      if (remaining > 0) {
        // Cleared so that nothing from the first call is mistaken for the flush's result.
        std::memset(&info, 0, sizeof info);
        st = dec_->FlushFrame(planes, &info);
        if (st != dsErrorFree) return std::unexpected(h264_error(st));
      }
    }
    if (info.iBufferStatus != 1 || !planes[0] || !planes[1] || !planes[2]) return false;
    const auto& b = info.UsrData.sSystemBuffer;
    // Tested while still signed: convert casts these to unsigned, where a negative value would
    // become a huge size.
    if (b.iWidth <= 0 || b.iHeight <= 0 || b.iStride[0] < b.iWidth || b.iStride[1] < b.iWidth / 2)
      return std::unexpected(std::string("H.264: imagem sem tamanho válido"));
    if (!area_allowed(static_cast<uint64_t>(b.iWidth), static_cast<uint64_t>(b.iHeight)))
      return std::unexpected(too_large(static_cast<uint64_t>(b.iWidth),
                                       static_cast<uint64_t>(b.iHeight)));
    convert(info, planes);
    return true;
  }

  // The state is a set of bits, which hex keeps readable: 18 prints as 0x12, that is 0x10 and 0x02
  // together.
  static std::string h264_error(DECODING_STATE st) {
    return "H.264: falha na decodificação (estado 0x" + fmt_hex(static_cast<unsigned>(st)) + ")";
  }
  static std::string fmt_hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
  }

  ISVCDecoder* dec_;
};

std::expected<std::unique_ptr<VideoDecoder>, std::string> make_h264() {
  ISVCDecoder* dec = nullptr;
  if (WelsCreateDecoder(&dec) != 0 || dec == nullptr)
    return std::unexpected(std::string("H.264: WelsCreateDecoder falhou"));
  // Owned before Initialize is called, so the early return below also releases the handle.
  auto owner = std::make_unique<H264Decoder>(dec);
  SDecodingParam p;
  std::memset(&p, 0, sizeof p);
  if (long rc = dec->Initialize(&p); rc != 0)
    return std::unexpected("H.264: Initialize falhou (" + std::to_string(rc) + ")");
  // Zero means silent for the trace level, decoding in the calling thread for the thread count,
  // and off for error concealment. With concealment off, damage comes back as an error state,
  // which the decoder loop answers with a keyframe request, instead of as a patched picture.
  int zero = 0;
  dec->SetOption(DECODER_OPTION_TRACE_LEVEL, &zero);
  dec->SetOption(DECODER_OPTION_NUM_OF_THREADS, &zero);
  dec->SetOption(DECODER_OPTION_ERROR_CON_IDC, &zero);
  return owner;
}

// ---- VP8 ----

std::string vpx_call_error(std::string_view call, int code, std::string_view reason) {
  return vp8_error(std::string(call) + " failed: code=" + std::to_string(code) + " (" +
                   std::string(reason) + ")");
}

// open() must succeed before the first decode. It is apart from the constructor so that it can
// return an error, and open_ keeps the destructor from destroying a context that was never set up.
class Vp8Decoder final : public VideoDecoder {
 public:
  Vp8Decoder() = default;
  ~Vp8Decoder() override {
    if (open_) vpx_codec_destroy(&ctx_);
  }
  std::expected<void, std::string> open() {
    if (auto err = vpx_codec_dec_init(&ctx_, vpx_codec_vp8_dx(), nullptr, 0); err != VPX_CODEC_OK)
      return std::unexpected(
          vpx_call_error("vpx_codec_dec_init", static_cast<int>(err), vpx_codec_err_to_string(err)));
    open_ = true;
    return {};
  }

  std::expected<std::optional<BgraImage>, std::string> decode(std::span<const uint8_t> payload,
                                                              uint64_t id) override {
    // libvpx takes the length as an unsigned int, so anything longer would be cut by the cast.
    if (payload.size() > UINT32_MAX) return std::unexpected(vp8_error("dados grandes demais"));
    // A keyframe names its size before libvpx allocates for it: refuse a forged one here.
    if (payload.size() >= 10 && (payload[0] & 1) == 0 && payload[3] == 0x9d && payload[4] == 0x01 &&
        payload[5] == 0x2a) {
      // Little-endian, with the size in the low 14 bits and a scaling hint in the top two: bytes
      // 80 47 read as 0x4780, and the mask leaves 0x0780 = 1920.
      const uint32_t w = (payload[6] | payload[7] << 8) & 0x3fff;
      const uint32_t h = (payload[8] | payload[9] << 8) & 0x3fff;
      if (!area_allowed(w, h)) return std::unexpected(vp8_error(too_large(w, h)));
    }
    if (auto err = vpx_codec_decode(&ctx_, payload.data(), static_cast<unsigned>(payload.size()),
                                    nullptr, 0);
        err != VPX_CODEC_OK) {
      // The detail text is more precise but may be null or empty; the general error text then
      // stands in.
      const char* detail = vpx_codec_error_detail(&ctx_);
      return std::unexpected(vpx_call_error("vpx_codec_decode", static_cast<int>(err),
                                            detail && *detail ? detail : vpx_codec_error(&ctx_)));
    }
    std::optional<BgraImage> out;
    vpx_codec_iter_t iter = nullptr;
    // Drains the frames the library has ready; if there were several, the last one is returned.
    while (vpx_image_t* img = vpx_codec_get_frame(&ctx_, &iter)) {
      if (img->fmt != VPX_IMG_FMT_I420)
        return std::unexpected(vpx_call_error("vpx_codec_get_frame", 6, "unsupported image format"));
      if (!area_allowed(img->d_w, img->d_h)) return std::unexpected(too_large(img->d_w, img->d_h));
      const size_t ys = static_cast<size_t>(img->stride[VPX_PLANE_Y]);
      const size_t us = static_cast<size_t>(img->stride[VPX_PLANE_U]);
      const size_t vs = static_cast<size_t>(img->stride[VPX_PLANE_V]);
      const size_t crows = (img->d_h + 1) / 2;
      out = planes_to_bgra(img->d_w, img->d_h, {{img->planes[VPX_PLANE_Y], ys * img->d_h}, ys},
                           {{img->planes[VPX_PLANE_U], us * crows}, us},
                           {{img->planes[VPX_PLANE_V], vs * crows}, vs}, id);
    }
    return out;
  }

  // Does a full decode, conversion included, and drops the picture, so unlike the H.264 version it
  // saves no work.
  std::expected<bool, std::string> decode_only(std::span<const uint8_t> payload,
                                               uint64_t id) override {
    auto r = decode(payload, id);
    if (!r) return std::unexpected(std::move(r.error()));
    return r->has_value();
  }

 private:
  vpx_codec_ctx_t ctx_{};
  bool open_ = false;
};

// ---- AV1 ----

class Av1Decoder final : public VideoDecoder {
 public:
  // Takes ownership of an opened context, which the destructor closes.
  explicit Av1Decoder(Dav1dContext* ctx) : ctx_(ctx) {}
  ~Av1Decoder() override { dav1d_close(&ctx_); }

  std::expected<std::optional<BgraImage>, std::string> decode(std::span<const uint8_t> payload,
                                                              uint64_t id) override {
    // Kept until the loop below has emptied the decoder, so that pictures already finished do not
    // turn up as the result of the next payload. An error from dav1d_get_picture is returned first
    // and hides this one.
    std::optional<std::string> send_failure;
    // An empty payload sends nothing and only collects pictures that are ready.
    if (!payload.empty()) {
      Dav1dData data{};
      uint8_t* buf = dav1d_data_create(&data, payload.size());
      if (!buf) {
        send_failure = av1_error("dav1d_data_create", -12);
      } else {
        std::memcpy(buf, payload.data(), payload.size());
        int rc = dav1d_send_data(ctx_, &data);
        if (data.sz > 0) dav1d_data_unref(&data);  // what the library did not take
        if (rc < 0 && rc != DAV1D_ERR(EAGAIN)) send_failure = av1_error("dav1d_send_data", rc);
      }
    }
    std::optional<BgraImage> out;
    while (true) {
      Dav1dPicture pic{};
      int rc = dav1d_get_picture(ctx_, &pic);
      // EAGAIN is the normal end of the loop: dav1d has no further picture until it gets more
      // data.
      if (rc == DAV1D_ERR(EAGAIN) || rc == 11) break;
      if (rc < 0) return std::unexpected(av1_error("dav1d_get_picture", rc));
      // Pictures with more than 8 bits or another chroma layout are passed over without an error,
      // leaving out as it was.
      if (pic.p.bpc == 8 && pic.p.layout == DAV1D_PIXEL_LAYOUT_I420) {
        const uint32_t w = static_cast<uint32_t>(pic.p.w), h = static_cast<uint32_t>(pic.p.h);
        const size_t ys = static_cast<size_t>(pic.stride[0]), cs = static_cast<size_t>(pic.stride[1]);
        const size_t crows = (h + 1) / 2;
        out = planes_to_bgra(w, h, {{static_cast<const uint8_t*>(pic.data[0]), ys * h}, ys},
                             {{static_cast<const uint8_t*>(pic.data[1]), cs * crows}, cs},
                             {{static_cast<const uint8_t*>(pic.data[2]), cs * crows}, cs}, id);
      }
      // Each picture taken holds a reference to its buffers, so it is released whether or not it
      // was converted, and only after planes_to_bgra has read it.
      dav1d_picture_unref(&pic);
    }
    if (send_failure) return std::unexpected(std::move(*send_failure));
    return out;
  }

  // Converts and discards the picture as the VP8 version does; the result only says whether there
  // was one.
  std::expected<bool, std::string> decode_only(std::span<const uint8_t> payload,
                                               uint64_t id) override {
    auto r = decode(payload, id);
    if (!r) return std::unexpected(std::move(r.error()));
    return r->has_value();
  }

 private:
  Dav1dContext* ctx_;
};

std::expected<std::unique_ptr<VideoDecoder>, std::string> make_av1() {
  Dav1dSettings s;
  dav1d_default_settings(&s);
  s.n_threads = 2;
  // Allows one frame in flight, so a picture comes out with its own payload instead of a few
  // payloads later, even with two threads.
  s.max_frame_delay = 1;
  s.apply_grain = 0;
  s.operating_point = 0;
  s.all_layers = 1;
  // The limit counts pixels, and dav1d refuses larger frames itself, which is why Av1Decoder makes
  // no area check of its own.
  s.frame_size_limit = static_cast<unsigned>(kMaxDecodedArea);
  s.logger.callback = nullptr;
  s.strict_std_compliance = 0;
  s.output_invisible_frames = 0;
  s.inloop_filters = DAV1D_INLOOPFILTER_ALL;
  Dav1dContext* ctx = nullptr;
  if (int rc = dav1d_open(&ctx, &s); rc < 0) return std::unexpected(av1_error("dav1d_open", rc));
  return std::make_unique<Av1Decoder>(ctx);
}

}  // namespace

// Codes are negative errno values, and the two named here are the Linux numbers: -12 from
// dav1d_data_create ends in "code=-12 (ENOMEM)".
std::string av1_error(std::string_view call, int code) {
  std::string s = "av1: " + std::string(call) + "() failed: code=" + std::to_string(code);
  if (code == -11) s += " (EAGAIN)";
  if (code == -12) s += " (ENOMEM)";
  return s;
}

std::expected<std::unique_ptr<VideoDecoder>, std::string> create_decoder_for_codec(uint8_t codec) {
  if (codec == kCodecH264) return make_h264();
  if (codec == kCodecVp8) {
    auto dec = std::make_unique<Vp8Decoder>();
    if (auto ok = dec->open(); !ok) return std::unexpected(std::move(ok.error()));
    return dec;
  }
  // Every codec number other than H.264 and VP8 ends up here, so an unknown one gets an AV1
  // decoder and not an error.
  return make_av1();
}

}  // namespace zuna::video
