#include "zuna-app/src/ui/links.hpp"

#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <QString>
#include <QUrl>

#include <optional>

#include "zuna-core/src/texts/unicode_detail.hpp"

namespace zuna::ui {
namespace {

// Han, Hiragana, Katakana and Hangul are written together: one group.
UScriptCode script_group(UScriptCode s) {
  switch (s) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
      return USCRIPT_HAN;
    default:
      return s;
  }
}

// Whether the letters of `host` come from more than one script ("аpple.com" with a Cyrillic
// "а"); digits, punctuation and combining marks count for none.
bool mixes_scripts(std::string_view host) {
  std::optional<UScriptCode> seen;
  for (size_t i = 0; i < host.size();) {
    const char32_t c = texts::detail::next_code_point(host, i);
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode s = uscript_getScript(static_cast<UChar32>(c), &err);
    if (U_FAILURE(err) || s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN) continue;
    const UScriptCode g = script_group(s);
    if (seen && *seen != g) return true;
    seen = g;
  }
  return false;
}

bool valid_utf8(std::string_view s) {
  for (int32_t i = 0, n = int32_t(s.size()); i < n;) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// Every byte past ASCII as %XX: what is left of a text that is no name.
std::string escaped(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A look-alike name shows as what it is: its ACE ("xn--") form, all ASCII, so anything after
// the colon is escaped too. Bytes that are not UTF-8 name nothing and show escaped.
std::string shown_host(std::string_view authority) {
  if (!valid_utf8(authority)) return escaped(authority);
  if (authority.starts_with('[') || !mixes_scripts(authority)) return std::string(authority);
  const size_t colon = authority.rfind(':');
  const std::string_view host = authority.substr(0, colon);
  const std::string_view port = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  const QByteArray ace = QUrl::toAce(QString::fromUtf8(host.data(), qsizetype(host.size())));
  if (ace.isEmpty()) return std::string(authority);
  return ace.toStdString() + escaped(port);
}

bool starts_ci(std::string_view link, std::string_view scheme) {
  if (link.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = link[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_link(std::string_view link) { return starts_ci(link, "https://") || starts_ci(link, "http://"); }

bool is_secure_link(std::string_view link) { return starts_ci(link, "https://"); }

std::string display_url(std::string_view link) {
  // Both schemes go: a link shown as "http:" helps nobody.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view scheme : {"https://", "http://"})
      while (link.starts_with(scheme)) {
        link.remove_prefix(scheme.size());
        again = true;
      }
  }
  link = link.substr(0, link.find_first_of("/?#\\"));
  // A userinfo part ("bank.example@evil.example") would pass for the host: only the host shows.
  if (const size_t at = link.rfind('@'); at != std::string_view::npos) link.remove_prefix(at + 1);
  while (link.starts_with("www.")) link.remove_prefix(4);
  return shown_host(link);
}

}  // namespace zuna::ui
