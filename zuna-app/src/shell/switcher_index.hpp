#pragma once
// Counters of the quick switcher's index, for tests and benchmarks: how often this thread built
// the index (once per change of the communities, presence or language) and how often it ran a
// query rather than handing back the last one's rows.

#include <cstdint>

namespace zuna {

uint64_t switcher_index_builds();
uint64_t switcher_queries_run();

}  // namespace zuna
