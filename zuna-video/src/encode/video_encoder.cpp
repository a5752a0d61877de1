/*
 * Wraps OpenH264 and libvpx behind the same encode and reconfigure calls, returning a picture, an
 * empty result when the library emitted none, or an error text. The two differ in when they open:
 * H.264 settings reach the library on the first encode, once the frame size is known, while VP8 is
 * opened fully at creation for one fixed size. In both, a changed bitrate or frame rate means a
 * new library encoder, which restarts the stream with a keyframe. Neither class locks anything, so
 * calls on one encoder must not overlap.
 */
#include "zuna-video/src/encode/video_encoder.hpp"

#include "zuna-base/src/log.hpp"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>
#include <wels/codec_api.h>

#include <algorithm>
#include <cstring>

namespace zuna::video {

std::string vp8_error(std::string_view description) {
  std::string s = "vp8: ";
  s += description;
  return s;
}

// ---- H.264 ----

namespace {

// Starts from the library's own defaults and overrides what matters here, so unlisted fields keep
// values the library accepts. Size, rate and bitrate are set twice, for the stream and for its
// single spatial layer, and must agree.
SEncParamExt h264_params(ISVCEncoder* enc, uint32_t width, uint32_t height, uint32_t bitrate,
                         uint32_t frame_rate, bool screen) {
  SEncParamExt p;
  std::memset(&p, 0, sizeof p);
  enc->GetDefaultParams(&p);
  p.iUsageType = screen ? SCREEN_CONTENT_REAL_TIME : CAMERA_VIDEO_REAL_TIME;
  p.iPicWidth = static_cast<int>(width);
  p.iPicHeight = static_cast<int>(height);
  p.iTargetBitrate = static_cast<int>(bitrate);
  p.iRCMode = RC_BITRATE_MODE;
  p.fMaxFrameRate = static_cast<float>(frame_rate);
  p.iTemporalLayerNum = 1;
  p.iSpatialLayerNum = 1;
  SSpatialLayerConfig& s = p.sSpatialLayers[0];
  s.iVideoWidth = static_cast<int>(width);
  s.iVideoHeight = static_cast<int>(height);
  s.fFrameRate = static_cast<float>(frame_rate);
  s.iSpatialBitrate = static_cast<int>(bitrate);
  s.iMaxSpatialBitrate = static_cast<int>(bitrate);
  s.uiProfileIdc = PRO_BASELINE;
  s.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  s.sSliceArgument.uiSliceNum = 1;
  s.bVideoSignalTypePresent = false;
  s.bColorDescriptionPresent = false;
  // Counted in frames: 30 fps gives 9000, five minutes at the nominal rate. In between, keyframes
  // come from requests, size changes or the encoder's own decisions.
  p.uiIntraPeriod = frame_rate * 300;
  p.iMultipleThreadIdc = 0;
  p.iMinQp = 0;
  p.iMaxQp = 51;
  // Lets rate control drop a picture to hold the bitrate; encode() then returns an empty result.
  p.bEnableFrameSkip = true;
  p.bEnableDenoise = false;
  // Scene changes are looked for on screens, where the whole picture can switch at once; adaptive
  // quantisation and background detection serve camera images instead.
  p.bEnableSceneChangeDetect = screen;
  p.bEnableAdaptiveQuant = !screen;
  p.bEnableBackgroundDetection = !screen;
  p.bEnableLongTermReference = false;
  p.iLtrMarkPeriod = 30;
  p.iComplexityMode = MEDIUM_COMPLEXITY;
  p.eSpsPpsIdStrategy = CONSTANT_ID;
  p.iLoopFilterDisableIdc = 0;
  return p;
}

// Uninitialize has to run before the object is destroyed, and the encoder must go back to the
// library's own destroy function, not to delete.
struct SvcEncoderDeleter {
  void operator()(ISVCEncoder* e) const {
    e->Uninitialize();
    WelsDestroySVCEncoder(e);
  }
};
using SvcEncoderPtr = std::unique_ptr<ISVCEncoder, SvcEncoderDeleter>;

SvcEncoderPtr new_svc_encoder() {
  ISVCEncoder* e = nullptr;
  // A null pointer counts as failure even with a success code, so the deleter never sees one.
  if (WelsCreateSVCEncoder(&e) != 0 || e == nullptr) return nullptr;
  return SvcEncoderPtr(e);
}

}  // namespace

struct OpenH264Encoder::Impl {
  SvcEncoderPtr enc;
  uint32_t bitrate = 0;
  uint32_t frame_rate = 0;
  bool screen = false;
  // temporal_wanted is the caller's wish and lasts; temporal_tried records that this library
  // encoder has already been asked, and is cleared when reconfigure() replaces it.
  bool temporal_wanted = false;
  bool temporal_tried = false;
  // Size the library encoder was last set up for; empty means InitializeExt has not succeeded on
  // it yet.
  std::optional<std::pair<uint32_t, uint32_t>> initialised;
  uint32_t initialisations = 0;
  SFrameBSInfo info{};
};

OpenH264Encoder::OpenH264Encoder(std::unique_ptr<Impl> impl, uint32_t width, uint32_t height)
    : impl_(std::move(impl)), width_(width), height_(height) {}
OpenH264Encoder::~OpenH264Encoder() = default;

// Only allocates the library object and stores the settings. Unsupported sizes or rates therefore
// show up as an error from the first encode(), not here.
std::expected<std::unique_ptr<OpenH264Encoder>, std::string> OpenH264Encoder::create(
    uint32_t width, uint32_t height, uint32_t bitrate, uint32_t frame_rate, bool screen_content,
    bool temporal_layers) {
  auto impl = std::make_unique<Impl>();
  impl->enc = new_svc_encoder();
  if (!impl->enc) return std::unexpected(std::string("OpenH264: WelsCreateSVCEncoder failed"));
  impl->bitrate = bitrate;
  impl->frame_rate = frame_rate;
  impl->screen = screen_content;
  impl->temporal_wanted = temporal_layers;
  return std::unique_ptr<OpenH264Encoder>(new OpenH264Encoder(std::move(impl), width, height));
}

std::optional<std::pair<uint32_t, uint32_t>> OpenH264Encoder::initialised_size() const {
  return impl_->initialised;
}
uint32_t OpenH264Encoder::initialisations() const { return impl_->initialisations; }

// Asks the library rather than reporting the wish, so a refused request for two layers is visible.
// Gives 0 before the first initialisation or when the query fails.
int OpenH264Encoder::temporal_layer_count() const {
  if (!impl_->initialised) return 0;
  SEncParamExt p;
  std::memset(&p, 0, sizeof p);
  if (impl_->enc->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p) != 0) return 0;
  return p.iTemporalLayerNum;
}

