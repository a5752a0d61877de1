// A hook several modules add steps to is a chain of named links: each link holds the hook as it
// was before it (`earlier`) and its installer's name, so a chain can be walked link by link and
// a second install of one name is a no-op. `Link` is the link type stored in the hook's
// `std::function`; a plain function at the end of the chain stops the walk.
//
// Thread contract: the thread that owns the hook.
#pragma once

#include <string_view>

namespace zuna {

template <class Link, class Hook>
bool chain_has(const Hook& hook, std::string_view name) {
  for (const Hook* h = &hook; const auto* link = h->template target<Link>(); h = &link->earlier)
    if (link->name == name) return true;
  return false;
}

}  // namespace zuna
