// page-shots --out DIR [--only NAME] [--lang pt|en]: renders the main window at 1400 x 900 on the
// offscreen platform with the demo store, one NAME.png per entry of the shot table.
// page-shots --check [--ci] [--only NAME] [--lang pt|en]: runs the user paths of the shots that
// have one (with --ci, only those the CI run keeps) and writes no picture; fails when a path did
// not open its view.
// --shard K/N keeps the K-th of every N shots the run would take (1 <= K <= N), so ctest runs the
// paths as N tests side by side.
// --fresh (with --out) also holds each picture, drawn by the window's partial frames, against a
// new renderer's full paint of the same state with every view rendered afresh (a window of its
// own, `Shot::picture_of`, against its own full repaint), says where they differ and fails a
// shot that differs by more than a level.
// page-shots --list: every shot's name and how it is reached ("path", "blocked" or "direct").
// A shot drawn on X11 (`Shot::x11`) runs in a child of the tool on a private Xvfb with the xcb
// platform; every other shot runs on the offscreen platform. A shot that is served the desktop's
// file chooser portal (`Shot::portal`) runs in a child whose session bus is a private
// dbus-daemon of the tool's own. A shot with an environment of its own (`Shot::env`) runs in a
// child started with it.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tests/compositor_stand_in.hpp"
#include "zuna-app/tests/xserver.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-base/tests/private_bus.hpp"

