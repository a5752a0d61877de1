#include "zuna-app/src/shell/navigation.hpp"

#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::shell {

std::string page_key(const Place& p) {
  struct Visit {
    std::string operator()(const place::Home&) const { return "home"; }
    std::string operator()(const place::Channel& c) const { return "c:" + c.community; }
    std::string operator()(const place::Dm&) const { return "dms"; }
    std::string operator()(const place::Explore&) const { return "explore"; }
    std::string operator()(const place::Rankings&) const { return "ranking"; }
  };
  return std::visit(Visit{}, p);
}

std::string page_title(const Store& s) {
  const bool en = s.english;
  struct Visit {
    const Store& s;
    bool en;
    const texts::MainTexts& t;
    std::string operator()(const place::Home&) const { return std::string(t.home); }
    std::string operator()(const place::Channel& c) const {
      const store::Community* com = s.community(c.community);
      return com ? store::builders_display_name(com->id, com->name, en) : std::string();
    }
    std::string operator()(const place::Dm& d) const {
      if (d.peer) return s.user(*d.peer).name;
      return std::string(t.messages);
    }
    std::string operator()(const place::Explore&) const { return std::string(t.explore); }
    std::string operator()(const place::Rankings&) const { return en ? "Leaderboard" : "Ranking"; }
  };
  return std::visit(Visit{s, en, texts::MainTexts::for_language(en)}, s.place);
}

std::optional<std::string> landing_channel(const store::Community& c) {
  const store::Channel* first = nullptr;
  const store::Channel* first_text = nullptr;
  for (const auto& cat : c.categories) {
    for (const auto& ch : cat.channels) {
      if (c.landing && ch.id == *c.landing) return ch.id;
      if (!first) first = &ch;
      if (!first_text && !ch.voice) first_text = &ch;
    }
  }
  if (first_text) return first_text->id;
  if (first) return first->id;
  return std::nullopt;
}

bool open_community(Store& s, std::string_view id) {
  const store::Community* c = s.community(id);
  if (!c) return false;
  auto channel = landing_channel(*c);
  if (!channel) return false;
  s.open_chat(place::Channel{c->id, *channel});
  return true;
}

}  // namespace zuna::shell
