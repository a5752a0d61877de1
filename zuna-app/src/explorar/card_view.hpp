// One community card of the explore page's grids as a view of its own, and the data it draws.
//
// Thread contract: UI thread.
//
// Decisions:
// - A card's data is fixed for its view's life: the page makes a new view when the card's
//   digest moved, so nothing is notified from a render and a kept card is never stale. Its own
//   notify comes from its hover only (the cover's zoom), which renders it and the views above
//   it, not the other cards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna::explorar {

struct Card {
  std::string id, name, description, cover;
  std::vector<std::string> stats;
  std::string category;
  std::optional<std::string> owner;
  std::optional<std::string> access;
  std::optional<store::EventInfo> next_event;
  json::Framing framing;
  bool member = false;
  uint8_t join = kNoJoin;
  // The subscription control's entitlement and pending checkout (join state 5).
  bool entitled = false, pending = false;
};

struct CardArgs {
  bool featured = false;
  std::optional<std::string> by;
  bool en = false;
  int64_t now = 0;
};

// The cards of the three grids, worked out from the store.
struct ExploreModel {
  std::vector<Card> discover, own, official;
};

class CardView {
 public:
  CardView(Card c, CardArgs a, uint64_t digest, gui::WeakEntity<Shell> shell, gui::WeakEntity<Core> core)
      : card(std::move(c)), args(std::move(a)), digest(digest), shell(std::move(shell)), core(std::move(core)) {}
  gui::AnyElement render(gui::Window& w, gui::Context<CardView>& cx);

  Card card;
  CardArgs args;
  uint64_t digest = 0;
  gui::WeakEntity<Shell> shell;
  gui::WeakEntity<Core> core;
  uint64_t renders = 0;  // renders so far (tests and diagnostics)
};

}  // namespace zuna::explorar
