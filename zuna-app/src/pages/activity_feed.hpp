// One card of the home page's friends' activity: the author's avatar, the sentence of what
// happened, the reactions, the age and, for milestones, the congratulate button; and the list of
// them on Home as a view of its own.
//
// Thread contract: UI thread. Clicks hold a weak Shell handle.
//
// Decisions:
// - The list peeks Core and follows a digest of what it shows (`activity_feed_digest`: the
//   items, the language, each age as shown; and the pictures that landed), taken after every
//   notify of Core and of the Shell: a cheer or a new item renders the list and not Home, and a
//   notify that moves nothing shown renders neither. The Store's share is kept from one notify
//   of Core to the next until an age changes, so a notify of the Shell walks no item.
// - An age steps with the clock: the view wakes at the first instant a shown age reads
//   differently (`short_ago_changes_at`), never a minute for nothing, and renders then.
#pragma once

#include <cstdint>
#include <string>

#include <optional>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
class Store;
struct Core;
}

namespace zuna::pages {

gui::AnyElement ActivityFeed(const store::FeedActivity& item, int64_t now_ms, const Store& store,
                             gui::WeakEntity<Shell> shell);
// The card's sentence: the author's name, the words before the link, the link (a room or a
// community; empty for a milestone) and the words after it. The card draws the pieces in their
// styles; `text` is the sentence as one text.
struct FeedSentence {
  std::string name, lead, link, tail;
  std::string text() const;
};
FeedSentence feed_sentence(const store::FeedActivity& item, bool english);

// The first instant after `now_ms` at which `texts::short_ago(now - at)` reads differently.
int64_t short_ago_changes_at(int64_t at_ms, int64_t now_ms);
// What the list shows of the Store at `now_ms` (the wall clock's); `until` gets the first
// instant after it at which a shown age reads differently.
uint64_t activity_feed_digest(const Store& store, int64_t now_ms, int64_t& until);

class ActivityFeedView {
 public:
  ActivityFeedView(gui::WeakEntity<Shell> shell, gui::Entity<Core> core) : shell_(std::move(shell)), core_(std::move(core)) {}
  static gui::Entity<ActivityFeedView> create(gui::Entity<Shell> shell, gui::Entity<Core> core, gui::App& app);

  gui::AnyElement render(gui::Window& w, gui::Context<ActivityFeedView>& cx);

  uint64_t renders = 0;

 private:
  void follow(gui::Context<ActivityFeedView>& cx);
  // The Store's share (kept from one notify of Core to the next, until an age changes) and the
  // pictures that landed.
  uint64_t digest(const Shell& shell, const Store& store, int64_t now_ms);

  gui::WeakEntity<Shell> shell_;
  gui::Entity<Core> core_;
  gui::Subscription on_core_, on_shell_;
  std::optional<uint64_t> last_;
  uint64_t core_changes_ = 0;
  struct Memo {
    uint64_t changes = 0;
    int64_t from = 0;  // the wall clock it was taken at: a clock set back takes it again
    int64_t until = 0;
    uint64_t hash = 0;
  };
  std::optional<Memo> memo_;
  // Wakes the view when the next shown age changes.
  gui::Task tick_;
};

}  // namespace zuna::pages
