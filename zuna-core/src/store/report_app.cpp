// The report of a mini-app to the moderators.
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace {

// The first `n` characters of UTF-8 `s`.
std::string_view first_chars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) {
    // Step over the lead byte, then its continuation bytes, so the cut never falls inside a
    // character: with n = 1, a three-byte character gives i = 3.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

}  // namespace

void Store::report_app(std::string_view app, std::string_view reason, std::string_view details) {
  std::string ref = store::uuid_v4(*random_);
  sent_report_refs.insert(ref);
  // Trimmed before the cut, so leading white space uses up none of the 1,000 characters. Details
  // made only of white space become empty, and the member is then left out.
  const std::string_view text = first_chars(texts::trim_white_space(details), 1000);
  boost::json::object m;
  m["t"] = "report";
  m["ref"] = ref;
  boost::json::object target;
  target["kind"] = "app";
  target["id"] = app;
  m["target"] = std::move(target);
  m["reason"] = reason;
  if (!text.empty()) m["details"] = text;
  send_value(m);
}

}  // namespace zuna
