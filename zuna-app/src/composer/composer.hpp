// The message composer of one chat view: its state record, multi-line input, render (four faces:
// timed out, rules gate, closed conversation, editor) and handlers. The chat view creates it
// (`ChatView::create`) and points it from conversation to conversation.
//
// Thread contract: UI thread. Handlers hold weak handles and do nothing once the composer is
// gone; the store is reached only inside an update of Core.
//
// Decisions:
// - Enter and the input's secondary Enter both send; Shift+Enter never does (it adds a line).
// - Submit hands the store at most the first 4,000 characters of the trimmed text and leaves
//   the rest in the input, so a long text is not lost; with no identity loaded it changes
//   nothing.
// - The typing signal goes through `store::send_typing` with one last-sent time per app, so
//   every chat and every composer (the page column's, the room chat's) share one interval.
// - Emoji items are "emoji-" + index over the 24 fixed emojis and "cemoji-" + emoji id.
// - While the channel's slow mode holds (`Store::slow_mode_until`, set by the server's refusal),
//   Enter and the send button send nothing: the text and files stay and the seconds left show
//   above the row, counting down.
// - Offline, the attach button is dimmed and takes no clicks; paste and drops still attach.
// - The time-out face adds the date when the end is on another local day.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-core/src/texts/search_index.hpp"

namespace zuna::composer {

struct Attachment {
  std::string path;
  uint64_t size = 0;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};
struct ReplyTarget {
  std::string message_id;
  std::string author;
};
struct MentionQuery {
  size_t at = 0;  // byte position of the "@" in the input text
  std::string query;
  friend bool operator==(const MentionQuery&, const MentionQuery&) = default;
};
struct Candidate {
  std::string id;
  std::string name;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

inline constexpr gui::Hsla kInputText{0.125f, 0.143f, 0.945f, 1.0f};
inline constexpr gui::Hsla kInputPlaceholder{0.125f, 0.036f, 0.439f, 1.0f};
inline constexpr gui::Hsla kInputSelection{0.203f, 1.0f, 0.676f, 0.28f};
inline constexpr gui::Hsla kInputCaret{0.203f, 1.0f, 0.676f, 1.0f};
inline constexpr size_t kMaxAttachments = 10;
inline constexpr size_t kMaxCandidates = 6;
inline constexpr size_t kMaxQueryBytes = 24;
inline constexpr size_t kMaxMessageChars = 4'000;

// The 24 emojis of the emoji pop, in order.
extern const char* const kEmojis[24];

// The people an @-query searches (the store's user cards, presence first, then known users,
// then authors; one card per id), folded and sorted by name once per change of those cards,
// with a substring index over the folded names. It holds while the store's presence and card
// revisions do (`store::index_rev`), so a keystroke or a notify checks two numbers.
struct MentionIndex {
  struct Entry {
    std::string folded, name, id;
  };
  uint64_t presence_rev = 0, cards_rev = 0;
  size_t cards = 0;  // presence, known users and authors counted, for a writer that moved no revision
  std::vector<Entry> by_name;
  std::unordered_set<std::string> ids;
  texts::SubstringIndex names;  // by_name's folded names, row for row
  bool holds(const Store& s) const;
};

std::shared_ptr<const MentionIndex> build_mention_index(const Store& s);

struct Composer {
  Composer(gui::Entity<gui::TextInput> in, gui::Entity<Core> c, images::Cache cache)
      : input(std::move(in)), core(std::move(c)), images(std::move(cache)) {}

