/*
 * Keeps the web views of named slots in step with what the UI paints, sending the helper program
 * open, bounds, post and close commands. A paint asks for a slot's view, then reports the slot's
 * rectangle and whatever is drawn over it; sync_webviews turns those reports into one visibility
 * decision per slot and clears them for the next frame. Events come back through
 * apply_helper_event, which marks a slot loaded, drops a failed one or passes on a room page's
 * message. Registry and helper handle live in one per-thread object, so all of this must run on
 * the same thread.
 */
#include "zuna-app/src/webview/slots.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::webview {

namespace {

using namespace std::chrono_literals;
// An unloaded view stays hidden this long and is then shown anyway, so a page that never reports
// Loaded does not stay hidden for good.
constexpr auto kLoadGrace = 8s;

// The registry goes before the host state, so the views it drops still reach the program.
struct ThreadHost {
  HostState host;
  // Members are destroyed in reverse order of declaration, so this field has to stay below `host`.
  SlotRegistry registry;
};

// Another thread calling this would get its own empty host and registry, not the UI thread's.
ThreadHost& thread_host() {
  thread_local ThreadHost t;
  return t;
}

boost::json::object target_json(const Target& t) {
  if (const auto* app = std::get_if<AppPageTarget>(&t))
    return {{"kind", "app"}, {"url", app->url}, {"prefix", app->path_prefix}};
  // std::get throws on any other alternative, so a new kind of Target needs its own branch above.
  const auto& p = std::get<PreviewTarget>(t);
  return {{"kind", "preview"}, {"url", p.url}, {"origin", p.origin}};
}

// A `now` before `opened` counts as still within the grace. Opened at 10 s, the grace is over from
// 18 s on, inclusive.
bool grace_over(Instant opened, Instant now) { return now >= opened && now - opened >= kLoadGrace; }

// Strict comparisons: rectangles that only share an edge do not overlap. With a spanning x 0 to
// 100 and b starting at 100, 100 > 100 fails.
bool overlaps(gui::Bounds a, gui::Bounds b) {
  return a.origin.x < b.origin.x + b.size.width && a.origin.x + a.size.width > b.origin.x &&
         a.origin.y < b.origin.y + b.size.height && a.origin.y + a.size.height > b.origin.y;
}

}  // namespace

HostState& host_state() { return thread_host().host; }
SlotRegistry& slot_registry() { return thread_host().registry; }

// The slots go first, while the helper is still held, so each dropped view can send its close. The
// options are set last because assigning a fresh HostState overwrites them.
void reset_host(HostOptions options) {
  auto& t = thread_host();
  t.registry = SlotRegistry{};
  t.host.helper.reset();
  t.host = HostState{};
  t.host.options = std::move(options);
}

AppWebview::~AppWebview() {
  // Reads the held helper instead of calling ensure_helper, so closing a view never starts a
  // program.
  HelperProcess* helper = host_state().helper.get();
  if (!helper) return;
  helper->remove_open(id_);
  helper->send_line({{"op", "close"}, {"id", id_}});
}

