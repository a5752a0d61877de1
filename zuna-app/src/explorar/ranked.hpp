// A community entry of the rankings page ("rk-c-pod-", "rk-c-row-" + id, "rk-c-mine").
#pragma once

#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::explorar {

// A community of mine opens at its landing channel; any other shows the explore page (which
// starts a directory search).
void open_ranked_community(Store& store, std::string_view community);

}  // namespace zuna::explorar
