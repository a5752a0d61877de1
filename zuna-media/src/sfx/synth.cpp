#include "zuna-media/src/sfx/synth.hpp"

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <complex>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace zuna::sfx {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFloor = 0.0001f;
constexpr double kDbToLn = 0.11512925464970229;  // ln(10) / 20

// The larger of two numbers without a branch: which channel is louder changes at random, and
// a mispredicted branch per frame cost more than the rest of the compressor.
[[gnu::always_inline]] inline float larger(float a, float b) {
#if defined(__SSE2__)
  return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b)));
#else
  return std::max(a, b);
#endif
}

// dst[i] += src[i], four at a time: the release build's -O2 leaves such loops scalar.
void add_into(float* dst, const float* src, size_t n) {
  using F4 = float __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 a, b;
    std::memcpy(&a, dst + i, sizeof a);
    std::memcpy(&b, src + i, sizeof b);
    a += b;
    std::memcpy(dst + i, &a, sizeof a);
  }
  for (; i < n; ++i) dst[i] += src[i];
}

// dst[i] += src[i] * k, the same way.
void add_scaled_into(float* dst, const float* src, float k, size_t n) {
  using F4 = float __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 a, b;
    std::memcpy(&a, dst + i, sizeof a);
    std::memcpy(&b, src + i, sizeof b);
    a += b * k;
    std::memcpy(dst + i, &a, sizeof a);
  }
  for (; i < n; ++i) dst[i] += src[i] * k;
}

// dst[i] = a[i] + b[i], the same way.
void sum_of(float* dst, const float* a, const float* b, size_t n) {
  using F4 = float __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    x += y;
    std::memcpy(dst + i, &x, sizeof x);
  }
  for (; i < n; ++i) dst[i] = a[i] + b[i];
}

// dst[i] = src[i] * k, the same way.
void scaled_copy(float* dst, const float* src, float k, size_t n) {
  using F4 = float __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    F4 x;
    std::memcpy(&x, src + i, sizeof x);
    x *= k;
    std::memcpy(dst + i, &x, sizeof x);
  }
  for (; i < n; ++i) dst[i] = src[i] * k;
}

// Second-order section, transposed direct form II, in doubles.
struct Biquad {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
  double run(double x) {
    const double y = b0 * x + s1;
    s1 = s2 + b1 * x - a1 * y;
    s2 = b2 * x - a2 * y;
    return y;
  }
  // New coefficients, the state kept. Computed in a temporary so that the filter's own address
  // never escapes into the library calls: its state then stays in registers across the loop.
  void retune(const Biquad& c) {
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
    a1 = c.a1;
    a2 = c.a2;
  }
  static Biquad lowpass_of(double f, double alpha_div) {
    Biquad q;
    q.lowpass(f, alpha_div);
    return q;
  }
  static Biquad bandpass_of(double f, double q) {
    Biquad c;
    c.bandpass(f, q);
    return c;
  }
  void lowpass(double f, double alpha_div) {
    const double w0 = 2 * kPi * std::clamp(f, 1.0, 23952.0) / kRate;
    const double alpha = std::sin(w0) / alpha_div;
    const double c = std::cos(w0), n = 1 + alpha;
    b0 = b2 = (1 - c) / 2 / n;
    b1 = (1 - c) / n;
    a1 = -2 * c / n;
    a2 = (1 - alpha) / n;
  }
  void bandpass(double f, double q) {
    const double w0 = 2 * kPi * std::clamp(f, 1.0, 23952.0) / kRate;
    const double alpha = std::sin(w0) / (2 * std::max(q, 0.0001));
    const double c = std::cos(w0), n = 1 + alpha;
    b0 = alpha / n;
    b1 = 0;
    b2 = -alpha / n;
    a1 = -2 * c / n;
    a2 = (1 - alpha) / n;
  }
};

constexpr double kToneLowpassDiv = 2.167853828042407;  // 2 * 10^(0.7/20)

size_t to_samples(float seconds) {
  const float v = seconds * float(kRate);
  return v > 0 ? size_t(v) : 0;
}

// sin(2 pi x) for |x| < 2 within 1e-11: folded onto a quarter cycle, then a polynomial; the
// library's sine was a third of a sine voice's time.
[[gnu::always_inline]] inline double sin_cycle(double x) {
  double r = x + 0.5;
  r = x - (double(int64_t(r)) - (r < double(int64_t(r)) ? 1 : 0));  // in [-0.5, 0.5)
  if (r > 0.25) r = 0.5 - r;
  else if (r < -0.25) r = -0.5 - r;
  const double z = 2 * kPi * r, z2 = z * z;
  // Taylor terms to z^15.
  double p = -1.0 / 1307674368000.0;
  p = p * z2 + 1.0 / 6227020800.0;
  p = p * z2 - 1.0 / 39916800.0;
  p = p * z2 + 1.0 / 362880.0;
  p = p * z2 - 1.0 / 5040.0;
  p = p * z2 + 1.0 / 120.0;
  p = p * z2 - 1.0 / 6.0;
  p = p * z2 + 1.0;
  return z * p;
}

// sin_cycle in both lanes of a vector, each lane by the scalar function's operations in its
// order (the truncation through 32 bits: |x + 0.5| is far below 2^31).
using Lanes = double __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Lanes sin_cycle(Lanes x) {
  using Ints = int32_t __attribute__((vector_size(8)));
  const Lanes r0 = x + 0.5;
  const Lanes t = __builtin_convertvector(__builtin_convertvector(r0, Ints), Lanes);
  Lanes r = x - (t - (r0 < t ? Lanes{1, 1} : Lanes{0, 0}));
  r = r > 0.25 ? 0.5 - r : (r < -0.25 ? -0.5 - r : r);
  const Lanes z = 2 * kPi * r, z2 = z * z;
  Lanes p = -1.0 / 1307674368000.0 + Lanes{};
  p = p * z2 + 1.0 / 6227020800.0;
  p = p * z2 - 1.0 / 39916800.0;
  p = p * z2 + 1.0 / 362880.0;
  p = p * z2 - 1.0 / 5040.0;
  p = p * z2 + 1.0 / 120.0;
  p = p * z2 - 1.0 / 6.0;
  p = p * z2 + 1.0;
  return z * p;
}

// A voice's envelope, sample after sample: a linear attack from the floor to the peak, then an
// exponential decay to the floor, stepped by one multiplication (a power per sample cost more
// than the rest of the voice).
class Envelope {
 public:
  Envelope(float peak, float attack, float duration)
      : peak_(peak), attack_(attack), duration_(duration), span_(std::max(duration - attack, 0.0001f)),
        ln_ratio_(std::log(double(kFloor) / double(peak))), step_(std::exp(ln_ratio_ / double(span_) / kRate)) {}
  // `t` is sample i's time, float(i) / kRate, asked for in order.
  float next(float t) {
    if (t < attack_) return attack_value(t);
    if (t < duration_) {
      value_ = decaying_ ? value_ * step_ : decay_start(t);
      decaying_ = true;
      return float(value_);
    }
    return kFloor;
  }
  // The same values by segment: the attack at `t`, the decay's first value at `t`, then each next
  // value is the last times step().
  float attack_value(float t) const { return kFloor + t * (peak_ - kFloor) / attack_; }
  double decay_start(float t) const { return double(peak_) * std::exp(ln_ratio_ * double((t - attack_) / span_)); }
  double step() const { return step_; }
  float attack() const { return attack_; }
  float duration() const { return duration_; }

 private:
  float peak_, attack_, duration_, span_;
  double ln_ratio_, step_;
  double value_ = 0;
  bool decaying_ = false;
};

// from * (to / from)^(i / n) for i = 0, 1, ... by repeated multiplication.
struct Geometric {
  double value, step;
  Geometric(double from, double to, double n) : value(from), step(std::exp(std::log(to / from) / n)) {}
  double next() {
    const double v = value;
    value *= step;
    return v;
  }
};

