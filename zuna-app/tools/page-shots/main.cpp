// page-shots --out DIR [--only NAME] [--lang pt|en]: renders the main window at 1400 x 900 on the
// offscreen platform with the demo store, one NAME.png per entry of the shot table.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace {

int usage() {
  std::fprintf(stderr, "usage: page-shots --out DIR [--only NAME] [--lang pt|en]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, only, lang = "pt";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--out") out = argv[++i];
    else if (a == "--only") only = argv[++i];
    else if (a == "--lang") lang = argv[++i];
    else return usage();
  }
  if (out.empty() || (lang != "pt" && lang != "en")) return usage();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "page-shots: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  int written = 0, failed = 0;
  for (auto& shot : zuna::shots::all_shots()) {
    if (!only.empty() && shot.name != only) continue;
    shot.options.english = lang == "en";
    const zuna::shell::Routes saved = zuna::shell::routes();  // a shot may stand in for an entry
    zuna::demo::Demo d(shot.options);
    if (shot.prepare) shot.prepare(d);
    d.advance(shot.settle);
    const std::string file = (std::filesystem::path(out) / (shot.name + ".png")).string();
    const bool saved_png = d.window->save_png(file);
    zuna::shell::routes() = saved;
    // The per-thread view states outlive a shot's window: the next shot starts from none.
    zuna::apps::apps_view_state() = {};
    zuna::soltar::drop_state() = {};
    zuna::voice::reset_voice_ui();
    zuna::modals::reset_settings_views();
    zuna::social::github_picking() = false;
    zuna::novidades::forget_answer();
    if (saved_png) {
      ++written;
      std::printf("%s\n", file.c_str());
    } else {
      ++failed;
      std::fprintf(stderr, "page-shots: cannot write %s\n", file.c_str());
    }
  }
  if (written == 0 && failed == 0) {
    std::fprintf(stderr, "page-shots: no shot named %s\n", only.c_str());
    return 1;
  }
  return failed ? 1 : 0;
}
