// The program itself, driven over pipes under an Xvfb the test starts, with an xcb window as
// the app's window and pages served by the loopback backend.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/fake-backend/src/fake_backend.hpp"

namespace zuna::webview {
namespace {

using namespace std::chrono_literals;

// One Xvfb for the whole suite.
class Display {
 public:
  // Built on the first call and destroyed at process exit, so a run whose tests never ask for a
  // display starts no server.
  static Display& get() {
    static Display d;
    return d;
  }
  const std::string& name() const { return name_; }
  // False when the pipe could not be made or no number arrived. name() is then empty, so tests ask
  // this first and skip.
  bool ok() const { return ok_; }

 private:
  // Xvfb picks a free display itself and tells its number, so parallel suites never share one.
  Display() {
    // Carries one line from the child: the display number. The write end has no close-on-exec
    // flag, so it survives the exec and its descriptor number can be given as an argument.
    int fds[2];
    if (::pipe(fds) != 0) return;
    // If the fork fails, pid_ stays -1: the parent branch reads end of file at once, ok_ stays
    // false and the destructor sends no signal.
    pid_ = ::fork();
    // A process group of its own keeps a terminal's Ctrl-C for the tests from reaching the server
    // directly.
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::close(fds[0]);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // The ten seconds apply to each byte, not to the whole number. A failed exec ends the loop
    // early: the child exits, the last write end closes and read returns 0.
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) {
      // The bytes "99\n" become the name ":99", the form both DISPLAY and xcb_connect take.
      name_ = ":" + number;
      ok_ = true;
    }
  }
  ~Display() {
    // The guard matters because kill with pid -1 would signal every process the user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string name_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Runs the program as a child and talks to it over its standard streams. It owns the process and
// the three pipe ends; output is gathered in buffers and handed out one line at a time, in the
// order it was written.
class Program {
 public:
  // `sandboxed`: WebKit's sandbox as the program sets it up; otherwise turned off for the test.
  explicit Program(std::optional<std::string> display, bool sandboxed = false, std::optional<std::string> home = {}) {
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      // The child must not keep in[1]: while it held a write end of its own input, closing to_ in
      // the parent could never give it end of input.
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      // Without a name the variable is removed, so a display inherited from the tester's session
      // is not picked up by mistake.
      if (display) {
        ::setenv("DISPLAY", display->c_str(), 1);
      } else {
        ::unsetenv("DISPLAY");
      }
      ::unsetenv("WAYLAND_DISPLAY");
      // Software rendering without compositing, in the test only.
      ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
      // Both branches touch the variable, so a value inherited from the environment cannot decide
      // which mode a test runs in.
      if (sandboxed) {
        ::unsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
      } else {
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
      }
      if (home) ::setenv("HOME", home->c_str(), 1);
      ::setenv("NO_AT_BRIDGE", "1", 1);
      ::execl(WEBVIEW_PROGRAM, WEBVIEW_PROGRAM, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent keeps only its own ends. Writing stays blocking, while the two reading ends
    // become non-blocking, which drain() relies on to stop when a pipe is empty.
    to_ = in[1];
    from_ = out[0];
    err_ = err[0];
    ::fcntl(from_, F_SETFL, O_NONBLOCK);
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~Program() {
    if (to_ >= 0) ::close(to_);
    // Once exited() has reaped the child, its pid may belong to another process, so it must not be
    // signalled again. Otherwise a test that stopped early still leaves no process behind.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(from_);
    ::close(err_);
  }
  pid_t pid() const { return pid_; }
  // The caller supplies the line ending. The write blocks while the pipe is full, so a line larger
  // than the pipe's capacity goes through only as the program reads it.
  void send(const std::string& line) { ASSERT_EQ(::write(to_, line.data(), line.size()), ssize_t(line.size())); }
  void close_input() {
    ::close(to_);
    // Tells the destructor that the descriptor is gone, since its number may have been reused by
    // then.
    to_ = -1;
  }
  void close_output() {
    ::close(from_);
    // With the read end closed, the program's next write fails. The replacement keeps from_ a
    // valid descriptor for line() and the destructor, and reads as end of file.
    from_ = ::open("/dev/null", O_RDONLY);
  }
  // The next output line, or none within the wait.
  std::optional<std::string> line(std::chrono::milliseconds wait = 20s) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // Emptied on each round, so a program that writes much to stderr does not block on a full
      // pipe while the test waits for stdout.
      drain(err_, errors_);
      // Buffered text is looked at before the deadline, so a line already received is returned
      // even with a wait of zero. With "a\nb\n" buffered, this returns "a" and leaves "b\n" for
      // the next call.
      if (auto nl = out_.find('\n'); nl != std::string::npos) {
        std::string l = out_.substr(0, nl);
        out_.erase(0, nl + 1);
        return l;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      // The short poll brings the loop back at least about every 50 ms to look at stderr and the
      // deadline.
      pollfd p{from_, POLLIN, 0};
      ::poll(&p, 1, 50);
      // The exit is asked about only when nothing was read, so output left in the pipe by an ended
      // program is still taken. A last piece without a newline is not returned as a line.
      if (!drain(from_, out_) && exited(0ms)) {
        if (out_.find('\n') == std::string::npos) return std::nullopt;
      }
    }
  }
  std::string errors() {
    // The buffer is not cleared, so each call returns all of stderr since the start.
    drain(err_, errors_);
    return errors_;
  }
  // The exit status once it ended within the wait.
  std::optional<int> exited(std::chrono::milliseconds wait) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (exited_) return status_;
    const auto end = std::chrono::steady_clock::now() + wait;
    // The check comes before the deadline test, so a wait of 0ms still asks once, at the cost of
    // one 20 ms sleep if the program is running.
    do {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        // Death by a signal is told apart in the shell's way: SIGKILL, number 9, gives 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }

 private:
  static bool drain(int fd, std::string& into) {
    char buf[4096];
    bool any = false;
    for (;;) {
      // Zero means end of file and a negative result usually an empty pipe; both end the loop. The
      // caller learns only whether something was added.
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return any;
      into.append(buf, static_cast<size_t>(n));
      any = true;
    }
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1, err_ = -1;
  // out_ holds what was received but not yet returned by line(); errors_ holds all of stderr.
  std::string out_, errors_;
  bool exited_ = false;
  int status_ = -1;
};

// The app's window: a plain xcb window, mapped.
class Parent {
 public:
  explicit Parent(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    window_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(conn_, window_);
    // xcb buffers requests. Without the flush the program could be given the id of a window the
    // server has not been asked to create yet.
    xcb_flush(conn_);
  }
  // The server destroys a client's windows when its connection closes, so the window needs no call
  // of its own.
  ~Parent() { xcb_disconnect(conn_); }
  uint32_t id() const { return window_; }
  // A snapshot of one child window, with its position relative to the parent window.
  struct Child {
    bool mapped = false;
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
  };
  std::vector<Child> children() {
    std::vector<Child> out;
    // xcb replies are allocated for the caller, who must free them. A reply is null on error, for
    // example when the window went away.
    auto* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window_), nullptr);
    if (!tree) return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      Child c;
      // A child may vanish between the tree query and these requests; it then keeps the defaults,
      // unmapped and of size zero, but still counts as an entry.
      if (auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, kids[i]), nullptr)) {
        // Viewable is stricter than mapped: the ancestors must be mapped too, which is why the
        // constructor maps the parent.
        c.mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
      }
      if (auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, kids[i]), nullptr)) {
        c.x = g->x, c.y = g->y, c.w = g->width, c.h = g->height;
        free(g);
      }
      out.push_back(c);
    }
    free(tree);
    return out;
  }
  // Waits until the children satisfy `ok`.
  template <typename F>
  bool wait_for(F ok, std::chrono::milliseconds wait = 10s) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
      if (ok(children())) return true;
      std::this_thread::sleep_for(50ms);
    }
    // One last look after the deadline, so a change during the final sleep still counts.
    return ok(children());
  }

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t window_ = 0;
};

