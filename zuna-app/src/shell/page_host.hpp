// The page column's page as a view of its own: one host view for every place, made on the
// Shell's first normal frame, drawn by `Shell::page_column` where the routed page's elements
// were. The host renders the page the route table gives for the store's place, through the
// Shell's update (the page code takes the Shell and its context), after the Shell's render.
//
// Thread contract: UI thread.
//
// Decisions:
// - One host for all places, not one view per page kind: the column's entrance animation and
//   keys stay the Shell's, and a place change is one digest move of the one host.
// - Home and Explore peek Core and follow a digest of what they show: of the Store
//   (`pages::home_digest`, `explorar::explore_digest`) and of the Shell's own state they show;
//   Core and the Shell both notify it, and it renders only when that digest moved. The Shell
//   notifies on every UI action, so reading the Shell tracked would undo much of this. The
//   Store's share is kept from one notify of Core to the next (Home: and the minute; Explore:
//   until a shown event's line changes), so a notify of the Shell alone costs no walk of the
//   cards. A Store change made without a notify of Core would go unseen, as it would by
//   every view that reads Core.
// - A channel's chat and a direct message are framed pages: the chat pane (and, on a channel,
//   the channel list, the members panel and the voice room) are views of their own, and the
//   host keeps the frame around them by a digest of what it shows of the Store
//   (`comunidade::chat_frame_digest`: the sidebar's header, the voice dock, which main area;
//   `pages::conversations_digest`: the rows with their relative times, the friend requests, the
//   dock, the picker) and one of what it shows of the Shell (`comunidade::chat_frame_shell_digest`:
//   the sidebar's hover, the dock's prompt; `pages::conversations_shell_digest`: the search
//   text, the dock's prompt), taken after every notify of either. Its reads of Core and the
//   Shell are taken out of the host's while it renders, so a message, a reaction, someone
//   typing or a caret blink leaves the frame kept, and so does a notify of the Shell that
//   moves nothing shown (the video pump's, once per camera frame in a voice room). The Store's
//   share is kept from one notify of Core to the next (and, on a direct message, for a
//   second: a row's time counts seconds), so a notify of the Shell alone walks no rows. The
//   channel's digests also cover the header's open menu, the welcome card and the subscription
//   card; the community's feed is a view of its own inside the kept frame (it still renders on
//   every notify of either: comunidade/panels.hpp). The direct call's stage is in the direct
//   message's digest, ringing too: its kicker's pulse is a paint-only motion.
// - A community's voice room is a view of its own inside that frame (voice/page.hpp): the
//   frame's digest covers it with the room's name, label and art, the room view follows digests
//   of what it shows of the Store and the Shell, and its header's chips are a view of their own
//   the clock ticker notifies. A notify that moves neither digest renders neither the frame nor
//   the room (a camera frame or a level renders its tile alone); a second passing renders the
//   chips alone; a flag renders the room, and the frame only when its own share (the dock, the
//   header) moved.
// - The rankings follow what they show of the Store (`pages::rankings_digest`: the tabs, the
//   board and its state, its entries and their faces, my face and flags; taken again only after
//   a notify of Core or another board) and of the Shell (`pages::rankings_shell_digest`: the
//   board and window the Shell holds, the pictures that landed in the avatar cache). A loading
//   board's placeholder pulses by a paint-only motion (`gui::pulse`), so its steps repaint it
//   and the page is kept.
// - A notify that finds a place the host did not render last renders it: a framed page and the
//   rankings compare the place, a followed page's digest holds it. A reset on every place
//   change once stopped an Explore card's countdown, but the fault was the events timer's: it
//   woke at the last instant of the old text, where a digest rightly did not move, so no card
//   noted the event again and the next wake dropped it. The timer now wakes at the first
//   instant a text reads differently (`store::event_status_changes_at`).
// - A view inside the host that cannot be kept (a text input's caret canvases: the explore
//   search field) makes the host render with every root render; its kept cards still spare
//   most of the work, and the cards worked out from the store are kept while the digest
//   holds (`PageViews::stamp`).
// - Home's friends' activity is a view of its own (pages/activity_feed.hpp): Home's digest takes
//   only whether it shows, so a cheer renders the list alone, and its ages step by its own tick.
// - Home's live dots pulse; inside the page they made it render with every root render. The
//   page column paints them over the kept page instead, at the boxes the page's last render
//   left for them (`live_dots` below, `pages::live_dots`), as a paint-only motion: a step
//   repaints the dots and renders neither the page nor the root.
// - The Explore page's cards are views of their own (explorar/explore.cpp), kept here by
//   community id; a card whose data changed is a new view, so the page never notifies from
//   its render.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/routes.hpp"

