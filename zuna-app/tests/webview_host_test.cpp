// The web view host against scripted fake programs (small shell scripts that print their
// first line and record every command line they read), and the slot registry over them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/webview/host.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using webview::HelperEvent;
using Kind = webview::HelperEvent::Kind;

// A temporary folder of fake programs; `log` collects the command lines they read.
struct Fakes {
  fs::path dir;
  fs::path log;
  Fakes() {
    char tmpl[] = "/tmp/zuna-webview-XXXXXX";
    dir = ::mkdtemp(tmpl);
    log = dir / "in.log";
    ::signal(SIGPIPE, SIG_IGN);  // as the program does
  }
  ~Fakes() { fs::remove_all(dir); }

  // A program that prints `first`, then runs `body` (sh).
  fs::path program(std::string_view name, std::string_view first, std::string_view body = "") const {
    const fs::path p = dir / name;
    std::ofstream f(p);
    f << "#!/bin/sh\n";
    f << "echo run >> '" << (dir / "starts").string() << "'\n";
    if (!first.empty()) f << "printf '%s\\n' '" << first << "'\n";
    f << body << "\n";
    f.close();
    ::chmod(p.c_str(), 0755);
    return p;
  }
  // Records every command; after each "open" prints `on_open` (one or more lines).
  fs::path recorder(std::string_view name, std::string_view on_open = "", std::string_view extra = "") const {
    std::string body = std::string(extra) + "while IFS= read -r line; do\n  printf '%s\\n' \"$line\" >> '" +
                       log.string() + "'\n";
    if (!on_open.empty()) body += "  case \"$line\" in *'\"op\":\"open\"'*) printf '%s\\n' '" + std::string(on_open) + "' ;; esac\n";
    body += "done\n";
    return program(name, R"({"ready":true})", body);
  }
  int starts() const {
    std::ifstream f(dir / "starts");
    int n = 0;
    for (std::string l; std::getline(f, l);) ++n;
    return n;
  }
  // The recorded lines once there are at least `n` (waits up to 3 s).
  std::vector<std::string> lines(size_t n = 0) const {
    std::vector<std::string> out;
    for (int i = 0; i < 300; ++i) {
      out.clear();
      std::ifstream f(log);
      for (std::string l; std::getline(f, l);) out.push_back(l);
      if (out.size() >= n) break;
      std::this_thread::sleep_for(10ms);
    }
    return out;
  }
};

webview::HostOptions options_for(fs::path program, std::chrono::milliseconds wait = 3000ms,
                                 std::shared_ptr<const Clock> clock = nullptr) {
  return {.program = [program] { return std::optional<fs::path>(program); }, .ready_wait = wait, .clock = clock};
}

