#include "zuna-app/src/shell/page_host.hpp"

#include <unordered_set>

#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/pages/conversations.hpp"
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

namespace {

// The pages that follow a digest instead of every change.
bool follows_digest(const Place& p) {
  return std::holds_alternative<place::Home>(p) || std::holds_alternative<place::Explore>(p);
}

// The pages kept by a digest of their frame around the views inside it while the digest covers
// what they show, read tracked otherwise.
bool framed(const Place& p) {
  return std::holds_alternative<place::Channel>(p) || std::holds_alternative<place::Dm>(p);
}

}  // namespace

gui::AnyElement routed_page(Shell& sh, gui::Window& w, Cx& cx, const Place& p) {
  const Routes& r = routes();
  struct Visit {
    Shell& sh;
    gui::Window& w;
    Cx& cx;
    const Routes& r;
    gui::AnyElement operator()(const place::Home&) const { return r.home(sh, w, cx); }
    gui::AnyElement operator()(const place::Channel& c) const { return r.community(sh, c.community, c.channel, w, cx); }
    gui::AnyElement operator()(const place::Dm& d) const { return r.conversations(sh, d.peer, w, cx); }
    gui::AnyElement operator()(const place::Explore&) const { return r.explore(sh, w, cx); }
    gui::AnyElement operator()(const place::Rankings&) const { return r.ranking(sh, w, cx); }
  };
  gui::AnyElement page = std::visit(Visit{sh, w, cx, r}, p);
  return page ? std::move(page) : gui::AnyElement(gui::div());
}

gui::Entity<PageHost> PageHost::create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app) {
  auto host = app.new_entity<PageHost>(shell.downgrade(), core);
  host.update(app, [&](PageHost& h, gui::Context<PageHost>& cx) {
    auto check = [](PageHost& v, gui::Context<PageHost>& c) { v.follow(c); };
    h.core_listener_ = cx.observe(core, [](PageHost& v, gui::Context<PageHost>& c) {
      ++v.core_changes_;
      v.follow(c);
    });
    h.shell_listener_ = cx.observe(shell, check);
  });
  return host;
}

uint64_t PageHost::digest() const {
  auto shell = shell_.upgrade();
  if (!shell) return 0;
  const Shell& sh = shell->peek();
  const Store& s = *core_.peek().store;
  ui::Digest d;
  d.add(s.place.index());
  // Pictures that arrived or left (avatar photos notify the Shell when one lands).
  d.add(ui::UploadedImages::current().picture_changes());
  if (std::holds_alternative<place::Home>(s.place)) {
    // Home's digest reads the Store and the minute only: a notify of the Shell alone (any UI
    // action) takes it from the last one.
    const uint64_t minute = uint64_t(std::max<int64_t>(s.clock().wall_ms(), 0) / 60000);
    if (!home_memo_ || home_memo_->changes != core_changes_ || home_memo_->minute != minute) {
      ui::Digest hd;
      pages::home_digest(sh, s, hd);
      home_memo_ = HomeMemo{core_changes_, minute, hd.h};
    }
    d.add(home_memo_->hash);
  }
  else if (std::holds_alternative<place::Explore>(s.place)) {
    // The cards' share walks every card: taken again only when Core notified since, or when a
    // shown event's line reads differently by now, never for a notify of the Shell alone.
    const int64_t now = s.server_now_ms();
    if (!explore_memo_ || explore_memo_->changes != core_changes_ || now >= explore_memo_->until) {
      ui::Digest ed;
      const int64_t until = explorar::explore_digest(s, ed);
      explore_memo_ = ExploreMemo{core_changes_, until, ed.h};
      ++explore_walks;
    }
    d.add(explore_memo_->hash).add(sh.pages.country_picker);
  }
  return d.h;
}

uint64_t PageHost::rankings_digest(const Shell& sh) const {
  // The Store's share, taken again only when Core notified since or the board shown changed,
  // never for a notify of the Shell alone.
  const Store& s = *core_.peek().store;
  const bool communities = sh.pages.ranking_communities, month = sh.pages.ranking_month;
  if (!rankings_memo_ || rankings_memo_->changes != core_changes_ || rankings_memo_->communities != communities ||
      rankings_memo_->month != month)
    rankings_memo_ = RankingsMemo{core_changes_, communities, month, pages::rankings_digest(s, communities, month)};
  return ui::Digest{rankings_memo_->hash}.add(pages::rankings_shell_digest(sh)).h;
}

std::optional<uint64_t> PageHost::frame_digest() const {
  auto shell = shell_.upgrade();
  if (!shell) return std::nullopt;
  const Shell& sh = shell->peek();
  const Core& k = core_.peek();
  const Store& s = *k.store;
  std::optional<uint64_t> own;
  std::string typed;
  bool menu = false;
  if (std::holds_alternative<place::Channel>(s.place)) {
    own = comunidade::chat_frame_shell_digest(sh);
    menu = sh.community_menu_open;
  } else if (std::holds_alternative<place::Dm>(s.place)) {
    own = pages::conversations_shell_digest(sh);
    typed = pages::conversations_typed(sh);
  }
  if (!own) return std::nullopt;
  // The Store's share, taken again only when Core notified since (or the media snapshot or the
  // second moved: a conversation's relative time), never for a notify of the Shell alone (the
  // video pump's, once per camera frame).
  const bool dm = std::holds_alternative<place::Dm>(s.place);
  const int64_t second = s.server_now_ms() / 1000;
  if (!frame_memo_ || frame_memo_->changes != core_changes_ || frame_memo_->media != k.media.version ||
      frame_memo_->place != s.place || frame_memo_->typed != typed || frame_memo_->menu != menu ||
      (dm && frame_memo_->second != second)) {
    std::optional<uint64_t> store_share;
    if (const auto* ch = std::get_if<place::Channel>(&s.place))
      store_share = comunidade::chat_frame_digest(s, k.media, ch->community, ch->channel, menu);
    else if (const auto* dm = std::get_if<place::Dm>(&s.place))
      store_share = pages::conversations_digest(s, k.media, dm->peer, typed);
    frame_memo_ = FrameMemo{core_changes_, k.media.version, second, s.place, typed, menu, store_share};
  }
  if (!frame_memo_->hash) return std::nullopt;
  return ui::Digest{*frame_memo_->hash}.add(*own).add(s.place.index()).h;
}

