// The community frames offered by the dispatcher's community slot, the official sets, the
// member-list refresh, leaving with a notice and acknowledging a moderation notice.
//
// Decisions:
// - A refused message's text goes back through `draft_restore`, the one slot the composer reads
//   (the wall's refused captions use it too).
// - Member rows name people through the one people directory (`user_fallbacks`, which is the
//   chat authors' map), so a member never met elsewhere shows with a name.
// - A slow-mode wait past six hours is taken as six hours: the server may send any number, and
//   the notice and the composer show the wait in seconds. A later refusal sets it again.
// - Leaving while offline sends nothing and says so (the account module's needs-a-connection
//   notice) instead of announcing a leave that never happened.
#include "zuna-core/src/store/comunidade_frames.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-base/src/deadline.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/lang.hpp"

namespace zuna::store {

namespace {
using boost::json::value;

constexpr uint64_t kLongestSlowWaitS = 6 * 3600;

// Absent stays apart from empty: a missing key gives nullopt, while "" gives an engaged empty
// string. The text is copied into an owned string, so a row can outlive the frame it was read
// from.
std::optional<std::string> opt_text(const value& v, std::string_view key) {
  auto s = fr::str(v, key);
  return s ? std::optional<std::string>(std::string(*s)) : std::nullopt;
}

// A list that is not an array yields no rows. For a bans frame that means an empty list is stored
// in place of the old one.
std::vector<CommunityMember> read_members(const value& frame) {
  std::vector<CommunityMember> out;
  if (const auto* a = fr::field(frame, "list").if_array())
    for (const auto& e : *a) out.push_back(CommunityMember::from_value(e));
  return out;
}

// An id that is not in the community list gives an empty name, and the notices built from it are
// still shown. Callers therefore need no null check.
std::string community_name(const Store& s, std::string_view id) {
  const auto* c = s.community(id);
  return c ? c->name : std::string();
}

// "%H:%M" / "%-I:%M %p" of a Unix-ms time read as a signed value (0 when absent).
std::string hm(const Store& s, const value& frame, std::string_view key) {
  return texts::time_hm(fr::i64(fr::field(frame, key)).value_or(0), texts::lang_of(s.english));
}

// Both halves are needed: callers use s.link() without another check once this has returned true.
bool online(const Store& s) { return s.gateway_state == GatewayState::ready && s.link(); }

// Takes back a message that was already shown in the channel. The frame's ref is the id the local
// copy carries, so the same value clears the pending entry and finds the row to remove.
void msg_denied(Store& s, const value& frame, std::string_view reason) {
  const bool en = s.english;
  const auto lang = texts::lang_of(en);
  const std::string channel = fr::str_or(frame, "channel", "");
  const std::string ref = fr::str_or(frame, "ref", "");
  s.pending.erase(ref);
  std::optional<std::string> text;
  if (auto it = s.messages.find(channel); it != s.messages.end()) {
    auto& list = it->second;
    auto m = std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.id == ref; });
    if (m != list.end()) {
      // The text has to be copied first, because the erase destroys the element m points to.
      text = m->text;
      list.erase(m);
    }
  }
  s.bump_rev(channel);
  // Only a row that was found gives its text back. The slot holds one channel and text pair, so a
  // second refusal replaces a text that has not been read yet.
  if (text) s.draft_restore = std::pair{channel, *text};
  s.play_sfx(17);
  std::string body;
  // Stays empty when the frame has no usable number, because the default depends on the reason: 60
  // for a gate, 5 for slow mode.
  const auto retry = fr::u64(fr::field(frame, "retryAfter"));
  if (reason == "rules") {
    body = fr::pick(en, "Aceite as regras da comunidade para escrever.", "Accept the community rules to post.");
  } else if (reason == "gate") {
    body = texts::posting_restriction(fr::str_or(frame, "gate", ""), retry.value_or(60), lang);
  } else if (reason == "slow") {
    // With no retryAfter n is 5, 90 stays 90, and 100000 is cut to 21600. The same n feeds the
    // deadline and the text, so the two agree.
    const uint64_t n = std::min(retry.value_or(5), kLongestSlowWaitS);
    s.slow_mode_until[channel] = deadline_after(s.clock().now(), n);
    body = texts::slow_mode_wait(n, lang);
  } else {
    // Reached only for "timeout", since on_community_frame lets just four reasons through and the
    // other three are handled above.
    body = texts::write_again_at(hm(s, frame, "until"), lang);
  }
  s.push_toast(fr::pick(en, "Mensagem não enviada", "Message not sent"), std::move(body), std::nullopt, 1);
}