// sin(2 pi k x) for k = 0, 1, ... by rotation, kept on the unit circle.
struct Phasor {
  double re = 1, im = 0, c, s;
  explicit Phasor(double x) : c(std::cos(2 * kPi * x)), s(std::sin(2 * kPi * x)) {}
  double next() {
    const double v = im;
    const double r = re * c - im * s;
    im = re * s + im * c;
    re = r;
    const double k = 1.5 - 0.5 * (re * re + im * im);
    re *= k;
    im *= k;
    return v;
  }
};

// Builders for the voice table.
struct T : ToneVoice {
  T(Wave w, float f, float at, float p, float a, float d, float lp, bool rev) {
    wave = w;
    freq = f;
    start = at;
    peak = p;
    attack = a;
    duration = d;
    cutoff = lp;
    reverb = rev;
  }
  T& glide_to(float f1, std::optional<float> over = std::nullopt) {
    glide = true;
    end_freq = f1;
    if (over) {
      glide_time_set = true;
      glide_time = *over;
    }
    return *this;
  }
  T& sweep_to(float c1) {
    sweep = true;
    end_cutoff = c1;
    return *this;
  }
  T& with_fm(float ratio, float index) {
    fm = true;
    fm_ratio = ratio;
    fm_index = index;
    return *this;
  }
  T& with_vibrato(float rate, float depth) {
    vibrato = true;
    vib_rate = rate;
    vib_depth = depth;
    return *this;
  }
};

NoiseVoice N(float at, float d, float p, float a, float f0, float f1, float q, uint8_t kind, bool rev) {
  NoiseVoice v;
  v.attack_set = true;
  v.attack = a;
  v.start = at;
  v.duration = d;
  v.peak = p;
  v.start_freq = f0;
  v.end_freq = f1;
  v.q = q;
  v.kind = kind;
  v.reverb = rev;
  return v;
}
constexpr uint8_t kLow = 1, kBand = 0;
constexpr Wave kSin = Wave::sine, kTri = Wave::triangle, kSaw = Wave::sawtooth;

void pluck(SfxBuffers& b, float at, float f, float p, float d, float k) {
  const float lp = std::min(k * f, 3380.0f);
  tone(b, T(kTri, f, at, p, 0.004f, d, lp, true).sweep_to(1.2f * f).with_fm(2, 0.35f));
  tone(b, T(kSin, 2 * f, at, 0.12f * p, 0.003f, d / 2, 1.5f * lp, true));
}

void tick(SfxBuffers& b, float at, float f, float p, float d, float k) {
  const float lp = k * f;
  tone(b, T(kSin, f, at, p, 0.003f, d, lp, true).sweep_to(1.5f * f).with_fm(3, 0.22f));
  tone(b, T(kSin, 2 * f, at, 0.08f * p, 0.003f, 0.45f * d, 1.5f * lp, true));
}

void bell(SfxBuffers& b, float at, float f, float p, float d, int partials, float detune) {
  constexpr std::array<float, 4> ratio{1.0f, 4.0f / 3.0f, 2.0f, 8.0f / 3.0f};
  for (int j = 0; j < partials; ++j) {
    const float pj = p / (1 + 0.5f * float(j)), dj = d / (1 + 0.25f * float(j));
    tone(b, T(kSin, ratio[size_t(j)] * f, at, pj, 0.003f, dj, 10000, true));
    tone(b, T(kSin, ratio[size_t(j)] * f * (1 + detune), at + 0.004f, pj / 2, 0.003f, 0.8f * dj, 10000, true));
  }
}

constexpr std::array<float, 28> kPeaks{-30, -21, -20, 0,   -25.5f, -21, -15, -14, -14, -19,
                                       -19, -20, -20, 0,   -26,    0,   0,   -18, 0,   0,
                                       -18, -18, -14, -16, -16,    -24.5f, -18, -18};

// The reverb's transform size: a power of two, so that one set of plans serves every sound
// (planning a new size costs several transforms; a sound's length would give each its own).
// A signal longer than one block, kConvN - kReverbLen + 1 samples, is convolved block by block
// and the pieces added up; a block short enough for half the size (the short sounds, the last
// piece of a long one) takes the half size.
constexpr size_t kConvN = 131072;
constexpr size_t kBlock = kConvN - kReverbLen + 1;
constexpr size_t kHalfBlock = kConvN / 2 - kReverbLen + 1;

// Per size: the block's real forward transform and a complex inverse. Both channels share one
// inverse: their responses' spectra are packed as left + i right, so the inverse of the product
// gives the left channel's convolution in its real part and the right's in its imaginary part
// (one complex transform costs less than two real ones).
struct PlanPair {
  fftwf_plan fwd = nullptr, inv = nullptr;
  fftwf_plan packed_fwd = nullptr;  // complex forward, the full size only: both responses at once
};

// Planning is the one part of FFTW that is not thread-safe; a plan, once made, may run on several
// threads at once over arrays of its alignment (every array here comes from fftwf_malloc).
std::mutex& planner_lock() {
  static std::mutex* mu = new std::mutex;  // never destroyed, as the scratch pool below
  return *mu;
}

PlanPair make_plans(size_t n) {
  std::lock_guard l(planner_lock());
  PlanPair q;
  float* real = fftwf_alloc_real(n);
  fftwf_complex* half = fftwf_alloc_complex(n / 2 + 1);
  fftwf_complex* full = fftwf_alloc_complex(n);
  fftwf_complex* out = fftwf_alloc_complex(n);
  q.fwd = fftwf_plan_dft_r2c_1d(int(n), real, half, FFTW_ESTIMATE);
  q.inv = fftwf_plan_dft_1d(int(n), full, out, FFTW_BACKWARD, FFTW_ESTIMATE);
  if (n == kConvN) q.packed_fwd = fftwf_plan_dft_1d(int(n), full, out, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_free(out);
  fftwf_free(full);
  fftwf_free(half);
  fftwf_free(real);
  return q;
}

// Each size is planned once, when a sound first needs it.
const PlanPair& plans(bool half) {
  if (half) {
    static const PlanPair p = make_plans(kConvN / 2);
    return p;
  }
  static const PlanPair p = make_plans(kConvN);
  return p;
}

struct FftwDeleter {
  void operator()(void* p) const { fftwf_free(p); }
};
template <class T>
using FftwArray = std::unique_ptr<T[], FftwDeleter>;

// Transform arrays and the render's own buffers, kept between sounds (each sound renders on a
// thread of its own): fresh ones cost more in page faults and copies than the transforms.
struct FftScratch {
  FftwArray<float> real{fftwf_alloc_real(kConvN)};
  FftwArray<fftwf_complex> half{fftwf_alloc_complex(kConvN / 2 + 1)};
  // The packed responses' spectrum (all kConvN bins), a block's product with it, its inverse.
  FftwArray<fftwf_complex> packed{fftwf_alloc_complex(kConvN)}, product{fftwf_alloc_complex(kConvN)},
      inverse{fftwf_alloc_complex(kConvN)};
  std::vector<float> wet;  // both channels, interleaved as the inverse gives them
  std::vector<float> gains;  // the compressor's, per frame
  std::array<std::vector<float>, 2> responses;
  // Room for the longest sound, so that voices extending the buffers never move them.
  std::vector<float> dry, send, left, right, lanes;
  FftScratch() {
    constexpr size_t room = 4 * kRate + kReverbLen;
    for (auto* v : {&dry, &send, &left, &right}) v->reserve(room);
    lanes.reserve(4 * 4 * kRate);
    wet.reserve(2 * room);
    gains.reserve(room);
  }
};

class ScratchPool {
 public:
  std::unique_ptr<FftScratch> take() {
    {
      std::lock_guard l(mu_);
      if (!free_.empty()) {
        auto s = std::move(free_.back());
        free_.pop_back();
        return s;
      }
    }
    return std::make_unique<FftScratch>();
  }
  void give(std::unique_ptr<FftScratch> s) {
    std::lock_guard l(mu_);
    if (free_.size() < 2) free_.push_back(std::move(s));
  }

 private:
  std::mutex mu_;
  std::vector<std::unique_ptr<FftScratch>> free_;
};

// Never destroyed: a sound thread of an engine that was not shut down (a process quitting
// without ending its engine) may still take scratch space while exit handlers run.
ScratchPool& scratch_pool() {
  static ScratchPool* pool = new ScratchPool;
  return *pool;
}

// g = F(left + i right) / n = (F(left) + i F(right)) / n, into sc.packed, the responses being
// irs times `level`. Dividing by a power of two is exact: the inverse's scale comes free. It is
// made on the transform's input, through whose every step a power of two passes exactly.
void response_spectrum(const std::array<std::vector<float>, 2>& irs, float level, FftScratch& sc) {
  constexpr size_t n = kConvN;
  constexpr float scale = 1.0f / float(n);
  fftwf_complex* packed = sc.product.get();
  for (size_t k = 0; k < kReverbLen; ++k) {
    packed[k][0] = irs[0][k] * level * scale;
    packed[k][1] = irs[1][k] * level * scale;
  }
  std::fill(&packed[kReverbLen][0], &packed[0][0] + 2 * n, 0.0f);
  fftwf_execute_dft(plans(false).packed_fwd, packed, sc.packed.get());
}

#if defined(__SSE2__)
// Two complex products at once, (ar br - ai bi, ar bi + ai br), each by the scalar form's
// operations (a - b is a + -b exactly); with `Conj`, a's conjugate.
template <bool Conj>
[[gnu::always_inline]] inline __m128 complex_products(__m128 a, __m128 b) {
  const __m128 re = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 0, 0));
  const __m128 im = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1));
  const __m128 swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
  const int s = int(0x80000000u);
  const __m128 sign = Conj ? _mm_castsi128_ps(_mm_setr_epi32(0, s, 0, s)) : _mm_castsi128_ps(_mm_setr_epi32(s, 0, s, 0));
  return _mm_add_ps(_mm_mul_ps(re, b), _mm_xor_ps(_mm_mul_ps(im, swapped), sign));
}

