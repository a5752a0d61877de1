// Community, directory, friend, block and upload frames.
//
// Decisions:
// - An upload grant whose address is not https (plain http only to a loopback host) fails the
//   upload instead of sending the file in the clear or to an unexpected scheme.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>

#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/voice.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::store {

namespace arms {

namespace {
using boost::json::value;

void apply_directory(Store& s) { s.apply_community_directory(); }

// The caller ends the prefix with a slash, so removing "c1" matches the voice channel "c1/talk"
// but not "c10/talk".
void leave_if_prefixed(Store& s, const std::string& prefix) {
  if (s.voice_session && fr::starts_with(s.voice_session->channel, prefix)) s.leave_voice(true);
}

// For maps keyed by channel id, since the test reads the key of each pair. Containers of plain ids
// need their own erase.
template <typename Map>
void erase_prefixed(Map& m, const std::string& prefix) {
  std::erase_if(m, [&](const auto& kv) { return fr::starts_with(kv.first, prefix); });
}

}  // namespace

// The frame carries the whole list, so it replaces the stored one instead of merging into it.
void communities(Store& s, const value& frame) {
  s.frames.communities = records::RelayCommunity::read_items(fr::field(frame, "communities"));
  apply_directory(s);
}

// Takes one community record, new or updated. The old entry is read for its rules flag and member
// figures before it is erased, because `mine` is invalid afterwards. The new record goes to the
// end of the list.
void community(Store& s, const value& frame) {
  auto read = records::RelayCommunity::from_value(fr::field(frame, "community"));
  if (!read) return;
  records::RelayCommunity rec = std::move(*read);
  auto& list = s.frames.communities;
  auto mine = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.id == rec.id; });
  // An update that lacks the acceptance does not revoke one already held. This runs before the
  // directory copies are overwritten, so they get the merged flag too.
  if (!rec.rulesAccepted && mine != list.end()) rec.rulesAccepted = mine->rulesAccepted;
  for (auto& d : s.frames.directory)
    if (d.id == rec.id) d = rec;
  // A community not yet in the list is no member change here. For a join, the hook runs from the
  // joined frame instead.
  const bool member_change = mine != list.end() && (mine->members.size() != rec.members.size() ||
                                                    mine->memberCount != rec.memberCount);
  if (mine != list.end()) list.erase(mine);
  list.push_back(rec);
  apply_directory(s);
  if (member_change && s.hooks.apply_member_change) s.hooks.apply_member_change(s, rec.id);
}

namespace {
// Both outcomes end whatever join or creation was in progress, so the flags and errors of both
// forms are reset together.
void joined_or_created(Store& s, const value& frame, bool joined) {
  auto& f = s.frames;
  const std::string id = fr::str_or(frame, "id", "");
  f.join_failed = false;
  f.join_error.reset();
  f.join_from_link = false;
  f.creating = false;
  f.create_error.reset();
  // The cover picked in the creation form can be uploaded only now that the community has an id. A
  // join leaves it waiting. It is taken out and reset before the upload, so one creation sends it
  // once.
  if (!joined && f.cover_waiting) {
    const std::string cover = std::move(*f.cover_waiting);
    f.cover_waiting.reset();
    s.upload_community_image(id, "cover", cover);
  }
  f.open_after_join = {id, joined};
  if (joined && s.hooks.apply_member_change) s.hooks.apply_member_change(s, id);
}
}  // namespace

void community_joined(Store& s, const value& frame) { joined_or_created(s, frame, true); }
void community_created(Store& s, const value& frame) { joined_or_created(s, frame, false); }

void community_member(Store& s, const value& frame) {
  s.on_community_member(frame);
}

void join_failed(Store& s, const value& frame) {
  auto& f = s.frames;
  s.play_sfx(17);
  f.join_failed = true;
  auto reason = fr::str(frame, "reason");
  // A missing reason stays empty rather than becoming an empty string.
  f.join_error = reason ? std::optional<std::string>(std::string(*reason)) : std::nullopt;
  // A join started from a link also gets a toast. The flag is cleared so that a later failure from
  // elsewhere does not show one.
  if (f.join_from_link) {
    f.join_from_link = false;
    s.push_toast(fr::pick(s.english, "Não deu para entrar", "Couldn't join"),
                 std::string(texts::join_denied_text(reason, texts::lang_of(s.english))), std::nullopt, 1);
  }
}

void create_failed(Store& s, const value& frame) {
  s.play_sfx(17);
  s.frames.creating = false;
  s.frames.create_error = fr::str_or(frame, "reason", "limit");
}

// Drops the community and what is stored under its channels. The hook comes first and still sees
// the community and its messages in place; the directory is reapplied last, once the list no
// longer holds it.
void community_remove(Store& s, const value& frame) {
  if (s.frames.hooks.on_community_removed) s.frames.hooks.on_community_removed(s, frame);
  const std::string id = fr::str_or(frame, "id", "");
  const std::string prefix = id + "/";
  leave_if_prefixed(s, prefix);
  std::erase_if(s.frames.communities, [&](const auto& c) { return c.id == id; });
  for (auto it = s.messages.begin(); it != s.messages.end();) {
    if (fr::starts_with(it->first, prefix)) {
      // The revision moves before the erase because the channel id is the key of the entry being
      // destroyed.
      s.bump_rev(it->first);
      it = s.messages.erase(it);
    } else {
      ++it;
    }
  }
  erase_prefixed(s.unread, prefix);
  erase_prefixed(s.mentions, prefix);
  erase_prefixed(s.frames.pings, prefix);
  erase_prefixed(s.frames.typing, prefix);
  erase_prefixed(s.frames.unread_summary, prefix);
  // These two hold bare channel ids rather than pairs, so `erase_prefixed` does not fit them.
  std::erase_if(s.frames.more, [&](const auto& c) { return fr::starts_with(c, prefix); });
  std::erase_if(s.frames.history_loaded, [&](const auto& c) { return fr::starts_with(c, prefix); });
  apply_directory(s);
}