// Gives each test its own backend, parent window and unsandboxed program on the shared display. A
// skip or failure in SetUp keeps the test body from running.
class WebviewProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Display::get().ok()) GTEST_SKIP() << "no Xvfb";
    parent.emplace(Display::get().name());
    program.emplace(Display::get().name());
    // Takes the ready line off the output, so the first line a test reads answers its own command.
    ASSERT_EQ(program->line(), R"({"ready":true})");
  }
  // The pieces are joined as text: `id` must need no JSON escaping, and `target` and `rect` must
  // already be JSON. The newline that ends the command is included.
  std::string open(const std::string& id, const std::string& target, const std::string& rect = R"("x":0,"y":0,"w":1,"h":1)") {
    return R"({"op":"open","id":")" + id + R"(","parent":)" + std::to_string(parent->id()) + R"(,"target":)" + target +
           "," + rect + "}\n";
  }
  // For "index.html" the url ends in /a/app/v1/index.html and the prefix in /a/app/v1/, with its
  // final slash.
  std::string app_target(const std::string& page) {
    return R"({"kind":"app","url":")" + backend->http_url() + "/a/app/v1/" + page + R"(","prefix":")" +
           backend->http_url() + R"(/a/app/v1/"})";
  }
  void serve(const std::string& page, const std::string& html) {
    fake::HttpReply reply;
    reply.body = html;
    reply.content_type = "text/html";
    // The route must exist before the open command is sent, since the program may ask for the page
    // at once.
    backend->route("GET", "/a/app/v1/" + page, {reply});
  }
  // Members are destroyed in reverse order: the program ends first, then its parent window goes,
  // then the server its pages came from.
  std::unique_ptr<fake::FakeBackend> backend = std::move(*fake::FakeBackend::start());
  std::optional<Parent> parent;
  std::optional<Program> program;
};

