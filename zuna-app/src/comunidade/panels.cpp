/*
 * Gives a community page's channel list, members panel and feed a RegionView each, and computes
 * the digests that decide when the first two render again. The view functions keep the current
 * RegionViews in one Panels object held by the shell's Regions, and replace a view when the
 * community, or for channels the open conversation, changes. Each RegionView gets a closure that
 * draws and one that digests, so a value that is drawn but missing from the digest would stay
 * stale on screen. For the members panel a cheap key stands before the walk over the rows, joined
 * to it by a DigestMemo.
 */
#include "zuna-app/src/comunidade/panels.hpp"

#include <bit>
#include <optional>
#include <unordered_set>

#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/sidebar/sidebar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::comunidade {

// Each string records what its view was built for and has to change together with that view, since
// the next call compares against it. `members_memo` is shared with the digest closure and kept
// here as well so that its walks can be read.
struct Panels {
  std::string channels_community, channels_conversation, members_community, feed_community;
  std::optional<gui::Entity<shell::RegionView>> channels, members, feed;
  std::shared_ptr<ui::DigestMemo> members_memo;
};

namespace {

void add_framing(ui::Digest& d, const json::Framing& f) {
  d.add(std::bit_cast<uint32_t>(f.x)).add(std::bit_cast<uint32_t>(f.y)).add(std::bit_cast<uint32_t>(f.z));
}

// A picture reference and, for an upload, which decoded picture (if any) it draws now.
void add_picture(ui::Digest& d, const std::optional<std::string>& ref) {
  // The flag goes in first, so that having no picture differs from having an empty reference.
  d.add(ref.has_value());
  if (!ref) return;
  d.add(*ref);
  // The image's address stands for its pixels: when another decoded image takes its place, the
  // address and with it the digest change, though the reference text is the same.
  if (ui::is_upload_key(*ref)) d.add(reinterpret_cast<uintptr_t>(ui::uploaded_image(std::string_view(*ref).substr(5)).get()));
}

// Creates the Panels object on first use, so it suits the drawing paths. The render and walk
// counters use panels_of instead, which creates nothing and returns null when no panel has been
// drawn.
Panels& panels(Shell& sh, Cx& cx) {
  shell::Regions& r = shell::regions(sh, cx);
  if (!r.community_panels) r.community_panels = std::make_shared<Panels>();
  return *r.community_panels;
}

const Panels* panels_of(const Shell& sh) { return sh.regions ? sh.regions->community_panels.get() : nullptr; }

}  // namespace

uint64_t channel_list_digest(const Store& s, const std::string& id, const std::string& conversation) {
  ui::Digest d;
  d.add(s.english).add(conversation);
  const store::Community* c = s.community(id);
  d.add(c != nullptr);
  // A missing community ends here with a digest of its own, set apart by the flag just added, so
  // its arrival counts as a change.
  if (!c) return d.h;
  d.add(c->id).add(c->hosted).add(c->has_permission(s.my_id(), "channels"));
  d.add(store::accent_color(c->accent)).add(personaliza::sidebar_tint(*c));
  d.add(s.voice_session ? s.voice_session->channel : std::string());
  d.add(s.mural.unseen_walls.contains(id));
  // Each list's size goes in before its items, which marks where one list ends and the next
  // begins.
  d.add(c->categories.size());
  for (const auto& cat : c->categories) {
    d.add(cat.id).add(cat.name_pt).add(cat.name_en).add(cat.channels.size());
    for (const auto& ch : cat.channels) {
      d.add(ch.id).add(Store::channel_name(ch, s.english)).add(ch.emoji).add(ch.voice);
      // value_or(0) alone would make a limit of 0 look like no limit; the flag keeps them apart.
      d.add(ch.user_limit.value_or(0)).add(ch.user_limit.has_value());
      d.add(s.prefs.muted_channels.contains(ch.id)).add(s.channel_unread(ch.id)).add(s.unread_of(ch.id));
      if (!ch.voice) continue;
      const auto people = s.room_participants(ch.id);
      d.add(people.size());
      // With no known participants the separate voice count is digested instead, and a room
      // without an entry there counts as 0.
      if (people.empty()) {
        auto count = s.frames.voice_counts.find(ch.id);
        d.add(count == s.frames.voice_counts.end() ? uint64_t(0) : count->second);
        continue;
      }
      size_t listed = 0;
      for (const auto& [user, flags] : people) {
        // Only the first 30 people are digested in detail, while the size added above covers the
        // rest. In a room of 45, a mute by the 31st changes nothing here, but somebody leaving
        // does.
        if (listed++ == 30) break;
        const store::UserCard u = s.user(user);
        auto sp = s.frames.speaking.find(user);
        d.add(user).add(u.name).add(flags.muted).add(flags.deafened);
        d.add(sp != s.frames.speaking.end() && sp->second);
        add_picture(d, u.photo);
        add_framing(d, u.frame);
      }
    }
  }
  if (const auto& events = view_slots().events_digest) d.add(events(s, id));
  return d.h;
}

