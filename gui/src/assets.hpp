// Asset sources: where elements get files by path (icons, fonts, pictures). The embedded
// source serves a table generated at build time (gui_embed_assets in gui/CMakeLists.txt): one
// entry per file, sorted by path in byte order, data in the executable's read-only section.
//
// Lookup rules: the only change made to a requested path is backslash to slash; then an exact
// byte comparison (no trimming, no case folding, no leading "/" or "./" removal). A missing
// path is an ordinary empty answer, never an error.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct EmbeddedFile {
  std::string_view path;
  std::span<const uint8_t> data;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual std::expected<std::optional<std::span<const uint8_t>>, std::string> load(std::string_view path) const = 0;
  virtual std::expected<std::vector<std::string>, std::string> list(std::string_view prefix) const = 0;
};

class EmbeddedAssets final : public AssetSource {
 public:
  explicit EmbeddedAssets(std::span<const EmbeddedFile> table) : table_(table) {}
  std::optional<EmbeddedFile> lookup(std::string_view path) const;
  std::expected<std::optional<std::span<const uint8_t>>, std::string> load(std::string_view path) const override;
  std::expected<std::vector<std::string>, std::string> list(std::string_view prefix) const override;
  std::span<const EmbeddedFile> table() const { return table_; }

 private:
  std::span<const EmbeddedFile> table_;
};

// Registers every font file (.ttf, .otf) under `prefix` with the text system; returns how many
// Qt accepted.
size_t register_fonts(const AssetSource& src, std::string_view prefix = "fonts/");

}  // namespace gui