int64_t physical(float v, float scale) {
  const double x = std::round(static_cast<double>(v) * static_cast<double>(scale));
  if (std::isnan(x)) return 0;
  // The limits are 2^63 as a double; casting a value outside int64_t's range is undefined, so it
  // is clamped first. 100.5 at scale 1.25 is 125.625 and gives 126.
  if (x >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (x <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

std::expected<uint64_t, std::string> parent_window_id(gui::Window& w) {
  if (auto id = w.native_x11_id()) return *id;
  return std::unexpected(std::string("a janela não é X11"));
}

bool open_slot(std::string_view name, std::string_view key, const Target& target,
               const std::expected<uint64_t, std::string>& parent, float scale, const EventSender& sender) {
  auto& reg = slot_registry();
  if (auto it = reg.slots.find(name); it != reg.slots.end()) {
    // Same attempt and same target: nothing is sent, so repeated calls are cheap.
    if (it->second.key == key && it->second.target == target) return true;
    // Erasing destroys the old view, which sends its close. That must precede the new open, as
    // both use the slot name as id; a later close would hit the new view.
    reg.slots.erase(it);
  }
  // Only the last failed key per slot is kept. After "a" fails, "a" is refused without another
  // try, while "b" goes ahead.
  if (auto f = reg.failed_keys.find(name); f != reg.failed_keys.end() && f->second == key) return false;
  std::string error;
  HelperProcess* helper = nullptr;
  if (!parent) {
    error = parent.error();
  } else if (helper = ensure_helper(); !helper) {
    error = "sem WebKitGTK";
  }
  if (!error.empty()) {
    log::warn_fields(kSlotLogTarget, "webview do app não abriu", {{"error", error}});
    reg.failed_keys.insert_or_assign(std::string(name), std::string(key));
    // Told as the helper's own failure is: this runs in a paint, and the view that drew the slot
    // as loading is kept until a notify says otherwise.
    if (sender) sender->send(HelperEvent{.id = std::string(name), .kind = HelperEvent::Kind::Failed, .sdk = {}});
    return false;
  }
  helper->offer_sink(sender);
  helper->add_open(std::string(name));
  // The view opens as a 1 by 1 placeholder; its real rectangle follows from push_webview_bounds,
  // whose first call for a view always counts as a change.
  boost::json::object open{{"op", "open"}, {"id", name}, {"parent", *parent}, {"target", target_json(target)},
                           {"x", 0},       {"y", 0},     {"w", 1},           {"h", 1}};
  helper->send_line(open);
  Slot slot{.target = target,
            .view = std::make_unique<AppWebview>(std::string(name), scale),
            .key = std::string(key),
            .opened_at = host_state().now()};
  reg.slots.insert_or_assign(std::string(name), std::move(slot));
  return true;
}

bool open_app_webview(gui::Window& w, std::string_view name, std::string_view key, const Target& target,
                      const EventSender& sender) {
  auto& reg = slot_registry();
  // The cheap answers first: the window's handle is looked up only for a real open.
  if (auto it = reg.slots.find(name); it != reg.slots.end() && it->second.key == key && it->second.target == target)
    return true;
  return open_slot(name, key, target, parent_window_id(w), w.scale_factor(), sender);
}

void report_slot_bounds(std::string_view name, gui::Bounds rect) {
  auto& reg = slot_registry();
  // Slots and occluders draw from one counter, so stamps give paint order within the frame. A slot
  // stamped 1 lies under an occluder stamped 2; an occluder painted before the slot has the lower
  // stamp and does not hide it.
  reg.paint_stamp += 1;
  if (auto it = reg.slots.find(name); it != reg.slots.end()) {
    it->second.shown = true;
    it->second.stamp = reg.paint_stamp;
    it->second.bounds = rect;
  }
}

void report_occluder(gui::Bounds rect) {
  auto& reg = slot_registry();
  reg.paint_stamp += 1;
  reg.occluders.emplace_back(reg.paint_stamp, rect);
}

void sync_webviews(Instant now) {
  auto& reg = slot_registry();
  for (auto& [name, slot] : reg.slots) {
    // Reading also clears the flag, so a slot that is not reported in the next frame gets hidden.
    const bool shown = std::exchange(slot.shown, false);
    // `covered` hides every slot but the preview.
    bool visible = shown && (!reg.covered || name == kPreviewSlot) && (slot.loaded || grace_over(slot.opened_at, now));
    if (visible) {
      for (const auto& [stamp, rect] : reg.occluders) {
        if (stamp > slot.stamp && overlaps(rect, slot.bounds)) {
          visible = false;
          break;
        }
      }
    }
    if (visible) push_webview_bounds(*slot.view, slot.bounds, true);
    else push_webview_bounds(*slot.view, {}, false);
  }
  reg.occluders.clear();
  reg.paint_stamp = 0;
}

void sync_webviews() { sync_webviews(host_state().now()); }

void push_webview_bounds(AppWebview& view, gui::Bounds rect, bool show) {
  // A rectangle at most one logical pixel wide or high counts as hidden. Hidden views use an
  // all-zero rectangle, so repeated hides compare equal and send nothing.
  const bool visible = show && rect.size.width > 1 && rect.size.height > 1;
  std::array<float, 4> r{};
  if (visible) r = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  if (view.last_rect && view.last_visible && *view.last_rect == r && *view.last_visible == visible) return;
  if (!view.last_visible || *view.last_visible != visible)
    log::debug_fields(kHostLogTarget, "webview do app", {{"visible", visible ? "true" : "false"}});
  view.last_rect = r;
  view.last_visible = visible;
  HelperProcess* helper = ensure_helper();
  if (!helper) return;
  const float s = view.scale();
  helper->send_line({{"op", "bounds"},
                     {"id", view.id()},
                     {"x", physical(r[0], s)},
                     {"y", physical(r[1], s)},
                     {"w", physical(r[2], s)},
                     {"h", physical(r[3], s)},
                     {"visible", visible}});
}

bool slot_loading(std::string_view name) {
  const auto& reg = slot_registry();
  auto it = reg.slots.find(name);
  // A slot with no view yet counts as loading.
  if (it == reg.slots.end()) return true;
  if (it->second.loaded) return false;
  return !grace_over(it->second.opened_at, host_state().now());
}

std::optional<std::chrono::milliseconds> loading_left(std::string_view name) {
  const auto& reg = slot_registry();
  auto it = reg.slots.find(name);
  if (it == reg.slots.end() || it->second.loaded) return std::nullopt;
  const Instant now = host_state().now();
  if (grace_over(it->second.opened_at, now) || now < it->second.opened_at) return std::nullopt;
  // Rounded up so a timer does not fire before the grace ends: with 0.4 ms left, truncation would
  // give 0 ms, this gives 1 ms.
  return std::chrono::ceil<std::chrono::milliseconds>(it->second.opened_at + kLoadGrace - now);
}

bool open_failed(std::string_view name, std::string_view key) {
  const auto& reg = slot_registry();
  auto it = reg.failed_keys.find(name);
  return it != reg.failed_keys.end() && it->second == key;
}

void remove_slot(std::string_view name) {
  auto& reg = slot_registry();
  // Erasing the slot closes its view; a recorded failed key stays.
  if (auto it = reg.slots.find(name); it != reg.slots.end()) reg.slots.erase(it);
}

void post_to_slot(std::string_view name, const boost::json::value& message) {
  auto& reg = slot_registry();
  auto it = reg.slots.find(name);
  if (it == reg.slots.end()) return;
  const std::string id = it->second.view->id();
  HelperProcess* helper = ensure_helper();
  if (!helper) return;
  helper->send_line({{"op", "post"}, {"id", id}, {"msg", message}});
}

WebviewSupport availability() {
  // Checked before anything is started; a variable set to empty counts as unset.
  if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl) return WebviewSupport::NeedsX11;
  auto& host = host_state();
  if (!host.program_path()) return WebviewSupport::NeedsWebKitGtk;
  // Only an untried start spawns here; later calls answer from the recorded result without waiting
  // again.
  if (host.start == StartState::untried) {
    if (host.helper && host.helper->dead()) host.helper.reset();
    host.helper = spawn_helper(*host.program_path(), host.options.ready_wait);
    host.start = host.helper ? StartState::started : StartState::failed;
  }
  return host.start == StartState::failed ? WebviewSupport::NeedsWebKitGtk : WebviewSupport::Available;
}

std::string unavailable_notice(WebviewSupport answer, bool english) {
  if (answer == WebviewSupport::NeedsX11)
    return english ? "On Linux, Tavro Apps open in an X11 session for now. On the login screen, pick the X11 (or "
                     "Xorg) session and open Tavro Fanu again."
                   : "No Linux, os Tavro Apps abrem por enquanto numa sessão X11. Na tela de login, escolha a "
                     "sessão X11 (ou Xorg) e abra o Tavro Fanu de novo.";
  return english ? "To open Tavro Apps, install WebKitGTK 4.1 (libwebkit2gtk-4.1-0 on Ubuntu and Debian, "
                   "webkit2gtk-4.1 on Arch, webkit2gtk4.1 on Fedora) and open Tavro Fanu again."
                 : "Para abrir os Tavro Apps, instale a WebKitGTK 4.1 (libwebkit2gtk-4.1-0 no Ubuntu e no Debian, "
                   "webkit2gtk-4.1 no Arch, webkit2gtk4.1 no Fedora) e abra o Tavro Fanu de novo.";
}

bool apply_helper_event(Store& s, const HelperEvent& e) {
  auto& reg = slot_registry();
  switch (e.kind) {
    case HelperEvent::Kind::Loaded:
      if (auto it = reg.slots.find(e.id); it != reg.slots.end()) it->second.loaded = true;
      return true;
    case HelperEvent::Kind::Failed:
      if (auto it = reg.slots.find(e.id); it != reg.slots.end()) {
        // The key is saved before the erase because it lives in the slot. For a failure sent by
        // open_slot the slot is already gone and its key recorded, so the event only asks for a
        // redraw.
        reg.failed_keys.insert_or_assign(e.id, it->second.key);
        reg.slots.erase(it);
      }
      return true;
    case HelperEvent::Kind::Sdk:
    case HelperEvent::Kind::Gone:
      break;
  }
  // Messages and departures matter for room slots only; "preview" stops here. "room:42" yields
  // channel "42".
  if (!e.id.starts_with(kRoomSlotPrefix)) return false;
  const std::string channel = e.id.substr(kRoomSlotPrefix.size());
  if (e.kind == HelperEvent::Kind::Sdk) {
    apps::on_app_message(s, channel, e.sdk);
  } else {
    // The page left its address: the session is paused and its queued messages dropped.
    s.dismiss_app_prompt(channel);
    remove_slot(e.id);
  }
  return true;
}

}  // namespace zuna::webview
