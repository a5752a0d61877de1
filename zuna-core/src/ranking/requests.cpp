// The request side of the rankings: throttles, gates, optimistic changes and the request task.
#include "zuna-core/src/ranking/ranking.hpp"

#include "zuna-core/src/ranking/lookups.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/tavro_api.hpp"

namespace zuna::ranking {

namespace {
using namespace std::chrono_literals;
namespace fr = store::fr;

// A ranking kind or user name as one path or query segment.
std::string ranking_segment(std::string_view text) {
  return store::percent_encode_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string lang(const Store& s) { return s.english ? "en" : "pt"; }

// More whole seconds than the limit since `at` (9 s for a failed state, 59 s otherwise).
template <typename T>
bool due(const Store& s, Instant at, const LoadState<T>& state) {
  const auto limit = state.load == Load::Failed ? 9s : 59s;
  const auto now = s.clock().now();
  // The difference is cut to whole seconds and must exceed the limit: 59.9 s counts as 59 and is
  // not due, 60 s is. A clock set back makes the state due at once, instead of leaving it fresh
  // until the old time is reached again.
  return now < at || std::chrono::duration_cast<std::chrono::seconds>(now - at) > limit;
}

bool ascii_ieq(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. Only
  // A to Z are folded, so accented letters must match byte for byte.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// Every parameter is taken by value, since the coroutine outlives the spawn_request call that
// starts it. The kind travels along and comes back in the event, which tells
// Store::on_ranking_reply what was asked.
boost::asio::awaitable<void> request_task(tavro_api::ApiContext api, std::string method, std::string path,
                                          std::optional<boost::json::value> body, RankingKind kind,
                                          StoreEventSender events) {
  auto reply = co_await tavro_api::request(std::move(api), std::move(method), std::move(path), std::move(body));
  events.send(StoreEvent::Ranking{std::move(kind), std::move(reply.value), reply.status});
}

void change_pref(Store& s, std::string_view key, records::Pref next, boost::json::value v) {
  auto& st = s.ranking_state;
  // Copied before the new value is stored. It travels with the request, and restore_key takes the
  // old setting from it if the change fails.
  std::optional<records::Pref> previous = st.pref;
  st.pref = std::move(next);
  st.prefs_busy = true;
  boost::json::object body;
  // The body holds just the changed setting, for example mostrar_github with true, not the whole
  // record.
  body[key] = std::move(v);
  spawn_request(s, kind::PrefChange{std::move(previous), std::string(key)}, "PUT",
                "/api/zuna/perfil/ajustes?idioma=" + lang(s), boost::json::value(std::move(body)));
}
}  // namespace

std::string_view window_query(RankingWindow w) {
  switch (w) {
    case RankingWindow::Semana: return "semana";
    case RankingWindow::Mes: return "mes";
    case RankingWindow::Tudo: return "tudo";
  }
  // Reached only by a value outside the enumerators. With no default case, the compiler can warn
  // when a new window lacks its text.
  return "semana";
}

bool signed_in(const Store& s) { return s.account_io.token && s.account_io.token->get().has_value(); }

bool may_change_visibility(const Store& s) {
  const auto& pref = s.ranking_state.pref;
  // Preferences not yet loaded do not forbid the change, but an unknown account does: it must be
  // present, not minor and of age "adult".
  if (pref && !pref->pode_mudar) return false;
  const auto& acc = s.account.account;
  return acc && !acc->minor && acc->age == "adult";
}

void spawn_request(Store& s, RankingKind k, std::string_view method, std::string path,
                   std::optional<boost::json::value> body) {
  const auto& rt = s.runtime();
  // Without a runtime nothing is sent and no reply will follow.
  if (!rt) return;
  rt->spawn(request_task(s.http_alt, std::string(method), std::move(path), std::move(body), std::move(k), s.events()));
}

void refresh_all(Store& s) {
  if (!signed_in(s)) return;
  auto& st = s.ranking_state;
  const Instant now = s.clock().now();
  // Due when never fetched, when the clock has gone back, or after 600 s. The stamp is set before
  // the reply, so repeated calls meanwhile send no second request.
  if (!st.boards_fetched_at || now < *st.boards_fetched_at || now - *st.boards_fetched_at >= 600s) {
    st.boards_fetched_at = now;
    spawn_request(s, kind::Boards{}, "GET", "/api/zuna/rankings?idioma=" + lang(s), std::nullopt);
  }
  fetch_rankings(s, false);
  if (!st.pref) fetch_profile_prefs(s);
}

void fetch_rankings(Store& s, bool force) {
  if (!signed_in(s)) return;
  auto& st = s.ranking_state;
  const auto key = std::pair{st.selected_tipo, st.selected_window};
  auto it = st.rankings.find(key);
  if (it != st.rankings.end()) {
    auto& slot = it->second;
    // A list still loading is not asked for twice, even when forced; force skips only the age
    // check.
    if (slot.state.load == Load::Loading) return;
    if (!force && !due(s, slot.fetched_at, slot.state)) return;
    // A loaded list stays visible while its refresh runs. A failed one goes back to Loading and
    // loses its reason.
    if (slot.state.load != Load::Loaded) slot.state = {Load::Loading, std::nullopt, ""};
  } else {
    st.rankings[key] = RankingSlot{s.clock().now(), {}};
  }
  // The board and window go with the request, so the reply lands in the right slot even if the
  // selection has changed by then.
  spawn_request(s, kind::RankingList{key.first, key.second}, "GET",
                "/api/zuna/rankings?tipo=" + ranking_segment(key.first) + "&janela=" +
                    std::string(window_query(key.second)) + "&idioma=" + lang(s),
                std::nullopt);
}

void fetch_profile(Store& s, std::string_view id) {
  if (id.empty() || id == "tavro" || !signed_in(s)) return;
  auto& st = s.ranking_state;
  const std::string sub = account_sub(s);
  std::string segment;
  // The signed-in user can be named by my_id or by the account's sub; both use the path "eu". The
  // GitHub card is fetched along with it if not held.
  if (id == s.my_id() || (!sub.empty() && id == sub)) {
    segment = "eu";
    if (!st.github) fetch_github(s);
  } else if (auto k = s.ranking_user_text(id)) {
    segment = ranking_segment(*k);
  } else {
    // Other people are known only through entries of a ranked list already received, as list_reply
    // fills that map. For an unknown id there is no path to ask for.
    return;
  }
  const Instant now = s.clock().now();
  auto it = st.profiles.find(std::string(id));
  if (it != st.profiles.end()) {
    auto& slot = it->second;
    if (slot.state.load == Load::Loading || !due(s, slot.fetched_at, slot.state)) return;
    // Starts over with a new stamp, while a loaded profile keeps its data and its old stamp until
    // the reply.
    if (slot.state.load != Load::Loaded) slot = ProfileSlot{now, {}};
  } else {
    st.profiles[std::string(id)] = ProfileSlot{now, {}};
  }
  // Checked after the insertion: with 64 profiles held, a new one makes 65 and the one with the
  // oldest stamp goes. The profile being asked for is passed over, so its slot is still there when
  // the reply comes.
  if (st.profiles.size() > kMaxProfiles) {
    auto oldest = st.profiles.end();
    for (auto p = st.profiles.begin(); p != st.profiles.end(); ++p)
      if (p->first != id && (oldest == st.profiles.end() || p->second.fetched_at < oldest->second.fetched_at))
        oldest = p;
    if (oldest != st.profiles.end()) st.profiles.erase(oldest);
  }
  spawn_request(s, kind::ProfileOf{std::string(id)}, "GET", "/api/zuna/perfil/" + segment + "?idioma=" + lang(s),
                std::nullopt);
}

void fetch_profile_prefs(Store& s) {
  auto& st = s.ranking_state;
  if (!signed_in(s) || st.prefs_busy) return;
  const Instant now = s.clock().now();
  // At most one fetch in 10 s, counted from the last request and not from its reply. A stamp in
  // the future does not block.
  if (st.prefs_fetched_at && now >= *st.prefs_fetched_at && now - *st.prefs_fetched_at < 10s) return;
  st.prefs_fetched_at = now;
  st.prefs_busy = true;
  spawn_request(s, kind::PrefsFetch{}, "GET", "/api/zuna/perfil/ajustes?idioma=" + lang(s), std::nullopt);
}

void set_pref(Store& s, std::string_view key, bool value) {
  // Only switching on needs permission; switching off passes this gate for everyone.
  if (value && !may_change_visibility(s)) {
    s.play_sfx(17);
    return;
  }
  if (!signed_in(s)) {
    s.push_toast(fr::pick(s.english, "Aparecer nos rankings", "Show me on leaderboards"),
                 fr::pick(s.english, "Entre com a sua conta Tavro para ver o ranking.",
                          "Sign in with your Tavro account to see the leaderboard."),
                 std::nullopt, 1);
    return;
  }
  // The starting value when nothing is loaded. restore_key compares with the same values to tell
  // that nothing else was changed.
  records::Pref next = s.ranking_state.pref.value_or(records::Pref{false, false, std::nullopt, std::nullopt,
                                                                   std::nullopt, true});
  if (key == "aparecer_nos_rankings")
    next.aparecer_nos_rankings = value;
  else if (key == "mostrar_criacoes")
    next.mostrar_criacoes = value;
  else if (key == "mostrar_github")
    next.mostrar_github = value;
  else
    return;
  change_pref(s, key, std::move(next), boost::json::value(value));
}

void set_visibility(Store& s, std::string_view key, std::string_view value) {
  // Unlike set_pref, this gate holds for every value, and being signed out also gives just the
  // sound.
  if (!may_change_visibility(s) || !signed_in(s)) {
    s.play_sfx(17);
    return;
  }
  records::Pref next = s.ranking_state.pref.value_or(records::Pref{true, true, std::nullopt, std::nullopt,
                                                                   std::nullopt, true});
  if (key == "nome_no_ranking")
    next.nome_no_ranking = std::string(value);
  else if (key == "foto_no_ranking")
    next.foto_no_ranking = std::string(value);
  else
    return;
  change_pref(s, key, std::move(next), boost::json::value(boost::json::string_view(value.data(), value.size())));
}

void fetch_github(Store& s) {
  auto& st = s.ranking_state;
  if (!signed_in(s) || st.github_busy) return;
  // Stays set until the card's reply arrives, so views may call this repeatedly without sending
  // more requests.
  st.github_busy = true;
  spawn_request(s, kind::GithubCard{}, "GET", "/api/zuna/github?idioma=" + lang(s), std::nullopt);
}

void toggle_highlighted_repo(Store& s, std::string_view name) {
  auto& gh = s.ranking_state.github;
  if (!gh) return;
  std::vector<std::string> names;
  for (const auto& r : gh->destaques) names.push_back(r.nome);
  // Names match regardless of ASCII case, so toggling "Demo" removes a highlighted "demo" instead
  // of adding it twice.
  auto found = std::find_if(names.begin(), names.end(), [&](const auto& n) { return ascii_ieq(n, name); });
  if (found != names.end()) {
    names.erase(found);
  } else {
    // A limit of 0 stands for 6. With six highlighted, a seventh is refused with the sound, while
    // removing one still works because that branch skips this check.
    const uint64_t limit = gh->limite ? gh->limite : 6;
    if (names.size() >= limit) {
      s.play_sfx(17);
      return;
    }
    names.emplace_back(name);
  }
  // The view needs full records, so names are looked up among the known repositories. One not
  // found there is missing from the view until the reply, but is still sent.
  std::vector<records::Repo> shown;
  if (gh->repos)
    for (const auto& n : names) {
      auto r = std::find_if(gh->repos->begin(), gh->repos->end(), [&](const auto& x) { return ascii_ieq(x.nome, n); });
      if (r != gh->repos->end()) shown.push_back(*r);
    }
  gh->destaques = std::move(shown);
  boost::json::array list;
  // The request carries the complete new list, not just the toggled name.
  for (const auto& n : names) list.emplace_back(n);
  spawn_request(s, kind::GithubHighlights{}, "PUT", "/api/zuna/github?idioma=" + lang(s),
                boost::json::value(boost::json::object{{"repos", std::move(list)}}));
}

void open_github_connect(Store& s) {
  const std::string& root = s.http_alt.base;
  std::string url = root + "/zuna/github?lang=" + lang(s);
  // The server's address is used only when it lies under the API's own root. The added slash keeps
  // out a longer host name that merely begins with the same text.
  if (const auto& gh = s.ranking_state.github; gh && !gh->conectar_url.empty() &&
                                              fr::starts_with(gh->conectar_url, root + "/"))
    url = gh->conectar_url;
  // Connecting an account changes both the profile and the card, so the cached copies go now and
  // the next fetch_profile reads them afresh.
  forget_own_profile(s);
  s.ranking_state.github.reset();
  s.account_io.open_urls.push_back(std::move(url));
}

void open_build_page(Store& s) { s.account_io.open_urls.push_back(s.http_alt.base + "/build"); }

void forget_own_profile(Store& s) {
  auto& profiles = s.ranking_state.profiles;
  // The own profile may be cached under either id that fetch_profile accepts, so both are erased.
  profiles.erase(s.my_id());
  if (const std::string sub = account_sub(s); !sub.empty()) profiles.erase(sub);
}

void age_for_language(Store& s) {
  auto& st = s.ranking_state;
  st.boards_fetched_at.reset();
  // 70 s exceeds both limits in due, 59 s and 9 s, so each loaded or failed slot is asked for
  // again on its next fetch. The old texts stay visible until then.
  for (auto& [k, slot] : st.rankings) slot.fetched_at -= 70s;
  for (auto& [k, slot] : st.profiles) slot.fetched_at -= 70s;
}

}  // namespace zuna::ranking
