// The upload pipeline's records: the upload tags, the one upload record (`PendingUpload`), and
// the pending slots each upload family keeps until its outcome arrives.
#pragma once

#include <boost/json/value.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-base/src/clock.hpp"

namespace zuna::store {

// The content type for a file name, by its extension.
std::string mime_for_name(std::string_view name);
// "@cover:", "@icon:", "@highlight:" or "@emoji:".
bool is_community_upload_tag(std::string_view tag);

// One upload from its start to its outcome. Carried through the hashing and the slot request as
// a JSON job {target, id, path, text, mime, replyTo, name, size}.
struct PendingUpload {
  std::string tag;
  std::string id;
  std::string path;
  std::string text;
  std::string mime;
  std::optional<std::string> reply_to;
  Instant started{};
  std::string name;   // the upload name announced to the server
  uint64_t size = 0;
  boost::json::value to_job() const;
  static PendingUpload from_job(const boost::json::value& job);
};

struct CommunityEdit {
  std::string community;
  std::string field;
};

struct ProjectUpload {
  std::string project;
  std::string kind;
};

struct PendingPost {
  std::vector<std::optional<std::string>> slots;
  std::vector<uint8_t> done;
  boost::json::value body;
};

// A running transfer: its cancel flag and a serial that tells its outcome from a later one's.
struct TransferHandle {
  std::shared_ptr<std::atomic<bool>> cancel;
  uint64_t serial = 0;
};

struct UploadState {
  bool avatar_busy = false;
  std::optional<std::string> avatar_media;
  // The one community upload: (community, kind), the finished upload's address, the emoji name.
  std::optional<CommunityEdit> community_upload;
  std::optional<std::string> community_emoji_name;
  std::optional<std::string> community_upload_url;
  std::optional<std::string> profile_kind;
  std::optional<std::string> profile_media;
  std::optional<std::string> profile_result;
  // The one project upload and its upload reference.
  std::optional<ProjectUpload> pending_project_upload;
  std::optional<std::string> project_media;
  std::optional<PendingPost> pending_post;
  // Media ids of the wall's held publication, by upload id, until their transfer ends.
  std::map<std::string, std::string> post_media;
  // The ad image: running, the identifier recorded while it runs, "file:" + id once done.
  bool ad_image_uploading = false;
  std::optional<std::string> ad_image_pending;
  std::optional<std::string> ad_image_ref;
  std::map<std::string, TransferHandle> transfers;
  uint64_t next_serial = 0;
};

// A decimal slot index with an optional leading "+"; none for anything else or an overflow.
std::optional<uint64_t> slot_index(std::string_view text);

}  // namespace zuna::store
