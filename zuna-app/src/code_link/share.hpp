// Code shares from the companion editor: the share object's checks (cleaned title and text, a
// public web link, a PNG or JPEG image copied into the data directory) and the share files
// the editor leaves in the runtime directory.
//
// Thread contract: UI thread; the file work is small and bounded by the size limits.
//
// Decisions:
// - Each copied image gets a file of its own, made with O_EXCL; a name already taken (two
//   shares in one millisecond) gets "-1", "-2"... so no share overwrites another's image.
#pragma once

#include <sys/types.h>

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::code_link {

inline constexpr size_t kTitleChars = 120;
inline constexpr size_t kTextChars = 2000;
inline constexpr size_t kUrlBytes = 2000;
inline constexpr uint64_t kImageBytes = 10 * 1024 * 1024;
inline constexpr uint64_t kShareFileBytes = 65536;
inline constexpr int64_t kShareWindowMs = 600000;

// Control characters (but the line feed) and C1 characters out, then the first `limit`
// scalar values.
std::string clean_text(std::string_view text, size_t limit);
// The trimmed link when it is http(s), short enough and names a public host.
std::optional<std::string> share_link(std::string_view url);

struct CodeShareInput {
  std::string title;
  std::string text;
  std::optional<std::string> link;
  std::optional<std::filesystem::path> image;  // the copy in "code-shares"
  bool operator==(const CodeShareInput&) const = default;
};

// Copies a PNG or JPEG into <data_dir>/code-shares under a fresh name; none when the file is
// not usable.
std::optional<std::filesystem::path> copy_share_image(const std::filesystem::path& source,
                                                      const std::filesystem::path& data_dir, int64_t now_ms,
                                                      pid_t pid);

// The share's checks; none when it is refused (a bad image) or empty.
std::optional<CodeShareInput> prepare_code_share(const boost::json::object& share,
                                                 const std::filesystem::path& data_dir, int64_t now_ms);

// The whole step: checks, copies and hands over; true when the store took a share.
bool read_code_share(Store& s, const boost::json::object& share);

// "at" in milliseconds: an integer's value, anything else (a fraction too) 0.
int64_t share_time(const boost::json::object& share);

// What became of a share file.
enum class ShareFile { missing, stale, other_account, opened, refused, parked };
// Reads and deletes <runtime>/zuna-share/<id>.json and opens, drops or parks it.
ShareFile open_share_file(Store& s, const std::filesystem::path& runtime, std::string_view id, int64_t now_ms);

// The share file parked until the account is known; the state pump opens it.
std::optional<boost::json::object>& parked_share();
// The state pump's step: once an account is known, the parked share is taken and opened when
// it names that account and is at most 10 minutes from now; true when the store took it.
bool accept_parked_share(Store& s, int64_t now_ms);
// Unix milliseconds now (0 before 1970).
int64_t unix_now_ms();

}  // namespace zuna::code_link
