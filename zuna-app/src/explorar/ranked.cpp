/*
 * Routes a ranked community's id: enters the community if the Store's own list holds it, otherwise
 * opens Explore, without passing the id on.
 */
#include "zuna-app/src/explorar/ranked.hpp"

#include <algorithm>

#include "zuna-core/src/store/store.hpp"

namespace zuna::explorar {

void open_ranked_community(Store& store, std::string_view community) {
  const bool mine = std::any_of(store.communities.begin(), store.communities.end(),
                                [&](const store::Community& c) { return c.id == community; });
  if (mine) {
    store.enter_community(community);
  } else {
    store.open_chat(place::Explore{});
  }
}

}  // namespace zuna::explorar