// This key has to move whenever members_panel_digest could, or the memo would go on returning the
// old digest. An input added to the digest therefore needs cover here too. Moving too often is
// harmless and costs one extra walk.
uint64_t members_panel_key(const Store& s, const std::string& id) {
  ui::Digest d;
  d.add(s.english).add(s.frames.reconnect_banner).add(uint8_t(s.gateway_state)).add(id);
  d.add(store::roster_rev(s, id)).add(store::view_rev(s, store::ViewPart::people));
  d.add(store::index_rev(s, store::IndexPart::presence)).add(store::index_rev(s, store::IndexPart::cards));
  // My own row reads my identity, which no revision follows.
  d.add(s.me.has_value());
  if (s.me) {
    d.add(s.me->id).add(s.me->name);
    add_picture(d, s.me->photo);
    d.add(s.me->building.value_or("")).add(s.me->building.has_value());
  }
  const store::Community* c = s.community(id);
  d.add(c != nullptr);
  if (!c) return d.h;
  // The names' colours come from the custom roles their holders have; the admin chip's from the accent.
  d.add(c->hosted).add(c->accent).add(c->customRoles.size());
  for (const auto& role : c->customRoles) d.add(role.id).add(role.color);
  d.add(c->memberRoles.size());
  for (const auto& [user, roles] : c->memberRoles) {
    d.add(user).add(roles.size());
    for (const auto& r : roles) d.add(r);
  }
  // The slash closes the id: without it, community "12" would also match the rooms of "123".
  const std::string prefix = id + "/";
  for (const auto& [room, people] : s.frames.voice) {
    if (!room.starts_with(prefix)) continue;
    d.add(room).add(people.size());
    // The voice flags are left out on purpose: the digest only asks who is in a room, so muting
    // does not cause a walk.
    for (const auto& [user, flags] : people) d.add(user);
  }
  // An uploaded photo in a row draws once its pixels land.
  return d.add(ui::UploadedImages::current().picture_changes()).h;
}

uint64_t members_panel_digest(const Store& s, const std::string& id) {
  ui::Digest d;
  // The gateway's state too: a page asked for while it was down is asked again once it is up.
  d.add(s.english).add(s.frames.reconnect_banner).add(uint8_t(s.gateway_state)).add(id);
  const store::Community* c = s.community(id);
  // The admin chip is drawn in the community's accent.
  if (c) d.add(c->accent);
  auto it = s.rosters.find(id);
  d.add(c != nullptr).add(it != s.rosters.end() && it->second.loaded);
  // Without a loaded roster there are no rows to cover. The loaded flag is already in the digest,
  // so the moment of loading changes it.
  if (!c || it == s.rosters.end() || !it->second.loaded) return d.h;
  const auto& roster = it->second;
  // A dirty roster renders the panel, whose rows in view ask for their pages again.
  d.add(roster.generation).add(roster.shown);
  for (const auto& g : roster.sections) d.add(g.key).add(g.name).add(g.n).add(g.shown);
  // Who of this community is in one of its voice rooms ("In voice").
  std::unordered_set<std::string_view> in_voice;
  const std::string prefix = id + "/";
  // `in_voice` holds views of the Store's own strings, not copies, so it must not outlive this
  // call.
  for (const auto& [room, people] : s.frames.voice)
    if (room.starts_with(prefix))
      for (const auto& [user, flags] : people) in_voice.insert(user);
  d.add(roster.rows.size());
  // The index is digested with the member, so a person who only moves to another place in the list
  // still counts as a change.
  for (const auto& [index, m] : roster.rows) {
    d.add(index).add(m.id).add(m.name).add(m.online).add(m.role);
    add_picture(d, m.photo);
    const store::UserCard card = s.user(m.id);
    d.add(card.name).add(s.is_present(m.id));
    add_picture(d, card.photo);
    d.add(card.building.value_or("")).add(card.activity.has_value());
    if (card.activity) d.add(card.activity->app).add(card.activity->label.value_or("")).add(card.activity->state);
    const auto colour = c->member_color(m.id);
    d.add(colour.has_value()).add(colour.value_or(0));
    if (const store::ProfileCard* prof = s.profile_of_cached(m.id)) {
      d.add(prof->earned.size());
      for (const auto& badge : prof->earned) d.add(badge);
    } else {
      // -1 marks a profile that is not cached; a cached one without badges adds a size of 0, so
      // the two stay distinct.
      d.add(-1);
    }
    // A member the roster shows as offline does not count as in voice, even if a room still lists
    // them.
    d.add(m.online && in_voice.contains(m.id));
  }
  return d.h;
}

