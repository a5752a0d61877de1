// The process entry: version flag, start request, the lock's start states and the hand-over.
// A lock held through a second descriptor of app.lock stands in for a running instance.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>
#include <ctime>

#include "zuna-app/src/entry.hpp"
#include "zuna-app/tests/loopback.hpp"

namespace zuna::entry {
namespace {

namespace fs = std::filesystem;

struct Dir {
  fs::path path;
  Dir() {
    char tmpl[] = "/tmp/zuna-entry-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~Dir() { fs::remove_all(path); }
  std::string read(const char* name) const {
    std::ifstream in(path / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

struct Env {
  const char* name;
  std::optional<std::string> old;
  Env(const char* n, const std::string& v) : name(n) {
    if (const char* o = std::getenv(n)) old = o;
    ::setenv(n, v.c_str(), 1);
  }
  ~Env() { old ? (void)::setenv(name, old->c_str(), 1) : (void)::unsetenv(name); }
};

// A fake running instance: holds the lock and listens, recording the first line.
struct Running {
  int lock_fd = -1, listen_fd = -1;
  uint16_t port = 0;
  std::string content = "4242";
  // Unwritten, the lock file stays empty until `write_lock`, as between the holder's lock and write.
  explicit Running(const fs::path& dir, bool with_listener = true, bool written = true) {
    lock_fd = ::open((dir / "app.lock").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(::flock(lock_fd, LOCK_EX | LOCK_NB), 0);
    if (with_listener) {
      listen_fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof a;
      ::bind(listen_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      ::listen(listen_fd, 4);
      ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&a), &len);
      port = ntohs(a.sin_port);
      content += " " + std::to_string(port) + " TOKEN";
    }
    if (written) write_lock(content);
  }
  void write_lock(std::string_view text) {
    (void)!::ftruncate(lock_fd, 0);
    (void)!::pwrite(lock_fd, text.data(), text.size(), 0);
  }
  // Reads one line and answers it with `reply` (nothing when empty), then closes, with a reset
  // when told; empty when nobody connects within 3 s.
  std::string accept_line(std::string_view reply = "{\"ok\":true}\n", bool reset = false) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1) return {};
    int c = ::accept(listen_fd, nullptr, nullptr);
    std::string line;
    char buf[128];
    ssize_t n;
    while (line.find('\n') == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0) line.append(buf, size_t(n));
    if (!reply.empty()) (void)!::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    if (reset) {
      const linger hard{1, 0};
      ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(c);
    return line;
  }
  ~Running() {
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
  }
};

TEST(Entry, VersionAnywhereAnswersAndTouchesNothing) {
  Dir d;
  Env data("ZUNA_DATA_DIR", (d.path / "data").string());
  std::ostringstream out;
  bool ran = false;
  auto o = run_entry({"tavrozuna://c/x", "--version"}, [&](RunValues) { ran = true; }, out);
  EXPECT_EQ(out.str(), "0.3.20\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.state, StartState::version);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(fs::exists(d.path / "data"));
}

TEST(Entry, FirstParsableArgumentIsTheStartRequest) {
  auto r = first_launch_request({"--hidden", "\xff\xfe", "tavrozuna://c/\xff" "ab", "tavrozuna://c/first",
                                 "tavrozuna://c/second"});
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<launch::Link>(*r).code, "first");
  EXPECT_FALSE(first_launch_request({"\xc3", "--hidden"}));
}

TEST(Entry, TheWinnerTakesTheLockWritesItAndHandsTheRequestOver) {
  Dir d;
  Env data("ZUNA_DATA_DIR", (d.path / "data").string());
  fs::create_directories(d.path / "data");
  {
    std::ofstream(d.path / "data" / "app.lock") << "999 1 oldtokenoldtokenoldtokenoldtoke";
    std::ofstream(d.path / "data" / "open-link") << "x";
    std::ofstream(d.path / "data" / "show.req") << "x";
    ::chmod((d.path / "data" / "app.lock").c_str(), 0666);
  }
  std::ostringstream out;
  std::optional<LaunchRequest> first;
  std::optional<Handover> handover;
  auto o = run_entry({"tavrozuna://c/abc"}, [&](RunValues v) {
    first = v.requests.try_recv();
    handover = v.handover;
  }, out);
  EXPECT_EQ(o.state, StartState::winner);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<launch::Link>(*first).code, "abc");
  ASSERT_TRUE(handover);
  EXPECT_EQ(handover->token.size(), 32u);
  EXPECT_EQ(handover->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string lock = d.read("data/app.lock");
  EXPECT_EQ(lock, std::to_string(::getpid()) + " " + std::to_string(handover->port) + " " + handover->token);
  struct stat st;
  ::stat((d.path / "data" / "app.lock").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(d.path / "data" / "open-link"));
  EXPECT_FALSE(fs::exists(d.path / "data" / "show.req"));
}

TEST(Entry, TheDataDirectoryIsCreatedPrivate) {
  Dir d;
  Env data("ZUNA_DATA_DIR", (d.path / "a" / "b").string());
  std::ostringstream out;
  run_entry({}, [](RunValues) {}, out);
  struct stat st;
  ASSERT_EQ(::stat((d.path / "a" / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Entry, SecondInstancesHandOverOneLineAndExitZero) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
    std::string reply = "{\"ok\":true}\n";
  };
  const Case cases[] = {
      {"no arguments", {}, "TOKEN show\n"},
      {"web request", {"tavrofanu://u/Ana"}, "TOKEN web u/ana\n"},
      {"link", {"--hidden", "tavrozuna://c/Zz"}, "TOKEN link Zz\n"},
      // A build from before the reply reads the line and closes without a word.
      {"an instance that does not answer", {"tavrozuna://c/Zz"}, "TOKEN link Zz\n", ""},
  };
  for (const auto& c : cases) {
    Dir d;
    Env data("ZUNA_DATA_DIR", d.path.string());
    Running running(d.path);
    std::ofstream(d.path / "open-link") << "x";
    std::string got;
    std::thread server([&] { got = running.accept_line(c.reply); });
    std::ostringstream out;
    bool ran = false;
    const auto start = std::chrono::steady_clock::now();
    auto o = run_entry(c.args, [&](RunValues) { ran = true; }, out);
    server.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(o.state, StartState::second_instance) << c.name;
    EXPECT_EQ(o.status, 0) << c.name;
    EXPECT_FALSE(ran) << c.name;
    EXPECT_EQ(got, c.line) << c.name;
    EXPECT_TRUE(out.str().empty()) << c.name;
    EXPECT_TRUE(fs::exists(d.path / "open-link")) << c.name;  // left to the running one
  }
}

TEST(Entry, ALockWithOnlyAProcessIdEndsTheSecondStartSilently) {
  Dir d;
  Env data("ZUNA_DATA_DIR", d.path.string());
  Running running(d.path, false);
  std::ostringstream out;
  auto o = run_entry({}, [](RunValues) {}, out);
  EXPECT_EQ(o.state, StartState::second_instance);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(hand_over("4242", std::nullopt), HandOver::no_listener);
  // Anything else short of a port and a token is not finished, or not ours to trust.
  for (std::string_view text : {"", " ", "4242 ", "4242\n", "4242 1234", "4242 notaport TOKEN", "4242 70000 TOKEN"})
    EXPECT_EQ(hand_over(text, std::nullopt), HandOver::not_ready) << text;
}

// The lock file is empty or half-written for a moment after the running instance takes the
// lock: the second start reads it again, and a file that is never finished is a failure.
TEST(Entry, ALockFileNotYetWrittenIsReadAgain) {
  for (bool port_only : {false, true}) {
    Dir d;
    Env data("ZUNA_DATA_DIR", d.path.string());
    Running running(d.path, true, false);
    if (port_only) running.write_lock("4242 " + std::to_string(running.port));
    std::string got;
    std::thread server([&] {
      std::this_thread::sleep_for(kHandOverPause / 2);
      running.write_lock(running.content);
      got = running.accept_line();
    });
    std::ostringstream out, err;
    auto o = run_entry({"tavrozuna://c/Zz"}, [](RunValues) {}, out, err);
    server.join();
    EXPECT_EQ(o.status, 0) << port_only;
    EXPECT_EQ(got, "TOKEN link Zz\n") << port_only;
    EXPECT_TRUE(err.str().empty()) << err.str();
  }
  Dir d;
  Env data("ZUNA_DATA_DIR", d.path.string());
  Env language("LANGUAGE", "pt_BR");
  Running running(d.path, true, false);
  std::ostringstream out, err;
  auto o = run_entry({}, [](RunValues) {}, out, err);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(err.str().find("não recebeu o pedido"), std::string::npos) << err.str();
}

// A running instance that answers something other than "ok", resets the connection after
// reading the line, or reads it and says nothing, may have acted on it: the line is not sent
// again, and the second start says it was not delivered. Only a line the running instance
// says it let go unread ("busy") is sent again.
TEST(Entry, OnlyALineRefusedAsBusyIsSentAgain) {
  struct Case {
    std::string_view reply;
    bool reset;
    int lines;
  };
  const std::string busy = std::string(links::kBusy) + "\n";
  for (const Case c : {Case{"{\"ok\":false}\n", false, 1}, Case{"", true, 1}, Case{"{\"ok\":tr", false, 1},
                       Case{busy, false, kHandOverTries}}) {
    const std::string_view reply = c.reply;
    Dir d;
    Env data("ZUNA_DATA_DIR", d.path.string());
    Env language("LANGUAGE", "pt_BR");
    Running running(d.path);
    std::vector<std::string> lines;
    std::atomic<bool> done{false};
    std::thread server([&] {
      // Until the second start has ended, and a little after.
      for (auto quiet = std::chrono::steady_clock::time_point::max(); std::chrono::steady_clock::now() < quiet;) {
        if (done && quiet == std::chrono::steady_clock::time_point::max())
          quiet = std::chrono::steady_clock::now() + kHandOverPause;
        pollfd p{running.listen_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) lines.push_back(running.accept_line(reply, c.reset));
      }
    });
    std::ostringstream out, err;
    bool ran = false;
    auto o = run_entry({"tavrozuna://c/Zz"}, [&](RunValues) { ran = true; }, out, err);
    done = true;
    server.join();
    EXPECT_EQ(o.state, StartState::second_instance);
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(lines, std::vector<std::string>(size_t(c.lines), "TOKEN link Zz\n")) << reply;
    EXPECT_NE(err.str().find("não recebeu o pedido"), std::string::npos) << err.str();
  }
}

// A running instance that reads the line and never answers gets it exactly once, however long
// it keeps the connection and whatever the second start does afterwards.
TEST(Entry, AListenerThatReadsAndNeverRepliesGetsTheLineOnce) {
  Dir d;
  Env data("ZUNA_DATA_DIR", d.path.string());
  Running running(d.path);
  std::atomic<bool> done{false};
  std::vector<std::string> lines;
  std::thread server([&] {
    std::vector<int> held;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end && !(done && held.size() > 0)) {
      pollfd p{running.listen_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int c = ::accept(running.listen_fd, nullptr, nullptr);
      std::string line;
      char buf[128];
      ssize_t n;
      while (line.find('\n') == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0) line.append(buf, size_t(n));
      lines.push_back(line);
      held.push_back(c);
    }
    // Whatever the second start might still send after giving up.
    for (int i = 0; i < 10; ++i) {
      pollfd p{running.listen_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) == 1) {
        held.push_back(::accept(running.listen_fd, nullptr, nullptr));
        lines.push_back("(another connection)");
      }
    }
    for (int c : held) ::close(c);
  });
  std::ostringstream out, err;
  auto o = run_entry({"tavrozuna://c/Zz"}, [](RunValues) {}, out, err);
  done = true;
  server.join();
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(lines, std::vector<std::string>{"TOKEN link Zz\n"});
  EXPECT_FALSE(err.str().empty());
}

// The line of a request not delivered follows the saved language, else the desktop's, as the
// program's own start does; reading the saved choice writes nothing.
TEST(Entry, TheNotDeliveredLineFollowsTheLanguagePreference) {
  struct Case {
    const char* name;
    std::optional<std::string> prefs;  // prefs.json, none for no file
    const char* language;
    bool english;
  };
  const Case cases[] = {
      {"saved English on a Portuguese desktop", R"({"lang":"en"})", "pt_BR", true},
      {"saved Portuguese on an English desktop", R"({"lang":"pt"})", "en_US", false},
      {"no choice saved, a Portuguese desktop", R"({"lang":null})", "pt_BR", false},
      {"no file, an English desktop", std::nullopt, "en_US", true},
      {"an unreadable file, a Portuguese desktop", "{not json", "pt_BR", false},
  };
  for (const auto& c : cases) {
    Dir d;
    Env data("ZUNA_DATA_DIR", d.path.string());
    Env language("LANGUAGE", c.language);
    if (c.prefs) std::ofstream(d.path / "prefs.json") << *c.prefs;
    Running running(d.path, true, false);  // never finished: nothing is written to it
    std::ostringstream out, err;
    auto o = run_entry({}, [](RunValues) {}, out, err);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(err.str(), c.english ? "tavro-zuna: the running instance did not receive the request; try again\n"
                                   : "tavro-zuna: a instância aberta não recebeu o pedido; tente de novo\n")
        << c.name;
    if (c.prefs) {
      EXPECT_EQ(d.read("prefs.json"), *c.prefs) << c.name;
    }
    EXPECT_FALSE(fs::exists(d.path / "prefs.json.bad")) << c.name;
  }
}

// Local programs that connect and say nothing, and connect again when let go, more of them
// than the listener reads at once, neither shut a real hand-over out nor make the second start
// believe it was taken.
TEST(Entry, SilentConnectionsDoNotStarveAHandOver) {
  sockaddr_in at{};
  const int listen_fd = test::listen_on_loopback(at);
  ASSERT_GE(listen_fd, 0);
  const std::string token = "0123456789abcdef0123456789abcdef";
  auto [tx, rx] = launch_request_channel();
  std::thread([token, listen_fd, tx = std::move(tx)] { links::handle_ipc_line(token, listen_fd, tx); }).detach();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread strangers([&] {
    std::vector<int> held;
    while (!stop) {
      std::erase_if(held, [](int c) {
        char b;
        const ssize_t n = ::recv(c, &b, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        ::close(c);
        return true;
      });
      // Not waiting for each handshake: a stranger does not care whether its connect succeeds.
      while (held.size() < links::kIpcPending + 16) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(c, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 && errno != EINPROGRESS) {
          ::close(c);
          break;
        }
        held.push_back(c);
      }
      ++rounds;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int c : held) ::close(c);
  });
  while (rounds < 50) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string lock = "4242 " + std::to_string(ntohs(at.sin_port)) + " " + token;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(hand_over(lock, launch::Link{"abc"}), HandOver::taken);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  stop = true;
  strangers.join();
  auto r = rx.recv_for(std::chrono::seconds(1));
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<launch::Link>(*r).code, "abc");
}

// The listener reads a refused line, or one it cannot deliver, to its end: it must not close
// cleanly, which a second start takes for an instance that does not answer but took the line.
TEST(Entry, ALineTheListenerRefusesOrCannotDeliverIsNotTaken) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  for (bool receiver_gone : {false, true}) {
    sockaddr_in at{};
    const int listen_fd = test::listen_on_loopback(at);
    ASSERT_GE(listen_fd, 0);
    auto [tx, rx] = launch_request_channel();
    if (receiver_gone) rx = {};
    std::thread listener([token, listen_fd, tx = std::move(tx)] { links::handle_ipc_line(token, listen_fd, tx); });
    const std::string port = std::to_string(ntohs(at.sin_port));
    if (!receiver_gone) {
      std::string wrong = token;
      wrong.back() = '0';
      EXPECT_EQ(hand_over("4242 " + port + " " + wrong, launch::Link{"abc"}), HandOver::unanswered);
      // A request the listener's own parser refuses.
      EXPECT_EQ(hand_over("4242 " + port + " " + token, launch::Link{"!!!"}), HandOver::unanswered);
      EXPECT_FALSE(rx.recv_for(std::chrono::milliseconds(100)));
      rx = {};  // lets the listener end at its next line
      (void)hand_over("4242 " + port + " " + token, std::nullopt);
    } else {
      EXPECT_EQ(hand_over("4242 " + port + " " + token, launch::Link{"abc"}), HandOver::unanswered);
    }
    listener.join();
  }
}

// Out of descriptors, the listener's socket stays readable with the connection queued: it
// must neither spin on it nor stop, and takes the line once a descriptor is free again.
TEST(Entry, TheListenerWaitsOutARunOutOfDescriptors) {
  sockaddr_in at{};
  const int listen_fd = test::listen_on_loopback(at);
  ASSERT_GE(listen_fd, 0);
  const std::string token = "0123456789abcdef0123456789abcdef";
  auto [tx, rx] = launch_request_channel();
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const std::string line = links::handover_line(token, launch::Link{"abc"});
  ASSERT_EQ(::send(client, line.data(), line.size(), MSG_NOSIGNAL), ssize_t(line.size()));
  // The listener's thread starts before the descriptors run out and waits for them to: the
  // sanitizers' runtime needs a descriptor to check a thread's first virtual call.
  std::promise<void> taken;
  std::shared_future<void> all_taken = taken.get_future().share();
  std::thread listener([token, listen_fd, tx = std::move(tx), all_taken] {
    all_taken.wait();
    links::handle_ipc_line(token, listen_fd, tx);
  });
  // Every descriptor this process may open taken, under a lowered limit.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  int highest = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) highest = std::max(highest, std::stoi(e.path().filename()));
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, rlim_t(highest) + 32);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  taken.set_value();
  clockid_t cpu{};
  ASSERT_EQ(::pthread_getcpuclockid(listener.native_handle(), &cpu), 0);
  auto cpu_now = [&] {
    timespec t{};
    ::clock_gettime(cpu, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  const auto cpu_before = cpu_now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto spent = cpu_now() - cpu_before;
  EXPECT_FALSE(rx.try_recv());
  for (int fd : fillers) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_LT(spent, std::chrono::milliseconds(50)) << "the listener spun on its socket";
  auto r = rx.recv_for(std::chrono::seconds(2));
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<launch::Link>(*r).code, "abc");
  char reply[64] = {};
  pollfd p{client, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_EQ(std::string(reply, size_t(std::max<ssize_t>(::recv(client, reply, sizeof reply, 0), 0))),
            std::string(links::kHandedOver) + "\n");
  ::close(client);
  rx = {};  // the listener ends at its next line
  (void)hand_over("4242 " + std::to_string(ntohs(at.sin_port)) + " " + token, std::nullopt);
  listener.join();
}

TEST(Entry, AnUnopenableLockRunsUnlocked) {
  Dir d;
  fs::create_directories(d.path / "data" / "app.lock");  // a folder: opening it fails
  Env data("ZUNA_DATA_DIR", (d.path / "data").string());
  std::ostringstream out;
  bool ran = false;
  std::optional<Handover> handover;
  auto o = run_entry({}, [&](RunValues v) {
    ran = true;
    handover = v.handover;
  }, out);
  EXPECT_EQ(o.state, StartState::unlocked);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(handover);
}

}  // namespace
}  // namespace zuna::entry
