// Device sample formats and their conversion to and from the engine's f32 in -1..1.
// Integer conversions truncate toward zero; a value that is not a number becomes silence in
// every integer format (a NaN cast to an integer is undefined, and silence is what a device
// should play for a broken sample).
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace zuna::audio {

enum class SampleFormat : uint8_t { f32, i16, i32, u16, f64, u8, i8, i24, i64, u24, u32, u64, dsd };

// The formats the engine has callbacks for.
constexpr bool is_handled(SampleFormat f) {
  switch (f) {
    case SampleFormat::f32:
    case SampleFormat::i16:
    case SampleFormat::i32:
    case SampleFormat::u16:
    case SampleFormat::f64:
    case SampleFormat::u8:
      return true;
    default:
      return false;
  }
}

std::string_view format_name(SampleFormat f);

namespace detail {
// x truncated toward zero into lo..hi; NaN gives 0.
inline int32_t clamp_trunc(float x, float lo, float hi) {
  if (std::isnan(x)) return 0;
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return static_cast<int32_t>(x);
}
}  // namespace detail

template <typename S>
struct SampleTraits;

template <>
struct SampleTraits<float> {
  static constexpr SampleFormat format = SampleFormat::f32;
  static float to_f32(float s) { return s; }
  static float from_f32(float v) { return v; }
};

template <>
struct SampleTraits<double> {
  static constexpr SampleFormat format = SampleFormat::f64;
  static float to_f32(double s) { return static_cast<float>(s); }
  static double from_f32(float v) { return static_cast<double>(v); }
};

template <>
struct SampleTraits<int16_t> {
  static constexpr SampleFormat format = SampleFormat::i16;
  static float to_f32(int16_t s) { return static_cast<float>(s) / 32768.0f; }
  static int16_t from_f32(float v) {
    return static_cast<int16_t>(detail::clamp_trunc(v * 32768.0f, -32768.0f, 32767.0f));
  }
};

template <>
struct SampleTraits<int32_t> {
  static constexpr SampleFormat format = SampleFormat::i32;
  static float to_f32(int32_t s) { return static_cast<float>(s) / 2147483648.0f; }
  static int32_t from_f32(float v) {
    float x = v * 2147483648.0f;
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(x);
  }
};

template <>
struct SampleTraits<uint16_t> {
  static constexpr SampleFormat format = SampleFormat::u16;
  static float to_f32(uint16_t s) { return (static_cast<float>(s) - 32768.0f) / 32768.0f; }
  static uint16_t from_f32(float v) {
    return static_cast<uint16_t>(detail::clamp_trunc(v * 32768.0f, -32768.0f, 32767.0f) + 32768);
  }
};

template <>
struct SampleTraits<uint8_t> {
  static constexpr SampleFormat format = SampleFormat::u8;
  static float to_f32(uint8_t s) { return (static_cast<float>(s) - 128.0f) / 128.0f; }
  static uint8_t from_f32(float v) {
    return static_cast<uint8_t>(detail::clamp_trunc(v * 128.0f, -128.0f, 127.0f) + 128);
  }
};

}  // namespace zuna::audio