void op_failed(Store& s, const value& frame) {
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "Não deu", "Couldn't do that"),
               std::string(texts::community_error(fr::str_or(frame, "reason", ""), texts::lang_of(s.english))),
               std::nullopt, 1);
  // A refused member operation asks for the member list again with an empty query, so the rows
  // shown do not rest on a change that was turned down. An op such as "member:role" matches the
  // prefix; "category:create" does not.
  if (auto op = fr::str(frame, "op"); op && fr::starts_with(*op, "member"))
    s.list_members(fr::str_or(frame, "id", ""), "");
}

void voice_denied(Store& s, const value& frame) {
  // The call is left only when the refusal names the channel of the current session. A refusal for
  // another channel just shows the notice.
  if (s.voice_session && s.voice_session->channel == fr::str_or(frame, "channel", "")) s.leave_voice(false);
  s.play_sfx(17);
  s.push_toast(fr::pick(s.english, "Castigo", "Time out"),
               texts::timed_out_until(hm(s, frame, "until"), texts::lang_of(s.english)), std::nullopt, 1);
}

// Stores one page of a member list. The page either continues the rows already held for this
// community or replaces them, and the cursor and total are updated from the same frame.
void members(Store& s, const value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  auto rows = read_members(frame);
  // Has to run before the branch below, which moves the rows and their strings away.
  for (const auto& r : rows) learn_person(s, r.id, r.name, r.photo, PersonRule::overwrite);
  auto& list = s.community_members[id];
  if (s.members_append) {
    list.insert(list.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  } else {
    list = std::move(rows);
  }
  // The flag covers a single frame. Unless it is set again, the next page replaces the list
  // instead of being added to it.
  s.members_append = false;
  // A frame without a numeric next erases the stored cursor, so an entry in members_next exists
  // only while the last frame for that community offered a further page.
  if (auto next = fr::u64(fr::field(frame, "next")))
    s.members_next[id] = *next;
  else
    s.members_next.erase(id);
  s.members_total[id] = fr::u64(fr::field(frame, "total")).value_or(0);
}

void timeout(Store& s, const value& frame) {
  auto until = fr::i64(fr::field(frame, "until"));
  // Without an end time there is nothing to announce, so neither sound nor notice is given. This
  // differs from hm, which falls back to 0.
  if (!until) return;
  const auto lang = texts::lang_of(s.english);
  const std::string name = community_name(s, fr::str_or(frame, "id", ""));
  s.play_sfx(17);
  s.push_toast(texts::timed_out_in(name, lang), texts::until_time(texts::time_hm(*until, lang), lang),
               std::nullopt, 1);
}

// Applies the new official sets, then drops the unread, mention and ping entries of the sets that
// are gone. For example, going from {a, b} to {b} removes the entries under "a/" and leaves those
// under "b/".
void officials(Store& s, const value& frame) {
  // A copy is needed because apply_official_counts replaces official_ids. Before the first frame
  // the set is unset and counts as empty, so nothing is pruned.
  const std::set<std::string> before = s.official_ids.value_or(std::set<std::string>{});
  s.apply_official_counts(fr::field(frame, "list"), fr::field(frame, "counts"));
  const std::set<std::string> after = s.official_ids.value_or(std::set<std::string>{});
  for (const auto& id : before) {
    if (after.contains(id)) continue;
    // The slash keeps ids apart: without it, pruning "abc" would also drop the entries of
    // "abcd/...".
    const std::string prefix = id + "/";
    auto prune = [&](auto& m) {
      std::erase_if(m, [&](const auto& kv) { return fr::starts_with(kv.first, prefix); });
    };
    prune(s.unread);
    prune(s.mentions);
    prune(s.frames.pings);
  }
  s.apply_community_directory();
  // Queued last, when the maps no longer hold entries of the dropped sets.
  arms::queue_badge(s);
}

// Writes the acceptance time into the community's record, 0 if the frame has none. An unknown id
// changes no record, but the directory is applied all the same.
void rules_ok(Store& s, const value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  const int64_t at = fr::i64(fr::field(frame, "at")).value_or(0);
  auto& list = s.frames.communities;
  if (auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == id; });
      it != list.end())
    it->rulesAccepted = at;
  s.apply_community_directory();
}
}  // namespace

