// Points the performance sampler's hooks at the registries it reads: the video tile registry
// (its entries, and whether one is a screen) and the web view slot registry (any slot open).
//
// Thread contract: UI thread.
#pragma once

namespace zuna::perf {

void install_sampler_registries();

}  // namespace zuna::perf
