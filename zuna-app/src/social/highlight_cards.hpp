// The lower block of a profile: earned badges, the highlight card (a community, a project or a
// link put front and centre) and up to six of the user's communities, from the cached profile
// card. Pure render; its two handlers act on the store and the shell.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"

namespace zuna {
class Core;
class Shell;
class Store;
}  // namespace zuna
namespace zuna::store {
struct HighlightCard;
}

namespace zuna::social {

// The cover art the full card draws.
std::string highlight_cover_ref(const store::HighlightCard& h);
// The action's label, or none when the card offers no action (`self`: the viewer's own card).
std::optional<std::string> highlight_action(const store::HighlightCard& h, bool self, bool english);

std::optional<gui::AnyElement> HighlightCards(const gui::Entity<Core>& core, std::string_view user,
                                              gui::Context<Shell>& cx);

// The highlight's button: enters or joins the community, opens the project or the link.
void press_highlight_cta(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& kind,
                         const std::string& id, const std::optional<std::string>& url, bool joined);
// A community chip: enters it when joined, else joins it.
void open_profile_community(Shell& shell, gui::Context<Shell>& cx, const std::string& id, bool joined);

}  // namespace zuna::social
