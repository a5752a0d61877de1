/*
 * Answers path and prefix queries by binary search over a path-sorted table, and passes the font
 * files found to the text system. load is lookup with the result reshaped: a miss becomes a
 * successful but empty optional. register_fonts uses only the AssetSource interface, listing names
 * first and then loading each one.
 */
#include "gui/src/assets.hpp"

#include <algorithm>

#include "gui/src/text.hpp"

namespace gui {

std::optional<EmbeddedFile> EmbeddedAssets::lookup(std::string_view path) const {
  std::string key(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  auto it = std::lower_bound(table_.begin(), table_.end(), key,
                             [](const EmbeddedFile& f, const std::string& k) { return f.path < k; });
  // lower_bound stops at the first path not below the key, so a miss usually lands on a neighbour;
  // only the equality test makes it a hit.
  if (it == table_.end() || it->path != key) return std::nullopt;
  return *it;
}

std::expected<std::optional<std::span<const uint8_t>>, std::string> EmbeddedAssets::load(
    std::string_view path) const {
  if (auto f = lookup(path)) return std::optional<std::span<const uint8_t>>(f->data);
  return std::optional<std::span<const uint8_t>>();
}

std::expected<std::vector<std::string>, std::string> EmbeddedAssets::list(std::string_view prefix) const {
  std::vector<std::string> out;
  auto it = std::lower_bound(table_.begin(), table_.end(), prefix,
                             [](const EmbeddedFile& f, std::string_view k) { return f.path < k; });
  // Paths sharing a prefix are adjacent in byte order, so the walk ends at the first mismatch. An
  // empty prefix lists the whole table.
  for (; it != table_.end() && it->path.starts_with(prefix); ++it) out.emplace_back(it->path);
  return out;
}

size_t register_fonts(const AssetSource& src, std::string_view prefix) {
  size_t n = 0;
  auto names = src.list(prefix);
  if (!names) return 0;
  for (const std::string& name : *names) {
    if (!name.ends_with(".ttf") && !name.ends_with(".otf")) continue;
    auto bytes = src.load(name);
    // A failed load and a missing file both skip this name without stopping the rest.
    if (bytes && *bytes && text_system().add_font(**bytes)) ++n;
  }
  return n;
}

}  // namespace gui