// Waits until `channel` has produced `n` events (up to 3 s) and returns them.
std::vector<HelperEvent> wait_events(const webview::EventSender& channel, size_t n) {
  std::vector<HelperEvent> out;
  for (int i = 0; i < 300 && out.size() < n; ++i) {
    for (auto& e : channel->take()) out.push_back(std::move(e));
    if (out.size() < n) std::this_thread::sleep_for(10ms);
  }
  return out;
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

const webview::Target kApp = webview::AppPageTarget{"https://apps.test/a/1/", "/a/1/"};

class HostTest : public ::testing::Test {
 protected:
  Fakes fakes;
  std::shared_ptr<webview::EventChannel> events = std::make_shared<webview::EventChannel>();
  ~HostTest() override { webview::reset_host(); }
  void use(fs::path program, std::chrono::milliseconds wait = 3000ms, std::shared_ptr<const Clock> clock = nullptr) {
    webview::reset_host(options_for(std::move(program), wait, std::move(clock)));
  }
  bool open(std::string_view name, std::string_view key, const webview::Target& t = kApp, float scale = 1) {
    return webview::open_slot(name, key, t, uint64_t{77}, scale, events);
  }
};

TEST_F(HostTest, ProgramLocations) {
  const fs::path bin = fakes.dir / "bin", lib = fakes.dir / "lib" / "tavro-zuna";
  fs::create_directories(bin);
  fs::create_directories(lib);
  std::ofstream(lib / "tavro-zuna-webview") << "x";
  // Only a directory of that name beside the executable: the copy under ../lib is used.
  fs::create_directories(bin / "tavro-zuna-webview");
  EXPECT_EQ(webview::find_helper(bin / "tavro-zuna"), bin / "../lib/tavro-zuna" / "tavro-zuna-webview");
  // Both present: the one beside the executable.
  fs::remove(bin / "tavro-zuna-webview");
  std::ofstream(bin / "tavro-zuna-webview") << "x";
  EXPECT_EQ(webview::find_helper(bin / "tavro-zuna"), bin / "tavro-zuna-webview");
  fs::remove_all(lib);
  fs::remove(bin / "tavro-zuna-webview");
  EXPECT_EQ(webview::find_helper(bin / "tavro-zuna"), std::nullopt);
}

TEST_F(HostTest, OnlyAReadyTrueFirstLineGivesACopy) {
  struct Case {
    const char* first;
    bool ready;
  };
  const Case cases[] = {{R"({"ready":true})", true},  {R"({"ready":false})", false}, {R"({"ready":1})", false},
                        {"not json", false},          {R"({"x":true})", false},       {R"([true])", false},
                        {"", false}};  // silence
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const fs::path p = fakes.program("p" + std::to_string(i++), c.first, "exec sleep 30");
    auto helper = webview::spawn_helper(p, 400ms);
    EXPECT_EQ(bool(helper), c.ready);
  }
}

