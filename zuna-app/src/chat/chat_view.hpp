// The chat view of one open conversation (a community channel, a direct conversation or a
// voice room's chat): the message-list state that follows the Store with the smallest splice of
// the virtual list, and its render (header, list, day label, jump button, bursts, and the typing
// line and the composer below, views of their own).
//
// Thread contract: UI thread only. The Core observer, the scroll handler, the burst expiry
// tasks and every click hold weak handles and do nothing once the view is gone.
//
// Decisions:
// - `ChatView::create` is the view's constructor operation ("new" is a C++ keyword).
// - One render cache of segmented texts, keyed by (message id, text hash, names fingerprint,
//   language); cleared when the names change and past 4,000 entries.
// - `set_row_state` is the one hover operation of message rows and toolbars.
// - A still pointer over rows the wheel moves: while the wheel moves no row is hovered (the
//   window holds hover off, gui/src/wheel_hover.hpp), so a step renders the view once, with no
//   toolbar and no entrance replayed on the rows passed. When the wheel rests, the row under the
//   pointer takes the hover and its toolbar shows at once, without the entrance (it was the row
//   that moved, not the pointer); a pointer move during the scroll hovers as any move does.
// - The members toggle writes the opposite of the Store's current value, not of the value the
//   header was drawn with, so two clicks before a redraw show and hide the panel.
// - Calls into modules built elsewhere (the mark of seen assistant answers, the assistant cards)
//   go through `chat::hooks()`, filled by the program's set-up.
// - A burst is drawn by the voice room's rain layer: (cluster, serial, colour).
// - An append's `sync` costs the new messages only: arrivals expire oldest first
//   (`arrival_order`, in the order they came) and the divider's presence is noted when the
//   items are rebuilt.
// - An edit's `sync` (a reaction, a delete, an edit, my message's echo) costs the groups around
//   the messages it touched: the Store's edit log names them (`store::edit_log`), and only
//   those groups are built, stamped and spliced (`patch_items`). A log that overflowed or names
//   no message, a message moved or inserted, or a divider that would move rebuild everything.
//   A delete leaves the index entries after it as they were (`MessageIndex`).
// - The names mentions are matched against (every known name, lowered, each once) are walked
//   again only when the Store's presence or card revision, the sizes of the maps they cover or
//   my name moved (`names_print`, a `ui::DigestMemo`): a notify of Core that renames nobody walks
//   no name. Their fingerprint is of the names themselves, not of who carries them, so someone
//   known by name who comes online moves nothing the rows show.
// - What the pane shows of the communities (the one holding the open channel, as the header
//   and the conversation's start find it; the open community's emojis and roles; the community
//   of each invite card shown) is walked again only when the list's revision
//   (`store::ViewPart::communities`), its size, the conversation, my id or the invite codes
//   shown moved (`communities_print`): a channel renamed in a community the pane does not show
//   walks once and renders nothing. What moves beside the list is taken at every notify, for
//   the communities shown only: member counts, the owner's checklist (its channels' counters
//   and voice rooms) and, for the invite cards, the online counts (walked again only when the
//   people present moved). An online count shows on an invite card only, so someone coming
//   online in the open community renders the pane only when a card shows its count.
// - A row whose inputs did not change is not rendered again: `row_digest` folds what item
//   `ix`'s row shows (its message and the messages it quotes or follows, the author's card,
//   colour and blocked or blurred state, the hover, toolbar, panel and reveal states aimed at
//   it, its entrance, the loaded pictures; and `row_context`, taken by each render: language,
//   my id and name, the names, the open community's emojis), and the list lays out again the
//   element it built for that digest (`gui::List::keep_rows`). The cache is the list's, not
//   the view's: it holds the rows of the last layout only (a screenful and what was measured
//   ahead), so 10,000 messages keep no more than the rows near the view; a row that leaves it
//   is rendered when it comes back. Rows are not views of their own: a kept view must sit where
//   it sat, and every scroll step and every append while pinned to the end moves all rows.
//   Rows that hold a motion that consumes its content (a reaction's pop, an upload's bar), an
//   invite card or the conversation's start render every time. The hover toolbar is built once
//   with its row (`toolbar_renders`) and enters by a paint-only motion (`gui::entrance`): its
//   steps paint the toolbar alone, so neither the row nor the view renders or lays out for them
//   (a frame-asking entrance in the view's own share rendered the view, and laid out every row
//   in view, each frame); a row measured ahead in the overdraw is kept until it shows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/list.hpp"
#include "zuna-app/src/chat/format.hpp"
#include "zuna-app/src/chat/model.hpp"
#include "zuna-app/src/chat/typing_line.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/ui/digest_memo.hpp"

