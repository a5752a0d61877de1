/*
 * Checks shares sent by the editor and hands the accepted ones to the Store. open_share_file()
 * reads a share file, checks its age and account, and opens it through read_code_share(), or parks
 * it while no account is known. accept_parked_share() later takes it from that slot and repeats
 * the checks. Both routes end in prepare_code_share(), which cleans the texts, checks the link and
 * copies the image before the Store sees anything.
 */
#include "zuna-app/src/code_link/share.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "gui/src/image_decode.hpp"
#include "zuna-app/src/code_link/runtime_file.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/unicode_detail.hpp"

namespace zuna::code_link {

namespace {

std::string_view trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<uint32_t> ipv4(std::string_view h) {
  uint32_t out = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    if (i >= h.size() || h[i] < '0' || h[i] > '9') return std::nullopt;
    uint32_t v = 0;
    size_t digits = 0;
    while (i < h.size() && h[i] >= '0' && h[i] <= '9') {
      v = v * 10 + uint32_t(h[i++] - '0');
      if (++digits > 3 || v > 255) return std::nullopt;
    }
    out = out << 8 | v;
    ++parts;
    if (parts < 4) {
      if (i >= h.size() || h[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != h.size()) return std::nullopt;
  return out;
}

// Judges the host by its text: it needs a dot, must not be a local name and, when it is a dotted
// quad, must lie outside the unspecified, loopback, private and link-local ranges.
bool public_host(std::string host) {
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (host.find('.') == std::string::npos) return false;
  if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local")) return false;
  if (auto ip = ipv4(host)) {
    const uint32_t a = *ip;
    auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (a == 0 || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||
        in(0xA9FE0000, 16))
      return false;
  }
  return true;
}

}  // namespace

int64_t unix_now_ms() {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}


std::string clean_text(std::string_view text, size_t limit) {
  std::string out;
  size_t kept = 0;
  for (size_t i = 0; i < text.size() && kept < limit;) {
    // next_code_point() moves `i` itself. A dropped character doesn't count towards the limit:
    // "a\tb" with limit 2 gives "ab".
    const char32_t c = texts::detail::next_code_point(text, i);
    if ((c < 32 && c != 10) || (c >= 127 && c <= 159)) continue;
    texts::detail::append_utf8(out, c);
    ++kept;
  }
  return out;
}

std::optional<std::string> share_link(std::string_view url) {
  const std::string_view u = trim(url);
  if (u.size() > kUrlBytes) return std::nullopt;
  std::string_view rest;
  if (u.starts_with("https://")) rest = u.substr(8);
  else if (u.starts_with("http://")) rest = u.substr(7);
  else return std::nullopt;
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  host = host.substr(0, host.find(']'));
  host = host.substr(0, host.find(':'));
  if (!public_host(std::string(host))) return std::nullopt;
  // The link goes back as given apart from the trimming; the cut host served just for the check.
  return std::string(u);
}

std::optional<std::filesystem::path> copy_share_image(const std::filesystem::path& source,
                                                      const std::filesystem::path& data_dir, int64_t now_ms,
                                                      pid_t pid) {
  std::error_code ec;
  const auto st = std::filesystem::status(source, ec);
  if (ec || !std::filesystem::is_regular_file(st)) return std::nullopt;
  const uint64_t size = std::filesystem::file_size(source, ec);
  if (ec || size < 1 || size > kImageBytes) return std::nullopt;
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return std::nullopt;
  // Checked again on the bytes read, since the file may have changed after its size was asked.
  if (bytes.empty() || bytes.size() > kImageBytes) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const char* ext = nullptr;
  // The extension comes from the leading bytes, not from the source's name. The decode below must
  // succeed as well, so a matching signature alone isn't enough.
  if (bytes.size() >= 8 && std::string_view(bytes.data(), 8) == "\x89PNG\r\n\x1a\n") ext = "png";
  else if (bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) ext = "jpg";
  if (!ext) return std::nullopt;
  if (!gui::decode_image({b, bytes.size()})) return std::nullopt;

  const std::filesystem::path dir = data_dir / "code-shares";
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::nullopt;
  // Time and pid are joined without a separator: 1000 and 42 give "tavro-code-100042.png", then
  // "tavro-code-100042-1.png" if that exists.
  const std::string stem = "tavro-code-" + std::to_string(now_ms < 0 ? 0 : now_ms) + std::to_string(pid);
  for (int n = 0; n < 1000; ++n) {
    const std::filesystem::path target =
        dir / (stem + (n == 0 ? "" : "-" + std::to_string(n)) + "." + ext);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::nullopt;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += size_t(w);
    }
    if (::close(fd) != 0) ok = false;
    // A partly written copy is removed, so a failure leaves no broken image under a final name.
    if (!ok) {
      std::filesystem::remove(target, ec);
      return std::nullopt;
    }
    return target;
  }
  return std::nullopt;
}

std::optional<CodeShareInput> prepare_code_share(const boost::json::object& share,
                                                 const std::filesystem::path& data_dir, int64_t now) {
  auto text_of = [&](std::string_view key) -> std::string_view {
    const auto* v = share.if_contains(key);
    return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
  };
  CodeShareInput in;
  in.title = clean_text(text_of("title"), kTitleChars);
  in.text = clean_text(text_of("text"), kTextChars);
  // A refused link is just left out and the share goes on, whereas an image that can't be copied
  // refuses the whole share.
  if (const auto* u = share.if_contains("url"); u && u->is_string()) in.link = share_link(u->as_string());
  if (const auto* img = share.if_contains("image"); img && img->is_string()) {
    in.image = copy_share_image(std::string(img->as_string()), data_dir, now, ::getpid());
    if (!in.image) return std::nullopt;
  }
  // A link or an image alone is enough. A copied image can't be left behind here, because having
  // one makes this test false.
  if (trim(in.title).empty() && trim(in.text).empty() && !in.link && !in.image) return std::nullopt;
  return in;
}

bool read_code_share(Store& s, const boost::json::object& share) {
  auto in = prepare_code_share(share, persist::data_dir(), unix_now_ms());
  if (!in) return false;
  std::optional<std::string> image;
  if (in->image) image = in->image->string();
  s.code_share_seq(std::move(in->title), std::move(in->text), std::move(in->link), std::move(image));
  return true;
}

int64_t share_time(const boost::json::object& share) {
  const auto* at = share.if_contains("at");
  if (!at) return 0;
  if (at->is_int64()) return at->as_int64() < 0 ? 0 : at->as_int64();
  return 0;  // a fraction, another type, or beyond signed 64 bits
}

std::optional<boost::json::object>& parked_share() {
  // One slot for the whole process: parking a second share replaces the first.
  static std::optional<boost::json::object> slot;
  return slot;
}

bool accept_parked_share(Store& s, int64_t now) {
  const auto sub = current_sub(s);
  if (!sub || !parked_share()) return false;
  // Emptied before the checks, so a share refused for its account or age is dropped instead of
  // being tried at each later step.
  const boost::json::object share = std::move(*parked_share());
  parked_share().reset();
  const auto* named = share.if_contains("sub");
  if (!named || !named->is_string() || named->as_string() != *sub) return false;
  const int64_t at = share_time(share);
  // The window reaches both ways, for clocks that differ slightly: 500000 ms ahead passes, 700000
  // ms behind doesn't. Taking the smaller from the larger keeps the difference positive. A share
  // without "at" counts as 0.
  if ((at > now ? at - now : now - at) > kShareWindowMs) return false;
  return read_code_share(s, share);
}

ShareFile open_share_file(Store& s, const std::filesystem::path& runtime, std::string_view id, int64_t now) {
  const std::filesystem::path file = runtime / "zuna-share" / (std::string(id) + ".json");
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::is_regular_file(st)) return ShareFile::missing;
  const uint64_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kShareFileBytes) return ShareFile::missing;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const bool read_ok = bool(in) || in.eof();
  in.close();
  // Removed once read and before the content is judged, so a share is used once whatever the
  // outcome.
  std::filesystem::remove(file, ec);
  if (!read_ok) return ShareFile::refused;
  auto parsed = json::parse(text.str());
  if (!parsed || !parsed->is_object()) return ShareFile::refused;
  const boost::json::object& share = parsed->as_object();
  const int64_t at = share_time(share);
  const int64_t diff = at > now ? at - now : now - at;
  // Age is checked before the account, so a stale share isn't parked; accept_parked_share() checks
  // it again because time passes in the slot.
  if (diff > kShareWindowMs) return ShareFile::stale;
  const auto sub = current_sub(s);
  if (!sub) {
    parked_share() = share;
    return ShareFile::parked;
  }
  const auto* named = share.if_contains("sub");
  const std::string_view want = named && named->is_string() ? std::string_view(named->as_string()) : "";
  if (want != *sub) return ShareFile::other_account;
  return read_code_share(s, share) ? ShareFile::opened : ShareFile::refused;
}

}  // namespace zuna::code_link
