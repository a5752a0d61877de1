#include "zuna-app/src/shell/module_modal_digests.hpp"

#include <algorithm>
#include <bit>
#include <set>

#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/apps/ui_state.hpp"
#include "zuna-app/src/chat/code_share_dialog.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/eventos/save.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/projetos/common.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-base/src/local_day.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/records/notices.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/refusals.hpp"

namespace zuna::shell {

namespace {

void add_text(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

// A kept copy's JSON parts copied onto the default resource: a copy on the frame's own would keep
// that frame's whole arena alive for as long as the copy is kept.
template <class T>
void own_storage(T&) {}
void own_storage(records::RelayCommunity& e) {
  if (e.nextEvent) e.nextEvent = boost::json::value(*e.nextEvent, boost::json::storage_ptr());
}

// A stamp that moves whenever the record differs from the last one seen on this thread: exact
// for every field the record holds, at the cost of a spare render when it goes back.
template <class T>
uint64_t stamp_of(const T& v) {
  struct Seen {
    std::optional<T> last;
    uint64_t stamp = 0;
  };
  thread_local Seen seen;
  if (!seen.last || !(*seen.last == v)) {
    seen.last = v;
    own_storage(*seen.last);
    ++seen.stamp;
  }
  return seen.stamp;
}

bool entitled(const store::Market& m, std::string_view kind, std::string_view ref) {
  return std::any_of(m.entitlements.begin(), m.entitlements.end(),
                     [&](const records::Entitlement& e) { return e.kind == kind && e.ref == ref; });
}

const records::RelayCommunity* directory_entry(const Store& s, std::string_view id) {
  auto it = std::find_if(s.frames.directory.begin(), s.frames.directory.end(),
                         [&](const records::RelayCommunity& e) { return e.id == id; });
  return it == s.frames.directory.end() ? nullptr : &*it;
}

bool signed_in(const Store& s) {
  return s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

// A project card or ranking row as drawn: name, cover, visibility, origin, score and place.
void add_summary(ui::Digest& d, const store::ProjectSummary& p) {
  d.add(std::string_view(p.id)).add(std::string_view(p.name)).add(std::string_view(p.cover.key));
  add_text(d, p.cover.url);
  d.add(std::string_view(p.visibility)).add(std::string_view(p.owner.name));
  d.add(p.community.has_value());
  if (p.community) d.add(std::string_view(p.community->second));
  d.add(p.score).add(p.pos);
}

// A pet's home compared whole, the failure notice both pet modals show and whether its cards
// move. Which timed lines show at this instant is the Shell's digest's, woken at each end.
void add_pet_home(ui::Digest& d, const Store& s, const std::string& user) {
  auto it = s.pet_homes.find(user);
  d.add(it != s.pet_homes.end());
  if (it != s.pet_homes.end()) d.add(stamp_of(it->second));
  d.add(s.pet_error.has_value());
  if (s.pet_error) d.add(std::string_view(s.pet_error->first)).add(s.pet_error->second.time_since_epoch().count());
  d.add(s.prefs.reduce_motion);
}

thread_local uint64_t walks = 0;

// The walk through `memo` when there is one, keyed on `key`; counted either way.
template <class Walk>
uint64_t memoized(ui::DigestMemo* memo, uint64_t key, Walk&& walk) {
  auto counted = [&] {
    ++walks;
    return walk();
  };
  return memo ? memo->get(key, counted) : counted();
}

uint64_t wall_walk(const Modal::Wall& m, const Store& s) {
  ui::Digest d;
  d.add(std::string_view(m.wall));
  // The preview's stand-in community, as `MuralPreview` builds it from the directory.
  store::Community c;
  c.id = m.wall;
  if (const records::RelayCommunity* e = directory_entry(s, m.wall)) {
    d.add(1).add(std::string_view(e->name)).add(std::string_view(e->tagline)).add(e->memberCount.value_or(0));
    d.add(std::string_view(e->photo));
    c.name = e->name;
  } else {
    d.add(0);
  }
  auto it = s.mural.walls.find(m.wall);
  d.add(it != s.mural.walls.end());
  if (it != s.mural.walls.end()) {
    const store::WallFeed& listing = it->second;
    d.add(listing.loaded).add(listing.posts.empty()).add(listing.pinned.empty());
    d.add(std::string_view(listing.topic)).add(listing.material);
    d.add(mural::preview_posts_digest(s, c, listing));
  }
  const store::FeedSettings settings = s.feed_settings_of(m.wall);
  d.add(settings.highlight.has_value());
  if (const auto& h = settings.highlight) {
    d.add(std::string_view(h->kind)).add(std::string_view(h->cover)).add(std::string_view(h->title));
    d.add(std::string_view(h->text)).add(std::string_view(h->cta)).add(std::string_view(h->target));
    // The banner lights its dot while anyone is in the room.
    if (h->kind == "live") d.add(mural::detail::room_people_count(s, h->target) > 0);
  }
  if (auto ad = s.sponsored_by_key.find(m.wall); ad != s.sponsored_by_key.end()) {
    const store::SponsoredItem& a = ad->second;
    d.add(1).add(std::string_view(a.campaign)).add(std::string_view(a.title)).add(std::string_view(a.text)).add(std::string_view(a.cta));
    d.add(std::string_view(a.image)).add(std::string_view(a.token)).add(std::string_view(a.destKind));
    d.add(std::string_view(a.destName)).add(a.slot);
  } else {
    d.add(0);
  }
  return d.h;
}

uint64_t event_walk(const Modal::Event& m, const Store& s) {
  ui::Digest d;
  const std::string me = s.my_id();
  d.add(std::string_view(me));
  // A new event's modal turns to the event it created.
  if (!m.event) add_text(d, s.created_event);
  const std::optional<std::string>& shown = m.event ? m.event : s.created_event;
  const store::Market& market = s.account_io.market;
  if (shown) {
    auto it = s.known_events.find(*shown);
    d.add(it != s.known_events.end());
    if (it != s.known_events.end()) {
      const store::EventInfo& e = it->second;
      d.add(stamp_of(e));
      // The faces as drawn: the live card's name and photo where it has them.
      size_t faces = 0;
      for (const records::PersonRef& f : e.faces) {
        if (faces == 5) break;
        if (f.id == me) continue;
        const store::UserCard card = s.user(f.id);
        d.add(std::string_view(f.id)).add(std::string_view(card.name.empty() ? f.name : card.name));
        d.add(std::string_view(!f.photo.empty() ? f.photo : card.photo.value_or(std::string())));
        ++faces;
      }
    }
    d.add(entitled(market, "event_ticket", *shown));
    d.add(market.busy.has_value() && *market.busy == "event_ticket:" + *shown);
  }
  if (const store::Community* c = s.community(m.community)) {
    d.add(1).add(c->has_permission(me, "events")).add(uint8_t(c->role_of(me))).add(c->is_public);
    d.add(std::string_view(store::cover_art_for(c->id, c->cover_art)));
    for (const auto& [id, label] : ui::room_options(s.english, *c)) d.add(std::string_view(id)).add(std::string_view(label));
    d.add(eventos::ticket_selling_open(s, m.community));
  } else if (const records::RelayCommunity* e = directory_entry(s, m.community)) {
    d.add(2).add(std::string_view(e->photo));
  } else {
    d.add(0);
  }
  return d.h;
}

}  // namespace

uint64_t store_digest_walks() { return walks; }

std::optional<uint64_t> wall_store_digest(const Modal::Wall& m, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  const Store& s = *k.store;
  // The posts' time labels name the day ("today, 14:05" turns into a date at midnight).
  const uint64_t key = ui::Digest{}.add(changes).add(std::string_view(m.wall))
                           .add(local_day_start_ms(0, false, s.clock().wall_ms())).h;
  return memoized(memos ? &memos->wall : nullptr, key, [&] { return wall_walk(m, s); });
}

std::optional<uint64_t> event_store_digest(const Modal::Event& m, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  const Store& s = *k.store;
  ui::Digest key;
  key.add(changes).add(m.event.has_value()).add(std::string_view(m.event.value_or(std::string())));
  key.add(std::string_view(m.community));
  ui::Digest d;
  d.add(memoized(memos ? &memos->event : nullptr, key.h, [&] { return event_walk(m, s); }));
  // The event's status and date as they read at this instant, outside the memo: the clock moves
  // without a notify.
  const std::optional<std::string>& shown = m.event ? m.event : s.created_event;
  if (!shown) return d.h;
  auto it = s.known_events.find(*shown);
  if (it == s.known_events.end()) return d.h;
  const store::EventInfo& e = it->second;
  const texts::Lang lang = texts::lang_of(s.english);
  const int64_t now = s.server_now_ms();
  d.add(now >= e.start_at).add(now < e.ends_at);
  d.add(std::string_view(texts::event_status(e.start_at, e.ends_at, now, lang)));
  d.add(std::string_view(texts::date_time(e.start_at, now, lang)));
  return d.h;
}

std::optional<uint64_t> community_preview_store_digest(const Modal::CommunityPreview& m, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  d.add(std::string_view(m.community));
  const records::RelayCommunity* e = directory_entry(s, m.community);
  d.add(e != nullptr);
  if (!e) return d.h;
  d.add(stamp_of(*e)).add(explorar::join_state(s, *e));
  // A paid community's button: subscribed, or a checkout on its way.
  const store::Market& market = s.account_io.market;
  d.add(entitled(market, "community_sub", m.community));
  d.add(market.pending_checkout.has_value() && market.pending_checkout->first == "community_sub" &&
        market.pending_checkout->second == m.community);
  return d.h;
}

std::optional<uint64_t> creator_store_digest(const Modal::Creator&, const Core& k) {
  const Store& s = *k.store;
  const store::Market& market = s.account_io.market;
  ui::Digest d;
  d.add(std::string_view(market.creator.state)).add(market.creator.payouts);
  d.add(market.busy.has_value() && *market.busy == "creator");
  d.add(stamp_of(s.creator_dashboard));
  // The events' dates as they read now ("today" turns into a date at midnight).
  const int64_t now = s.server_now_ms();
  const texts::Lang lang = texts::lang_of(s.english);
  for (const records::TicketEvent& e : s.creator_dashboard.events) d.add(std::string_view(texts::date_time(e.startAt, now, lang)));
  return d.h;
}

std::optional<uint64_t> join_or_create_store_digest(const Modal::JoinOrCreate&, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  d.add(s.gateway_state == GatewayState::ready).add(s.frames.creating).add(s.frames.join_failed);
  add_text(d, s.frames.create_error);
  add_text(d, s.frames.join_error);
  // The age notice and the public switch follow the account's age marks.
  const auto& acc = s.account.account;
  d.add(acc.has_value());
  if (acc) d.add(acc->minor).add(acc->verify.overdue);
  return d.h;
}

std::optional<uint64_t> projects_store_digest(const Modal::Projects& m, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  // A project just created turns the list into its page.
  d.add(s.created_project.has_value());
  const size_t colon = m.scope.find(':');
  const std::string_view prefix = colon == std::string::npos ? std::string_view() : std::string_view(m.scope).substr(0, colon);
  const std::string_view rest = colon == std::string::npos ? std::string_view() : std::string_view(m.scope).substr(colon + 1);
  // The title and whether I may create here.
  if (prefix == "owner") {
    d.add(std::string_view(s.user(rest).name)).add(std::string_view(s.me ? s.me->id : std::string()));
  } else if (prefix == "community") {
    const store::Community* c = s.community(rest);
    d.add(c != nullptr);
    if (c) d.add(std::string_view(c->name));
    if (auto it = s.project_rankings.find(std::string(rest)); it != s.project_rankings.end()) {
      d.add(std::min<size_t>(it->second.size(), 5));
      for (size_t i = 0; i < it->second.size() && i < 5; ++i) add_summary(d, it->second[i]);
    } else {
      d.add(size_t(0));
    }
  }
  const auto& acc = s.account.account;
  d.add(signed_in(s)).add(acc.has_value());
  if (acc) d.add(acc->minor).add(std::string_view(acc->mode));
  auto it = s.project_lists.find(m.scope);
  d.add(it != s.project_lists.end());
  if (it != s.project_lists.end()) {
    d.add(it->second.size());
    for (const store::ProjectSummary& p : it->second) add_summary(d, p);
  }
  return d.h;
}

std::optional<uint64_t> project_store_digest(const Modal::Project& m, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  d.add(std::string_view(m.project));
  auto it = s.projects.find(m.project);
  d.add(it != s.projects.end());
  if (it == s.projects.end()) return d.add(s.missing_projects.contains(m.project)).h;
  const store::Project& p = it->second;
  d.add(stamp_of(p)).add(signed_in(s));
  // The upload buttons of the workspace and the editor.
  const auto& up = s.uploads.pending_project_upload;
  d.add(up.has_value() && up->project == p.id);
  if (up && up->project == p.id) d.add(std::string_view(up->kind));
  if (projetos::can_edit(p.role)) {
    // The editor's "made with" choices.
    d.add(s.apps.sites.has_value());
    if (s.apps.sites)
      for (const auto& site : *s.apps.sites)
        if (site.url.starts_with("https://")) d.add(std::string_view(site.titulo)).add(std::string_view(site.url));
  }
  if (p.role == "owner") {
    // The editor's community and voice room pickers, and the members tab's friends to add.
    d.add(stamp_of(projetos::community_room_options(s)));
    std::set<std::string> in_project;
    for (const auto& member : p.members) in_project.insert(member.user.id);
    for (const auto& [id, card] : projetos::friend_candidates(s.frames.friends, in_project, s)) {
      d.add(std::string_view(id)).add(std::string_view(card.name));
      add_text(d, card.photo);
      d.add(std::bit_cast<uint32_t>(card.frame.x)).add(std::bit_cast<uint32_t>(card.frame.y)).add(std::bit_cast<uint32_t>(card.frame.z));
    }
  }
  return d.h;
}

std::optional<uint64_t> pets_store_digest(const Modal::Pets& m, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  d.add(std::string_view(m.user));
  add_pet_home(d, s, m.user);
  // The greeting over my own pet.
  const auto& g = s.pet_greeting;
  d.add(g.has_value());
  if (g) {
    d.add(std::string_view(g->mood)).add(g->at.time_since_epoch().count()).add(g->seq).add(g->pending);
    add_text(d, g->text);
  }
  return d.h;
}

std::optional<uint64_t> pet_rescue_store_digest(const Modal::PetRescue&, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  const std::string me = s.my_id();
  d.add(std::string_view(me));
  add_pet_home(d, s, me);
  d.add(s.pet_rescue_pending).add(s.pet_hatched_at.has_value());
  if (s.pet_hatched_at) d.add(s.pet_hatched_at->time_since_epoch().count());
  return d.h;
}

std::optional<uint64_t> ads_store_digest(const Modal::Ads&, const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  // The list: the server's ad flags, the week's views and the campaigns with a payment on its way.
  d.add(s.ads_loaded).add(s.ads_staff).add(s.ads_self_serve).add(s.ads_serving);
  d.add(s.ads_weekly.has_value());
  if (s.ads_weekly) d.add(s.ads_weekly->first).add(s.ads_weekly->second);
  d.add(stamp_of(s.ad_campaigns));
  add_text(d, s.ad_paying);
  // The report and the editor: the reports, the boost prices, the destinations found, the
  // picture's upload and the error. The "today" the editor's dates read is the Shell digest's.
  d.add(stamp_of(s.ad_reports)).add(stamp_of(s.ad_prices)).add(stamp_of(s.ad_targets));
  d.add(s.uploads.ad_image_uploading);
  add_text(d, s.ad_error);
  // Marks the render takes up: a save answered, an uploaded picture, a save that can no longer
  // be answered, and a destinations query held back while offline.
  d.add(s.ad_saved_id.has_value()).add(s.uploads.ad_image_ref.has_value());
  d.add(s.gateway_state == GatewayState::ready).add(comunidade::can_send(s));
  return d.h;
}

namespace {

// The voice room an app would open in, and whether one runs there already.
void add_app_room(ui::Digest& d, const Store& s) {
  const std::optional<std::string> room = s.voice_room();
  d.add(room.has_value());
  if (room) d.add(std::string_view(*room)).add(s.apps.room_apps.contains(*room));
}

// My apps as their cards draw them: the records, the publishing gate, the buttons' requests and
// the image being uploaded.
void add_my_apps(ui::Digest& d, const Store& s) {
  const apps::AppsState& st = s.apps;
  d.add(st.mine.has_value());
  if (!st.mine) return;
  d.add(stamp_of(*st.mine));
  add_text(d, texts::app_publish_error_text(st.account, s.english));
  add_app_room(d, s);
  for (const records::MyApp& a : *st.mine) {
    d.add(st.in_flight.contains("start:" + a.id));
    if (!a.versoes.empty()) d.add(st.in_flight.contains("submit:" + a.versoes.front().id));
  }
  d.add(st.pending_image.has_value());
  if (st.pending_image) d.add(std::string_view(st.pending_image->first)).add(std::string_view(st.pending_image->second));
}

// The directory's cards (or the search's, which the Shell's last search picks): each app, whether
// my age allows it and its start on its way.
void add_directory(ui::Digest& d, const Store& s) {
  const apps::AppsState& st = s.apps;
  d.add(st.search_result.has_value());
  if (st.search_result) d.add(stamp_of(*st.search_result));
  d.add(st.directory.has_value());
  if (st.directory) d.add(stamp_of(*st.directory));
  d.add(st.failed_at.contains("dir")).add(st.in_flight.contains("dir")).add(st.next_cursor.has_value());
  d.add(std::string_view(apps::age_band(s)));
  add_app_room(d, s);
  for (const auto* list : {st.directory ? &*st.directory : nullptr, st.search_result ? &st.search_result->second : nullptr})
    if (list)
      for (const records::DirApp& a : *list) d.add(st.in_flight.contains("start:" + a.id));
}

}  // namespace

std::optional<uint64_t> apps_store_digest(const Modal::Apps& m, const Core& k) {
  const Store& s = *k.store;
  const apps::AppsState& st = s.apps;
  ui::Digest d;
  d.add(m.tab).add(apps::signed_in(s));
  switch (m.tab) {
    case uint8_t(apps::AppsTab::Directory):
      add_directory(d, s);
      // My apps that match the search, above the directory.
      add_my_apps(d, s);
      return d.h;
    case uint8_t(apps::AppsTab::Mine):
      add_my_apps(d, s);
      return d.h;
    case uint8_t(apps::AppsTab::Bring):
      // A chosen creation shows the submission form, which reads the account's publishing
      // facts, the drafts and the uploads: too wide to list.
      if (st.bring_ref) return std::nullopt;
      d.add(s.account_io.token && s.account_io.token->get().has_value()).add(s.account.account.has_value());
      d.add(st.in_flight.contains("sites")).add(st.failed_at.contains("sites"));
      d.add(st.sites.has_value());
      if (st.sites) d.add(stamp_of(*st.sites));
      return d.h;
    case uint8_t(apps::AppsTab::Highlights):
      d.add(s.account.account.has_value() && s.account.account->minor);
      d.add(st.in_flight.contains("highlights"));
      d.add(st.sites.has_value());
      if (st.sites) d.add(stamp_of(*st.sites));
      // The published apps as the picker lists them.
      d.add(st.mine.has_value());
      if (st.mine)
        for (const records::MyApp& a : *st.mine)
          if (a.versao_publicada_id) d.add(std::string_view(a.id)).add(std::string_view(a.nome)).add(std::string_view(a.descricao));
      return d.h;
    default:
      return std::nullopt;
  }
}

std::optional<uint64_t> module_modal_store_digest(const Modal& m, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  if (const auto* v = m.as<Modal::Ads>()) return ads_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Apps>()) return apps_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Pets>()) return pets_store_digest(*v, k);
  if (const auto* v = m.as<Modal::PetRescue>()) return pet_rescue_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Projects>()) return projects_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Project>()) return project_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Wall>()) return wall_store_digest(*v, k, changes, memos);
  if (const auto* v = m.as<Modal::Event>()) return event_store_digest(*v, k, changes, memos);
  if (const auto* v = m.as<Modal::CommunityPreview>()) return community_preview_store_digest(*v, k);
  if (const auto* v = m.as<Modal::Creator>()) return creator_store_digest(*v, k);
  if (const auto* v = m.as<Modal::JoinOrCreate>()) return join_or_create_store_digest(*v, k);
  return std::nullopt;
}

