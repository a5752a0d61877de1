/*
 * Toggles the user's own reaction on a locally held message, then sends a "react" frame with the
 * same chat, id and emoji, even when that message is not held here.
 */
#include <algorithm>

#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

void Store::react(std::string_view chat, std::string_view id, std::string_view emoji) {
  const std::string mine = my_id();
  if (mine.empty()) return;
  play_sfx(14);
  size_t copies = 0;
  if (auto it = messages.find(std::string(chat)); it != messages.end()) {
    copies = size_t(std::count_if(it->second.begin(), it->second.end(), [&](const auto& x) { return x.id == id; }));
    for (auto& m : it->second) {
      if (m.id != id) continue;
      auto r = std::find_if(m.reactions.begin(), m.reactions.end(),
                            [&](const auto& e) { return e.first == emoji; });
      if (r == m.reactions.end()) {
        m.reactions.push_back({std::string(emoji), {mine}});
      } else if (auto u = std::find(r->second.begin(), r->second.end(), mine); u != r->second.end()) {
        r->second.erase(u);
        // An emoji whose last user leaves is removed whole, so no empty entry remains; r is
        // invalid after this.
        if (r->second.empty()) m.reactions.erase(r);
      } else {
        r->second.push_back(mine);
      }
      // Only the first copy is toggled, though copies counted them all to choose the kind of
      // revision bump below.
      break;
    }
  }
  // Named only for a single copy: the view finds a message by its id.
  if (copies == 1) store::bump_rev_message(*this, chat, id);
  else bump_rev(chat);
  boost::json::object m;
  m["t"] = "react";
  m["channel"] = chat;
  m["id"] = id;
  m["emoji"] = emoji;
  send_value(m);
}

}  // namespace zuna