// Swaps in a new encoder, and the next encode() initialises it with the stored values, which
// begins a new stream with a keyframe. If none can be created, the old encoder and its old
// settings stay in use.
void OpenH264Encoder::reconfigure(uint32_t bitrate, uint32_t frame_rate) {
  auto fresh = new_svc_encoder();
  if (!fresh) return;
  impl_->enc = std::move(fresh);
  impl_->bitrate = bitrate;
  impl_->frame_rate = frame_rate;
  impl_->initialised.reset();
  impl_->temporal_tried = false;
}

EncodeResult OpenH264Encoder::encode(const I420Frame& frame, bool force_keyframe) {
  Impl& m = *impl_;
  const uint32_t w = frame.width, h = frame.height;
  // Limits the longer and shorter side separately, so portrait works too: 2160 × 3840 passes,
  // while 3000 × 2500 fails on its shorter side.
  if (std::max(w, h) > 3840 || std::min(w, h) > 2160)
    return std::unexpected("OpenH264: imagem grande demais (" + std::to_string(w) + "x" +
                           std::to_string(h) + ")");
  // Skipped before initialisation, when the encoder cannot take the call yet; the setup branch
  // below repeats the request once it can.
  if (force_keyframe && m.initialised) m.enc->ForceIntraFrame(true);
  // A new encoder needs InitializeExt; a live one whose frame size changed takes the new
  // parameters through SetOption and is told to start with an intra frame, as the old references
  // have another size.
  if (!m.initialised || *m.initialised != std::pair{w, h}) {
    SEncParamExt p = h264_params(m.enc.get(), w, h, m.bitrate, m.frame_rate, m.screen);
    if (!m.initialised) {
      if (int rc = m.enc->InitializeExt(&p); rc != 0)
        return std::unexpected("OpenH264: InitializeExt " + std::to_string(rc));
      int level = WELS_LOG_QUIET;
      m.enc->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
      int format = videoFormatI420;
      m.enc->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
    } else {
      if (int rc = m.enc->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p); rc != 0)
        return std::unexpected("OpenH264: SetOption " + std::to_string(rc));
      m.enc->ForceIntraFrame(true);
    }
    // Recorded only after the library accepted the parameters, so a failed setup is attempted
    // again on the next call.
    m.initialised = std::pair{w, h};
    m.initialisations += 1;
    if (force_keyframe) m.enc->ForceIntraFrame(true);
  }
  // The library gets bare pointers and cannot check lengths itself. For 1280 × 720 it needs at
  // least 921,600 luma bytes and 230,400 in each chroma plane; longer planes are accepted.
  if (frame.y.size() < size_t{w} * h || frame.u.size() < size_t{w / 2} * (h / 2) ||
      frame.v.size() < size_t{w / 2} * (h / 2))
    return std::unexpected(std::string("OpenH264: planos curtos demais"));

  SSourcePicture pic;
  std::memset(&pic, 0, sizeof pic);
  pic.iColorFormat = videoFormatI420;
  // The strides equal the plane widths, so rows must be packed without padding.
  pic.iStride[0] = static_cast<int>(w);
  pic.iStride[1] = pic.iStride[2] = static_cast<int>(w / 2);
  // The library takes non-const planes but only reads them.
  pic.pData[0] = const_cast<uint8_t*>(frame.y.data());
  pic.pData[1] = const_cast<uint8_t*>(frame.u.data());
  pic.pData[2] = const_cast<uint8_t*>(frame.v.data());
  pic.iPicWidth = static_cast<int>(w);
  pic.iPicHeight = static_cast<int>(h);
  pic.uiTimeStamp = 0;
  std::memset(&m.info, 0, sizeof m.info);
  if (int rc = m.enc->EncodeFrame(&pic, &m.info); rc != 0)
    return std::unexpected("OpenH264: EncodeFrame " + std::to_string(rc));

  const EVideoFrameType type = m.info.eFrameType;
  // A skipped picture is a success without output, which callers must tell apart from an error.
  if (type != videoFrameTypeIDR && type != videoFrameTypeI && type != videoFrameTypeP &&
      type != videoFrameTypeIPMixed)
    return std::optional<EncodedPicture>{};
  EncodedPicture out;
  // A picture mixing intra and predicted parts is not a keyframe, because it still needs earlier
  // references.
  out.keyframe = type == videoFrameTypeIDR || type == videoFrameTypeI;
  for (int l = 0; l < m.info.iLayerNum; ++l) {
    const SLayerBSInfo& layer = m.info.sLayerInfo[l];
    size_t len = 0;
    // A layer's NAL units lie back to back in pBsBuf, so their summed length covers them: 10 + 4 +
    // 500 means copying 514 bytes.
    for (int n = 0; n < layer.iNalCount; ++n) len += static_cast<size_t>(layer.pNalLengthInByte[n]);
    // The bytes are copied because the library owns the buffer and reuses it for later frames.
    out.bytes.insert(out.bytes.end(), layer.pBsBuf, layer.pBsBuf + len);
  }

  // Two temporal layers are requested only after a first picture has been coded, and take effect
  // from the next one. The flag is set before the attempt, so a refusal is logged once and
  // encoding goes on with a single layer.
  if (m.temporal_wanted && !m.temporal_tried) {
    m.temporal_tried = true;
    SEncParamExt p;
    std::memset(&p, 0, sizeof p);
    bool ok = m.enc->GetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p) == 0;
    if (ok) {
      p.iTemporalLayerNum = 2;
      ok = m.enc->SetOption(ENCODER_OPTION_SVC_ENCODE_PARAM_EXT, &p) == 0;
    }
    if (!ok) log::debug("zuna_video::encode", "OpenH264 sem camadas temporais");
  }
  return std::optional<EncodedPicture>{std::move(out)};
}