void directory(Store& s, const value& frame) {
  auto& f = s.frames;
  // A frame that names an id is handed to the fallback hook and leaves the listed results
  // untouched.
  if (auto id = fr::str(frame, "id"); id && !id->empty()) {
    if (const auto& h = f.hooks.fallback[static_cast<size_t>(Fallback::directory)]) (void)h(s, "directory", frame);
    return;
  }
  // Drops the answer to a search the user has since changed: with "game" now in `directory_q`, a
  // late reply for "ga" is ignored. A reply without `q` skips this test and is taken.
  if (auto q = fr::str(frame, "q")) {
    auto topic = fr::str(frame, "topic");
    auto country = fr::str(frame, "country");
    // Equal when both are absent or both hold the same text; an absent topic differs from an empty
    // one.
    auto same = [](std::optional<std::string_view> a, const std::optional<std::string>& b) {
      return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    if (*q != f.directory_q || !same(topic, f.directory_topic) || !same(country, f.directory_country)) return;
  }
  f.directory = records::RelayCommunity::read_items(fr::field(frame, "communities"));
  f.directory_loaded = true;
  s.on_sponsored(frame);
  // Updates the join requests of the listed communities only; requests for others stay as they
  // were.
  for (const auto& c : f.directory) {
    if (c.requested.value_or(false))
      f.join_requests.insert(c.id);
    else
      f.join_requests.erase(c.id);
  }
}

// Replaces the friend's entry, moving it to the end of the list. State "none", also assumed when
// the frame has no state, removes it.
void friend_(Store& s, const value& frame) {
  auto& f = s.frames;
  const std::string id = fr::str_or(frame, "id", "");
  const std::string state = fr::str_or(frame, "state", "none");
  std::optional<records::FriendUser> user;
  if (auto u = records::FriendUser::from_value(fr::field(frame, "user")); u && !u->id.empty()) user = *u;
  std::optional<records::FriendUser> old;
  if (auto it = std::find_if(f.friends.begin(), f.friends.end(), [&](const auto& e) { return e.id == id; });
      it != f.friends.end()) {
    // The old card is kept before the erase, so a frame without a user, such as "incoming" turning
    // to "accepted", does not lose the name.
    old = it->user;
    f.friends.erase(it);
  }
  if (state != "none" && !id.empty()) f.friends.push_back(FriendEntry{id, state, user ? user : old});
  // The set holds accepted friends, while the list also keeps entries in other states.
  if (state == "accepted") f.friends_set.insert(id); else f.friends_set.erase(id);
  if (state == "incoming") {
    s.play_sfx(1);
    const auto& card = user ? user : old;
    s.push_toast(texts::friend_request_notice(card ? card->name : "", texts::lang_of(s.english)),
                 std::string(texts::AccountTexts::for_language(s.english).accept_decline_messages));
  }
}

void friend_denied(Store& s, const value& frame) {
  play_direct(s, 17);
  const std::string reason = fr::str_or(frame, "reason", "");
  const auto& t = texts::AccountTexts::for_language(s.english);
  // Reasons other than these two, including a missing one, get the text about the person not
  // taking requests.
  std::string body(reason == "limit"      ? t.hit_todays_friend_request
                   : reason == "notfound" ? t.nobody_has_username
                                          : t.person_doesnt_take_friend);
  s.push_toast(std::string(t.friends_2), std::move(body), std::nullopt, 1);
}

// Replaces the whole block list; a frame without an array empties it.
void blocks(Store& s, const value& frame) {
  std::vector<std::string> list;
  if (const auto* a = fr::field(frame, "list").if_array()) {
    for (const auto& v : *a) {
      const auto* id = v.if_string();
      if (!id) {
        list.clear();  // a list that does not read is empty
        break;
      }
      list.emplace_back(*id);
    }
  }
  s.frames.blocked = list;
  // Rebuilt along with the list, because `is_blocked` looks only at the set.
  s.frames.blocked_set = {list.begin(), list.end()};
}

// Matches the grant to its waiting job by `ref`. The job is moved out before its entry is erased,
// so a repeated or unknown `ref` does nothing.
void upload_ok(Store& s, const value& frame) {
  auto& f = s.frames;
  auto it = f.uploads_awaiting.find(fr::str_or(frame, "ref", ""));
  if (it == f.uploads_awaiting.end()) return;
  value job = std::move(it->second.first);
  f.uploads_awaiting.erase(it);
  const std::string put = fr::str_or(frame, "put", "");
  if (!tavro::upload_url_allowed(put)) {
    // A refused address ends the job with the reason "upload", through the same hook that reports
    // a denied upload.
    if (f.hooks.on_upload_result) f.hooks.on_upload_result(s, job, "upload");
    return;
  }
  if (f.hooks.apply_profile_upload)
    f.hooks.apply_profile_upload(s, job, fr::str_or(frame, "id", ""), put, fr::str_or(frame, "url", ""),
                                 fr::field(frame, "headers"));
}

void upload_denied(Store& s, const value& frame) {
  auto& f = s.frames;
  auto it = f.uploads_awaiting.find(fr::str_or(frame, "ref", ""));
  if (it == f.uploads_awaiting.end()) return;
  value job = std::move(it->second.first);
  f.uploads_awaiting.erase(it);
  if (f.hooks.on_upload_result) f.hooks.on_upload_result(s, job, fr::str_or(frame, "reason", ""));
}

}  // namespace arms
}  // namespace zuna::store
