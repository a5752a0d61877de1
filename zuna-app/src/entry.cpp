#include "zuna-app/src/entry.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <ostream>
#include <sstream>
#include <thread>

#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/start_language.hpp"

namespace zuna::entry {

namespace {

constexpr std::string_view kTarget = "tavro_zuna";
constexpr auto kConnectTimeout = std::chrono::seconds(2);
constexpr auto kShutdownBound = std::chrono::milliseconds(2000);
// The listener answers as soon as it has the line; its own read lasts at most 2 s.
constexpr auto kReplyWait = std::chrono::seconds(3);

std::optional<std::pair<int, uint16_t>> bind_listener() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return std::pair{fd, ntohs(addr.sin_port)};
}

std::string read_fd(int fd) {
  std::string text;
  char buf[512];
  if (::lseek(fd, 0, SEEK_SET) < 0) return text;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

bool connect_with_timeout(int fd, const sockaddr_in& addr) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && errno != EINPROGRESS) return false;
  if (rc != 0) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kConnectTimeout).count())) != 1)
      return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
  }
  (void)::fcntl(fd, F_SETFL, flags);
  return true;
}

}  // namespace

bool version_requested(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "-V" || a == "--version") return true;
  }
  return false;
}

std::optional<LaunchRequest> first_launch_request(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (!links::valid_utf8(a)) continue;
    if (auto r = links::parse_launch_request(a)) return r;
  }
  return std::nullopt;
}

std::string new_token() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // no secure random source: no token may be made up
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

Lock take_lock(const std::filesystem::path& dir) {
  Lock out;
  const auto path = dir / "app.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return out;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      out.state = StartState::second_instance;
      out.lock_fd = fd;
      return out;
    }
    ::close(fd);
    return out;
  }
  out.state = StartState::winner;
  out.lock_fd = fd;
  (void)::fchmod(fd, 0600);
  std::string content = std::to_string(::getpid());
  if (auto listener = bind_listener()) {
    out.listen_fd = listener->first;
    out.handover = Handover{new_token(), listener->second};
    content += " " + std::to_string(out.handover->port) + " " + out.handover->token;
  }
  (void)::ftruncate(fd, 0);
  (void)::lseek(fd, 0, SEEK_SET);
  (void)!::write(fd, content.data(), content.size());
  std::error_code ec;
  std::filesystem::remove(dir / "open-link", ec);
  std::filesystem::remove(dir / "show.req", ec);
  return out;
}

namespace {

// The running instance's answer to a line written whole: one line, read until its line feed or
// the end. An instance that closes cleanly without a word took the line (builds before the "ok"
// reply do that); "busy" means it let the line go unread; a reset, silence or any other answer
// leaves it unknown whether the line was acted on.
HandOver answer_to_line(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
  std::string reply;
  char buf[64];
  while (reply.find('\n') == std::string::npos && reply.size() < 256) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return HandOver::unanswered;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return HandOver::unanswered;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HandOver::unanswered;
    if (n == 0) {
      if (reply.empty()) return HandOver::taken;
      break;
    }
    reply.append(buf, static_cast<size_t>(n));
  }
  const std::string_view line = std::string_view(reply).substr(0, reply.find('\n'));
  if (line == links::kHandedOver) return HandOver::taken;
  return line == links::kBusy ? HandOver::busy : HandOver::unanswered;
}

// The line a second start whose request was not taken leaves on standard error.
std::string_view not_delivered_line(bool english) {
  return english ? "tavro-zuna: the running instance did not receive the request; try again\n"
                 : "tavro-zuna: a instância aberta não recebeu o pedido; tente de novo\n";
}

