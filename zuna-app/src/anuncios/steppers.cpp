/*
 * Changes the campaign editor's schedule one day at a time and runs the campaign's action buttons.
 * Clicks go through a weak Shell handle to a plain function that edits the Shell's state and calls
 * the Store. Start and end are day offsets with 0 as today, and the rules keep a run within 90
 * days.
 */
#include "zuna-app/src/anuncios/steppers.hpp"

#include <algorithm>
#include <string>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::anuncios {

void adjust_schedule(AdDraft& d, ScheduleRow row, int step) {
  switch (row) {
    // The lower bound is the start itself once it is in the past: from -5, a step back stays at -5
    // and a step forward gives -4, instead of jumping to 0.
    case ScheduleRow::start:
      if (d.paid) {
        d.startDay = std::clamp<int64_t>(d.startDay + step, std::min<int64_t>(d.startDay, 0), 30);
      } else {
        d.startDay = std::clamp<int64_t>(d.startDay + step, std::min<int64_t>(d.startDay, 0), 365);
        d.endDay = std::max(d.endDay, d.startDay);
        // Both ends count, so 89 apart is 90 days. Moving the start from 10 to 9 with the end at
        // 99 pulls the end to 98.
        if (d.endDay - d.startDay >= 90) d.endDay = d.startDay + 89;
      }
      return;
    case ScheduleRow::days:
      d.days = std::clamp<int64_t>(d.days + step, 1, 90);
      return;
    case ScheduleRow::end: {
      const int64_t lo = std::max<int64_t>(d.startDay, 0);
      const int64_t hi = d.startDay + 89;
      // `std::clamp` is undefined when its bounds are reversed: a start of -90 gives 0 and -1.
      if (lo > hi) return;
      d.endDay = std::clamp<int64_t>(d.endDay + step, lo, hi);
      return;
    }
  }
}

void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleRow row, int step) {
  adjust_schedule(shell.ads_editor.draft, row, step);
  cx.notify();
  shell::with_store(cx.app(), shell.core(), [](Store& s) { s.ad_error.reset(); });
  shell::with_store(cx.app(), shell.core(), [](Store& s) { ui::ask_sfx(s, 3); });
}

gui::Div date_stepper(std::string prefix, std::string label, ScheduleRow row, gui::WeakEntity<Shell> shell) {
  // `arrow` borrows `prefix` by reference, so `prefix` must not be moved from; the click handlers
  // hold copies.
  auto arrow = [&](const char* suffix, std::string_view icon, int step) {
    return ui::icon_button(prefix + suffix, icon, ui::text_muted, 16)
        .on_click([shell, row, step](const gui::ClickEvent&, gui::Window&, gui::App& app) {
          shell.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { step_schedule(sh, cx, row, step); });
        });
  };
  return gui::div().flex_row().items_center().justify_between().h(gui::px(42)).px(gui::px(12)).rounded(12)
      .bg(ui::field_fill).border_1().border_color(ui::white_a(0.10f))
      .child(arrow("-m", "chevron-left", -1))
      .child(gui::div().id(prefix + "-l").min_w(gui::px(120)).text_center().text_size(14).text_color(ui::text_primary)
                 .child(std::move(label)))
      .child(arrow("-p", "chevron-right", +1));
}

// Leaves the view right after the call, without waiting for an outcome; pausing and resuming stay
// on it.
void campaign_action(Shell& shell, gui::Context<Shell>& cx, std::string_view kind, std::string_view campaign) {
  shell::with_store(cx.app(), shell.core(), [&](Store& s) { s.get_ad(campaign, kind); });
  if (kind == "end" || kind == "delete") {
    shell.ads_editor.view = 0;
    shell.ads_editor.campaign_id.reset();
    cx.notify();
  }
}

gui::Div campaign_action_button(std::string campaign, std::string action, std::string label, ui::ButtonKind kind,
                                gui::WeakEntity<Shell> shell) {
  return ui::button("ads-" + action, kind, std::move(label)).h(gui::px(38))
      .on_click([shell, campaign = std::move(campaign), action](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        shell.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { campaign_action(sh, cx, action, campaign); });
      });
}

}  // namespace zuna::anuncios
