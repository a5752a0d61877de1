// What the rail's pages keep between renders: the messages page's search field and its
// subscription and the explore and ranking pages' local choices (the open direct chat is the
// shell's one chat view). One value, held by the Shell, so a new app (tests, page shots) starts
// clean.
//
// Thread contract: UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "gui/src/text_input.hpp"

namespace zuna {
class Shell;
}

namespace zuna::pages {

struct PageState {
  // The messages page's search field, made on the first render with the Shell's re-render
  // subscription; `search_lang` is the language its placeholder was written in.
  std::optional<gui::Entity<gui::TextInput>> conversations_search;
  gui::Subscription search_listener;
  bool search_lang = false;
  // The home feed was asked for on this connection.
  bool feed_requested = false;
  // The explore page's search field.
  std::optional<gui::Entity<gui::TextInput>> explore_search;
  gui::Subscription explore_listener;
  bool explore_lang = false;
  // The open country picker: 0 none, 1 the explore page's, 2 the community settings'. One value
  // for both places, so opening one closes the other.
  uint8_t country_picker = 0;
  // The ranking page's tab: false the creators boards, true the communities board.
  bool ranking_communities = false;
  // The communities board's window: false the week, true the month.
  bool ranking_month = false;
};

// The direct-call stage's room, as the voice room page takes it.
struct CallStageRoom {
  std::string room;
  std::string name;
  std::string title;
  std::string art;
  bool community_room = false;
  bool compact = true;
  bool full = false;
};

// Views other modules own that the pages embed; empty entries draw nothing.
struct PageSlots {
  using Cx = gui::Context<Shell>;
  std::function<gui::AnyElement(Shell&, const CallStageRoom&, gui::Window&, Cx&)> voice_room;
};
PageSlots& page_slots();

}  // namespace zuna::pages