// Bins i and i + s of g (two complex values).
[[gnu::always_inline]] inline __m128 two_bins(const fftwf_complex* g, size_t i, size_t s) {
  if (s == 1) return _mm_loadu_ps(&g[i][0]);
  return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&g[i][0])),
                      reinterpret_cast<const __m64*>(&g[i + s][0]));
}
#endif

// z = h g over the m bins of a real block's spectrum h (its lower half and Nyquist bin given;
// the upper ones are their conjugates) and every `stride`-th bin of g. Written out:
// std::complex's product checks every result for NaN, which kept it scalar.
void spectral_product(const fftwf_complex* h, const fftwf_complex* g, size_t stride, size_t m, fftwf_complex* z) {
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= m / 2 + 1; k += 2)
    _mm_storeu_ps(&z[k][0], complex_products<false>(_mm_loadu_ps(&h[k][0]), two_bins(g, stride * k, stride)));
#endif
  for (; k <= m / 2; ++k) {
    const float ar = h[k][0], ai = h[k][1], br = g[stride * k][0], bi = g[stride * k][1];
    z[k][0] = ar * br - ai * bi;
    z[k][1] = ar * bi + ai * br;
  }
  // The upper bins, from the top down: h's conjugates, two at a time (bins m - k - 1 and m - k).
  k = 1;
#if defined(__SSE2__)
  for (; k + 2 <= m / 2; k += 2) {
    const __m128 pair = _mm_loadu_ps(&h[k][0]);
    const __m128 reversed = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 0, 3, 2));
    _mm_storeu_ps(&z[m - k - 1][0], complex_products<true>(reversed, two_bins(g, stride * (m - k - 1), stride)));
  }
#endif
  for (; k < m / 2; ++k) {
    const float ar = h[k][0], ai = h[k][1], br = g[stride * (m - k)][0], bi = g[stride * (m - k)][1];
    z[m - k][0] = ar * br + ai * bi;
    z[m - k][1] = ar * bi - ai * br;
  }
}

// The reverb's input: one buffer, or the sum of two of one length (voices rendered apart).
struct SendIn {
  const float* first;
  const float* second;  // none: `first` alone
  size_t size;
};

// How `total` samples are cut into blocks: full ones, or with `short_first` a first one short
// enough for the half size (what follows it can start early) and full ones after it.
struct Layout {
  size_t total;
  bool short_first = false;
  size_t count() const {
    if (!short_first) return (total + kBlock - 1) / kBlock;
    return total <= kHalfBlock ? 1 : 1 + (total - kHalfBlock + kBlock - 1) / kBlock;
  }
  // Block k's first sample (`total` for k == count()).
  size_t from(size_t k) const {
    if (!short_first) return std::min(k * kBlock, total);
    return k == 0 ? 0 : std::min(kHalfBlock + (k - 1) * kBlock, total);
  }
  size_t len(size_t k) const { return from(k + 1) - from(k); }
  // The frame after the last one block k's convolution reaches.
  size_t end(size_t k) const { return from(k) + len(k) + kReverbLen - 1; }
};

// The block of `len` samples from `from` of the convolution of `a` with the responses whose
// spectrum is `g`, added into `wet` (both channels interleaved, left first, from the
// convolution's frame 0), or stored there with `store`, with w's transform arrays. `out_len` is
// the whole convolution's length.
void convolve_block(const SendIn& a, const fftwf_complex* g, size_t from, size_t len, FftScratch& w, float* wet,
                    size_t out_len, bool store = false) {
  constexpr size_t n = kConvN;
  float* pad = w.real.get();
  fftwf_complex* h = w.half.get();
  // The responses are shorter than the half size: their half-size spectrum is every other bin
  // of the full one (divided by n / 2 instead of n: a factor of 2, exact).
  const bool half = len <= kHalfBlock;
  const size_t m_n = half ? n / 2 : n, stride = half ? 2 : 1;
  const float gain = half ? 2.0f : 1.0f;
  const PlanPair& plan = plans(half);
  if (a.second) {
    sum_of(pad, a.first + from, a.second + from, len);
  } else {
    std::copy(a.first + from, a.first + from + len, pad);
  }
  std::fill(pad + len, pad + m_n, 0.0f);
  fftwf_execute_dft_r2c(plan.fwd, pad, h);
  spectral_product(h, g, stride, m_n, w.product.get());
  fftwf_execute_dft(plan.inv, w.product.get(), w.inverse.get());
  const float* inv = &w.inverse.get()[0][0];
  const size_t m = 2 * std::min(len + kReverbLen - 1, out_len - from);
  if (store) {
    scaled_copy(wet + 2 * from, inv, gain, m);
  } else {
    add_scaled_into(wet + 2 * from, inv, gain, m);
  }
}


// Runs `f` on a short-lived thread of its own until join() or the end of the scope: a render
// stays within the thread its engine joins. When no thread starts, the caller does the work.
class Helper {
 public:
  template <class F>
  explicit Helper(F& f) {
    try {
      t_ = std::thread([&f] {
        pthread_setname_np(pthread_self(), "zuna-som-2");
        f();
      });
    } catch (const std::system_error&) {
    }
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() { join(); }
  bool started() const { return t_.joinable(); }
  void join() {
    if (t_.joinable()) t_.join();
  }

 private:
  std::thread t_;
};

// The full linear convolution of `a` with the responses whose spectrum is in sc.packed,
// interleaved (left first) into sc.wet.
void convolve(const std::vector<float>& a, FftScratch& sc) {
  const size_t out_len = a.size() + kReverbLen;
  sc.wet.assign(2 * out_len, 0.0f);
  const Layout blocks{a.size()};
  for (size_t k = 0; k < blocks.count(); ++k)
    convolve_block(SendIn{a.data(), nullptr, a.size()}, sc.packed.get(), blocks.from(k), blocks.len(k), sc, sc.wet.data(),
                   out_len);
}

// The reverb's decay, (1 - i / length)^3.6, the same for every sound.
const std::vector<float>& reverb_shape() {
  // Never destroyed, as the scratch pool.
  static const std::vector<float>* shape = [] {
    auto* v = new std::vector<float>(kReverbLen);
    for (size_t i = 0; i < kReverbLen; ++i) (*v)[i] = std::pow(1.0f - float(i) / float(kReverbLen), 3.6f);
    return v;
  }();
  return *shape;
}

}  // namespace

