// Community picture and emoji uploads (one community upload at a time), and the failure notices
// of the community, project and ad upload families. The community slot is the upload state's
// `community_upload` (community id and kind), the emoji name its `community_emoji_name`.
//
// Decision: the store owns the prepared file it is handed. It is removed when the upload ends:
// refused (the slot is taken), failed at the start, failed or refused on the way (the failure
// routing), or after its transfer; otherwise every picture picked stayed in the data directory.
#include <filesystem>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/upload_failures.hpp"

namespace zuna {

namespace {
namespace fr = store::fr;

constexpr uint64_t kCommunityPictureMax = 4'194'304;
constexpr uint64_t kEmojiMax = 262'144;

uint64_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(n);
}
}  // namespace

void store::remove_prepared_file(std::string_view tag, const std::string& path) {
  if (path.empty() || !is_community_upload_tag(tag)) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

void Store::start_community_upload(std::string_view id, std::string_view kind, const std::string& path,
                                   std::optional<std::string> emoji) {
  auto& u = uploads;
  const bool is_emoji = emoji.has_value();
  const std::string tag = is_emoji ? "@emoji:" + std::string(id) : "@" + std::string(kind) + ":" + std::string(id);
  // A refused or failed start ends this upload here, so its prepared file goes with it.
  if (u.community_upload) return store::remove_prepared_file(tag, path);
  const uint64_t size = size_of(path);
  u.community_upload = store::CommunityEdit{std::string(id), is_emoji ? "emoji" : std::string(kind)};
  u.community_upload_url.reset();
  if (is_emoji) u.community_emoji_name = *emoji;
  const char* failed = size < 1 || size > (is_emoji ? kEmojiMax : kCommunityPictureMax) ? "invalid"
                       : gateway_state != GatewayState::ready                           ? "offline"
                                                                                        : nullptr;
  if (failed) {
    store::remove_prepared_file(tag, path);
    return notify_community_upload_failed(failed);
  }
  store::PendingUpload rec{tag,
                           store::uuid_v4(*random_),
                           path,
                           "",
                           is_emoji ? "image/png" : "image/jpeg",
                           std::nullopt,
                           clock_->now(),
                           is_emoji ? *emoji + ".png" : std::string(kind) + ".jpg",
                           size};
  start_upload(store::uuid_v4(*random_), rec);
}

void Store::upload_community_image(std::string_view id, std::string_view kind, const std::string& path) {
  start_community_upload(id, kind, path, std::nullopt);
}

void Store::upload_community_emoji(std::string_view id, std::string_view name, const std::string& path) {
  start_community_upload(id, "emoji", path, std::string(name));
}

void Store::notify_community_upload_failed(std::string_view code) {
  uploads.community_upload.reset();
  uploads.community_upload_url.reset();
  play_sfx(17);
  push_toast(fr::pick(english, "A foto não foi.", "The photo didn't go through."),
             store::upload_error_text_of(*this, code), std::nullopt, 1);
}

void Store::notify_project_upload_failed(std::string_view code) {
  uploads.pending_project_upload.reset();
  uploads.project_media.reset();
  play_sfx(17);
  push_toast(fr::pick(english, "Não deu para enviar", "Could not upload"), store::upload_error_text_of(*this, code),
             std::nullopt, 1);
}

void Store::notify_ad_upload_failed(std::string_view code) {
  uploads.ad_image_uploading = false;
  uploads.ad_image_pending.reset();
  play_sfx(17);
  push_toast(fr::pick(english, "Imagem do anúncio", "Ad image"), store::upload_error_text_of(*this, code),
             std::nullopt, 1);
}

}  // namespace zuna