// The program hosts other people's pages: it gets the display's, locale's and toolkit's
// variables, none of the app's own (data folder, tokens, test settings).
TEST_F(HostTest, TheProgramStartsWithAReducedEnvironment) {
  struct Var {
    const char* name;
    const char* value;
    bool passed;
  };
  const Var vars[] = {{"ZUNA_DATA_DIR", "/home/ana/.local/share/tavro-zuna", false},
                      {"ZUNA_SECRET_PROBE", "token-123", false},
                      {"LD_PRELOAD", "", false},
                      {"DISPLAY", ":77", true},
                      {"LC_TIME", "pt_BR.UTF-8", true},
                      {"WEBKIT_DISABLE_COMPOSITING_MODE", "1", true},
                      {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", false},
                      {"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222", false},
                      {"WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:9223", false},
                      {"WEBKIT_EXEC_PATH", "/tmp/elsewhere", false},
                      // The toolkit's, media framework's and GL's settings pass by name; the
                      // variables that load code, or point at files that do, never.
                      {"GTK_THEME", "Adwaita", true},
                      {"GTK_IM_MODULE", "ibus", true},
                      {"GDK_SCALE", "2", true},
                      {"GST_DEBUG", "2", true},
                      {"LIBGL_ALWAYS_SOFTWARE", "1", true},
                      {"MESA_GL_VERSION_OVERRIDE", "3.3", true},
                      {"LC_ALL", "pt_BR.UTF-8", true},
                      {"GST_PLUGIN_SCANNER_1_0", "/tmp/evil/scanner", false},
                      {"GST_REGISTRY", "/tmp/evil/registry.bin", false},
                      {"GST_REGISTRY_1_0", "/tmp/evil/registry.bin", false},
                      {"GST_REGISTRY_UPDATE", "no", false},
                      {"GST_DEBUG_FILE", "/tmp/evil/log", false},
                      {"GTK_EXE_PREFIX", "/tmp/evil", false},
                      {"GTK_DATA_PREFIX", "/tmp/evil", false},
                      {"GDK_PIXBUF_MODULEDIR", "/tmp/evil", false},
                      {"LIBGL_DRIVERS_DIR", "/tmp/evil", false},
                      {"MESA_LOADER_DRIVER_OVERRIDE", "../../tmp/evil", false},
                      {"MESA_SHADER_CACHE_DIR", "/tmp/evil", false},
                      {"LC_EVIL", "x", false},
                      // A name a later release adds is not passed until it is known.
                      {"GST_NEW_SWITCH", "1", false},
                      {"GTK_MODULES", "evil", false},
                      {"GTK_PATH", "/tmp/evil", false},
                      {"GTK_IM_MODULE_FILE", "/tmp/evil/im.cache", false},
                      {"GST_PLUGIN_PATH", "/tmp/evil", false},
                      {"GST_PLUGIN_PATH_1_0", "/tmp/evil", false},
                      {"GST_PLUGIN_SYSTEM_PATH", "/tmp/evil", false},
                      {"GST_PLUGIN_SYSTEM_PATH_1_0", "/tmp/evil", false},
                      {"GST_PLUGIN_SCANNER", "/tmp/evil/scanner", false},
                      {"LIBGL_DRIVERS_PATH", "/tmp/evil", false},
                      {"GDK_PIXBUF_MODULE_FILE", "/tmp/evil/loaders.cache", false},
                      {"GIO_MODULE_DIR", "/tmp/evil", false}};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& v : vars) {
    const char* old = std::getenv(v.name);
    saved.emplace_back(v.name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(v.name, v.value, 1);
  }
  const fs::path dump = fakes.dir / "env.txt";
  const fs::path p = fakes.program("env-dump", "", "env > '" + dump.string() + "'\nprintf '%s\\n' '{\"ready\":true}'\nexec sleep 30");
  auto helper = webview::spawn_helper(p, 3000ms);
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  ASSERT_TRUE(helper);
  std::ifstream in(dump);
  std::set<std::string> seen;
  for (std::string l; std::getline(in, l);) seen.insert(l);
  for (const auto& v : vars) EXPECT_EQ(seen.contains(std::string(v.name) + "=" + v.value), v.passed) << v.name;
}

TEST_F(HostTest, AFailedFirstStartIsNeverRetriedAndTheChildIsReaped) {
  use(fakes.program("notready", R"({"ready":false})", "exec sleep 30"));
  EXPECT_EQ(webview::ensure_helper(), nullptr);
  EXPECT_EQ(webview::host_state().start, webview::StartState::failed);
  EXPECT_EQ(webview::ensure_helper(), nullptr);
  EXPECT_EQ(webview::availability(), webview::WebviewSupport::NeedsWebKitGtk);
  EXPECT_EQ(fakes.starts(), 1);
  // The open asks for the program, fails and records its key.
  EXPECT_FALSE(open("room:c1", "k"));
  EXPECT_TRUE(webview::open_failed("room:c1", "k"));
}

TEST_F(HostTest, ASilentProgramIsKilledAfterTheWait) {
  use(fakes.program("silent", "", "echo $$ > '" + (fakes.dir / "pid").string() + "'; exec sleep 30"), 300ms);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(open("room:c1", "k"));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  pid_t pid = 0;
  std::ifstream(fakes.dir / "pid") >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(HostTest, EventLinesByRule) {
  // The first line after "ready" comes before any view: it must be dropped.
  use(fakes.recorder("ev",
                     R"({"id":"v","gone":true,"loaded":true}'
printf '%s\n' '{"id":"v","loaded":false,"sdk":{"a":1}}'
printf '%s\n' '{"id":"v","sdk":[1]}'
printf '%s\n' '{"id":"v","failed":5}'
printf '%s\n' '{"id":7,"loaded":true}'
printf '%s\n' 'nonsense'
printf '%s\n' '{"id":"v","loaded":true})",
                     R"(printf '%s\n' '{"id":"early","loaded":true}'
)"));
  ASSERT_NE(webview::ensure_helper(), nullptr);
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(open("v", "k"));
  const auto got = wait_events(events, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (HelperEvent{"v", Kind::Gone, {}}));
  EXPECT_EQ(got[1], (HelperEvent{"v", Kind::Sdk, {{"a", 1}}}));
  EXPECT_EQ(got[2], (HelperEvent{"v", Kind::Loaded, {}}));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(events->take().empty());
  // {"failed":5} is no failure: the view stays open.
  EXPECT_EQ(webview::host_state().helper->open_ids(), (std::set<std::string>{"v"}));
}

// A page can make the program write a line of any length: past 256 KiB it is skipped to its
// line feed, unread, and the next line counts.
TEST_F(HostTest, AnOverlongEventLineIsSkippedToItsLineFeed) {
  use(fakes.program("big", R"({"ready":true})", R"(while IFS= read -r line; do
  case "$line" in *'"op":"open"'*)
    printf '{"id":"v","sdk":{"type":"big","pad":"'; head -c 300000 /dev/zero | tr '\000' a; printf '"}}\n'
    printf '%s\n' '{"id":"v","sdk":{"type":"small"}}' ;;
  esac
done)"));
  ASSERT_NE(webview::ensure_helper(), nullptr);
  ASSERT_TRUE(open("v", "k"));
  const auto got = wait_events(events, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (HelperEvent{"v", Kind::Sdk, {{"type", "small"}}}));
  EXPECT_EQ(webview::host_state().helper->open_ids(), (std::set<std::string>{"v"}));
}

// The app's ids are its own and have no length limit: the event about a view with a long id is
// read, though its line is longer than any page message may be.
TEST_F(HostTest, ALongIdsEventArrives) {
  // Answers once the open command starts to arrive (a shell reads a long line too slowly), then
  // drains the rest, as the program would, and stays.
  use(fakes.program("long-id", R"({"ready":true})", R"(head -c 1 >/dev/null
printf '{"failed":"sem janela","id":"'; head -c 400000 /dev/zero | tr '\000' i; printf '"}\n'
cat >/dev/null)"));
  const std::string id(400000, 'i');
  ASSERT_TRUE(open(id, "k"));
  const auto got = wait_events(events, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (HelperEvent{id, Kind::Failed, {}}));
  // Read from the program, which is still running.
  ASSERT_NE(webview::host_state().helper, nullptr);
  EXPECT_FALSE(webview::host_state().helper->dead());
  EXPECT_TRUE(webview::host_state().helper->open_ids().empty());
}

TEST_F(HostTest, AProgramThatExitsFailsEveryOpenViewOnce) {
  // Reads two commands, then exits.
  use(fakes.program("exit2", R"({"ready":true})", "read a; read b; exit 0"));
  ASSERT_TRUE(open("room:a", "k"));
  ASSERT_TRUE(open("room:b", "k"));
  const pid_t first = webview::host_state().helper->pid();
  auto got = wait_events(events, 2);
  ASSERT_EQ(got.size(), 2u);
  std::set<std::string> ids{got[0].id, got[1].id};
  EXPECT_EQ(ids, (std::set<std::string>{"room:a", "room:b"}));
  EXPECT_EQ(got[0].kind, Kind::Failed);
  EXPECT_EQ(got[1].kind, Kind::Failed);
  EXPECT_TRUE(webview::host_state().helper->dead());
  EXPECT_TRUE(webview::host_state().helper->open_ids().empty());
  // The registry marks both slots failed; a new key opens in a new copy.
  auto& reg = webview::slot_registry();
  for (const auto& e : got) {
    reg.failed_keys[e.id] = reg.slots.at(e.id).key;
    reg.slots.erase(e.id);
  }
  EXPECT_FALSE(open("room:a", "k"));
  EXPECT_TRUE(open("room:a", "k2"));
  EXPECT_NE(webview::host_state().helper->pid(), first);
  EXPECT_TRUE(process_gone(first));
}

TEST_F(HostTest, AWriteToAClosedInputOnlyMarksTheCopyDead) {
  // Closes its input at once but keeps its output open.
  use(fakes.program("deaf", R"({"ready":true})", "exec 0<&-; exec sleep 30"));
  webview::HelperProcess* h = webview::ensure_helper();
  ASSERT_NE(h, nullptr);
  h->offer_sink(events);
  std::this_thread::sleep_for(100ms);
  h->send_line({{"op", "post"}, {"id", "x"}, {"msg", 1}});
  EXPECT_TRUE(h->dead());
  EXPECT_TRUE(events->take().empty());
  // The next user starts a new copy.
  webview::HelperProcess* again = webview::ensure_helper();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(fakes.starts(), 2);
}

// --- the slot registry ---

TEST_F(HostTest, OpeningTheSameAttemptSendsOneOpenAndANewKeyReplacesTheView) {
  use(fakes.recorder("rec"));
  ASSERT_TRUE(open("room:c1", "s:0"));
  ASSERT_TRUE(open("room:c1", "s:0"));
  ASSERT_TRUE(open("room:c1", "s:1"));
  const auto l = fakes.lines(3);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0],
            R"({"op":"open","id":"room:c1","parent":77,"target":{"kind":"app","url":"https://apps.test/a/1/","prefix":"/a/1/"},"x":0,"y":0,"w":1,"h":1})");
  EXPECT_EQ(l[1], R"({"op":"close","id":"room:c1"})");
  EXPECT_EQ(l[2], l[0]);
  // A new target under the same key is a new attempt too.
  ASSERT_TRUE(open("room:c1", "s:1", webview::PreviewTarget{"https://x.site/", "https://x.site"}));
  const auto m = fakes.lines(5);
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[4],
            R"({"op":"open","id":"room:c1","parent":77,"target":{"kind":"preview","url":"https://x.site/","origin":"https://x.site"},"x":0,"y":0,"w":1,"h":1})");
}

TEST_F(HostTest, AFailedKeyIsRefusedForThatNameOnly) {
  use(fakes.recorder("rec"));
  const std::expected<uint64_t, std::string> not_x11 = std::unexpected(std::string("a janela não é X11"));
  EXPECT_FALSE(webview::open_slot("preview", "k", kApp, not_x11, 1, events));
  EXPECT_TRUE(webview::open_failed("preview", "k"));
  // The failure reaches the UI as the helper's own would: a kept view that drew the slot
  // loading is told, once.
  EXPECT_EQ(events->take(), (std::vector<webview::HelperEvent>{{.id = "preview", .kind = webview::HelperEvent::Kind::Failed}}));
  EXPECT_FALSE(open("preview", "k"));  // refused at once, even with a window
  EXPECT_TRUE(events->take().empty());
  EXPECT_FALSE(webview::open_failed("room:c1", "k"));
  EXPECT_TRUE(open("preview", "k2"));
  const auto l = fakes.lines(1);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(l[0].starts_with(R"({"op":"open","id":"preview")"));
}

struct BoundsCase {
  const char* what;
  gui::Bounds rect;
  float scale;
  const char* line;
};

TEST_F(HostTest, BoundsArePhysicalAndTinySlotsHide) {
  const BoundsCase cases[] = {
      {"one pixel", {{0, 0}, {1, 1}}, 1, R"({"op":"bounds","id":"v","x":0,"y":0,"w":0,"h":0,"visible":false})"},
      {"scale 2", {{10.5f, 20}, {300, 200}}, 2, R"({"op":"bounds","id":"v","x":21,"y":40,"w":600,"h":400,"visible":true})"},
      {"half away", {{10.25f, 20}, {300, 200}}, 2, R"({"op":"bounds","id":"v","x":21,"y":40,"w":600,"h":400,"visible":true})"},
      {"negative half", {{-0.25f, 0}, {2, 2}}, 2, R"({"op":"bounds","id":"v","x":-1,"y":0,"w":4,"h":4,"visible":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A log of its own per case: the previous case's program may still write as it goes.
    const Fakes own;
    use(own.recorder("rec"));
    ASSERT_TRUE(open("v", "k", kApp, c.scale));
    webview::slot_registry().slots.at("v").loaded = true;
    webview::report_slot_bounds("v", c.rect);
    webview::sync_webviews();
    const auto l = own.lines(2);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1], c.line);
  }
  EXPECT_EQ(webview::physical(std::nanf(""), 2), 0);
  EXPECT_EQ(webview::physical(1e30f, 2), std::numeric_limits<int64_t>::max());
}

TEST_F(HostTest, VisibilityPerFrame) {
  auto clock = std::make_shared<FakeClock>();
  use(fakes.recorder("rec"), 3000ms, clock);
  ASSERT_TRUE(open("room:c1", "k"));
  ASSERT_TRUE(open("preview", "p", webview::PreviewTarget{"https://x.site/", "https://x.site"}));
  auto& reg = webview::slot_registry();
  const gui::Bounds at{{10, 10}, {100, 100}};
  auto frame = [&](bool preview_too, std::function<void()> before = {}, std::function<void()> after = {}) {
    if (before) before();
    webview::report_slot_bounds("room:c1", at);
    if (preview_too) webview::report_slot_bounds("preview", at);
    if (after) after();
    webview::sync_webviews();
  };
  // The lines sent since the last call: a marker line closes each batch.
  size_t seen = 0;
  int marks = 0;
  auto next = [&]() {
    const std::string mark = R"({"op":"mark","id":")" + std::to_string(++marks) + R"("})";
    webview::host_state().helper->send_line({{"op", "mark"}, {"id", std::to_string(marks)}});
    std::vector<std::string> l;
    for (int i = 0; i < 300; ++i) {
      l = fakes.lines();
      if (std::find(l.begin(), l.end(), mark) != l.end()) break;
      std::this_thread::sleep_for(10ms);
    }
    std::vector<std::string> fresh;
    for (size_t i = seen; i < l.size() && l[i] != mark; ++i)
      if (!l[i].starts_with(R"({"op":"mark")") && !l[i].starts_with(R"({"op":"open")")) fresh.push_back(l[i]);
    seen = l.size();
    return fresh;
  };
  const std::string shown = R"({"op":"bounds","id":"room:c1","x":10,"y":10,"w":100,"h":100,"visible":true})";
  const std::string hidden = R"({"op":"bounds","id":"room:c1","x":0,"y":0,"w":0,"h":0,"visible":false})";

  // Not loaded: hidden until 8 s after the open.
  clock->advance(7900ms);
  frame(false);
  auto l = next();
  ASSERT_EQ(l.size(), 2u);  // both slots pushed hidden once
  EXPECT_EQ(l[0], R"({"op":"bounds","id":"preview","x":0,"y":0,"w":0,"h":0,"visible":false})");
  EXPECT_EQ(l[1], hidden);
  clock->advance(100ms);
  frame(false);
  EXPECT_EQ(next(), std::vector<std::string>{shown});
  frame(false);
  EXPECT_TRUE(next().empty());  // unchanged: nothing sent

  // An occluder painted after the slot, overlapping by one pixel, hides it.
  frame(false, {}, [] { webview::report_occluder({{109, 50}, {40, 40}}); });
  EXPECT_EQ(next(), std::vector<std::string>{hidden});
  // Painted before the slot, or only touching its edge: visible.
  frame(false, [] { webview::report_occluder({{10, 10}, {100, 100}}); });
  EXPECT_EQ(next(), std::vector<std::string>{shown});
  frame(false, {}, [] { webview::report_occluder({{110, 10}, {40, 40}}); });
  EXPECT_TRUE(next().empty());
  EXPECT_TRUE(reg.occluders.empty());
  EXPECT_EQ(reg.paint_stamp, 0u);

  // Covered: the room hides, the preview may still show.
  reg.covered = true;
  frame(true);
  l = next();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], R"({"op":"bounds","id":"preview","x":10,"y":10,"w":100,"h":100,"visible":true})");
  EXPECT_EQ(l[1], hidden);
  reg.covered = false;

  // Not painted in a frame: hidden once; painted again at the same place: shown again.
  frame(false);
  next();
  webview::sync_webviews();
  EXPECT_EQ(next(), std::vector<std::string>{hidden});
  frame(false);
  EXPECT_EQ(next(), std::vector<std::string>{shown});
}