// The parent process id of `pid`, from /proc.
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The name in parentheses may itself hold spaces or parentheses, so the last one is sought. From
  // "42 (a) b) S 7" the rest is " S 7", giving state S and parent 7. A process that has ended
  // gives an empty text and no result.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t ppid = 0;
  if (!(rest >> state >> ppid)) return std::nullopt;
  return ppid;
}

// The web content processes started (directly or through a launcher) by `root`.
std::vector<pid_t> web_processes_of(pid_t root) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const pid_t pid = std::stoi(name);
    std::ifstream comm(e.path() / "comm");
    std::string c;
    std::getline(comm, c);
    // The kernel cuts a process name to 15 characters, so WebKitWebProcess appears without its
    // last letter.
    if (!c.starts_with("WebKitWebProces")) continue;
    // Climbs from the process towards pid 1, so launchers in between do not matter. A process that
    // ends during the climb ends it without a match.
    for (std::optional<pid_t> up = parent_of(pid); up && *up > 1; up = parent_of(*up)) {
      if (*up == root) {
        out.push_back(pid);
        break;
      }
    }
  }
  return out;
}

// Whether WebKit's sandbox launcher can make its namespaces on this machine, and if not why.
std::optional<std::string> sandbox_unavailable() {
  if (std::system("command -v bwrap >/dev/null 2>&1") != 0) return "bwrap (bubblewrap) is not installed";
  // Being installed is not enough, because the system may refuse the namespaces. A trial run with
  // all of them unshared settles it.
  if (std::system("bwrap --ro-bind / / --unshare-all --die-with-parent --new-session true >/dev/null 2>&1") != 0)
    return "bwrap cannot create its namespaces here";
  return std::nullopt;
}

// A page of a mini-app runs in a web process that sees none of the user's home: a file there
// does not exist in the process's file system, whatever the page's code makes it do.
TEST(WebviewSandbox, APageCannotReadAFileOfTheHome) {
  if (!Display::get().ok()) GTEST_SKIP() << "no Xvfb";
  if (auto why = sandbox_unavailable()) {
    // With CI set, a missing sandbox is a failure, so the check cannot drop out unnoticed there.
    if (std::getenv("CI")) FAIL() << *why;
    GTEST_SKIP() << *why;
  }
  // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
  // X's.
  char tmpl[] = "/tmp/zuna-webview-home-XXXXXX";
  const std::filesystem::path home = ::mkdtemp(tmpl);
  const std::filesystem::path secret = home / "segredo.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(secret) << "the user's own words";
  auto backend = std::move(*fake::FakeBackend::start());
  fake::HttpReply reply;
  reply.body = "<html><body><script>parent.postMessage({zuna:1,type:'up'},'*');</script></body></html>";
  reply.content_type = "text/html";
  backend->route("GET", "/a/app/v1/index.html", {reply});
  Parent parent(Display::get().name());
  Program program(Display::get().name(), true, home.string());
  ASSERT_EQ(program.line(), R"({"ready":true})") << program.errors();
  const std::string prefix = backend->http_url() + "/a/app/v1/";
  program.send(R"({"op":"open","id":"s","parent":)" + std::to_string(parent.id()) +
               R"(,"target":{"kind":"app","url":")" + prefix + R"(index.html","prefix":")" + prefix +
               R"("},"x":0,"y":0,"w":1,"h":1})" "\n");
  std::vector<std::string> lines;
  for (int i = 0; i < 2; ++i)
    if (auto l = program.line()) lines.push_back(*l);
  // The two events may come in either order; sorting makes the comparison independent of it. A
  // missing line leaves the list short and fails the comparison.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines, (std::vector<std::string>{R"({"id":"s","loaded":true})", R"({"id":"s","sdk":{"type":"up","zuna":1}})"}))
      << program.errors();
  const auto web = web_processes_of(program.pid());
  // With no process found, the loop below would check nothing and pass.
  ASSERT_FALSE(web.empty());
  for (pid_t pid : web) {
    // This link leads into the process's own view of the file system. Paths joined to it must be
    // made relative, because joining an absolute path would replace the left side and look at the
    // test's own files.
    const std::filesystem::path root = "/proc/" + std::to_string(pid) + "/root";
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(root / secret.relative_path(), ec)) << pid;
    // Of the home, the process sees at most WebKit's own folder for its sandbox's sockets.
    for (const auto& e : std::filesystem::directory_iterator(root / home.relative_path(), ec))
      EXPECT_EQ(e.path().filename(), ".cache") << pid;
    // Differing link texts mean differing mount namespaces, so the absent file is not just a
    // matter of timing or of a wrong path.
    EXPECT_NE(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", ec),
              std::filesystem::read_symlink("/proc/self/ns/mnt", ec))
        << pid;
  }
  program.close_input();
  EXPECT_EQ(program.exited(10s), 0);
  std::filesystem::remove_all(home);
}

