// PipeWire's library set-up, made once for the process by every module that talks to the daemon
// (the microphone watch, the screen's audio and video streams): `pw_init` is not safe to run
// from two threads at once, and those modules start on threads of their own.
//
// Thread contract: any thread.
#pragma once

namespace zuna::video {

void pipewire_init_once();

}  // namespace zuna::video
