// Folds of the records the rail pages show, for the digests their views follow
// (shell/page_host.hpp). A field a page shows and a fold here misses leaves that page stale.
#pragma once

#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-base/src/json/framing.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna::pages {

inline void fold(ui::Digest& d, std::string_view s) { d.add(s); }
inline void fold(ui::Digest& d, float v) { d.add(std::bit_cast<uint32_t>(v)); }
inline void fold(ui::Digest& d, const std::optional<std::string>& s) {
  d.add(s.has_value());
  if (s) d.add(*s);
}
inline void fold(ui::Digest& d, const json::Framing& f) {
  fold(d, f.x);
  fold(d, f.y);
  fold(d, f.z);
}
inline void fold(ui::Digest& d, const boost::json::value& v) { d.add(boost::json::serialize(v)); }
inline void fold(ui::Digest& d, const store::UserCard& u) {
  d.add(u.id).add(u.name).add(u.tone).add(u.online);
  fold(d, u.photo);
  fold(d, u.building);
  fold(d, u.frame);
  d.add(u.activity.has_value());
  if (u.activity) {
    d.add(u.activity->app).add(u.activity->state).add(u.activity->since);
    fold(d, u.activity->label);
  }
}

}  // namespace zuna::pages
