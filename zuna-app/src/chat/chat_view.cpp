/*
 * Keeps one conversation's list in step with the Store and draws it between the header and the
 * composer. A Core notification runs `sync`, which brings the items up to date by patching edits,
 * adding a tail or rebuilding and diffing keys; a digest of what the pane reads then decides on a
 * redraw. `items`, `item_keys`, `message_stamps`, `message_index` and the list's row count
 * describe the same messages and must move together. Drawing records which users and invites were
 * shown, and the next digest watches those.
 */
#include "zuna-app/src/chat/chat_view.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "zuna-app/src/chat/hover.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/voice/effects.hpp"
#include "zuna-base/src/hash/siphash.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::chat {

// The body text enters as its hash, so the cost does not grow with the message. Equal keys must
// hash equally, so nothing outside the key may be written here.
size_t BodyKeyHash::operator()(const BodyKey& k) const {
  SipHasher13 h;
  h.write_str(k.id);
  h.write_u64(k.text_hash);
  h.write_u64(k.names);
  h.write_bool(k.english);
  return static_cast<size_t>(h.finish());
}

// One set for the process, built on first use. An entry may be unset, so callers test it before
// calling.
Hooks& hooks() {
  static Hooks h;
  return h;
}

namespace {
// One set per thread, so no lock is needed, but a mark is visible only on the thread that made it.
// Marks live in memory and end with the thread.
std::set<std::string>& voice_steps() {
  thread_local std::set<std::string> done;
  return done;
}
}  // namespace

void mark_voice_step_done(std::string_view community) { voice_steps().emplace(community); }
bool voice_step_is_done(std::string_view community) {
  return voice_steps().contains(std::string(community));
}

// A slot is a message's position as if nothing had been removed since the last renumbering; its
// index is the slot less the removed slots below it. With a, b, c at slots 0, 1, 2, removing b
// leaves c at slot 2 with one removed slot below, so its index is 1.
void MessageIndex::clear() {
  slots_.clear();
  removed_.clear();
  next_ = 0;
}

void MessageIndex::append(const std::string& id) { slots_.insert_or_assign(id, next_++); }

void MessageIndex::remove(std::string_view id) {
  const auto it = slots_.find(id);
  if (it == slots_.end()) return;
  // `removed_` stays sorted because the lookups search it by halves. An unknown id has already
  // returned, leaving the index as it was.
  removed_.insert(std::upper_bound(removed_.begin(), removed_.end(), it->second), it->second);
  slots_.erase(it);
  // Renumbering touches every slot, so it waits until the removed ones exceed 64 or a 64th of the
  // messages, whichever is more: with 12,800 messages, more than 200. The list of removed slots is
  // cleared last, since the loop still subtracts by it.
  if (removed_.size() <= std::max<size_t>(64, slots_.size() / 64)) return;
  for (auto& [key, slot] : slots_) slot -= size_t(std::lower_bound(removed_.begin(), removed_.end(), slot) - removed_.begin());
  next_ = count();
  removed_.clear();
}

std::optional<size_t> MessageIndex::find(std::string_view id) const {
  const auto it = slots_.find(id);
  if (it == slots_.end()) return std::nullopt;
  return it->second - size_t(std::lower_bound(removed_.begin(), removed_.end(), it->second) - removed_.begin());
}

// For callers that know the message is present; use `find` where it may be missing.
size_t MessageIndex::at(std::string_view id) const {
  if (auto ix = find(id)) return *ix;
  throw std::out_of_range("no such message");
}

ChatView::ChatView(gui::Entity<Core> c, gui::Entity<composer::Composer> comp, images::Cache cache)
    : core(std::move(c)), composer(std::move(comp)), images(std::move(cache)) {}

// The constructor only stores its parts. The weak handle, the scroll handler and the observation
// need an entity that already exists, so a view must be made here to be complete. The composer
// gets its own image cache, separate from the view's.
gui::Entity<ChatView> ChatView::create(gui::Entity<Core> core, gui::App& app) {
  const auto& store = *core.read(app).store;
  auto comp = composer::create(core, images::Cache(store.runtime(), store.clock_handle()), app);
  auto view = app.new_entity<ChatView>(core, comp, images::Cache(store.runtime(), store.clock_handle()));
  view.update(app, [&](ChatView& v, gui::Context<ChatView>& cx) {
    v.self = cx.weak_entity();
    v.typing = TypingLine::create(v.core, cx.app());
    v.list.scroll_to_end();
    v.list.set_pinned_to_end(true);
    v.list.set_scroll_handler([weak = cx.weak_entity()](const gui::ListScrollEvent& e, gui::Window&, gui::App& a) {
      weak.update(a, [&](ChatView& self, gui::Context<ChatView>& c) { self.on_scroll(e, c); });
    });
    v.core_subscription = cx.observe(v.core, [](ChatView& self, gui::Context<ChatView>& c) { self.core_observer(c); });
  });
  return view;
}

// `sync` runs on every notification, while the redraw depends on the digest, so a change elsewhere
// in the Store costs no render. The retry test must read `was_ready` before it is overwritten:
// failed pictures are dropped on the step from not ready to ready, not on each notification while
// connected.
void ChatView::core_observer(gui::Context<ChatView>& cx) {
  const bool ready = store(cx).gateway_state == GatewayState::ready;
  // Rows kept by their digest ask for the dropped pictures again only once it moves.
  const bool retry = ready && !was_ready && images.remove_retryable_failures() > 0;
  if (retry) ++images_generation;
  was_ready = ready;
  names_dirty = true;
  sync(cx);
  const uint64_t d = store_digest(store(cx));
  if (last_store_digest == d && !retry) return;
  last_store_digest = d;
  ++store_notifies;
  cx.notify();
}

