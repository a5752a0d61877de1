// LivePollCard: one live poll of the room the user is in: state, question, one row per option,
// totals only (a secret ballot) and the last poll error. It keeps no state; the page decides
// which poll to show and which ones the user hid.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-core/src/store/aovivo.hpp"

namespace zuna::voice {

struct PollRow {
  std::string text;
  uint32_t count = 0;
  float fraction = 0;
  uint32_t percent = 0;
  bool picked = false;
  bool highlighted = false;
};
struct PollView {
  uint32_t total = 0;
  bool can_vote = false;
  bool show_results = false;
  std::vector<PollRow> rows;
};
PollView poll_view(const store::LivePoll& poll);
// "{votes} · {secret ballot}".
std::string poll_footer(uint32_t total, bool english);

struct PollCardInputs {
  bool english = false;
  bool may_end = false;
  std::optional<std::string> error;
  // Adds the poll id to the page's hidden set.
  std::function<void(gui::App&, const std::string&)> hide;
};

// The floating card panel the voice widgets put cards in.
gui::Div floating_card(gui::AnyElement content);

gui::Div live_poll_card(const store::LivePoll& poll, const PollCardInputs& in,
                        const gui::Entity<Core>& core);

}  // namespace zuna::voice
