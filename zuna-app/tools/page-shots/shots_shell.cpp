// The shell's own shots: each route, the gates, the title bar states and the rail.
#include "zuna-core/src/store/store.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"

namespace zuna::shots {

namespace {

void go(demo::Demo& d, Place p) {
  d.update([p = std::move(p)](Store& s) { s.place = p; });
}

}  // namespace

void add_shell_shots(ShotList& list) {
  list.push_back({"home", [](demo::Demo& d) { go(d, place::Home{}); }});
  list.push_back({"community", [](demo::Demo& d) {
                    const auto& c = d.store().frames.communities;
                    if (!c.empty() && !c.front().channels.empty())
                      go(d, place::Channel{c.front().id, c.front().channels.front().id});
                  }});
  list.push_back({"messages", [](demo::Demo& d) { go(d, place::Dm{}); }});
  list.push_back({"explore", [](demo::Demo& d) { go(d, place::Explore{}); }});
  list.push_back({"ranking", [](demo::Demo& d) { go(d, place::Rankings{}); }});
  list.push_back({"reconnecting", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      s.gateway_state = GatewayState::offline;
                      s.frames.reconnect_banner = true;
                    });
                  }});
}

}  // namespace zuna::shots
