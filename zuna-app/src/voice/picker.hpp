// ScreenSharePicker: the modal in which a user in a voice room picks what to share (screens and
// windows as cards), the quality preset, the content mode and the computer audio switch. A card
// starts the share at once.
//
// Decisions:
// - Linux offers one source, "portal": the desktop's portal dialog then asks which screen or
//   window; its card reads "Tela 1" / "Screen 1".
// - The listing is posted as a UI task; a result that arrives after the picker closed is dropped.
//
// Thread contract: UI thread; VoiceUiState is borrowed per step.
#pragma once

#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/voice/state.hpp"

namespace zuna::voice {

// The card labels in section order: screens ("Tela N" / "Screen N", counted in list order),
// then windows by title.
struct PickerSections {
  std::vector<std::pair<std::string, std::string>> screens;  // (source id, label)
  std::vector<std::pair<std::string, std::string>> windows;
};
PickerSections picker_sections(const std::vector<ShareSource>& sources, bool english);

// Opens the picker in its loading state and posts the listing (the share button's handler).
void open_share_picker(gui::App& app, const gui::WeakEntity<Core>& core);
// Fills an open picker with `sources`; dropped when the picker was closed meanwhile.
void fill_share_picker(std::vector<ShareSource> sources);

gui::AnyElement screen_share_picker(gui::App& app, const gui::Entity<Core>& core);

}  // namespace zuna::voice