  std::string channel;
  gui::Entity<gui::TextInput> input;
  gui::Entity<Core> core;
  std::string placeholder;
  std::vector<Attachment> attachments;
  std::optional<ReplyTarget> reply;
  std::optional<MentionQuery> mention;
  uint32_t mention_index = 0;
  bool emoji_open = false;
  bool tavro_open = false;
  bool has_text = false;
  std::map<std::string, std::string> unsent_texts;
  // Attachment thumbnails under "file:" + path.
  images::Cache images;
  // Rebuilt by mention_candidates when the store's cards changed (counted for tests).
  mutable std::shared_ptr<const MentionIndex> mention_people;
  mutable uint64_t mention_index_builds = 0;
  // The last candidates and what they came from: the store digest asks again on every notify
  // of Core while the query is open, and most notifies move nothing the list shows.
  struct MentionMemo {
    uint64_t index_build = 0;
    std::string query, channel, me;
    uint64_t channel_rev = 0;
    bool english = false;
    std::vector<Candidate> list;
  };
  mutable std::optional<MentionMemo> mention_memo;
  // The digest of what the render shows from the Store; the composer is notified by Core only
  // when it moves. Counted for tests and benchmarks, as are its renders.
  std::optional<uint64_t> last_store_digest;
  uint64_t store_notifies = 0;
  uint64_t renders = 0;
  gui::Subscription input_events;
  gui::Subscription enter_events;
  gui::Subscription core_changes;  // the faces follow the store

  gui::AnyElement render(gui::Window& w, gui::Context<Composer>& cx);
  // Everything the render takes from the Store, folded: the conversation's faces, the
  // placeholder, the reply and mention cards, the emoji pop's emojis.
  uint64_t store_digest(const Store& s) const;
  void focus_input(gui::Window& w, gui::App& app) const;

  // The input's Change and Enter events.
  void on_text_changed(gui::Context<Composer>& cx);
  void on_enter(const gui::TextInputEnter& e, gui::Context<Composer>& cx);
  // Sends what the composer holds (text, command or files); nothing to send changes nothing.
  void submit(gui::Context<Composer>& cx);
  // At most 6 users for the open @-query: user cards by name, then the newest 200 authors.
  std::vector<Candidate> mention_candidates(const gui::App& app) const;
  std::vector<Candidate> mention_candidates_of(const Store& s) const;
  void pick_mention(size_t index, gui::Context<Composer>& cx);
  // Attaches files (10 at most, no folders, no repeats); notices for the overflow or a folder.
  void add_files(std::vector<std::filesystem::path> paths, gui::Window* w, gui::Context<Composer>& cx);
  void remove_attachment(size_t index, gui::Context<Composer>& cx);
  // The key actions taken on "composer-wrap"; false lets the action go on to the input.
  bool on_move(int delta, gui::Context<Composer>& cx);
  bool on_indent(gui::Context<Composer>& cx);
  bool on_escape(gui::Context<Composer>& cx);
  void insert_text(std::string_view text, gui::Window& w, gui::Context<Composer>& cx);
  // The input's paste, taken on "composer-wrap": the clipboard's first picture (written to the
  // paste folder, composer/paste.hpp) or its first non-empty file list is attached; false lets
  // the paste go on to the input (text only).
  bool on_paste(gui::Window& w, gui::Context<Composer>& cx);
  // Asks the file chooser for files; chosen ones are attached, a cancel adds nothing, no
  // chooser gives a notice.
  void open_file_picker(gui::Window& w, gui::Context<Composer>& cx);
};

// Creates the composer with its input and its subscription on the input's events.
gui::Entity<Composer> create(gui::Entity<Core> core, images::Cache cache, gui::App& app);
// The multi-line input with the composer's colours.
gui::Entity<gui::TextInput> make_input(gui::App& app);

// The @-query ending at `caret`: the last "@" before it starting a word, followed by at most 24
// bytes without white space.
std::optional<MentionQuery> mention_query_at(std::string_view text, size_t caret);
// "1 KB" (at least 1) below 1,000,000 bytes, "2.5 MB" below 1,000,000,000, else "1.2 GB".
std::string size_text(uint64_t bytes);
// The split point of a text for sending: the byte offset after the first 4,000 characters of
// the text past its leading white space (the whole text when it is shorter).
size_t send_split(std::string_view text);

}  // namespace zuna::composer