// Reads member rows and ban rows alike, so no field is required: missing texts become empty and
// missing times 0. Only username, photo and timeoutUntil keep "absent" as a state of its own.
CommunityMember CommunityMember::from_value(const value& v) {
  CommunityMember m;
  m.id = fr::str_or(v, "id", "");
  m.name = fr::str_or(v, "name", "");
  m.role = fr::str_or(v, "role", "");
  m.username = opt_text(v, "username");
  m.photo = opt_text(v, "photo");
  m.online = fr::flag(v, "online");
  m.joinedAt = fr::i64(fr::field(v, "joinedAt")).value_or(0);
  m.timeoutUntil = fr::i64(fr::field(v, "timeoutUntil"));
  m.byName = fr::str_or(v, "byName", "");
  m.at = fr::i64(fr::field(v, "at")).value_or(0);
  m.reason = fr::str_or(v, "reason", "");
  return m;
}

}  // namespace zuna::store

namespace zuna {

namespace fr = store::fr;

// Returns true when the frame was taken here and false when it was not, either because the type is
// unknown or because a denial has a reason these handlers do not cover.
bool Store::on_community_frame(std::string_view type, const boost::json::value& frame) {
  const std::string id = fr::str_or(frame, "id", "");
  if (type == "officials") {
    store::officials(*this, frame);
  } else if (type == "community:rules-ok") {
    store::rules_ok(*this, frame);
  } else if (type == "msg:denied") {
    const std::string reason = fr::str_or(frame, "reason", "");
    // The check comes before any change, so for another reason the pending entry and the message
    // row are left as they were.
    if (reason != "rules" && reason != "slow" && reason != "gate" && reason != "timeout") return false;
    store::msg_denied(*this, frame, reason);
  } else if (type == "community:op-failed") {
    store::op_failed(*this, frame);
  } else if (type == "voice:denied") {
    if (fr::str_or(frame, "reason", "") != "timeout") return false;
    store::voice_denied(*this, frame);
  } else if (type == "community:bans") {
    // Bans come as one whole list that replaces the old one. There is no paging as there is for
    // members.
    community_bans[id] = store::read_members(frame);
  } else if (type == "invite:created") {
    // The invite is stored with its community and the time of arrival on the store's clock. One
    // slot serves all communities, so a newer invite replaces the older.
    last_invite = store::LastInvite{store::Invite::from_value(fr::field(frame, "invite")), id, clock_->now()};
  } else if (type == "community:members") {
    store::members(*this, frame);
  } else if (type == "community:invites") {
    std::vector<store::Invite> list;
    if (const auto* a = fr::field(frame, "list").if_array())
      for (const auto& e : *a) list.push_back(store::Invite::from_value(e));
    community_invites[id] = std::move(list);
  } else if (type == "community:timeout") {
    store::timeout(*this, frame);
  } else {
    return false;
  }
  return true;
}

// Announces a ban or a removal and changes no list itself. The name is looked up in the community
// list, so it comes out empty if the record is already gone by the time this runs.
void Store::on_community_removed(const boost::json::value& frame) {
  const std::string reason = fr::str_or(frame, "reason", "");
  // Any other reason passes without sound or notice.
  if (reason != "banned" && reason != "removed") return;
  const auto lang = texts::lang_of(english);
  const std::string name = store::community_name(*this, fr::str_or(frame, "id", ""));
  play_sfx(8);
  push_toast(texts::removed_from_community(name, reason == "banned", lang),
             reason == "removed"
                 ? fr::pick(english, "Com um convite novo dá para voltar.", "A new invite brings you back.")
                 : std::string(),
             std::nullopt, 1);
}

// The two parts are independent: a list that is not an array keeps the current ids, and counts
// that are not an object keep the current counts. An empty array is still a valid list and clears
// the ids.
void Store::apply_official_counts(const boost::json::value& list, const boost::json::value& counts) {
  if (const auto* a = list.if_array()) {
    std::set<std::string> ids;
    for (const auto& e : *a)
      if (const auto* s = e.if_string()) ids.emplace(*s);
    official_ids = std::move(ids);
  }
  if (const auto* o = counts.if_object()) {
    std::map<std::string, uint64_t> next;
    // A count that cannot be read as an unsigned number is kept as 0, so the key remains present.
    for (const auto& kv : *o) next[std::string(kv.key())] = fr::u64(kv.value()).value_or(0);
    official_counts = std::move(next);
  }
}

void Store::apply_member_change(std::string_view id) {
  // A community whose member list was never stored needs no refresh, so no request is made for it.
  if (!community_members.contains(std::string(id))) return;
  auto q = member_queries.find(std::string(id));
  // Repeats the last search of this community. An empty query here would replace a filtered list
  // with the full one.
  list_members(id, q == member_queries.end() ? std::string() : q->second);
}

// Returns whether the leave message was handed to the link. The community is not taken out of the
// local list here.
bool Store::leave_community_with_notice(std::string_view id) {
  // Must come first: it is what guarantees that link() is not null for the send below.
  if (!store::online(*this)) {
    store::with_account(*this, [](auto&, auto& h) { account::needs_connection(h); });
    return false;
  }
  play_sfx(8);
  const std::string name = store::community_name(*this, id);
  boost::json::object m;
  m["t"] = "community:leave";
  m["id"] = id;
  link()->send(m);
  push_toast(fr::pick(english, "Você saiu de ", "You left ") + name + ".",
             fr::pick(english, "Para voltar, é só entrar pelo Explorar.", "To come back, join from Explore."));
  return true;
}

// The notice leaves the local list even when offline; in that case no acknowledgement is sent and
// none is kept for later.
void Store::ack_notice(std::string_view id) {
  if (store::online(*this)) {
    boost::json::object m;
    m["t"] = "notice.ack";
    m["id"] = id;
    link()->send(m);
  }
  auto& list = frames.mod_notices;
  // Erasing gives back the next valid iterator, so the loop must not advance again after it. A
  // notice without a text id compares as nullopt and never matches, not even an empty id.
  for (auto it = list.begin(); it != list.end();)
    it = fr::str(*it, "id") == std::optional<std::string_view>(id) ? list.erase(it) : std::next(it);
}

}  // namespace zuna

