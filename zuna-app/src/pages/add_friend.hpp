// The conversations page's add-friend row: whether the search text names a username, and the
// row's "Adicionar" / "Add" button ("dm-add").
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"

namespace zuna {
struct Core;
}

namespace zuna::pages {

// The username the row offers: none unless the text after its leading at signs is at least two
// ASCII letters, digits, "." or "_" (checked on the text as typed); else the text trimmed, its
// leading at signs removed.
std::optional<std::string> add_friend_username(std::string_view typed);

// Sends the request for `username` (the one computed when the row was drawn) and empties the
// input. Offline nothing is sent, the input keeps its text and the needs-a-connection notice
// shows. False when nothing was sent.
bool add_friend_from_search(gui::App& app, const gui::Entity<Core>& core, const std::string& username,
                            const gui::Entity<gui::TextInput>& input);

}  // namespace zuna::pages
