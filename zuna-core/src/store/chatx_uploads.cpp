// The profile cover's upload starter and its failure notice. The pending cover is the upload
// state's profile slot: its key while the upload runs, the uploaded address once it is done.
#include <filesystem>
#include <system_error>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

namespace {
constexpr uint64_t kProfileCoverMax = 4ull * 1024 * 1024;

uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}
}  // namespace

void Store::upload_profile_cover(std::string_view key, const std::string& path) {
  auto& u = uploads;
  if (u.profile_kind) return;
  const std::string tag = "@pcover:" + std::string(key);
  // Only the size is asked for here; the job reads and hashes the file.
  const uint64_t size = size_of(path);
  u.profile_kind = std::string(key);
  u.profile_media.reset();
  u.profile_result.reset();
  if (size == 0 || size > kProfileCoverMax) return notify_profile_upload_failed("invalid");
  if (gateway_state != GatewayState::ready) return notify_profile_upload_failed("offline");
  store::PendingUpload rec{tag, store::uuid_v4(*random_), path, "", "image/jpeg", std::nullopt,
                           clock_->now(), std::string(key) + ".jpg", size};
  start_upload(store::uuid_v4(*random_), rec);
}

void Store::notify_profile_upload_failed(std::string_view reason) {
  uploads.profile_kind.reset();
  uploads.profile_media.reset();
  uploads.profile_result.reset();
  play_sfx(17);
  push_toast(std::string(texts::AccountTexts::for_language(english).profile_cover),
             texts::upload_error_text(reason, texts::lang_of(english)), std::nullopt, 1);
}

}  // namespace zuna
