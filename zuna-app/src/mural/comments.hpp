// The wall's comment fields: one per post, owned by the Shell, sending on Enter.
//
// Thread contract: UI thread.
#pragma once

#include <string>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"

namespace zuna {
class Shell;
}

namespace zuna::mural {

// The comment field of `post` on `community`'s wall, created with its listener on first use.
// Enter (alone or with the secondary modifier) sends the text as typed (the store trims it and
// sends nothing when blank) and keeps it in the field; every event renders the shell again.
gui::Entity<gui::TextInput> comment_input(Shell& shell, gui::Context<Shell>& cx,
                                          const std::string& community, const std::string& post);

}  // namespace zuna::mural