TEST_F(HostTest, LoadingAndTheClockGoingBack) {
  auto clock = std::make_shared<FakeClock>();
  clock->advance(20s);
  use(fakes.recorder("rec"), 3000ms, clock);
  EXPECT_TRUE(webview::slot_loading("room:none"));
  ASSERT_TRUE(open("room:c1", "k"));
  EXPECT_TRUE(webview::slot_loading("room:c1"));
  clock->advance(8s);
  EXPECT_FALSE(webview::slot_loading("room:c1"));
  webview::slot_registry().slots.at("room:c1").opened_at = clock->now() + 1s;  // the clock went back
  EXPECT_TRUE(webview::slot_loading("room:c1"));
  webview::slot_registry().slots.at("room:c1").loaded = true;
  EXPECT_FALSE(webview::slot_loading("room:c1"));
}

TEST_F(HostTest, PostsGoToOpenSlotsOnlyAndADeadCopyIsReplacedByTheNextPush) {
  use(fakes.recorder("rec"));
  webview::post_to_slot("room:c2", boost::json::value{{"type", "x"}});
  ASSERT_TRUE(open("room:c1", "k"));
  webview::post_to_slot("room:c1", boost::json::value{{"type", "state"}});
  auto l = fakes.lines(2);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], R"({"op":"post","id":"room:c1","msg":{"type":"state"}})");
  EXPECT_EQ(fakes.starts(), 1);
  // Kill the copy; the next push starts a new one.
  const pid_t pid = webview::host_state().helper->pid();
  ::kill(pid, SIGKILL);
  for (test_support::HangGuard guard; !webview::host_state().helper->dead() && guard;) std::this_thread::sleep_for(10ms);
  webview::slot_registry().slots.at("room:c1").loaded = true;
  webview::report_slot_bounds("room:c1", {{0, 0}, {50, 50}});
  webview::sync_webviews();
  EXPECT_EQ(fakes.starts(), 2);
  EXPECT_NE(webview::host_state().helper->pid(), pid);
}

