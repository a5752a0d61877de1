// The apps modal and the lists it shares with the room apps panel: the directory (compact rows
// or a two-column grid with search results), my apps (cards with their state, refusal line,
// review flags and the owner's actions), the modal's frame with its four tabs, and the one way
// to open the modal at a tab.
//
// Thread contract: UI thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"

namespace zuna {
class Shell;
struct Core;
namespace records {
struct MyApp;
}
}  // namespace zuna
namespace zuna::apps {
struct AccountFacts;
}
namespace zuna::shell {
struct Routes;
}

namespace zuna::apps {

gui::AnyElement AppsDirectory(Shell& sh, bool compact, gui::Window& w, gui::Context<Shell>& cx);
gui::AnyElement MyAppsSection(Shell& sh, bool compact, gui::Window* w, gui::Context<Shell>& cx);
gui::AnyElement MyAppsList(Shell& sh, const std::vector<records::MyApp>& list, bool compact, gui::Window* w,
                           gui::Context<Shell>& cx);
// The modal's content for `tab`, at most 720 px high.
gui::AnyElement AppsHome(Shell& sh, uint8_t tab, float budget, gui::Window& w, gui::Context<Shell>& cx);

// Opens the apps modal at `tab` and has the store load that tab's list.
void open_apps_directory(Shell& sh, uint8_t tab, gui::Window& w, gui::Context<Shell>& cx);

// The four shared inputs (search, app name, description, report details), made once per Shell
// with their placeholders in the store's language.
std::array<gui::Entity<gui::TextInput>, 4> AppFormInputs(Shell& sh, gui::Window& w, gui::Context<Shell>& cx);

// The refusal line's label for a reason code.
std::string refusal_label(const std::optional<std::string>& code, bool english);
// Own apps whose lower-cased name or description holds the lower-cased query (list order).
std::vector<records::MyApp> own_matches(const std::vector<records::MyApp>& mine, std::string_view query);

// The bring and highlights tabs' content (index 0 and 1), filled by their owners.
std::array<std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)>, 2>& apps_tab_views();

// Fills the modal kind table's apps entry and the shell's route.
void install_apps_modal(shell::Routes& r);

}  // namespace zuna::apps
