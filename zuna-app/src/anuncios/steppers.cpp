#include "zuna-app/src/anuncios/steppers.hpp"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <string>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::anuncios {

namespace {

boost::json::object campaign_object(std::string_view campaign) {
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(campaign, ec);
  if (ec || !v.is_object()) return {};
  return std::move(v.as_object());
}

void read_day(const boost::json::object& o, std::string_view key, int64_t& out) {
  if (const auto* v = o.if_contains(key)) {
    if (v->is_int64()) out = v->as_int64();
    else if (v->is_uint64() && v->as_uint64() <= 366) out = static_cast<int64_t>(v->as_uint64());
  }
}

}  // namespace

CampaignForm campaign_schedule(std::string_view campaign) {
  const boost::json::object o = campaign_object(campaign);
  CampaignForm f;
  if (const auto* paid = o.if_contains("paid"); paid && paid->is_bool()) f.explore = paid->as_bool();
  read_day(o, "startDay", f.start);
  read_day(o, "days", f.days);
  read_day(o, "endDay", f.end);
  return f;
}

void set_campaign_schedule(std::string& campaign, const CampaignForm& f) {
  boost::json::object o = campaign_object(campaign);
  o["startDay"] = f.start;
  o["days"] = f.days;
  o["endDay"] = f.end;
  campaign = boost::json::serialize(o);
}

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
  CampaignForm f = campaign_schedule(shell.ads_editor.campaign);
  adjust_schedule(f, row, step);
  set_campaign_schedule(shell.ads_editor.campaign, f);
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
    shell.ads_editor.campaign_id.reset();
    cx.notify();
  }
}

}  // namespace zuna::anuncios
