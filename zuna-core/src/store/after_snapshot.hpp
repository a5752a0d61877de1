// The steps every "welcome" snapshot runs after it is applied (`FrameHooks::after_snapshot`).
// Three modules add a step, each at its own set-up: the social modules when the store is made,
// the apps module right after them and the program when the account starts. Each step is an
// `AfterSnapshotLink` that runs the link installed before it first, so the steps run in the
// order they were installed; a link is named by its installer, so the chain can be walked link
// by link (the wiring check names one that is missing or not declared), and a second install
// of a name is a no-op.
//
// Thread contract: the store's thread.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "zuna-core/src/named_chain.hpp"

namespace zuna {

class Store;

struct AfterSnapshotLink {
  using Hook = std::function<void(Store&)>;
  std::string_view name;
  Hook earlier;  // the link installed before this one; empty for the first
  Hook step;
  void operator()(Store& s) const {
    if (earlier) earlier(s);
    step(s);
  }
};

// In the order they run.
inline constexpr std::array<std::string_view, 3> kAfterSnapshotLinks = {
    "store::social_after_snapshot",  // walls, feed, home watch and the conversation focus
    "apps::after_snapshot",          // the code activity and a waiting code share
    "store::ensure_activity_ticker", // the account's activity ticker
};

// Makes `step` the last link of `hook`, unless a link named `name` is on it.
inline void chain_after_snapshot(AfterSnapshotLink::Hook& hook, std::string_view name, AfterSnapshotLink::Hook step) {
  if (chain_has<AfterSnapshotLink>(hook, name)) return;
  hook = AfterSnapshotLink{name, std::move(hook), std::move(step)};
}

}  // namespace zuna
