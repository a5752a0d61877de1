// What the gateway frames keep in the Store beside its core groups: presence and voice rooms,
// the direct call, typing, friends and blocks, the relayed communities, history bookkeeping,
// the connection banner, refusals, the hello record, and every timed rule of the timer step as
// an absolute instant.
//
// Decisions:
// - The state is one value (`FrameState`) the Store holds as `frames`, so the frame handlers
//   grow it without touching the Store's own groups.
// - Operations of modules that are still to come (the account record, the feature modules of
//   the fall-back chain, the media session, the community directory, uploads) are reached
//   through `FrameHooks`: each defaults to doing nothing (or "not handled"), and the module
//   that lands sets its hook. The order of the fall-back chain is fixed by `Fallback`.
// - Rooms, events and the account object are kept as the server sent them (JSON values) until
//   their modules bring typed records.
#pragma once

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/gateway.hpp"
#include "zuna-core/src/identity.hpp"
#include "zuna-core/src/records/community.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/notices.hpp"
#include "zuna-core/src/store_event.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
class Store;
}

namespace zuna::store {

// The fall-back chain, in the order its handlers are offered an unmatched frame.
enum class Fallback : uint8_t {
  unread_summary,
  community,
  members_page,
  feed,
  profile,
  pet,
  directory,
  wall,
  event,
  project,
  live,
  ad,
  purchase,
  chat,  // last; its answer is not looked at
  count_
};
inline constexpr size_t kFallbackCount = static_cast<size_t>(Fallback::count_);

using FrameHandler = std::function<bool(Store&, std::string_view type, const boost::json::value&)>;

struct FrameHooks {
  std::array<FrameHandler, kFallbackCount> fallback{};
  std::function<void(Store&, std::string_view type, const boost::json::value&)> on_app_frame;
  std::function<void(Store&, const boost::json::value&)> on_account_limits;
  std::function<void(Store&, const boost::json::value&)> on_ai_flag;
  std::function<void(Store&)> open_after_join;
  std::function<void(Store&)> on_focus_frame;
  std::function<void(Store&)> note_verify_prompt;
  std::function<void(Store&, std::string version, std::string address)> on_update_notice;
  std::function<void(Store&)> ask_pending_invite;
  std::function<void(Store&, std::string_view code)> open_invite_code;
  std::function<void(Store&)> apply_community_directory;
  std::function<void(Store&)> after_snapshot;  // feed, pet, code activity, focus community
  // Media session.
  std::function<void(Store&, std::string_view url, std::string_view token)> connect_sfu;
  std::function<void(Store&, const boost::json::value& servers)> set_ice_servers;
  std::function<void(Store&, std::string_view from, std::string_view room,
                     const boost::json::value& data)>
      forward_rtc_signal;
  // Whether the media session may use direct (peer-to-peer) calls; set before connect_sfu.
  std::function<void(Store&, bool allowed)> set_direct_calls;
  std::function<void(Store&, std::string_view frame_type, const boost::json::value&)> on_voice_map;
  // Uploads: (job, id, put, url, headers) and (target, local id, reason).
  std::function<void(Store&, const boost::json::value& job, std::string_view id,
                     std::string_view put, std::string_view url, const boost::json::value& headers)>
      apply_profile_upload;
  std::function<void(Store&, const boost::json::value& job, std::string_view reason)>
      on_upload_result;
  std::function<void(Store&, const boost::json::value& frame)> on_community_removed;
};

// Shared by the store and every identity write job (see frames_identity.cpp).
struct IdentityWrites {
  std::mutex mu;
  uint64_t written = 0;
};

struct NotificationRecord {
  std::string title;
  std::string body;
  NoticeAction action;
  std::optional<std::string> channel;  // gives the join button
};

struct FriendEntry {
  std::string id;
  std::string state;
  std::optional<records::FriendUser> user;
};

struct AuthorCard {
  std::string name;
  std::optional<std::string> photo;
};

struct UnreadSummary {
  uint32_t count = 0;
  uint32_t attention = 0;
  uint32_t pings = 0;
};

struct NewMessagesMarker {
  std::string channel;
  int64_t since = 0;
  bool operator==(const NewMessagesMarker&) const = default;
};

struct FrameState {
  FrameHooks hooks;