// Looks a user up and remembers the id, so that `store_digest` follows the card. A photo or
// presence read without this would not cause a redraw when it changes.
store::UserCard ChatView::user(const Store& s, std::string_view id) {
  shown_users.emplace(id);
  return s.user(id);
}

// Whatever the pane draws from the Store has to be folded in here, or its change alone brings no
// redraw. Users and invites come from what the previous drawing recorded.
uint64_t ChatView::store_digest(const Store& s) const {
  ui::Digest d;
  const std::string me = s.my_id();
  d.add(key).add(s.english).add(me).add(s.me ? s.me->name : std::string()).add(s.gateway_state == GatewayState::ready);
  if (auto it = s.revs.find(key); it != s.revs.end()) d.add(it->second);
  if (s.frames.marker && s.frames.marker->channel == key) d.add(s.frames.marker->since);
  // The local day, because day labels are worded relative to today; the time itself would move the
  // digest on each call.
  d.add(local_date(s.clock().wall_ms()).day);
  // The mention highlighting reads every known name.
  d.add(names_print(s));
  d.add(s.prefs.show_members);
  const bool account = s.account.account.has_value();
  d.add(account).add(account && s.account.account->minor).add(int(s.account.session_state));
  d.add(bool(s.account_io.token->get()));
  d.add(store::ai_allowed_in(key, {}, s.frames.communities));
  for (const auto& b : s.frames.blocked_set) d.add(b);
  for (const auto& r : s.apps.ai_replies)
    if (r.channel == key) d.add(r.request_id).add(int(r.state)).add(r.text).add(r.error_code).add(r.error_message.value_or("")).add(r.images.size());
  if (s.account.account) {
    // A failed assistant card words its error from the limits.
    const auto& l = s.account.account->limits;
    d.add(l.ai_day).add(l.ai_images_day).add(l.file_max).add(l.bytes_day).add(l.uploads_day);
  }
  for (const auto& id : shown_users) {
    const store::UserCard c = s.user(id);
    d.add(id).add(c.name).add(c.tone).add(c.photo.value_or("")).add(c.building.value_or("")).add(c.online);
    // Folded by their bits, so any change of the frame counts, however small.
    for (float f : {c.frame.x, c.frame.y, c.frame.z}) d.add(std::bit_cast<uint32_t>(f));
    if (c.activity) d.add(c.activity->app).add(c.activity->state).add(c.activity->label.value_or(""));
    d.add(s.blur_strangers(id)).add(s.frames.friends_set.contains(id));
  }
  if (auto peer = s.dm_peer(key)) d.add(s.can_dm(*peer));
  d.add(communities_print(s));
  return d.h;
}

namespace {

// What the pane shows of the communities: the one whose channel is open as the header and the
// conversation's start find it (the first holding the channel: its card, its channels), the open
// community's emojis and roles (rows' reactions, name colours and moderation), and the card of
// each invite shown (the first hosted community with its code). What moves beside the list for
// them goes into `shown`.
uint64_t walk_communities(const Store& s, std::string_view key, std::string_view me,
                          const std::set<std::string, std::less<>>& invites, ShownCommunities& shown) {
  // `shown` is refilled from nothing on each walk. When the caller's memo skips the walk, the
  // previous `shown` stays in use, so the memo's key has to cover all that this function depends
  // on.
  shown = {};
  ui::Digest d;
  // The community id is the part before the first slash: "c1/general" gives "c1". A direct
  // conversation has none.
  const std::string_view open = key.starts_with("dm:") ? std::string_view() : key.substr(0, key.find('/'));
  const store::Community* home = nullptr;
  const store::Community* opened = nullptr;
  std::set<std::string_view> codes_found;
  for (const auto& c : s.communities) {
    if (!opened && c.id == open) opened = &c;
    if (!home && c.find_channel(key)) home = &c;
    // The insertion comes last in the chain, so a community that is not hosted cannot use up a
    // code that a later hosted one carries.
    if (c.hosted && c.invite && invites.contains(*c.invite) && codes_found.insert(*c.invite).second) {
      d.add(*c.invite).add(c.id).add(c.name).add(c.cover_art);
      shown.invited.push_back(c.id);
    }
  }
  d.add(home != nullptr);
  if (home) {
    d.add(home->id).add(home->hosted).add(home->owner).add(home->invite.value_or("")).add(home->cover_art);
    for (const auto& cat : home->categories)
      for (const auto& ch : cat.channels) {
        d.add(ch.id).add(ch.name).add(ch.emoji).add(ch.voice);
        if (ch.topic) d.add(ch.topic->pt).add(ch.topic->en);
      }
    // The owner's checklist, on the first channel: the member count, messages of mine in any of
    // its channels, someone in any of its rooms.
    if (const auto* first = home->first_channel(); home->hosted && home->owner == me && first && first->id == key) {
      // Recorded, not folded: the steps depend on messages and rooms that change without the
      // communities changing, so `communities_print` judges them on each call.
      shown.checklist_of = home->id;
      for (const auto& cat : home->categories)
        for (const auto& ch : cat.channels) shown.checklist.emplace_back(ch.id, ch.voice);
    }
  }
  d.add(opened != nullptr);
  if (opened) {
    const auto& c = *opened;
    d.add(c.hosted).add(c.owner);
    // Each list is preceded by its size, so the same values divided differently between
    // neighbouring lists do not fold to the same sequence.
    d.add(c.emojis.size());
    for (const auto& e : c.emojis) d.add(e.id).add(e.name).add(e.file);
    d.add(c.roles.size());
    for (const auto& [u, r] : c.roles) d.add(u).add(r);
    d.add(c.memberRoles.size());
    for (const auto& [u, rs] : c.memberRoles) {
      d.add(u).add(rs.size());
      for (const auto& r : rs) d.add(r);
    }
    d.add(c.customRoles.size());
    for (const auto& r : c.customRoles) {
      d.add(r.id).add(r.name).add(r.color).add(r.perms.size());
      for (const auto& p : r.perms) d.add(p);
    }
  }
  return d.h;
}

}  // namespace

