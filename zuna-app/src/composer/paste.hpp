// Pasting into the composer: the clipboard's first picture or its file list becomes attachments;
// anything else goes on to the text input.
//
// Thread contract: `Composer::on_paste` on the UI thread; the picture is written on the
// background pool and attached when the write is back on the UI thread.
//
// Decisions:
// - Pasted pictures go to "tavro-zuna-paste-<uid>" under TMPDIR (else /tmp), mode 0700, used
//   only when it is a directory of ours and not a link, so another user can neither plant the
//   folder nor point it elsewhere. Files are "image-<ms>[-n].<ext>", created exclusively without
//   following links, so two pastes in one millisecond never overwrite each other.
// - Pasted files stay after sending; nothing here deletes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::composer {

// The extension of a pasted picture's MIME type ("png", "jpg", …, "pnm"); empty for others.
std::string_view picture_extension(std::string_view mime);
// The paste folder, made when missing; none when it is not a safe directory of ours.
std::optional<std::filesystem::path> paste_folder();
// Writes `bytes` as a new "image-<ms>[-n].<ext>" in the paste folder. Blocking.
std::optional<std::filesystem::path> write_pasted_picture(std::string_view bytes, std::string_view mime, int64_t ms);

}  // namespace zuna::composer