  // Connection and hello.
  std::optional<GatewayLink> gateway_link;
  std::optional<uint64_t> hello_sent_at;
  bool server_clock_synced = false;
  std::optional<Instant> last_refusal_notice;
  bool was_ready = false;
  std::optional<Instant> offline_since;
  bool reconnect_banner = false;
  // A first-run identity whose file write failed: saved again at this instant.
  std::optional<Instant> identity_retry_at;
  // The identity's secret could not be read from the secret store: no hello goes out and no
  // secret is made until a later read (at `identity_read_at`) answers.
  bool identity_unavailable = false;
  std::optional<Instant> identity_read_at;
  bool identity_read_running = false;
  // A hello was held back for the secret; it goes out when the read answers.
  bool hello_withheld = false;
  // Identity writes are numbered; a job writes only when no newer one already has.
  uint64_t identity_generation = 0;
  std::shared_ptr<IdentityWrites> identity_writes = std::make_shared<IdentityWrites>();
  bool pending_import = false;

  // Account.
  std::optional<boost::json::value> last_account;
  std::vector<FriendEntry> friends;
  std::unordered_set<std::string> friends_set;
  std::vector<std::string> blocked;
  std::unordered_set<std::string> blocked_set;
  boost::json::array mod_notices;
  std::optional<std::pair<uint32_t, uint32_t>> referral;
  std::optional<std::pair<std::string, std::string>> announced_version;
  std::unordered_set<std::string> suppressed;

  // People and rooms.
  std::map<std::string, records::LiveUser> presence;
  std::unordered_map<std::string, AuthorCard> authors;
  std::unordered_map<std::string, records::LiveUser> known_users;
  std::map<std::string, std::map<std::string, records::VoiceFlags>> voice;
  std::map<std::string, uint64_t> voice_counts;
  std::map<std::string, boost::json::value> rooms;
  std::unordered_map<std::string, bool> speaking;
  uint64_t online = 0;
  std::map<std::string, uint64_t> community_online;
  std::optional<std::pair<std::string, Instant>> room_switch;
  std::unordered_map<std::string, Instant> room_left_at;
  std::unordered_map<std::string, Instant> room_alert_at;
  std::unordered_map<std::string, Instant> room_called_at;


  // Communities.
  std::vector<records::RelayCommunity> communities;
  std::vector<records::RelayCommunity> directory;
  std::string directory_q;
  std::optional<std::string> directory_topic;
  std::optional<std::string> directory_country;
  bool directory_loaded = false;
  std::set<std::string> join_requests;
  bool join_failed = false;
  std::optional<std::string> join_error;
  bool join_from_link = false;
  bool creating = false;
  std::optional<std::string> create_error;
  std::optional<std::string> cover_waiting;
  std::optional<std::pair<std::string, bool>> open_after_join;
  bool ads_present = false;
  bool ads_on_sale = false;

  // Chat.
  std::unordered_map<std::string, std::unordered_map<std::string, Instant>> typing;
  std::unordered_map<std::string, uint32_t> pings;
  std::set<std::string> more;
  std::unordered_map<std::string, UnreadSummary> unread_summary;
  uint32_t summary_cap = 100;
  std::optional<NewMessagesMarker> marker;
  std::vector<NotificationRecord> notifications;
  std::unordered_set<std::string> history_loaded;
  std::unordered_map<std::string, Instant> history_inflight;  // older pages
  std::unordered_set<std::string> history_start_reached;
  std::unordered_set<std::string> no_history;  // channels that keep no history
  bool prefetch_done = false;
  // Read marks waiting to be reported, and the last report.
  std::map<std::string, int64_t> read_outbox;
  std::optional<Instant> last_read_flush;

  // Uploads: by key while the file is hashed, then while the server decides (with the time
  // announced). A job is an object with at least `target`.
  std::map<std::string, boost::json::value> hash_waiting;
  std::map<std::string, std::pair<boost::json::value, Instant>> uploads_awaiting;
  // Upload progress of a chat message, by channel and message id.
  std::map<std::pair<std::string, std::string>, float> upload_progress;

  // Speaking report and media status.
  std::optional<bool> last_speaking_sent;
  std::optional<Instant> last_speaking_at;
  std::optional<audio::MediaSnapshot> media_copy;
};

// The timer step (every timed rule, in a fixed order) and the earliest instant it has work.
bool run_tick(Store& s);
std::optional<Instant> tick_deadline(const Store& s, Instant now);
// {t:"speaking", on} when the local state changed, the gateway is ready and 300 ms have passed.
void send_speaking(Store& s, Instant now);
// Brings the local identity's photo in line with my presence card (adopts a valid server photo,
// pushes a valid local one the server lacks). The hook replaces it when set.
void sync_local_profile(Store& s);

// "dm:" / "call:" followed by the two ids in byte order joined by "|".
std::string pair_id(std::string_view prefix, std::string_view a, std::string_view b);
// The other user of a "dm:" id that names me; none otherwise.
std::optional<std::string> dm_peer(std::string_view channel, std::string_view me);
// The community part of a channel id (before the first "/", else the whole id).
std::string_view community_of(std::string_view channel);

}  // namespace zuna::store