// Only the process id, as the running instance writes it without a listener. Anything else
// short of a port and a token is a lock file that its holder has not finished writing.
bool just_a_process_id(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

HandOver hand_over(std::string_view lock_text, const std::optional<LaunchRequest>& request) {
  std::istringstream in{std::string(lock_text)};
  std::string pid, port_text, token;
  if (!(in >> pid >> port_text >> token))
    return just_a_process_id(lock_text) ? HandOver::no_listener : HandOver::not_ready;
  uint16_t port = 0;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size()) return HandOver::not_ready;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::unsent;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (!connect_with_timeout(fd, addr)) {
    ::close(fd);
    return HandOver::unsent;
  }
  timeval tv{};
  tv.tv_sec = 2;
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const std::string line = links::handover_line(token, request);
  ssize_t sent = -1;
  do sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  // Part of a line is a line written: the listener judges what arrived once its time is up.
  const HandOver result = sent <= 0                                   ? HandOver::unsent
                          : sent == static_cast<ssize_t>(line.size()) ? answer_to_line(fd)
                                                                      : HandOver::unanswered;
  ::close(fd);
  return result;
}

bool may_resend(HandOver result) {
  return result == HandOver::not_ready || result == HandOver::unsent || result == HandOver::busy;
}

Outcome run_entry(const std::vector<std::string>& args, const RunApp& run, std::ostream& out, std::ostream& err) {
  // 1. The version flag: nothing else happens.
  if (version_requested(args)) {
    out << kVersion << '\n';
    out.flush();
    return {0, StartState::version};
  }
  std::signal(SIGPIPE, SIG_IGN);

  // 2-3. Logging, then the start request.
  log::init();
  std::optional<LaunchRequest> start = first_launch_request(args);

  // 4-7. The data directory, the lock, and the hand-over of a second instance.
  const std::filesystem::path dir = persist::data_dir();
  (void)persist::ensure_data_dir(dir);
  Lock lock = take_lock(dir);
  if (lock.state == StartState::second_instance) {
    HandOver result = HandOver::unanswered;
    for (int attempt = 0; attempt < kHandOverTries; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(kHandOverPause);
      // Read again each time: a running instance that just ended leaves the lock to another, and
      // one that just took it may not have written it yet.
      result = hand_over(read_fd(lock.lock_fd), start);
      if (!may_resend(result)) break;
    }
    ::close(lock.lock_fd);
    if (result == HandOver::taken || result == HandOver::no_listener) return {0, StartState::second_instance};
    log::warn(kTarget, "a instância aberta não respondeu à passagem");
    log::flush();
    err << not_delivered_line(saved_or_system_english(dir));
    err.flush();
    return {1, StartState::second_instance};
  }

  // 8. The runtime. Its workers mostly wait on sockets and timers: four at most are plenty,
  // where one per hardware thread left a dozen idle on a large machine; they start with the
  // tasks (the update check's is the first), not here.
  auto rt = Runtime::create({.workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u)});
  if (!rt) {
    log::error(kTarget, "o runtime não iniciou: {}", rt.error());
    log::flush();
    return {1, lock.state};
  }

  // 11-13. The launch-request channel, the start request first, and the listener thread.
  auto [tx, rx] = launch_request_channel();
  if (start) (void)tx.send(std::move(*start));
  std::optional<Handover> handover = lock.handover;
  if (lock.listen_fd >= 0) {
    try {
      std::thread ipc([token = lock.handover->token, fd = lock.listen_fd, sender = tx] {
        pthread_setname_np(pthread_self(), "zuna-ipc");
        links::handle_ipc_line(token, fd, sender);
      });
      ipc.detach();
    } catch (const std::system_error&) {
      ::close(lock.listen_fd);
      handover.reset();
    }
  }

  // 9-10, 12, 14: the app and its set-up run.
  RunValues values{*rt, std::move(handover), std::move(rx), tx, args};
  run(std::move(values));

  // 15. Teardown; the lock descriptor stays open until the process exits.
  (*rt)->shutdown(kShutdownBound);
  rt->reset();
  tx.reset();
  log::flush();
  return {0, lock.state};
}

}  // namespace zuna::entry
