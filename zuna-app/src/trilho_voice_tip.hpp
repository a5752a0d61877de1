// The rail's voice card: the tooltip of a community with people in its voice rooms. It shows
// the community's name, up to five faces, "+N" for the others and the head count, asks the
// server for fresh occupancy when it opens and every 4 s while it stays open (the store's own
// 4-second rule keeps a quick re-entry from asking again), and follows every change of Core.
//
// Thread contract: UI thread.
#pragma once

#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::trilho {

// Up to `limit` ids of people in the community's voice rooms, in room then id order, and how
// many people are there in all.
struct VoicePeople {
  std::vector<std::string> ids;
  uint64_t total = 0;
};
VoicePeople voice_people_of(const Store& s, std::string_view community, size_t limit);

// "1 pessoa em voz" / "1 person in voice", else the number and " pessoas em voz" / " people in voice".
std::string in_voice_count(uint64_t n, bool english);

struct VoiceTip {
  gui::Entity<Core> core;
  std::string community;
  std::string name;
  gui::Subscription subscription;
  gui::Task refresh;
  gui::AnyElement render(gui::Window& w, gui::Context<VoiceTip>& cx);
};

// Attaches the voice card to the rail entry of `community` (the rail's `rail_voice_tip`).
gui::Div rail_voice_tip(gui::Div entry, const std::string& community, const std::string& name);

}  // namespace zuna::trilho
