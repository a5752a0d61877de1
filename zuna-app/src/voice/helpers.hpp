// Small view helpers of the voice room page: the panels' entrance step, the poll composer's
// field box, the edge shades over the page background and the microphone error texts.
//
// Thread contract: UI thread (the element builders); the rest anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

// One step of a panel's entrance at eased progress t: it fades in while settling from 20 px to
// the right of its place. Other styles are left as they were.
gui::Div panel_slide_in(gui::Div el, float t);

// The box of one poll composer field around its input.
gui::Div poll_field(const gui::Entity<gui::TextInput>& input);

// A two-stop gradient of one colour (0xRRGGBB) from `start_alpha` to `end_alpha`.
gui::LinearGradient edge_shade(uint32_t rgb, float angle_deg, float start_alpha, float end_alpha);

// The message shown for the audio engine's microphone error kind, in the table's language.
std::string mic_error_text(const texts::MainTexts& t, std::string_view kind);

}  // namespace zuna::voice
