// The runtime directory shared with the companion editor: HOME (else USERPROFILE) joined with
// ".tavro/runtime"; none when neither is an absolute path. `zuna.json` there names this
// instance; the quit handler removes it only when it names this process.
//
// Thread contract: any thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace zuna::sistema {

std::optional<std::filesystem::path> runtime_dir();
// Removes <dir>/zuna.json when its "pid" is the integer `pid`; true when it went.
bool remove_runtime_file(const std::filesystem::path& dir, pid_t pid);

}  // namespace zuna::sistema
