// The client's whole state in one value, owned by Core and touched only on the UI thread.
// Background work never sees the Store: it gets clones of the event sender and of the shared
// handles it needs, and reports back as StoreEvent values.
//
// Decisions:
// - Store::create returns the store behind a unique_ptr (it is never copied or moved once
//   built; tasks and engine callbacks hold no pointer into it) beside the receiver of its
//   event channel.
// - Construction reads time and randomness only through the injected Clock and Random, and the
//   engine is built from injected EngineOptions, so every timing rule runs under a fake clock.
// - The vault is created before the identity is read (the identity's secret lives in it);
//   otherwise construction follows the documented order.
// - The data directory is created private (0700), not world-readable: it holds the identity
//   and the account's bridge data.
// - Every timed rule keeps its deadline as an absolute instant in the store; next_deadline()
//   is the earliest of them, and tick() serves exactly those that are due.
// - Field groups that later modules fill are present with their defaults; groups whose types
//   come with modules still being built are marked "slot" below.
// - The gateway link is held as a GatewayPort (store::LinkPort wraps the running connection's
//   GatewayLink), so the send rules can be exercised with a recording port.
// - Interface sounds go through the trigger to a player handed in at construction; until the
//   sounds module hands in its synthesized player, accepted sounds are dropped.
#pragma once

#include <boost/json/value.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zuna-base/src/clock.hpp"
#include "zuna-base/src/runtime.hpp"
#include "zuna-core/src/identity.hpp"
#include "zuna-core/src/lobby/lobby.hpp"
#include "zuna-core/src/radio.hpp"
#include "zuna-core/src/prefs.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx_focus.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/comunidade_frames.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/apps/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/frames_state.hpp"
#include "zuna-core/src/store/gateway_port.hpp"
#include "zuna-core/src/store/hooks.hpp"
#include "zuna-core/src/store/uploads.hpp"
#include "zuna-core/src/store/user_card.hpp"
#include "zuna-core/src/store/voz.hpp"
#include "zuna-core/src/store/json_util.hpp"
#include "zuna-core/src/store/mural.hpp"
#include "zuna-core/src/store/notices.hpp"
#include "zuna-core/src/store/eventos.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/pet_home.hpp"
#include "zuna-core/src/store/projetos.hpp"
#include "zuna-core/src/store/prefs_save.hpp"
#include "zuna-core/src/store/purchases.hpp"
#include "zuna-core/src/store/send_path.hpp"
#include "zuna-core/src/store/sfx_trigger.hpp"
#include "zuna-core/src/store/social_hooks.hpp"
#include "zuna-core/src/store/social_state.hpp"
#include "zuna-core/src/store_event.hpp"
#include "zuna-core/src/tavro.hpp"
#include "zuna-core/src/tavro_api.hpp"
#include "zuna-media/src/audio/media_engine.hpp"

namespace zuna {

class Vault;

// 0 while a connection is being set up (also at start), 1 after "welcome", 2 after a close.
enum class GatewayState : uint8_t { connecting = 0, ready = 1, offline = 2 };

namespace place {
struct Home {
  bool operator==(const Home&) const = default;
};
struct Channel {
  std::string community;
  std::string channel;
  bool operator==(const Channel&) const = default;
};
struct Dm {
  std::optional<std::string> peer;  // none: the direct-message page
  bool operator==(const Dm&) const = default;
};
struct Explore {
  bool operator==(const Explore&) const = default;
};
struct Rankings {
  bool operator==(const Rankings&) const = default;
};
}  // namespace place
using Place = std::variant<place::Home, place::Channel, place::Dm, place::Explore, place::Rankings>;

inline constexpr std::string_view kDefaultCommunity = "tavro";
inline constexpr std::string_view kDefaultChannel = "tavro/pt-chat";

struct DesktopRequest {
  uint8_t kind = 0;  // 0 community opened, 1 unread total, 2 call or reminder, 3 purchase
  std::string payload;
  bool operator==(const DesktopRequest&) const = default;
};

struct RecentReaction {
  std::string channel;  // the voice room it was sent in; empty outside one
  std::string emoji;
  std::optional<std::string> label;
  Instant at{};
  uint64_t seq = 0;
  std::string sender;
  std::optional<std::string> target;  // none: a reaction to the whole room
};
inline constexpr size_t kMaxRecentReactions = 15;

struct VersionNotice {
  std::string version;
  std::string address;
  bool operator==(const VersionNotice&) const = default;
};


// The invite preview the overlay shows: a code and, once fetched, its page title.
struct InvitePreview {
  std::string code;
  std::optional<std::string> title;
  bool operator==(const InvitePreview&) const = default;
};

struct PurchaseReturn {
  std::string kind;
  std::string reference;
  Instant at{};
};

// What the purchase handlers keep that the store modules read.
struct PurchasesState {
  bool on = false;
  std::set<std::string> locked_rooms;
  std::optional<PurchaseReturn> pending_return;
};

// One entry of the room-key table.
struct QuickReaction {
  std::string_view id;
  std::string_view art;
  bool operator==(const QuickReaction&) const = default;
};

// The engine's mix volumes as the preferences give them, clamped to 0..1.
struct MixSettings {
  float music = 0;
  float ambient = 0;
  bool duck = false;
  bool operator==(const MixSettings&) const = default;
};
MixSettings mix_settings_of(const Prefs& prefs);
// 0..1; below 0 or not a number gives 0.
float clamp_unit(float v);

struct StoreOptions {
  std::shared_ptr<Clock> clock;    // default: the process clock
  std::shared_ptr<Random> random;  // default: the OS-seeded source
  audio::EngineOptions engine;     // passed to MediaEngine::create
  std::shared_ptr<Vault> vault;    // default: Vault::from_env()
  // Whether the desktop session prefers English; default: the system locale rule.
  std::function<bool()> system_prefers_english;
  // Plays an accepted interface sound. Default: sfx::play on the store's engine.
  store::SfxTrigger::Player sfx_player;
  // Start the lobby-music task and the event-sound preload (the program does; unit tests
  // stay without tasks, and then the radio downloads nothing).
  bool sound_tasks = false;
  // How often the activity heartbeat is asked for (the first at once).
  std::chrono::nanoseconds activity_period = std::chrono::seconds(60);
};

class Store {
 public:
  static std::pair<std::unique_ptr<Store>, StoreEventReceiver> create(
      std::shared_ptr<Runtime> runtime, StoreOptions options = {});

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // Writes a marked preference change synchronously.
  ~Store();

