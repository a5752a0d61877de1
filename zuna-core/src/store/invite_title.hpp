// The invite preview's community name, read from the first level-one heading of the invite's
// public web page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuna-core/src/store_event.hpp"
#include "zuna-core/src/tavro.hpp"

namespace zuna::store {

inline constexpr std::chrono::seconds kInviteTitleTimeout{6};
inline constexpr size_t kInvitePageBytes = 65'536;

// The title in a page's text: the first <h1>, trimmed, entities decoded, control characters
// dropped, at most 60 characters; none when the page (cut at 65,536 bytes) has none.
std::optional<std::string> invite_title_of(std::string_view page);
// The invite's code as one path segment: every byte outside A-Z a-z 0-9 - . _ ~ is
// percent-encoded, and "." and ".." are encoded whole.
std::string encode_path_segment(std::string_view code);

// GETs origin + "/c/" + code and reports StoreEvent::InviteTitle (also without a title).
void invite_title_task(Runtime& runtime, std::shared_ptr<tavro::HttpClient> http, std::string origin,
                       std::string code, bool english, StoreEventSender events);

}  // namespace zuna::store
