/*
 * Answers every asset request from one index over the embedded table, both for direct callers and
 * through the `gui::AssetSource` interface.
 */
#include "zuna-app/src/assets/assets.hpp"

std::span<const gui::EmbeddedFile> zuna_embedded_table();

namespace zuna::assets {
namespace {
// Built at the first call, which C++ makes thread-safe, so it does not depend on the order of
// static initialisation.
const gui::EmbeddedAssets& embedded() {
  static const gui::EmbeddedAssets a(zuna_embedded_table());
  return a;
}
}  // namespace

std::span<const EmbeddedFile> table() { return embedded().table(); }

std::optional<EmbeddedFile> lookup(std::string_view path) { return embedded().lookup(path); }

std::expected<std::optional<std::span<const uint8_t>>, std::string> Assets::load(std::string_view path) const {
  return embedded().load(path);
}

std::expected<std::vector<std::string>, std::string> Assets::list(std::string_view prefix) const {
  return embedded().list(prefix);
}

std::shared_ptr<gui::AssetSource> source() { return std::make_shared<Assets>(); }

}  // namespace zuna::assets
