// The program's embedded files: icons, fonts and every stock picture, built into the
// executable as one table sorted by path (icons and fonts from assets/, pictures drawn at build
// time by tools/artgen). Nothing is read from disk.
//
// Lookup: backslashes become slashes and nothing else changes (no trimming, no "/" or "./"
// removal, no case folding); the path must then match a table path byte for byte. A missing
// path is an ordinary empty answer everywhere, never an error.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "gui/src/assets.hpp"

namespace zuna::assets {

using EmbeddedFile = gui::EmbeddedFile;

// The whole table, in ascending byte order of path.
std::span<const EmbeddedFile> table();
// The entry for `path`; its data refers to the static bytes.
std::optional<EmbeddedFile> lookup(std::string_view path);

// The application's asset source: `load` gives the bytes or nothing, `list(prefix)` every path
// beginning with the prefix in table order. Neither reports an error.
class Assets final : public gui::AssetSource {
 public:
  std::expected<std::optional<std::span<const uint8_t>>, std::string> load(std::string_view path) const override;
  std::expected<std::vector<std::string>, std::string> list(std::string_view prefix) const override;
};

std::shared_ptr<gui::AssetSource> source();

}  // namespace zuna::assets