void PageHost::arm_minute(gui::Context<PageHost>& cx) {
  const Store& s = *core_.peek().store;
  if (!std::holds_alternative<place::Home>(s.place)) {
    minute_wake_.cancel();
    minute_at_ = 0;
    return;
  }
  const int64_t now = std::max<int64_t>(s.clock().wall_ms(), 0);
  const int64_t next = (now / 60000 + 1) * 60000;
  if (minute_at_ == next && minute_wake_.pending()) return;
  minute_at_ = next;
  // A few ms past the minute, so the wall clock reads the new one.
  minute_wake_ = cx.after(std::chrono::milliseconds(next - now + 5), [](PageHost& v, gui::Context<PageHost>& c) {
    v.minute_at_ = 0;
    v.follow(c);
    v.arm_minute(c);
  });
}

void PageHost::follow(gui::Context<PageHost>& cx) {
  const Store& s = *core_.peek().store;
  if (std::holds_alternative<place::Rankings>(s.place)) {
    // What the page shows of the Store and of the Shell.
    auto shell = shell_.upgrade();
    if (!shell) return;
    const uint64_t d = rankings_digest(shell->peek());
    if (rendered_ && *rendered_ == s.place && last_ == d) return;
    last_ = d;
    cx.notify();
    return;
  }
  if (framed(s.place)) {
    // Tracked reads render it while its digest does not cover the frame; a place it did not
    // render yet renders it either way.
    if (!by_digest_ && rendered_ && *rendered_ == s.place) return;
    const std::optional<uint64_t> d = frame_digest();
    if (by_digest_ && d && last_ == d && rendered_ && *rendered_ == s.place) return;
    last_ = d;
    cx.notify();
    return;
  }
  if (!follows_digest(s.place)) {
    // A place without a digest of its own: rendered on every notify.
    last_.reset();
    cx.notify();
    return;
  }
  if (auto shell = shell_.upgrade(); shell && shell->peek().page_views && shell->peek().page_views->renders_always) {
    last_.reset();
    cx.notify();
    return;
  }
  const uint64_t d = digest();
  if (last_ == d) return;
  last_ = d;
  cx.notify();
}

gui::AnyElement PageHost::render(gui::Window& w, gui::Context<PageHost>& cx) {
  ++renders;
  auto shell = shell_.upgrade();
  if (!shell) return gui::div();
  gui::App& app = cx.app();
  const Place place = core_.peek().store->place;
  const std::shared_ptr<PageViews>& views = shell->peek().page_views;
  const bool followed = follows_digest(place);
  const bool by_frame = framed(place);
  rendered_ = place;
  by_digest_ = false;
  arm_minute(cx);
  const bool rankings = std::holds_alternative<place::Rankings>(place);
  if (!followed && !by_frame && !rankings) {
    core_.read(app);
    shell->read(app);
  }
  // The digest is kept by every notify of Core and the Shell; the first render takes it, and
  // the one after rendering with every change (it was not kept then).
  if (followed && !last_ && !(views && views->renders_always)) last_ = digest();
  if (views) {
    views->stamp = followed && !views->renders_always ? last_ : std::nullopt;
    views->renders_always = false;
  }
  gui::AnyElement page;
  if (by_frame) {
    // The page's reads are gathered apart, then handed on without Core's and the Shell's when
    // the digest covers what the frame showed.
    std::unordered_set<gui::EntityId> reads;
    auto* outer = app.swap_read_tracker(&reads);
    shell->update(app, [&](Shell& sh, Cx& scx) { page = routed_page(sh, w, scx, place); });
    app.swap_read_tracker(outer);
    last_ = frame_digest();
    by_digest_ = last_.has_value();
    const gui::EntityId core_id = core_.id(), shell_id = shell->id();
    for (gui::EntityId id : reads)
      if (!by_digest_ || (id != core_id && id != shell_id)) app.record_read(id);
    if (!by_digest_) {
      core_.read(app);
      shell->read(app);
    }
    return page;
  }
  if (rankings) {
    // Its reads of Core and the Shell are left to its digests; the rest are handed on.
    std::unordered_set<gui::EntityId> reads;
    auto* outer = app.swap_read_tracker(&reads);
    shell->update(app, [&](Shell& sh, Cx& scx) { page = routed_page(sh, w, scx, place); });
    app.swap_read_tracker(outer);
    for (gui::EntityId id : reads)
      if (id != shell->id() && id != core_.id()) app.record_read(id);
    last_ = rankings_digest(shell->peek());
    return page;
  }
  shell->update(app, [&](Shell& sh, Cx& scx) { page = routed_page(sh, w, scx, place); });
  // A page that stopped rendering with every change in this render is measured from here.
  if (followed && !last_ && !(views && views->renders_always)) last_ = digest();
  return page;
}

PageViews& page_views(Shell& sh, Cx& cx) {
  if (!sh.page_views) {
    sh.page_views = std::make_shared<PageViews>();
    sh.page_views->host = PageHost::create(cx.entity(), sh.core(), cx.app());
  }
  return *sh.page_views;
}

}  // namespace zuna::shell
