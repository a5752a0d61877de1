#include "zuna-core/src/ponte.hpp"

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/file_util.hpp"
#include "zuna-core/src/persist_import.hpp"

#include <cstdlib>

namespace zuna::ponte {

namespace {

// Unicode White_Space at `s[i]`: its length in bytes, 0 when it is not white space.
size_t white_space_at(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
  if (c == 0xc2 && (b(1) == 0x85 || b(1) == 0xa0)) return 2;
  if (c == 0xe1 && b(1) == 0x9a && b(2) == 0x80) return 3;
  if (c == 0xe2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8a) || b(2) == 0xa8 || b(2) == 0xa9 || b(2) == 0xaf))
    return 3;
  if (c == 0xe2 && b(1) == 0x81 && b(2) == 0x9f) return 3;
  if (c == 0xe3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

std::string_view trim_unicode(std::string_view s) {
  size_t n;
  while (!s.empty() && (n = white_space_at(s, 0)) > 0) s.remove_prefix(n);
  while (!s.empty()) {
    // Find the start of the last code point.
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80) --start;
    size_t len = white_space_at(s, start);
    if (len == 0 || start + len != s.size()) break;
    s.remove_suffix(len);
  }
  return s;
}

}  // namespace

std::optional<json::Value> load(const std::filesystem::path& data_dir) {
  auto bytes = files::read_all(data_dir / "ponte.json");
  if (!bytes) return std::nullopt;
  auto v = json::parse(*bytes);
  if (!v || !v->is_object()) return std::nullopt;
  const json::Value* ver = json::find(*v, "v");
  if (!ver || !ver->is_int64() || ver->get_int64() != 1) return std::nullopt;
  return std::move(*v);
}

void save(const std::filesystem::path& data_dir, const json::Value& bridge) {
  (void)persist::write_atomic(data_dir / "ponte.json", json::to_compact(bridge));
}

std::optional<Prefs> read_prefs(const std::filesystem::path& data_dir) {
  auto bridge = load(data_dir);
  if (!bridge) return std::nullopt;
  return Prefs::from_value(*bridge);
}

std::optional<std::string> take_pending_invite(const std::filesystem::path& data_dir) {
  auto bridge = load(data_dir);
  if (!bridge) return std::nullopt;
  json::Value* prefs = bridge->get_object().if_contains("prefs");
  if (!prefs || !prefs->is_object()) return std::nullopt;
  json::Value* invite = prefs->get_object().if_contains("pending_invite");
  if (!invite || !invite->is_string()) return std::nullopt;
  std::string trimmed(trim_unicode(invite->get_string()));
  if (trimmed.empty()) return std::nullopt;
  prefs->get_object().erase("pending_invite");  // the last key moves into its place
  save(data_dir, *bridge);
  return trimmed;
}

std::optional<std::filesystem::path> local_storage_dir() {
  std::filesystem::path dir;
  if (const char* from = std::getenv("ZUNA_IMPORT_FROM")) {
    dir = from;
  } else if (std::getenv("ZUNA_DATA_DIR")) {
    return std::nullopt;
  } else {
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path config = xdg ? std::filesystem::path(xdg) : std::filesystem::path(home) / ".config";
    dir = config / "Tavro Zuna/Local Storage/leveldb";
  }
  if (!files::can_examine(dir)) return std::nullopt;
  return dir;
}

std::optional<Me> import_from_bridge(const std::filesystem::path& data_dir) {
  if (files::can_examine(data_dir / ".imported")) return std::nullopt;
  if (auto bridge = load(data_dir)) {
    if (const json::Value* me = json::find(*bridge, "me")) {
      auto r = Me::from_value(*me);
      if (r && !r->id.empty()) return std::move(*r);
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> pending_local_storage(const std::filesystem::path& data_dir) {
  if (files::can_examine(data_dir / ".imported")) return std::nullopt;
  return local_storage_dir();
}

std::optional<Me> import_local_storage(const std::filesystem::path& data_dir) {
  if (auto me = import_from_bridge(data_dir)) return me;
  auto dir = pending_local_storage(data_dir);
  if (!dir) return std::nullopt;
  return persist::scan_local_storage(*dir);
}

std::error_code finish_import(const std::filesystem::path& data_dir) {
  (void)persist::write_atomic(data_dir / ".imported", "1");
  if (!files::can_examine(data_dir / "prefs.json")) {
    if (auto p = read_prefs(data_dir)) Prefs::save(data_dir, *p);
  }
  std::error_code ec;
  std::filesystem::remove(data_dir / "ponte.json", ec);
  if (!ec && files::can_examine(data_dir / "ponte.json")) ec = std::make_error_code(std::errc::io_error);
  return ec;
}

}  // namespace zuna::ponte
