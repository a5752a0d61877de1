// Join requests from both sides: the communities I asked to join (the requested set, mirrored
// on directory cards) and, for communities whose requests I handle, the pending counts (part of
// the unread total where I am owner or admin) and the loaded request lists.
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

// The base of the outgoing frames below. decide_join_request adds its own fields before sending,
// while the other calls send it as it is.
object message(std::string_view t, std::string_view id) {
  object m;
  m["t"] = t;
  m["id"] = id;
  return m;
}

// Caps the count instead of letting the cast wrap: 4,294,967,296 becomes 4,294,967,295, where a
// plain cast would give 0.
uint32_t count32(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX)); }

}  // namespace

// Changes nothing locally. The id enters the requested set only when a "community:requested" frame
// reaches on_join_request_frame.
void Store::request_to_join(std::string_view community) { send_value(message("community:request", community)); }

void Store::cancel_join_request(std::string_view community) {
  send_value(message("community:request-cancel", community));
}

void Store::load_join_requests(std::string_view community) { send_value(message("community:requests", community)); }

// Takes the person off the loaded list at once, without waiting for an answer. The pending count
// stays as it is until a "community:requests" or "community:request-count" frame replaces it.
void Store::decide_join_request(std::string_view community, std::string_view user, bool approve) {
  // Uses find, not operator[], because the mere presence of an entry means "list loaded" to the
  // count step in on_join_request_frame.
  if (auto it = join_request_lists.find(std::string(community)); it != join_request_lists.end())
    std::erase_if(it->second, [&](const auto& r) { return r.id == user; });
  object m = message("community:request-decide", community);
  m["user"] = user;
  m["approve"] = approve;
  send_value(m);
}

// The requested set and the flag on the directory cards have to change together, so frame handling
// goes through here for both.
void Store::set_join_requested(std::string_view community, bool requested) {
  const std::string id(community);
  if (requested) frames.join_requests.insert(id);
  else frames.join_requests.erase(id);
  for (auto& c : frames.directory)
    if (c.id == id) c.requested = requested;
}

// Looks among the joined communities first, then in the directory, and takes the fallback only
// when it is a JSON string. The result is empty when all three fail, so callers must accept an
// empty name.
std::string Store::community_name(std::string_view id, const boost::json::value& fallback) const {
  for (const auto& c : communities)
    if (c.id == id) return c.name;
  for (const auto& c : frames.directory)
    if (c.id == id) return c.name;
  if (const auto* s = fallback.if_string()) return std::string(*s);
  return {};
}

// Returns false, with no state changed, for a frame type it does not handle.
bool Store::on_join_request_frame(std::string_view t, const boost::json::value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  const auto lang = texts::lang_of(english);
  if (t == "community:requests") {
    std::vector<records::CommunityListRow> list;
    if (const auto* a = fr::field(frame, "list").if_array())
      for (const auto& v : *a)
        if (v.is_object()) list.push_back(records::CommunityListRow::from_value(v));
    // The total can be larger than the list that came with it. Without a usable total, the number
    // of rows read stands in.
    join_request_counts[id] = count32(fr::u64(fr::field(frame, "total")).value_or(list.size()));
    join_request_lists[id] = std::move(list);
    store::arms::queue_badge(*this);
  } else if (t == "community:requested") {
    // This test has to come before set_join_requested, which inserts the id. A repeated frame then
    // shows no second toast.
    if (!frames.join_requests.contains(id))
      push_toast(std::string(texts::AccountTexts::for_language(english).request_sent),
                 texts::join_request_sent(community_name(id, value()), lang));
    set_join_requested(id, true);
  } else if (t == "community:request-count") {
    const uint32_t n = count32(fr::u64(fr::field(frame, "n")).value_or(0));
    // The old count is read before it is overwritten, because only a rise notifies: 2 to 3 shows a
    // toast, 3 to 2 just updates the badge.
    const auto old_it = join_request_counts.find(id);
    const uint32_t before = old_it == join_request_counts.end() ? 0 : old_it->second;
    join_request_counts[id] = n;
    store::arms::queue_badge(*this);
    if (n > before) {
      push_toast(fr::pick(english, "Pedido para entrar", "Join request"),
                 texts::join_requests_waiting(n, community_name(id, value()), lang));
      // A rise makes an already loaded list out of date, so it is requested again. A list that was
      // never loaded is left alone.
      if (join_request_lists.contains(id)) load_join_requests(id);
    }
  } else if (t == "community:request-failed") {
    play_sfx(17);
    push_toast(fr::pick(english, "Não deu para pedir", "Couldn't send the request"),
               std::string(texts::join_request_error(fr::str_or(frame, "reason", ""), lang)), std::nullopt, 1);
  } else if (t == "community:request-result") {
    // The frame's own name is passed as the fallback, for a community that is in neither local
    // list.
    const std::string name = community_name(id, fr::field(frame, "name"));
    set_join_requested(id, false);
    // Only a JSON true counts as accepted; a missing field or another type takes the declined
    // branch.
    if (const auto& ok = fr::field(frame, "ok"); ok.is_bool() && ok.get_bool()) {
      play_sfx(7);
      push_toast(fr::pick(english, "Pedido aceito", "Request accepted"), texts::join_request_accepted(name, lang));
    } else {
      push_toast(fr::pick(english, "Pedido não aceito", "Request declined"), texts::join_request_declined(name, lang));
    }
  } else if (t == "community:request-cancelled") {
    set_join_requested(id, false);
  } else {
    return false;
  }
  return true;
}

}  // namespace zuna
