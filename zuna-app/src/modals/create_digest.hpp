// What the create-or-join modal shows of the Shell and of this thread's view records, as one
// digest: the modal layer keeps the modal while it holds (Core it reads tracked).
//
// Thread contract: UI thread.
//
// Decisions:
// - The name, description and invite code are inputs read tracked where the modal shows them
//   (the title, Create's and Join's enabling): their changes render it as theirs, so no text
//   is here.
// - The uploaded cover goes in with whether its pixels are decoded: the decode's end is a
//   notify of the Shell alone.
// - The frame's width and the banner's height follow the window's size, whose change renders
//   every kept view.
// - A field the modal starts to show from the Shell or a per-thread record goes into this
//   digest, or the modal stays as it was until Core notifies.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/src/app.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna

namespace zuna::modals {

std::optional<uint64_t> create_shell_digest(const Shell& sh, const Store& st, gui::App& app);

}  // namespace zuna::modals