namespace {

int usage() {
  std::fprintf(stderr, "usage: page-shots (--out DIR [--fresh] | --check [--ci] | --list) [--only NAME] [--lang pt|en] [--shard K/N]\n");
  return 2;
}

// Set in the child that draws the one shot it was started for.
constexpr const char* kChild = "ZUNA_SHOTS_CHILD";

// Runs the tool again for the one shot `shot` beside the stand-ins for the desktop it needs (a
// private Xvfb, a private session bus) and with its environment; its exit code.
int run_in_child(const zuna::shots::Shot& shot, const std::string& out, const std::string& lang, bool fresh) {
  const char* name = shot.name.c_str();
  std::vector<std::string> env{std::string(kChild) + "=1"};
  env.insert(env.end(), shot.env.begin(), shot.env.end());
  std::optional<zuna::test::Xvfb> server;
  std::optional<zuna::test::CompositorStandIn> compositor;
  if (shot.x11) {
    if (!zuna::test::Xvfb::installed()) {
      std::fprintf(stderr, "page-shots: %s: drawn on X11, and Xvfb is not installed\n", name);
      return 1;
    }
    server.emplace();
    if (!server->ok()) {
      std::fprintf(stderr, "page-shots: %s: Xvfb did not start\n", name);
      return 1;
    }
    env.insert(env.end(), {"DISPLAY=" + server->display(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=",
                           "ZUNA_RENDERER=raster"});
    // As on a desktop with a compositing manager: the voice overlay opens only there.
    compositor.emplace(server->display());
    if (!compositor->ok()) {
      std::fprintf(stderr, "page-shots: %s: no compositing selection on the Xvfb\n", name);
      return 1;
    }
  }
  std::filesystem::path bus_root;
  std::optional<zuna::test_support::PrivateBus> bus;
  if (shot.portal) {
    if (const std::string why = zuna::test_support::missing_tools({"dbus-daemon"}); !why.empty()) {
      std::fprintf(stderr, "page-shots: %s: served a file chooser portal, and %s\n", name, why.c_str());
      return 1;
    }
    char tmpl[] = "/tmp/zuna-shots-bus-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      std::fprintf(stderr, "page-shots: %s: no folder for the private session bus\n", name);
      return 1;
    }
    bus_root = tmpl;
    bus.emplace(bus_root);
    if (const std::string why = bus->start(); !why.empty()) {
      std::fprintf(stderr, "page-shots: %s: the private session bus did not start: %s\n", name, why.c_str());
      bus.reset();
      std::error_code gone;
      std::filesystem::remove_all(bus_root, gone);
      return 1;
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus->address());
  }
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::vector<std::string> args{self};
  if (out.empty()) args.push_back("--check");
  else args.insert(args.end(), {"--out", out});
  args.insert(args.end(), {"--only", shot.name, "--lang", lang});
  if (fresh) args.push_back("--fresh");
  std::fflush(stdout);
  const int code = zuna::test::run_tool(args, env);
  if (bus) {
    bus.reset();
    std::filesystem::remove_all(bus_root, ec);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, only, lang = "pt";
  bool check = false, ci = false, fresh = false;
  int shard = 1, shards = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--check" || a == "--ci") {
      (a == "--ci" ? ci : check) = true;
      continue;
    }
    if (a == "--fresh") {
      fresh = true;
      continue;
    }
    if (a == "--list") {
      for (const auto& shot : zuna::shots::all_shots())
        std::printf("%s %s%s\n", !shot.opened ? "direct" : shot.blocked_by.empty() ? "path" : "blocked",
                    shot.name.c_str(), shot.opened && !shot.ci ? " (not in --ci)" : "");
      return 0;
    }
    if (i + 1 >= argc) return usage();
    if (a == "--out") out = argv[++i];
    else if (a == "--only") only = argv[++i];
    else if (a == "--lang") lang = argv[++i];
    else if (a == "--shard") {
      if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 1 || shard > shards)
        return usage();
    } else return usage();
  }
  if (out.empty() == !check || (ci && !check) || (fresh && check) || (lang != "pt" && lang != "en")) return usage();
  // The child keeps the platform its parent chose for it.
  const bool child = std::getenv(kChild) != nullptr;
  if (!child) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::error_code ec;
  if (!check) std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "page-shots: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  int written = 0, failed = 0, paths = 0, blocked = 0, taken = 0;
  for (auto& shot : zuna::shots::all_shots()) {
    if (!only.empty() && shot.name != only) continue;
    if (check && (!shot.opened || (ci && !shot.ci))) continue;
    if (taken++ % shards != shard - 1) continue;
    if ((shot.x11 || shot.portal || !shot.env.empty()) && !child) {
      if (shot.opened) ++paths;
      if (run_in_child(shot, out, lang, fresh) == 0) ++written;
      else ++failed;
      continue;
    }
    shot.options.english = lang == "en";
    const zuna::shell::Routes saved = zuna::shell::routes();  // a shot may stand in for an entry
    zuna::demo::Demo d(shot.options);
    if (shot.prepare) shot.prepare(d);
    d.advance(shot.settle);
    // A path that did not open its view fails the shot, picture or not.
    bool path_ok = true;
    if (shot.opened) {
      ++paths;
      const std::string missing = shot.opened(d);
      if (!shot.blocked_by.empty()) {
        if (missing.empty()) {
          path_ok = false;
          std::fprintf(stderr, "page-shots: %s: the path opens its view now: drop its wait for %s\n",
                       shot.name.c_str(), shot.blocked_by.c_str());
        } else {
          ++blocked;
          std::fprintf(stderr, "page-shots: %s: blocked until %s (%s)\n", shot.name.c_str(), shot.blocked_by.c_str(),
                       missing.c_str());
        }
      } else if (!missing.empty()) {
        path_ok = false;
        std::fprintf(stderr, "page-shots: %s: the path did not open its view: %s\n", shot.name.c_str(),
                     missing.c_str());
      }
    }
    bool saved_png = true;
    std::string file;
    if (!check) {
      file = (std::filesystem::path(out) / (shot.name + ".png")).string();
      gui::Window* w = shot.picture_of ? shot.picture_of(d) : &d.window->window();
      if (w && shot.picture_of) gui::TestWindow(*w).draw();
      saved_png = w && gui::TestWindow(*w).save_png(file);
      if (w && fresh) {
        // One level apart is how a kept text run's blend differs from Qt's draw: said, not failed.
        if (const auto stale = zuna::test::stale_pixels(
                *w, shot.picture_of ? std::nullopt : std::optional<gui::Hsla>(zuna::ui::on_paper), true)) {
          path_ok = path_ok && stale.level <= 1;
          std::fprintf(stderr, "page-shots: %s: the picture differs from a fresh full render: %s\n", shot.name.c_str(),
                       stale.say().c_str());
        }
      }
    }
    zuna::shell::routes() = saved;
    // The per-thread view states outlive a shot's window: the next shot starts from none.
    zuna::apps::apps_view_state() = {};
    zuna::soltar::drop_state() = {};
    zuna::voice::reset_voice_ui();
    zuna::modals::reset_settings_views();
    zuna::social::github_picking() = false;
    zuna::novidades::forget_answer();
    if (!path_ok) ++failed;
    if (!saved_png) {
      ++failed;
      std::fprintf(stderr, "page-shots: cannot write %s\n", file.c_str());
    } else if (path_ok) {
      ++written;
      if (!check) std::printf("%s\n", file.c_str());
      else std::printf("%s %s\n", shot.blocked_by.empty() ? "path" : "blocked", shot.name.c_str());
    }
  }
  if (written == 0 && failed == 0 && blocked == 0) {
    std::fprintf(stderr, "page-shots: no shot named %s%s\n", only.c_str(), check ? " with a path" : "");
    return 1;
  }
  if (check && !child) std::printf("%d paths, %d blocked, %d failed\n", paths, blocked, failed);
  return failed ? 1 : 0;
}