TEST(WebviewNoDisplay, WritesNotReadyAndExitsOne) {
  Program p(std::nullopt);
  EXPECT_EQ(p.line(), R"({"ready":false})");
  EXPECT_EQ(p.exited(10s), 1);
}

TEST_F(WebviewProgram, BadLinesAndFailedOpens) {
  // None of these lines gets an answer, nor does bounds for an unknown id: the first output read
  // below already belongs to "a".
  program->send("   \n[1]\n{\"op\":\"open\"}\nnot json\n");
  program->send(R"({"op":"bounds","id":"none","visible":true})" "\n");
  program->send(R"({"op":"open","id":"a","target":{"kind":"app","url":"u","prefix":"p"},"parent":0})" "\r\n");
  EXPECT_EQ(program->line(), R"({"failed":"sem janela","id":"a"})");
  // The missing target is answered with the message of a type error, while the id is still
  // reported.
  program->send(R"({"op":"open","id":"b","parent":5})" "\n");
  EXPECT_EQ(program->line(), R"({"failed":"invalid type: expected internally tagged enum Target","id":"b"})");
  // "target" is looked at before "parent".
  program->send(R"({"op":"open","id":"c","target":{"kind":"x"},"parent":-1})" "\n");
  EXPECT_EQ(program->line(), R"({"failed":"unknown variant `x`, expected `app` or `preview`","id":"c"})");
  EXPECT_TRUE(parent->children().empty());
  program->close_input();
  EXPECT_EQ(program->exited(10s), 0);
}

