#include "zuna-core/src/persist_import.hpp"

#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/file_util.hpp"
#include "zuna-core/src/ponte.hpp"

#include <algorithm>
#include <string>

namespace zuna::persist {

namespace {

constexpr std::string_view kMarker = "tz.me";
constexpr size_t kMaxCandidate = 64 * 1024;

bool is_log(const std::filesystem::path& p) { return p.extension() == ".log"; }

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Walks the characters from `q` (a "{") until the brace that closes it; gives the number of
// bytes of the object, or 0 when the text ends (or grows too long) first. `step` is 1 for
// Latin-1 and 2 for UTF-16 little-endian, where a unit is structural only when its high byte
// is 0.
size_t object_extent(std::string_view b, size_t q, size_t step) {
  size_t depth = 0;
  bool in_string = false, escaped = false;
  for (size_t i = q; i + step <= b.size(); i += step) {
    if (i - q > kMaxCandidate) return 0;
    unsigned lo = static_cast<unsigned char>(b[i]);
    unsigned c = step == 1 ? lo : (lo | (static_cast<unsigned>(static_cast<unsigned char>(b[i + 1])) << 8));
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return i + step - q;
    }
  }
  return 0;
}

std::string decode(std::string_view b, bool utf16) {
  std::string out;
  if (!utf16) {
    for (unsigned char c : b) append_utf8(out, c);
    return out;
  }
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint32_t u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (u >= 0xd800 && u <= 0xdbff && i + 3 < b.size()) {
      uint32_t v = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      if (v >= 0xdc00 && v <= 0xdfff) {
        append_utf8(out, 0x10000 + ((u - 0xd800) << 10) + (v - 0xdc00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, (u >= 0xd800 && u <= 0xdfff) ? 0xfffd : u);
  }
  return out;
}

}  // namespace

void sort_scan_paths(std::vector<std::filesystem::path>& paths) {
  std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
    bool la = is_log(a), lb = is_log(b);
    if (la != lb) return lb;
    return a.native() < b.native();
  });
}

std::optional<Me> scan_bytes(std::string_view b) {
  std::optional<Me> found;
  if (b.size() <= 4) return found;
  size_t from = 0;
  while (true) {
    size_t m = b.find(kMarker, from);
    if (m == std::string_view::npos) break;
    const size_t a = m + kMarker.size();
    from = a;
    if (a >= b.size()) break;
    size_t window = std::min<size_t>(12, b.size() - a);
    size_t q = b.substr(a, window).find('{');
    if (q == std::string_view::npos) continue;
    q += a;
    const bool utf16 = q > a && b[q - 1] == 0 && q + 1 < b.size() && b[q + 1] == 0;
    size_t len = object_extent(b, q, utf16 ? 2 : 1);
    if (len == 0) continue;
    auto me = Me::from_json(decode(b.substr(q, len), utf16));
    if (!me || me->id.empty()) continue;
    if (me->secret.empty()) me->secret = new_secret();
    found = std::move(*me);
  }
  return found;
}

// Far above the table and log files of a Local Storage folder.
constexpr size_t kMaxScanFileBytes = size_t{32} << 20;

std::optional<Me> scan_local_storage(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::path> paths;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    paths.push_back(it->path());
  }
  sort_scan_paths(paths);
  std::optional<Me> found;
  for (const auto& p : paths) {
    // The folder belongs to another program: no links, FIFOs or devices, nothing huge.
    auto bytes = files::read_regular(p, kMaxScanFileBytes);
    if (!bytes) continue;
    if (auto me = scan_bytes(*bytes)) found = std::move(me);
  }
  return found;
}

void clear_bridge_account(const std::filesystem::path& data_dir) {
  (void)ensure_data_dir(data_dir);
  auto bridge = ponte::load(data_dir);
  if (!bridge) return;
  json::Value* conta = bridge->get_object().if_contains("conta");
  if (!conta || conta->is_null()) return;
  *conta = nullptr;
  ponte::save(data_dir, *bridge);
}

}  // namespace zuna::persist
