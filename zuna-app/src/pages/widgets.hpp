// Small pieces the rail's pages share: a person's avatar spec from a store card and the
// avatar-with-name row.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>

#include "gui/src/element.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-core/src/store/user_card.hpp"

namespace zuna::pages {

// The card's avatar at `size` with its presence dot (online when `online`).
ui::AvatarSpec card_avatar(const store::UserCard& card, float size, bool online);
// Avatar (28 px), the name filling the row, then `trailing`.
gui::Div person_row(const store::UserCard& card, gui::AnyElement trailing);

// A big figure and its label on one baseline.
gui::Div stat_figure(std::string value, std::string label, float size);
// An upper-case section title with an optional trailing note.
gui::Div section_header(std::string title, std::optional<std::string> trailing = std::nullopt);
// The frosted panel of the home page (the highlighted one blurs what lies behind).
gui::Div glass_panel(gui::AnyElement child, bool highlighted);
// A frosted label on cover pictures; the capped one stays within 240 px, cut with "…".
gui::Div glass_pill(std::string text);
gui::Div glass_pill_capped(std::string text);
// A titled card; an empty body leaves the line out.
gui::Div info_card(std::string title, std::string body);
// A numbered circle of `diameter` px.
gui::Div rank_badge(uint32_t number, float diameter);

}  // namespace zuna::pages