TEST_F(HostTest, WaylandNeedsX11AndStartsNothing) {
  use(fakes.recorder("rec"));
  const char* old = std::getenv("WAYLAND_DISPLAY");
  const std::string saved = old ? old : "";
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_EQ(webview::availability(), webview::WebviewSupport::NeedsX11);
  EXPECT_EQ(fakes.starts(), 0);
  ::setenv("WAYLAND_DISPLAY", "", 1);
  EXPECT_EQ(webview::availability(), webview::WebviewSupport::Available);
  EXPECT_EQ(fakes.starts(), 1);
  if (old) ::setenv("WAYLAND_DISPLAY", saved.c_str(), 1);
  else ::unsetenv("WAYLAND_DISPLAY");
  // Without a program at all.
  webview::reset_host({.program = [] { return std::optional<fs::path>(); }});
  EXPECT_EQ(webview::availability(), webview::WebviewSupport::NeedsWebKitGtk);
  EXPECT_NE(webview::unavailable_notice(webview::WebviewSupport::NeedsWebKitGtk, true).find("WebKitGTK 4.1"),
            std::string::npos);
  EXPECT_TRUE(webview::unavailable_notice(webview::WebviewSupport::NeedsX11, false).starts_with("No Linux"));
}

// --- events applied to the store ---

