// The explore page: the hero, the search box and topic chips that drive the store's directory
// filter, the community cards (official, discovered, mine) with their join controls, and the
// create and invite buttons.
//
// Thread contract: UI thread. Clicks hold a weak Shell handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/records/community.hpp"

namespace zuna {
class Shell;
class Store;
}
namespace zuna::ui {
struct Digest;
}

namespace zuna::explorar {

gui::AnyElement ExplorePage(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);
// Everything the page shows of the store, folded into `d`: its view renders again only when
// this (or the Shell's country picker) moved. The cards are views of their own (`CardView`),
// made again when their data changed. Returns the server time (ms) from which the digest may
// read differently with the store unchanged (an event's countdown); INT64_MAX: never.
int64_t explore_digest(const Store& store, ui::Digest& d);
class CardView;

// The grid's columns for a window `width` wide (each at least 330 px).
uint32_t explore_columns(float width);

// Join state of a card: 0 member, 1 open, 2 ask, 3 asked, 4 invite only, 5 subscription,
// 255 no control.
inline constexpr uint8_t kNoJoin = 255;
uint8_t join_state(const Store& store, const records::RelayCommunity& entry);

// The join control for `state` ("{prefix}-{id}"); a click on it never reaches the card. The
// subscription state reads the store's entitlements and pending checkout.
gui::AnyElement JoinButton(gui::WeakEntity<Shell> shell, const std::string& id, uint8_t state, const std::string& prefix,
                           bool english, const Store& store);

// A card title's size and line height by its length in characters: under 17, 17 to 34, more.
struct NameSize {
  float size, line;
  bool operator==(const NameSize&) const = default;
};
NameSize name_size(std::string_view name);

}  // namespace zuna::explorar
