// The apps views' one UI record: everything they keep between renders. Held by the Shell, so a
// new app (tests, page shots) starts clean; the views read everything else from the store.
//
// Thread contract: UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/text_input.hpp"

namespace zuna::apps {

// The apps modal's tabs.
enum class AppsTab : uint8_t { Directory = 0, Mine = 1, Bring = 2, Highlights = 3 };

struct AppsUi {
  // The room apps panel is shown; the rooms whose stage is expanded.
  bool panel_open = false;
  std::set<std::string> expanded;
  // The last search text the modal sent (trimmed).
  std::string last_search;
  // The highlights picker's choices; none until first touched (the store's then count).
  std::optional<std::vector<std::string>> picked_sites;
  std::optional<std::vector<std::string>> picked_apps;
  // The app whose images section is open in my apps.
  std::optional<std::string> images_app;
  // The submission form: the draft key its defaults were taken for, and its steppers.
  std::string form_key;
  uint32_t form_min_age = 0;
  uint32_t form_max_people = 8;
  // Search, app name, description, report details; `inputs_lang` 2 until made.
  std::optional<std::array<gui::Entity<gui::TextInput>, 4>> inputs;
  std::vector<gui::Subscription> input_listeners;
  uint8_t inputs_lang = 2;
};

}  // namespace zuna::apps