  // --- store-wide operations ---
  // A change of `key`'s conversation: every change moves `revs`; all but the plain appends
  // (`bump_rev_appended`) move `edit_revs` too, so a view can tell "only new messages at the end"
  // apart without comparing every earlier one.
  uint64_t bump_rev(std::string_view key);
  // Only messages pushed at the end of `key`'s list since the last bump, nothing else of it changed.
  uint64_t bump_rev_appended(std::string_view key);
  // An earlier message changed without a redraw of its own (a progress step too small to show):
  // the next redraw must not take it for an append.
  void note_edit(std::string_view key);
  void log_reaction(std::string_view sender, std::string_view emoji, std::optional<std::string> label,
                    std::optional<std::string> target = std::nullopt);
  void set_language(bool english);

  // --- send path ---
  void send_value(const boost::json::value& message);
  void send_message(std::string_view channel, std::string_view text,
                    std::optional<std::string> reply_to);
  void record_pending_send(std::string_view channel, std::string id, boost::json::value message);
  // The throttled sender every history request goes through.
  void queue_pending_send(const boost::json::value& request);
  void flush_outbox();
  // Sets a message's failed mark and bumps its channel; false when there is no such message.
  bool set_message_failed(std::string_view channel, std::string_view id, bool failed);

  // --- what the frame handlers call ---
  // The connection closed: state 2, the outbox emptied.
  void on_gateway_closed();
  // A new connection opened: state 0.
  void on_gateway_opened();
  // "msg:failed" {id, retryAfter}.
  void on_message_refused(std::string_view id, const boost::json::value* retry_after);
  // The server's copy of a chat message; true when it settled a pending entry.
  bool settle_pending(std::string_view id, std::string_view channel, std::string_view author);
  // "history": the throttle restarts and the next queued request goes out.
  void on_history_page();

  // --- preferences ---
  // Every preference setter calls this after changing `prefs`.
  void mark_prefs_changed();
  void flush_prefs(bool synchronous);

  // --- timers ---
  // The earliest instant at which tick() has work; none when nothing is timed. Pure.
  std::optional<Instant> next_deadline(Instant now) const;
  // Serves every due deadline; true when views must redraw.
  bool tick();

  // --- feedback ---
  // Asks the sound trigger for an interface sound; true when it was played.
  bool play_sfx(uint8_t kind);
  // Queues a notice (title and body already in the store's language); returns its id.
  uint64_t push_toast(std::string title, std::string body,
                      std::optional<store::NoticeAction> action = std::nullopt,
                      uint8_t duration_class = 0);
  void dismiss_notice(uint64_t id);
  void notice_hover(uint64_t id, bool entered);

  // --- gateway link ---
  void set_link(std::shared_ptr<store::GatewayPort> link) { link_ = std::move(link); }
  const std::shared_ptr<store::GatewayPort>& link() const { return link_; }

  // --- gateway frames (store_events.cpp, store/frames_*.cpp) ---
  // Applies one event of the channel; true when views must render again.
  bool handle_event(StoreEvent event);
  void handle_frame(boost::json::value frame);
  // Starts the gateway task, or asks the running one for a fresh connection.
  void connect();
  void send_hello();
  void setup_account(std::string_view name, std::optional<std::string> photo,
                     std::optional<std::string> building);
  void apply_snapshot(const boost::json::value& frame);
  void apply_history(const boost::json::value& frame);
  void on_call_frame(const boost::json::value& frame);
  void on_session_refused(std::string_view reason, bool has_wait, uint64_t wait_s);
  void refresh_channel_unread(std::string_view channel);
  void remember_authors(const std::vector<records::Msg>& list);
  void queue_notification(std::string title, std::string_view text, store::NoticeAction action);
  void mark_read(std::string_view channel, int64_t at);
  // The conversation shown, as a chat id; none for pages without one.
  std::optional<std::string> current_chat_id() const;
  std::string my_id() const { return me ? me->id : std::string(); }

  // --- live room (store/aovivo.cpp) ---
  // True for every live-room frame type, also when its content is ignored.
  bool on_live_frame(std::string_view type, const boost::json::value& frame);
  // True when the poll was sent.
  bool create_poll(std::string_view question, const std::vector<std::string>& options);
  void vote_poll(std::string_view poll_id, uint64_t option);
  void close_poll(std::string_view poll_id);
  void room_key_action(std::string_view key);
  void show_room_effect(std::string_view user, const store::QuickReaction& reaction,
                        std::optional<std::string> source);
  // The room-state step: room mix and the focus session's end; after every handled frame and
  // on every timer step.
  void on_focus_frame();
  const store::LivePoll* room_poll(std::string_view room) const;
  int64_t server_now_ms() const;

  // --- upload failures (store/upload_failures.cpp) ---
  // The one end of a failed upload, routed by its target tag.
  void on_upload_failed(std::string_view target, std::string_view upload_id,
                        std::string_view code);

