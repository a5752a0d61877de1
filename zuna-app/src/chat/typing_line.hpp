// The chat pane's typing line ("Ana is typing…", its three dots): a view of its own inside the
// pane, so someone starting or stopping typing renders this line and the window keeps the pane,
// its list and the composer around it.
//
// Thread contract: UI thread only. The Core observer holds Core weakly.
//
// Decisions:
// - It peeks Core and follows `digest` (the conversation's typing users, their names, the
//   language), taken after every notification of Core.
// - Its box is the same 22 px whatever it shows, so a render of it moves nothing around it.
// - The dots are canvases that ask for paint frames of their own (ui::typing_dots): their bounce
//   repaints them and renders neither this line nor the pane. A frame built for anything else
//   while they show renders this line with it (it holds them), which is why it is a view of its
//   own: the pane around it is kept.
#pragma once

#include <cstdint>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"

namespace zuna::chat {

class TypingLine {
 public:
  explicit TypingLine(gui::Entity<Core> core) : core(std::move(core)) {}

  static gui::Entity<TypingLine> create(gui::Entity<Core> core, gui::App& app);
  // Follows another conversation; the same key changes nothing.
  void set_conversation(std::string key, gui::Context<TypingLine>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<TypingLine>& cx);
  // What the line shows of the Store, folded.
  uint64_t digest(const Store& s) const;

  gui::Entity<Core> core;
  std::string key;
  uint64_t renders = 0;  // counted for tests
  gui::Subscription core_subscription;
};

}  // namespace zuna::chat
