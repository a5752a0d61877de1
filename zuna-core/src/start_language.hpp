// The language the program starts in: the one saved in the preferences, else the desktop's.
// The store takes it at its start; a second start, which builds no store, says in it on
// standard error that its request was not delivered.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "zuna-core/src/prefs.hpp"

namespace zuna {

// `saved` when there is a choice, else `system_prefers_english` (the desktop's locale rule,
// `locale::system_prefers_english`, when empty).
bool starts_in_english(std::optional<Lang> saved, const std::function<bool()>& system_prefers_english = {});

// The same rule on the preferences saved in `data_dir` (prefs.json, else the earlier app's
// bridge file), read without writing anything: an unreadable file counts as no choice, and is
// left for the running program to deal with.
bool saved_or_system_english(const std::filesystem::path& data_dir);

}  // namespace zuna