TEST_F(WebviewProgram, AViewLoadsRelaysAndStopsAfterANavigation) {
  serve("index.html",
        "<html><body><script>"
        "window.addEventListener('message',function(e){if(e.data&&e.data.echo){parent.postMessage({zuna:1,type:'echo',"
        "got:e.data.echo},'*');}if(e.data&&e.data.go){location.href='next.html';}});"
        "parent.postMessage({zuna:'1',type:'as text'},'*');"
        "parent.postMessage({zuna:1,type:'hello',b:2,a:1},'*');"
        "</script></body></html>");
  serve("next.html", "<html><body><script>parent.postMessage({zuna:1,type:'after'},'*');</script></body></html>");
  // A post sent before the host page committed is held for it; the frame may not hold the app yet.
  program->send(open("v", app_target("index.html")));
  program->send(R"({"op":"post","id":"v","msg":{"nothing":true}})" "\n");
  std::vector<std::string> lines;
  for (int i = 0; i < 2; ++i)
    if (auto l = program->line()) lines.push_back(*l);
  std::sort(lines.begin(), lines.end());
  // The page sent b before a, yet the keys come back sorted. The message with zuna as the text '1'
  // is absent: only the number 1 is relayed.
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"id":"v","loaded":true})",
                                             R"({"id":"v","sdk":{"a":1,"b":2,"type":"hello","zuna":1}})"}))
      << program->errors();
  // Once loaded, a post reaches the app, whose answer comes back.
  program->send(R"({"op":"post","id":"v","msg":{"echo":"hi"}})" "\n");
  EXPECT_EQ(program->line(), R"({"id":"v","sdk":{"got":"hi","type":"echo","zuna":1}})");
  // Hidden until a visible "bounds", then at the rectangle.
  ASSERT_TRUE(parent->wait_for([](const auto& c) { return c.size() == 1 && !c[0].mapped; }));
  program->send(R"({"op":"bounds","id":"v","visible":true,"x":10,"y":20,"w":300,"h":200})" "\n");
  EXPECT_TRUE(parent->wait_for([](const auto& c) {
    return c.size() == 1 && c[0].mapped && c[0].x == 10 && c[0].y == 20 && c[0].w == 300 && c[0].h == 200;
  }));
  // Leaving "visible" out hides the view, even though a rectangle is given.
  program->send(R"({"op":"bounds","id":"v","x":10,"y":20,"w":300,"h":200})" "\n");
  EXPECT_TRUE(parent->wait_for([](const auto& c) { return c.size() == 1 && !c[0].mapped; }));
  // A navigation inside the prefix: gone once, then silence.
  program->send(R"({"op":"post","id":"v","msg":{"go":true}})" "\n");
  EXPECT_EQ(program->line(), R"({"gone":true,"id":"v"})");
  // next.html would post a message of type 'after' if it were loaded and still relayed; two
  // seconds of silence show that nothing of it arrives.
  EXPECT_EQ(program->line(2s), std::nullopt);
  program->send(R"({"op":"close","id":"v"})" "\n");
  EXPECT_TRUE(parent->wait_for([](const auto& c) { return c.empty(); }));
  program->close_input();
  EXPECT_EQ(program->exited(10s), 0);
}

// Pages that try to leave their frame's bounds. None yields an app message, a window or a
// request outside the prefix. The host page's frame-src already stops a frame's navigations
// outside the prefix, before the view's own rule is asked: the frame is emptied, reported gone
// once, and relays nothing more.
TEST_F(WebviewProgram, HostilePagesGetNothing) {
  // On the same backend but outside the prefix, so a request that got through would show in the
  // list checked at the end.
  const std::string outside = backend->http_url() + "/elsewhere";
  struct Case {
    std::string script;
  };
  const std::vector<Case> cases = {
      {"document.body.innerHTML='<iframe srcdoc=\"<script>top.postMessage({zuna:1,type:1},&quot;*&quot;)</script>\">"
       "</iframe>';"},
      {"parent.postMessage('zuna','*');parent.postMessage({zuna:'1',type:'t'},'*');"},
      {"window.open('" + outside + "');"},
      {"navigator.mediaDevices.getUserMedia({audio:true}).then(function(){parent.postMessage({zuna:1,type:'mic'},'*')});"},
      {"try{top.location='" + outside + "';}catch(e){}"},
      {"setTimeout(function(){location.href='" + outside + "';},100);"},
      {"setTimeout(function(){location.href='data:text/html,<script>parent.postMessage({zuna:1,type:2},\"*\")</script>';},100);"},
      {"setTimeout(function(){location.href='http://u@127.0.0.1/a/app/v1/x';},100);"},
      {"setTimeout(function(){location.href='%2E%2E/other/';},100);"},
      {"var a=document.createElement('a');a.href='data:application/octet-stream,x';a.download='x.bin';"
       "document.body.appendChild(a);a.click();"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string page = "evil" + std::to_string(++n) + ".html";
    serve(page, "<html><body><script>" + c.script + "</script></body></html>");
    // The id "h" is used again without a close in between. The count of one child below shows that
    // the new view takes the old one's place.
    program->send(open("h", app_target(page)));
    EXPECT_EQ(program->line(), R"({"id":"h","loaded":true})") << c.script;
    // Longer than the 100 ms the scripts wait before navigating. Either silence or a single gone
    // event is accepted, as not every case navigates.
    const auto next = program->line(1500ms);
    EXPECT_TRUE(!next || *next == R"({"gone":true,"id":"h"})") << c.script << " " << next.value_or("");
    EXPECT_EQ(program->line(500ms), std::nullopt) << c.script;
    EXPECT_EQ(parent->children().size(), 1u) << c.script;
  }
  // A nested frame in the page's own markup is asked about: refused, and said on stderr.
  serve("nested.html", "<html><body><iframe srcdoc=\"<script>top.postMessage({zuna:1,type:'n'},'*')</script>\">"
                       "</iframe></body></html>");
  program->send(open("h", app_target("nested.html")));
  EXPECT_EQ(program->line(), R"({"id":"h","loaded":true})");
  EXPECT_EQ(program->line(1s), std::nullopt);
  EXPECT_NE(program->errors().find("navegação do app recusada: about:srcdoc\n"), std::string::npos);
  // Every request must be for one of the served pages, which rules out /elsewhere as well as the
  // path reached through %2E%2E.
  for (const auto& r : backend->requests())
    EXPECT_TRUE(r.target.starts_with("/a/app/v1/evil") || r.target == "/a/app/v1/nested.html") << r.target;
}

// A page's message past 256 KiB is not relayed, and the next one is; the app's own command
// lines have no length limit: a long post reaches the page and a long id gets its event.
TEST_F(WebviewProgram, OnlyThePagesLongMessagesAreDropped) {
  serve("index.html",
        "<html><body><script>"
        "window.addEventListener('message',function(e){if(e.data&&e.data.echo){parent.postMessage({zuna:1,type:'echo',"
        "n:e.data.echo.length},'*');}});"
        "parent.postMessage({zuna:1,type:'big',pad:'x'.repeat(300000)},'*');"
        "parent.postMessage({zuna:1,type:'small'},'*');"
        "</script></body></html>");
  program->send(open("v", app_target("index.html")));
  std::vector<std::string> lines;
  for (int i = 0; i < 2; ++i)
    if (auto l = program->line()) lines.push_back(*l);
  std::sort(lines.begin(), lines.end());
  // The padding of 300000 characters exceeds 262144, so the first message is dropped, while the
  // small one sent after it still arrives.
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"id":"v","loaded":true})", R"({"id":"v","sdk":{"type":"small","zuna":1}})"}))
      << program->errors();
  program->send(R"({"op":"post","id":"v","msg":{"echo":")" + std::string(2'000'000, 'y') + "\"}}\r\n");
  // The page answers with the length only, which keeps its reply under the limit for page
  // messages.
  EXPECT_EQ(program->line(), R"({"id":"v","sdk":{"n":2000000,"type":"echo","zuna":1}})") << program->errors();
  const std::string id(1'000'000, 'i');
  program->send(R"({"op":"open","id":")" + id + R"(","target":{"kind":"app","url":"u","prefix":"p"},"parent":0})" "\n");
  EXPECT_EQ(program->line(), R"({"failed":"sem janela","id":")" + id + "\"}");
  EXPECT_EQ(program->line(1s), std::nullopt);
}

