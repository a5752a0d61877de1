// Chat messages: `Msg` with its `MsgImage` images, its `FileInfo` attachment and its reactions.
#pragma once

#include "zuna-core/src/records/common.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna {

namespace records {

using Reactions = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct MsgImage {
  std::string url;
  std::optional<std::string> alt;
  bool operator==(const MsgImage&) const = default;
  static const json::Spec<MsgImage>& json_spec();
};

struct FileInfo {
  std::optional<std::string> id;
  std::string name;
  uint64_t size = 0;
  std::string type;
  std::optional<std::string> url;
  bool operator==(const FileInfo&) const = default;
  static const json::Spec<FileInfo>& json_spec();
  static Result<FileInfo> from_value(const Value& v);
  // The `files` of a wall post: entries that fail are left out.
  static std::vector<FileInfo> read_list_lenient(const Value& v);
};

struct Msg {
  std::string id;
  std::string author;
  std::string text;
  int64_t at = 0;
  Reactions reactions;
  std::optional<std::string> image;
  std::optional<std::string> replyTo;
  std::vector<std::string> mentions;
  std::optional<std::string> ping;
  std::optional<std::string> name;
  std::optional<std::string> photo;
  std::optional<FileInfo> file;
  bool bot = false;
  std::optional<std::string> via;
  std::vector<MsgImage> images;
  std::optional<std::string> sys;
  std::optional<std::string> tpl;
  // Client-side only; no key sets them.
  bool pending = false;
  bool failed = false;
  bool uploading = false;
  float upload_progress = 0;  // 0..1 while uploading
  // The file on this computer for a file message this client sent.
  std::optional<std::string> local_path;

  bool operator==(const Msg&) const = default;
  static const json::Spec<Msg>& json_spec();
  static Result<Msg> from_value(const Value& v);
  // A channel's history: a bad message is logged and left out, so one broken message cannot
  // blank the channel; a value that is not an array fails.
  static Result<std::vector<Msg>> read_list(const Value& v);
};

// The list rule over `MsgImage` (the `images` key and the assistant's `imagens`).
Result<std::vector<MsgImage>> read_images(const Value& v);

}  // namespace records
}  // namespace zuna
