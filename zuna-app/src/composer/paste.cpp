/*
 * Turns what the clipboard holds into composer attachments, writing a picture to a file in a
 * per-user folder first. The paste handler walks the clipboard entries on the UI thread: a file
 * list is attached at once, while a picture goes to a background job whose finishing step attaches
 * the path through a weak handle. The writer creates the file relative to an open folder
 * descriptor, so the checks made on that descriptor hold for the folder the file lands in.
 */
#include "zuna-app/src/composer/paste.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "gui/src/app.hpp"
#include "gui/src/clipboard.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::composer {

namespace fs = std::filesystem;

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the folder without following a link and checks it is ours and private.
int open_private_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // Checked on the open descriptor rather than the path, so replacing the path cannot change what
  // is checked. A folder of ours with mode 0755 is narrowed to 0700 and used; a folder of another
  // user fails at the owner test before fchmod is tried.
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Loops because write may take fewer bytes than asked. A result of 0 counts as a failure, so the
// loop cannot spin without progress; empty input succeeds without a write.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

std::string_view picture_extension(std::string_view mime) {
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"image/png", "png"},
      {"image/jpeg", "jpg"},
      {"image/jpg", "jpg"},
      {"image/webp", "webp"},
      {"image/gif", "gif"},
      {"image/svg+xml", "svg"},
      {"image/bmp", "bmp"},
      {"image/x-bmp", "bmp"},
      {"image/tiff", "tiff"},
      {"image/x-icon", "ico"},
      {"image/vnd.microsoft.icon", "ico"},
      {"image/x-portable-anymap", "pnm"},
      {"image/x-portable-bitmap", "pnm"},
      {"image/x-portable-graymap", "pnm"},
      {"image/x-portable-pixmap", "pnm"},
  };
  for (const auto& [m, ext] : kTable)
    if (m == mime) return ext;
  return {};
}

std::optional<fs::path> paste_folder() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
  const fs::path dir = base / ("tavro-zuna-paste-" + std::to_string(::geteuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  Fd d{open_private_dir(dir)};
  if (d.fd < 0) return std::nullopt;
  return dir;
}

std::optional<fs::path> write_pasted_picture(std::string_view bytes, std::string_view mime, int64_t ms) {
  const std::string_view ext = picture_extension(mime);
  if (ext.empty()) return std::nullopt;
  const auto dir = paste_folder();
  if (!dir) return std::nullopt;
  Fd d{open_private_dir(*dir)};
  if (d.fd < 0) return std::nullopt;
  // With ms 5 and "png" the names tried are image-5.png, image-5-1.png and so on to
  // image-5-999.png; a taken name moves on, another error ends the search.
  for (int n = 0; n < 1000; ++n) {
    std::string name = "image-" + std::to_string(ms);
    if (n > 0) name += "-" + std::to_string(n);
    name += ".";
    name += ext;
    Fd f{::openat(d.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (f.fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    if (!write_all(f.fd, bytes)) {
      ::unlinkat(d.fd, name.c_str(), 0);
      return std::nullopt;
    }
    return *dir / name;
  }
  return std::nullopt;
}

bool Composer::on_paste(gui::Window& w, gui::Context<Composer>& cx) {
  gui::App& app = cx.app();
  const auto entries = gui::read_clipboard_entries();
  for (const auto& e : entries) {
    switch (e.kind) {
      case gui::ClipboardEntry::Kind::Text:
        continue;
      case gui::ClipboardEntry::Kind::Files: {
        if (e.paths.empty()) continue;
        add_files(std::vector<fs::path>(e.paths.begin(), e.paths.end()), &w, cx);
        return true;
      }
      case gui::ClipboardEntry::Kind::Image: {
        // An unknown picture type is passed over, so a later entry can still be taken.
        if (picture_extension(e.mime).empty()) continue;
        const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        // Carries the result from the job to the finishing step; both closures own it.
        auto written = std::make_shared<std::optional<fs::path>>();
        auto work = [written, bytes = e.bytes, mime = e.mime, ms] { *written = write_pasted_picture(bytes, mime, ms); };
        auto done = [written, weak = cx.weak_entity()](gui::App& a) {
          if (!*written) {
            log::warn("tavro_zuna", "a imagem colada não foi gravada");
            return;
          }
          weak.update(a, [&](Composer& c, gui::Context<Composer>& ccx) { c.add_files({**written}, nullptr, ccx); });
        };
        // The paste counts as handled before the write ends, so a failed write is logged and no
        // text is pasted instead.
        app.background(std::move(work), std::move(done));
        return true;  // only the first picture of a paste is taken
      }
    }
  }
  return false;
}

}  // namespace zuna::composer
