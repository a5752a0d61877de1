/*
 * Publishes the bridge's port, key and signed-in account as zuna.json. runtime_file_step()
 * compares current_sub() with the sub kept in Bridge and, when they differ, builds the JSON and
 * writes it. last_sub changes after a successful write, so a failed one is tried again at the next
 * step.
 */
#include "zuna-app/src/code_link/runtime_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "zuna-app/src/setup.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::code_link {

std::optional<std::string> current_sub(const Store& s) {
  if (s.account.session_state != account::SessionState::signed_in) return std::nullopt;
  const auto* obj = s.account.account_value.if_object();
  if (!obj) return std::nullopt;
  const auto* sub = obj->if_contains("sub");
  if (!sub || !sub->is_string() || sub->as_string().empty()) return std::nullopt;
  return std::string(sub->as_string());
}

std::string runtime_file_text(pid_t pid, uint16_t port, std::string_view key, const std::optional<std::string>& sub) {
  boost::json::object o;
  o["v"] = 1;
  o["app"] = "tavro-zuna";
  o["pid"] = int64_t(pid);
  o["port"] = port;
  o["key"] = key;
  o["version"] = kVersion;
  // Signed out is written as an explicit null, so a reader finds the "sub" key either way.
  if (sub) o["sub"] = *sub;
  else o["sub"] = nullptr;
  o["caps"] = boost::json::array{"activity", "share"};
  return json::to_compact(boost::json::value(std::move(o)));
}

bool write_runtime_file(const std::filesystem::path& dir, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  const std::filesystem::path tmp = dir / "zuna.json.tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file left by another user's run keeps its mode on O_TRUNC: the token must not be readable.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  // write() may take fewer bytes than offered: `done` moves on by what was taken, and an
  // interrupted call is repeated.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // close() can report a late write error. After any failure the rename is skipped and the
  // previous zuna.json stays.
  if (::close(fd) != 0) ok = false;
  return ok && std::rename(tmp.c_str(), (dir / "zuna.json").c_str()) == 0;
}

bool runtime_file_step(Bridge& bridge, const Store& s, const std::optional<std::filesystem::path>& dir) {
  std::optional<std::string> sub = current_sub(s);
  // An empty last_sub leads to a write even with nobody signed in.
  if (bridge.last_sub && *bridge.last_sub == sub) return false;
  if (!dir) return false;
  if (!write_runtime_file(*dir, runtime_file_text(::getpid(), bridge.port, bridge.key, sub))) return false;
  bridge.last_sub = std::move(sub);
  return true;
}

}  // namespace zuna::code_link
