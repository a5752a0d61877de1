// The home page's call blocks: the recommended call in the voice panel, the FOR YOU grid of at
// most two calls (friends in a call, a productive call) and the FRIENDS NOW list with the call
// each friend is in. Everything comes from the store's "home" block; every join control ends
// in `Store::join_friend_room`.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::pages {

// Which rooms the hero and the FOR YOU cards show after the dedupe: the room the user is in is
// never offered, a room missing from the calls is skipped, and no room shows twice.
struct CallPicks {
  std::optional<std::string> hero;
  std::optional<std::string> friends_card, productive_card;
  bool operator==(const CallPicks&) const = default;
};
CallPicks call_picks(const Store& store);

struct CallLabels {
  std::string title, community, cover;
  bool operator==(const CallLabels&) const = default;
};
// A room of my communities takes its channel's and community's names and cover; any other the
// call record's own.
CallLabels call_labels(const Store& store, const store::FeedRoom& call);

// The labels of the first two reasons that have one, joined with " · ".
std::string call_reason_line(const Store& store, const store::FeedRoom& call);

// A FRIENDS NOW row's status line and whether it offers to join.
struct FriendStatus {
  std::string text;
  bool joinable = false;
  bool operator==(const FriendStatus&) const = default;
};
FriendStatus friend_status(const Store& store, const store::FeedFriend& friend_entry);

struct HomeCalls {
  std::optional<gui::AnyElement> hero, for_you, friends_now;
  bool animating = false;
};
HomeCalls HomeCallCards(Shell& shell, gui::Context<Shell>& cx);

// An invisible element whose prepaint copies the window's viewport size into the shared cell
// and asks for one more frame when it changed, so a resize lays the page out again. It asks for
// nothing while the size holds: an idle page draws no frames.
gui::AnyElement viewport_watch();

}  // namespace zuna::pages