// Folds the communities in layers, each behind its own memo: the walk over them, the scan for a
// message of mine and the online counts. Each key holds the revisions and sizes that its layer
// depends on, so the costly part runs again only when one of those moves.
uint64_t ChatView::communities_print(const Store& s) const {
  const std::string me = s.my_id();
  ui::Digest k;
  k.add(store::view_rev(s, store::ViewPart::communities)).add(s.communities.size()).add(key).add(me);
  k.add(shown_invites.size());
  for (const auto& code : shown_invites) k.add(code);
  ui::Digest d;
  // This must run before `communities_shown` is read below, because the walk fills it.
  d.add(communities_memo.get(k.h, [&] { return walk_communities(s, key, me, shown_invites, communities_shown); }));
  const ShownCommunities& shown = communities_shown;
  if (const auto* c = shown.checklist_of.empty() ? nullptr : s.community(shown.checklist_of)) {
    // Its steps as the intro decides them: a step done is folded as done, so a message or a
    // room's count elsewhere in the community moves nothing once the step's answer stays.
    d.add(s.member_count(*c).value_or(0) >= 4);
    // The remembered mark comes first, so the step stays done after the rooms empty again. Without
    // it, one occupied voice channel is enough.
    bool voice = voice_step_is_done(c->id);
    for (const auto& [id, is_voice] : shown.checklist)
      if (is_voice && !voice) voice = s.channel_lookup(id) != 0;
    d.add(voice);
    // The key takes the revisions of the text channels, so their messages are scanned again only
    // when one of them changed.
    ui::Digest k;
    k.add(*communities_memo.key);
    for (const auto& [id, is_voice] : shown.checklist)
      if (auto it = s.revs.find(id); !is_voice && it != s.revs.end()) k.add(id).add(it->second);
    d.add(message_step_memo.get(k.h, [&] {
      for (const auto& [id, is_voice] : shown.checklist) {
        if (is_voice) continue;
        auto m = s.messages.find(id);
        if (m != s.messages.end() &&
            std::any_of(m->second.begin(), m->second.end(), [&](const records::Msg& x) { return x.author == me; }))
          return uint64_t(1);
      }
      return uint64_t(0);
    }));
  }
  if (shown.invited.empty()) return d.h;
  // An online count walks the community's members: again only when the people present moved.
  // A card shows its member count only while no one is online.
  ui::Digest online;
  online.add(*communities_memo.key).add(store::view_rev(s, store::ViewPart::online));
  online.add(s.frames.presence.size()).add(s.frames.online);
  for (const auto& id : shown.invited)
    if (auto it = s.frames.community_online.find(id); it != s.frames.community_online.end()) online.add(id).add(it->second);
  // Refills the list of communities with no one online as a side effect, so it has to run before
  // the loop that reads that list.
  d.add(online_memo.get(online.h, [&] {
    ui::Digest counts;
    communities_shown.offline.clear();
    for (const auto& id : shown.invited)
      if (const auto* c = s.community(id)) {
        const uint64_t n = s.online_count(*c);
        counts.add(n);
        if (n == 0) communities_shown.offline.push_back(id);
      }
    return counts.h;
  }));
  // An unknown member count folds as -1, which keeps it apart from a count of 0.
  for (const auto& id : shown.offline)
    if (const auto* c = s.community(id)) d.add(s.member_count(*c).value_or(-1));
  return d.h;
}

