// The one end of a failed upload: its task is stopped, then the failure goes to the owner of
// its target tag (tested in a fixed order), or to the chat message of the channel it names.
#include <algorithm>

#include "zuna-core/src/store/upload_failures.hpp"

#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace fr = store::fr;

namespace store {

std::string upload_error_text_of(const Store& s, std::string_view code) {
  if (s.social_hooks.upload_error_text) return s.social_hooks.upload_error_text(s, code);
  // Stand-in until the upload texts land: one generic text.
  return fr::pick(s.english, "Não deu para enviar o arquivo.", "Couldn't send the file.");
}

bool is_transport_failure(std::string_view code) {
  return code.empty() || code == "upload" || code == "timeout" || code == "offline";
}

}  // namespace store

void Store::on_upload_failed(std::string_view target, std::string_view upload_id,
                             std::string_view code) {
  auto& h = social_hooks;
  if (h.cancel_upload) h.cancel_upload(*this, upload_id);
  const bool en = english;

  if (target == "@avatar") {
    if (h.clear_avatar_upload) h.clear_avatar_upload(*this);
    play_sfx(17);
    push_toast(fr::pick(en, "Foto de perfil", "Profile photo"),
               store::upload_error_text_of(*this, code), std::nullopt, 1);
    return;
  }
  for (std::string_view p : {"@cover:", "@icon:", "@highlight:", "@emoji:"}) {
    if (fr::starts_with(target, p)) {
      if (h.notify_community_upload_failed) h.notify_community_upload_failed(*this, code);
      return;
    }
  }
  if (fr::starts_with(target, "@pcover:")) {
    if (h.notify_profile_upload_failed) h.notify_profile_upload_failed(*this, code);
    return;
  }
  if (fr::starts_with(target, "@post:")) {
    // Only the upload started for that slot of the held publication may end it: tags repeat
    // from one publication to the next.
    auto slot = store::post_slot_of(target);
    const auto& pp = mural.pending_post;
    if (pp && slot && *slot < pp->uploads.size() && pp->uploads[*slot] == upload_id)
      notify_post_upload_failed(code);
    return;
  }
  if (fr::starts_with(target, "@proj:")) {
    if (h.notify_project_upload_failed) h.notify_project_upload_failed(*this, code);
    return;
  }
  if (target == "@adimg") {
    if (h.notify_ad_upload_failed) h.notify_ad_upload_failed(*this, code);
    return;
  }

  // A chat channel.
  const std::string channel(target);
  play_sfx(17);
  auto it = messages.find(channel);
  if (store::is_transport_failure(code)) {
    size_t copies = 0;
    if (it != messages.end()) {
      for (auto& m : it->second) {
        if (m.id != upload_id) continue;
        m.failed = true;
        frames.upload_progress[{channel, m.id}] = 0.0f;
        ++copies;
      }
    }
    store::bump_rev_copies(*this, channel, upload_id, copies);
    return;
  }
  const auto found = store::message_copies(*this, channel, upload_id);
  if (const records::Msg* m = found.first) {
    if (!texts::trim_white_space(m->text).empty()) draft_restore = {channel, m->text};
    frames.upload_progress.erase({channel, m->id});
    it->second.erase(it->second.begin() + std::ptrdiff_t(found.index));
  }
  store::bump_rev_copies(*this, channel, upload_id, found.count, store::EditKind::removed);
  push_toast(std::string(texts::MainTexts::for_language(en).file), store::upload_error_text_of(*this, code),
             std::nullopt, 1);
}

}  // namespace zuna