std::optional<float> peak_db(uint8_t id) {
  if (id >= kPeaks.size() || is_silent(id)) return std::nullopt;
  return kPeaks[id];
}

void SfxBuffers::ensure_len(size_t n) {
  if (dry.size() < n) {
    dry.resize(n, 0.0f);
    send.resize(n, 0.0f);
  }
}

namespace {

// The first sample i whose time float(i) / kRate is not before `t`.
size_t first_sample_at(float t) {
  if (!(t > 0)) return 0;
  if (t > 1e5f) return std::numeric_limits<size_t>::max();  // past any voice's end
  size_t i = size_t(double(t) * kRate);
  while (i > 0 && float(i - 1) / float(kRate) >= t) --i;
  while (float(i) / float(kRate) < t) ++i;
  return i;
}

// A tone of one fixed frequency, the most common voice: its phase steps by a constant and its
// envelope goes segment by segment, so the loop is the wave, the filter and the sums.
// With `Glide`, the frequency follows the general loop's glide (its steps, then the end frequency).
template <Wave W, bool Glide>
void plain_tone(float* dry, float* send, size_t n, const ToneVoice& v) {
  Biquad lp;
  const bool filtered = v.lowpass == 1;
  if (filtered) lp.retune(Biquad::lowpass_of(v.cutoff, kToneLowpassDiv));
  const double inc = double(v.freq) / kRate;
  double phase = 0;
  const float glide_t = v.glide_time_set ? v.glide_time : 0.6f * v.duration;
  Geometric glide(v.freq, v.end_freq, double(glide_t) * kRate);
  const size_t glide_end = Glide ? first_sample_at(glide_t) : 0;
  size_t at = 0;
  const auto wave = [&]() __attribute__((always_inline)) {
    if constexpr (Glide) {
      const float f = at++ < glide_end ? float(glide.next()) : v.end_freq;
      phase += double(f) / kRate;
    } else {
      phase += inc;
    }
    if (phase >= 1) phase -= 1;
    else if (phase <= -1) phase += 1;
    if constexpr (W == Wave::triangle) return 1 - 4 * std::fabs(phase - 0.5);
    else if constexpr (W == Wave::sawtooth) return 2 * phase - 1;
    else return phase;  // its sine is taken two at a time below
  };
  // The sine's polynomial is a long chain of its own: computed a block ahead, the filter's
  // recurrence no longer waits on it (in one loop, a sample cost three times as much).
  constexpr size_t kAhead = W == Wave::sine ? 256 : 1;
  std::array<double, kAhead> ahead;
  size_t ahead_at = kAhead;
  // Inlined by force: called out of line, it keeps the phase and the filter in memory.
  const auto sample = [&]() __attribute__((always_inline)) {
    double w;
    if constexpr (kAhead > 1) {
      if (ahead_at == kAhead) {
        for (auto& a : ahead) a = wave();
        for (size_t k = 0; k < kAhead; k += 2) {
          Lanes x;
          std::memcpy(&x, &ahead[k], sizeof x);
          x = sin_cycle(x);
          std::memcpy(&ahead[k], &x, sizeof x);
        }
        ahead_at = 0;
      }
      w = ahead[ahead_at++];
    } else {
      w = wave();
    }
    return filtered ? lp.run(w) : w;
  };
  const auto put = [&](size_t i, float s) __attribute__((always_inline)) {
    dry[i] += s;
    if (v.reverb) send[i] += s;
  };
  Envelope env(v.peak, v.attack, v.duration);
  const size_t decay_from = std::min(n, first_sample_at(env.attack()));
  const size_t floor_from = std::min(n, std::max(decay_from, first_sample_at(env.duration())));
  size_t i = 0;
  for (; i < decay_from; ++i) put(i, float(sample()) * env.attack_value(float(i) / float(kRate)));
  if (i < floor_from) {
    double value = env.decay_start(float(i) / float(kRate));
    const double step = env.step();
    put(i, float(sample()) * float(value));
    for (++i; i < floor_from; ++i) {
      value *= step;
      put(i, float(sample()) * float(value));
    }
  }
  for (; i < n; ++i) put(i, float(sample()) * kFloor);
}

}  // namespace

void tone(SfxBuffers& b, const ToneVoice& v) {
  if (b.kinds != SfxBuffers::Kinds::all && b.kinds != SfxBuffers::Kinds::tones_alone) return;
  const size_t offset = to_samples(v.start);
  const size_t n = to_samples(v.duration + 0.05f);
  b.ensure_len(offset + n);
  b.voice_starts.push_back(v.start);
  // Taken once: stores through the vectors' own pointers made the loop reload them.
  float* const dry = b.dry.data() + offset;
  float* const send = b.send.data() + offset;
  if (!v.vibrato && !v.fm && !(v.sweep && v.lowpass == 1)) {
    if (v.glide) {
      switch (v.wave) {
        case Wave::triangle: plain_tone<Wave::triangle, true>(dry, send, n, v); break;
        case Wave::sawtooth: plain_tone<Wave::sawtooth, true>(dry, send, n, v); break;
        default: plain_tone<Wave::sine, true>(dry, send, n, v); break;
      }
    } else {
      switch (v.wave) {
        case Wave::triangle: plain_tone<Wave::triangle, false>(dry, send, n, v); break;
        case Wave::sawtooth: plain_tone<Wave::sawtooth, false>(dry, send, n, v); break;
        default: plain_tone<Wave::sine, false>(dry, send, n, v); break;
      }
    }
    return;
  }
  Biquad lp;
  if (v.lowpass == 1) lp.retune(Biquad::lowpass_of(v.cutoff, kToneLowpassDiv));
  double phase = 0;
  const float f0 = v.freq;
  const float glide_t = v.glide_time_set ? v.glide_time : 0.6f * v.duration;
  const float h = v.fm_index * f0;
  Envelope env(v.peak, v.attack, v.duration);
  Geometric glide(f0, v.end_freq, double(glide_t) * kRate);
  Geometric fm_depth(h, 1.0, double(v.duration) * kRate);
  Phasor fm_osc(double(v.fm_ratio) * double(f0) / kRate);
  for (size_t i = 0; i < n; ++i) {
    const float t = float(i) / float(kRate);
    float f = f0;
    if (v.glide) f = t < glide_t ? float(glide.next()) : v.end_freq;
    if (v.vibrato) f += float(std::sin(2 * kPi * double(v.vib_rate) * double(t))) * v.vib_depth;
    if (v.fm) {
      const float d = t < v.duration ? float(fm_depth.next()) : 1.0f;
      f += float(fm_osc.next()) * d;
    }
    phase += double(f) / kRate;
    // A step is under one cycle, so this keeps the phase's fraction as trunc would, without a
    // library call per sample.
    if (phase >= 1) phase -= 1;
    else if (phase <= -1) phase += 1;
    double w;
    switch (v.wave) {
      case Wave::triangle: w = 1 - 4 * std::fabs(phase - 0.5); break;
      case Wave::sawtooth: w = 2 * phase - 1; break;
      default: w = sin_cycle(phase); break;
    }
    if (v.lowpass == 1) {
      if (v.sweep && i % 32 == 0) {
        const float c = v.cutoff * std::pow(v.end_cutoff / v.cutoff, std::min(t / (0.7f * v.duration), 1.0f));
        lp.retune(Biquad::lowpass_of(c, kToneLowpassDiv));
      }
      w = lp.run(w);
    }
    const float s = float(w) * env.next(t);
    dry[i] += s;
    if (v.reverb) send[i] += s;
  }
}

