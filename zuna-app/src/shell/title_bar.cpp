/*
 * Builds the strip at the top of the main window: a draggable row with the connection dot and page
 * title, or a reconnecting pill, in the middle and three icon buttons at the right. Each build
 * reads the Store afresh for language, connection state and preferences, and nothing is cached
 * between builds. Clicks go back through the Core or Shell handles: the pill's retry and the two
 * preference buttons change the Store, while the search button toggles the Shell's quick switcher.
 * The controls stop the left press, because the row under them answers it by moving the window.
 */
#include "zuna-app/src/shell/title_bar.hpp"

#include <chrono>
#include <cmath>

#include "gui/src/pulse.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-media/src/sfx/play.hpp"

namespace zuna::shell {

namespace {

constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};
// The hue of 0.125 (45 degrees) hardly shows, since the saturation is under 4%.
constexpr gui::Hsla kOfflineGrey{0.125f, 0.0357f, 0.439f, 1};

// The connecting dot fades as a paint-only motion: its steps repaint the dot, not the title bar.
gui::AnyElement connection_dot(const Store& s) {
  // A gateway state without a case below would leave the dot with no background, so a new one
  // needs a case here and in `connection_tooltip`.
  auto dot = gui::div().id("conn-dot").size(gui::px(6)).rounded_full();
  switch (s.gateway_state) {
    case GatewayState::ready:
      dot.bg(kGreen).shadow(gui::BoxShadow{kGreen.alpha(0.6f), {0, 0}, 10, 0, false});
      break;
    case GatewayState::connecting: dot.bg(ui::lime); break;
    case GatewayState::offline: dot.bg(kOfflineGrey); break;
  }
  // The tooltip is attached before the early return, so the still dot and the pulsing one both
  // carry it.
  gui::Div tipped = ui::tooltip_owned(std::move(dot), connection_tooltip(s));
  if (s.gateway_state != GatewayState::connecting) return gui::AnyElement(std::move(tipped));
  // A triangle wave over one cycle: p = 0 gives 1, p = 0.25 gives 0.675, p = 0.5 gives the low of
  // 0.35, and p = 1 is back at 1, so the loop repeats without a jump.
  auto fade = [](float p) { return 1.f - 0.65f * (1.f - std::abs(2 * p - 1)); };
  return gui::pulse(std::move(tipped), "conn-pulse", {std::chrono::milliseconds(1200), fade});
}

// The retry handler captures the Core entity and not `s`: the click comes after this build, when
// the Store reference must no longer be relied on.
gui::Div reconnecting_pill(const Store& s, const gui::Entity<Core>& core) {
  const bool en = s.english;
  auto retry = gui::div()
                   .id("offline-retry")
                   .h(gui::px(22))
                   .px(gui::px(10))
                   .rounded_full()
                   .bg(ui::paper)
                   .text_color(ui::on_paper)
                   .text_size(12)
                   .font_weight(600)
                   .flex_row()
                   .items_center()
                   .cursor_pointer()
                   .hover([](gui::StyleEdit& st) { st.bg(ui::white_a(0.85f)); })
                   .on_mouse_down(gui::MouseButton::Left,
                                  [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                   .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     with_store(app, core, [](Store& st) { st.connect(); });
                   })
                   .child(std::string(en ? "Try now" : "Tentar agora"));
  // The 22 px button centred in the 30 px pill leaves 4 px above and below, which the right
  // padding matches.
  return gui::div()
      .id("tb-reconnecting")
      .h(gui::px(30))
      .rounded_full()
      .pl(gui::px(12))
      .pr(gui::px(4))
      .gap(gui::px(10))
      .flex_row()
      .items_center()
      .bg(ui::white_a(0.06f))
      .border_1()
      .border_color(ui::white_a(0.14f))
      .child(gui::pulse(gui::div().id("offline-dot").size(gui::px(6)).rounded_full().bg(ui::lime),
                        "offline-pulse",
                        {std::chrono::milliseconds(1200), [](float p) { return ui::cosine_fade(p, 0.65f); }}))
      .child(gui::div()
                 .text_size(13)
                 .font_weight(500)
                 .text_color(ui::white_a(0.96f))
                 .child(std::string(en ? "Reconnecting…" : "Reconectando…")))
      .child(std::move(retry));
}

// Takes the element by value and hands it back, so it can wrap a button before `on_click` is
// chained. Only the left press is stopped, the one button the title row listens to.
gui::Div stop_press(gui::Div d) {
  return std::move(d).on_mouse_down(gui::MouseButton::Left,
                                    [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
}

}  // namespace

std::string connection_tooltip(const Store& s) {
  const auto& t = texts::MainTexts::for_language(s.english);
  switch (s.gateway_state) {
    case GatewayState::ready: return std::string(t.connected);
    case GatewayState::connecting: return std::string(t.connecting);
    case GatewayState::offline: return std::string(t.offline_2);
  }
  // Reached only by a value outside the three states; the tooltip text is then empty.
  return {};
}

std::string search_tooltip(bool english) {
  // The shortcut is literal text in both languages, not read from a key binding, so a changed
  // binding must be changed here too.
  return std::string(texts::MainTexts::for_language(english).go_channel_conversation) + " (Ctrl+K)";
}

void flip_notifications(Store& s) {
  s.prefs.notify = !s.prefs.notify;
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void flip_sounds(Store& s, gui::App&) {
  s.prefs.sounds = !s.prefs.sounds;
  s.mark_prefs_changed();
  // Tested after the flip: turning sounds on is confirmed by a sound, turning them off stays
  // silent.
  if (s.prefs.sounds) sfx::play(s.engine(), 18);  // past the store's trigger, which never plays 18
}

gui::Div title_bar(Shell& shell, const Store& s, gui::Window&, Cx& cx) {
  const bool en = s.english;
  const auto& t = texts::MainTexts::for_language(en);
  const gui::Entity<Core>& core = shell.core();
  auto weak = cx.weak_entity();
  const bool sounds = s.prefs.sounds;
  const bool notify = s.prefs.notify;

  // The weak handle keeps the handler from holding the Shell alive; once the Shell is gone the
  // click does nothing. `toggle_switcher` also returns early while the store has no `me`.
  auto search = stop_press(ui::bar_icon_button("tb-search", "search", false))
                    .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                        sh.toggle_switcher(w, c);
                        c.notify();
                      });
                    });
  // Icon and tooltip show the preference as it was at this build, but the click flips the Store's
  // current value, so two clicks before a redraw cancel out.
  auto sound = stop_press(ui::bar_icon_button("tb-sound", sounds ? "volume-2" : "volume-x", !sounds))
                   .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     with_store(app, core, [&](Store& st) { flip_sounds(st, app); });
                   });
  auto bell = stop_press(ui::bar_icon_button("tb-notify", notify ? "bell" : "bell-off", !notify))
                  .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    with_store(app, core, [&](Store& st) { flip_notifications(st); });
                  });
  // Taken out of the row's flow and anchored to its `relative` box, so the title stays centred on
  // the full width instead of shifting left by the buttons' width.
  auto buttons = gui::div()
                     .absolute()
                     .right(gui::px(14))
                     .top(gui::px(0))
                     .bottom(gui::px(0))
                     .flex_row()
                     .items_center()
                     .gap(gui::px(4))
                     .child(ui::tooltip_owned(std::move(search), search_tooltip(en)))
                     .child(ui::tooltip_owned(std::move(sound), std::string(sounds ? t.sounds_2 : t.sounds_off)))
                     .child(ui::tooltip_owned(std::move(bell),
                                              std::string(notify ? t.notifications_2 : t.notifications_muted)));

  // A double click arrives as two presses: the first, with a count of 1, starts a system move, and
  // the second takes the double-click branch.
  auto row = gui::div()
                 .id("titlebar")
                 .relative()
                 .h(gui::px(44))
                 .w_full()
                 .flex_none()
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent& e, gui::Window& w, gui::App&) {
                   if (e.click_count >= 2)
                     w.title_bar_double_click();
                   else
                     w.start_system_move();
                 });
  // The pill follows its own flag, not `gateway_state`, so the dot can still show connecting or
  // offline beside the title while the flag is unset.
  if (s.frames.reconnect_banner) {
    row.child(reconnecting_pill(s, core));
  } else {
    row.child(gui::div()
                  .id("tb-title")
                  .flex_row()
                  .items_center()
                  .gap(gui::px(8))
                  .child(connection_dot(s))
                  .child(gui::div()
                             .id("tb-title-text")
                             .text_size(13)
                             .font_weight(500)
                             .text_color(ui::text_muted)
                             .child(page_title(s))));
  }
  return std::move(row).child(std::move(buttons));
}

}  // namespace zuna::shell