  // --- wall (store/mural.cpp) ---
  // True for every wall frame type, also when its content is ignored.
  bool on_wall_frame(std::string_view type, const boost::json::value& frame);
  void list_posts(std::string_view wall, std::string_view topic, bool material);
  void load_older_posts(std::string_view wall);
  void pin_post(std::string_view wall, std::string_view post, bool on);
  void delete_post(std::string_view wall, std::string_view post);
  void update_feed_settings(std::string_view wall, const boost::json::value& patch);
  void create_post(std::string_view wall, std::string_view title, std::string_view text,
                   std::string_view topic, bool material,
                   const std::vector<std::filesystem::path>& files);
  void notify_post_upload_failed(std::string_view code);
  // The outcome of an attachment upload ("@post:" tag): a file id, or none when it failed.
  // An upload that is not the one started for that slot of the held publication is ignored.
  void apply_post_upload(std::string_view target, std::string_view upload_id,
                         std::optional<std::string> file_id);
  void create_comment(std::string_view wall, std::string_view post, std::string_view text);
  void list_comments(std::string_view wall, std::string_view post);
  void load_older_comments(std::string_view wall, std::string_view post);
  void delete_comment(std::string_view wall, std::string_view post, std::string_view comment);

  // --- conversation focus, history, invites and lookups (store/chatx_*.cpp) ---
  void sync_conversation_focus();
  void load_history(std::string_view channel);
  void open_invite_link(std::string_view text);
  // The channel's shown name: a built-in official channel's name in the language, else its own.
  static std::string channel_name(const store::Channel& channel, bool english);
  store::FeedSettings feed_settings_of(std::string_view wall) const;
  // --- communities (store/comunidade.cpp) ---
  void apply_community_directory();
  void search_directory();
  void join_community(std::string_view id);
  void join_invite(std::string_view text);
  void join_invite_link();
  void ask_pending_invite();
  void leave_community(std::string_view id);
  // `image`: a local picture to upload as the cover once the server created the community.
  void create_community(std::string_view name, std::string_view tagline, std::string_view photo,
                        bool is_public, std::optional<std::string> image);
  void delete_community(std::string_view id);
  void accept_rules(std::string_view id);
  void enter_community(std::string_view id);
  void open_after_join();
  void mark_community_read(std::string_view id);
  void on_community_member(const boost::json::value& frame);
  const store::Community* community(std::string_view id) const;
  bool is_room_locked(std::string_view channel) const;
  std::vector<std::pair<std::string, records::VoiceFlags>> room_participants(
      std::string_view channel) const;
  // Administration messages.
  void ban_member(std::string_view id, std::string_view user);
  void kick_member(std::string_view id, std::string_view user);
  void unban_member(std::string_view id, std::string_view user);
  void list_bans(std::string_view id);
  void create_role(std::string_view id, std::string_view name, std::string_view color);
  void delete_role(std::string_view id, std::string_view role);
  void update_role(std::string_view id, std::string_view role, const boost::json::value& patch);
  void delete_emoji(std::string_view id, std::string_view emoji);
  void rename_emoji(std::string_view id, std::string_view emoji, std::string_view name);
  void list_invites(std::string_view id);
  void create_invite(std::string_view id, int64_t expires, int64_t max_uses);
  void revoke_invite(std::string_view id, std::string_view code);
  void list_members(std::string_view id, std::string_view q);
  void list_members_page(std::string_view id, std::string_view q);
  void delete_channel(std::string_view id, std::string_view channel);
  void update_channel(std::string_view id, std::string_view channel, const boost::json::value& patch);
  void update_category(std::string_view id, std::string_view category, std::string_view emoji);
  void update_community(std::string_view id, const boost::json::value& patch);
  void set_community_framing(std::string_view id, bool icon, json::Framing framing, bool send);

  // --- community frames and moderation (store/comunidade_frames.cpp) ---
  // True when the frame was one of the community module's types.
  bool on_community_frame(std::string_view type, const boost::json::value& frame);
  void on_community_removed(const boost::json::value& frame);
  // Either value may be missing or of another type; then that set stays as it was.
  void apply_official_counts(const boost::json::value& list, const boost::json::value& counts);
  // Asks again for a loaded member list, with its last query.
  void apply_member_change(std::string_view id);
  // False when offline: nothing sent, the needs-a-connection notice instead.
  bool leave_community_with_notice(std::string_view id);
  void ack_notice(std::string_view id);

  // --- community, project and ad uploads (store/comunidade_uploads.cpp) ---
  // One community upload at a time: a pick while one runs is dropped without a notice.
  void upload_community_image(std::string_view id, std::string_view kind, const std::string& path);
  void upload_community_emoji(std::string_view id, std::string_view name, const std::string& path);
  // Each frees its family's slot, plays the failure sound and shows the family's notice.
  void notify_community_upload_failed(std::string_view code);
  void notify_project_upload_failed(std::string_view code);
  void notify_ad_upload_failed(std::string_view code);

  // --- rankings (ranking/replies.cpp) ---
  void on_ranking_reply(ranking::RankingKind kind, const boost::json::value& body, uint16_t status);
  // Read-only lookups of the stats page and the social page (ranking/lookups.cpp).
  std::vector<ranking::Board> ranking_boards(bool english) const;
  std::optional<ranking::Board> current_ranking_board(bool english) const;
  const std::vector<ranking::Entry>* current_ranking_result() const;
  std::optional<std::string> ranking_user_text(std::string_view user) const;
  // The name the rankings replies gave for the person, when one arrived.
  std::optional<std::string> ranking_name_of(std::string_view user) const;
  const ranking::ProfileSlot* ranking_user_card(std::string_view user) const;

  // --- community management (store/comunidade_ops.cpp) ---
  // Each returns whether its message was sent (the gateway ready and a link present).
  bool send_if_ready(const boost::json::value& message);
  bool create_category(std::string_view id, std::string_view name);
  bool rename_category(std::string_view id, std::string_view category, std::string_view name);
  bool delete_category(std::string_view id, std::string_view category);
  // Reorders the relayed community at once; a community not known is left alone (false).
  bool save_channel_layout(std::string_view id, const std::vector<store::LayoutEntry>& layout);
  // The role, time-out and transfer refresh the member list whether or not they were sent.
  bool set_member_role(std::string_view id, std::string_view user, std::string_view role);
  bool set_member_roles(std::string_view id, std::string_view user, const std::vector<std::string>& roles);
  bool timeout_member(std::string_view id, std::string_view user, int64_t minutes);
  bool transfer_community(std::string_view id, std::string_view user);
  // 0 "all", 1 "mentions", 2 "none"; the community's chats are counted again.
  void set_community_notify(std::string_view id, uint8_t level);

