// The community wall: the feed with its filters, banner and main room card, the posts with
// their menu, attachments and comments, the composer, the read-only preview for people who are
// not members, and the wall settings with the highlight editor.
//
// Thread contract: UI thread. Every view reads the store through Core and changes it only
// through store actions; the form and view state lives in `Shell::wall_forms`.
//
// Decisions:
// - A confirmed post empties the composer's text and title only while they still hold what
//   was published, and a confirmed comment empties only the boxes that still hold the text they
//   sent: text typed after Publish or Send, and other posts' unsent comments, are kept.
// - Each attachment is a picture or a file row by its own test, so a file without id beside a
//   picture without id is still listed.
// - The highlight link field saves on Enter or blur only when it was edited since it was
//   loaded, so leaving the untouched field never replaces a chosen project with "".
// - Offline, the wall settings send nothing and show no "Salvo.": the needs-a-connection
//   notice shows instead. The preview's Join and the banner's "join this community" change
//   nothing offline either (the modal stays open).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/file_chooser.hpp"
#include "zuna-core/src/records/chat.hpp"
#include "zuna-core/src/store/community.hpp"
#include "zuna-core/src/store/mural.hpp"
#include "zuna-core/src/store/readers.hpp"

namespace zuna {
class Shell;
struct Core;
class Store;
enum class InputEvent : uint8_t;
}  // namespace zuna

namespace zuna::mural {

using Cx = gui::Context<Shell>;

// --- small widgets ---

// "hoje, 14:05" / "today, 2:05 PM" for an instant of today's local date (`now_ms`), else
// "5 mar" / "Mar 5", with the year when it is not this year's; empty for a date that cannot be
// represented.
std::string post_time_label(int64_t at_ms, bool english, int64_t now_ms);
// The same against the store's wall clock.
std::string post_time_label(const Store& s, int64_t at_ms);
// A kept view showing those labels asks, from each render, for a notify of the Shell at the
// next local midnight ("today, 14:05" turns into a date then): `ui::wake_at_local_midnight`.

// The selectable pill of every wall choice; the caller attaches the click.
gui::Div MuralChip(std::string id, std::string label, bool selected);

// One row of a post's action menu.
gui::Div menu_item(std::string id, std::string_view icon, std::string label, bool danger);

// Unicode scalar values of UTF-8 text, and its first `n` of them.
size_t char_count(std::string_view utf8);
std::string first_chars(std::string_view utf8, size_t n);
// A long text: more than 420 characters, or 7 line breaks or more.
bool is_long_text(std::string_view text);

// "1 KB", "1.3 MB", "1.0 GB" (decimal units).
std::string file_size_text(uint64_t bytes);
// Whether an attachment shows as a picture tile (else as a file row).
bool is_picture(const records::FileInfo& f);
// The tile height of a picture row: one picture `ready_size` (width, height) when decoded.
float tile_height(size_t pictures, std::optional<std::pair<uint32_t, uint32_t>> ready_size);

// --- the highlight banner ---

enum class HighlightAction : uint8_t { none, open_link, join_room, open_community, open_event, open_project, join_this };
HighlightAction highlight_action(const store::Community& c, const store::FeedHighlight& h, bool preview);

gui::AnyElement MuralHighlightBanner(Shell& shell, const store::Community& c, const store::FeedHighlight& h,
                                     bool preview, bool compact, Cx& cx);
// Asks for the wall's first page, then shows it in the wall preview modal.
void open_post_modal(Shell& shell, const std::string& community, gui::Window& w, Cx& cx);

// --- posts ---

gui::AnyElement MuralAttachmentView(Shell& shell, const std::string& post, const std::vector<records::FileInfo>& files,
                                    Cx& cx);
// A post's open comment thread comes in pieces, each a row of the feed's list, so that a long
// thread costs a frame only the comments in view: the head (the divider with the earlier link
// or the empty hint), one comment (`index` into the post's comments) and the box with Send.
struct ThreadPiece {
  enum Kind : uint8_t { head, comment, box } kind = head;
  size_t index = 0;
};
gui::AnyElement MuralComments(Shell& shell, const store::Community& c, const std::string& post, uint8_t viewer_role,
                              ThreadPiece piece, gui::Window& w, Cx& cx);
// The comment box's Enter: sends the box's whole text.
void on_comment_input_event(Shell& shell, const std::string& community, const std::string& post,
                            const std::string& text, Cx& cx);
// A post's card. With its comments open the card ends above them, open at the bottom, and
// the thread's pieces follow as `thread_row`s: the card's sides and bottom go around them.
gui::AnyElement MuralPostView(Shell& shell, const store::Community& c, const store::WallPost& post, bool preview,
                              gui::Window& w, Cx& cx);
gui::AnyElement thread_row(Shell& shell, const store::Community& c, const store::WallPost& post, ThreadPiece piece,
                           gui::Window& w, Cx& cx);

// --- composer and feed ---

// Brings the wall inputs' placeholders to the store's language (work only when it changed).
void refresh_placeholders(Shell& shell, Cx& cx);
gui::AnyElement MuralComposer(Shell& shell, const store::Community& c, std::optional<uint64_t> focused, Cx& cx);
// The attach dialog's answer: up to four paths in all, none twice.
void attach_picked_files(Shell& shell, const gui::FileChooserResult& picked, Cx& cx);
// How the attach button asks for files (tests put their own).
std::function<void(const gui::FileChooserOptions&, gui::FileChooserCallback)>& attach_chooser();

gui::AnyElement MuralFeed(Shell& shell, const std::string& community, gui::Window& w, Cx& cx);
// What the feed shows of the Store and the Shell (its posts, threads, forms, focus and landed
// pictures); its view renders only when this moves.
// The posts' and threads' share is walked again only when what it reads moved (the wall's and
// the people's revisions, my card, the roles, the day).
uint64_t feed_digest(const Shell& shell, const Store& s, const std::string& community);
// How often that walk ran for `community` (for tests and benchmarks).
uint64_t feed_posts_walks(const std::string& community);

// --- preview and settings ---

gui::AnyElement MuralPreview(Shell& shell, const std::string& community, gui::Window& w, Cx& cx, float height);
// The posts the preview lists: the pinned ones, then the rest, ten at most.
std::vector<const store::WallPost*> preview_posts(const store::WallFeed& listing);
// What the preview's post cards show of the Store, as the feed's rows take it (`c`: the
// preview's stand-in community, which knows no roles or topics).
uint64_t preview_posts_digest(const Store& s, const store::Community& c, const store::WallFeed& listing);

// Sends a one-key patch of the wall settings, stamps the saved mark and schedules the render
// that removes it; offline nothing is sent and the needs-a-connection notice shows.
void save_wall_settings(Shell& shell, const std::string& community, boost::json::object patch, Cx& cx);
// Renders the Shell again 1.7 s later, when it still exists.
void refresh_saved_mark(gui::WeakEntity<Shell> shell, gui::App& app);
gui::AnyElement MuralSettings(Shell& shell, const store::Community& c, gui::Window& w, Cx& cx);
// A highlight input's event: Enter and blur save its key when the text differs from the stored.
void on_highlight_input_event(Shell& shell, std::string_view key, InputEvent ev, Cx& cx);

// Fills the wall modal's entry, the community view's feed slot and the highlight inputs'
// listener (called once from the routes' set-up).
void install();

}  // namespace zuna::mural