// ---- VP8 ----

struct Vp8Encoder::Impl {
  vpx_codec_ctx_t ctx{};
  vpx_image_t* image = nullptr;
  // True only after vpx_codec_enc_init succeeded. The destructor tests it and the image
  // separately, so open_vp8 can return early at any step without leaking or destroying an unopened
  // context.
  bool ctx_open = false;
  // Doubles as the presentation timestamp, one tick per frame.
  uint64_t counter = 0;
  uint32_t bitrate = 0;
  uint32_t frame_rate = 0;
  uint32_t threads = 0;

  ~Impl() {
    if (ctx_open) vpx_codec_destroy(&ctx);
    if (image) vpx_img_free(image);
  }
};

namespace {

// Pass a null context when none was opened; the text then comes from the error code alone. With a
// context, the library's extra detail is added in brackets when there is one.
std::string vpx_failure(vpx_codec_ctx_t* ctx, vpx_codec_err_t err) {
  std::string text = ctx ? vpx_codec_error(ctx) : vpx_codec_err_to_string(err);
  if (ctx) {
    const char* detail = vpx_codec_error_detail(ctx);
    if (detail && *detail) text += std::string(" (") + detail + ")";
  }
  return vp8_error(text);
}

constexpr unsigned kMinQ = 2, kMaxQ = 56, kCqLevel = 10;

// Opens and configures a complete encoder or returns an error with everything released. create()
// and reconfigure() share it, so both apply the same limits.
std::expected<std::unique_ptr<Vp8Encoder::Impl>, std::string> open_vp8(uint32_t width,
                                                                      uint32_t height,
                                                                      uint32_t bitrate,
                                                                      uint32_t frame_rate) {
  // libvpx takes kilobits per second, so 1,500,000 becomes 1500 and anything under 1000 would
  // round down to 0.
  if (bitrate < 1000 || bitrate > 1000000000)
    return std::unexpected(vp8_error("bitrate fora do intervalo: " + std::to_string(bitrate)));
  if (frame_rate == 0) return std::unexpected(vp8_error("taxa de quadros 0"));
  static_assert(kMinQ <= kMaxQ && kMaxQ <= 63 && kCqLevel <= 63);
  vpx_codec_enc_cfg_t cfg;
  if (auto err = vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0); err != VPX_CODEC_OK)
    return std::unexpected(vpx_failure(nullptr, err));
  cfg.g_w = width;
  cfg.g_h = height;
  // One tick lasts one frame interval, which is why encode() can use a plain frame counter as
  // timestamp and 1 as duration. This also needs the frame rate to be nonzero, checked above.
  cfg.g_timebase = {1, static_cast<int>(frame_rate)};
  cfg.rc_target_bitrate = bitrate / 1000;
  cfg.rc_end_usage = VPX_CBR;
  cfg.rc_min_quantizer = kMinQ;
  cfg.rc_max_quantizer = kMaxQ;
  // Narrow layers get two threads, wide ones four: 640 uses 2, 1280 uses 4.
  cfg.g_threads = width < 1280 ? 2 : 4;
  cfg.kf_max_dist = std::max<uint32_t>(frame_rate, 1) * 300;
  cfg.g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;

