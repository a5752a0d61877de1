// The rail pages' shots: the messages page with its picker, an open conversation and a call
// being placed, in Portuguese and one in English.
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// The first accepted friend who is online, else any friend.
std::string online_friend(demo::Demo& d) {
  const Store& s = d.store();
  for (const auto& f : s.frames.friends)
    if (f.state == "accepted" && s.frames.presence.contains(f.id)) return f.id;
  return s.frames.friends.empty() ? std::string("u-020") : s.frames.friends.front().id;
}

// Messages from the rail, then the friend's conversation from its list.
void messages(demo::Demo& d, std::optional<std::string> peer) {
  paths::click(d, "rail-dms");
  if (peer) paths::click(d, "dm-" + *peer);
}

// The friend's conversation open beside the list: its header names the friend.
std::function<std::string(demo::Demo&)> in_conversation() {
  return [](demo::Demo& d) {
    const auto* dm = std::get_if<place::Dm>(&d.store().place);
    if (!dm || dm->peer != online_friend(d)) return std::string("the friend's conversation is not open");
    return paths::shows_all({"dm-page", "dm-call"})(d);
  };
}

}  // namespace

void add_pages_shots(ShotList& list) {
  // Home from another page, so the tile's click is what brings it.
  auto home = [](demo::Demo& d) {
    paths::click(d, "rail-dms");
    paths::click(d, "rail-home");
  };
  const auto at_home = paths::shows("page-home");
  list.push_back({"home", home, std::chrono::milliseconds(1500), {}, at_home});
  list.push_back({"home-1180", home, std::chrono::milliseconds(1500), demo::Options{.size = {1180, 900}}, at_home});
  list.push_back({"home-en", home, std::chrono::milliseconds(1500), demo::Options{.english = true}, at_home});
  list.push_back({"explore", [](demo::Demo& d) { paths::click(d, "rail-explore"); }, std::chrono::milliseconds(1500), {},
                  paths::shows("page-explore")});
  // The boards' last chip is the communities' board.
  auto ranking = [](bool communities) {
    return [communities](demo::Demo& d) {
      paths::click(d, "rail-ranking", std::chrono::milliseconds(800));
      if (!communities) return;
      std::string last;
      for (int i = 0; i < 16; ++i)
        if (d.window->bounds("rk-board-" + std::to_string(i))) last = "rk-board-" + std::to_string(i);
      if (!last.empty()) paths::click(d, last);
    };
  };
  list.push_back({"ranking", ranking(false), std::chrono::milliseconds(1500), {}, paths::shows("page-ranking")});
  list.push_back({"ranking-communities", ranking(true), std::chrono::milliseconds(1500), {},
                  [](demo::Demo& d) {
                    if (!d.shell_state().pages.ranking_communities) return std::string("the communities' board is not open");
                    return paths::shows("page-ranking")(d);
                  }});
  list.push_back({"messages-picker", [](demo::Demo& d) { messages(d, std::nullopt); }, std::chrono::milliseconds(900),
                  {}, paths::shows("dm-picker")});
  list.push_back({"messages-picker-en", [](demo::Demo& d) { messages(d, std::nullopt); }, std::chrono::milliseconds(900),
                  demo::Options{.english = true}, paths::shows("dm-picker")});
  list.push_back({"messages-dm", [](demo::Demo& d) { messages(d, online_friend(d)); }, std::chrono::milliseconds(900),
                  {}, in_conversation()});
  // The conversation's call button places the call.
  list.push_back({"messages-call", [](demo::Demo& d) {
                    messages(d, online_friend(d));
                    paths::click(d, "dm-call", std::chrono::milliseconds(600));
                  }, std::chrono::milliseconds(900), {}, paths::shows("call-stage")});
}

}  // namespace zuna::shots
