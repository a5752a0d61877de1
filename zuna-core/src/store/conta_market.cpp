/*
 * Each request builds a JSON message whose "t" names it and hands it to one sender, which needs a
 * ready gateway and a link. The requests return nothing: their outcome shows up when a marketplace
 * state reaches apply_purchases, which also clears the busy label. That function replaces the
 * stored market, copies what rooms read into the store's purchases, and then compares the old and
 * new entitlements to settle a pending checkout. Except for a state being applied, nothing happens
 * here while the market is off.
 */
#include "zuna-core/src/store/conta_market.hpp"

#include <boost/json.hpp>

#include <algorithm>

#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"

namespace zuna::store {

namespace json = boost::json;

namespace {

// A null object, a missing key and a value that is not a boolean all read as false, so callers can
// pass the result of if_object() unchecked.
bool bool_of(const json::object* o, std::string_view key) {
  const auto* v = o ? o->if_contains(key) : nullptr;
  return v && v->is_bool() && v->as_bool();
}

// A message that finds no ready gateway is dropped, not queued for later.
void send(Store& s, json::object m) {
  if (s.gateway_state == GatewayState::ready && s.link()) s.link()->send(m);
}

json::object message(std::string_view t) {
  json::object m;
  m["t"] = t;
  return m;
}

bool owns(const std::vector<records::Entitlement>& list, std::string_view kind, std::string_view ref) {
  return std::any_of(list.begin(), list.end(),
                     [&](const auto& e) { return e.kind == kind && e.ref == ref; });
}

std::string text_at(const json::value& v, std::string_view key) {
  const auto* o = v.if_object();
  const auto* t = o ? o->if_contains(key) : nullptr;
  return t && t->is_string() ? std::string(t->as_string()) : std::string();
}

}  // namespace

void creator_from_json(const json::value& state, Creator& creator,
                       std::vector<records::Entitlement>& entitlements,
                       std::set<std::string>& locked) {
  const auto* o = state.if_object();
  // The outputs are emptied before anything is read, so a state that is not an object leaves
  // defaults and no values of an earlier call survive.
  creator = {};
  entitlements.clear();
  locked.clear();
  if (!o) return;
  if (const auto* c = o->if_contains("creator"); c && c->is_object()) {
    const auto& co = c->as_object();
    creator.on = bool_of(&co, "on");
    creator.payouts = bool_of(&co, "payouts");
    // An empty or missing state keeps the default "none".
    if (auto st = text_at(*c, "state"); !st.empty()) creator.state = st;
  }
  if (const auto* e = o->if_contains("entitlements"); e && e->is_array()) {
    for (const auto& item : e->as_array()) {
      if (item.is_object()) entitlements.push_back(records::Entitlement::from_value(item));
    }
  }
  if (const auto* l = o->if_contains("locked"); l && l->is_array()) {
    for (const auto& id : l->as_array()) {
      if (id.is_string()) locked.insert(std::string(id.as_string()));
    }
  }
}

void checkout(Store& s, std::string_view kind, std::string_view ref) {
  auto& m = s.account_io.market;
  if (!m.on) return;
  // Kind "community_sub" with ref "abc" gives the label "community_sub:abc"; a refund of the same
  // item gives "refund:community_sub:abc", so the two stay distinct.
  m.busy = std::string(kind) + ":" + std::string(ref);
  json::object msg = message("fanu:checkout");
  msg["kind"] = kind;
  msg["ref"] = ref;
  send(s, std::move(msg));
}

void request_refund(Store& s, std::string_view kind, std::string_view ref) {
  auto& m = s.account_io.market;
  // Only an entitlement in the last applied state can be refunded; kind and ref must both match
  // exactly.
  if (!m.on || !owns(m.entitlements, kind, ref)) return;
  m.busy = "refund:" + std::string(kind) + ":" + std::string(ref);
  json::object msg = message("fanu:refund");
  msg["kind"] = kind;
  msg["ref"] = ref;
  send(s, std::move(msg));
}

void manage_purchases(Store& s) {
  auto& m = s.account_io.market;
  if (!m.on) return;
  m.busy = "manage";
  send(s, message("fanu:manage"));
}

void set_creator_mode(Store& s, bool on) {
  auto& m = s.account_io.market;
  if (!m.on) return;
  // The switch changes locally at once, and the next applied state overwrites it with its own
  // value.
  m.creator.on = on;
  json::object msg = message("creator:set");
  msg["on"] = on;
  send(s, std::move(msg));
}

void start_creator_onboarding(Store& s) {
  auto& m = s.account_io.market;
  if (!m.on) return;
  m.busy = "creator";
  send(s, message("creator:onboard"));
}

void request_creator_dashboard(Store& s) {
  if (!s.account_io.market.on) return;
  send(s, message("creator:dashboard"));
}

void refresh_entitlements(Store& s) {
  if (!s.account_io.market.on) return;
  json::object msg = message("entitlements:refresh");
  msg["creator"] = true;
  send(s, std::move(msg));
}

void apply_purchases(Store& s, const json::value& state) {
  auto& m = s.account_io.market;
  Creator creator;
  std::vector<records::Entitlement> entitlements;
  std::set<std::string> locked;
  creator_from_json(state, creator, entitlements, locked);
  const auto* o = state.if_object();
  m.on = bool_of(o, "on");
  // The old list is kept because a purchase counts as finished only when it is in the new list and
  // was not in this one.
  std::vector<records::Entitlement> previous = std::exchange(m.entitlements, std::move(entitlements));
  m.creator = creator;
  m.locked = std::move(locked);
  m.busy.reset();
  // A subscription that now covers a community opens its rooms again.
  for (const auto& e : m.entitlements)
    if (e.kind == "community_sub") s.subscription_required.erase(e.ref);
  // What the rooms and the composers read: the communities the state locks, and those whose
  // rooms refused me for lack of a subscription.
  s.purchases.on = m.on;
  // This union must follow the erasing above, or a community just paid for would be put back among
  // the locked rooms.
  s.purchases.locked_rooms = m.locked;
  s.purchases.locked_rooms.insert(s.subscription_required.begin(), s.subscription_required.end());
  if (!m.pending_checkout) return;
  // Kind and ref are copied out of the pending checkout, so they stay valid after it is reset
  // below.
  const auto [kind, ref] = *m.pending_checkout;
  // Creator onboarding has no entitlement to look for; it stays pending until a state reports
  // payouts as on.
  if (kind == "creator") {
    if (m.creator.payouts) {
      m.pending_checkout.reset();
      s.purchases.pending_return.reset();
    }
    return;
  }
  // Not owned yet means the checkout goes on waiting. Owned before as well means this state
  // brought nothing new, so no confirmation is shown.
  if (!owns(m.entitlements, kind, ref) || owns(previous, kind, ref)) return;
  // Clearing the pending pair first makes the confirmation happen once; a later state with the
  // same entitlement returns early.
  m.pending_checkout.reset();
  s.purchases.pending_return.reset();
  s.play_sfx(7);
  const bool en = s.english;
  if (kind == "community_sub") {
    const auto& f = s.frames;
    auto find = [&](const std::vector<records::RelayCommunity>& list) {
      return std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == ref; });
    };
    std::string name;
    auto mine = find(f.communities);
    if (mine != f.communities.end()) {
      name = mine->name;
    } else if (auto d = find(f.directory); d != f.directory.end()) {
      name = d->name;
    }
    // A community in the user's list without a joined flag counts as joined. One listed with
    // joined false, or not listed at all, is joined now.
    const bool member = mine != f.communities.end() && mine->joined.value_or(true);
    if (!member) s.join_community(ref);
    s.push_toast(en ? "Subscription active" : "Assinatura ativa",
                 texts::subscribed_notice(name, texts::lang_of(en)));
    return;
  }
  // Any other kind is confirmed as a ticket; an event not among the known ones leaves the title
  // empty.
  std::string title;
  if (auto it = s.known_events.find(ref); it != s.known_events.end()) title = it->second.title;
  s.push_toast(en ? "Ticket confirmed" : "Ingresso garantido",
               texts::ticket_bought_notice(title, texts::lang_of(en)));
}

}  // namespace zuna::store
