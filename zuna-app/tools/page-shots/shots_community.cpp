// The community page's shots (banner and compact headers, the menu, the members panel, the
// welcome card, the subscription wall, "Conectando") and the settings modal's tabs.
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

void enter(demo::Demo& d, const std::string& community, const std::string& channel) {
  d.update([&](Store& s) {
    s.enter_community(community);
    if (!channel.empty()) s.open_chat(place::Channel{community, channel});
  });
}

void settings_tab(demo::Demo& d, const std::string& community, uint8_t tab) {
  enter(d, community, community + "/geral");
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.controls.settings_tab = tab;
    sh.open_modal(Modal::ManageCommunity{community}, d.window->window(), cx);
  });
}

}  // namespace

void add_community_shots(ShotList& list) {
  list.push_back({"community-compact", [](demo::Demo& d) { enter(d, "c-0000000001", "c-0000000001/geral"); }});
  list.push_back({"community-banner", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      for (auto& c : s.communities)
                        if (c.id == "c-0000000002") c.banner = true;
                    });
                    enter(d, "c-0000000002", "c-0000000002/geral");
                  }});
  list.push_back({"community-menu", [](demo::Demo& d) {
                    enter(d, "c-0000000003", "c-0000000003/geral");
                    d.update([](Store& s) { s.prefs.welcomed.insert("c-0000000003"); });
                    d.advance(300ms);
                    d.window->click("banner-text");
                    d.advance(100ms);
                    d.window->click("bn-notify");
                  }});
  list.push_back({"community-members", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      auto& r = s.rosters["c-0000000001"];
                      r.loaded = true;
                      r.sections = {{"owner", "", 1, 1}, {"online", "", 6, 6}, {"offline", "", 223, 4}};
                      const char* names[] = {"Luana", "Caio", "Bia", "Rafa", "Duda", "Teo", "Nina", "Gabi", "Leo", "Malu", "Iara"};
                      for (uint64_t i = 0; i < 11; ++i)
                        r.rows[i] = records::MemberRow{"u-0" + std::to_string(10 + i), names[i], std::nullopt, i < 7,
                                                       i == 0 ? "owner" : i == 2 ? "mod" : ""};
                    });
                    enter(d, "c-0000000001", "c-0000000001/geral");
                  }});
  list.push_back({"community-welcome", [](demo::Demo& d) { enter(d, "c-0000000004", ""); }});
  list.push_back({"community-wall", [](demo::Demo& d) {
                    d.update([](Store& s) {
                      s.account_io.market.on = true;
                      s.account_io.market.locked.insert("c-0000000005");
                    });
                    enter(d, "c-0000000005", "");
                  }});
  list.push_back({"community-connecting", [](demo::Demo& d) { d.update([](Store& s) { s.place = place::Channel{"c-0000000001", ""}; }); },
                  900ms, demo::Options{.welcome = false}});
  list.push_back({"community-voice", [](demo::Demo& d) {
                    enter(d, "c-0000000001", "c-0000000001/geral");
                    d.advance(300ms);
                    d.window->click("ch-c-0000000001/sala-de-estar");
                  }});
  const std::pair<const char*, uint8_t> tabs[] = {
      {"settings-general", comunidade::kGeneral}, {"settings-channels", comunidade::kChannels},
      {"settings-members", comunidade::kMembers}, {"settings-invites", comunidade::kInvites},
      {"settings-privacy", comunidade::kPrivacy}, {"settings-welcome", comunidade::kWelcome},
      {"settings-roles", comunidade::kRoles},     {"settings-emojis", comunidade::kEmojis},
      {"settings-delete", comunidade::kDelete},
  };
  for (const auto& [name, tab] : tabs) {
    list.push_back({std::string("community-") + name, [tab = tab](demo::Demo& d) { settings_tab(d, "c-0000000001", tab); },
                    1200ms});
  }
  list.push_back({"community-settings-moderator", [](demo::Demo& d) { settings_tab(d, "c-0000000003", comunidade::kGeneral); },
                  1200ms});
}

}  // namespace zuna::shots
