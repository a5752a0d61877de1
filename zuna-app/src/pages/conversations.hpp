// The messages page: the search box, the friend requests, the conversation list that doubles as
// the people search, the add-by-username row and the voice panel on the left; on the right the
// direct-call stage over the open conversation, the conversation alone, or the new-message
// picker of online friends.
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

// The row's actions.
void open_dm(Shell& shell, std::string_view peer, gui::Context<Shell>& cx);

}  // namespace zuna::pages