namespace {

// Up to four voices in the lanes of one vector: each lane does the scalar loop's operations in
// its order, so each voice's samples are the ones it has alone; their sum waits for all lanes,
// to add the voices in their order. One voice's filter waits on its last output at every
// sample; four of them side by side take little more time than one.
// Two lanes per vector (Lanes above), the width of the baseline target's registers (wider ones
// are split up through memory).
using LanesF = float __attribute__((vector_size(8)));

bool side_by_side(const ToneVoice& a, const ToneVoice& b) {
  return !a.glide && !a.vibrato && !a.fm && !(a.sweep && a.lowpass == 1) && a.wave != Wave::sine &&
         b.wave == a.wave && !b.glide && !b.vibrato && !b.fm && !(b.sweep && b.lowpass == 1) &&
         b.lowpass == a.lowpass && (a.lowpass != 1 || b.cutoff == a.cutoff) && b.peak == a.peak &&
         b.attack == a.attack && b.duration == a.duration && b.reverb == a.reverb;
}

template <Wave W>
void lanes_tone(SfxBuffers& b, std::span<const ToneVoice> vs) {
  const ToneVoice& v = vs[0];
  const size_t n = to_samples(v.duration + 0.05f);
  std::array<double, 4> incs{};
  for (size_t k = 0; k < vs.size(); ++k) incs[k] = double(vs[k].freq) / kRate;
  const Lanes inc0{incs[0], incs[1]}, inc1{incs[2], incs[3]};
  Lanes phase0{}, phase1{};
  const bool filtered = v.lowpass == 1;
  Biquad c;
  if (filtered) c.lowpass(v.cutoff, kToneLowpassDiv);
  const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
  Lanes s10{}, s20{}, s11{}, s21{};
  if (b.lanes.size() < 4 * n) b.lanes.resize(4 * n);
  float* const out = b.lanes.data();
  const auto lane = [&](Lanes& phase, const Lanes& inc, Lanes& s1, Lanes& s2) __attribute__((always_inline)) {
    phase += inc;
    phase = phase >= 1 ? phase - 1 : (phase <= -1 ? phase + 1 : phase);
    Lanes w;
    if constexpr (W == Wave::triangle) {
      const Lanes d = phase - 0.5;
      w = 1 - 4 * (d < 0 ? -d : d);
    } else {
      w = 2 * phase - 1;
    }
    if (!filtered) return w;
    const Lanes y = b0 * w + s1;
    s1 = s2 + b1 * w - a1 * y;
    s2 = b2 * w - a2 * y;
    return y;
  };
  const auto put = [&](size_t i, float e) __attribute__((always_inline)) {
    const LanesF x = __builtin_convertvector(lane(phase0, inc0, s10, s20), LanesF) * e;
    const LanesF y = __builtin_convertvector(lane(phase1, inc1, s11, s21), LanesF) * e;
    out[i] = x[0];
    out[n + i] = x[1];
    out[2 * n + i] = y[0];
    out[3 * n + i] = y[1];
  };
  // The envelope by segment, as the single voice's loop has it: the same for every lane.
  Envelope env(v.peak, v.attack, v.duration);
  const size_t decay_from = std::min(n, first_sample_at(env.attack()));
  const size_t floor_from = std::min(n, std::max(decay_from, first_sample_at(env.duration())));
  size_t i = 0;
  for (; i < decay_from; ++i) put(i, env.attack_value(float(i) / float(kRate)));
  if (i < floor_from) {
    double value = env.decay_start(float(i) / float(kRate));
    const double step = env.step();
    put(i, float(value));
    for (++i; i < floor_from; ++i) {
      value *= step;
      put(i, float(value));
    }
  }
  for (; i < n; ++i) put(i, kFloor);
  for (size_t k = 0; k < vs.size(); ++k) {
    const size_t offset = to_samples(vs[k].start);
    b.voice_starts.push_back(vs[k].start);
    add_into(b.dry.data() + offset, out + k * n, n);
    if (v.reverb) add_into(b.send.data() + offset, out + k * n, n);
  }
}

}  // namespace

void tones(SfxBuffers& b, std::span<const ToneVoice> vs) {
  using enum SfxBuffers::Kinds;
  while (!vs.empty()) {
    size_t k = 1;
    while (k < std::min<size_t>(vs.size(), 4) && side_by_side(vs[0], vs[k])) ++k;
    if (k == 1) {
      tone(b, vs[0]);
    } else if (b.kinds == all || b.kinds == tones_side_by_side) {
      size_t end = 0;
      for (size_t j = 0; j < k; ++j) end = std::max(end, to_samples(vs[j].start) + to_samples(vs[j].duration + 0.05f));
      b.ensure_len(end);
      if (vs[0].wave == Wave::triangle) lanes_tone<Wave::triangle>(b, vs.first(k));
      else lanes_tone<Wave::sawtooth>(b, vs.first(k));
    }
    vs = vs.subspan(k);
  }
}

void noise(SfxBuffers& b, const NoiseVoice& v) {
  if (b.kinds != SfxBuffers::Kinds::all && b.kinds != SfxBuffers::Kinds::noise) return;
  const size_t offset = to_samples(v.start);
  const size_t n = to_samples(v.duration + 0.05f);
  b.ensure_len(offset + n);
  b.voice_starts.push_back(v.start);
  // Taken once: stores through the vectors' own pointers made the loop reload them.
  float* const dry = b.dry.data() + offset;
  float* const send = b.send.data() + offset;
  const float attack = v.attack_set ? v.attack : 0.35f * v.duration;
  const double lp_div = 2 * std::pow(10.0, double(v.q) / 20);
  // The envelope first, by segment as the tones have it (Envelope::next's values), into the
  // lanes' room: the loop below then waits only on the filter and the generator.
  Envelope env(v.peak, attack, v.duration);
  if (b.lanes.size() < n) b.lanes.resize(n);
  float* const e = b.lanes.data();
  const size_t decay_from = std::min(n, first_sample_at(env.attack()));
  const size_t floor_from = std::min(n, std::max(decay_from, first_sample_at(env.duration())));
  size_t i = 0;
  {
    // Four attack values at a time, each by the scalar form's operations.
    using F4 = float __attribute__((vector_size(16)));
    const float rise = v.peak - kFloor;
    for (; i + 4 <= decay_from; i += 4) {
      const F4 t = F4{float(i), float(i + 1), float(i + 2), float(i + 3)} / float(kRate);
      const F4 x = kFloor + t * rise / attack;
      std::memcpy(e + i, &x, sizeof x);
    }
  }
  for (; i < decay_from; ++i) e[i] = env.attack_value(float(i) / float(kRate));
  if (i < floor_from) {
    double value = env.decay_start(float(i) / float(kRate));
    const double step = env.step();
    e[i] = float(value);
    for (++i; i < floor_from; ++i) {
      value *= step;
      e[i] = float(value);
    }
  }
  for (; i < n; ++i) e[i] = kFloor;
  // The generator in a local: through `b` it went to memory at every draw.
  uint64_t state = b.state;
  const auto uniform = [&state]() __attribute__((always_inline)) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return float(state >> 40) * (1.0f / 16777216.0f) * 2.0f - 1.0f;
  };
  Biquad filt;
  float tuned = std::numeric_limits<float>::quiet_NaN();
  for (size_t c = 0; c < n; c += 32) {
    // Retuned every 32 samples; the same frequency (past the sweep's end) gives the same filter.
    const float t = float(c) / float(kRate);
    const float f = v.start_freq * std::pow(v.end_freq / v.start_freq, std::min(t / (0.8f * v.duration), 1.0f));
    if (!(f == tuned)) {
      filt.retune(v.kind == 1 ? Biquad::lowpass_of(f, lp_div) : Biquad::bandpass_of(f, v.q));
      tuned = f;
    }
    const size_t end = std::min(n, c + 32);
    if (v.reverb) {
      for (size_t k = c; k < end; ++k) {
        const float s = e[k] * float(filt.run(uniform()));
        dry[k] += s;
        send[k] += s;
      }
    } else {
      for (size_t k = c; k < end; ++k) dry[k] += e[k] * float(filt.run(uniform()));
    }
  }
  b.state = state;
}

