// The app directory with its search, my apps and my sites: the loads and how their replies
// land in the store.
#include <boost/json/object.hpp>

#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/internal.hpp"
#include "zuna-core/src/store/apps_urls.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace fr = store::fr;
using boost::json::value;

namespace {

// Loads of the directory, a search, the user's own apps and their sites go out from Store methods,
// which put a key such as "dir" or "mine" in in_flight before the request is spawned. The reply
// comes back with the request that caused it, and its handler removes the key, notes or clears a
// failure time under the same key, and stores the parsed list. A failed first load leaves an empty
// list rather than none, so failed_at is what tells a failure from a truly empty answer. Removal
// from the directory keeps no key and ends by loading the user's apps again.
void loaded(Store& s, const std::string& key, bool ok) {
  if (ok) {
    s.apps.failed_at.erase(key);
  } else {
    s.apps.failed_at[key] = s.clock().now();
  }
}

// A reply whose "apps" cannot be read gives an empty list, so a 200 with a malformed body counts
// as a successful load of nothing.
std::vector<records::DirApp> dir_list(const value& reply) {
  auto list = records::DirApp::from_value(fr::field(reply, "apps"));
  return list ? std::move(*list) : std::vector<records::DirApp>{};
}

std::vector<Site> site_list(const value& reply) {
  std::vector<Site> out;
  if (const auto* arr = fr::field(reply, "sites").if_array())
    for (const auto& v : *arr) {
      // One entry of the wrong type is skipped without losing the rest; an object that lacks texts
      // is still listed, with those texts empty.
      if (!v.is_object()) continue;
      Site site;
      site.titulo = fr::str_or(v, "titulo", "");
      site.url = fr::str_or(v, "url", "");
      // Anything but a real boolean leaves the default that Site gives this field.
      if (const auto* r = v.get_object().if_contains("rodavel"); r && r->is_bool()) site.rodavel = r->get_bool();
      site.build_id = fr::str_or(v, "build_id", "");
      out.push_back(std::move(site));
    }
  return out;
}

}  // namespace

namespace detail {

void on_mine(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("mine");
  loaded(s, "mine", r.status == 200);
  if (r.status == 200) {
    auto list = records::MyApp::from_value(fr::field(r.reply, "apps"));
    s.apps.mine = list ? std::move(*list) : std::vector<records::MyApp>{};
  } else if (!s.apps.mine) {
    // After a failure the list exists but is empty, which also stops fetch_sites from asking for
    // it again. A list loaded earlier is kept as it was.
    s.apps.mine.emplace();
  }
}

// The request's first text is the search query, empty for the plain directory, and its flag says
// whether a further page was asked for.
void on_directory(Store& s, const AppsResult& r) {
  auto& st = s.apps;
  const std::string& query = r.request.first;
  if (!query.empty()) {
    // A late reply must not replace a newer search: with "ab" sent and then "abc", the reply for
    // "ab" is dropped here. It returns before the key is erased, since "search" now stands for the
    // newer request.
    if (query != st.search_text) return;
    st.in_flight.erase("search");
    loaded(s, "search", r.status == 200);
    // A failed search stores an empty result under its query too, so the result on show belongs to
    // the current text.
    st.search_result = {query, r.status == 200 ? dir_list(r.reply) : std::vector<records::DirApp>{}};
    return;
  }
  st.in_flight.erase("dir");
  loaded(s, "dir", r.status == 200);
  if (r.status == 200) {
    auto page = dir_list(r.reply);
    if (auto next = fr::str(r.reply, "proximo")) {
      st.next_cursor = std::string(*next);
    } else {
      // Without this the cursor of an earlier page would outlive the last page.
      st.next_cursor.reset();
    }
    // A further page is appended, so 20 apps shown and 20 received make 40; a first page replaces
    // the whole list.
    if (r.request.flag && st.directory) {
      for (auto& a : page) st.directory->push_back(std::move(a));
    } else {
      st.directory = std::move(page);
    }
  } else if (!r.request.flag && !st.directory) {
    // Just a failed first page ends here with an empty list. A failed further page changes neither
    // the apps already shown nor the cursor.
    st.directory.emplace();
  }
}

void on_unlist(Store& s, const AppsResult& r) {
  const std::string title = fr::pick(s.english, "Tirar do diretório", "Remove from directory");
  if (r.status >= 200 && r.status <= 299) {
    s.push_toast(title, fr::pick(s.english, "O app saiu do diretório.", "The app left the directory."));
    // The list in memory is not edited by hand; it is loaded again from the server.
    s.fetch_my_apps();
  } else {
    s.push_toast(title, network_error_text(s.english), std::nullopt, 1);
  }
}

void on_sites(Store& s, const AppsResult& r) {
  s.apps.in_flight.erase("sites");
  loaded(s, "sites", r.status == 200);
  if (r.status == 200) {
    s.apps.sites = site_list(r.reply);
  } else if (!s.apps.sites) {
    s.apps.sites.emplace();
  }
}

}  // namespace detail
}  // namespace zuna::apps

