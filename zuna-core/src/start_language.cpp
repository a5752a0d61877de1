#include "zuna-core/src/start_language.hpp"

#include "zuna-core/src/file_util.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/texts/locale.hpp"

namespace zuna {

namespace {
// Far past any real preferences file (a read mark per channel): a larger one is no choice.
constexpr size_t kPrefsReadMax = 16 << 20;
}  // namespace

bool starts_in_english(std::optional<Lang> saved, const std::function<bool()>& system_prefers_english) {
  if (saved) return *saved == Lang::en;
  return system_prefers_english ? system_prefers_english() : locale::system_prefers_english();
}

bool saved_or_system_english(const std::filesystem::path& data_dir) {
  std::optional<Lang> saved;
  const auto path = data_dir / "prefs.json";
  if (files::can_examine(path)) {
    if (auto text = files::read_regular(path, kPrefsReadMax))
      if (auto prefs = Prefs::deserialize(*text)) saved = prefs->lang;
  } else if (auto bridged = ponte::read_prefs(data_dir)) {
    saved = bridged->lang;
  }
  return starts_in_english(saved);
}

}  // namespace zuna
