/*
 * Restores, watches and stores the main window's placement, and answers its close button. At
 * opening, the text of window.json and the display list go through initial_bounds, whose result
 * fills the window options. From then on a bounds observer writes changes back after a quiet
 * period, while closing writes them at once. Both paths record bounds only in the Windowed state
 * and end in save_window_state, so its size floor holds for both. The screenshot timer stands
 * apart and only looks for a window whose root is Shell.
 */
#include "zuna-app/src/main_window.hpp"

#include <boost/json/parse.hpp>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "gui/src/notifications.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/system/sistema.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-base/src/persist.hpp"

namespace zuna {

namespace {

// The top-left kVisibleW by kVisibleH of a saved window must fit on a display for its position to
// be reused; kTolerance lets the corner lie up to 40 outside the left or top edge.
constexpr float kVisibleW = 200, kVisibleH = 100, kTolerance = 40;
constexpr float kMinSavedW = 200, kMinSavedH = 100;

std::optional<float> number(const boost::json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_double()) return static_cast<float>(v->get_double());
  if (v->is_int64()) return static_cast<float>(v->get_int64());
  if (v->is_uint64()) return static_cast<float>(v->get_uint64());
  return std::nullopt;
}

// JSON has no NaN or infinity, so those become null, which number() refuses: read_window_state
// then drops the whole record. A whole value such as 1400 gets ".0" when its text has neither a
// point nor an exponent.
std::string number_text(float v) {
  if (!std::isfinite(v)) return "null";
  std::string s = json::to_compact(boost::json::value(static_cast<double>(v)));
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

struct SaveState {
  std::optional<gui::Bounds> pending;
  uint64_t counter = 0;
};

std::filesystem::path data_dir_of(gui::App& app) {
  if (auto* h = app.try_global<CoreHandle>()) return h->core.read(app).store->data_dir;
  return {};
}

}  // namespace

std::optional<SavedBounds> read_window_state(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const auto& o = v.get_object();
  auto x = number(o, "x"), y = number(o, "y"), w = number(o, "w"), h = number(o, "h");
  if (!x || !y || !w || !h) return std::nullopt;
  return SavedBounds{*x, *y, *w, *h};
}

std::string window_state_json(const gui::Bounds& b) {
  return "{\"x\":" + number_text(b.origin.x) + ",\"y\":" + number_text(b.origin.y) +
         ",\"w\":" + number_text(b.size.width) + ",\"h\":" + number_text(b.size.height) + "}";
}

// Tries the saved position on each display in turn, then falls back to centring on the primary
// one. On a 1920 x 1080 display at 0,0 a saved corner is accepted for x from -40 to 1720 and y
// from -40 to 980; a saved size of 300 x 200 opens there as 1000 x 660.
InitialBounds initial_bounds(std::optional<std::string_view> file_text,
                             const std::vector<gui::App::Display>& displays) {
  std::optional<SavedBounds> saved;
  if (file_text) saved = read_window_state(*file_text);
  if (saved) {
    for (const auto& d : displays) {
      if (saved->x >= d.x - kTolerance && saved->y >= d.y - kTolerance &&
          saved->y + kVisibleH <= d.y + d.height && saved->x + kVisibleW <= d.x + d.width) {
        return {gui::Bounds{{saved->x, saved->y},
                            {std::max(saved->w, kMinWindowSize.width), std::max(saved->h, kMinWindowSize.height)}},
                d.id};
      }
    }
  }
  gui::Size size = saved ? gui::Size{saved->w, saved->h} : kDefaultWindowSize;
  const gui::App::Display* primary = nullptr;
  for (const auto& d : displays) {
    if (d.primary) primary = &d;
  }
  gui::Point origin{0, 0};
  if (primary) {
    // Cut to the display first and raised to the minimum last, so the minimum wins: on an 800 x
    // 600 primary display the window is 1000 x 660 and its origin lies at -100, -30 from the
    // display's corner.
    size.width = std::max(std::min(size.width, primary->width), kMinWindowSize.width);
    size.height = std::max(std::min(size.height, primary->height), kMinWindowSize.height);
    origin = {primary->x + (primary->width - size.width) / 2, primary->y + (primary->height - size.height) / 2};
  }
  return {gui::Bounds{origin, size}, std::nullopt};
}

void save_window_state(const std::filesystem::path& data_dir, const gui::Bounds& b) {
  if (b.size.width < kMinSavedW || b.size.height < kMinSavedH) return;
  if (persist::ensure_data_dir(data_dir)) return;
  (void)persist::write_atomic(data_dir / "window.json", window_state_json(b));
}

TrayNotice tray_notice(bool en) {
  if (en)
    return {"Tavro Fanu is still running",
            "It stays in the tray so calls and messages reach you. To quit, click the tray icon and "
            "choose Quit."};
  return {"O Tavro Fanu continua aberto",
          "Ela fica na bandeja para você receber chamadas e mensagens. Para sair, clique no ícone da "
          "bandeja e em Sair."};
}

bool close_to_tray_notice(gui::Window& w, gui::App& app) {
  // Saved here because the delayed save may still be waiting, and before the tray test so that
  // both ways of closing keep the bounds.
  if (w.state() == gui::WindowState::Windowed) save_window_state(data_dir_of(app), w.bounds());
  auto* sistema = app.try_global<Sistema>();
  if (!sistema || !sistema->keeps_running_in_tray()) return true;
  atualizar::on_window_hidden(app);
  // The callback can be empty, so it is tested before the call; it is asked only on a close that
  // leaves the program in the tray.
  if (sistema->take_tray_hint && sistema->take_tray_hint()) {
    bool en = false;
    if (auto* h = app.try_global<CoreHandle>()) en = h->core.read(app).store->english;
    TrayNotice n = tray_notice(en);
    gui::post_notification(app, {std::string(kTrayNoticeId), n.title, n.body});
  }
  return true;
}

void schedule_screenshot_from_env(gui::App& app) {
  const char* path = std::getenv("ZUNA_SCREENSHOT");
  if (!path || !*path) return;
  long after = 3000;
  // Text that does not start with a number gives 0, so the default wait of 3000 ms does not apply
  // to it.
  if (const char* ms = std::getenv("ZUNA_SCREENSHOT_AFTER_MS")) after = std::strtol(ms, nullptr, 10);
  app.after(std::chrono::milliseconds(after), [file = std::string(path)](gui::App& a) {
    for (const auto& w : a.windows()) {
      if (!w->root_is<Shell>()) continue;
      w->draw();
      // Written beside and renamed, so a reader never sees a half-written picture.
      const std::string part = file + ".part";
      if (w->frame_image().save(QString::fromStdString(part), "PNG")) {
        std::error_code ec;
        std::filesystem::rename(part, file, ec);
      }
      return;
    }
  }).detach();
}

void open_main_window(gui::Entity<Core> core, gui::App& app) {
  const std::filesystem::path dir = core.read(app).store->data_dir;
  std::optional<std::string> text;
  if (std::ifstream in(dir / "window.json", std::ios::binary); in) {
    text.emplace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  InitialBounds initial = initial_bounds(text, app.displays());
  gui::WindowOptions o;
  o.title = std::string(kWindowTitle);
  o.app_id = std::string(kAppId);
  o.bounds = initial.bounds;
  o.display_id = initial.display;
  o.min_size = kMinWindowSize;
  o.focus = true;
  o.show = true;
  o.background = ui::on_paper;
  app.open_window(o, [core, dir](gui::Window& w, gui::App& a) -> gui::AnyView {
    w.on_should_close(close_to_tray_notice);
    auto save = std::make_shared<SaveState>();
    w.observe_bounds([save, dir](gui::Window& win, gui::App& ap) {
      // Bounds of other states never become pending, yet a windowed change noted earlier is still
      // saved by its timer.
      if (win.state() != gui::WindowState::Windowed) return;
      save->pending = win.bounds();
      // Each change takes a new number and starts its own timer, which saves only if that number
      // is still the latest. Changes at 0, 100 and 300 ms start timers that end at 400, 500 and
      // 700 ms, and only the last one writes.
      const uint64_t mine = ++save->counter;
      ap.after(kWindowSaveDelay, [save, dir, mine](gui::App&) {
        if (save->counter != mine) return;
        auto b = std::exchange(save->pending, std::nullopt);
        if (b) save_window_state(dir, *b);
      }).detach();
    }).detach();
    return Shell::create(core, w, a);
  });
}

}  // namespace zuna
