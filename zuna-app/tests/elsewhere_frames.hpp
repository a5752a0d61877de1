// Changes of the Store that no view of Home shows, as the backend sends them: a message in a
// channel of a community never joined, someone typing there, and a presence of someone in none
// of my communities.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "zuna-core/src/store/store.hpp"

namespace zuna::test {

// Someone online in none of my communities, and their name; empty when there is none.
inline std::pair<std::string, std::string> someone_away(const Store& s) {
  for (const auto& [id, u] : s.frames.presence) {
    bool member = s.me && id == s.me->id;
    for (const auto& c : s.communities)
      member = member || std::find(c.members.begin(), c.members.end(), id) != c.members.end();
    if (!member) return {id, u.name};
  }
  return {};
}

struct ElsewhereFrame {
  const char* name;
  std::string frame;
};

// The three changes by `away`; the message's id ends in `n`, so each call's message is new.
inline std::vector<ElsewhereFrame> elsewhere_frames(const std::string& away, const std::string& away_name, int n) {
  return {
      {"a message in a channel shown nowhere",
       R"({"t":"msg","channel":"c-alheia/geral","msg":{"id":"m-longe)" + std::to_string(n) + R"(","author":")" + away +
           R"(","text":"oi de longe","at":5}})"},
      {"someone typing there", R"({"t":"typing","channel":"c-alheia/geral","user":")" + away + R"("})"},
      {"a presence change", R"({"t":"presence:batch","add":[{"id":")" + away + R"(","name":")" + away_name +
                                R"(","building":"Outra cidade"}]})"},
  };
}

}  // namespace zuna::test