// Returns the kept view unless the community or the conversation differs from the recorded one.
// The closures copy both strings, because the parameters are references and the view outlives this
// call.
gui::AnyElement channel_list_view(Shell& shell, const std::string& id, const std::string& conversation, Cx& cx) {
  Panels& p = panels(shell, cx);
  if (!p.channels || p.channels_community != id || p.channels_conversation != conversation) {
    p.channels_community = id;
    p.channels_conversation = conversation;
    p.channels = shell::RegionView::create(
        cx.entity(), shell.core(),
        [id, conversation](Shell& sh, const Store&, gui::Window& w, Cx& scx) {
          return sidebar::Sidebar(sh, id, conversation, w, scx);
        },
        [id, conversation](const Shell&, const Store& s) { return channel_list_digest(s, id, conversation); },
        cx.app());
  }
  return gui::AnyElement(gui::view(*p.channels));
}

gui::AnyElement members_panel_view(Shell& shell, const std::string& id, Cx& cx) {
  Panels& p = panels(shell, cx);
  if (!p.members || p.members_community != id) {
    p.members_community = id;
    // The memo must exist before the view is created, since the digest closure copies this
    // pointer. A new one per community keeps an earlier community's digest from being reused.
    p.members_memo = std::make_shared<ui::DigestMemo>();
    p.members = shell::RegionView::create(
        cx.entity(), shell.core(),
        [id](Shell& sh, const Store& s, gui::Window&, Cx& scx) { return members_panel(sh, s, id, scx); },
        [id, memo = p.members_memo](const Shell&, const Store& s) {
          return memo->get(members_panel_key(s, id), [&] { return members_panel_digest(s, id); });
        },
        cx.app());
  }
  return gui::AnyElement(gui::view(*p.members));
}

// Notifies the members view directly, so a change the digest does not cover can still be drawn.
void render_members_panel(const Shell& shell, gui::App& app) {
  const Panels* p = panels_of(shell);
  if (p && p->members) p->members->update(app, [](shell::RegionView&, gui::Context<shell::RegionView>& c) { c.notify(); });
}

gui::AnyElement feed_view(Shell& shell, const std::string& id, Cx& cx) {
  Panels& p = panels(shell, cx);
  if (!p.feed || p.feed_community != id) {
    p.feed_community = id;
    // Its renders read Core and the wall's inputs with `peek`: the digest is what it follows.
    p.feed = shell::RegionView::create(
        cx.entity(), shell.core(),
        [id](Shell& sh, const Store&, gui::Window& w, Cx& scx) {
          // The slots are looked up at each render instead of being captured when the view is
          // made.
          const ViewSlots& slots = view_slots();
          return slots.feed(sh, id, w, scx);
        },
        [id](const Shell& sh, const Store& s) {
          const ViewSlots& slots = view_slots();
          return slots.feed_digest(sh, s, id);
        },
        cx.app());
  }
  return gui::AnyElement(gui::view(*p.feed));
}

uint64_t feed_renders(const Shell& shell) {
  const Panels* p = panels_of(shell);
  return p && p->feed ? p->feed->peek().renders() : 0;
}

uint64_t channel_list_renders(const Shell& shell) {
  const Panels* p = panels_of(shell);
  return p && p->channels ? p->channels->peek().renders() : 0;
}

uint64_t members_panel_renders(const Shell& shell) {
  const Panels* p = panels_of(shell);
  return p && p->members ? p->members->peek().renders() : 0;
}

// The count belongs to the current memo, so it starts over when another community replaces it.
uint64_t members_panel_walks(const Shell& shell) {
  const Panels* p = panels_of(shell);
  return p && p->members_memo ? p->members_memo->walks : 0;
}

}  // namespace zuna::comunidade
