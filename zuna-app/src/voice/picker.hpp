// ScreenSharePicker: the modal in which a user in a voice room picks what to share (screens and
// windows as cards), the quality preset, the content mode and the computer audio switch. A card
// starts the share at once.
//
// Decisions:
// - Linux offers one source, "portal": the desktop's portal dialog then asks which screen or
//   window; its card reads "Tela 1" / "Screen 1".
// - The listing runs on the background executor and a UI task fills the picker; a result that
//   arrives after the picker closed is dropped.
// - Closing hands the thumbnails to the tile images' release list, so the renderer lets go of
//   them with the other retired images.
//
// Thread contract: UI thread; VoiceUiState is borrowed per step.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::voice {

// The card labels in section order: screens ("Tela N" / "Screen N", counted in list order),
// then windows by title.
struct PickerSections {
  std::vector<std::pair<std::string, std::string>> screens;  // (source id, label)
  std::vector<std::pair<std::string, std::string>> windows;
};
PickerSections picker_sections(const std::vector<ShareSource>& sources, bool english);

// One listed source as a picker entry: the label leads with the application's name when it has
// one that is not the title; the thumbnail is made only when its bytes cover width x height x 4.
ShareSource share_source_of(const ScreenSource& source);

// Opens the picker in its loading state and starts the listing (the share button's handler).
void open_share_picker(gui::App& app, const gui::WeakEntity<Core>& core);
// The listing's end, on the UI thread: fills an open picker (or marks it failed, with one
// warning); dropped when the picker was closed meanwhile. True when the picker took it.
bool apply_screen_listing(std::expected<std::vector<ScreenSource>, std::string> result);
// Takes the picker away and retires its thumbnails.
void close_share_picker();

// `over_app`: a room app's web view may be under it, to be covered.
gui::AnyElement screen_share_picker(gui::App& app, const gui::Entity<Core>& core, bool over_app);

}  // namespace zuna::voice