// Switches the pane to another conversation; the open one again is a no-op. Everything tied to the
// old messages is emptied before `sync`, which then finds no keys and fills the list from the
// start. The composer is switched last.
void ChatView::open_conversation(std::string next, gui::Window* w, gui::Context<ChatView>& cx) {
  if (next == key) return;
  std::string previous = std::exchange(key, std::move(next));
  if (hooks().mark_ai_seen)
    core.update(cx.app(), [&](Core& k, gui::Context<Core>&) { hooks().mark_ai_seen(*k.store, key, previous); });
  items.clear();
  item_keys.clear();
  items_have_divider = false;
  seen_ids.clear();
  arrivals.clear();
  arrival_order.clear();
  reaction_pops.clear();
  invite_messages.clear();
  progress.clear();
  bursts.clear();
  row_state.reset();
  open_panel.reset();
  render_cache.clear();
  unseen_below = 0;
  last_count = 0;
  last_top = 0;
  // A conversation without a revision counts as revision 0, so 0 here would let `sync` return
  // early. The highest value makes the first sync go through.
  last_rev = ~uint64_t{0};
  last_edit_rev = ~uint64_t{0};
  group_tail.reset();
  divider_shown = false;
  message_stamps.clear();
  last_mark.reset();
  list.reset(0);
  list.scroll_to_end();
  list.set_pinned_to_end(true);
  sync(cx);
  typing.update(cx.app(), [&](TypingLine& t, gui::Context<TypingLine>& tcx) { t.set_conversation(key, tcx); });
  composer.update(cx.app(), [&](composer::Composer& c, gui::Context<composer::Composer>& ccx) {
    // The input still holds the previous conversation's text and `channel` still names it.
    // Changing the channel first would save that text under the wrong conversation.
    c.unsent_texts[c.channel] = c.input.read(ccx.app()).text();
    c.channel = key;
    auto it = c.unsent_texts.find(key);
    std::string restored = it != c.unsent_texts.end() ? it->second : std::string();
    c.input.update(ccx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.set_text(restored, tcx); });
    if (w) c.focus_input(*w, ccx.app());
    // Attachments are not carried over or kept as the text is; their previews leave the composer's
    // cache with them.
    for (const auto& a : c.attachments) c.images.remove("file:" + a.path);
    c.attachments.clear();
    c.reply.reset();
    c.mention.reset();
    c.emoji_open = false;
    // Restored text of nothing but white space counts as empty.
    c.has_text = !texts::trim_white_space(restored).empty();
    ccx.notify();
  });
  cx.notify();
}

namespace {
// The date of the nearest Day item above a top item; none for item 0 or a non-group item.
std::optional<LocalDate> day_above(const std::vector<MessageListItem>& items, size_t top) {
  // When the top row is itself a day label or the divider there is no floating label.
  if (top == 0 || top >= items.size() || !(std::holds_alternative<item::Group>(items[top]) || std::holds_alternative<item::Follow>(items[top])))
    return std::nullopt;
  for (size_t i = top; i-- > 0;)
    if (const auto* d = std::get_if<item::Day>(&items[i])) return d->date;
  return std::nullopt;
}
}  // namespace

void ChatView::on_scroll(const gui::ListScrollEvent& e, gui::Context<ChatView>& cx) {
  // The last row has come into view, so nothing below is unseen any more.
  if (e.visible_end >= e.count && unseen_below != 0) {
    unseen_below = 0;
    cx.notify();
  }
  // The floating day label is what depends on the top row here, so scrolling between rows of the
  // same day asks for no render.
  if (e.visible_begin != last_top) {
    const auto before = day_above(items, last_top);
    const auto after = day_above(items, e.visible_begin);
    last_top = e.visible_begin;
    if (!before || !after || *before != *after) cx.notify();
  }
  // Older messages are asked for once the first visible row is among the top three. Each scroll
  // event there asks again.
  if (e.visible_begin < 3) {
    const std::string k = key;
    core.update(cx.app(), [&](Core& c, gui::Context<Core>& ccx) {
      c.store->load_history(k);
      ccx.notify();
    });
  }
}

