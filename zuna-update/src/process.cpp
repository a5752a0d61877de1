/*
 * Runs a program with stdin on /dev/null and collects its stdout and stderr through two pipes,
 * with an optional time limit. The pipes and spawn attributes are set up first, then a poll loop
 * drains both pipes until they close or the deadline passes, and finally the child is reaped.
 */
#include "zuna-update/src/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace zuna::update::detail {

// argv needs at least one element, as args[0] is the program. nullopt with ec set means that
// nothing was started; a program that ran and failed gives a result with its exit status.
std::optional<ProcessResult> run_process(const std::vector<std::string>& argv, bool search,
                                         const std::vector<std::string>& extra_env,
                                         std::optional<std::chrono::milliseconds> bound, std::error_code& ec) {
  int out[2], err[2];
  // Close-on-exec keeps the child from inheriting the original pipe ends; the copies made by dup2
  // don't carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ec = {errno, std::system_category()};
    return std::nullopt;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ec = {errno, std::system_category()};
    ::close(out[0]);
    ::close(out[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes the child leader of a new group whose id is its pid, which the kill(-pid) below
  // relies on. Blocked and ignored signals would otherwise be inherited.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);

  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Extra variables replace inherited ones of the same name.
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    std::string_view kv = *e;
    bool replaced = false;
    // The comparison includes the "=", so PATH=/a replaces PATH=/bin but leaves PATHS=x alone.
    for (auto& x : extra_env)
      if (kv.substr(0, kv.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1)) replaced = true;
    if (!replaced) env_store.emplace_back(kv);
  }
  for (auto& x : extra_env) env_store.push_back(x);
  // Pointers are taken only once env_store is complete, because growing it may move the strings.
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = search ? posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data())
                  : posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    // posix_spawn returns the error number instead of setting errno.
    ec = {rc, std::system_category()};
    return std::nullopt;
  }

  ProcessResult r;
  // One deadline for the whole run, so steady output does not extend it.
  auto deadline = bound ? std::optional(std::chrono::steady_clock::now() + *bound) : std::nullopt;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        r.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    int n = ::poll(fds, 2, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read too, since data may still be waiting; only a read of 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  // A script that hangs (or left a child holding the pipes) must not keep us alive.
  if (r.timed_out) ::kill(-pid, SIGKILL);
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  // -1 stands for an end by signal, including the kill after a time-out, which timed_out tells
  // apart.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace zuna::update::detail