class HostStoreTest : public test::CoreFixture {
 protected:
  Fakes fakes;
  ~HostStoreTest() override { webview::reset_host(); }
};

TEST_F(HostStoreTest, GonePausesTheRoomAndClosesItsViewAndPreviewSdkIsIgnored) {
  start();
  app.set_global(CoreHandle{core});  // as the set-up run does: the events reach Core through it
  webview::reset_host(options_for(fakes.recorder("rec")));
  update([](Store& s) {
    s.apps.room_apps["c1"].joined = true;
  });
  auto events = apps::webview_event_sender(app);
  ASSERT_TRUE(webview::open_slot("room:c1", "k", kApp, uint64_t{5}, 1, events));
  ASSERT_TRUE(webview::open_slot("preview", "p", kApp, uint64_t{5}, 1, events));
  const int before = notifies;
  events->send({"preview", Kind::Sdk, {{"zuna", 1}, {"type", "ready"}}});
  pump();
  EXPECT_EQ(notifies, before);  // ignored, no redraw
  events->send({"room:c1", Kind::Gone, {}});
  pump();
  EXPECT_GT(notifies, before);
  EXPECT_TRUE(store().apps.room_apps.at("c1").dismissed);
  EXPECT_FALSE(webview::slot_registry().slots.contains("room:c1"));
  // The state pump may also close the preview (no site chosen): only the room's close matters.
  const std::string close = R"({"op":"close","id":"room:c1"})";
  std::vector<std::string> l;
  for (test_support::HangGuard guard; std::find(l.begin(), l.end(), close) == l.end() && guard;) {
    l = fakes.lines(3);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(std::find(l.begin(), l.end(), close), l.end());
}

// The store's clock, noting how much the heap holds the first time it is read once armed: the
// page protocol reads it first to take a message's rate-limit token.
class HeapProbeClock final : public Clock {
 public:
  explicit HeapProbeClock(std::shared_ptr<Clock> inner) : inner_(std::move(inner)) {}
  static size_t heap_in_use() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  }
  Instant now() const override {
    if (armed.exchange(false)) seen = heap_in_use();
    return inner_->now();
  }
  WallTime wall() const override { return inner_->wall(); }
  mutable std::atomic<bool> armed{false};
  mutable std::atomic<size_t> seen{0};

 private:
  std::shared_ptr<Clock> inner_;
};