// Brings the rows in line with the open conversation's messages, then settles what follows from
// new ones: arrival times, bursts, the scroll position and the unseen count. It returns at once
// when revision, language and presence of the divider are unchanged.
void ChatView::sync(gui::Context<ChatView>& cx) {
  const Store& s = store(cx);
  const auto rev_it = s.revs.find(key);
  const uint64_t rev = rev_it != s.revs.end() ? rev_it->second : 0;
  std::optional<int64_t> mark;
  if (s.frames.marker && s.frames.marker->channel == key) mark = s.frames.marker->since;
  const bool has_divider = items_have_divider;
  if (rev == last_rev && s.english == last_english && mark.has_value() == has_divider) return;
  // Compared before the `last_` fields are overwritten below; afterwards it would be true each
  // time. `seen_edit_rev` is set aside for the same reason.
  const bool same_mark = mark == last_mark && s.english == last_english;
  const auto edit_it = s.edit_revs.find(key);
  const uint64_t edit_rev = edit_it != s.edit_revs.end() ? edit_it->second : 0;
  bool edited = edit_rev != last_edit_rev;
  const uint64_t seen_edit_rev = last_edit_rev;
  last_rev = rev;
  last_edit_rev = edit_rev;
  last_english = s.english;
  last_mark = mark;

  static const std::vector<records::Msg> kNone;
  const auto msgs_it = s.messages.find(key);
  const auto& msgs = msgs_it != s.messages.end() ? msgs_it->second : kNone;
  const size_t n = msgs.size();
  const std::string me = s.my_id();

  // Measured before any splice, since new rows would change the answer. The lower bound of 1 makes
  // an empty list count as being at its end.
  const bool at_end = list.logical_scroll_top().item_ix + 1 >= std::max<size_t>(item_keys.size(), 1) || list.pinned_to_end();
  const bool last_is_mine = n > 0 && msgs.back().author == me;

  // Messages edited where they stand or removed, each named by the Store's log: only their
  // groups are built again, and the appends that came with them follow as appends.
  const bool patched = edited && same_mark && mark.has_value() == has_divider &&
                       patch_edits(s, msgs, mark, seen_edit_rev, edit_rev);
  if (patched) edited = false;
  // Read after the patch, which may have changed the number of keys.
  const size_t old_count = item_keys.size();

  // Messages only appended since the last sync (the earlier ones stamp as they did): only the
  // new messages' rows are built, and the list splices them in after the last one (a message
  // joining the last group is one row; the head's range grows in place).
  bool tail_only = same_mark && old_count > 1 && last_count > 0 && n > last_count &&
                   message_stamps.size() == last_count && mark.has_value() == has_divider;
  item::Group* last_group = nullptr;
  if (tail_only) {
    size_t head = items.size() - 1;
    // Steps back from a follow row to its group's head. If the last row is item 30 for message 12
    // of a group that starts at message 10, the head is item 28.
    if (const auto* f = std::get_if<item::Follow>(&items.back())) head = f->ix - f->first <= head ? head - (f->ix - f->first) : 0;
    last_group = std::get_if<item::Group>(&items[head]);
  }
  tail_only = last_group && last_group->end == last_count && group_tail &&
              *group_tail == GroupTail{last_group->first, last_count};
  // Edits that could not be patched still allow the short way if no earlier message really
  // changed. One differing stamp leads to the full rebuild.
  for (size_t i = 0; tail_only && edited && i < last_count; ++i)
    tail_only = message_stamp(msgs[i]) == message_stamps[i];

  bool appended = false;
  if (patched && n == last_count) {
    // The edits alone: their rows are spliced in.
  } else if (tail_only) {
    auto tail = build_items_from(msgs, last_count, local_date(msgs[last_group->first].at), std::nullopt, &*group_tail);
    items_built += tail.items.size();
    for (const auto& it : tail.items) {
      const auto* f = std::get_if<item::Follow>(&it);
      if (!f || f->first != last_group->first) break;
      // New messages that joined the last group extend its head's range: with an end of 13, a
      // follow row for message 13 moves it to 14. The loop stops at the first row outside that
      // group.
      last_group->end = f->ix + 1;
    }
    group_tail = std::move(tail.tail);
    list.splice(old_count, old_count, tail.items.size());
    std::move(tail.items.begin(), tail.items.end(), std::back_inserter(items));
    item_keys.insert(item_keys.end(), tail.keys.begin(), tail.keys.end());
    for (size_t i = last_count; i < n; ++i) {
      message_stamps.push_back(message_stamp(msgs[i]));
      message_index.append(msgs[i].id);
    }
    stamps_taken += n - last_count;
    appended = true;
  } else {
    auto built = build_items(msgs, divider_position(msgs, mark, me));
    items_built += built.items.size();
    stamps_taken += n;
    const Diff d = diff_keys(item_keys, built.keys);
    // New messages at the bottom leave no common suffix. Older history loaded above leaves one, so
    // it is not taken for arrivals and does not raise the unseen count.
    appended = !item_keys.empty() && d.suffix == 0 && n > last_count;
    if (item_keys.empty()) {
      list.reset(built.items.size());
      list.scroll_to_end();
      list.set_pinned_to_end(true);
    } else if (!(d.prefix == old_count && d.prefix == built.keys.size())) {
      // Replaces just the middle that differs. With 10 old keys, 12 new ones, a common prefix of 7
      // and suffix of 2, row 7 gives way to three rows: 7 + 3 + 2 = 12.
      list.splice(d.prefix, old_count - d.suffix, built.keys.size() - d.prefix - d.suffix);
    }
    items = std::move(built.items);
    item_keys = std::move(built.keys);
    items_have_divider = std::any_of(items.begin(), items.end(), [](const MessageListItem& i) {
      return std::holds_alternative<item::NewDivider>(i);
    });
    group_tail = std::move(built.tail);
    message_stamps.resize(n);
    message_index.clear();
    message_index.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      message_stamps[i] = message_stamp(msgs[i]);
      message_index.append(msgs[i].id);
    }
    // The list jumps to the divider once per opened conversation. It is unpinned first, or the pin
    // to the end would compete with that position.
    for (size_t q = 0; q < items.size() && !divider_shown; ++q) {
      if (std::holds_alternative<item::NewDivider>(items[q])) {
        divider_shown = true;
        list.set_pinned_to_end(false);
        list.scroll_to({q, 0});
      }
    }
  }

  const gui::Instant now = cx.app().now();
  const bool reduced = cx.app().reduced_motion();
  std::vector<std::string> new_bursts;
  for (size_t i = tail_only || patched ? last_count : 0; i < n; ++i) {
    const auto& m = msgs[i];
    // An id met before is no arrival, so a rebuild does not start its entrance or burst again.
    if (!seen_ids.insert(m.id).second) continue;
    if (appended && i >= last_count) {
      arrivals[m.id] = now;
      arrival_order.emplace_back(now, m.id);
      if (!reduced)
        if (auto e = burst_emoji(m.text)) new_bursts.push_back(std::move(*e));
    }
  }
  // Oldest first: a walk of the whole map on every sync grew with every message while the
  // clock stood still.
  auto expired = [&](gui::Instant at) { return at <= now && now - at >= std::chrono::seconds(2); };
  while (!arrival_order.empty() && expired(arrival_order.front().first)) {
    // The map is checked for itself: its entry may carry a later time than the queue's, and then
    // it stays.
    if (auto it = arrivals.find(arrival_order.front().second); it != arrivals.end() && expired(it->second)) arrivals.erase(it);
    arrival_order.pop_front();
  }

  if (appended) {
    // Sending a message brings the reader to the end. Someone else's leaves the position alone and
    // only raises the count when the end is out of view.
    if (last_is_mine) {
      list.set_pinned_to_end(true);
      list.scroll_to_end();
      unseen_below = 0;
    } else if (!at_end) {
      unseen_below += n - last_count;
    }
  }
  last_count = n;
  if (render_cache.size() > kRenderCacheMax) render_cache.clear();

  for (auto& emoji : new_bursts) {
    ++burst_serial;
    const gui::Hsla color = burst_color(emoji);
    // At most three bursts at a time; the oldest makes room. Its expiry task later finds no such
    // serial and erases nothing.
    if (bursts.size() >= 3) bursts.pop_front();
    bursts.push_back({std::move(emoji), burst_serial, color});
    burst_expiry_task(cx.app(), cx.weak_entity(), burst_serial);
  }
}

