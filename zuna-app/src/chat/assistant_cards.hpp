// The assistant's private answer cards of the open conversation, above the typing line: one
// per request, with dismiss and, for answers, post to the channel.
//
// Thread contract: UI thread; the actions run as updates of Core.
#pragma once

#include <optional>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"

namespace zuna::chat {

class ChatView;

// Nothing when the conversation has no card.
std::optional<gui::AnyElement> AssistantCards(ChatView& v, gui::Window& w, gui::Context<ChatView>& cx);

}  // namespace zuna::chat
