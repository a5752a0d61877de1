// The voice room of `make demo`: the program started by scripts/demo (ZUNA_SCRIPTED_MEDIA=1)
// runs its media on the scripted engine of the tests and page shots, so a voice channel of the
// demo community joins without a sound card, camera or forwarding unit.
//
// Decisions:
// - The least that makes the room work: the scripted engine (no devices, synthetic video)
//   stands in for the real one, and a 100 ms UI timer plays the forwarding unit's part while
//   the user is in a room: the media is "connected" to that room, two of its other people speak
//   with moving levels, and the own microphone level moves too. Leaving ends the connection.
// - The backend's demo script answers the join with the user's own voice state, so the user's
//   tile is there as on the real service; everything else (polls, effects) is the script's.
// - A participant whose voice state shares a screen gets a synthetic video (a drifting colour)
//   on every step, so the screen tile and its picture in picture show a stream; a stream
//   whose frames come from elsewhere (a test's) is left alone.
// - Only the environment variable turns it on: a normal start keeps the real engine and
//   starts no timer.
#pragma once

#include <memory>

#include "gui/src/app.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::demo_media {

// True when the program was started with ZUNA_SCRIPTED_MEDIA=1.
bool wanted();

// The scripted engine for the Store (kept alive for the whole run).
audio::EngineOptions engine_options();

// Starts the timer that plays the room's media (needs the app's Core, so after set-up).
void start(gui::App& app);
// Stops it (before the app goes).
void stop();

}  // namespace zuna::demo_media