// Applies logged edits and removals to the existing rows. The checks come before the view's
// stamps, index and counts are touched, and false sends `sync` on to its other ways. On success
// these describe the surviving old messages, and the appended ones are left to `sync`.
bool ChatView::patch_edits(const Store& s, const std::vector<records::Msg>& msgs, std::optional<int64_t> mark,
                           uint64_t seen_edit_rev, uint64_t edit_rev) {
  if (item_keys.size() < 2 || last_count == 0 || message_stamps.size() != last_count) return false;
  const store::EditLog* log = store::edit_log(s, key);
  if (!log) return false;
  const auto edits = log->since(seen_edit_rev, edit_rev);
  if (!edits) return false;
  // By the index each message had at the last sync; a message appended since (or never here)
  // is the append's to build.
  std::map<size_t, std::string_view> changed_at;
  std::map<size_t, std::string_view> removed_at;
  for (const auto& e : *edits) {
    const auto at = message_index.find(e.id);
    if (!at || *at >= last_count) continue;
    // A removal wins over a change of the same message in either order, so an index never stands
    // in both maps.
    if (e.kind == store::EditKind::removed) {
      removed_at[*at] = e.id;
      changed_at.erase(*at);
    } else if (!removed_at.contains(*at)) {
      changed_at[*at] = e.id;
    }
  }
  EditedMessages touched;
  for (const auto& [i, id] : changed_at) touched.changed.push_back(i);
  for (const auto& [i, id] : removed_at) touched.removed.push_back(i);
  // Turns an index of the last sync into today's by taking off the removed ones below it: with 3
  // and 5 removed, 4 becomes 3 and 7 becomes 5. The search needs the sorted order that the maps'
  // iteration gives.
  auto now_ix = [&](size_t i) {
    return i - size_t(std::lower_bound(touched.removed.begin(), touched.removed.end(), i) - touched.removed.begin());
  };
  // Each changed message must stand where the removals alone would put it. Anything else, such as
  // history loaded above, means the indexes no longer match.
  for (const auto& [i, id] : changed_at)
    if (now_ix(i) >= msgs.size() || msgs[now_ix(i)].id != id) return false;
  // The divider stays on its message: no edit may remove it, take its place or move it.
  std::optional<size_t> divider;
  if (mark) {
    const auto at = std::find_if(items.begin(), items.end(), [](const MessageListItem& i) {
      return std::holds_alternative<item::NewDivider>(i);
    });
    if (at == items.end() || at + 1 == items.end()) return false;
    const auto* head = std::get_if<item::Group>(&*(at + 1));
    if (!head || removed_at.contains(head->first)) return false;
    const std::string me = s.my_id();
    auto qualifies = [&](const records::Msg& m) { return m.at > *mark && m.author != me && !m.pending; };
    // Before the divider, a changed message must not qualify as new, and the one at the divider
    // must still do so. Changes after it cannot move it.
    for (size_t i : touched.changed)
      if (i <= head->first && qualifies(msgs[now_ix(i)]) != (i == head->first)) return false;
    divider = now_ix(head->first);
  }
  const auto patch = patch_items(items, item_keys, group_tail, msgs, last_count, message_stamps, touched, divider);
  if (!patch) return false;
  for (const auto& sp : patch->splices) list.splice(sp.begin, sp.end, sp.count);
  items_built += patch->built;
  // Erased from the back, so the smaller indexes still to come stay valid: for 2 and 5, first 5,
  // then 2.
  for (auto r = touched.removed.rbegin(); r != touched.removed.rend(); ++r)
    message_stamps.erase(message_stamps.begin() + std::ptrdiff_t(*r));
  for (const auto& [i, id] : removed_at) message_index.remove(id);
  // From here the count covers the surviving old messages, so what was appended is still `n -
  // last_count`: 50 less 2 removed is 48, and 51 messages now means 3 new ones.
  last_count -= touched.removed.size();
  for (size_t i : touched.changed) message_stamps[now_ix(i)] = message_stamp(msgs[now_ix(i)]);
  stamps_taken += touched.changed.size();
  return true;
}

// Finds the burst by its serial, since its position shifts when older ones leave. The task is
// detached and holds the view weakly, so it may outlast it.
void burst_expiry_task(gui::App& app, gui::WeakEntity<ChatView> view, uint64_t serial) {
  app.after(kBurstLife, [view, serial](gui::App& a) {
       view.update(a, [&](ChatView& v, gui::Context<ChatView>& cx) {
         std::erase_if(v.bursts, [&](const EmojiBurst& b) { return b.serial == serial; });
         cx.notify();
       });
     }).detach();
}