void synthesize(uint8_t id, SfxBuffers& b) {
  switch (id) {
    case 0:
      tone(b, T(kTri, 783.99f, 0, 0.012f, 0.07f, 0.68f, 2200, true));
      tone(b, T(kSin, 1174.66f, 0.04f, 0.006f, 0.09f, 0.71f, 3000, true));
      break;
    case 1:
      tone(b, T(kSin, 1046.5f, 0, 0.05f, 0.003f, 0.7f, 5000, true).with_fm(2, 0.12f));
      tone(b, T(kSin, 2101.37f, 0, 0.012f, 0.003f, 0.45f, 6000, true));
      break;
    case 2: bell(b, 0, 2351.97f, 0.05f, 1.02f, 4, 0.003f); break;
    case 4: tick(b, 0, 523.25f, 0.04f, 0.14f, 4.0f); break;
    case 5:
      pluck(b, 0, 466.16f, 0.06f, 0.26f, 3.9f);
      pluck(b, 0.07f, 587.33f, 0.05f, 0.3f, 3.9f);
      break;
    case 6:
      pluck(b, 0, 622.25f, 0.07f, 0.45f, 3.9f);
      pluck(b, 0.08f, 932.33f, 0.07f, 0.55f, 3.9f);
      tone(b, T(kSin, 1864.66f, 0.08f, 0.01f, 0.003f, 0.4f, 4000, true));
      break;
    case 7:
      for (auto [at, f] : {std::pair{0.0f, 261.63f}, {0.09f, 392.0f}, {0.18f, 587.33f}})
        pluck(b, at, f, 0.07f, 0.34f, 3.9f);
      break;
    case 8:
      for (auto [at, f] : {std::pair{0.0f, 392.0f}, {0.09f, 311.13f}, {0.18f, 261.63f}})
        pluck(b, at, f, 0.07f, 0.42f, 3.9f);
      break;
    case 9:
      pluck(b, 0, 587.33f, 0.05f, 0.27f, 2.4f);
      pluck(b, 0.08f, 783.99f, 0.045f, 0.31f, 2.4f);
      break;
    case 10:
      pluck(b, 0, 392, 0.05f, 0.27f, 3.9f);
      pluck(b, 0.08f, 293.66f, 0.045f, 0.31f, 3.9f);
      break;
    case 11: tone(b, T(kSin, 392, 0, 0.07f, 0.002f, 0.14f, 1100, false).glide_to(261.63f, 0.05f)); break;
    case 12: tone(b, T(kTri, 261.63f, 0, 0.07f, 0.002f, 0.14f, 1200, false).glide_to(392, 0.05f)); break;
    case 14: bell(b, 0, 2351.97f, 0.03f, 0.3f, 2, 0.005f); break;
    case 17:
      tone(b, T(kSin, 116.54f, 0, 0.09f, 0.002f, 0.16f, 360, false).glide_to(98, 0.05f));
      tone(b, T(kSin, 98, 0.12f, 0.09f, 0.002f, 0.21f, 320, false).glide_to(87.31f, 0.06f));
      break;
    case 20:
      for (auto [at, f] : {std::pair{0.0f, 261.63f}, {0.06f, 392.0f}, {0.12f, 587.33f}})
        pluck(b, at, f, 0.06f, 0.58f, 3.9f);
      break;
    case 21:
      for (auto [at, f] : {std::pair{0.0f, 587.33f}, {0.06f, 392.0f}, {0.12f, 261.63f}})
        pluck(b, at, f, 0.06f, 0.45f, 3.0f);
      break;
    case 22:
      for (auto [at, f] : {std::pair{0.0f, 523.25f}, {0.2f, 392.0f}, {0.4f, 622.25f}, {0.6f, 587.33f},
                           {0.8f, 783.99f}})
        tone(b, T(kTri, f, at, 0.08f, 0.004f, 0.48f, 2600, true).sweep_to(1.3f * f).with_fm(3, 0.6f));
      break;
    case 23:
      pluck(b, 0, 392, 0.06f, 0.31f, 3.9f);
      pluck(b, 0.12f, 261.63f, 0.06f, 0.41f, 3.9f);
      break;
    case 24:
      for (auto [at, f] : {std::pair{0.0f, 261.63f}, {0.09f, 311.13f}, {0.18f, 392.0f}, {0.27f, 466.16f},
                           {0.36f, 587.33f}})
        pluck(b, at, f, 0.065f, 0.65f, 3.9f);
      break;
    case 25:
      tone(b, T(kTri, 392, 0, 0.035f, 0.045f, 1.03f, 800, true));
      tone(b, T(kTri, 523.25f, 0, 0.025f, 0.05f, 1.03f, 800, true));
      break;
    case 26:
      for (auto [at, f, p] : {std::tuple{0.0f, 130.81f, 0.018f}, {0.12f, 196.0f, 0.05f},
                              {0.24f, 293.66f, 0.05f}, {0.36f, 466.16f, 0.05f}})
        tone(b, T(kSin, f, at, p, 0.3f, 1.2f, 1200, true));
      break;
    case 27:
      for (auto [at, f] : {std::pair{0.0f, 261.63f}, {0.1f, 311.13f}, {0.2f, 392.0f}, {0.3f, 466.16f},
                           {0.4f, 587.33f}})
        tick(b, at, f, 0.05f, 0.45f, 3.2f);
      bell(b, 0.45f, 2351.97f, 0.05f, 0.83f, 4, 0.005f);
      break;
    case 28:
      for (int k = 0; k < 9; ++k) {
        const float v = (b.uniform() + 1) / 2;
        noise(b, N(0.11f * float(k) + 0.03f * v, 0.07f, 0.12f, 0.002f, 1400, 1100, 1.5f, kBand, true));
      }
      break;
    case 29:
      for (float at : {0.0f, 0.16f, 0.24f, 0.4f, 0.48f, 0.56f}) {
        tone(b, T(kSin, 720, at, 0.08f, 0.001f, 0.09f, 3000, false).glide_to(560, 0.03f));
        noise(b, N(at, 0.05f, 0.05f, 0.001f, 3500, 3000, 2, kBand, false));
      }
      break;
    case 30:
      for (auto [at, f] : {std::pair{0.0f, 784.0f}, {0.18f, 587.33f}, {0.36f, 587.33f}, {0.54f, 784.0f},
                           {0.72f, 587.33f}})
        tone(b, T(kSin, f, at, 0.09f, 0.002f, 0.45f, 4000, true).with_fm(3.5f, 0.9f));
      break;
    case 31:
      tone(b, T(kSaw, 280, 0, 0.05f, 0.03f, 0.38f, 1400, true).glide_to(520, 0.18f).sweep_to(900));
      tone(b, T(kSaw, 330, 0.42f, 0.05f, 0.03f, 0.38f, 1400, true).glide_to(620, 0.18f).sweep_to(900));
      break;
    case 32:
      tone(b, T(kSin, 2600, 0, 0.05f, 0.01f, 0.22f, 6000, false).with_vibrato(38, 160));
      tone(b, T(kSin, 2600, 0.28f, 0.05f, 0.01f, 0.6f, 6000, true).with_vibrato(38, 160));
      break;
    case 33:
      for (auto [at, f] : {std::pair{0.0f, 58.0f}, {0.5f, 72.0f}, {0.75f, 58.0f}})
        tone(b, T(kSin, f, at, 0.22f, 0.003f, 0.6f, 260, true).glide_to(42, 0.12f));
      break;
    case 34: tone(b, T(kSin, 523.25f, 0, 0.08f, 0.002f, 2.4f, 5000, true).with_fm(2.76f, 1.4f)); break;
    case 35:
      tone(b, T(kSin, 41.2f, 0, 0.16f, 0.5f, 2.6f, 180, true).glide_to(61.74f));
      noise(b, N(0, 2.4f, 0.09f, 1.4f, 120, 2600, 1.4f, kLow, true));
      noise(b, N(0.9f, 1.6f, 0.03f, 0.6f, 2000, 6000, 0.9f, kBand, true));
      tones(b, std::array<ToneVoice, 4>{T(kTri, 196.0f, 1.25f, 0.045f, 0.08f, 2.2f, 1800, true),
                                        T(kTri, 293.66f, 1.34f, 0.045f, 0.08f, 2.2f, 1800, true),
                                        T(kTri, 392.0f, 1.43f, 0.045f, 0.08f, 2.2f, 1800, true),
                                        T(kTri, 587.33f, 1.52f, 0.045f, 0.08f, 2.2f, 1800, true)});
      break;
    default: break;
  }
}

