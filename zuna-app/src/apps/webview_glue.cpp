#include "zuna-app/src/apps/webview_glue.hpp"

#include <deque>
#include <set>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/state_pump.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace {

// One per app; closing the channel as the app goes stops late posts from reader threads.
struct EventsGlobal {
  struct Holder {
    webview::EventSender channel = std::make_shared<webview::EventChannel>();
    ~Holder() { channel->close(); }
  };
  std::shared_ptr<Holder> holder = std::make_shared<Holder>();
};

// The Shells whose expanded stages the pump prunes.
struct ShellsGlobal {
  std::vector<gui::WeakEntity<Shell>> shells;
};

// The kit's markers reach the registry through this.
class RegistryHost final : public webview::SlotHost {
 public:
  explicit RegistryHost(webview::EventSender events) : events_(std::move(events)) {}
  bool open_app_webview(gui::Window& w, const webview::SlotDesc& d) override {
    return webview::open_app_webview(w, d.slot, d.key, d.target, events_.lock());
  }
  void report_slot_bounds(std::string_view slot, gui::Bounds rect) override {
    webview::report_slot_bounds(slot, rect);
  }
  void report_occluder(gui::Bounds rect) override { webview::report_occluder(rect); }
  void sync_slots() override { webview::sync_webviews(); }
  bool serves(const webview::EventSender& e) const { return events_.lock() == e; }

 private:
  std::weak_ptr<webview::EventChannel> events_;
};

}  // namespace

webview::EventSender webview_event_sender(gui::App& app) {
  if (auto* g = app.try_global<EventsGlobal>()) return g->holder->channel;
  EventsGlobal g;
  webview::EventSender channel = g.holder->channel;
  gui::Poster poster = app.poster();
  channel->set_wake([poster] { poster.post([](gui::App& a) { drain_webview_events(a); }); });
  app.set_global(std::move(g));
  return channel;
}

void drain_webview_events(gui::App& app) {
  auto* g = app.try_global<EventsGlobal>();
  if (!g) return;
  std::vector<webview::HelperEvent> events = g->holder->channel->take();
  if (events.empty()) return;
  auto* h = app.try_global<CoreHandle>();
  if (!h || !h->core) return;
  h->core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    bool redraw = false;
    for (const auto& e : events) redraw |= webview::apply_helper_event(*k.store, e);
    if (redraw) cx.notify();
  });
}

void prune_expanded_for(gui::App& app, gui::WeakEntity<Shell> shell) {
  if (!app.try_global<ShellsGlobal>()) app.set_global(ShellsGlobal{});
  app.global<ShellsGlobal>().shells.push_back(std::move(shell));
}

void webview_pump_step(Store& s, gui::App& app) {
  // 1. Page messages, each to its room's view; without a slot or a program they are lost.
  std::deque<OutboxEntry> out = std::exchange(s.apps.outbox, {});
  for (const auto& m : out) {
    const std::string name = std::string(webview::kRoomSlotPrefix) + m.channel;
    webview::post_to_slot(name, boost::json::value(m.message));
  }
  // 2. The site preview lives only while the bring tab shows a chosen site.
  if (!(s.apps.bring_ref && s.apps.tab == 2)) webview::remove_slot(webview::kPreviewSlot);
  // 3. Expanded stages of rooms whose app session is gone. A Shell may be the one updating now
  // (its Core callback runs the pump), so this waits until the update ends.
  if (auto* g = app.try_global<ShellsGlobal>(); g && !g->shells.empty()) {
    app.defer([](gui::App& a) {
      auto* held = a.try_global<ShellsGlobal>();
      if (!held) return;
      std::erase_if(held->shells, [&](const gui::WeakEntity<Shell>& shell) {
        return !shell.update(a, [](Shell& sh, gui::Context<Shell>& cx) {
          const Store& st = *sh.core().read(cx.app()).store;
          if (std::erase_if(sh.apps_ui.expanded, [&](const std::string& ch) { return !st.apps.room_apps.contains(ch); }))
            cx.notify();
        });
      });
    });
  }
  // 4. Room slots whose session is not served any more.
  std::set<std::string, std::less<>> keep;
  for (const auto& [channel, room] : s.apps.room_apps)
    if (room.served()) keep.insert(std::string(webview::kRoomSlotPrefix) + channel);
  std::vector<std::string> gone;
  for (const auto& [name, slot] : webview::slot_registry().slots)
    if (name != webview::kPreviewSlot && !keep.contains(name)) gone.push_back(name);
  for (const auto& name : gone) webview::remove_slot(name);
}

void install_webview_host(shell::Routes& r) {
  r.publish_covered = [](gui::App& app, bool covered) {
    webview::slot_registry().covered = covered;
    webview::EventSender events = webview_event_sender(app);
    auto& host = webview::slot_host();
    auto* ours = dynamic_cast<RegistryHost*>(host.get());
    if (!ours || !ours->serves(events)) host = std::make_shared<RegistryHost>(events);
  };
  // The report dialog lies over the page: the room views hide under it.
  r.miniapp_overlay_open = [](gui::App&) { return apps_view_state().report_target.has_value(); };
  // Only while a web view is open: a window without one has nothing to sweep.
  r.webview_sweep = [](gui::Window& w, gui::App&) {
    if (!webview::slot_registry().slots.empty()) webview::sync_after_frame(w);
  };
  pump_hooks().apps_step = webview_pump_step;
}

}  // namespace zuna::apps
