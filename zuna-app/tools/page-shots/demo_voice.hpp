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
// Joins the room of six and puts the room on screen; the camera and screen frames are shown.
void enter_room_of_six(Demo& d);
// Its parts: what the server says of the room (its six people, radio, focus, poll, and an
// update ready), and what the media engine says once connected (levels, camera and screen
// frames). A user path joins in between by the room list.
void room_of_six_frames(Demo& d);
void room_of_six_media(Demo& d, bool screen = true);

}  // namespace zuna::demo