namespace zuna::chat {

struct RowState {
  std::string id;
  uint64_t generation = 0;
  bool row = false;
  bool toolbar = false;
  // False when the wheel brought the row under a still pointer: its toolbar shows at once.
  bool entrance = true;
  friend bool operator==(const RowState&, const RowState&) = default;
};

struct ReactionPop {
  gui::Instant at;
  bool burst = false;
  uint64_t serial = 0;
};

struct ProgressEntry {
  float from = 0, to = 0;
  gui::Instant started;
};

struct BodyKey {
  std::string id;
  uint64_t text_hash = 0;
  uint64_t names = 0;
  bool english = false;
  friend bool operator==(const BodyKey&, const BodyKey&) = default;
};
struct BodyKeyHash {
  size_t operator()(const BodyKey& k) const;
};

// The open-profile request a click on an author raises; the shell opens the profile.
struct OpenProfile {
  std::string user;
};

// Where each message of the conversation stands, by id. An entry keeps the place its message
// took when it was added (`append`, in the list's order); a removal is noted by that place, and a
// lookup subtracts the places removed before it, so a delete in the middle of a long list does
// not rewrite the entries of every message after it. The removals are folded into the entries
// once they outnumber a 64th of the list: a delete costs its share of that.
class MessageIndex {
 public:
  void clear();
  void reserve(size_t n) { slots_.reserve(n); }
  // The message after the last one: it stands at `count()`.
  void append(const std::string& id);
  // Message `id` left the list; those after it moved up one.
  void remove(std::string_view id);
  std::optional<size_t> find(std::string_view id) const;
  size_t at(std::string_view id) const;  // throws std::out_of_range for an unknown id
  bool contains(std::string_view id) const { return find(id).has_value(); }
  size_t size() const { return slots_.size(); }  // the ids (copies of one id count once)
  size_t count() const { return next_ - removed_.size(); }  // the messages

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> slots_;
  std::vector<size_t> removed_;  // sorted
  size_t next_ = 0;
};

// The names a message's mentions are matched against (every known name and mine, lowered,
// longest first, each once) and my mention word (the first word of my name, lowered), with a
// fingerprint of both.
struct MentionNames {
  std::shared_ptr<const std::vector<std::string>> names = std::make_shared<const std::vector<std::string>>();
  std::string me_token;
  uint64_t fingerprint = 0;
};
MentionNames mention_names_of(const Store& store);

// What the walk of the communities found that moves beside the list (`ChatView::communities_print`).
struct ShownCommunities {
  // Those of the invite cards: each shows its online count, or its member count when none is
  // online (`offline`, taken with the online counts).
  std::vector<std::string> invited;
  std::vector<std::string> offline;
  // The owner's checklist on the community's first channel: its community and every channel
  // (id, voice room). It shows its three steps, done or not, never the counters behind them.
  std::string checklist_of;
  std::vector<std::pair<std::string, bool>> checklist;
};

inline constexpr size_t kRenderCacheMax = 4'000;
inline constexpr gui::Duration kBurstLife = std::chrono::milliseconds(2'800);
inline constexpr float kWideWindow = 1180;

class ChatView {
 public:
  ChatView(gui::Entity<Core> core, gui::Entity<composer::Composer> composer, images::Cache cache);

  // Creates the view with its composer and input, wires the scroll handler and registers the
  // Core observer.
  static gui::Entity<ChatView> create(gui::Entity<Core> core, gui::App& app);
  // Points the view and its composer at another conversation; the same key changes nothing.
  // `w` (the window, when there is one) takes the focus into the composer's input.
  void open_conversation(std::string key, gui::Window* w, gui::Context<ChatView>& cx);
  void on_scroll(const gui::ListScrollEvent& e, gui::Context<ChatView>& cx);
  // Rebuilds the items when the conversation's counter, the language or the read mark changed.
  void sync(gui::Context<ChatView>& cx);
  // The part of `sync` for messages edited in place or removed since edit count `seen`, named
  // by the Store's log: only their groups are built again. False (nothing changed) when the
  // log or the list cannot tell, or the divider would move: `sync` builds everything then.
  bool patch_edits(const Store& s, const std::vector<records::Msg>& msgs, std::optional<int64_t> mark,
                   uint64_t seen, uint64_t edit_rev);
  gui::AnyElement render(gui::Window& w, gui::Context<ChatView>& cx);
  gui::AnyElement render_item(size_t ix, gui::Window& w, gui::App& app);
  // What item `ix`'s row shows, folded (0: render it every time); the users it shows are
  // recorded as a render records them.
  uint64_t row_digest(size_t ix, gui::App& app);
  // What every row shows beside its own inputs (`row_context`).
  uint64_t row_context_digest(const Store& s) const;
  // The row's listener passes (id, state, none), the toolbar's (id, none, state). A hover end
  // of a row that does not hold the state changes nothing, so a late leave of A never hides B.
  // True when the state changed (the view is then notified). `entrance`: whether a state it
  // starts plays the toolbar's entrance (not when the wheel brought the row there).
  bool set_row_state(std::string_view id, std::optional<bool> row, std::optional<bool> toolbar,
                     gui::Context<ChatView>& cx, bool entrance = true);
  gui::AnyElement progress_bar(const std::string& key, float target, gui::Instant now);
  void jump_to_latest(gui::Context<ChatView>& cx);
  // After every notification of Core: on a transition to ready the pictures that failed with a
  // retryable error load again at once; then `sync`.
  void core_observer(gui::Context<ChatView>& cx);
  // The mention names and my mention word, taken over when their fingerprint changes.
  void refresh_names(const Store& store);
  // `names_fingerprint(s)`, walked again (into `names_built`) only when what it reads moved.
  uint64_t names_print(const Store& s) const;
  // What the pane shows of `Store::communities`, walked again only when the list's revision,
  // its size, the conversation, my id or the invite codes shown moved; then what moves beside
  // the list for the communities shown (`ShownCommunities`).
  uint64_t communities_print(const Store& s) const;

  // Untracked: the view follows the Store through `store_digest`, taken after every
  // notification of Core.
  const Store& store(const gui::App&) const { return *core.peek().store; }
  // A user card the render shows: recorded, so the digest follows that card.
  store::UserCard user(const Store& s, std::string_view id);
  // Everything the render and its rows take from the Store, folded: the conversation's
  // counter, mark and assistant cards, the names, the cards shown, the communities
  // (`communities_print`), the account's flags.
  uint64_t store_digest(const Store& s) const;

  gui::Entity<Core> core;
  gui::Entity<composer::Composer> composer;
  // The typing line under the list, a view of its own.
  gui::Entity<TypingLine> typing;
  gui::WeakEntity<ChatView> self;
  std::string key;
  std::vector<MessageListItem> items;
  std::vector<uint64_t> item_keys;
  // Whether `items` holds the new-messages divider (set where they are rebuilt).
  bool items_have_divider = false;
  gui::ListState list{0, gui::ListAlignment::Top, 800};
  std::unordered_set<std::string> seen_ids;
  std::unordered_map<std::string, gui::Instant> arrivals;
  // The arrivals in the order they came, so expiry looks at the oldest only.
  std::deque<std::pair<gui::Instant, std::string>> arrival_order;
  std::map<std::pair<std::string, std::string>, ReactionPop> reaction_pops;
  std::deque<EmojiBurst> bursts;
  uint64_t burst_serial = 0;
  MessageIndex message_index;
  // One stamp per message of the conversation, as of the last sync (`message_stamp`).
  std::vector<uint64_t> message_stamps;
  std::optional<int64_t> last_mark;
  std::unordered_map<BodyKey, std::shared_ptr<const MessageRuns>, BodyKeyHash> render_cache;
  uint64_t unseen_below = 0;
  uint64_t last_rev = ~uint64_t{0};
  // The Store's count of changes other than appends, as of the last sync: unmoved, the earlier
  // messages are as their stamps say and need no walk.
  uint64_t last_edit_rev = ~uint64_t{0};
  // The last group as of the last sync, for an append that joins it.
  std::optional<GroupTail> group_tail;
  bool last_english = false;
  uint64_t last_count = 0;
  bool divider_shown = false;
  std::optional<RowState> row_state;
  uint64_t row_generation = 0;
  std::optional<std::string> open_panel;
  std::set<std::string> revealed;
  std::map<std::string, ProgressEntry> progress;
  size_t last_top = 0;
  size_t first_visible = 0;
  bool compact = false;
  bool was_ready = false;
  std::shared_ptr<const std::vector<std::string>> mention_names =
      std::make_shared<const std::vector<std::string>>();
  std::string me_token;
  std::optional<uint64_t> names_fingerprint;
  // Set by every notification of Core: the names' fingerprint is looked at again only then.
  bool names_dirty = true;
  // The walks behind the digest, each with what it was taken at (their `walks` count them for
  // tests and benchmarks): the known names, the communities, the invite cards' online counts,
  // the checklist's message step (whether any of its channels holds a message of mine).
  mutable ui::DigestMemo names_memo;
  mutable MentionNames names_built;
  mutable ui::DigestMemo communities_memo;
  mutable ShownCommunities communities_shown;
  mutable ui::DigestMemo online_memo;
  mutable ui::DigestMemo message_step_memo;
  // What every row shows beside its own inputs, taken by each render (`row_digest`).
  uint64_t row_context = 0;
  // Moves whenever a picture of a message lands in `images`.
  uint64_t images_generation = 0;
  // Messages whose row shows an invite card (it reads every community's card).
  std::unordered_set<std::string> invite_messages;
  // Counted for tests and benchmarks: renders of the view and of its list's rows.
  uint64_t renders = 0;
  uint64_t row_renders = 0;
  uint64_t toolbar_renders = 0;  // the hover toolbar's builds (once per hover)
  // Counted for tests and benchmarks: the items and message stamps `sync` built.
  uint64_t items_built = 0;
  uint64_t stamps_taken = 0;
  std::optional<uint64_t> last_store_digest;
  uint64_t store_notifies = 0;
  // Filled by each render: the users and invite codes it showed.
  std::set<std::string, std::less<>> shown_users;
  std::set<std::string, std::less<>> shown_invites;
  images::Cache images;
  gui::Subscription core_subscription;
  // On the shell's page-column view: the voice room's compact chat, made on the first open of
  // the room chat panel (shell/chat_hosting.cpp) and reused for every room, so it lives exactly
  // as long as the shell's chat; its profile requests, bound on its first render.
  gui::Entity<ChatView> room_chat;
  gui::Subscription room_chat_profile;
  bool room_chat_bound = false;
};

// Calls into modules built elsewhere; each may be left empty.
struct Hooks {
  // The assistant's answers of both conversations count as seen (the mini-apps module).
  std::function<void(Store&, std::string_view key, std::string_view previous)> mark_ai_seen;
  // The assistant cards above the typing line (the composer module).
  std::function<std::optional<gui::AnyElement>(ChatView&, gui::Window&, gui::Context<ChatView>&)>
      assistant_cards;
};
Hooks& hooks();

// The burst's expiry: 2.8 s after it was queued it leaves the queue.
void burst_expiry_task(gui::App& app, gui::WeakEntity<ChatView> view, uint64_t serial);

// The communities whose voice step is done for this run (one set per UI thread).
void mark_voice_step_done(std::string_view community);
bool voice_step_is_done(std::string_view community);

// The fingerprint of the mention names (`mention_names_of`).
uint64_t names_fingerprint(const Store& store);

// Pieces of the message list, drawn with the view's state.
gui::AnyElement MessageGroup(ChatView& v, const std::string& author, size_t start, size_t end,
                             gui::Window& w, gui::App& app);
// Message `ix` of the group whose head is message `first`, as a row of its own below it.
gui::AnyElement MessageFollow(ChatView& v, const std::string& author, size_t first, size_t ix, gui::Window& w,
                              gui::App& app);
struct CommunityContext {
  std::vector<records::CEmoji> emojis;
  bool may_moderate = false;
};
struct StrangerMedia {
  bool minor = false;
};
gui::AnyElement MessageBody(ChatView& v, const records::Msg& m, const std::string& me, bool own_entrance,
                            std::optional<StrangerMedia> stranger, const CommunityContext& community,
                            gui::Window& w, gui::App& app);
gui::AnyElement MessageToolbar(ChatView& v, const records::Msg& m, bool mine, uint64_t generation, bool entrance,
                               const CommunityContext& community, gui::App& app);
gui::AnyElement ReactionsRow(ChatView& v, const records::Msg& m, const std::string& me,
                             const std::vector<records::CEmoji>& emojis, gui::App& app);
gui::AnyElement ChatHeader(ChatView& v, bool members_toggle, gui::App& app);
gui::AnyElement ChannelStarterChecklist(ChatView& v, bool invite_done, bool message_done, bool voice_done,
                                        std::optional<std::string> invite_link,
                                        std::optional<std::pair<std::string, std::string>> voice_target,
                                        gui::App& app);
// A tooltip view that shows a captured text.
std::function<gui::AnyView(gui::Window&, gui::App&)> text_tooltip(std::string text);

// The pop's scale at linear progress t; a burst particle's offset, size factor and opacity.
float reaction_pop_scale(float t);
struct Particle {
  float x = 0, y = 0, scale = 1, opacity = 1;
};
// The six burst targets of a reaction click.
std::vector<gui::Point> burst_targets(std::string_view message, std::string_view emoji, uint64_t serial);
Particle reaction_burst_particle(gui::Point target, float eased_t);
// FNV-1a (32 bit) of the code's bytes picks one of nine stock arts.
std::string_view invite_stock_art(std::string_view code);
// The custom emoji split of a message text: text and emoji pieces, or none without any emoji.
struct Piece {
  std::string text;
  std::optional<records::CEmoji> emoji;
};
std::optional<std::vector<Piece>> split_custom_emojis(std::string_view text,
                                                      const std::vector<records::CEmoji>& emojis);

}  // namespace zuna::chat