namespace zuna {

void Store::load_app_directory(uint8_t tab) {
  apps.tab = tab;
  apps.opened_by_link = false;
  apps.bring_tab_request = false;
  if (tab == 0) {
    // A failed load leaves an empty directory in place, so testing the list alone would not retry
    // it; the failure time does.
    if (!apps.directory || apps.failed_at.contains("dir")) search_apps("", false);
  } else if (tab == 1) {
    fetch_my_apps();
  } else {
    fetch_sites();
  }
}

// An empty query means the directory itself. A search asks with an empty cursor, whatever `more`
// says.
void Store::search_apps(std::string query, bool more) {
  auto& st = apps;
  if (!query.empty()) {
    st.search_text = query;
    st.in_flight.insert("search");
    // The path is built before the query is moved into the request on the next statement.
    std::string path = "/api/zuna/apps?busca=" + apps::percent_encode(query) + "&cursor=";
    spawn_apps_request({apps::AppsRequest::Directory, 0, std::move(query), {}, 0}, false, "GET", std::move(path),
                       std::nullopt);
    return;
  }
  // With the text cleared, on_directory drops the reply of a search still under way.
  st.search_text.clear();
  st.search_result.reset();
  st.in_flight.insert("dir");
  // Without `more` the cursor stays empty and the listing starts from its first page.
  const std::string cursor = more && st.next_cursor ? *st.next_cursor : std::string();
  spawn_apps_request({apps::AppsRequest::Directory, static_cast<uint8_t>(more), {}, {}, 0}, false, "GET",
                     "/api/zuna/apps?busca=&cursor=" + apps::percent_encode(cursor), std::nullopt);
}

void Store::fetch_my_apps() {
  if (!apps::detail::signed_in(*this)) return;
  apps.in_flight.insert("mine");
  spawn_apps_request({apps::AppsRequest::Mine}, true, "GET", "/api/zuna/apps/minhas", std::nullopt);
}

void Store::fetch_sites() {
  if (!apps::detail::signed_in(*this) || apps::request_in_flight(apps, "sites")) return;
  apps.in_flight.insert("sites");
  spawn_apps_request({apps::AppsRequest::Sites}, true, "GET", "/api/zuna/meus-sites", std::nullopt);
  if (!apps.mine) fetch_my_apps();
}

void Store::remove_from_directory(std::string_view app) {
  auto id = apps::detail::segment(app);
  // An id such as ".." would turn this DELETE towards another route, so no request is made for it.
  if (!id) return;
  spawn_apps_request({apps::AppsRequest::Unlist}, true, "DELETE", "/api/zuna/apps/" + *id, std::nullopt);
}

void Store::code_link_fetch_sites(std::string_view reference) {
  apps.bring_ref = std::string(reference);
  apps.last_draft.reset();
  apps.opened_by_link = true;
  apps.tab = 2;
  apps.bring_tab_request = true;
  // The tab and the reference are set before this call because it may return at once, when signed
  // out or when the sites are already loading.
  fetch_sites();
}

}  // namespace zuna
