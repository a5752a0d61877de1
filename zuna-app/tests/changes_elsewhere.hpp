// Store changes that a page showing something else must not render for: a message in a
// channel it does not show and someone it does not show coming online. Each is applied inside
// the caller's update, which notifies Core as any store change does.
#pragma once

#include <string>

#include "zuna-core/src/store/store.hpp"

namespace zuna::test {

inline void message_in(Store& s, const std::string& channel, const std::string& author) {
  records::Msg m;
  m.id = "m-elsewhere-" + std::to_string(s.messages[channel].size());
  m.author = author;
  m.text = "em outro canal";
  m.at = s.server_now_ms();
  s.messages[channel].push_back(std::move(m));
}

inline void stranger_online(Store& s) {
  records::LiveUser u;
  u.id = "u-far-away";
  u.name = "Alguém Longe";
  s.frames.presence[u.id] = u;
}

}  // namespace zuna::test
