// The receive states of the other participants' voice and screen audio, kept in step with the
// forwarding unit's track list and the direct call, and the routes of incoming packets into
// them. Everything here runs on the session task.
//
// Lock order: the engine holds one lock at a time, so new receive states (an Opus decoder
// each) are built with no lock held and only inserted under the map's lock.
#pragma once

#include "zuna-media/src/audio/engine_shared.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna::imp {

// (user id, mid) pairs, in the unit's order.
using TrackList = std::vector<std::pair<std::string, std::string>>;

void sync_mic_peers(audio::EngineShared& s, const TrackList& tracks);
void sync_screen_audio_peers(audio::EngineShared& s, const TrackList& tracks);
void set_direct_peer(audio::EngineShared& s, std::optional<std::string> peer);
bool mic_track_is(audio::EngineShared& s, const std::string& user, std::string_view mid);
void push_mic_packet(audio::EngineShared& s, const std::string& user, jitter::AudioPacket packet);
void push_screen_audio_packet(audio::EngineShared& s, const std::string& user, std::string_view mid,
                              jitter::AudioPacket packet);
void push_direct_screen_audio_packet(audio::EngineShared& s, const std::string& user,
                                     jitter::AudioPacket packet);
void remove_peer(audio::EngineShared& s, const std::string& user);

// The room's participants as the unit lists them: every level starts at 0, not speaking.
void set_peer_list(audio::EngineShared& s, const std::vector<std::string>& users);
void set_server_speakers(audio::EngineShared& s, std::vector<std::string> users);

}  // namespace zuna::imp
