// The demo's voice room of six: me speaking, a speaker on camera, one muted, one muted and
// deafened, a second camera and a screen share; the room radio "garoa" with rain, a focus
// session under way, an open poll and an update ready to install. Camera and screen frames come
// from the scripted media's synthetic decoder.
#pragma once

#include <string>

#include "zuna-app/tools/page-shots/demo.hpp"

namespace zuna::demo {

// The demo's first voice room (where the room of six meets).
std::string voice_room(Demo& d);
// Joins the room of six and puts the room on screen, with no path: for the frame benchmark and
// the webview test, which measure the room rather than the way in. Shots join by the room list.
void enter_room_of_six(Demo& d);
// Its parts: what the server says of the room before the user joins (its five people, who
// speaks, the radio, the focus timer, the poll) with the updater's answer that an update is
// ready (its notice closed by the user), and what the media engine says once connected (levels,
// the own voice, camera and screen frames). A user path joins in between by the room list.
void room_of_six_frames(Demo& d);
void room_of_six_media(Demo& d, bool screen = true);
// The updater's answer that `version` is ready, handled as the program handles its check's
// result; with `close_notice` the user then closes the notice it raises.
void update_ready(Demo& d, const std::string& version = "1.4.0", bool close_notice = true);

}  // namespace zuna::demo
