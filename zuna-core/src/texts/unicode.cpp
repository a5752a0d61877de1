/*
 * Lower-cases, upper-cases, decodes and trims UTF-8 text. Whole-text mapping lets ICU see the
 * neighbouring characters, while the single-character helpers map each code point with no context.
 * Decoding goes through one function that turns ill-formed input into U+FFFD, which the trimming
 * and the public decoder build on. Case mapping passes an empty locale name, so the result does
 * not depend on the machine's settings.
 */
#include "zuna-core/src/texts/unicode.hpp"

#include <algorithm>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zuna-core/src/texts/detail.hpp"
#include "zuna-core/src/texts/unicode_detail.hpp"

namespace zuna::texts {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Maps one code point alone (no context) and appends the UTF-8 result.
template <bool Upper>
void append_mapped(std::string& out, char32_t c) {
  char in[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool bad = false;
  U8_APPEND(in, n, U8_MAX_LENGTH, static_cast<UChar32>(c), bad);
  // Set for surrogates and values above U+10FFFF, which have no UTF-8 form.
  if (bad) {
    detail::append_utf8(out, kReplacement);
    return;
  }
  // Full mappings give at most three code points, so a small fixed sink is enough.
  char buf[4 * U8_MAX_LENGTH];
  icu::CheckedArrayByteSink sink(buf, sizeof buf);
  UErrorCode ec = U_ZERO_ERROR;
  if constexpr (Upper)
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(in, n), sink, nullptr, ec);
  else
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(in, n), sink, nullptr, ec);
  // When the mapping fails or does not fit, the character is kept unmapped rather than lost.
  if (U_FAILURE(ec) || sink.Overflowed())
    out.append(in, static_cast<std::size_t>(n));
  else
    out.append(buf, static_cast<std::size_t>(sink.NumberOfBytesWritten()));
}

}  // namespace

namespace detail {

void append_utf8(std::string& out, char32_t c) {
  // Must come before the unsafe macro, which encodes whatever it is given without checking it.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  char buf[U8_MAX_LENGTH];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(buf, static_cast<std::size_t>(n));
}

// `i` must be below `s.size()`, since the macro reads a byte before testing the end. It moves at
// least one byte even on ill-formed input, so loops over a text always finish.
char32_t next_code_point(std::string_view s, std::size_t& i) noexcept {
  UChar32 c;
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<std::size_t>(pos);
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

void append_lower_alone(std::string& out, char32_t c) { append_mapped<false>(out, c); }

namespace {
// Lets ICU write straight into the caller's buffer with no string in between. It keeps only a
// reference, so the buffer must outlive the sink.
class BufferSink final : public icu::ByteSink {
 public:
  explicit BufferSink(Buffer& out) : out_(out) {}
  void Append(const char* bytes, int32_t n) override { out_.append(bytes, bytes + n); }

 private:
  Buffer& out_;
};
}  // namespace

void append_lower(Buffer& out, std::string_view utf8) {
  BufferSink sink(out);
  UErrorCode ec = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                            nullptr, ec);
}
void append_upper_alone(std::string& out, char32_t c) { append_mapped<true>(out, c); }

}  // namespace detail

std::string to_lower(std::string_view utf8) {
  // Most texts are ASCII and Latin-1 letters (Portuguese among them), whose lower case moves
  // one byte: A-Z, and U+00C0-U+00DE but the sign U+00D7. ICU only for the rest.
  std::string latin(utf8);
  bool plain = true;
  for (size_t i = 0; i < latin.size(); ++i) {
    const auto c = static_cast<unsigned char>(latin[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') latin[i] = static_cast<char>(c - 'A' + 'a');
      continue;
    }
    // A lead byte of C2 or C3 covers U+0080 to U+00FF. Any other lead byte, or a missing
    // continuation byte, abandons the half-lowered copy, and ICU starts again from the untouched
    // input.
    if ((c != 0xC2 && c != 0xC3) || i + 1 == latin.size() ||
        (static_cast<unsigned char>(latin[i + 1]) & 0xC0) != 0x80) {
      plain = false;
      break;
    }
    const auto d = static_cast<unsigned char>(latin[++i]);
    // Upper and lower case differ by 0x20 in the second byte: "Ç" is C3 87 and becomes C3 A7. The
    // C2 block has no capitals and stays as it is.
    if (c == 0xC3 && d <= 0x9E && d != 0x97) latin[i] = static_cast<char>(d + 0x20);
  }
  if (plain) return latin;
  std::string out;
  out.reserve(utf8.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode ec = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())),
                            sink, nullptr, ec);
  if (U_FAILURE(ec)) {
    // Only reached on a text longer than ICU's 32-bit lengths; map character by character.
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) detail::append_lower_alone(out, detail::next_code_point(utf8, i));
  }
  return out;
}

std::string_view trim_white_space(std::string_view s) noexcept {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    char32_t c = detail::next_code_point(s, next);
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)) break;
    begin = next;
  }
  std::size_t end = s.size();
  // Walks back by whole characters and never before `begin`, so a blank text ends as an empty
  // view. An ill-formed byte is not white space and stops the trim. The result points into `s` and
  // is valid only as long as its bytes are.
  while (end > begin) {
    int32_t pos = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(s.data(), static_cast<int32_t>(begin), pos, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = static_cast<std::size_t>(pos);
  }
  return s.substr(begin, end - begin);
}

bool is_white_space(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_letter_or_digit(char32_t c) noexcept { return u_isalnum(static_cast<UChar32>(c)); }

char32_t decode_at(std::string_view s, std::size_t& i) noexcept {
  return detail::next_code_point(s, i);
}

}  // namespace zuna::texts