  // --- pet (store/pet_home.cpp) ---
  // Signed in with the account record loaded: the pet messages need it.
  bool pet_signed_in() const;
  // Own home when none, empty or my id.
  void get_pet(std::optional<std::string_view> owner);
  // At most once per 90 s, while signed in, ready and the window is active.
  void mark_pet_seen();
  void greet_pet();
  void care_pet(std::string_view home);
  void feed_pet();
  void rescue_pet();
  void pet_vacation(uint64_t days);
  void set_pet_badge(bool on);
  // True for the pet frames and every other "pet:" type.
  bool on_pet_frame(std::string_view type, const boost::json::value& frame);

  // --- events (store/eventos.cpp) ---
  // True for the six event frame types.
  bool on_event_frame(std::string_view type, const boost::json::value& frame);
  // Each reminder (event id, kind) is shown once per run.
  void on_event_reminder(const boost::json::value& reminder);
  // The snapshot's list replaces every known event; a list of another type keeps them.
  void apply_events(const boost::json::value& list);
  void list_events(std::string_view community);
  // The going count changes at once; the server's echo corrects it.
  void event_rsvp(std::string_view community, std::string_view eid, bool going);
  void cancel_event(std::string_view community, std::string_view eid);
  void create_event(std::string_view community, const boost::json::value& event);
  void update_event(std::string_view community, std::string_view eid, const boost::json::value& patch);
  void feature_event(std::string_view community, std::optional<std::string_view> eid);
  // Opens the event's room, or joins its community and enters once it arrives (within 15 s).
  void enter_event_room(std::string_view community, std::string_view eid);
  // True when the waiting room entry was completed; a stale one is dropped.
  bool try_pending_room_entry();
  // True when the events clock changed (the event views render again).
  bool step_events_clock();
  std::optional<Instant> events_deadline() const;

  // --- projects (store/projetos.cpp) ---
  // True for the project frame types.
  bool on_project_frame(std::string_view type, const boost::json::value& frame);
  // Owner and members into the people directory.
  void remember_project_people(const store::Project& project);
  // Out of the records, the summaries, every list and every ranking.
  void forget_project(std::string_view id);
  void get_project(std::string_view id);
  void list_my_projects();
  void list_owner_projects(std::string_view user);
  // The list first, then the ranking.
  void list_community_projects(std::string_view community);
  // Name and description go trimmed; a community makes the project show its call to action.
  void create_project(std::string_view name, std::string_view description, std::string_view cover,
                      std::optional<std::string_view> community, std::string_view visibility);
  void update_project(std::string_view id, const boost::json::value& patch);
  void delete_project(std::string_view id);
  void leave_project(std::string_view id);
  // Toggles my reaction at once; the server's count follows.
  void react_project(std::string_view id);
  void set_project_member(std::string_view id, std::string_view user, std::string_view role);
  void open_project_file(std::string_view id, std::string_view file, bool open);
  void remove_project_file(std::string_view id, std::string_view file);
  // One project upload at a time: a pick while one runs is dropped without a notice. Kind
  // "file" goes up unchanged under its own name; other kinds are pictures of 8 MiB at most.
  void upload_project_image(std::string_view project, std::string_view kind, const std::string& path);

  // --- voice session (store/voz.cpp) ---
  void join_voice(std::string_view room);
  void accept_call();
  boost::json::value voice_state_message(bool sfu) const;
  // Sent whenever a link exists, ready or not (right after the hello).
  void send_voice_state(bool sfu);
  // The media session asked for a new forwarding unit.
  void resend_voice_state();
  void toggle_mute();
  void toggle_deafen();
  void toggle_camera();
  void start_screen_share(std::string_view source, bool flag);
  void stop_screen_share();
  void stop_local_video();
  void leave_voice(bool quiet);
  void end_voice_for_account();
  void react_voice(std::string_view emoji);
  void watch_stream(std::string_view user, bool on);
  void set_voice_input(std::optional<std::string> device);
  void set_voice_output(std::optional<std::string> device);
  void send_speaking();
  void play_soundboard(std::string_view name);
  std::pair<bool, std::optional<int64_t>> timeout_until(std::string_view community) const;
  uint8_t account_restriction() const;
  std::string effective_screen_preset() const;
  bool in_voice() const { return voice_session.has_value(); }
  std::optional<std::string> voice_room() const {
    return voice_session ? std::optional<std::string>(voice_session->channel) : std::nullopt;
  }
  bool sharing_screen() const { return voice_session && voice_session->screen; }

  // --- room activities (store/voz_room.cpp) ---
  void set_radio(std::optional<std::string> track);
  void set_ambient(const std::map<std::string, float>& levels);
  void set_focus(bool start, uint32_t minutes);
  std::optional<std::string> room_status_text(std::string_view channel) const;

  // --- direct calls and room call-ins (store/voz_calls.cpp) ---
  void call_user(std::string_view user, bool video);
  void hang_up();
  void decline_call();
  void finish_call(std::optional<std::string> notice);
  void room_call(std::string_view channel);
  bool room_call_recent(std::string_view channel) const;
  std::vector<std::string> callable_members(std::string_view channel) const;
  std::optional<std::pair<std::string, std::string>> voice_room_label(
      std::string_view channel) const;