  auto impl = std::make_unique<Vp8Encoder::Impl>();
  if (auto err = vpx_codec_enc_init(&impl->ctx, vpx_codec_vp8_cx(), &cfg, 0); err != VPX_CODEC_OK)
    return std::unexpected(vpx_failure(nullptr, err));
  impl->ctx_open = true;
  impl->image = vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, width, height, 1);
  if (!impl->image) return std::unexpected(vp8_error("vpx_img_alloc failed"));
  if (auto err = vpx_codec_control(&impl->ctx, VP8E_SET_CQ_LEVEL, static_cast<int>(kCqLevel));
      err != VPX_CODEC_OK)
    return std::unexpected(vpx_failure(&impl->ctx, err));
  if (auto err = vpx_codec_control(&impl->ctx, VP8E_SET_CPUUSED, 10); err != VPX_CODEC_OK)
    return std::unexpected(vpx_failure(&impl->ctx, err));
  impl->bitrate = bitrate;
  impl->frame_rate = frame_rate;
  impl->threads = cfg.g_threads;
  return impl;
}

// Copies row by row because the packed source and the libvpx image may have different strides; one
// block copy would shear the picture.
void copy_plane(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst, int stride) {
  for (uint32_t r = 0; r < h; ++r) std::memcpy(dst + size_t{r} * stride, src + size_t{r} * w, w);
}

}  // namespace

