/*
 * Builds four parts of the shell as separate views and redraws each only when what it shows has
 * changed. After a notify of the Shell or Core, a view hashes its inputs through its digest
 * function and asks for a render if the hash moved. The render then calls the drawing code inside
 * an update of the Shell. Whatever a drawing reads must therefore also enter its digest, or the
 * view keeps showing old content.
 */
#include "zuna-app/src/shell/regions.hpp"

#include <bit>
#include <cstdint>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/title_bar.hpp"
#include "zuna-app/src/trilho.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

namespace {

// The floats are hashed by their bit patterns, so even the smallest change of framing moves the
// digest.
void add_framing(ui::Digest& d, const json::Framing& f) {
  d.add(std::bit_cast<uint32_t>(f.x)).add(std::bit_cast<uint32_t>(f.y)).add(std::bit_cast<uint32_t>(f.z));
}

// A picture reference and, for an upload, which decoded picture (if any) it draws now.
void add_picture(ui::Digest& d, std::string_view ref) {
  d.add(ref);
  // The reference stays the same when an upload finishes decoding, so the image's address is added
  // to make its arrival move the digest.
  if (ui::is_upload_key(ref)) d.add(reinterpret_cast<uintptr_t>(ui::uploaded_image(ref.substr(5)).get()));
}

void add_place(ui::Digest& d, const Place& p) {
  d.add(p.index());
  if (const auto* c = std::get_if<place::Channel>(&p)) d.add(c->community).add(c->channel);
  // has_value is added beside the text so that no peer and an empty peer hash differently.
  if (const auto* m = std::get_if<place::Dm>(&p)) d.add(m->peer.has_value()).add(m->peer.value_or(""));
}

}  // namespace

gui::Entity<RegionView> RegionView::create(gui::Entity<Shell> shell, gui::Entity<Core> core, Draw draw, Digest digest,
                                           gui::App& app) {
  // The view holds the Shell weakly: the Shell owns its regions, and a strong handle back would
  // keep both alive.
  auto e = app.new_entity<RegionView>(shell.downgrade(), std::move(core), std::move(draw), std::move(digest));
  e.update(app, [&](RegionView& v, gui::Context<RegionView>& cx) { v.follow(cx, shell); });
  return e;
}

void RegionView::follow(gui::Context<RegionView>& cx, const gui::Entity<Shell>& shell) {
  // One digest after a notify of either: the Shell notifies for its own state and for the
  // pictures that arrived; Core for the Store.
  auto check = [](RegionView& v, gui::Context<RegionView>& c) {
    auto sh = v.shell_.upgrade();
    // The Shell can be gone before this view, and then there is nothing to compare.
    if (!sh) return;
    const uint64_t d = v.digest_(sh->peek(), *v.core_.peek().store);
    if (v.last_ == d) return;
    // Stored before the notify, so a second notify with the same state asks for no further render.
    v.last_ = d;
    c.notify();
  };
  on_core_ = cx.observe(core_, check);
  on_shell_ = cx.observe(shell, check);
}

gui::AnyElement RegionView::render(gui::Window& w, gui::Context<RegionView>&) {
  ++renders_;
  auto sh = shell_.upgrade();
  if (!sh) return gui::AnyElement(gui::div());
  gui::App& app = w.app();
  const Store& s = *core_.peek().store;
  // Taken again at render, since a render may come from something other than the check; the next
  // check then compares with what was really drawn.
  last_ = digest_(sh->peek(), s);
  gui::AnyElement out = sh->update(app, [&](Shell& shell, Cx& scx) { return draw_(shell, s, w, scx); });
  return out ? std::move(out) : gui::AnyElement(gui::div());
}

uint64_t title_bar_digest(const Shell&, const Store& s) {
  ui::Digest d;
  d.add(s.english).add(uint8_t(s.gateway_state)).add(s.frames.reconnect_banner).add(s.prefs.sounds).add(s.prefs.notify);
  d.add(page_title(s));
  return d.h;
}