  // --- uploads (store/uploads.cpp) ---
  void upload_avatar(const std::string& path);
  void send_file_message(std::string_view channel, const std::string& path, std::string_view text,
                         std::optional<std::string> reply_to);
  void retry_message(std::string_view channel, std::string_view id);
  // Hashes the file and asks the server for a slot under `ref`.
  void start_upload(std::string ref, const store::PendingUpload& record);
  void begin_upload_transfer(const store::PendingUpload& record, std::string_view media_id,
                             std::string_view put, std::string_view url,
                             std::vector<std::pair<std::string, std::string>> headers);
  void apply_upload_result(std::string_view tag, std::string_view id,
                           const std::optional<std::string>& error);
  // The user ids a message text mentions: the one lookup text and file messages share.
  std::vector<std::string> mentions_in(std::string_view chat, std::string_view text) const;
  // A failure with a reason code ("offline", "invalid", "too-big", "upload").
  void upload_failed(std::string_view tag, std::string_view id, std::string_view reason);
  // Cancels a running transfer of the item and forgets it.
  void cancel_transfer(std::string_view id);

  // --- invite preview title (store/invite_title.cpp) ---
  // Starts the title fetch for `code` when the gateway address gives a web origin.
  void fetch_invite_title(std::string code);

  // --- profile (store/perfil.cpp) ---
  void apply_profile_frames(bool banner, json::Framing framing, bool send);
  void load_identity();
  void save_profile(std::string_view bio, std::optional<std::string> banner);

  // --- chat actions and window focus (store/chatx.cpp) ---
  void open_chat(Place next);
  std::string dm_channel_id(std::string_view peer) const;
  bool can_dm(std::string_view peer) const;
  void request_history(std::string_view channel);
  void resend_pending(std::string_view chat, std::string_view id);
  void delete_message(std::string_view chat, std::string_view id);
  // Toggles my reaction with `emoji` on a message as a local echo and sends "react".
  void react(std::string_view chat, std::string_view id, std::string_view emoji);
  void set_window_focus(bool focused);
  bool mentions_me(std::string_view text) const;
  bool direct_calls_allowed() const;

  // --- read marks (store/chatx.cpp) ---
  // Marks the open conversation read up to its newest confirmed message.
  void mark_current_read();
  void clear_current_unread();
  std::vector<store::RecentConversation> recent_conversations() const;

  // --- chat and account frames (store/chatx_frames.cpp) ---
  // The last link of the frame chain; true for the types it handles.
  bool on_chat_frame(std::string_view type, const boost::json::value& frame);
  void stop_camera_and_screen(bool camera, bool screen);
  void bump_all_channels();

  // --- channel and home messages (store/chatx_builders.cpp) ---
  // A text channel is always sent with limit 0.
  void create_channel(std::string_view community, std::string_view name, bool voice, uint32_t limit);
  // `name` goes only when not blank (trimmed), `limit` only when given.
  void save_channel_settings(std::string_view community, std::string_view channel,
                             std::optional<std::string_view> name, std::optional<uint32_t> limit);
  // Offline this only clears the home-watch flag; "off" is sent only while watching.
  void watch_home(bool on);
  // Only when signed in with the account loaded.
  void get_feed();

  // --- social stores part 2: feed, profile cards, room and feed messages, lookups ---
  // (store/feed.cpp) The six home, feed, statistics and ranking frames; true for those.
  bool on_feed_frame(std::string_view type, const boost::json::value& frame);
  void learn_feed_authors();
  // The period is marked in flight only when the request went out; false when dropped.
  bool request_community_ranking(std::string_view period);
  void get_profile_stats(std::string_view id);
  // (store/perfil_cards.cpp) "profile:card"; true for that type only.
  bool on_profile_frame(std::string_view type, const boost::json::value& frame);
  void get_profile(std::string_view id);
  void send_profile_showcase(boost::json::value showcase);
  // Toggles a community's hidden flag on my card and sends the hidden list.
  void save_profile_communities(std::string_view community);
  void set_own_banner_frame(const json::Framing& framing);
  const store::ProfileCard* profile_of_cached(std::string_view id) const;
  // A user's handle: own from the account, others from the cached card, else the friends list.
  std::optional<std::string> user_profile_text(std::string_view id) const;
  // (store/chatx_builders.cpp)
  void set_channel_status(std::string_view status);
  void cheer_feed_item(std::string_view id, std::string_view emoji);
  void join_friend_room(std::string_view room);
  // Whether the idle flag changed.
  bool apply_idle_time(uint64_t secs);
  // (store/list_readers.cpp) Events of a community not yet ended, featured first, then by start.
  std::vector<store::EventInfo> community_upcoming_events(std::string_view community,
                                                          int64_t now_ms) const;

  // --- ads and sponsored items (store/anuncios.cpp) ---
  // True for the ten ad frame types.
  bool on_ad_frame(std::string_view type, const boost::json::value& frame);
  // Each sends only while ready (ad requests are never held) and returns whether it was sent.
  bool list_ads();
  // "ad:" + word ("submit", "pause", "resume", "end", "delete").
  bool get_ad(std::string_view id, std::string_view word);
  bool save_ad_campaign(std::optional<std::string_view> id, const boost::json::value& campaign);
  bool pay_ad(std::string_view id);
  bool refund_ad(std::string_view id);
  bool report_ad(std::string_view id);
  bool list_ad_targets(std::string_view kind, std::string_view q);
  bool click_ad(std::string_view token);
  // The directory's sponsored item (the first of "sponsored").
  void on_sponsored(const boost::json::value& frame);
  // A feed or wall page's item; only a first page carries one.
  void read_sponsored(std::string_view key, const boost::json::value& page);
  // One at a time, 2 MiB at most, always as JPEG.
  void upload_ad_image(const std::string& path);

  // --- profile cover upload (store/chatx_uploads.cpp) ---
  void upload_profile_cover(std::string_view key, const std::string& path);
  void notify_profile_upload_failed(std::string_view reason);

  // --- purchase and creator replies (store/purchases.cpp) ---
  // True for the purchase and creator reply types, also when their content is unusable.
  bool on_purchase_frame(std::string_view type, const boost::json::value& frame);