namespace {

uint64_t notice_walk(const Store& s) {
  ui::Digest d;
  d.add(s.frames.mod_notices.empty());
  if (s.frames.mod_notices.empty()) return d.h;
  auto n = records::ModNotice::from_value(s.frames.mod_notices.front());
  d.add(bool(n));
  if (!n) return d.h;
  d.add(std::string_view(n->id)).add(std::string_view(n->reason)).add(std::string_view(n->action));
  d.add(std::string_view(n->target.kind)).add(std::string_view(n->target.label));
  d.add(n->appeal_until).add(n->until.has_value()).add(n->until.value_or(0));
  return d.h;
}

uint64_t code_share_walk(const Store& s) {
  ui::Digest d;
  d.add(s.english);
  const auto& share = s.apps.code_share;
  d.add(share.has_value());
  if (!share) return d.h;
  d.add(share->seq).add(std::string_view(share->title)).add(std::string_view(share->text));
  add_text(d, share->url);
  add_text(d, share->image);
  // The destinations as listed (their order follows the recent conversations) and the one open,
  // which a new share picks.
  const std::vector<chat::ShareDest> dests = chat::share_destinations(s);
  d.add(dests.size());
  for (const chat::ShareDest& dest : dests) d.add(std::string_view(dest.id)).add(std::string_view(dest.label)).add(dest.direct);
  if (const auto* c = std::get_if<place::Channel>(&s.place)) d.add(1).add(std::string_view(c->channel));
  else if (const auto* dm = std::get_if<place::Dm>(&s.place); dm && dm->peer) d.add(2).add(std::string_view(s.dm_channel_id(*dm->peer)));
  else d.add(0);
  return d.h;
}

}  // namespace

std::optional<uint64_t> notice_store_digest(const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  return memoized(memos ? &memos->notice : nullptr, changes, [&] { return notice_walk(*k.store); });
}

std::optional<uint64_t> report_store_digest(const Core& k) {
  const Store& s = *k.store;
  ui::Digest d;
  const auto& r = s.account.report;
  d.add(r.has_value());
  if (!r) return d.h;
  d.add(std::string_view(r->target.kind)).add(std::string_view(r->target.id)).add(std::string_view(r->target.label));
  add_text(d, r->target.channel);
  d.add(std::string_view(r->reference));
  add_text(d, r->result);
  add_text(d, r->error);
  add_text(d, r->reason);
  d.add(r->sending).add(r->block);
  return d.h;
}

std::optional<uint64_t> code_share_store_digest(const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  return memoized(memos ? &memos->code_share : nullptr, changes, [&] { return code_share_walk(*k.store); });
}

}  // namespace zuna::shell
