// A project's cover, gallery image or space file going up, one project upload at a time. The
// result handling finishes it (a cover or image patch, or "project:file:add"); every failure
// ends in the project family's notice, which frees the slot.
#include <filesystem>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/uploads.hpp"

namespace zuna {

namespace {
constexpr uint64_t kProjectImageMax = 8'388'608;

uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}

std::string file_name_of(const std::string& path) {
  const auto name = std::filesystem::path(path).filename().u8string();
  if (name.empty() || name == u8"." || name == u8"..") return "arquivo";
  return std::string(name.begin(), name.end());
}
}  // namespace

void Store::upload_project_image(std::string_view project, std::string_view kind, const std::string& path) {
  auto& u = uploads;
  if (u.pending_project_upload) return;
  const bool is_file = kind == "file";
  const std::string tag = "@proj:" + std::string(kind) + ":" + std::string(project);
  const uint64_t size = size_of(path);
  const std::string name = file_name_of(path);
  const std::string mime = is_file ? store::mime_for_name(name) : std::string("image/jpeg");
  const std::string record_id = store::uuid_v4(*random_);
  u.pending_project_upload = store::ProjectUpload{std::string(project), std::string(kind)};
  u.project_media.reset();
  const boost::json::value* acc = account.account_value.is_object() ? &account.account_value : nullptr;
  const uint64_t limit = is_file ? store::limits_from_json(acc) : kProjectImageMax;
  if (size == 0) return notify_project_upload_failed("invalid");
  if (size > limit) return notify_project_upload_failed("too-big");
  if (gateway_state != GatewayState::ready) return notify_project_upload_failed("offline");
  store::PendingUpload rec{tag,  record_id,    path, "", mime, std::nullopt, clock_->now(),
                           is_file ? name : std::string(kind) + ".jpg", size};
  start_upload(store::uuid_v4(*random_), rec);
}

}  // namespace zuna
