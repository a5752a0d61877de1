// Calls from the live-room, wall, upload-failure and conversation-focus modules into modules
// that are built elsewhere (sounds, the voice session and room activities, communities, the
// upload pipeline, profiles, projects, ads, mini-apps). Each slot defaults to doing nothing
// (or to the neutral answer noted beside it); the owning module sets it when it lands.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::store {

struct SocialHooks {
  // The room's music and ambience for the engine; null means an empty mix (no track, no
  // layers). The radio acts only on changes, so this is called on every step.
  std::function<void(Store&, const boost::json::value* room_state)> apply_room_mix;
  // Starts (with minutes) or ends the focus session of the current room.
  std::function<void(Store&, bool start, uint32_t minutes)> set_focus;

  // Conversations and invites.
  std::function<void(Store&, std::string_view channel)> request_history;
  std::function<void(Store&, std::string_view community)> enter_community;
  // The web origin derived from the backend address; none when it is not usable.
  std::function<std::optional<std::string>(const Store&)> web_origin_of;
  std::function<void(Store&, std::string code, std::string origin)> invite_title_task;

  // Uploads.
  // Starts an upload: (upload id, job {target, key, path, mime}, file name, size).
  std::function<void(Store&, std::string_view id, const boost::json::value& job,
                     std::string_view name, uint64_t size)>
      start_upload;
  // Stops an upload wherever it is (hashing, waiting for a slot, transferring); its late
  // outcome is then never applied.
  std::function<void(Store&, std::string_view id)> cancel_upload;
  // Ends the avatar editor's upload (its uploading flag and pending image).
  std::function<void(Store&)> clear_avatar_upload;
  std::function<void(Store&, std::string_view code)> notify_community_upload_failed;
  std::function<void(Store&, std::string_view code)> notify_profile_upload_failed;
  std::function<void(Store&, std::string_view code)> notify_project_upload_failed;
  std::function<void(Store&, std::string_view code)> notify_ad_upload_failed;
  // The text of an upload refusal or failure; default: a generic text in the store's language.
  std::function<std::string(const Store&, std::string_view code)> upload_error_text;

  // Walls.
  std::function<void(Store&, std::string_view wall, const boost::json::value& frame)>
      read_sponsored;
};

}  // namespace zuna::store
