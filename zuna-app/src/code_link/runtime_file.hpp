// The editor bridge's runtime file `zuna.json`: how the companion editor finds this instance
// (listener port, hand-over token) and which account is signed in. Written by the state pump
// only when the signed-in account changes, through a 0600 temporary file renamed over the old
// one, so a reader sees either the old or the new file, whole.
//
// Thread contract: UI thread (a few small file calls, only on a change).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {
class Store;
struct Bridge;
}  // namespace zuna

namespace zuna::code_link {

inline constexpr std::string_view kVersion = "0.3.20";

// The signed-in account's non-empty sub; none otherwise.
std::optional<std::string> current_sub(const Store& s);

std::string runtime_file_text(pid_t pid, uint16_t port, std::string_view key, const std::optional<std::string>& sub);

// Writes `text` as <dir>/zuna.json (folder made first); false on any failure.
bool write_runtime_file(const std::filesystem::path& dir, std::string_view text);

// The pump's step: rewrites the file when the sub differs from the last one written; true when
// it wrote.
bool runtime_file_step(Bridge& bridge, const Store& s, const std::optional<std::filesystem::path>& dir);

}  // namespace zuna::code_link
