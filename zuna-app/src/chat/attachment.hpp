// The file attached to one chat message: an inline picture, a video tile, an audio pill or a
// file card, with the sender's own upload progress.
//
// Decisions:
// - The view keeps no state: the message, its file record and the chat view's image cache
//   decide everything on every render.
// - Clicks open the file's URL only through ui::open_link (http and https).
// - The progress bar is the chat view's (`progress_bar`), passed in as a builder because the chat
//   view is built elsewhere; without one no bar is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-core/src/records/chat.hpp"

namespace zuna::chat {
using records::FileInfo;
}

namespace zuna::chat {

struct AttachmentMessage {
  std::string id;
  bool pending = false;
  std::optional<float> progress;
  std::optional<std::string> local_path;  // the file this client sent
};

enum class AttachmentLook : uint8_t { Picture, VideoTile, AudioPill, FileCard };

inline constexpr uint64_t kInlinePictureLimit = 41'943'040;

bool uploading(const AttachmentMessage& m);
// "Enviando · 45%" / "Sending · 45%".
std::string upload_label(const AttachmentMessage& m, bool english);
// 1.5 MB, 1000 KB, 2.5 GB, at least 1 KB.
std::string size_text(uint64_t bytes);
// The presentation by type, size, URL and upload state (before the picture's load state).
AttachmentLook attachment_look(const AttachmentMessage& m, const FileInfo& f);
// The drawn size of a w x h picture: at most 420 wide and 360 high.
gui::Size picture_size(uint32_t w, uint32_t h);

using ProgressBar = std::function<gui::AnyElement(const std::string& message_id, float progress)>;

struct AttachmentInputs {
  const AttachmentMessage& message;
  const FileInfo& file;
  bool english = false;
  images::Cache& cache;
  images::Deliver deliver;  // where a load's result goes (the chat view's update)
  ProgressBar bar;
};

gui::AnyElement ChatAttachmentView(gui::App& app, const AttachmentInputs& in);

}  // namespace zuna::chat
