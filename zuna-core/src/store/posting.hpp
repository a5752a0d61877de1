// Whether I may write in a chat, and the typing signal's one interval.
//
// Thread contract: the store's thread (the UI thread), like every Store operation.
//
// Decisions:
// - One typing interval serves every chat and every composer: the caller keeps the last
//   accepted time once for the whole app and hands it to each call.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "zuna-base/src/clock.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

inline constexpr std::chrono::milliseconds kTypingEvery{2'500};

// False while I am timed out in the chat's community (the key up to its first "/"), or while
// purchases are on and that community is locked for lack of one.
bool may_post(const Store& s, std::string_view chat);
// Accepts the call when `last` is unset or at least 2.5 s old (a clock that went backwards is
// too soon); an accepted call sets `last` to now and, while the gateway is ready, sends
// {t:"typing", channel}. True when accepted.
bool send_typing(Store& s, std::string_view chat, std::optional<Instant>& last);

}  // namespace zuna::store