namespace zuna::store {

// Must run before frames arrive for the two slots it fills, community and pet. Most hooks take the
// store as an argument and capture nothing.
void wire_community(Store& s) {
  auto& h = s.frames.hooks;
  h.fallback[static_cast<size_t>(Fallback::community)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_community_frame(t, f); };
  h.on_community_removed = [](Store& st, const boost::json::value& f) { st.on_community_removed(f); };
  s.hooks.apply_member_change = [](Store& st, std::string_view id) { st.apply_member_change(id); };
  h.fallback[static_cast<size_t>(Fallback::pet)] =
      [](Store& st, std::string_view t, const boost::json::value& f) { return st.on_pet_frame(t, f); };
  s.hooks.mark_pet_seen = [](Store& st) { st.mark_pet_seen(); };
  s.hooks.refresh_rankings = [](Store& st) { ranking::refresh_all(st); };
  auto& sh = s.social_hooks;
  sh.notify_community_upload_failed = [](Store& st, std::string_view c) { st.notify_community_upload_failed(c); };
  sh.notify_project_upload_failed = [](Store& st, std::string_view c) { st.notify_project_upload_failed(c); };
  sh.notify_ad_upload_failed = [](Store& st, std::string_view c) { st.notify_ad_upload_failed(c); };
  // The rankings' client reads the account's shared token.
  if (!s.http_alt.token_source())
    s.http_alt.set_token_source(std::make_shared<StoreTokenSource>(s.account_io.token));
  // A hook that is already set is kept. The one installed here captures the store by reference, so
  // the store must stay at the same address for as long as the hook can be called.
  if (!s.account_io.hooks.ack_notice)
    s.account_io.hooks.ack_notice = [&s](std::string_view id) { s.ack_notice(id); };
}

}  // namespace zuna::store
