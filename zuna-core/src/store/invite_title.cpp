// Decisions:
// - The code goes into the address as one percent-encoded path segment: a typed code passes
//   through the link parser unchanged, and "/" or ".." must not reach another path.
// - At most 65,537 bytes are read: the page's first 65,536 and one more to tell whether the cut
//   splits a character.
#include "zuna-core/src/store/invite_title.hpp"

#include <boost/asio/awaitable.hpp>

#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::store {

// Takes the text between the first bare `<h1>` and the next `</h1>`, trims it, decodes its
// entities, drops control characters and keeps at most 60 characters. No heading, or nothing left
// after this, gives no title.
std::optional<std::string> invite_title_of(std::string_view page) {
  if (page.size() > kInvitePageBytes) {
    const auto next = static_cast<unsigned char>(page[kInvitePageBytes]);
    if ((next & 0xC0) == 0x80) return std::nullopt;  // the cut would split a character
    page = page.substr(0, kInvitePageBytes);
  }
  const size_t open = page.find("<h1>");
  if (open == std::string_view::npos) return std::nullopt;
  // Searching from past the 4-byte opening tag keeps `close - open - 4` from going below zero.
  const size_t close = page.find("</h1>", open + 4);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string decoded =
      unescape_html(texts::trim_white_space(page.substr(open + 4, close - open - 4)));
  std::string out;
  size_t i = 0, count = 0;
  while (i < decoded.size() && count < 60) {
    const auto c = static_cast<unsigned char>(decoded[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut short at the end of the text is clamped to the bytes left, so the reads below
    // stay in range.
    len = std::min(len, decoded.size() - i);
    uint32_t cp = c;
    // Only two-byte characters need decoding, since the control range ends at 159: C2 85 gives 133
    // and is dropped. Longer sequences keep their lead byte, at least 224, and so never match.
    if (len == 2) cp = ((c & 0x1F) << 6) | (decoded[i + 1] & 0x3F);
    const bool control = cp < 32 || (cp >= 127 && cp <= 159);
    if (!control) {
      out.append(decoded, i, len);
      // Counts characters kept, not bytes, so dropped controls use up none of the 60.
      ++count;
    }
    i += len;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string encode_path_segment(std::string_view code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto enc = [](unsigned char c, std::string& out) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  std::string out;
  // Dots pass unescaped in the loop below, so a code that is nothing but "." or ".." is handled
  // here: ".." becomes "%2E%2E", while "a..b" stays as it is.
  if (code == "." || code == "..") {
    for (char c : code) enc(static_cast<unsigned char>(c), out);
    return out;
  }
  for (char ch : code) {
    // Unsigned, so that bytes above 127 index `kHex` correctly: C3 becomes "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~')
      out += ch;
    else
      enc(c, out);
  }
  return out;
}

namespace {
// Parameters are taken by value because the coroutine can outlive the call that spawned it.
boost::asio::awaitable<void> fetch_title(std::shared_ptr<tavro::HttpClient> http, std::string origin,
                                         std::string code, bool english, StoreEventSender events) {
  tavro::RawRequest req;
  req.method = "GET";
  req.url = origin + "/c/" + encode_path_segment(code);
  req.headers.emplace_back("Accept-Language", english ? "en" : "pt-BR");
  req.max_body = kInvitePageBytes + 1;
  tavro::RawResponse r = co_await http->perform(std::move(req));
  std::optional<std::string> title;
  // A body not marked complete still counts once it exceeds the page limit, as the rest would be
  // ignored anyway; a shorter one is rejected.
  const bool readable = r.body_complete || r.body.size() > kInvitePageBytes;
  if (r.responded && r.status >= 200 && r.status <= 299 && readable) title = invite_title_of(r.body);
  // Sent for refused or unreadable responses too, with an empty title. `code` is moved only here,
  // after the address was built from it.
  events.send(StoreEvent::InviteTitle{std::move(code), std::move(title)});
}
}  // namespace

void invite_title_task(Runtime& runtime, std::shared_ptr<tavro::HttpClient> http, std::string origin,
                       std::string code, bool english, StoreEventSender events) {
  runtime.spawn(fetch_title(std::move(http), std::move(origin), std::move(code), english, std::move(events)));
}

}  // namespace zuna::store

#include "zuna-core/src/store/store.hpp"

namespace zuna {

void Store::fetch_invite_title(std::string code) {
  auto origin = store::web_origin_of(gateway_url);
  // Without a web origin no request starts and no event follows.
  if (!origin) return;
  // The client is made on the first fetch and reused; each task shares ownership of it.
  if (!invite_http)
    invite_http = std::make_shared<tavro::HttpClient>(
        runtime_, tavro::ClientSettings{std::string(tavro::kUserAgent), store::kInviteTitleTimeout});
  store::invite_title_task(*runtime_, invite_http, std::move(*origin), std::move(code), english, events_);
}

}  // namespace zuna
