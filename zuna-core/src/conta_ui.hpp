// The account area's one-time marks (`Marks`), conta-ui.json in the data directory: compact,
// written whole with a plain write. Anything unreadable reads as the defaults.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zuna {

struct Marks {
  bool protected_seen = false;
  int64_t verify_prompt_at = 0;  // ms since the epoch; 0 or less: not yet
  std::string update_told;
  std::string ready_told;

  bool operator==(const Marks&) const = default;
  static const json::Spec<Marks>& json_spec();
  std::string to_json() const;
  static Marks load(const std::filesystem::path& data_dir);
  static void save(const std::filesystem::path& data_dir, const Marks& marks);
};

}  // namespace zuna