// Tracks the one row under the pointer, which counts as hovered while the row or its toolbar is.
// Moving from row to toolbar therefore keeps it, and it is dropped when both are false. An empty
// argument leaves that half as it is. The result tells whether anything changed.
bool ChatView::set_row_state(std::string_view id, std::optional<bool> row, std::optional<bool> toolbar,
                             gui::Context<ChatView>& cx, bool entrance) {
  if (row_state && row_state->id == id) {
    const RowState before = *row_state;
    if (row) row_state->row = *row;
    if (toolbar) row_state->toolbar = *toolbar;
    if (!row_state->row && !row_state->toolbar) row_state.reset();
    if (row_state == before) return false;
    cx.notify();
    return true;
  }
  const std::optional<bool> deciding = row ? row : toolbar;
  // A leave from a row that is not the current one is ignored, so a late one cannot clear the row
  // entered since.
  if (!deciding || !*deciding) return false;
  row_state = RowState{std::string(id), ++row_generation, row.value_or(false), toolbar.value_or(false), entrance};
  cx.notify();
  return true;
}

void ChatView::jump_to_latest(gui::Context<ChatView>& cx) {
  list.scroll_to({list.item_count(), 0});
  list.scroll_to_end();
  unseen_below = 0;
  cx.notify();
}

// Draws an upload bar that glides to its target in 200 ms. The first value seen for a key is both
// start and target, so a new bar does not grow from zero.
gui::AnyElement ChatView::progress_bar(const std::string& k, float target, gui::Instant now) {
  constexpr auto kGlide = std::chrono::milliseconds(200);
  const ui::CubicBezier curve{0.2f, 0.8f, 0.2f, 1.0f};
  auto it = progress.find(k);
  if (it == progress.end()) {
    it = progress.emplace(k, ProgressEntry{target, target, now}).first;
  } else if (std::abs(it->second.to - target) > 1.1920929e-7f) {
    auto& e = it->second;
    // The elapsed share of the glide; its 0.2 seconds must match `kGlide`. A new target then
    // starts from the width on screen: going from 0.2 to 0.6 at an eased 0.9, the next glide
    // starts at 0.56 and the bar does not jump.
    const float t = now >= e.started ? std::min(1.0f, std::chrono::duration<float>(now - e.started).count() / 0.2f) : 0.0f;
    const float shown = e.from + (e.to - e.from) * ui::ease_cubic_bezier(curve, t);
    e = {shown, target, now};
  }
  const ProgressEntry e = it->second;
  auto bar = [](float width_fraction) {
    return gui::div().absolute().bottom(0).left(0).h(2).w(gui::relative(width_fraction)).bg(ui::lime);
  };
  if (now - e.started >= kGlide) return bar(e.to);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(e.started.time_since_epoch()).count() % 1'000'000'000;
  // The start time is part of the id, so a new target runs as a new animation instead of
  // continuing the finished one.
  return ui::animated("prog-" + std::to_string(nanos) + "-" + k,
                      ui::one_shot(kGlide, curve),
                      [bar, e](float p) -> gui::AnyElement { return bar(e.from + (e.to - e.from) * p); });
}

MentionNames mention_names_of(const Store& s) {
  std::vector<std::string> names;
  names.reserve(s.frames.presence.size() + s.frames.known_users.size() + s.frames.authors.size() + 1);
  for (const auto& [id, u] : s.frames.presence) names.push_back(texts::to_lower(u.name));
  for (const auto& [id, u] : s.frames.known_users) names.push_back(texts::to_lower(u.name));
  for (const auto& [id, a] : s.frames.authors) names.push_back(texts::to_lower(a.name));
  if (s.me) names.push_back(texts::to_lower(s.me->name));
  std::erase_if(names, [](const std::string& n) { return n.empty(); });
  // Longest first, so a matcher going in order meets "ana maria" before "ana". The order among
  // equal lengths puts duplicates side by side, which the removal below needs.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  MentionNames out;
  // The first word of the user's own name, in lower case: "Ana Maria" gives "ana". It is read by
  // code point, so white space of several bytes ends the word too.
  if (s.me) {
    const std::string lowered = texts::to_lower(s.me->name);
    std::string_view rest = texts::trim_white_space(lowered);
    size_t i = 0;
    while (i < rest.size()) {
      size_t next = i;
      if (texts::is_white_space(texts::decode_at(rest, next))) break;
      i = next;
    }
    out.me_token = std::string(rest.substr(0, i));
  }
  ui::Digest d;
  d.add(names.size());
  for (const auto& n : names) d.add(n);
  // Taken before the names are moved into the shared list; afterwards the vector could no longer
  // be read.
  out.fingerprint = d.add(out.me_token).h;
  out.names = std::make_shared<const std::vector<std::string>>(std::move(names));
  return out;
}

uint64_t names_fingerprint(const Store& s) { return mention_names_of(s).fingerprint; }

uint64_t ChatView::names_print(const Store& s) const {
  // The revisions move with every new, dropped or renamed person; the sizes catch a writer that
  // added or dropped one without moving them.
  ui::Digest k;
  k.add(store::index_rev(s, store::IndexPart::presence)).add(store::index_rev(s, store::IndexPart::cards));
  k.add(s.frames.presence.size()).add(s.frames.known_users.size()).add(s.frames.authors.size());
  k.add(s.me.has_value()).add(s.me ? std::string_view(s.me->name) : std::string_view());
  // A miss also fills `names_built`, which `refresh_names` reads after this call.
  return names_memo.get(k.h, [&] {
    names_built = mention_names_of(s);
    return names_built.fingerprint;
  });
}

