// The upload pipeline on the store side: the profile photo and chat file starts, the slot
// grant, and the outcome applied to the target its tag names.
//
// Decisions:
// - A new transfer under an item id that is still in flight cancels the older one; each
//   transfer carries a serial, so a late outcome of the older one cannot consume the new entry.
#include "zuna-core/src/store/uploads.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <array>
#include <filesystem>

#include "zuna-base/src/log.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/records/items.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/upload_transfer.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

namespace store {

// Takes the text after the last dot, lowers A to Z only and looks it up in the table. A name
// without a dot is used whole, so "PDF" gives application/pdf, while "a.tar.GZ" gives "gz", which
// is not listed and falls back to application/octet-stream.
std::string mime_for_name(std::string_view name) {
  std::string ext(name.substr(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kTypes{{
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},        {"png", "image/png"},
      {"webp", "image/webp"},      {"gif", "image/gif"},          {"heic", "image/heic"},
      {"svg", "image/svg+xml"},    {"bmp", "image/bmp"},          {"mp4", "video/mp4"},
      {"webm", "video/webm"},      {"mov", "video/quicktime"},    {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},        {"ogg", "audio/ogg"},          {"m4a", "audio/mp4"},
      {"pdf", "application/pdf"},  {"zip", "application/zip"},    {"json", "application/json"},
      {"csv", "text/csv"},         {"html", "text/html"},         {"md", "text/plain"},
      {"txt", "text/plain"},       {"log", "text/plain"},
  }};
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

bool is_community_upload_tag(std::string_view tag) {
  return fr::starts_with(tag, "@cover:") || fr::starts_with(tag, "@icon:") ||
         fr::starts_with(tag, "@highlight:") || fr::starts_with(tag, "@emoji:");
}

std::optional<uint64_t> slot_index(std::string_view text) {
  if (fr::starts_with(text, "+")) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With n =
    // 1844674407370955161, a digit 5 still passes and yields UINT64_MAX, while a digit 6 lowers
    // the bound to 1844674407370955160 and is refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// `started` is not written, so a record rebuilt by from_job has the default instant there. The tag
// travels under the key "target".
boost::json::value PendingUpload::to_job() const {
  boost::json::object o;
  o["target"] = tag;
  o["id"] = id;
  o["path"] = path;
  o["text"] = text;
  o["mime"] = mime;
  o["replyTo"] = reply_to ? boost::json::value(*reply_to) : boost::json::value(nullptr);
  o["name"] = name;
  o["size"] = size;
  return o;
}

// Fields that cannot be read become empty text, no reply or size 0 instead of an error, so the
// caller gets a record in every case.
PendingUpload PendingUpload::from_job(const boost::json::value& job) {
  PendingUpload p;
  p.tag = fr::str_or(job, "target", "");
  p.id = fr::str_or(job, "id", "");
  p.path = fr::str_or(job, "path", "");
  p.text = fr::str_or(job, "text", "");
  p.mime = fr::str_or(job, "mime", "");
  if (auto r = fr::str(job, "replyTo")) p.reply_to = std::string(*r);
  p.name = fr::str_or(job, "name", "");
  p.size = fr::u64(fr::field(job, "size")).value_or(0);
  return p;
}

}  // namespace store

namespace {
namespace fr = store::fr;
using boost::json::object;
using boost::json::value;

// In bytes, 2 x 1024 x 1024; a photo of exactly this size is still accepted.
constexpr uint64_t kAvatarMax = 2'097'152;

// An unreadable or missing file counts as 0 bytes, the same as an empty one; both upload starts
// refuse that size as "invalid".
uint64_t file_size(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

std::string file_ref(std::string_view media) { return "file:" + std::string(media); }

// Writes nothing without an error text, so a transfer that succeeded but found its pending slot
// empty fails without a log line.
void warn(std::string_view target, std::string_view message, const std::optional<std::string>& error) {
  if (error) log::warn(target, "{} error={}", message, *error);
}

}  // namespace

std::vector<std::string> Store::mentions_in(std::string_view chat, std::string_view text) const {
  return hooks.mention_ids(*this, chat, text);
}

// The job is parked under `ref` before the hook runs, so a result can be matched to it by that
// key. Only the hook's copy carries "ref"; the parked one stays a plain upload job.
void Store::start_upload(std::string ref, const store::PendingUpload& record) {
  const value job = record.to_job();
  frames.hash_waiting[ref] = job;
  if (hooks.upload_hash_job) {
    value with_ref = job;
    with_ref.get_object()["ref"] = ref;
    hooks.upload_hash_job(*this, with_ref);
  }
}

// Ends an upload of whatever family, whether it was refused at the start or failed in transfer. An
// installed hook takes over completely, and none of the flag, message or sound handling below runs
// then.
void Store::upload_failed(std::string_view tag, std::string_view id, std::string_view reason) {
  object job;
  job["target"] = tag;
  job["id"] = id;
  if (hooks.on_upload_failed) {
    hooks.on_upload_failed(*this, job, reason);
    return;
  }
  // Until the failure routing lands: the family's busy flag, the chat echo, the failure sound.
  if (tag == "@avatar") uploads.avatar_busy = false;
  if (tag == "@adimg") uploads.ad_image_uploading = false;
  // Tags of the special families begin with "@"; anything else is a chat channel, whose echo is
  // marked failed. That mark is what retry_message requires before it sends again.
  if (!fr::starts_with(tag, "@")) {
    const auto found = store::message_copies(*this, tag, id);
    if (auto* m = found.first) {
      m->uploading = false;
      m->failed = true;
      store::bump_rev_copies(*this, tag, id, found.count);
    }
  }
  play_sfx(17);
}

void Store::upload_avatar(const std::string& path) {
  if (!me || uploads.avatar_busy) return;
  const uint64_t size = file_size(path);
  store::PendingUpload rec{"@avatar", store::uuid_v4(*random_), path, "", "image/jpeg", std::nullopt,
                           clock_->now(), "avatar.jpg", size};
  // Raised before the checks because upload_failed is the path that lowers it again when no hook
  // is set. While it is up, further calls return at the top.
  uploads.avatar_busy = true;
  if (size < 1 || size > kAvatarMax) return upload_failed("@avatar", rec.id, "invalid");
  if (gateway_state != GatewayState::ready) return upload_failed("@avatar", rec.id, "offline");
  start_upload(store::uuid_v4(*random_), rec);
}

// The echo enters the chat before size, limit and connection are checked, so a refused file stays
// visible as a failed message that can be retried. The checks run in that order and the first to
// fail gives the reason.
void Store::send_file_message(std::string_view channel, const std::string& path, std::string_view text,
                              std::optional<std::string> reply_to) {
  if (!me) return;
  const std::filesystem::path p(path);
  std::string name = p.filename().string();
  // A path ending in a separator has an empty filename, and "." or ".." names a directory, so a
  // fixed name stands in.
  if (name.empty() || name == "." || name == "..") name = "arquivo";
  const uint64_t size = file_size(path);
  const std::string mime = store::mime_for_name(name);
  // Shared by the echo and the upload record: later steps find the message again by channel and
  // this id.
  const std::string id = store::uuid_v4(*random_);
  const std::string trimmed(texts::trim_white_space(text));

  records::Msg echo;
  echo.id = id;
  echo.author = me->id;
  echo.name = me->name;
  echo.photo = me->photo;
  echo.at = clock_->wall_ms();
  echo.text = trimmed;
  echo.replyTo = reply_to;
  // The media id and the address are unknown until the slot is granted; begin_upload_transfer
  // fills them in.
  echo.file = records::FileInfo{std::nullopt, name, size, mime, std::nullopt};
  echo.uploading = true;
  echo.upload_progress = 0;
  echo.local_path = path;
  messages[std::string(channel)].push_back(std::move(echo));
  bump_rev_appended(channel);
  play_sfx(4);

  const value* acc = account.account_value.is_object() ? &account.account_value : nullptr;
  if (size == 0) return upload_failed(channel, id, "invalid");
  if (size > store::limits_from_json(acc)) return upload_failed(channel, id, "too-big");
  if (gateway_state != GatewayState::ready) return upload_failed(channel, id, "offline");
  // The fresh uuid only keys the hashing step and is distinct from the message id. `reply_to` may
  // be moved here because the echo already holds its own copy.
  start_upload(store::uuid_v4(*random_),
               store::PendingUpload{std::string(channel), id, path, trimmed, mime, std::move(reply_to),
                                    clock_->now(), name, size});
}

// Sends the file again as a new message with a new id, which is why the failed echo is removed
// first. If the file can no longer be found, nothing changes and the failed message stays.
void Store::retry_message(std::string_view channel, std::string_view id) {
  records::Msg* m = store::message_copies(*this, channel, id).first;
  if (!m || !m->failed || !m->local_path) return;
  std::error_code ec;
  (void)std::filesystem::status(*m->local_path, ec);
  if (ec || !std::filesystem::exists(*m->local_path)) return;
  // Copied out before the erase, which destroys the message `m` refers to.
  const std::string path = *m->local_path;
  const std::string text = m->text;
  const std::optional<std::string> reply = m->replyTo;
  std::erase_if(messages[std::string(channel)], [&](const auto& x) { return x.id == id; });
  note_edit(channel);  // the send below counts only as an append
  send_file_message(channel, path, text, reply);
}

// Raises the flag that the transfer's callbacks poll and forgets the entry at once, without
// waiting for the worker. The worker shares ownership of the flag, so erasing the handle does not
// invalidate it. An unknown id is ignored.
void Store::cancel_transfer(std::string_view id) {
  auto it = uploads.transfers.find(std::string(id));
  if (it == uploads.transfers.end()) return;
  it->second.cancel->store(true);
  uploads.transfers.erase(it);
}

// Records the granted media id where apply_upload_result will look for it, then starts the
// transfer. This has to come first, as a successful outcome with no recorded id is treated as a
// failure in most families.
void Store::begin_upload_transfer(const store::PendingUpload& rec, std::string_view media,
                                  std::string_view put, std::string_view url,
                                  std::vector<std::pair<std::string, std::string>> headers) {
  auto& u = uploads;
  const std::string_view tag = rec.tag;
  if (tag == "@avatar") {
    u.avatar_media = std::string(media);
  } else if (store::is_community_upload_tag(tag)) {
    u.community_upload_url = std::string(media);
  } else if (fr::starts_with(tag, "@pcover:")) {
    u.profile_media = std::string(media);
  } else if (fr::starts_with(tag, "@proj:")) {
    u.project_media = std::string(media);
  } else if (tag == "@adimg") {
    u.ad_image_pending = std::string(media);
  } else if (fr::starts_with(tag, "@post:")) {
    // A publication held by the wall takes precedence and keys its media by upload id. Otherwise
    // the id is a slot number: with three slots, "2" fills the last and "3" is ignored.
    if (mural.pending_post) {
      u.post_media[rec.id] = std::string(media);
    } else if (auto n = store::slot_index(rec.id); n && u.pending_post && *n < u.pending_post->slots.size()) {
      u.pending_post->slots[*n] = std::string(media);
    }
  } else if (const auto found = store::message_copies(*this, tag, rec.id); auto* m = found.first) {
    if (m->file) {
      m->file->id = std::string(media);
      m->file->url = std::string(url);
    }
    m->text = rec.text;
    m->replyTo = rec.reply_to;
    store::bump_rev_copies(*this, tag, rec.id, found.count);
  }
  // Must precede the insertion below, since it looks up by the same id and would otherwise cancel
  // the new transfer.
  cancel_transfer(rec.id);
  store::TransferHandle handle{std::make_shared<std::atomic<bool>>(false), ++u.next_serial};
  u.transfers[rec.id] = handle;
  // The last argument has the local file deleted after an uncancelled transfer, successful or not,
  // so a community upload must point at a disposable copy. Other families keep their file.
  store::upload_transfer_task(*runtime_, store::TransferInput{rec.tag, rec.id, rec.path, rec.mime,
                                                              std::string(put), std::move(headers),
                                                              events_, handle.cancel, handle.serial,
                                                              wait_clock, store::is_community_upload_tag(tag)});
}

// Picks the family by tag and empties its pending slot with std::exchange, so one recorded id
// serves one outcome. Success passes the media on to the family's own update; failure goes through
// upload_failed.
void Store::apply_upload_result(std::string_view tag, std::string_view id,
                                const std::optional<std::string>& error) {
  auto& u = uploads;
  const bool ok = !error;
  if (tag == "@avatar") {
    u.avatar_busy = false;
    auto media = std::exchange(u.avatar_media, std::nullopt);
    if (!ok || !media) {
      warn(store::kLogTarget, "foto de perfil não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    if (me) setup_account(me->name, file_ref(*media), me->building);
    return;
  }
  if (store::is_community_upload_tag(tag)) {
    auto media = std::exchange(u.community_upload_url, std::nullopt);
    auto edit = std::exchange(u.community_upload, std::nullopt);
    if (!ok || !media || !edit) {
      // The edit is put back so that the target is still known when upload_failed runs; the media
      // id is not restored.
      u.community_upload = std::move(edit);
      warn("zuna_core::store::comunidade", "foto da comunidade não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    const std::string ref = file_ref(*media);
    if (edit->field == "emoji") {
      object m;
      m["t"] = "emoji:add";
      m["id"] = edit->community;
      m["name"] = std::exchange(u.community_emoji_name, std::nullopt).value_or("");
      m["file"] = ref;
      send_value(m);
    } else if (edit->field == "highlight") {
      if (hooks.update_feed_settings)
        hooks.update_feed_settings(*this, edit->community, object{{"highlight", object{{"cover", ref}}}});
    } else {
      // Any field other than "icon", such as "cover", is stored as the community's photo.
      update_community(edit->community, object{{edit->field == "icon" ? "icon" : "photo", ref}});
    }
    return;
  }
  if (fr::starts_with(tag, "@pcover:")) {
    auto kind = std::exchange(u.profile_kind, std::nullopt);
    auto media = std::exchange(u.profile_media, std::nullopt);
    if (!ok || !kind || !media) {
      warn("zuna_core::store::perfil", "capa do perfil não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    // A banner is saved at once, together with the current bio because save_profile takes both.
    // Other kinds only leave their reference in `profile_result`.
    if (*kind == "banner") {
      std::string bio;
      if (account.account) bio = account.account->profile.bio;
      save_profile(bio, file_ref(*media));
    } else {
      u.profile_result = file_ref(*media);
    }
    return;
  }
  if (fr::starts_with(tag, "@proj:")) {
    auto media = std::exchange(u.project_media, std::nullopt);
    auto up = std::exchange(u.pending_project_upload, std::nullopt);
    if (!ok || !media || !up) {
      u.pending_project_upload = std::move(up);
      warn("zuna_core::store::projetos", "arquivo do projeto não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    if (up->kind == "cover") {
      if (hooks.update_project) hooks.update_project(*this, up->project, object{{"cover", file_ref(*media)}});
    } else if (up->kind == "image") {
      // The update carries the whole image list, so the existing images are fetched and the new
      // one is appended.
      std::vector<std::string> list;
      if (hooks.project_images) list = hooks.project_images(*this, up->project);
      list.push_back(file_ref(*media));
      boost::json::array images(list.begin(), list.end());
      if (hooks.update_project) hooks.update_project(*this, up->project, object{{"images", std::move(images)}});
    } else {
      object m;
      m["t"] = "project:file:add";
      m["id"] = up->project;
      // This frame takes the bare media id, without the "file:" prefix used for covers and images.
      m["file"] = *media;
      send_value(m);
    }
    return;
  }
  if (tag == "@adimg") {
    u.ad_image_uploading = false;
    auto media = std::exchange(u.ad_image_pending, std::nullopt);
    if (!ok || !media) {
      warn("zuna_core::store::anuncios", "imagem do anúncio não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    u.ad_image_ref = file_ref(*media);
    return;
  }
  if (fr::starts_with(tag, "@post:")) {
    // Extracting removes the entry on failure too; the node is empty if no media was recorded
    // under this id.
    auto media = u.post_media.extract(std::string(id));
    if (!ok) {
      warn("zuna_core::store::mural", "anexo do post não subiu", error);
      return upload_failed(tag, id, "upload");
    }
    // The wall's held publication takes its attachments by upload id.
    if (mural.pending_post) {
      if (media) apply_post_upload(tag, id, std::move(media.mapped()));
      return;
    }
    if (!u.pending_post) return;
    auto& post = *u.pending_post;
    if (auto n = store::slot_index(id); n && *n < post.done.size()) post.done[*n] = 1;
    // Transfers may finish in any order, and the post goes out only with the last one: done {1, 0,
    // 1} waits, {1, 1, 1} sends.
    if (!std::all_of(post.done.begin(), post.done.end(), [](uint8_t d) { return d != 0; })) return;
    value body = post.body;
    if (!body.is_object()) body = object();
    auto& p = body.get_object()["post"];
    if (!p.is_object()) p = object();
    p.get_object()["files"] = records::ids_to_objects(post.slots);
    // `post` refers into this optional, so the slots must be read and the body copied before the
    // reset.
    u.pending_post.reset();
    send_value(body);
    return;
  }
  // A chat channel.
  if (!ok) {
    warn(store::kLogTarget, "envio de arquivo falhou", error);
    return upload_failed(tag, id, "upload");
  }
  const auto found = store::message_copies(*this, tag, id);
  records::Msg* m = found.first;
  // The message may have been removed while its file was in transfer; then nothing is sent.
  if (!m) return;
  // The bytes are up but the message itself is not yet sent, so it stays marked as uploading at
  // full progress.
  m->uploading = true;
  m->upload_progress = 1;
  store::bump_rev_copies(*this, tag, id, found.count);
  const std::vector<std::string> mentioned = mentions_in(tag, m->text);
  object inner;
  inner["id"] = m->id;
  inner["text"] = m->text;
  inner["replyTo"] = m->replyTo ? value(*m->replyTo) : value(nullptr);
  inner["file"] = object{{"id", m->file && m->file->id ? value(*m->file->id) : value(nullptr)}};
  inner["mentions"] = boost::json::array(mentioned.begin(), mentioned.end());
  object msg;
  msg["t"] = "msg";
  msg["channel"] = tag;
  msg["msg"] = std::move(inner);
  // The frame reuses the echo's id and is handed over with it as a pending send.
  record_pending_send(tag, m->id, std::move(msg));
}

}  // namespace zuna
