// Calls from the store modules into modules that are built elsewhere (the social stores, the
// community stores, sounds, the media session, mini-apps). Each slot defaults to doing nothing,
// or to the answer stated beside it, until the module that owns the operation sets it.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-base/src/json/framing.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

struct StoreHooks {
  // Social stores.
  std::function<void(Store&, bool watch)> watch_home;
  // Ids of the users a text mentions; default: none.
  std::function<std::vector<std::string>(const Store&, std::string_view chat, std::string_view text)>
      mention_ids;
  // Hashes a picked file on the blocking pool and reports StoreEvent::FileHashed.
  std::function<void(Store&, const boost::json::value& job)> upload_hash_job;
  // An upload that failed or was refused, routed by its tag.
  std::function<void(Store&, const boost::json::value& job, std::string_view reason)> on_upload_failed;
  // Clears the live poll state of a room being left.
  std::function<void(Store&, std::string_view channel)> clear_room_polls;
  // Social stores part 2: the feed settings of a community ({highlight: {cover}}).
  std::function<void(Store&, std::string_view community, const boost::json::value& patch)>
      update_feed_settings;
  // Community stores: a project's image list and its update.
  std::function<std::vector<std::string>(const Store&, std::string_view project)> project_images;
  std::function<void(Store&, std::string_view project, const boost::json::value& patch)>
      update_project;
  // The banner framing of my own card in the profiles map.
  std::function<void(Store&, const json::Framing&)> set_own_banner_frame;
  // Community stores.
  std::function<void(Store&, std::string_view community)> apply_member_change;
  std::function<void(Store&)> mark_pet_seen;
  std::function<void(Store&)> request_creator_dashboard;
  // Sounds and rankings.
  std::function<void(Store&)> refresh_rankings;
  // Mini-apps.
  std::function<void(Store&)> leave_app;
  // Media session.
  std::function<void(Store&)> media_leave;
};

}  // namespace zuna::store