  // --- unread counters and mentions (store/unread.cpp) ---
  // "read", "unread:state" and "voice:peek"; true for those, also when unusable.
  bool on_unread_summary(std::string_view type, const boost::json::value& frame);
  void on_counts(const boost::json::value& frame);
  void apply_channel_counts(std::string_view channel);
  void clear_channel_counters(std::string_view channel);
  void mute_channel(std::string_view channel);
  bool message_mentions_me(std::string_view channel, const records::Msg& message) const;
  // The users an outgoing text mentions (at most 20), in the order found.
  std::vector<std::string> mention_ids(std::string_view channel, std::string_view text) const;

  // --- community voice presence (store/voice_presence.cpp) ---
  void peek_voice(std::string_view community);
  void on_voice_peek(const boost::json::value& frame);
  // The head counts of a "counts" or "voice" frame's `voice` object; none leaves them.
  void on_voice_map(const boost::json::value& frame);
  // Whether the users map knows the id (presence or a message's user record).
  bool knows_user(std::string_view id) const;

  // --- member rosters (store/roster.cpp) ---
  // Asks for the pages of rows first..last the roster lacks (page 0 until the first reply).
  void load_members_page(std::string_view community, uint64_t first, uint64_t last);
  bool on_members_page(std::string_view type, const boost::json::value& frame);
  void set_member_count(std::string_view community, uint64_t count);
  // The built-in official communities still to show on the explore page ("builders", then
  // "tavro"): those the server has not announced as mine.
  std::vector<store::Community> missing_official_communities() const;

  // --- join requests (store/join_requests.cpp) ---
  void request_to_join(std::string_view community);
  void cancel_join_request(std::string_view community);
  void load_join_requests(std::string_view community);
  // Drops the user's row at once, before the server confirms.
  void decide_join_request(std::string_view community, std::string_view user, bool approve);
  void set_join_requested(std::string_view community, bool requested);
  // My community's name, else the directory record's, else the fallback text, else empty.
  std::string community_name(std::string_view id, const boost::json::value& fallback) const;
  // The six join-request frames; true for those.
  bool on_join_request_frame(std::string_view type, const boost::json::value& frame);

  // --- directory lookups and the explore filter (store/directory.cpp) ---
  // An open request of the code editor bridge: "u" (a username), "project" or "community".
  void code_link_open(std::string_view kind, std::string_view target);
  // The join-request frames and "directory" replies that carry an `id`.
  bool on_directory_frame(std::string_view type, const boost::json::value& frame);
  // Each argument: none leaves it; a topic or country of none clears it.
  void set_explore_filter(std::optional<std::string_view> query,
                          std::optional<std::optional<std::string>> topic,
                          std::optional<std::optional<std::string>> country);

  // --- mini-apps (apps/*.cpp), the assistant (store/ai.cpp), code activity ---
  void on_app_frame(std::string_view type, const boost::json::value& frame);
  void join_app(std::string_view channel);
  void leave_app_session(std::string_view channel);
  void stop_app(std::string_view channel);
  void dismiss_app_prompt(std::string_view channel);
  void reopen_app(std::string_view channel);
  void open_app_page(std::string_view channel);
  void leave_app();
  void spawn_apps_request(apps::AppsRequest request, bool use_token, std::string_view method,
                          std::string path, std::optional<boost::json::value> body);
  void on_apps_reply(apps::AppsResult result);
  void load_app_directory(uint8_t tab);
  void search_apps(std::string query, bool more);
  void fetch_my_apps();
  void fetch_sites();
  void remove_from_directory(std::string_view app);
  void code_link_fetch_sites(std::string_view reference);
  void on_account_limits(const boost::json::value& account);
  void save_app_draft(std::string_view name, std::string_view description, std::string_view build,
                      uint32_t min_age, uint32_t max_participants);
  void submit_app(std::string_view app, std::string_view version);
  void upload_app_media(std::string_view app, std::string_view image, const std::filesystem::path& file);
  void update_app_media(std::string_view app, std::string_view image, const json::Framing& framing,
                        bool send);
  void delete_app_image(std::string_view app, std::string_view image);
  void save_highlights(const std::vector<std::string>& builds, const std::vector<std::string>& apps);
  void report_app(std::string_view app, std::string_view reason, std::string_view details);
  void start_app_in_room(std::string_view app, std::optional<std::string> version);
  void refresh_app_launch(std::string_view channel);
  bool ai_summarize(std::string_view chat, std::string_view text);
  void ai_reply(std::string_view chat, std::string_view question, bool summary, bool post);
  void ai_reply_in_channel(std::string_view request_id);
  void close_ai_card(std::string_view request_id);
  void on_ai_flag(const boost::json::value& communities);
  void mark_ai_seen(std::string_view current, std::optional<std::string_view> previous);
  void update_code_activity(std::optional<std::string_view> label, bool building, uint64_t ttl_secs);
  void set_code_activity();
  std::optional<Instant> code_activity_deadline() const;
  void code_share_seq(std::string title, std::string text, std::optional<std::string> url,
                      std::optional<std::string> image);
  void send_code_share(std::string_view chat, std::string_view text);
  void clear_code_share();

  // --- lookups for views (store/lookups.cpp) ---
  store::UserCard user(std::string_view id) const;
  bool is_online(std::string_view id) const;
  bool is_present(std::string_view id) const;
  uint64_t online_count(const store::Community& community) const;
  std::optional<std::string> dm_peer(std::string_view chat) const;
  std::string call_room_id(std::string_view peer) const;
  std::vector<std::string> typing_users(std::string_view chat) const;
  int64_t channel_lookup(std::string_view channel) const;
  uint64_t shell_summary(std::string_view community) const;
  std::optional<int64_t> member_count(const store::Community& community) const;
  std::optional<std::pair<const store::Community*, const store::Channel*>> find_channel(
      std::string_view channel) const;
  bool channel_unread(std::string_view chat) const;
  uint32_t unread_of(std::string_view chat) const;
  bool community_has_unread(std::string_view community) const;
  uint32_t community_unread(std::string_view community) const;
  // The community's chats with an unread, mention or ping count.
  std::set<std::string> counted_chats(std::string_view community) const;
  uint32_t total_unread() const;
  uint32_t total_community_unread() const;
  uint8_t notify_level(std::string_view community) const;
  // Whether a sender's messages are drawn blurred (store/readers.cpp).
  bool blur_strangers(std::string_view user) const;

