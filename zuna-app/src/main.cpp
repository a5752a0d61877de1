// tavro-zuna: the entry hands the arguments to run_entry with a callback that builds the app.
#include <malloc.h>
#include <unistd.h>

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <iostream>

#include "gui/src/app.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/entry.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/tools/demo-media/scripted_room.hpp"
#include "zuna-base/src/log.hpp"

int main(int argc, char** argv) {
  // A fixed threshold for mapping large blocks on their own: left to move, it rises to the size
  // of each large block freed (a window's frame, a decoded picture, a scaled copy), after which
  // such blocks come from the heap and their pages stay resident once they are dropped (about
  // 15 MiB at the account gate). The renderer reuses what it would otherwise map every frame
  // (a zooming picture's copy), so an animated frame maps nothing new.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto run = [argc, argv](zuna::entry::RunValues values) {
    int qt_argc = argc > 0 ? 1 : 0;
    gui::App app(qt_argc, argv);
    // Qt's pool runs background jobs and splits large picture scaling: a few threads serve
    // both, where one per hardware thread stayed alive after every scaled frame.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(4, QThread::idealThreadCount()));
    app.set_asset_source(zuna::assets::source());
    app.on_reopen([](gui::App& a) { zuna::atualizar::bring_to_front(a); });
    app.on_open_urls([tx = values.url_sender](gui::App&, const std::vector<std::string>& urls) {
      for (const auto& u : urls) {
        if (auto r = zuna::links::parse_launch_request(u)) (void)tx.send(std::move(*r));
      }
    });
    app.run([&values](gui::App& a) {
      zuna::SetupOptions options;
      options.store.sound_tasks = true;  // lobby music and the recorded event sounds
      const bool scripted = zuna::demo_media::wanted();
      if (scripted) options.store.engine = zuna::demo_media::engine_options();
      zuna::app_run_setup(a, std::move(values), std::move(options));
      if (scripted) zuna::demo_media::start(a);
      zuna::schedule_screenshot_from_env(a);
    });
  };
  const auto outcome = zuna::entry::run_entry(args, run, std::cout);
  std::cout.flush();
  zuna::log::flush();
  // Static destructors must not race engine threads that are still detached.
  _exit(outcome.status);
}
