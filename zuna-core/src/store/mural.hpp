// The community wall: loaded feeds, settings, unseen walls, publishing with attachments and the
// comment threads of posts.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna::store {

// Posts are the payload readers' WallPost (store/readers.hpp).

// Stand-in for the chat store's comment record and reader; the reader always yields a record.
struct WallComment {
  std::string id;
  std::string author;
  std::string name;
  std::optional<std::string> photo;
  int64_t at = 0;
  int64_t edited = 0;
  std::string text;
  bool operator==(const WallComment&) const = default;
};
WallComment wall_comment_from_json(const boost::json::value& v);

struct FeedHighlight {
  std::string kind;
  std::string cover;
  std::string title;
  std::string text;
  std::string cta;
  std::string target;
  bool auto_ = false;  // "auto"
  bool operator==(const FeedHighlight&) const = default;
};

struct FeedSettings {
  std::optional<FeedHighlight> highlight;
  bool admins_only = false;
  std::optional<std::string> main_call;
  bool operator==(const FeedSettings&) const = default;
};
FeedSettings feed_settings_from_json(const boost::json::value& v);

struct WallFeed {
  std::vector<WallPost> posts;   // unpinned, newest first
  std::vector<WallPost> pinned;  // the server's order; a newly pinned post goes first
  std::string topic;
  std::optional<boost::json::object> cursor;
  bool preview = false;
  bool can_post = false;
  bool loaded = false;
  bool loading = false;
  bool material = false;
};

// A "post:create" held back until its attachments are uploaded. Each slot remembers the
// upload started for it, so an upload of an earlier publication can never fill it.
struct WallPendingPost {
  std::vector<std::optional<std::string>> slots;
  std::vector<bool> done;
  std::vector<std::string> uploads;  // upload id per slot; empty until started
  boost::json::object message;
};

inline constexpr size_t kMaxPostFiles = 4;
inline constexpr size_t kMaxPostTitle = 120;
inline constexpr size_t kMaxPostText = 4000;
inline constexpr size_t kMaxCommentText = 2000;

struct Mural {
  std::map<std::string, WallFeed> walls;
  std::map<std::string, FeedSettings> feed_settings;
  std::set<std::string> unseen_walls;

  bool posting = false;
  std::optional<std::string> pending_post_ref;
  std::optional<WallPendingPost> pending_post;
  uint64_t posts_sent = 0;
  uint64_t comments_sent = 0;
  std::map<std::string, std::vector<WallComment>> comments;
  std::map<std::string, int64_t> comment_cursors;
  std::set<std::string> open_comments;
};

// The slot of a "@post:" target tag; none for any other tag or an index that does not read.
std::optional<size_t> post_slot_of(std::string_view target);

}  // namespace zuna::store