namespace zuna {
class Shell;
}
namespace zuna::explorar {
class CardView;
struct ExploreModel;
}
namespace zuna::pages {
class ActivityFeedView;
}

namespace zuna::shell {

// The routed page of `place`, an empty column when its entry is empty.
gui::AnyElement routed_page(Shell& sh, gui::Window& w, Cx& cx, const Place& place);

class PageHost {
 public:
  PageHost(gui::WeakEntity<Shell> shell, gui::Entity<Core> core) : shell_(std::move(shell)), core_(std::move(core)) {}
  static gui::Entity<PageHost> create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app);

  gui::AnyElement render(gui::Window& w, gui::Context<PageHost>& cx);

  // Renders so far (tests and diagnostics).
  uint64_t renders = 0;

 private:
  // Notifies the host when the digest of what the current page shows moved.
  void follow(gui::Context<PageHost>& cx);
  uint64_t digest() const;
  // A channel's or a direct message's frame digest (none: the page reads Core and the Shell
  // tracked).
  std::optional<uint64_t> frame_digest() const;
  // On Home, a look at the digest when the next minute starts: its times read by the minute,
  // and nothing else need notify the host by then.
  void arm_minute(gui::Context<PageHost>& cx);
  // The rankings' digest of the Store and the Shell.
  uint64_t rankings_digest(const Shell& sh) const;

  gui::WeakEntity<Shell> shell_;
  gui::Entity<Core> core_;
  gui::Subscription core_listener_, shell_listener_;
  std::optional<uint64_t> last_;
  // The place the last render showed, and whether its reads of Core and the Shell were left to
  // the digest.
  std::optional<Place> rendered_;
  bool by_digest_ = false;
  // Notifies of Core so far, and Home's share of the digest as of a count and a minute.
  uint64_t core_changes_ = 0;
  struct HomeMemo {
    uint64_t changes = 0, minute = 0, hash = 0;
  };
  mutable std::optional<HomeMemo> home_memo_;
  gui::Task minute_wake_;
  int64_t minute_at_ = 0;
  // Explore's share of the store, as of a count and until a server time (explore_digest).
  struct ExploreMemo {
    uint64_t changes = 0;
    int64_t until = 0;
    uint64_t hash = 0;
  };
  mutable std::optional<ExploreMemo> explore_memo_;
  // A framed page's share of the store, as of a count, a media snapshot, a second, the direct
  // messages' search text and whether the channel header's menu is open (none: the frame shows
  // more than its digest covers).
  struct FrameMemo {
    uint64_t changes = 0, media = 0;
    int64_t second = 0;
    Place place;
    std::string typed;
    bool menu = false;
    std::optional<uint64_t> hash;
  };
  mutable std::optional<FrameMemo> frame_memo_;
  // The rankings' share of the store, as of a count and the board shown.
  struct RankingsMemo {
    uint64_t changes = 0;
    bool communities = false, month = false;
    uint64_t hash = 0;
  };
  mutable std::optional<RankingsMemo> rankings_memo_;

 public:
  // Walks of Explore's cards for the digest so far (tests).
  mutable uint64_t explore_walks = 0;
};

struct PageViews {
  gui::Entity<PageHost> host;
  // Set by a followed page's render when it renders with every root render anyway (it follows
  // the animation clock): the host then skips its digest and renders on every change.
  bool renders_always = false;
  // The host's digest of what the page shows, as of this render (none: not known), so a page
  // can keep what it worked out from the store while it holds.
  std::optional<uint64_t> stamp;
  // The explore page's cards worked out from the store, and the stamp they were made at.
  std::shared_ptr<const explorar::ExploreModel> explore_model;
  uint64_t explore_model_stamp = 0;
  // The live rooms whose dots the page column paints over Home (as of the page's last render).
  std::shared_ptr<const std::vector<std::string>> live_dots;
  // The explore page's cards by community id.
  std::unordered_map<std::string, gui::Entity<explorar::CardView>> explore_cards;
  // Home's friends' activity (pages/activity_feed.hpp), made on first use.
  std::optional<gui::Entity<pages::ActivityFeedView>> activity_feed;
};

// The Shell's page views, made on first use.
PageViews& page_views(Shell& sh, gui::Context<Shell>& cx);

}  // namespace zuna::shell
