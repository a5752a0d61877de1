#include "zuna-app/src/anuncios/steppers.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <string>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::anuncios {

void adjust_schedule(CampaignForm& f, ScheduleRow row, int step) {
  switch (row) {
    case ScheduleRow::start:
      if (f.explore) {
        f.start = std::clamp<int64_t>(f.start + step, std::min<int64_t>(f.start, 0), 30);
      } else {
        f.start = std::clamp<int64_t>(f.start + step, std::min<int64_t>(f.start, 0), 365);
        f.end = std::max(f.end, f.start);
        if (f.end - f.start >= 90) f.end = f.start + 89;
      }
      return;
    case ScheduleRow::days:
      f.days = std::clamp<int64_t>(f.days + step, 1, 90);
      return;
    case ScheduleRow::end: {
      const int64_t lo = std::max<int64_t>(f.start, 0);
      const int64_t hi = f.start + 89;
      if (lo > hi) return;
      f.end = std::clamp<int64_t>(f.end + step, lo, hi);
      return;
    }
  }
}

void step_schedule(Shell& shell, gui::Context<Shell>& cx, ScheduleRow row, int step) {
  adjust_schedule(shell.controls.campaign, row, step);
  cx.notify();
  shell::with_store(cx.app(), shell.core(), [](Store& s) {
    s.ad_error.reset();
    ui::ask_sfx(s, 3);
  });
}

bool send_ad_request(Store& store, std::string_view kind, std::string_view campaign) {
  boost::json::object m;
  m["t"] = "ad:" + std::string(kind);
  m["id"] = campaign;
  return store.send_if_ready(m);
}

void campaign_action(Shell& shell, gui::Context<Shell>& cx, std::string_view kind,
                     std::string_view campaign) {
  shell::with_store(cx.app(), shell.core(), [&](Store& s) { send_ad_request(s, kind, campaign); });
  if (kind == "end" || kind == "delete") {
    shell.controls.open_campaign.reset();
    cx.notify();
  }
}

}  // namespace zuna::anuncios
