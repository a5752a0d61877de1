// ParticipantTile: the card of one person in a voice room (camera or avatar with speaking rings,
// the name pill with its marks, the green glow, floating reactions, the quick-reaction burst,
// the pin and more buttons) and ParticipantMenu, the popover of another person's tile
// (personal volume 0-200 %, mute for me, message, profile).
//
// Decisions:
// - The owner's side (profile modal, direct conversation) comes as callbacks, so the tile mounts
//   under any view; the room page passes the Shell's `show_member_profile` and `message_member`,
//   which close the popover. Its other actions are the voice controls' (controls.hpp).
// - The personal volume is the shell actions' `set_member_volume` (one prefs save).
// - A speaker's border follows the level, so it is not the tile's own border (which the
//   frosted layer blurs with the tile's fill) but a ring painted over the blur: a level step
//   then leaves the kept blur alone. The tile's own border is clear while it speaks (its
//   fill and the ring compose as the old border did); a camera tile blurs nothing and keeps
//   the border on the tile.
// - A connecting person's spinner is a view of its own (`ui::spinner_view`): its paint frames
//   render it alone and the tile is kept around it.
//
// Thread contract: UI thread; VoiceUiState is borrowed per step.
#pragma once

#include <functional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-core/src/records/users.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-video/src/frame.hpp"

namespace zuna::voice {

struct TileInputs {
  std::string user;
  records::VoiceFlags flags;
  bool is_me = false;
  float width = 240;
  bool in_room = false;  // the user's current voice room is the page's room
  bool featured = false;
};

struct TileActions {
  std::function<void(gui::Window&, gui::App&, const std::string& user)> open_profile;
  std::function<void(gui::Window&, gui::App&, const std::string& user)> open_dm;
};

// What one render of the tile works out.
struct TileModel {
  float level = 0;  // L: 0 when muted, else the level within 0..1
  bool speaking = false;
  bool spinner = false;
  bool weak_network = false;
  float avatar = 40;  // A
  bool you_label = false;
  bool more_button = false;
};
TileModel tile_model(const Store& s, const audio::MediaSnapshot& media, const TileInputs& in);

// Everything one render of the tile takes from the Store, the media snapshot, the voice UI
// state and the picture caches. The tile's view follows its digest, so what the tile shows
// must come from here and nowhere else.
struct TileData {
  TileModel m;
  store::UserCard card;
  std::shared_ptr<gui::ImageData> photo;  // the uploaded photo, once loaded
  bool english = false;
  bool reduced = false;  // no burst
  bool menu_open = false, muted_for_me = false, can_dm = false;
  float volume = 1;
  video::SharedImage frame;  // the camera frame shown; null: the avatar
  bool mirror = false;
  std::vector<RecentReaction> reactions;           // this person's, oldest first
  std::optional<store::QuickReactionBurst> burst;  // the latest, unless reduced
};
TileData tile_data(const Store& s, const audio::MediaSnapshot& media, const TileInputs& in, bool app_reduced);
uint64_t tile_digest(const TileData& d);

gui::AnyElement participant_tile(const TileData& d, const gui::Entity<Core>& core, const TileInputs& in,
                                 const TileActions& actions);

// A right press on the tile: opens the menu unless an outside press closed this user's menu
// less than 300 ms ago (that same press, when it lands on the tile, leaves the menu closed).
void right_press_opens_menu(const std::string& user, gui::Instant now);
// The more button's click: closes the open menu, else opens it unless an outside press closed
// this user's menu less than 300 ms ago.
void more_button_click(const std::string& user, gui::Instant now);

}  // namespace zuna::voice