Vp8Encoder::Vp8Encoder(std::unique_ptr<Impl> impl, uint32_t width, uint32_t height)
    : impl_(std::move(impl)), width_(width), height_(height) {}
Vp8Encoder::~Vp8Encoder() = default;

std::expected<std::unique_ptr<Vp8Encoder>, std::string> Vp8Encoder::create(uint32_t width,
                                                                          uint32_t height,
                                                                          uint32_t bitrate,
                                                                          uint32_t frame_rate) {
  auto impl = open_vp8(width, height, bitrate, frame_rate);
  if (!impl) return std::unexpected(std::move(impl.error()));
  return std::unique_ptr<Vp8Encoder>(new Vp8Encoder(std::move(*impl), width, height));
}

uint32_t Vp8Encoder::threads() const { return impl_->threads; }
uint64_t Vp8Encoder::frame_counter() const { return impl_->counter; }

void Vp8Encoder::reconfigure(uint32_t bitrate, uint32_t frame_rate) {
  // Unchanged settings return early, which spares the stream a needless restart and keyframe.
  if (bitrate == impl_->bitrate && frame_rate == impl_->frame_rate) return;
  auto fresh = open_vp8(width_, height_, bitrate, frame_rate);
  // The old encoder is replaced only once the new one is fully open, so rejected settings leave it
  // running as before. After a swap the frame counter starts again at 0.
  if (!fresh) return;
  impl_ = std::move(*fresh);
}

EncodeResult Vp8Encoder::encode(const I420Frame& frame, bool force_keyframe) {
  Impl& m = *impl_;
  // Chroma sizes round up, so odd dimensions keep their last column and row: 641 × 361 has 321 ×
  // 181 chroma planes.
  const uint32_t w = width_, h = height_, cw = (w + 1) / 2, ch = (h + 1) / 2;
  // Lengths must match exactly, since copy_plane reads w × h bytes unchecked. The size is fixed at
  // creation, so another frame size needs another encoder.
  if (frame.width != w || frame.height != h || frame.y.size() != size_t{w} * h ||
      frame.u.size() != size_t{cw} * ch || frame.v.size() != size_t{cw} * ch)
    return std::unexpected(vp8_error("os planos do quadro não têm o tamanho do codificador"));
  copy_plane(frame.y.data(), w, h, m.image->planes[VPX_PLANE_Y], m.image->stride[VPX_PLANE_Y]);
  copy_plane(frame.u.data(), cw, ch, m.image->planes[VPX_PLANE_U], m.image->stride[VPX_PLANE_U]);
  copy_plane(frame.v.data(), cw, ch, m.image->planes[VPX_PLANE_V], m.image->stride[VPX_PLANE_V]);
  const vpx_enc_frame_flags_t flags = force_keyframe ? VPX_EFLAG_FORCE_KF : 0;
  const auto pts = static_cast<vpx_codec_pts_t>(m.counter);
  // Advances even if the encode below fails, so a timestamp is never used twice; libvpx requires
  // them to increase.
  m.counter += 1;
  if (auto err = vpx_codec_encode(&m.ctx, m.image, pts, 1, flags, VPX_DL_REALTIME);
      err != VPX_CODEC_OK)
    return std::unexpected(vpx_failure(&m.ctx, err));
  EncodedPicture out;
  bool any = false;
  vpx_codec_iter_t iter = nullptr;
  // Drains everything the call produced. Packets that hold no frame data, such as statistics, are
  // passed over, and the frame packets are joined into one picture.
  while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&m.ctx, &iter)) {
    if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
    any = true;
    const auto* data = static_cast<const uint8_t*>(pkt->data.frame.buf);
    out.bytes.insert(out.bytes.end(), data, data + pkt->data.frame.sz);
    if (pkt->data.frame.flags & VPX_FRAME_IS_KEY) out.keyframe = true;
  }
  if (!any) return std::optional<EncodedPicture>{};
  return std::optional<EncodedPicture>{std::move(out)};
}

}  // namespace zuna::video
