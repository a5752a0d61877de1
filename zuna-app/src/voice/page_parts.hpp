// The voice room page's pieces around its stage, for the page's own files: the control bar with
// its popovers, the header's chips, the empty room's call-in and my share's card, plus the small
// helpers the page and these pieces share (page.cpp draws the page and its views).
//
// Thread contract: UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/voice/page.hpp"

namespace zuna::voice::room_page {

using shell::with_store;

inline constexpr uint32_t kLime = 0xDBFF5A, kRed = 0xFC4F48, kText = 0xF3F2EF;

inline gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// Asks for `sound` (none: 0) and notifies Core, in one update.
void notify_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound = 0);

// The room chat's messages from others since the user last looked at it.
uint32_t unread_count(const Store& s, const std::string& room);
// The green glow that rises with my level while I speak.
gui::AnyElement mic_glow(const audio::MediaSnapshot& media);

// `glow`: the glow made by the caller (a view of its own inside the room's view); none: made here.
gui::AnyElement control_bar(Shell& shell, const Store& s, const std::string& room, size_t people,
                            const gui::Entity<Core>& core, gui::WeakEntity<Shell> weak_shell, gui::App& app,
                            bool over_app, std::optional<gui::AnyElement> glow);
gui::AnyElement header_chips(const Core& k, const VoiceRoomProps& p, bool in_room, bool narrow, gui::App& app,
                             const gui::Entity<Core>& core);
gui::AnyElement empty_room(const Store& s, const VoiceRoomProps& p, bool alone, const gui::Entity<Core>& core,
                           size_t people);
gui::AnyElement own_share_card(const Store& s, const gui::Entity<Core>& core, std::optional<gui::AnyElement> picture);

}  // namespace zuna::voice::room_page
