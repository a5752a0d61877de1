// Profile cards: the "profile:card" reply, the card request, the showcase sender, hiding a
// community on my own profile, and the banner framing of my own card.
#include "zuna-core/src/store/perfil_cards.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <array>

#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

namespace store {
namespace {

// The prefix test is case-sensitive and the rest of the address is not examined; anything without
// the prefix counts as no address.
std::optional<std::string> https_url(const value& v, std::string_view key) {
  auto u = fr::str(v, key);
  if (!u || u->size() < 8 || u->substr(0, 8) != "https://") return std::nullopt;
  return std::string(*u);
}

HighlightCard highlight_of(const value& h) {
  static constexpr std::array<std::string_view, 4> kCtas{"buy", "join", "learn", "subscribe"};
  HighlightCard c;
  c.kind = fr::str_or(h, "kind", "");
  c.id = fr::str_or(h, "id", "");
  c.url = https_url(h, "url");
  c.title = fr::str_or(h, "title", "");
  c.text = fr::str_or(h, "text", "");
  c.cover = fr::str_or(h, "cover", "");
  const std::string cta = fr::str_or(h, "cta", "");
  // A button tag outside the four known ones is dropped, leaving the field at its default, so
  // later code never meets an unknown tag from here.
  if (std::find(kCtas.begin(), kCtas.end(), cta) != kCtas.end()) c.cta = cta;
  c.missing = fr::flag(h, "missing");
  // A community that cannot be read becomes an empty card and does not discard the highlight.
  c.community = community_card_from_json(fr::field(h, "community")).value_or(CommunityCard{});
  return c;
}

// Both parts are needed: the session can be signed in while the account record is still absent.
bool signed_in_loaded(const Store& s) {
  return s.account.session_state == account::SessionState::signed_in && s.account.account.has_value();
}

}  // namespace

// Reads leniently: an absent text becomes empty, a highlight that is not an object is left out,
// and entries of "earned" that are not strings are skipped. The id may therefore come back empty,
// which the caller has to check.
ProfileCard profile_card_from_json(const JsonValue& v) {
  ProfileCard c;
  c.id = fr::str_or(v, "id", "");
  c.self = fr::flag(v, "self");
  c.hidden = fr::flag(v, "hidden");
  c.limited = fr::flag(v, "limited");
  c.bio = fr::str_or(v, "bio", "");
  c.banner = fr::str_or(v, "banner", "");
  c.banner_frame = json::Framing::from_json(fr::field(v, "bannerFrame"));
  c.intro = fr::str_or(v, "intro", "");
  c.links = read_list(fr::field(v, "links"), profile_link_from_json);
  if (const value& h = fr::field(v, "highlight"); h.is_object()) c.highlight = highlight_of(h);
  c.communities = read_list(fr::field(v, "communities"), community_card_from_json);
  c.communities_off = fr::flag(v, "communities_off");
  c.google = fr::flag(v, "google");
  c.google_ok = fr::flag(v, "googleOk");
  if (const auto* a = fr::field(v, "earned").if_array())
    for (const auto& e : *a)
      if (e.is_string()) c.earned.emplace_back(e.get_string());
  return c;
}

}  // namespace store

