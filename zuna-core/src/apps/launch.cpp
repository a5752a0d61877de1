// Opening an app in the voice room (a launch token forwarded as "app.start"), the fresh launch
// of a draft's page, and the HEAD probe of a page before it is shown.
#include <boost/json/object.hpp>

#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

// Fetches launch tokens for apps and tests pages before they are shown. A token fetched by
// start_app_in_room is forwarded to the room by on_start, while one fetched by refresh_app_launch
// serves on_relaunch just for the page address in its claims. The result of the HEAD request goes
// to on_probe, which marks the page ready or failed and may ask for a fresh launch. The room can
// change while a request is under way, so handlers compare what the request carried with the
// present state before they touch a room.
boost::asio::awaitable<void> probe_page(AppsRequest request, std::string url, std::weak_ptr<Runtime> runtime,
                                        StoreEventSender events) {
  tavro::ClientSettings settings;
  settings.timeout = std::chrono::seconds(12);
  auto client = std::make_shared<tavro::HttpClient>(std::move(runtime), std::move(settings));
  tavro::RawRequest head;
  head.method = "HEAD";
  head.url = std::move(url);
  // These are the headers a browser sends when it loads a page into an iframe, so the server sees
  // the same kind of request as the real load.
  head.headers = {{"sec-fetch-dest", "iframe"}, {"sec-fetch-mode", "navigate"}};
  auto response = co_await client->perform(std::move(head));
  // Zero stands for no answer at all, which on_probe turns into "offline".
  const uint16_t status = response.responded ? response.status : 0;
  events.send(AppsResult{std::move(request), nullptr, status});
}

namespace detail {

void on_start(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("start:" + r.request.second);
  const auto token = fr::str(r.reply, "token");
  if (r.status == 200 && token) {
    const std::string& room = r.request.first;
    // The user may have left or changed rooms while the token was fetched; the app must not then
    // open in a room they are no longer in.
    if (current_room(s) != room || room.empty()) return;
    const auto claims = token_claims(*token);
    // Claims that cannot be read count as not being a draft, and the token is forwarded all the
    // same.
    const bool draft = claims && fr::str_or(*claims, "estado", "") == "rascunho";
    s.apps.pending_starts[room] = draft;
    s.send_value(object{{"t", "app.start"}, {"channel", room}, {"launch", *token}});
    return;
  }
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "O app não abriu", "The app did not open"),
               reply_error_text(r.status, r.reply, s.english, false, true), std::nullopt, 1);
}

void on_relaunch(Store& s, const AppsResult& r) {
  std::optional<std::string> url;
  if (auto token = fr::str(r.reply, "token"); r.status == 200 && token) {
    const auto claims = token_claims(*token);
    url = claims ? fr::str_or(*claims, "url", "") : std::string();
  }
  auto it = s.apps.room_apps.find(r.request.first);
  // A reply for an older opening is dropped: asked at count 3, it no longer applies once the page
  // has been opened again and the count is 4.
  if (it == s.apps.room_apps.end() || it->second.open_count != r.request.count) return;
  auto& room = it->second;
  // The address from the token is taken when it fits this session's app and version; otherwise the
  // page is marked failed below.
  if (url && app_url_prefix(room.session.app, room.session.ver, *url)) {
    room.page_url = *url;
    // Raising the count also makes probes of the old address stale, since their "id:3" no longer
    // equals "id:4".
    room.open_count += 1;
    room.dismissed = false;
    s.open_app_page(r.request.first);
    return;
  }
  room.page = PageStatus::failed;
  room.failure = r.status == 0 ? "offline" : "gone";
}

void on_probe(Store& s, const AppsResult& r) {
  auto it = s.apps.room_apps.find(r.request.first);
  if (it == s.apps.room_apps.end()) return;
  auto& room = it->second;
  // The session id and the open count together name one opening of the page, so a probe of an
  // earlier one changes nothing.
  if (room.session.id + ":" + std::to_string(room.open_count) != r.request.second) return;
  if (r.status >= 200 && r.status <= 399) {
    room.page = PageStatus::ready;
    room.failure.clear();
    return;
  }
  room.page = PageStatus::failed;
  room.failure = r.status == 0 ? "offline" : (r.status == 404 || r.status == 410) ? "gone" : "error";
  // A draft page that is gone gets a new launch if this user is the host and the page still has
  // the session's own address. Once on_relaunch has put another address there, the test fails and
  // a second 404 does not start another round.
  if (code_is_gone(true, room.failure) && room.draft && s.my_id() == room.session.by &&
      room.page_url == room.session.url)
    s.refresh_app_launch(r.request.first);
}

}  // namespace detail
}  // namespace zuna::apps

namespace zuna {

using boost::json::object;
using boost::json::value;
namespace fr = store::fr;

void Store::start_app_in_room(std::string_view app, std::optional<std::string> version) {
  const std::string room = apps::detail::current_room(*this);
  if (room.empty()) {
    push_toast("Apps",
               fr::pick(english, "Entre numa sala de voz para abrir um app com a turma.",
                        "Join a voice room to open an app with everyone."),
               std::nullopt, 1);
    return;
  }
  auto id = apps::detail::segment(app);
  if (!id) return;
  // The key holds the id as given, not its encoded form, because on_start erases it by the text
  // carried in the request.
  apps.in_flight.insert("start:" + std::string(app));
  apps.ended_app.reset();
  object body;
  body["versao_id"] = version ? value(*version) : value(nullptr);
  spawn_apps_request({apps::AppsRequest::Start, 0, room, std::string(app), 0}, true, "POST",
                     "/api/zuna/apps/" + *id + "/abrir", value(std::move(body)));
}

void Store::refresh_app_launch(std::string_view channel) {
  auto it = apps.room_apps.find(std::string(channel));
  if (it == apps.room_apps.end()) return;
  auto& r = it->second;
  r.page = apps::PageStatus::pending;
  // The current count travels with the request so that on_relaunch can tell whether the page was
  // reopened meanwhile.
  spawn_apps_request({apps::AppsRequest::Relaunch, 0, std::string(channel), {}, r.open_count}, true, "POST",
                     "/api/zuna/apps/" + apps::percent_encode(r.session.app) + "/abrir",
                     value(object{{"versao_id", r.session.ver}}));
}

}  // namespace zuna