// Starts a second program, because the fixture has already waited for the ready line of its own.
TEST_F(WebviewProgram, CommandsBeforeReadyWaitAndInvalidUtf8EndsLikeEndOfInput) {
  Program early(Display::get().name());
  early.send(R"({"op":"open","id":"1","target":{"kind":"app","url":"u","prefix":"p"},"parent":0})" "\n");
  early.send(R"({"op":"open","id":"2","target":{"kind":"app","url":"u","prefix":"p"}})" "\n");
  // The byte 0xff cannot occur in UTF-8. Reading stops there, so the open of "3" gets no answer
  // and the program exits with 0 although its input pipe is still open.
  early.send("{\"op\":\"close\",\"id\":\"\xff\"}\n");
  early.send(R"({"op":"open","id":"3","target":{"kind":"app","url":"u","prefix":"p"},"parent":0})" "\n");
  EXPECT_EQ(early.line(), R"({"ready":true})");
  EXPECT_EQ(early.line(), R"({"failed":"sem janela","id":"1"})");
  // A missing parent is answered just like a parent of 0.
  EXPECT_EQ(early.line(), R"({"failed":"sem janela","id":"2"})");
  EXPECT_EQ(early.exited(10s), 0);
  EXPECT_EQ(early.line(500ms), std::nullopt);
}

TEST_F(WebviewProgram, AClosedOutputEndsWithStatusZero) {
  program->close_output();
  // The closed output shows only when the program writes, so a command that must be answered is
  // sent. Death by SIGPIPE, number 13, would read as 141 instead of 0.
  program->send(R"({"op":"open","id":"a","target":{"kind":"app","url":"u","prefix":"p"},"parent":0})" "\n");
  EXPECT_EQ(program->exited(10s), 0);
}

}  // namespace
}  // namespace zuna::webview
