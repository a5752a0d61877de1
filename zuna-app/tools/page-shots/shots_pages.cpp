// The rail pages' shots: the messages page with its picker, an open conversation and a call
// being placed, in Portuguese and one in English.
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

void messages(demo::Demo& d, std::optional<std::string> peer) {
  d.update([&](Store& s) { s.place = place::Dm{std::move(peer)}; });
}

}  // namespace

void add_pages_shots(ShotList& list) {
  auto home = [](demo::Demo& d) { d.update([](Store& s) { s.place = place::Home{}; }); };
  list.push_back({"home", home, std::chrono::milliseconds(1500)});
  list.push_back({"home-1180", home, std::chrono::milliseconds(1500), demo::Options{.size = {1180, 900}}});
  list.push_back({"home-en", home, std::chrono::milliseconds(1500), demo::Options{.english = true}});
  list.push_back({"explore", [](demo::Demo& d) { d.update([](Store& s) { s.open_chat(place::Explore{}); }); },
                  std::chrono::milliseconds(1500)});
  auto ranking = [](bool communities) {
    return [communities](demo::Demo& d) {
      d.update_shell([&](Shell& sh, gui::Context<Shell>&) { sh.pages.ranking_communities = communities; });
      d.update([](Store& s) { s.open_chat(place::Rankings{}); });
    };
  };
  list.push_back({"ranking", ranking(false), std::chrono::milliseconds(1500)});
  list.push_back({"ranking-communities", ranking(true), std::chrono::milliseconds(1500)});
  list.push_back({"messages-picker", [](demo::Demo& d) { messages(d, std::nullopt); }});
  list.push_back({"messages-picker-en", [](demo::Demo& d) { messages(d, std::nullopt); }, std::chrono::milliseconds(900),
                  demo::Options{.english = true}});
  list.push_back({"messages-dm", [](demo::Demo& d) { messages(d, online_friend(d)); }});
  list.push_back({"messages-call", [](demo::Demo& d) {
                    const std::string peer = online_friend(d);
                    d.update([&](Store& s) {
                      s.call = store::CallRecord{.peer = peer, .room = "call:" + peer, .outgoing = true};
                    });
                    messages(d, peer);
                  }});
}

}  // namespace zuna::shots
