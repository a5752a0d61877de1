// The showcase sections of the profile modal: the featured site over the banner, the grid of
// published sites and apps (ending with the GitHub card), the older highlights of the user card,
// the pet with its bubble on the avatar, and the projects row. Pure renders of the store.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gui/src/element.hpp"
#include "zuna-core/src/ranking/kinds.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::social {

// A url that begins with "https://".
bool is_secure(std::string_view url);
// The text after the first "://" up to the next "/"; the whole rest without a "/".
std::string card_host(std::string_view url);

// The first "site" creation with a secure link, whatever the record's privacy.
const records::Creation* featured_creation(const ranking::Profile& record);
// The grid's creations (at most 12), in list order.
std::vector<const records::Creation*> site_items(const ranking::Profile& record);

// The card that fills the banner box, "p-featured"; none without a featured site or while private.
std::optional<gui::AnyElement> featured_card(Shell& shell, const ranking::Profile& record, bool own, bool wide,
                                             gui::Context<Shell>& cx);
// "Projetos" with the grid (or the own hint), then the GitHub card; none for a private record of
// someone else.
std::optional<gui::AnyElement> sites_section(Shell& shell, const Store& store, const ranking::Profile& record,
                                             bool own, gui::Context<Shell>& cx);
// The user card's highlights, "hl-" + position; none when the sites take their place.
std::optional<gui::AnyElement> card_highlights(const Store& store, std::string_view user,
                                               const std::optional<std::pair<ranking::Profile, bool>>& summary);

// The label "Bichinho" over the framed content.
gui::Div pet_section(bool english, gui::AnyElement content);
std::optional<gui::AnyElement> pet_block(Shell& shell, const Store& store, std::string_view user,
                                         gui::Context<Shell>& cx);
// The 34 px circle with the pet's idle picture, placed on the avatar.
std::optional<gui::AnyElement> pet_bubble(Shell& shell, const Store& store, std::string_view user,
                                          gui::Context<Shell>& cx);

// "mine" for the own profile, else "owner:" + id.
std::string project_list_key(const Store& store, std::string_view user);
std::optional<gui::AnyElement> projects_section(Shell& shell, const Store& store, std::string_view user,
                                                gui::Context<Shell>& cx);

}  // namespace zuna::social
