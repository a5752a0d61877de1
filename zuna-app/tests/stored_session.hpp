// The demo's stored session alone in a program fixture's data folder: a refresh token the start
// checks with the server, written before `start` as the program keeps it (owner-only).
#pragma once

#include <filesystem>
#include <fstream>

namespace zuna::test {

inline void write_stored_session(const std::filesystem::path& dir) {
  std::ofstream(dir / "ponte.json") << R"({"v":1,"conta":{"refresh_token":"demo-refresh"}})";
  std::filesystem::permissions(dir / "ponte.json",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace zuna::test