namespace {

// The reverb's two responses, new noise from the generator at the reverb's level, and their
// spectrum (sc.packed).
void make_responses(SfxBuffers& b, FftScratch& sc) {
  auto& ir = sc.responses;
  for (auto& r : ir) r.resize(kReverbLen);
  const auto& shape = reverb_shape();
  double energy = 0;
  for (auto& r : ir)
    for (size_t i = 0; i < kReverbLen; ++i) {
      const float u = b.uniform();
      r[i] = u * shape[i];
      energy += double(r[i]) * double(r[i]);
    }
  const float g = float(0.0011484375 / std::max(std::sqrt(energy / double(2 * kReverbLen)), 0.000001));
  response_spectrum(ir, g, sc);
}

// The reverb's low-pass (0.22 of it added), then the linked-stereo compressor's gain, frame by
// frame in order; a run may stop and a later one go on.
// Compressor: soft knee 14 dB wide around -13 dB, 4:1, 3 ms / 250 ms, +5.85 dB. The gain g (dB)
// never rises above 0, the curve never being above the identity: below the threshold, where
// the target is 0, the smoothing step is a single product (g - 0 and 0 + x are exact), so the
// loop no longer waits on three operations per sample.
struct Compressor {
  Biquad lp{0.021509726790566543, 0.043019453581133085, 0.021509726790566543, -1.671884735566632,
            0.7579236427288981};
  Biquad rp = lp;
  double g = 0;

