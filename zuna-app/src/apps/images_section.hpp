// The images section of one of my apps (icon, cover, preview): each slot's picture or its
// framing editor, and its change, frame and back-to-automatic buttons; and the upload task a
// change starts (the file chooser, the preparation off the UI thread, the store's upload).
//
// Decisions:
// - Each change prepares into a file of its own ("app-<kind>-<mark>.<ext>" in the data
//   directory), removed as soon as the store has read it, so two overlapping changes never
//   upload each other's picture and no prepared file stays behind.
//
// Thread contract: UI thread.
#pragma once

#include <filesystem>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {
class Shell;
namespace records {
struct MyApp;
}
}  // namespace zuna

namespace zuna::apps {

struct ImageSlot {
  std::string_view kind, pt, en;
  float width, height;
  float radius;  // of the framing editor's output frame
  // Set where the shared texts table holds the slot's name; `pt` and `en` are empty then.
  std::string_view texts::MainTexts::* shared = nullptr;
};
inline constexpr ImageSlot kImageSlots[] = {
    {"icone", "Ícone", "Icon", 96, 96, 12},
    {"capa", {}, {}, 240, 96, 8, &texts::MainTexts::cover},
    {"previa", "Prévia", "Preview", 183, 96, 8},
};

gui::AnyElement app_images_section(Shell& sh, const records::MyApp& app, gui::Window& w, gui::Context<Shell>& cx);

// One image change: asks for a file, prepares it into `prepared` off the UI thread, then has the
// store upload it (or shows the kind's notice). Nothing happens when the chooser is dismissed or
// the Shell is gone by then.
void upload_picked_image(gui::App& app, gui::WeakEntity<Shell> view, std::string app_id, std::string kind,
                         std::filesystem::path prepared);

// The chooser the images section uses: the desktop's (a test puts its own and then the one it found).
images::Chooser& app_image_chooser();

// Closes the framing editor of one of `app`'s images when it is the open one (its section closes
// or gives way to another app's); another place's editor stays open.
void close_app_framing(const std::string& app);

// Framing changes of app images reach the store (Store::update_app_media).
void install_app_images();

}  // namespace zuna::apps
