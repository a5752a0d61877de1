/*
 * Finds and creates the data directory, replaces files in it and makes random secrets. A write
 * takes the lock of its temporary path, fills and flushes that file, then renames it over the
 * target. The lock table is shared by the whole process; the other functions keep no state. System
 * failures come back as error codes, except that a missing random source aborts.
 */
#include "zuna-base/src/persist.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace zuna::persist {
namespace fs = std::filesystem;

namespace {

// Call it straight after the failed call, since a later one such as unlink may overwrite errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// One lock per temporary path, alive only while someone writes through it.
class PathLocks {
  struct Entry {
    std::mutex mu;
    // Counts the holder and the waiters, so an entry is not erased while another thread still
    // waits on its mutex.
    unsigned users = 0;
  };

 public:
  class Guard {
   public:
    Guard(PathLocks& owner, std::map<std::string, Entry>::iterator it)
        : owner_(owner), it_(it) {
      // Taken after acquire has dropped mu_, so waiting for one path does not hold up writers of
      // others.
      it_->second.mu.lock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      // Unlock comes first because release may erase the entry and its mutex with it.
      it_->second.mu.unlock();
      owner_.release(it_);
    }

   private:
    PathLocks& owner_;
    std::map<std::string, Entry>::iterator it_;
  };

  Guard acquire(const std::string& key) {
    std::map<std::string, Entry>::iterator it;
    {
      std::lock_guard l(mu_);
      it = entries_.try_emplace(key).first;
      ++it->second.users;
    }
    return Guard(*this, it);
  }

 private:
  void release(std::map<std::string, Entry>::iterator it) {
    std::lock_guard l(mu_);
    if (--it->second.users == 0) entries_.erase(it);
  }

  std::mutex mu_;
  std::map<std::string, Entry> entries_;  // map nodes never move, so iterators stay valid
};

PathLocks& path_locks() {
  static auto* locks = new PathLocks();  // never destroyed: writes may run during exit
  return *locks;
}

// Makes different spellings of one path share a lock: "x/../prefs.tmp" and "prefs.tmp" give the
// same key. Symbolic links are not resolved.
std::string lock_key(const fs::path& tmp) {
  std::error_code ec;
  fs::path abs = fs::absolute(tmp, ec);
  return (ec ? tmp : abs).lexically_normal().string();
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    // A write may be partial: if 4 of 10 bytes are taken, the loop goes on with the other 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

}  // namespace

fs::path data_dir() {
  if (const char* d = std::getenv("ZUNA_DATA_DIR")) return fs::path(d);
  const char* home = std::getenv("HOME");
  fs::path root;
  if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
    root = xdg;
  } else {
    root = fs::path(home ? home : ".") / ".local/share";
  }
  return root / "tavro-zuna";
}

fs::path tmp_sibling(const fs::path& target) {
  fs::path tmp = target;
  if (target.extension() == ".tmp") return tmp += ".tmp";
  return tmp.replace_extension("tmp");
}

std::expected<void, std::error_code> write_atomic(const fs::path& target, std::string_view bytes) {
  const fs::path tmp = tmp_sibling(target);
  auto guard = path_locks().acquire(lock_key(tmp));

  ::unlink(tmp.c_str());  // a leftover of an earlier crash
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(last_error());

  std::error_code ec = write_all(fd, bytes);
  // A close error counts only when writing succeeded, so the first failure is the one reported.
  if (::close(fd) != 0 && !ec) ec = last_error();
  if (!ec && ::rename(tmp.c_str(), target.c_str()) != 0) ec = last_error();
  if (ec) {
    ::unlink(tmp.c_str());
    return std::unexpected(ec);
  }
  return {};
}

std::error_code ensure_data_dir(const fs::path& dir) {
  if (dir.empty()) return {};  // the working directory
  fs::path built;
  for (const auto& part : dir.lexically_normal()) {
    built /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return last_error();
  }
  std::error_code ec;
  // EEXIST also comes back for a regular file, so the finished path is checked here.
  if (!fs::is_directory(dir, ec)) return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::string new_secret() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    size_t got = 0;
    while (got < sizeof bytes) {
      ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        std::abort();  // no cryptographic source at all: never hand out a guessable secret
      }
      // getrandom may return fewer bytes than asked, so the next call fills the rest.
      got += static_cast<size_t>(n);
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(sizeof bytes * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xf]);
  }
  return out;
}

}  // namespace zuna::persist
