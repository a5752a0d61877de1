// The arms of the frame dispatcher, one function per frame type, grouped by family file.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuna {
class Store;
}

namespace zuna::store::arms {

using V = boost::json::value;

// frames_account.cpp
void account(Store&, const V&);
void account_username(Store&, const V&);
void setup_ok(Store&, const V&);
void setup_error(Store&, const V&);
void denied(Store&, const V&);
void notice(Store&, const V&);
void report_ok(Store&, const V&);
void report_denied(Store&, const V&);
void appeal_ok(Store&, const V&);
void appeal_result(Store&, const V&);
void referral(Store&, const V&);
void app(Store&, const V&);
// The notices of the pre-pass ("report:ok", "report:denied", "msg:denied",
// "profile.highlights:ok").
void prepass_notice(Store&, std::string_view type, const V&);
void account_follow_up(Store&);

// frames_chat.cpp
void msg(Store&, const V&);
void msg_failed(Store&, const V&);
void msg_delete(Store&, const V&);
void react(Store&, const V&);
void typing(Store&, const V&);
void unread(Store&, const V&);
void invite_pending(Store&, const V&);

// frames_voice.cpp
void presence(Store&, const V&);
void presence_batch(Store&, const V&);
void speaking(Store&, const V&);
void counts(Store&, const V&);
void voice(Store&, const V&);
void voice_rooms(Store&, const V&);
void voice_full(Store&, const V&);
void voice_server(Store&, const V&);
void ice(Store&, const V&);
void rtc(Store&, const V&);
void room(Store&, const V&);
void room_call(Store&, const V&);
void call_denied(Store&, const V&);
void watch(Store&, const V&);
void vreact(Store&, const V&);
void sfx(Store&, const V&);

// frames_community.cpp
void communities(Store&, const V&);
void community(Store&, const V&);
void community_joined(Store&, const V&);
void community_created(Store&, const V&);
void community_member(Store&, const V&);
void join_failed(Store&, const V&);
void create_failed(Store&, const V&);
void community_remove(Store&, const V&);
void directory(Store&, const V&);
void friend_(Store&, const V&);
void friend_denied(Store&, const V&);
void blocks(Store&, const V&);
void upload_ok(Store&, const V&);
void upload_denied(Store&, const V&);

// Shared by the families.
std::string user_name(const Store&, std::string_view id);
bool is_blocked(const Store&, std::string_view id);
// The name of a channel found among the user's communities; none when not found.
std::optional<std::string> channel_name(const Store&, std::string_view channel);
// Queues the launcher badge record with the new unread total.
void queue_badge(Store&);
// Sound `kind` for the paths that play one directly.
void play_direct(Store&, uint8_t kind);

}  // namespace zuna::store::arms