// Takes over the name list when its fingerprint moved. An unchanged one keeps the rendered bodies;
// a changed one drops them all, since the mentions in them were matched against the old names.
void ChatView::refresh_names(const Store& s) {
  if (!names_dirty && names_fingerprint) return;
  names_dirty = false;
  const uint64_t fp = names_print(s);
  if (names_fingerprint && *names_fingerprint == fp) return;
  names_fingerprint = fp;
  mention_names = names_built.names;
  me_token = names_built.me_token;
  render_cache.clear();
}

}  // namespace zuna::chat

namespace zuna::chat {

gui::AnyElement ChatView::render(gui::Window& w, gui::Context<ChatView>& cx) {
  ++renders;
  images.release_retired(w);
  const Store& s = store(cx);
  // Filled again by the lookups of this drawing, so the digest stops watching people and invites
  // that are no longer shown.
  shown_users.clear();
  shown_invites.clear();
  refresh_names(s);
  const bool en = s.english;
  const auto& main = texts::MainTexts::for_language(en);
  row_context = row_context_digest(s);

  first_visible = list.logical_scroll_top().item_ix;
  std::optional<gui::AnyElement> day_layer;
  // The same rule as `day_above`, by which `on_scroll` decides whether to ask for a redraw. The
  // two must agree, or the label would lag behind the scrolling.
  if (const auto date = [&]() -> std::optional<LocalDate> {
        if (first_visible == 0 || first_visible >= items.size() ||
            !(std::holds_alternative<item::Group>(items[first_visible]) || std::holds_alternative<item::Follow>(items[first_visible])))
          return std::nullopt;
        for (size_t i = first_visible; i-- > 0;)
          if (const auto* d = std::get_if<item::Day>(&items[i])) return d->date;
        return std::nullopt;
      }()) {
    day_layer = gui::AnyElement(gui::div().id("day-label").absolute().top(8).left(0).right(0).flex_row().justify_center().child(
        day_pill(day_label(*date, texts::lang_of(en), local_date(s.clock().wall_ms())))));
  }
  std::optional<gui::AnyElement> jump;
  if (unseen_below > 0) {
    const gui::Hsla ink{0.1667f, 0.04f, 0.049f, 1};
    auto button = gui::div()
                      .id("jump")
                      .flex_row()
                      .items_center()
                      .gap(6)
                      .py(8)
                      .px(14)
                      .rounded(9999)
                      .bg(gui::Hsla{0.6667f, 0.0476f, 0.9588f, 1})
                      .text_size(12.5f)
                      .font_weight(600)
                      .text_color(ink)
                      .shadow({ui::black_a(0.5f), {0, 10}, 30, 0})
                      .cursor_pointer()
                      .child(ui::icon("arrow-down", ink, 14))
                      .child(std::string(main.new_messages) + " \u00B7 " + std::to_string(unseen_below))
                      .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        weak.update(a, [](ChatView& v, gui::Context<ChatView>& c) { v.jump_to_latest(c); });
                      });
    jump = gui::AnyElement(gui::div().absolute().bottom(96).left(0).right(0).flex_row().justify_center().child(
        ui::slide_in("jump-in", 250, std::move(button), 6)));
  }

  auto area = gui::div()
                  .id("chat-area")
                  .relative()
                  .flex_1()
                  .min_h(0)
                  .w_full()
                  .child(gui::list(list,
                                   [weak = cx.weak_entity()](size_t ix, gui::Window& win, gui::App& a) -> gui::AnyElement {
                                     // The list calls back after this function has returned, so
                                     // the builder goes through the weak handle and gives an empty
                                     // row if the view is gone.
                                     auto el = weak.update(a, [&](ChatView& v, gui::Context<ChatView>&) {
                                       return v.render_item(ix, win, a);
                                     });
                                     return el ? std::move(*el) : gui::AnyElement(gui::div());
                                   })
                             .keep_rows([weak = cx.weak_entity()](size_t ix, gui::Window&, gui::App& a) -> uint64_t {
                               auto d = weak.update(a, [&](ChatView& v, gui::Context<ChatView>&) { return v.row_digest(ix, a); });
                               return d.value_or(0);
                             })
                             .id("messages")
                             .size_full())
                  .child(std::move(day_layer))
                  .child(std::move(jump));

  auto root = gui::div().id("chat").relative().size_full().flex_col();
  root.on_mouse_down(gui::MouseButton::Left, [weak = cx.weak_entity()](const gui::MouseDownEvent&, gui::Window& win, gui::App& a) {
    // A click in the pane puts the focus in the composer. The handle is taken out first, so the
    // focus changes outside the view's update.
    auto comp = weak.update(a, [](ChatView& v, gui::Context<ChatView>&) { return v.composer; });
    if (comp) comp->read(a).focus_input(win, a);
  });
  if (!compact) root.child(ChatHeader(*this, w.viewport_size().width >= kWideWindow, cx.app()));
  root.child(std::move(area));
  if (hooks().assistant_cards)
    if (auto cards = hooks().assistant_cards(*this, w, cx)) root.child(std::move(*cards));
  root.child(gui::view(typing));
  root.child(conversation_column(gui::view(composer)));
  std::vector<voice::RainItem> rain;
  for (const auto& b : bursts) rain.push_back({b.emoji, b.serial, b.color});
  // Each call takes the items it draws off the front of `rest`, which is what ends the loop. The
  // span points into `rain`, so that vector must not change meanwhile.
  for (std::span<const voice::RainItem> rest(rain); !rest.empty();)
    if (auto layer = voice::rain_drops_next(rest)) root.child(std::move(*layer));
  return root;
}

}  // namespace zuna::chat