  const Clock& clock() const { return *clock_; }
  const std::shared_ptr<Clock>& clock_handle() const { return clock_; }
  Random& random() { return *random_; }
  const std::shared_ptr<Runtime>& runtime() const { return runtime_; }
  const StoreEventSender& events() const { return events_; }
  const audio::MediaEngine& engine() const { return engine_; }

  // ===== state =====

  // Services and channels.
  std::string gateway_url;
  std::filesystem::path data_dir;
  std::shared_ptr<Vault> vault;
  tavro::Backend http;            // 20 s
  tavro_api::ApiContext http_alt;  // 30 s
  // The room radio with the server clock, and the lobby music switch (store/sounds.cpp).
  std::unique_ptr<radio::Radio> radio;
  std::unique_ptr<lobby::Lobby> lobby;

  // Identity, preferences and language.
  Prefs prefs;
  store::PrefsSaveState prefs_save;
  std::optional<Me> me;
  json::Framing my_photo_frame;
  std::optional<std::string> imported_name;
  // The earlier app's identity as the start-up scan found it: written by the scan job before its
  // ImportScanned event, read on this thread only once that event was handled.
  std::shared_ptr<std::optional<Me>> scanned_import = std::make_shared<std::optional<Me>>();
  bool import_scanned = false;
  // The identity to adopt from the earlier app: its bridge file, else what the start-up scan of
  // its Local Storage found (taken once). Reads no Local Storage file on this thread.
  std::optional<Me> take_imported_identity();
  std::optional<std::string> pending_invite;
  bool english = true;
  // The rankings feature (ranking/ranking.hpp).
  ranking::State ranking_state;
  // Account and sign-in (account/state.hpp), and what the account side needs of the store:
  // the backend clients, the shared token, the ticker and the browser requests.
  account::AccountState account;
  store::AccountIo account_io;

  // Connection.
  GatewayState gateway_state = GatewayState::connecting;

  // Conversation and chat.
  Place place = place::Channel{std::string(kDefaultCommunity), std::string(kDefaultChannel)};
  // The built-in official community "tavro" (a list of that one record).
  std::vector<store::Community> official;
  std::unordered_map<std::string, std::vector<records::Msg>> messages;
  std::unordered_map<std::string, int64_t> read_marks;
  std::unordered_map<std::string, uint32_t> unread;
  std::unordered_map<std::string, uint32_t> mentions;
  std::deque<DesktopRequest> desktop_requests;
  std::unordered_map<std::string, uint64_t> revs;
  std::unordered_map<std::string, uint64_t> edit_revs;
  store::PendingSends pending;
  store::HistoryOutbox outbox;

  // Feedback.
  store::Notices notices;
  store::SfxTrigger sfx;
  std::deque<RecentReaction> recent_reactions;
  uint64_t reaction_seq = 0;

  // Window, idle time and updates.
  bool window_focused = false;
  bool window_seen = false;
  uint64_t idle_secs = 0;
  bool updater_available = false;
  std::optional<VersionNotice> version_notice;
  // The user chose to restart into the ready update when the call ends.
  bool update_after_call = false;
  // The version of the staged update waiting for a restart.
  std::optional<std::string> ready_version;

  // Gateway frames.
  store::FrameState frames;
  // Voice session and the direct call.
  std::optional<store::VoiceSession> voice_session;
  bool video_start_pending = false;
  // The camera alone: a screen share starting does not dim the camera button.
  bool camera_starting = false;
  bool mic_test = false;
  std::set<std::string> screen_watchers;
  std::optional<Instant> join_check_at;
  std::optional<store::CallRecord> call;
  std::optional<Instant> ring_next_at;
  std::optional<Instant> ring_deadline;
  // Wall-clock ms of my last radio or focus change, taken back by its echo.
  std::optional<int64_t> room_change_sent_at;

  // Uploads, and the clock their stall watchdog reads.
  store::UploadState uploads;
  std::shared_ptr<gateway::WaitClock> wait_clock;

  // Calls into modules built elsewhere.
  store::StoreHooks hooks;

