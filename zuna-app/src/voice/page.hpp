// VoiceRoomPage: one voice room, or the room of a direct call, as the community view and the
// conversations page draw it: the participant grid (or the featured tile with its strip), the
// screen share being watched, the empty room with its call-in, the room chat and side panel at
// the right edge, the theater view, the live poll card and the control bar at the bottom.
//
// Decisions:
// - The room chat panel is a slot (`room_chat_slot`) the chat view's owner fills with the
//   room's compact chat view; empty, the panel shows a plain frame.
// - The page keeps no state of its own beyond VoiceUiState (one record per UI thread).
// - A room is a view of its own (`voice_room_view`; a community's, and the direct call's on the
//   conversations page): it peeks Core and follows a digest of what it shows of the Store
//   (`room_store_digest`: the people in their tiles' order and flags, my session's flags, the
//   bar's locks and unread count, the notices, the sharers' names, the empty room's call-in,
//   the focus session, the poll card, the floating reactions and bursts by their numbers,
//   whether an app holds the stage, and what each part open over the grid shows: a popover,
//   the share picker, the radio panel, a watched screen, the theater), taken after every notify
//   of Core, so a level, someone speaking or a change elsewhere in the Store keeps it (the tiles
//   render alone). The poll composer's share is in it too (its rows' box, its error; the inputs
//   are views of their own), so a level or a typed character renders no page while it is open.
//   The digest is walked again only when the Store changed (a notify of Core but the media
//   poll's step alone) or what else it reads moved (the voice UI record's open parts, the clock's
//   marks, the snapshot's notices): a level step costs its key. A timed mark it shows (the
//   call-in's "Called", a watched screen's wait) wakes it when it lapses (`ui::wake_once`). It
//   follows a digest of what it shows of the Shell too (`room_shell_digest`: the status input,
//   the hidden poll, the apps panel's flags, the pictures that landed, the voice UI record's
//   panel, popover, theater, watch, pin, tile-menu and share-picker fields, the poll composer's
//   rows, whether each screen it may show has a picture), since the Shell notifies on every UI
//   action and for every new camera or screen frame; a notify of Core that moved neither the
//   Shell nor the Store takes it from the last. So a side panel, the room chat, a popover, the
//   poll composer or a watched screen keeps it kept through a camera's frames (the tile renders
//   alone). An app's stage and the apps panel are views of their own that follow their own
//   digests of the Store and the Shell (apps/room_views.hpp), so a camera frame renders neither.
//   The reactions' refill steps with the clock ticker, which then redraws the page too.
// - A screen's picture (watched, the theater's, my own share's preview) is a view of its own
//   that follows its frame's id: a new screen frame renders it alone. A running focus
//   session's countdown and track in the side panel are a view that follows the session and
//   wakes itself once a second, at the countdown's step, drawing the fill as of then (a
//   second moves it by a fraction of a pixel); drawn at each frame's instant it rendered with
//   every frame of the room. The mic button's glow, which follows my level, is a view of its
//   own too.
// - The header's chips (the call's clock, the connection notices, the focus countdown, the
//   radio) are a view nested in it that peeks Core and follows what they show of it
//   (`chips_digest`), which the clock ticker notifies too: a second passing renders the chips
//   and the window keeps the page. The focus chip's clock icon is a still canvas: an ordinary
//   one rendered the chips with every frame the room built. The ticker wakes at the instant a shown text next
//   reads differently (`clock_text_changes_at`), so kept chips never show a stale second.
//   Their ticking times sit in boxes as wide as the text with even digits (`steady_time_text`):
//   the header's title column shrinks beside the chips, and a second that changed a chip's width
//   moved it, so the window built the frame again with nothing kept (the whole room, at every
//   step while the side panel narrows the header).
// - A kept room page runs no code, but the root's frame hooks drop every tile view, camera or
//   screen picture and layer the frame before did not ask for: `keep_kept_room`, called before
//   them, asks again for what the page's last render asked for while the place is its room (or
//   the call's conversation).
// - The direct call's stage (the conversations page) holds the call's room view; the page
//   around it follows its digest while the call rings and once it is connected.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include <boost/json/value.hpp>

namespace zuna {
class Shell;
class Store;
}

namespace zuna::voice {

// What the caller passes for the room on screen. The community view: the channel id and name,
// the caption of the room's label, the voice icon, the full flag (not in the room and the
// people count has reached its limit). The conversations page, during a direct call: the
// call's room, the other person's name, the call caption and call mode.
struct VoiceRoomProps {
  std::string id;
  std::string name;
  std::string caption;
  std::string art;  // the background art (see `pick_room_art`)
  bool voice_icon = false;
  bool call_mode = false;
  bool full = false;
};

// What a render inside the room's own view hands back to it (page.cpp).
struct RoomRenderNotes;

struct VoiceRoomPage {
  // The page's whole element for `room`; the caller gives it the space it has (it fills it).
  // `notes`: rendered by the room's own view.
  static gui::AnyElement render(Shell& shell, const VoiceRoomProps& props, gui::Window& w, gui::Context<Shell>& cx,
                                RoomRenderNotes* notes = nullptr);
};

// The room page as a view of its own, made again when `props` change.
gui::AnyElement voice_room_view(Shell& shell, const VoiceRoomProps& props, gui::Context<Shell>& cx);
// Before the root's frame hooks: what a kept room page's last render asked for, asked again while
// the store's place is its room (a call's: its conversation); the view is dropped once it is not.
void keep_kept_room(gui::Window& w, gui::App& app);
// Lets go of the room page's view (an app global that holds Core): for a program whose store
// must end before the app does, as a test's does before its runtime shuts down.
void drop_room_page(gui::App& app);
// Renders of the room pages' views, their header chips and the focus countdown so far (tests).
struct RoomViewRenders {
  uint64_t page = 0, chips = 0, focus = 0;
  uint64_t store_walks = 0;  // walks of what the pages show of the Store
  gui::EntityId view = 0;    // the room page's view now held (0: none)
  uint64_t store_changes = 0;  // the changes of the Store that view counted (its walks' keys)
};
RoomViewRenders room_view_renders(gui::App& app);

// The participant grid for n tiles in a W x H content area (0 or less: not measured), with or
// without a pinned tile; alone = the user alone in their own room. Tiles are 200 px wide at
// least, but where the columns of 200 px tiles do not fit the width (a narrow stage beside a
// side panel), fewer columns of smaller tiles that fit both bounds.
struct GridLayout {
  int columns = 1;
  int rows = 0;
  float grid_width = 0;
  float tile_width = 200;
  float pinned_width = 0;  // 0 without a pinned tile
};
GridLayout grid_layout(size_t participants, bool pinned, bool alone, float W, float H, float reserved);
// Minutes and seconds ("05:09"), or hours from one hour ("1:00:00").
std::string call_time_text(int64_t seconds);
// The room state's focus timer: its end and length (ms); none without a well-formed start.
struct FocusTimer {
  int64_t started_at = 0;
  int64_t duration_ms = 0;
};
std::optional<FocusTimer> focus_timer(const boost::json::value* room_state);

// Camera and screen sharing for `people` in `room`: with no account record once the account
// information has loaded, a full account, a call room, or a joined private community of at most
// 50 members whose room holds at most 10 people.
bool camera_allowed(const Store& s, const std::string& room, size_t people);

// The room chat panel's content for a room (the chat view's owner installs it).
using RoomChatSlot = std::function<gui::AnyElement(Shell&, const std::string& room, gui::Window&, gui::Context<Shell>&)>;
RoomChatSlot& room_chat_slot();

}  // namespace zuna::voice
