// One card of the home page's friends' activity: the author's avatar, the sentence of what
// happened, the reactions, the age and, for milestones, the congratulate button.
//
// Thread contract: UI thread. Clicks hold a weak Shell handle.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
class Store;
}

namespace zuna::pages {

gui::AnyElement ActivityFeed(const store::FeedActivity& item, int64_t now_ms, const Store& store,
                             gui::WeakEntity<Shell> shell);
// The card's sentence as one text (the name first, then what happened).
std::string feed_sentence(const store::FeedActivity& item, bool english);

}  // namespace zuna::pages