  // Communities: the built list (officials first), the official ids the server announced
  // (absent: all), membership and administration bookkeeping.
  std::vector<store::Community> communities;
  std::optional<std::set<std::string>> official_ids;
  bool pending_invite_asked = false;
  std::optional<std::string> pending_voice_room;
  std::optional<InvitePreview> invite_preview;
  std::map<std::string, std::string> member_queries;
  std::map<std::string, uint32_t> join_request_counts;
  std::map<std::string, uint64_t> community_voice_counts;
  // Community store (store/comunidade_frames.cpp): the officials' member counts, the member, ban
  // and invite lists with the member paging (a community has a member page once its list
  // arrived), the last invite created and the slow-mode deadlines by channel.
  std::map<std::string, uint64_t> official_counts;
  std::map<std::string, std::vector<store::CommunityMember>> community_members;
  // The next "community:members" is a further page, appended.
  bool members_append = false;
  std::map<std::string, uint64_t> members_next;
  std::map<std::string, uint64_t> members_total;
  std::map<std::string, std::vector<store::CommunityMember>> community_bans;
  std::map<std::string, std::vector<store::Invite>> community_invites;
  std::optional<store::LastInvite> last_invite;
  std::map<std::string, Instant> slow_mode_until;
  // Pet homes seen, the greeting with the own pet and what the pets page reads.
  std::map<std::string, store::PetHome> pet_homes;
  std::optional<store::PetGreeting> pet_greeting;
  uint64_t pet_greeting_count = 0;
  std::optional<std::pair<std::string, Instant>> pet_error;
  bool pet_rescue_pending = false;
  bool pet_prompt_shown = false;
  bool pet_prompt_hatch = false;
  int64_t pet_missed_shown = 0;
  std::optional<Instant> pet_hatched_at;
  std::optional<Instant> pet_seen_at;
  // Events store: the known events by id (every community loaded), the last created one, the
  // reminders shown this run, a room entry waiting for its community, and the events clock.
  std::unordered_map<std::string, store::EventInfo> known_events;
  std::optional<std::string> created_event;
  std::set<std::pair<std::string, std::string>> seen_reminders;
  std::optional<store::PendingRoomEntry> pending_room_entry;
  int64_t events_clock = 0;
  // The event texts views showed: noted through the const Store a view reads (UI thread only).
  mutable store::ShownEvents shown_events;
  // Projects store: full records, summary lists by key ("mine": my own), rankings by community,
  // loose summaries, ids reported gone, the last created project and the last failure.
  std::unordered_map<std::string, store::Project> projects;
  std::set<std::string> missing_projects;
  std::unordered_map<std::string, std::vector<store::ProjectSummary>> project_lists;
  std::unordered_map<std::string, std::vector<store::ProjectSummary>> project_rankings;
  std::optional<std::string> created_project;
  std::optional<std::pair<std::string, std::string>> project_failure;
  // The people directory: names of users met in member lists and as message authors.
  std::unordered_map<std::string, store::AuthorCard>& user_fallbacks = frames.authors;
  PurchasesState purchases;
  // Mini-apps, the assistant and code activity (apps/state.hpp).
  apps::AppsState apps;
  // The invite page fetches' client (6 s for the whole request); made on first use.
  std::shared_ptr<tavro::HttpClient> invite_http;

  // Live rooms, walls and the conversation focus, with their calls into other modules.
  store::Live live;
  store::Mural mural;
  store::ChatFocus chatx;
  // A text the composer of a channel takes back: (channel id, text).
  std::optional<std::pair<std::string, std::string>> draft_restore;
  store::SocialHooks social_hooks;
  // Users whose direct messages are closed to me, with the server's "friend" flag.
  std::map<std::string, bool> closed_dms;
  // Communities whose rooms refused me for lack of a subscription.
  std::set<std::string> subscription_required;
  store::CreatorDashboard creator_dashboard;
  store::VoicePresence voice_presence;
  std::map<std::string, store::MemberRoster> rosters;
  // The pending join requests of communities whose requests I handle, once loaded.
  std::map<std::string, std::vector<records::CommunityListRow>> join_request_lists;
  // What an open request waits for: a community id, or "@" and a username.
  std::optional<std::string> pending_link_target;
  // A page the shell opens on its next update.
  std::optional<store::ViewRequest> view_request;
  bool home_watch = false;
  // Social stores part 2: the home and feed block, profile cards, the idle flags.
  store::FeedState feed;
  std::map<std::string, store::ProfileCard> profile_cards;
  std::optional<Instant> profile_saved_at;
  bool is_idle = false;
  bool still_there_shown = false;
  // Ads: my campaigns (newest inserts first), reports, prices, the server's ad flags, the
  // destinations asked for, where a click leads, the last save, error and payment, and the
  // sponsored items of the directory and of feed pages.
  std::vector<store::AdCampaign> ad_campaigns;
  std::map<std::string, store::AdReport> ad_reports;
  std::map<std::string, store::AdPrice> ad_prices;
  bool ads_loaded = false;
  bool ads_serving = false;
  bool ads_self_serve = false;
  bool ads_staff = false;
  std::optional<std::pair<uint64_t, uint64_t>> ads_weekly;
  std::vector<records::AdTargetEvent> ad_targets;
  std::optional<store::AdGoTarget> ad_go;
  std::optional<std::string> ad_saved_id;
  std::optional<std::string> ad_error;
  std::optional<std::string> ad_paying;
  std::optional<store::SponsoredItem> sponsored;
  std::map<std::string, store::SponsoredItem> sponsored_by_key;

 private:
  void start_community_upload(std::string_view id, std::string_view kind, const std::string& path,
                              std::optional<std::string> emoji);
  Store(std::shared_ptr<Runtime> runtime, std::shared_ptr<Clock> clock,
        std::shared_ptr<Random> random, StoreEventSender events, audio::MediaEngine engine,
        store::SfxTrigger::Player sfx_player);

  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Random> random_;
  StoreEventSender events_;
  audio::MediaEngine engine_;
  std::shared_ptr<store::GatewayPort> link_;
};

namespace store {
inline constexpr size_t kReadMarksMax = 600;
inline constexpr size_t kReadMarksKept = 500;
// Moves a read mark forward (keeping the newest 500 marks once there are more than 600); false
// when the stored mark is already as new. Queues no read report.
bool raise_read_mark(Store& s, const std::string& channel, int64_t at);
// The identity's secret read on the blocking pool (when the file's answer needs the secret
// store); its answer comes back as StoreEvent::IdentityRead. Nothing when one is running.
void start_identity_read(Store& s);
// Applies the answer: the secret, or the unavailable state with a retry in 5 s. A hello held
// back for the secret goes out now.
bool on_identity_read(Store& s, StoreEvent::IdentityRead read);
// Writes the identity on the blocking pool, ordered by generation; with `old_id`, that id's
// secret-store entry goes once the new one holds the secret. `only_when_unreadable`: only
// when me.json cannot be read back.
void save_identity_later(Store& s, std::optional<std::string> old_id = std::nullopt,
                         bool only_when_unreadable = false);
// Writes the identity now (in the same order); true when me.json reads back as written.
bool save_identity(Store& s, const Me& me);
// Writes the snapshot unless a newer generation is already on disk.
void prefs_write_job(Prefs snapshot, uint64_t generation, std::filesystem::path data_dir,
                     std::shared_ptr<PrefsGeneration> last_written);
}  // namespace store

}  // namespace zuna