// A page's message, up to the line cap in size, is judged where it lies: nothing copies it
// before its token is taken.
TEST_F(HostStoreTest, APageMessageIsNotCopiedBeforeItsToken) {
  std::shared_ptr<HeapProbeClock> probe;
  configure = [&](StoreOptions& o) { o.clock = probe = std::make_shared<HeapProbeClock>(o.clock); };
  start();
  update([](Store& s) { s.apps.room_apps["c1"].joined = true; });
  const std::string big(200'000, 'a');
  const HelperEvent e{"room:c1", Kind::Sdk,
                      {{"zuna", 1}, {"type", "state.set"}, {"data", {{"key", "k"}, {"value", big}}}}};
  const size_t before = HeapProbeClock::heap_in_use();
  if (before == 0) GTEST_SKIP() << "this allocator gives no heap figures";
  probe->armed = true;
  webview::apply_helper_event(store(), e);
  ASSERT_GT(probe->seen.load(), 0u);
  EXPECT_LT(probe->seen.load(), before + big.size() / 2);
}

TEST_F(HostStoreTest, ThePumpPostsQueuedMessagesAndClosesUnservedSlots) {
  start();
  webview::reset_host(options_for(fakes.recorder("rec")));
  update([](Store& s) {
    s.apps.room_apps["c1"].joined = true;
    s.apps.room_apps["c2"].joined = false;
  });
  auto events = apps::webview_event_sender(app);
  ASSERT_TRUE(webview::open_slot("room:c1", "k", kApp, uint64_t{5}, 1, events));
  ASSERT_TRUE(webview::open_slot("room:c2", "k", kApp, uint64_t{5}, 1, events));
  ASSERT_TRUE(webview::open_slot("preview", "p", kApp, uint64_t{5}, 1, events));
  core.update(app, [&](Core& k, gui::Context<Core>&) {
    k.store->apps.outbox.push_back({"c1", {{"type", "a"}}});
    k.store->apps.outbox.push_back({"c9", {{"type", "b"}}});
    apps::webview_pump_step(*k.store, app);
  });
  EXPECT_TRUE(store().apps.outbox.empty());
  const auto l = fakes.lines(6);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[3], R"({"op":"post","id":"room:c1","msg":{"type":"a"}})");
  std::set<std::string> closes{l[4], l[5]};
  EXPECT_EQ(closes, (std::set<std::string>{R"({"op":"close","id":"preview"})", R"({"op":"close","id":"room:c2"})"}));
  EXPECT_TRUE(webview::slot_registry().slots.contains("room:c1"));
}

}  // namespace
}  // namespace zuna
