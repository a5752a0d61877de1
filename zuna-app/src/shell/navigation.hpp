// Page keys, page titles and opening a community: what the title bar, the rail, the page
// column and the digit shortcuts share.
#pragma once

#include <string>
#include <string_view>

#include "zuna-core/src/store/store.hpp"

namespace zuna::shell {

// "home", "c:" + community id, "dms", "explore", "ranking": the page column's animations are
// keyed by it, so they replay when the page or the community changes, not the channel.
std::string page_key(const Place& p);
// The title bar's title of the current place in the store's language.
std::string page_title(const Store& s);
// The channel a community opens at: its landing channel when it has one it still holds, else its
// first text channel, else its first channel; none for an unknown or empty community.
std::optional<std::string> landing_channel(const store::Community& c);
// Opens the community at its landing channel; an id the store no longer knows opens nothing.
bool open_community(Store& s, std::string_view id);

}  // namespace zuna::shell
