#include "zuna-app/src/setup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "gui/src/first_frame.hpp"
#include "gui/src/menu.hpp"
#include "gui/src/text.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/assets/assets.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/main_window.hpp"
#include "zuna-app/src/overlay/overlay_view.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/perf_registries.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/startup_tasks.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/system/runtime_dir.hpp"
#include "zuna-app/src/system/settings.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/system/start.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/once.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/store/after_snapshot.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-update/src/update.hpp"

namespace zuna {

namespace {

constexpr std::string_view kTarget = "tavro_zuna";

void register_fonts() {
  static constexpr std::string_view kFonts[] = {"fonts/Geist-Regular.ttf", "fonts/Geist-Medium.ttf",
                                                "fonts/Geist-SemiBold.ttf", "fonts/Geist-Bold.ttf",
                                                "fonts/GeistMono-Regular.ttf"};
  for (auto path : kFonts) {
    auto file = assets::lookup(path);
    if (!file) continue;
    if (!gui::text_system().add_font(file->data)) {
      log::warn_fields(kTarget, "fonte Geist não carregou", {{"error", std::string(path)}});
    }
  }
}

// The identity's secret read finished: the store's account and gateway may start.
void wire_store(Store& s) {
  chain_after_snapshot(s.frames.hooks.after_snapshot, "store::ensure_activity_ticker", store::ensure_activity_ticker);
  store::start_account(s);
}

}  // namespace

void run_launch_requests(gui::App& app, LaunchReceiver rx) {
  auto holder = std::make_shared<LaunchReceiver>(std::move(rx));
  gui::Poster poster = app.poster();
  std::weak_ptr<LaunchReceiver> weak = holder;
  holder->set_waker([poster, weak] {
    poster.post([weak](gui::App& a) {
      auto rx = weak.lock();
      if (!rx) return;
      for (auto& request : rx->drain()) {
        if (std::holds_alternative<launch::Show>(request)) {
          atualizar::bring_to_front(a);
        } else {
          code_link::dispatch_bridge_message(a, std::move(request));
        }
      }
      if (rx->is_finished()) rx->set_waker(nullptr);
    });
  });
  app.set_global(std::shared_ptr<LaunchReceiver>(holder));
}

size_t clean_code_shares(const std::filesystem::path& data_dir, std::filesystem::file_time_type now) {
  std::error_code ec;
  std::filesystem::directory_iterator it(data_dir / "code-shares", ec);
  if (ec) return 0;
  size_t removed = 0;
  for (const auto& entry : it) {
    const auto status = entry.symlink_status(ec);
    if (ec || std::filesystem::is_directory(status)) continue;
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    const auto modified = std::filesystem::file_time_type::clock::from_sys(
        std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                              std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (modified > now) continue;
    if (now - modified > kCodeShareAge && std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

std::string os_label(std::string_view text) {
  auto value_of = [&](std::string_view key) {
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
      if (!line.starts_with(key)) continue;
      std::string v = line.substr(key.size());
      while (!v.empty() && v.front() == '"') v.erase(v.begin());
      while (!v.empty() && v.back() == '"') v.pop_back();
      return v;
    }
    return std::string();
  };
  const std::string raw = "linux " + value_of("ID=") + " " + value_of("VERSION_ID=");
  std::string label;
  bool space = false;
  for (char c : raw) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      continue;
    }
    if (space && !label.empty()) label.push_back(' ');
    space = false;
    label.push_back(c);
  }
  size_t i = 0, chars = 0;
  while (i < label.size() && chars < 48) {
    const auto c = static_cast<unsigned char>(label[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  return label.substr(0, std::min(i, label.size()));
}

void on_quit(gui::App& app) {
  if (auto dir = sistema::runtime_dir()) sistema::remove_runtime_file(*dir, ::getpid());
  auto* g = app.try_global<UpdaterGlobal>();
  if (!g || !g->updater) return;
  if (auto error = g->updater->apply()) {
    log::error_fields(kTarget, "atualização não aplicada", {{"error", *error}});
  }
}

bool is_overlay_window(const gui::Window& w) { return w.root_is<overlay::OverlayView>(); }

void open_unless_in_tray(gui::App& app, const gui::WeakEntity<Core>& core) {
  if (const auto* s = app.try_global<Sistema>(); s && s->keeps_running_in_tray()) return;
  for (const auto& w : app.windows())
    if (w->root_is<Shell>()) return;
  if (auto k = core.upgrade()) open_main_window(*k, app);
}

void on_window_closed(gui::App& app) {
  for (const auto& w : app.windows()) {
    // The voice overlay window alone does not keep the app running.
    if (!is_overlay_window(*w)) return;
  }
  if (auto* s = app.try_global<Sistema>(); s && s->keeps_running_in_tray()) return;
  app.quit();
}

void app_run_setup(gui::App& app, entry::RunValues values, SetupOptions options) {
  // 1-2. The ready-made components and the fonts.
  gui::TextInput::bind_keys(app);
  register_fonts();
  // 3-4. Globals.
  app.set_global(Rt{values.runtime});
  if (values.handover) app.set_global(Bridge{values.handover->token, values.handover->port, {}});
  const std::filesystem::path dir = persist::data_dir();

  // 6-7. The Store and Core.
  auto [store, events] = Store::create(values.runtime, std::move(options.store));
  if (options.after_store) options.after_store(*store);
  wire_store(*store);
  audio::MediaSnapshot media = store->engine().snapshot();
  gui::Entity<Core> core = app.new_entity<Core>(std::move(store), std::move(media));

  // 8-10. The loops and the observer that wakes them.
  Core::run_store_events(app, core.downgrade(), std::move(events));
  auto [timer_tx, timer_rx] = channel<Wake>();
  auto [media_tx, media_rx] = channel<Wake>();
  register_core_observer(app, core, std::move(timer_tx), std::move(media_tx)).detach();
  Core::run_store_timer(app, core.downgrade(), std::move(timer_rx));
  Core::run_media_poll(app, core.downgrade(), std::move(media_rx));

  // 11-14.
  app.set_global(CoreHandle{core});
  run_launch_requests(app, std::move(values.requests));
  bind_keys_and_actions(app);
  gui::set_menus(app, build_app_menu(core.read(app).store->english, false));
  // Desktop notices go to gui's notification service (tests put a recorder in its place).
  pump_hooks().post = [](gui::App& a, const gui::DesktopNotification& n) { (void)gui::post_notification(a, n); };
  // The kit's primary buttons ask the store for their hover sound.
  app.set_global(ui::HoverSound{[](gui::App& a, uint8_t sound) {
    if (auto* h = a.try_global<CoreHandle>())
      h->core.update(a, [sound](Core& k, gui::Context<Core>&) { (void)k.store->play_sfx(sound); });
  }});

  // 16. The performance record starts with the first frames; the sampler's set-up waits.
  const gui::Instant started = app.now();
  {
    const audio::AudioStats stats = core.read(app).store->engine().audio_stats();
    perf::start_recording(started, {stats.process_ms, stats.underruns});
  }

  // 17-19. The updater and its tasks.
  if (!app.has_global<UpdaterGlobal>()) {
    app.set_global(UpdaterGlobal{options.make_updater
                                     ? options.make_updater()
                                     : std::make_shared<atualizar::LiveUpdater>(update::Updater::from_env())});
  }
  auto updater = app.global<UpdaterGlobal>().updater;
  core.update(app, [&](Core& k, gui::Context<Core>&) {
    k.store->updater_available = !std::holds_alternative<update::Disabled>(updater->snapshot());
  });
  auto [update_tx, update_rx] = channel<UpdateState>();
  run_update_status(app, std::move(update_rx), core.downgrade());
  run_idle_watch(app);
  run_idle_poll(app);

  // 21. The application handlers.
  app.on_quit(on_quit);
  app.on_window_closed(on_window_closed);

  // 22. Hidden rule and the main window. The tray reports itself only once the desktop services
  // run (after the first frame, or at once without a window): a hidden start with close-to-tray
  // on opens no window, and opens it after kTrayWait unless the tray came by then.
  const bool hidden = atualizar::started_hidden(values.args);
  const auto* sistema = app.try_global<Sistema>();
  const bool to_tray =
      hidden && (sistema ? sistema->keeps_running_in_tray() : system::load_system_settings(dir).close_to_tray);
  gui::Window* window = nullptr;
  if (to_tray) {
    core.update(app, [](Core& k, gui::Context<Core>&) { atualizar::clear_window_state(*k.store); });
  } else {
    open_main_window(core, app);
    for (const auto& w : app.windows())
      if (w->root_is<Shell>()) window = w.get();
    if (!hidden) app.activate();
  }

  // The session bus's commands (the launcher badge, an urgency hint) queue from now on, so those
  // sent before the desktop services start wait for its task rather than being dropped.
  // None when desktop services were made before the set-up.
  std::shared_ptr<Receiver<system::BusCmd>> bus_queue;
  if (!app.has_global<Sistema>()) {
    auto [bus_tx, bus_rx] = channel<system::BusCmd>();
    (void)system::install_bus_commands(std::move(bus_tx));
    bus_queue = std::make_shared<Receiver<system::BusCmd>>(std::move(bus_rx));
  }

  // What the first frame's pixels do not need.
  gui::after_first_frame(app, window, kFirstFrameWait,
                         [dir, started, weak = core.downgrade(), runtime = values.runtime, updater,
                          bus_queue, update_tx = std::move(update_tx), to_tray](gui::App& a) mutable {
    // 5. Old code shares.
    clean_code_shares(dir, std::filesystem::file_time_type::clock::now());
    auto k = weak.upgrade();
    if (!k) return;
    // 15. Desktop services: settings, open-at-login, the desktop event loop, X11 shortcuts.
    if (bus_queue && !a.has_global<Sistema>()) {
      system::system_start(a, weak, dir, std::move(*bus_queue));
      // What waited for them (a call's notice, the tray's first state, a session's grab) goes
      // out now, not at the next change of the Store.
      weak.update(a, [](Core& core, gui::Context<Core>& cx) { write_runtime_state(core, cx); });
      if (to_tray) a.after(kTrayWait, [weak](gui::App& later) { open_unless_in_tray(later, weak); }).detach();
    }
    // 16. The performance sampler, its reports dated from the set-up.
    std::ifstream in("/etc/os-release");
    std::stringstream text;
    text << in.rdbuf();
    perf::SystemInfo sys;
    sys.os = os_label(text.str());
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    sys.cpus = cpus > 0 ? unsigned(cpus) : 0;
    // Its hooks read the tile and web view registries; a start to the tray draws no page, so
    // they are filled here, not left to the first page's routes.
    perf::install_sampler_registries();
    perf::run_sampler(a, std::move(sys), started, weak);
    // 18. The update check.
    runtime->spawn(run_update_check(runtime, updater, std::move(update_tx)));
  });
}

}  // namespace zuna
