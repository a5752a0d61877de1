// What's new: once after an update, the newest built-in note the user has not seen. The last
// version seen is "novidades.txt" in the data directory; a user with "prefs.json" but no such
// file comes from a program older than the notes and gets them, a new user gets none.
//
// Thread contract: UI thread; the answer is computed once per run and kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::novidades {

struct Note {
  std::string_view version;
  std::vector<std::string_view> pt;
  std::vector<std::string_view> en;
};
// Newest first.
const std::vector<Note>& notes();
const Note* note(std::string_view version);

using Version = std::vector<uint32_t>;
// Never fails: a part that is empty, not a decimal number (an optional "+" first) or above
// 2^32 - 1 reads as 0.
Version parse_version(std::string_view text);
// a < parse(t) <= b.
bool version_in_range(const Version& a, const Version& b, std::string_view t);

// The version text of the note to show, or none. Reads the data directory once per run.
std::optional<std::string> check_whats_new();
// Records the running version as seen.
void mark_seen();
// The card was acknowledged: no note for the rest of the run.
void acknowledge();
// Drops the kept answer so the next check reads the data directory again (tests).
void forget_answer();

// The decision over a given folder, without the memo (tests; `check_whats_new` uses it).
std::optional<std::string> decide(const std::filesystem::path& data_dir, std::string_view running);
void mark_seen_in(const std::filesystem::path& data_dir, std::string_view running);

}  // namespace zuna::novidades
