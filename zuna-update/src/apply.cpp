// Applying a staged update on quit, and the relaunch once this process has gone.
#include "zuna-update/src/process.hpp"
#include "zuna-update/src/update.hpp"

#include "zuna-base/src/log.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

// Installs the update that a check left ready and, on request, starts the program again. apply
// takes the ReadyUpdate out of the Updater under ready_mu, then picks a way by install kind: an
// AppImage is replaced by a rename, while a tarball goes through run_verified_install and its
// install.sh. relaunch leaves behind a shell that waits for this pid to vanish, so apply belongs
// just before the process exits. A restart that was asked for happens after a failed install too.
extern char** environ;

namespace zuna::update {

namespace {

constexpr std::string_view kTarget = "zuna_update";

// The shell's own kill builtin: /bin/kill is not always installed, and without it the new
// program would start at once and meet the dying one's single-instance lock.
constexpr const char* kScript =
    "pid=\"$1\"; shift; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done; exec \"$@\"";

std::string sys(int e) { return std::error_code(e, std::system_category()).message(); }

// Works on a copy beside the target, since rename replaces a file in one step only within one
// filesystem. Other processes see the whole old file or the whole new one, and a running AppImage
// keeps the old inode.
Result<void> swap_appimage(const fs::path& staged, const fs::path& target) {
  if (!target.has_parent_path()) return std::unexpected(Error("sem pasta pai"));
  if (!target.has_filename()) return std::unexpected(Error("sem nome"));
  // For /opt/Zuna.AppImage and pid 4321 this gives /opt/.Zuna.AppImage.new-4321: hidden, and
  // distinct for each running process.
  fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".new-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::copy_file(staged, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(Error("copiando o AppImage novo", ec.message()));
  // Set before the rename, so the target name is not seen without its execute bits.
  fs::permissions(tmp, fs::perms(0755), fs::perm_options::replace, ec);
  if (ec) return std::unexpected(Error(ec.message()));
  // The data must reach the disk before the rename; otherwise a crash could leave the target name
  // on an incomplete file.
  int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    if (fd >= 0) ::close(fd);
    return std::unexpected(Error(sys(e)));
  }
  ::close(fd);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    fs::remove(tmp, ec);
    return std::unexpected(Error("trocando o AppImage", sys(e)));
  }
  return {};
}

Result<void> run_install_script(const Updater& u, const fs::path& staged, const fs::path& root) {
  // install.sh gets the parent of root as its data home, so /home/u/share/app yields
  // /home/u/share. A bare relative name has no parent, and "/" is its own parent; both are
  // refused.
  if (!root.has_parent_path() || root.parent_path() == root) return std::unexpected(Error("raiz sem pai"));
  std::error_code ec;
  auto r = detail::run_process({(staged / "install.sh").string()}, false,
                               {"XDG_DATA_HOME=" + root.parent_path().string()}, u.options.install_timeout, ec);
  if (!r) return std::unexpected(Error(ec.message()));
  if (r->timed_out || r->status != 0) {
    std::string err = r->err;
    while (!err.empty() && std::isspace(static_cast<unsigned char>(err.back()))) err.pop_back();
    size_t i = 0;
    while (i < err.size() && std::isspace(static_cast<unsigned char>(err[i]))) ++i;
    err = err.substr(i);
    // What the script wrote to stderr wins over the timeout text, as it says more about where it
    // stopped.
    if (r->timed_out && err.empty()) err = "tempo esgotado";
    return std::unexpected(Error("install.sh falhou: " + err));
  }
  return {};
}

// The stage on disk may have changed since it was checked: the kept archive is checked against
// its signed digest once more and unpacked afresh, and only that tree's install.sh runs.
Result<void> run_verified_install(const Updater& u, const ReadyUpdate& ready, const fs::path& root) {
  // download fills both fields for tarballs alone.
  if (ready.archive.empty() || ready.sha256.empty()) return std::unexpected(Error("pacote verificado ausente"));
  auto same = file_digest_ok(ready.archive, ready.sha256);
  if (!same) return std::unexpected(same.error().context("conferindo o pacote guardado"));
  if (!*same) return std::unexpected(Error("o pacote guardado não confere com o manifesto"));
  // ready.path is not used here: install_tarball wipes pkg and returns the path of the new tree.
  auto fresh = install_tarball(ready.archive.parent_path(), ready.archive);
  if (!fresh) return std::unexpected(fresh.error());
  return run_install_script(u, *fresh, root);
}

}  // namespace

bool relaunch(const std::string& program, const std::vector<std::string>& args, const std::string& shell) {
  // After -c and the script, "zuna-relaunch" becomes $0 and the pid $1; shift drops the pid, and
  // "$@" is then the program with its arguments. Passing them as separate words keeps spaces and
  // quotes intact.
  std::vector<std::string> argv{shell, "-c", kScript, "zuna-relaunch", std::to_string(::getpid()), program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  // These pointers go into the strings of argv, which must not change or go away before the spawn.
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own keeps the waiting shell clear of signals sent to this process's group, such
  // as Ctrl-C. The signal mask is inherited across exec, so it is emptied.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  pid_t pid = 0;
  // posix_spawn returns the error number itself. Zero means that the shell was launched, not that
  // the new program runs.
  int rc = posix_spawn(&pid, shell.c_str(), &fa, &attr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    log::error_fields(kTarget, "não abriu o relançador", {{"error", sys(rc)}});
    return false;
  }
  return true;
}

Result<Applied> apply(Updater& u) {
  bool restart = u.restart_requested.load();
  std::vector<std::string> args;
  if (u.restart_hidden.load()) args.push_back("--hidden");
  std::optional<ReadyUpdate> ready;
  {
    std::lock_guard l(u.ready_mu);
    // Taken out whatever happens next, so a second call finds nothing. The lock is not held during
    // the slow install.
    ready = std::exchange(u.ready, std::nullopt);
  }
  if (!ready) return Applied::Nothing;

  std::optional<std::string> again;  // what to start afterwards, either way
  // This error stands unless one of the two branches below replaces it.
  Result<void> done = std::unexpected(Error("instalação sem atualização própria"));
  if (auto a = u.install.as<InstallKind::AppImage>()) {
    again = a->path.string();
    done = swap_appimage(ready->path, a->path);
  } else if (auto t = u.install.as<InstallKind::Tarball>()) {
    again = (t->root / "current" / "tavro-zuna").string();
    done = run_verified_install(u, *ready, t->root);
  }

  if (!done) {
    log::error_fields(kTarget, "atualização não aplicada", {{"error", done.error().full()}});
    if (restart && again) relaunch(*again, args, u.options.shell);
    return std::unexpected(done.error());
  }
  log::info_fields(kTarget, "atualização aplicada", {{"version", ready->version}});
  if (restart && again) relaunch(*again, args, u.options.shell);
  // Reached on success alone; after a failure the stage stays, and a later download may reuse it.
  if (u.cache_dir) {
    std::error_code ec;
    fs::remove_all(*u.cache_dir / ready->version, ec);
  }
  return Applied::Applied;
}

}  // namespace zuna::update
