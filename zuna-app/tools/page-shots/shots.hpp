// The table of page-shots: one entry per picture, NAME.png. Each module with views adds its own
// entries in its own file (an `add_*_shots` function) and one line in `all_shots`.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "zuna-app/tools/page-shots/demo.hpp"

namespace zuna::shots {

struct Shot {
  std::string name;
  // Puts the fresh demo app in the state to draw (place, flags, clicks, hovers). It may set
  // entries of the shell's route table; the tool puts the table back after the shot.
  std::function<void(demo::Demo&)> prepare;
  // Time left to run after `prepare` so entrances settle before the frame is taken.
  std::chrono::milliseconds settle{900};
  demo::Options options{};
  // A shot reached by the user's own path (clicks and keys on the real shell, see
  // `paths.hpp`) says what that path opens: an empty answer when the view shows, else what is
  // missing. The tool fails a shot whose path did not open its view, and `--check` runs only
  // these paths.
  std::function<std::string(demo::Demo&)> opened{};
  // The join a dead button on the path still waits for: the shot is reported blocked, and it
  // fails once its path opens the view, so the mark goes when the join is made.
  std::string blocked_by{};
  // The CI run (`--check --ci`) keeps to the rail, the title bar, the room list and the
  // create-or-join, update, call and voice flows; other paths run in a full `--check`.
  bool ci = true;
  // Drawn on the X11 platform, where a view with a window of its own (the voice overlay) has
  // one: the tool runs the shot in a child of its own on a private Xvfb.
  bool x11 = false;
  // Chooses a file through the desktop's file chooser portal: the tool runs the shot in a child
  // of its own whose session bus is a private one, where the shot serves a stand-in portal.
  bool portal = false;
  // "NAME=VALUE" entries of the environment the program reads (a switch read once per run, the
  // display the web view program would open): the tool runs the shot in a child of its own
  // started with them.
  std::vector<std::string> env{};
  // The window the picture is taken of, when not the main window.
  std::function<gui::Window*(demo::Demo&)> picture_of{};
};
using ShotList = std::vector<Shot>;

// `shot`, its path checked by a full `--check` but not by the CI run.
inline Shot beside_ci(Shot shot) {
  shot.ci = false;
  return shot;
}

void add_shell_shots(ShotList& list);
void add_chat_shots(ShotList& list);
void add_voice_shots(ShotList& list);
void add_voice_room_shots(ShotList& list);
void add_overlay_shots(ShotList& list);
void add_settings_shots(ShotList& list);
void add_profile_shots(ShotList& list);
void add_pages_shots(ShotList& list);
void add_explore_shots(ShotList& list);
void add_community_shots(ShotList& list);
void add_account_pages_shots(ShotList& list);
void add_projects_shots(ShotList& list);
void add_composer_shots(ShotList& list);
void add_wall_shots(ShotList& list);
void add_events_shots(ShotList& list);
void add_apps_shots(ShotList& list);
void add_pets_shots(ShotList& list);
void add_create_shots(ShotList& list);
void add_ads_shots(ShotList& list);
void add_flow_shots(ShotList& list);

// Every shot, in table order.
ShotList all_shots();

}  // namespace zuna::shots