uint64_t rail_digest(const Shell& sh, const Store& s) {
  ui::Digest d;
  d.add(s.english).add(uint8_t(s.gateway_state));
  add_place(d, s.place);
  const trilho::MessagesMarks marks = trilho::messages_marks(s);
  d.add(marks.count).add(marks.dot).add(trilho::messages_target(s).value_or(""));
  d.add(trilho::shows_ads(s));
  // -1 stands for no modal, which keeps it apart from a kind whose value is 0.
  d.add(sh.modal ? int(sh.modal->kind()) : -1);
  d.add(s.voice_room().value_or(""));
  // The count goes in ahead of the entries, so the digest also covers how many communities follow.
  d.add(s.communities.size());
  for (const auto& c : s.communities) {
    d.add(c.id).add(c.name);
    add_picture(d, store::community_image_ref(c));
    add_framing(d, c.iconFrame);
    d.add(s.community_has_unread(c.id)).add(s.community_unread(c.id)).add(s.shell_summary(c.id));
  }
  // Without an identity the id is empty, and the card is looked up with that.
  const std::string me = s.me ? s.me->id : std::string();
  const store::UserCard card = s.user(me);
  d.add(me).add(card.name).add(card.photo.has_value());
  if (card.photo) add_picture(d, *card.photo);
  add_framing(d, card.frame);
  return d.h;
}

uint64_t call_card_digest(const Shell&, const Store& s) {
  ui::Digest d;
  d.add(s.english);
  d.add(s.call.has_value());
  if (s.call) {
    const store::CallRecord& c = *s.call;
    d.add(c.peer).add(c.outgoing).add(c.answered).add(c.video);
    const store::UserCard caller = s.user(c.peer);
    d.add(caller.name).add(caller.photo.value_or(""));
    if (caller.photo) add_picture(d, *caller.photo);
  }
  return d.h;
}

uint64_t toast_digest(const Shell&, const Store& s) {
  ui::Digest d;
  d.add(s.english);
  // The toast sits lower while a call rings, below the card.
  d.add(s.call && !s.call->outgoing && !s.call->answered);
  const auto& q = s.notices.queue();
  d.add(q.size());
  // Only the front notice's content is hashed, but the queue's size is in as well, so a notice
  // added behind it also renders the toast.
  if (!q.empty()) {
    const store::Notice& n = q.front();
    d.add(n.id).add(n.title).add(n.body).add(n.error).add(n.update_ready);
    // For these optional fields only presence counts; a change of their content under the same
    // notice id does not move the digest.
    d.add(n.link.has_value()).add(n.channel.has_value()).add(n.app_channel.has_value()).add(n.action.has_value());
  }
  return d.h;
}

Regions& regions(Shell& sh, Cx& cx) {
  // Later calls return the same set, so the views and their last digests survive from frame to
  // frame.
  if (sh.regions) return *sh.regions;
  auto r = std::make_shared<Regions>();
  gui::App& app = cx.app();
  const gui::Entity<Shell> self = cx.entity();
  r->title_bar = RegionView::create(
      self, sh.core(),
      [](Shell& shell, const Store& s, gui::Window& w, Cx& scx) {
        return gui::AnyElement(title_bar(shell, s, w, scx));
      },
      title_bar_digest, app);
  r->rail = RegionView::create(
      self, sh.core(),
      [](Shell& shell, const Store& s, gui::Window&, Cx& scx) { return trilho::navigation_rail(shell, s, scx); },
      rail_digest, app);
  // Each is placed against the window's edges, as when they were the root's own children.
  auto layer = [](const char* id, std::optional<gui::AnyElement> (*draw)(Shell&, Cx&)) {
    // id and draw are captured by value because the returned closure outlives this call. With
    // nothing to draw, the full-size layer is still returned, just without a child.
    return [id, draw](Shell& shell, const Store&, gui::Window&, Cx& scx) {
      auto out = gui::div().id(id).absolute().top(gui::px(0)).left(gui::px(0)).size_full();
      if (auto e = draw(shell, scx)) out.child(std::move(*e));
      return gui::AnyElement(std::move(out));
    };
  };
  r->call_card =
      RegionView::create(self, sh.core(), layer("alerts-call", incoming_call_card), call_card_digest, app);
  r->toast = RegionView::create(self, sh.core(), layer("alerts-toast", notice_toast), toast_digest, app);
  // Stored only once all four views exist. The root watch is left unset here and is filled by
  // root_watch on its first use.
  sh.regions = std::move(r);
  return *sh.regions;
}

}  // namespace zuna::shell
