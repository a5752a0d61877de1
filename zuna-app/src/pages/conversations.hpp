// The messages page: the search box, the friend requests, the conversation list that doubles as
// the people search, the add-by-username row and the voice panel on the left; on the right the
// direct-call stage over the open conversation, the conversation alone, or the new-message
// picker of online friends.
//
// Decisions:
// - The page host keeps the page by `conversations_digest` and `conversations_shell_digest`
//   (shell/page_host.hpp), not by tracked reads of Core and the Shell: the chat pane and its
//   composer are views of their own, so a message, someone typing or a caret blink in the
//   conversation leaves the page kept around them. A field the page starts to show goes into
//   one of the two. The direct call's stage is in them too, ringing or connected: its room is
//   a view of its own, and a ringing kicker is a small view of its own whose pulse is a
//   paint-only motion (`gui::pulse`), so its steps repaint the kicker alone and the page is kept
//   around it and the room while it rings.
// - The search field is peeked: its text is the Shell's digest (the field's change notifies
//   the Shell), so a caret move in it renders the field alone.
//
// Thread contract: UI thread. Clicks hold a weak Shell handle.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna {
class Shell;
class Store;
}
namespace zuna::audio {
struct MediaSnapshot;
}

namespace zuna::pages {

gui::AnyElement ConversationsPage(Shell& shell, const std::optional<std::string>& peer, gui::Window& w,
                                  gui::Context<Shell>& cx);

// The call state with the open conversation's peer.
enum class CallStage : uint8_t { none, calling, connected };
CallStage call_stage(const Store& store, std::string_view peer);

// A conversation row's second line: the last message (own ones prefixed "Você: "/"You: ", a
// blank one "📷", line feeds as spaces), else the card's building text, else its code status.
std::string conversation_preview(const Store& store, const store::UserCard& card,
                                 const std::optional<std::string>& last_author,
                                 const std::optional<std::string>& last_text);
// The picker's status line of an online friend.
std::string online_status_line(const store::UserCard& card, bool english);
// The kicker's opacity while calling at clock phase `phase` (0..1): 1 down to 0.35 and back.
float calling_pulse(float phase);

// What the page shows of the Store and the media snapshot beside its nested views (the chat
// pane, the search field) with `typed` in the search field: the rows with their relative times
// as of now, the friend requests, the voice dock, the picker, the call's stage (its kicker's
// pulse and the call's room are not the page's to render).
uint64_t conversations_digest(const Store& store, const audio::MediaSnapshot& media,
                                             const std::optional<std::string>& peer, std::string_view typed);
// What it shows of the Shell and the per-thread pictures: the search field's text, the dock's
// update prompt, whether the field and the chat view are made, a landed picture.
uint64_t conversations_shell_digest(const Shell& shell);
// The search field's text (empty before the page made it).
std::string conversations_typed(const Shell& shell);

// The row's actions.
void open_dm(Shell& shell, std::string_view peer, gui::Context<Shell>& cx);

}  // namespace zuna::pages
