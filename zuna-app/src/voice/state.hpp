// VoiceUiState: the per-UI-thread state of the voice views (the room page, its control bar and
// popovers, the tiles and their menu, the side panel, the picker and viewer, the tickers).
//
// Thread contract: UI thread. One record per thread, created on first use and kept for the run.
// `with_voice_ui` borrows it exclusively for one step; a nested borrow is a bug and aborts, so a
// step must release it before any store call or notify that could render again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/geometry.hpp"
#include "zuna-video/src/frame.hpp"

namespace zuna::voice {

enum class SidePanelTab : uint8_t { soundboard = 0, radio = 1, focus = 2 };

// One entry of the screen-share picker.
struct ShareSource {
  std::string id;     // handed to Store::start_screen_share; part of the card's element id
  std::string title;  // the card's label
  uint8_t kind = 0;   // 0 a screen, anything else a window
  std::shared_ptr<gui::ImageData> thumbnail;  // retired to the tile images' release list on close
};

struct SharePickerState {
  std::vector<ShareSource> sources;
  bool loading = false;
  bool share_audio = true;
  bool failed = false;
};

// The ambience mix the user is dragging, not yet sent. It belongs to the room it was edited in:
// a flush after a room switch drops it rather than writing it over the new room's mix.
struct PendingAmbienceMix {
  std::map<std::string, float> mix;
  gui::Instant changed_at{};
  std::string room;
};

// The sizes last measured for the room page's two slots (a room and a call); none until the
// first layout reports them.
struct PageSize {
  std::optional<gui::Size> room;
  std::optional<gui::Size> call;
};

struct VoiceUiState {
  // Clock ticker: running flag and the wall-clock deadline (ms since 1970) it keeps ticking to
  // after the room is left (the focus end).
  bool ticker_running = false;
  int64_t keep_ticking_until_ms = 0;

  bool side_panel_open = false;
  SidePanelTab side_panel_tab = SidePanelTab::soundboard;

  bool room_chat_open = false;
  std::map<std::string, int64_t> room_chat_seen_at;  // room id -> latest chat time seen (ms)

  bool mic_popover_open = false;
  bool reactions_popover_open = false;
  bool more_menu_open = false;
  bool lock_popover_open = false;
  std::optional<gui::Instant> popover_dismissed_at;  // the last close by an outside press

  std::optional<std::string> theater_user;
  std::optional<std::string> pip_user;
  std::vector<std::string> watched_screens;               // the watch list, last = shown
  std::map<std::string, gui::Instant> screen_wait_started;  // also the watch start times
  std::optional<SharePickerState> share_picker;             // the picker is open while present
  std::set<std::string> announced_watch;  // the watch set last told to the server

  std::optional<std::string> pinned_user;
  // The member popover (a tile's menu) that is open, the member whose popover a press outside
  // last closed and when, and the members muted for me.
  std::optional<std::string> participant_menu_user;
  std::optional<std::pair<std::string, gui::Instant>> menu_dismissed;
  std::set<std::string> muted_for_me;

  std::optional<PendingAmbienceMix> pending_ambience_mix;

  std::optional<gui::Instant> slow_link_since;
  PageSize page_size;

  // What the room page does when the user is in no voice room.
  void clear_panel_flags() {
    side_panel_open = false;
    room_chat_open = false;
  }
};

namespace detail {
VoiceUiState& voice_ui_record();
bool& voice_ui_borrowed();
[[noreturn]] void voice_ui_reentered();
}  // namespace detail

// Puts a fresh record in place (tests, and a UI thread that starts over).
void reset_voice_ui();

// Runs f(VoiceUiState&) with the thread's record borrowed; returns what f returns.
template <class F>
decltype(auto) with_voice_ui(F&& f) {
  bool& borrowed = detail::voice_ui_borrowed();
  if (borrowed) detail::voice_ui_reentered();
  borrowed = true;
  struct Release {
    bool& b;
    ~Release() { b = false; }
  } release{borrowed};
  return std::forward<F>(f)(detail::voice_ui_record());
}

}  // namespace zuna::voice