  // Frames [from, to) of both channels; the gain's exponent into `args`. The wet signal
  // (interleaved, left first) is w[i] + w2[i] with `w2`, w[i] without; none without `w`.
  void run(float* left, float* right, const float* w, const float* w2, float* args, size_t from, size_t to) {
    // Locals: a member's state would be stored at every frame.
    Biquad l = lp, r = rp;
    double gain_db = g;
    const auto gain = [&](size_t i) __attribute__((always_inline)) {
      const double peak = std::max(double(larger(std::fabs(left[i]), std::fabs(right[i]))), 0.000001);
      // Below -20 dB (0.1) the curve is the identity: no logarithm needed.
      if (peak >= 0.1) {
        const double level = 20 * std::log10(peak);
        const double y = level <= -6 ? level - 0.75 * (level + 20) * (level + 20) / 28 : 0.25 * (level + 6) - 11.25;
        const double d = y - level;
        gain_db = gain_db > d ? d + (gain_db - d) * 0.9930796 : d + (gain_db - d) * 0.99991667;
      } else {
        gain_db = gain_db > 0 ? gain_db * 0.9930796 : gain_db * 0.99991667;
      }
      args[i] = float((gain_db + 5.85) * kDbToLn);
    };
    // A chunk's filters, then its gains: in one loop, a mispredicted threshold test or a
    // logarithm held up the filters' own chain.
    constexpr size_t kChunk = 256;
    for (size_t c = from; c < to; c += kChunk) {
      const size_t end = std::min(to, c + kChunk);
      if (w2) {
        for (size_t i = c; i < end; ++i) {
          left[i] += 0.22f * float(l.run(w[2 * i] + w2[2 * i]));
          right[i] += 0.22f * float(r.run(w[2 * i + 1] + w2[2 * i + 1]));
        }
      } else if (w) {
        for (size_t i = c; i < end; ++i) {
          left[i] += 0.22f * float(l.run(w[2 * i]));
          right[i] += 0.22f * float(r.run(w[2 * i + 1]));
        }
      }
      for (size_t i = c; i < end; ++i) gain(i);
    }
    lp = l;
    rp = r;
    g = gain_db;
  }
};

// Frames [from, to) times the compressor's gain, exp(args[i]); an argument that repeats the
// last one has its value.
void apply_gain(float* left, float* right, const float* args, size_t from, size_t to) {
  float last_arg = float(5.85 * kDbToLn), last_k = std::exp(last_arg);
  for (size_t i = from; i < to; ++i) {
    if (args[i] != last_arg) {
      last_arg = args[i];
      last_k = std::exp(last_arg);
    }
    left[i] *= last_k;
    right[i] *= last_k;
  }
}

// The reverb and the compressor shared with a helper thread, for voices rendered apart: the
// dry signal is dry1 + dry2 and the reverb's input `a` (all of a.size frames), added as they
// are read. The helper convolves the even blocks into aux.wet, the caller the odd ones into
// sc.wet (blocks of one parity never overlap, the block between two of them being longer than a
// response, so each is stored where it goes and only the gaps are cleared). The compressor
// follows as far as both are final, and the helper applies the gain behind it. `left` and
// `right` (a.size + kReverbLen frames) are written whole. False, with nothing done, when no
// thread started.
bool reverb_and_compress_split(const SendIn& a, const float* dry1, const float* dry2, FftScratch& sc, FftScratch& aux,
                               float* left, float* right, float* args) {
  // The first block short: the compressor starts when it and the second are done.
  const Layout layout{a.size, true};
  const size_t blocks = layout.count();
  const size_t out_len = a.size + kReverbLen;
  const fftwf_complex* g = sc.packed.get();
  sc.wet.resize(2 * out_len);
  aux.wet.resize(2 * out_len);
  // One parity's blocks, first, first + 2, ..., each stored where it goes and the gap after it
  // cleared; step() does the next one and returns the frame below which `wet` is then final.
  struct Parity {
    const SendIn& a;
    const Layout& layout;
    const fftwf_complex* g;
    FftScratch& w;
    size_t next, blocks, out_len, cleared = 0;
    void clear_to(size_t frame) {
      std::fill(w.wet.data() + 2 * cleared, w.wet.data() + 2 * frame, 0.0f);
      cleared = frame;
    }
    // Before the first block: final below its start.
    size_t start() {
      clear_to(next < blocks ? layout.from(next) : out_len);
      return cleared;
    }
    bool more() const { return next < blocks; }
    size_t step() {
      convolve_block(a, g, layout.from(next), layout.len(next), w, w.wet.data(), out_len, true);
      cleared = std::min(layout.end(next), out_len);
      next += 2;
      clear_to(next < blocks ? layout.from(next) : out_len);
      return cleared;
    }
  };
  const auto wait_past = [](std::atomic<size_t>& v, size_t past) {
    size_t now;
    while ((now = v.load(std::memory_order_acquire)) <= past) v.wait(now, std::memory_order_acquire);
    return now;
  };
  std::atomic<size_t> even_final{0};  // aux.wet is final below this frame
  std::atomic<size_t> compressed{0};  // the gain's exponents are final below this frame
  auto even_blocks = [&] {
    Parity even{a, layout, g, aux, 0, blocks, out_len};
    even.start();
    while (even.more()) {
      even_final.store(even.step(), std::memory_order_release);
      even_final.notify_one();
    }
    for (size_t done = 0; done < out_len;) {
      const size_t upto = wait_past(compressed, done);
      apply_gain(left, right, args, done, upto);
      done = upto;
    }
  };
  Helper helper(even_blocks);
  if (!helper.started()) return false;
  Compressor comp;
  size_t pos = 0;
  Parity odd{a, layout, g, sc, 1, blocks, out_len};
  size_t odd_final = odd.start();
  while (pos < out_len) {
    const size_t even = even_final.load(std::memory_order_acquire);
    if (const size_t upto = std::min(even, odd_final); upto > pos) {
      // Published piece by piece, so that the helper's gains follow closely.
      const size_t end = std::min(upto, pos + 16384);
      const size_t dry_end = std::clamp(a.size, pos, end);
      sum_of(left + pos, dry1 + pos, dry2 + pos, dry_end - pos);
      std::copy(left + pos, left + dry_end, right + pos);
      std::fill(left + dry_end, left + end, 0.0f);
      std::fill(right + dry_end, right + end, 0.0f);
      comp.run(left, right, sc.wet.data(), aux.wet.data(), args, pos, end);
      pos = end;
      compressed.store(pos, std::memory_order_release);
      compressed.notify_one();
    } else if (odd.more()) {
      odd_final = odd.step();
    } else {
      wait_past(even_final, even);
    }
  }
  helper.join();
  return true;
}

// The sound's own peak level, when it has one.
void peak_level(uint8_t id, Stereo& out) {
  if (auto peak = peak_db(id)) {
    float m = 0;
    for (size_t i = 0; i < out.left.size(); ++i)
      m = std::max({m, std::fabs(out.left[i]), std::fabs(out.right[i])});
    if (m > 0.0001f) {
      const float k = float(std::pow(10.0, double(*peak) / 20) / double(m));
      for (auto& s : out.left) s *= k;
      for (auto& s : out.right) s *= k;
    }
  }
}

// `responses_made`: make_responses() ran on `b` after its voices (the responses' noise follows
// the voices' draws).
void process_into(SfxBuffers& b, uint8_t id, FftScratch& sc, Stereo& out, bool responses_made = false) {
  const size_t n = b.dry.size();
  const bool reverb = std::any_of(b.send.begin(), b.send.end(), [](float s) { return s != 0.0f; });
  out.left.assign(b.dry.begin(), b.dry.end());
  out.left.resize(n + (reverb ? kReverbLen : 0), 0.0f);
  out.right.assign(out.left.begin(), out.left.end());
  const size_t n_out = out.left.size();
  sc.gains.resize(n_out);
  if (reverb) {
    if (!responses_made) make_responses(b, sc);
    convolve(b.send, sc);
  }
  Compressor comp;
  comp.run(out.left.data(), out.right.data(), reverb ? sc.wet.data() : nullptr, nullptr, sc.gains.data(), 0, n_out);
  apply_gain(out.left.data(), out.right.data(), sc.gains.data(), 0, n_out);
  peak_level(id, out);
}

// into += from, voice buffers of different lengths (the sum is the same either way round).
void add_voices(SfxBuffers& into, SfxBuffers& from) {
  if (from.dry.size() > into.dry.size()) {
    into.dry.swap(from.dry);
    into.send.swap(from.send);
  }
  add_into(into.dry.data(), from.dry.data(), from.dry.size());
  add_into(into.send.data(), from.send.data(), from.send.size());
}

// process_into() for voices rendered apart, `own` and `other`, the responses made from own's
// generator after its voices; the helper thread shares the reverb and the compressor.
void process_apart(SfxBuffers& own, SfxBuffers& other, uint8_t id, FftScratch& sc, FftScratch& aux, Stereo& out) {
  const size_t n = std::max(own.dry.size(), other.dry.size());
  own.ensure_len(n);
  other.ensure_len(n);
  const auto feeds = [](const std::vector<float>& v) { return std::any_of(v.begin(), v.end(), [](float s) { return s != 0.0f; }); };
  if (feeds(own.send) || feeds(other.send)) {
    for (auto* v : {&out.left, &out.right, &sc.gains}) v->resize(n + kReverbLen);
    if (reverb_and_compress_split(SendIn{own.send.data(), other.send.data(), n}, own.dry.data(), other.dry.data(), sc,
                                  aux, out.left.data(), out.right.data(), sc.gains.data())) {
      peak_level(id, out);
      return;
    }
  }
  add_voices(own, other);
  process_into(own, id, sc, out, true);
}

std::vector<float> interleave_trimmed(const Stereo& s) {
  size_t n = s.left.size();
  while (n > 0 && std::fabs(s.left[n - 1]) < 0.00003f && std::fabs(s.right[n - 1]) < 0.00003f) --n;
  std::vector<float> out(2 * n);
  size_t i = 0;
#if defined(__SSE2__)
  // Four frames at a time.
  for (; i + 4 <= n; i += 4) {
    const __m128 l = _mm_loadu_ps(&s.left[i]), r = _mm_loadu_ps(&s.right[i]);
    _mm_storeu_ps(&out[2 * i], _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(&out[2 * i + 4], _mm_unpackhi_ps(l, r));
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = s.left[i];
    out[2 * i + 1] = s.right[i];
  }
  return out;
}

}  // namespace

Stereo process(SfxBuffers& b, uint8_t id) {
  auto held = scratch_pool().take();
  Stereo out;
  process_into(b, id, *held, out);
  scratch_pool().give(std::move(held));
  return out;
}

std::vector<float> trim_interleave(Stereo s) { return interleave_trimmed(s); }

namespace {

// A scratch's buffers lent to one render's voices and output, given back when it ends.
struct Lent {
  FftScratch& sc;
  SfxBuffers b;
  Stereo out;
  Lent(FftScratch& s, uint64_t seed) : sc(s) {
    swap();
    b.dry.clear();
    b.send.clear();
    b.state = seed | 1;
  }
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;
  ~Lent() { swap(); }
  void swap() {
    b.dry.swap(sc.dry);
    b.send.swap(sc.send);
    b.lanes.swap(sc.lanes);
    out.left.swap(sc.left);
    out.right.swap(sc.right);
  }
};

// The long sounds, whose render a second thread shortens by more than it costs to start: it
// renders the tones that go side by side and then the reverb's responses while the caller
// renders the noise voices and then the other tones; then it shares the reverb and the
// compressor.
constexpr bool split_render(uint8_t id) { return id == 35; }

}  // namespace

std::vector<float> render_clip(uint8_t id, uint64_t seed) {
  auto held = scratch_pool().take();
  auto aux = split_render(id) ? scratch_pool().take() : nullptr;
  std::vector<float> clip;
  {
    Lent own(*held, seed);
    if (aux) {
      using enum SfxBuffers::Kinds;
      Lent side(*aux, seed);
      side.b.kinds = tones_side_by_side;
      // The generator as the noise voices leave it: the reverb's responses draw on from there.
      // Published once (the reverb is made before it is known whether any voice feeds it:
      // nothing else draws after the voices).
      std::atomic<uint64_t> after_noise{0};  // a state is never 0
      const auto responses = [&] {
        uint64_t state;
        while ((state = after_noise.load(std::memory_order_acquire)) == 0) after_noise.wait(0, std::memory_order_acquire);
        SfxBuffers from;
        from.state = state;
        make_responses(from, *held);
      };
      auto side_voices = [&] {
        synthesize(id, side.b);
        responses();
      };
      {
        Helper h(side_voices);
        own.b.kinds = noise;
        synthesize(id, own.b);
        after_noise.store(own.b.state, std::memory_order_release);
        after_noise.notify_one();
        own.b.kinds = tones_alone;
        synthesize(id, own.b);
        if (!h.started()) side_voices();
      }
      process_apart(own.b, side.b, id, *held, *aux, own.out);
    } else {
      synthesize(id, own.b);
      process_into(own.b, id, *held, own.out);
    }
    clip = interleave_trimmed(own.out);
  }
  if (aux) scratch_pool().give(std::move(aux));
  scratch_pool().give(std::move(held));
  return clip;
}

}  // namespace zuna::sfx