// Returns true once the type matches, even when the card is unusable, so true means "handled" and
// not "stored". The order is: settle a waiting profile link, report the outcome of a save, learn
// the person's name and photo, then store the card.
bool Store::on_profile_frame(std::string_view type, const boost::json::value& frame) {
  if (type != "profile:card") return false;
  store::ProfileCard card = store::profile_card_from_json(frame);
  if (auto username = fr::str(frame, "username");
      username && pending_link_target && *pending_link_target == "@" + std::string(*username)) {
    // The wait for "@ana" ends with the first card whose username is "ana", even if it is hidden
    // or has no id; otherwise a later card could open a profile unexpectedly. Only a visible card
    // with an id opens the view.
    pending_link_target.reset();
    if (!card.id.empty() && !card.hidden) view_request = store::ViewRequest{"profile", card.id};
  }
  // Cards are stored by id, so one without an id stops here.
  if (card.id.empty()) return true;

  // Without this array the frame says nothing about a save. An empty array records the save time;
  // a "highlight" entry takes precedence over other entries, so at most one message appears.
  if (const auto* invalid = fr::field(frame, "invalid").if_array()) {
    const bool highlight = std::any_of(invalid->begin(), invalid->end(), [](const value& e) {
      return e.is_string() && e.get_string() == "highlight";
    });
    if (invalid->empty()) {
      profile_saved_at = clock().now();
    } else if (highlight) {
      play_sfx(17);
      push_toast(fr::pick(english, "Destaque", "Highlight"),
                 fr::pick(english, "Confira o título e o endereço (só vale https).",
                          "Check the title and the address (only https works)."),
                 std::nullopt, 1);
    } else {
      play_sfx(17);
      push_toast(fr::pick(english, "Link não salvo", "Link not saved"),
                 fr::pick(english, "Esse link não parece certo. Confira o endereço, só vale https.",
                          "That link does not look right. Check the address, only https works."),
                 std::nullopt, 1);
    }
  }

  const value& inner = fr::field(frame, "card");
  // The nested card's name and photo win, and the outer frame fills in whichever is absent. With
  // no name in either place, the known person is left untouched, photo included.
  std::string name = fr::str_or(inner, "name", "");
  if (name.empty()) name = fr::str_or(frame, "name", "");
  if (!name.empty()) {
    auto photo = fr::str(inner, "photo");
    if (!photo) photo = fr::str(frame, "photo");
    store::learn_person(*this, card.id, name, photo ? std::optional<std::string>(*photo) : std::nullopt,
                        store::PersonRule::overwrite);
  }
  const std::string id = card.id;
  // Replaces the whole cached card, so local changes to hidden communities or the banner framing
  // last only until the next card for that id.
  profile_cards[id] = std::move(card);
  store::move_view_rev(*this, store::ViewPart::people);
  return true;
}

// Does nothing until the account is loaded. The answer does not come back to the caller; it
// arrives later through on_profile_frame.
void Store::get_profile(std::string_view id) {
  if (!store::signed_in_loaded(*this)) return;
  object m;
  m["t"] = "profile:get";
  m["id"] = id;
  send_value(m);
}

void Store::send_profile_showcase(boost::json::value showcase) {
  if (!store::signed_in_loaded(*this)) return;
  // Null stands for an empty showcase and is still sent, carrying only its type; any other value
  // that is not an object is dropped.
  if (showcase.is_null()) showcase = object();
  if (!showcase.is_object()) return;
  // Set last, so a "t" supplied by the caller is overwritten.
  showcase.get_object()["t"] = "profile:showcase";
  send_value(showcase);
}

// Needs my own card in the cache, since the current hidden marks are read from it. The call
// toggles: the same community passed twice ends up as it began.
void Store::save_profile_communities(std::string_view community) {
  auto it = profile_cards.find(my_id());
  if (it == profile_cards.end()) return;
  auto& list = it->second.communities;
  if (auto c = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.id == community; });
      c != list.end())
    c->hidden = !c->hidden;
  // The message carries the full set of hidden ids, not just the change: with A hidden, toggling B
  // sends A and B, and toggling A after that sends only B. An unknown id changes nothing, but the
  // current set is still sent.
  boost::json::array hidden;
  for (const auto& c : list)
    if (c.hidden) hidden.emplace_back(c.id);
  send_profile_showcase(object{{"communities", object{{"hidden", std::move(hidden)}}}});
}

// Touches only the cached card and sends nothing; without a cached card the framing is not kept
// here.
void Store::set_own_banner_frame(const json::Framing& framing) {
  if (auto it = profile_cards.find(my_id()); it != profile_cards.end()) it->second.banner_frame = framing;
}

// Looks only in the cache and requests nothing; null means no card has been stored for this id.
// The pointer refers to the cached entry itself, so a newer card for the same id changes what it
// shows.
const store::ProfileCard* Store::profile_of_cached(std::string_view id) const {
  auto it = profile_cards.find(std::string(id));
  return it == profile_cards.end() ? nullptr : &it->second;
}

}  // namespace zuna
