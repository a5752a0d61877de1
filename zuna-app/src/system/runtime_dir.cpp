/*
 * Finds the shared runtime directory from the environment and deletes its zuna.json only under an
 * ownership check: a file that cannot be opened, is not a JSON object or carries another pid stays
 * where it is. Both functions keep no state and report failure through their return value.
 */
#include "zuna-app/src/system/runtime_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "zuna-base/src/json/text.hpp"

namespace zuna::sistema {

std::optional<std::filesystem::path> runtime_dir() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    const char* v = std::getenv(name);
    // A relative or empty home would put the file under whatever folder we started in.
    if (v && *v == '/') return std::filesystem::path(v) / ".tavro" / "runtime";
  }
  return std::nullopt;
}

bool remove_runtime_file(const std::filesystem::path& dir, pid_t pid) {
  const auto path = dir / "zuna.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str());
  if (!parsed || !parsed->is_object()) return false;
  const auto* v = parsed->as_object().if_contains("pid");
  if (!v) return false;
  // Minus one stands for a pid that is not an integer or exceeds INT64_MAX; the sign check below
  // turns it down.
  int64_t named = -1;
  if (v->is_int64()) named = v->as_int64();
  else if (v->is_uint64() && v->as_uint64() <= uint64_t(INT64_MAX)) named = int64_t(v->as_uint64());
  if (named < 0 || named != int64_t(pid)) return false;
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

}  // namespace zuna::sistema
