// The community page's shots (banner and compact headers, the menu, the members panel, the
// welcome card, the subscription wall, "Conectando") and the settings modal's tabs.
#include <boost/json.hpp>

#include <QTemporaryDir>

#include <filesystem>

#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/portal.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

using namespace std::chrono_literals;

// The community's tile in the rail, then the channel's row in its room list.
void enter(demo::Demo& d, const std::string& community, const std::string& channel) {
  paths::reveal(d, "rail-list", "guild-" + community);
  paths::click(d, "guild-" + community);
  if (!channel.empty()) paths::click(d, "ch-" + channel);
}

// The community's page, with the channel open when one is named.
std::function<std::string(demo::Demo&)> in_community(std::string community, std::string channel = {},
                                                     std::string also = {}) {
  return [=](demo::Demo& d) {
    std::string missing = paths::shows("page-c:" + community)(d);
    if (missing.empty() && !channel.empty()) {
      const auto* at = std::get_if<place::Channel>(&d.store().place);
      if (!at || at->channel != channel) missing = channel + " is not open";
    }
    if (missing.empty() && !also.empty()) missing = paths::shows(also)(d);
    return missing;
  };
}

// The community's header menu, its settings row, then the tab's row in the settings' side menu.
void settings_tab(demo::Demo& d, const std::string& community, uint8_t tab) {
  paths::community_menu(d, community, "bn-manage");
  paths::click(d, "cs-" + std::string(comunidade::tab_icon(tab)), 600ms);
}

// The community's settings on `tab`, with `also` in the frame when named.
std::function<std::string(demo::Demo&)> on_tab(uint8_t tab, std::string also = {}) {
  return [tab, also](demo::Demo& d) {
    std::string missing = paths::modal("manage", "cs-tab-body")(d);
    if (missing.empty() && d.shell_state().controls.settings_tab != tab)
      missing = "the settings show tab " + std::to_string(d.shell_state().controls.settings_tab);
    if (missing.empty() && !also.empty()) missing = paths::shows(also)(d);
    return missing;
  };
}

// A settings shot reached by its path, checked in a full `--check` only.
Shot tab_shot(std::string name, std::function<void(demo::Demo&)> prepare, std::chrono::milliseconds settle,
              uint8_t tab, std::string also = {}) {
  return beside_ci({std::move(name), std::move(prepare), settle, {}, on_tab(tab, std::move(also))});
}

// Scrolls the settings body until `id` is in view.
void reveal(demo::Demo& d, const std::string& id) {
  for (int i = 0; i < 40; ++i) {
    d.window->draw_if_needed();
    const auto b = d.window->bounds(id);
    const auto body = d.window->bounds("cs-body");
    if (!b || !body) break;
    const float y = b->center().y;
    if (y >= body->top() + 4 && y < body->bottom() - 4) break;
    d.window->scroll("cs-body", {0, y < body->top() ? -120.f : 120.f});
    d.advance(20ms);
  }
}

void reveal_and_click(demo::Demo& d, const std::string& id) {
  reveal(d, id);
  d.window->click(id);
  d.advance(100ms);
}

// The General tab's "Trocar capa" picker, then "Enviar foto" with a picture the portal hands
// back: the program prepares it and starts the cover's upload.
void upload_cover(demo::Demo& d) {
  settings_tab(d, "c-0000000001", comunidade::kGeneral);
  d.advance(600ms);
  reveal_and_click(d, "cs-cover");
  QTemporaryDir dir;
  const std::filesystem::path picture = std::filesystem::path(dir.path().toStdString()) / "capa.png";
  if (!dir.isValid() || !write_picture(picture, 640, 360, QColor(0x3b, 0x6e, 0x5a))) return;
  ChooserPortal portal(picture);
  if (!portal.ok()) return;
  reveal_and_click(d, "cs-up-cover");
  wait_for_events(d, [&] { return d.store().uploads.community_upload.has_value(); });
  d.advance(50ms);
  reveal(d, "cs-up-cover");
}

// The cover's upload running, its button saying so.
std::string cover_uploading(demo::Demo& d) {
  std::string missing = on_tab(comunidade::kGeneral, "cs-up-cover")(d);
  const auto& slot = d.store().uploads.community_upload;
  if (missing.empty() && (!slot || slot->community != "c-0000000001" || slot->field != "cover"))
    missing = "no cover upload running";
  if (missing.empty()) missing = paths::shows_text(d.store().english ? "Uploading…" : "Enviando…")(d);
  return missing;
}

// The members panel with the roster page the server sends for a large community: its owner,
// who is online, the first of the offline and the count of the rest.
void members_roster(demo::Demo& d) {
  enter(d, "c-0000000001", "c-0000000001/geral");
  d.advance(300ms);  // the demo's own roster comes first
  boost::json::array rows;
  const char* names[] = {"Larissa Martins", "Marcos Santos", "Natália Gomes", "Otávio Oliveira",
                         "Paula Carvalho", "Rafael Souza", "Sofia Ribeiro", "Thiago Moreira",
                         "Vitória Costa", "Wesley Rocha", "Yasmin Almeida"};
  for (int i = 0; i < 11; ++i)
    rows.push_back(boost::json::object{{"id", "u-0" + std::to_string(10 + i)},
                                       {"name", names[i]},
                                       {"photo", "avatar:" + std::to_string(11 + i)},
                                       {"online", i < 7},
                                       {"role", i == 0 ? "owner" : i == 2 ? "mod" : "member"}});
  d.update([&](Store& s) {
    s.handle_frame(boost::json::value(boost::json::object{
        {"t", "community:roster"},
        {"id", "c-0000000001"},
        {"from", 0},
        {"members", 230},
        {"shown", 11},
        {"sections", boost::json::array{
                         boost::json::object{{"key", "owner"}, {"n", 1}, {"shown", 1}},
                         boost::json::object{{"key", "online"}, {"n", 6}, {"shown", 6}},
                         boost::json::object{{"key", "offline"}, {"n", 223}, {"shown", 4}}}},
        {"rows", std::move(rows)}}));
  });
}

}  // namespace

void add_community_shots(ShotList& list) {
  list.push_back({"community-compact", [](demo::Demo& d) { enter(d, "c-0000000001", "c-0000000001/geral"); }, 900ms, {},
                  in_community("c-0000000001", "c-0000000001/geral")});
  // A community whose record leaves the banner at its default (on).
  list.push_back({"community-banner", [](demo::Demo& d) {
                    enter(d, "c-0000000002", "c-0000000002/geral");
                  }, 900ms, {}, in_community("c-0000000002", "c-0000000002/geral", "banner")});
  // The welcome card's "Começar", then the header menu and its notifications row.
  list.push_back({"community-menu", [](demo::Demo& d) {
                    enter(d, "c-0000000003", "c-0000000003/geral");
                    paths::click(d, "wc-go", 300ms);
                    paths::click(d, "banner-text", 100ms);
                    paths::click(d, "bn-notify", 100ms);
                  }, 900ms, {}, in_community("c-0000000003", "c-0000000003/geral", "bn-notify-choices")});
  list.push_back({"community-members", members_roster, 900ms, {}, [](demo::Demo& d) {
                    std::string missing = in_community("c-0000000001", "c-0000000001/geral", "members")(d);
                    return missing.empty() ? paths::shows_text("219")(d) : missing;
                  }});
  // The pointer resting on an online member: the row's fill eased in.
  list.push_back({"community-members-hover", [](demo::Demo& d) {
                    members_roster(d);
                    d.advance(600ms);
                    paths::hover(d, "m-u-011", 300ms);
                  }, 300ms, {}, in_community("c-0000000001", "c-0000000001/geral", "m-u-011")});
  list.push_back({"community-welcome", [](demo::Demo& d) { enter(d, "c-0000000004", ""); }, 900ms, {},
                  in_community("c-0000000004")});
  list.push_back({"community-wall", [](demo::Demo& d) {
                    paths::market_state(d, R"({"on":true,"locked":["c-0000000005"]})");
                    enter(d, "c-0000000005", "");
                  }, 900ms, {}, in_community("c-0000000005", "", "paywall")});
  // The app reopened on the community the last run left while the gateway has not answered:
  // the page waits for the community's record.
  list.push_back(beside_ci({"community-connecting", [](demo::Demo&) {}, 900ms,
                            demo::Options{.welcome = false,
                                          .saved_place = std::pair<std::string, std::string>{
                                              "c-0000000001", "c-0000000001/geral"}},
                            paths::shows("community-connecting")}));
  list.push_back({"community-voice", [](demo::Demo& d) {
                    enter(d, "c-0000000001", "c-0000000001/geral");
                    paths::click(d, "ch-c-0000000001/sala-de-estar");
                  }, 900ms, {}, in_community("c-0000000001", "c-0000000001/sala-de-estar",
                                             "voice-room-c-0000000001/sala-de-estar")});
  const std::pair<const char*, uint8_t> tabs[] = {
      {"settings-general", comunidade::kGeneral}, {"settings-channels", comunidade::kChannels},
      {"settings-members", comunidade::kMembers}, {"settings-invites", comunidade::kInvites},
      {"settings-privacy", comunidade::kPrivacy}, {"settings-welcome", comunidade::kWelcome},
      {"settings-roles", comunidade::kRoles},     {"settings-emojis", comunidade::kEmojis},
      {"settings-delete", comunidade::kDelete},
  };
  for (const auto& [name, tab] : tabs) {
    list.push_back(tab_shot(std::string("community-") + name,
                            [tab = tab](demo::Demo& d) { settings_tab(d, "c-0000000001", tab); }, 1200ms, tab));
  }
  // A moderator's settings: the tabs a moderator may open, from the same menu row.
  list.push_back(beside_ci({"community-settings-moderator",
                            [](demo::Demo& d) { paths::community_menu(d, "c-0000000003", "bn-manage"); }, 1200ms, {},
                            paths::modal("manage", "cs-tab-body")}));
  // The Roles tab with a role open, and another role's delete question under a rename.
  list.push_back(tab_shot("community-roles-open", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kRoles);
                    d.advance(600ms);
                    d.window->click("pr-veterano");
                  }, 1200ms, comunidade::kRoles, "pr-panel-veterano"));
  list.push_back(tab_shot("community-roles-delete", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kRoles);
                    d.advance(600ms);
                    d.window->click("pr-ren-veterano");
                    d.advance(100ms);
                    d.window->click("pr-novato");
                    d.advance(100ms);
                    reveal_and_click(d, "pr-del-novato");
                  }, 1200ms, comunidade::kRoles, "prd-ok-novato"));
  // The member actions panel and the ban question (below the demo's twelve requests).
  list.push_back(tab_shot("community-member-menu", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kMembers);
                    d.advance(600ms);
                    reveal_and_click(d, "mm-u-010");
                    reveal(d, "cs-kick");
                  }, 1200ms, comunidade::kMembers, "cs-kick"));
  list.push_back(tab_shot("community-member-ban", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kMembers);
                    d.advance(600ms);
                    reveal_and_click(d, "mm-u-011");
                    reveal_and_click(d, "cs-ban");
                  }, 1200ms, comunidade::kMembers, "cs-ban-ok"));
  // A channel row's menu with its delete question, a channel's topic under edit, a category's
  // icon picker, and the Invites tab of a community with its own link.
  list.push_back(tab_shot("community-channel-menu", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kChannels);
                    d.advance(600ms);
                    reveal_and_click(d, "cs-more-c-0000000001/vagas");
                    reveal_and_click(d, "cs-del-c-0000000001/vagas");
                  }, 1200ms, comunidade::kChannels, "cs-delok-c-0000000001/vagas"));
  list.push_back(tab_shot("community-channel-topic", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kChannels);
                    d.advance(600ms);
                    d.window->click("cs-more-c-0000000001/geral");
                    d.advance(100ms);
                    d.window->click("cs-tp-c-0000000001/geral");
                    d.advance(100ms);
                    d.window->click("pci-c-0000000001/cat-voz");
                  }, 1200ms, comunidade::kChannels, "pci-picker-c-0000000001/cat-voz"));
  // The Invites tab of a community with its own links, as the server lists them.
  list.push_back(tab_shot("community-invites-link", [](demo::Demo& d) {
                    settings_tab(d, "c-000000000d", comunidade::kInvites);
                    const int64_t now = d.store().clock().wall_ms();
                    d.update([&](Store& s) {
                      s.handle_frame(boost::json::value(boost::json::object{
                          {"t", "community:invites"},
                          {"id", "c-000000000d"},
                          {"list", boost::json::array{
                                       boost::json::object{{"code", "FORRO7"}, {"by", "u-demo"}, {"byName", "Luana Pereira"},
                                                           {"maxUses", 10}, {"uses", 2}, {"createdAt", now - 3'600'000},
                                                           {"expiresAt", now + 5 * 3'600'000}},
                                       boost::json::object{{"code", "AMIGOS"}, {"by", "u-002"}, {"uses", 1},
                                                           {"createdAt", now - 7'200'000}}}}}));
                    });
                    d.advance(600ms);
                    d.window->click("copy-invite");
                  }, 1000ms, comunidade::kInvites, "inv-cp-FORRO7"));
  // The demo answers the owner's opening with twelve requests to join.
  list.push_back(tab_shot("community-join-requests", [](demo::Demo& d) { settings_tab(d, "c-0000000001", comunidade::kMembers); }, 1200ms, comunidade::kMembers));
  // General: the icon picker (characters), the cover picker with an upload running, the cover's
  // framing editor.
  list.push_back(tab_shot("community-general-icon-picker", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kGeneral);
                    d.advance(600ms);
                    reveal_and_click(d, "cs-icon");
                    reveal(d, "ic-grid");
                  }, 1200ms, comunidade::kGeneral, "ic-grid"));
  Shot cover{"community-general-cover-picker", upload_cover, 1200ms, {}, cover_uploading};
  cover.portal = true;
  // The session answers the upload with a slot on a refused port, which would end it at once:
  // left unanswered, the upload is still on its way when the picture is taken.
  cover.options.unanswered = {"upload"};
  list.push_back(beside_ci(std::move(cover)));
  list.push_back(tab_shot("community-general-framing", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kGeneral);
                    d.advance(600ms);
                    reveal_and_click(d, "cs-cover-frame");
                    reveal(d, "fr-capa-c-0000000001");
                  }, 1200ms, comunidade::kGeneral, "fr-capa-c-0000000001"));
  // Privacy: how people join, with payouts ready (four cards, the note); Welcome: the arrival
  // message and its preview.
  list.push_back(tab_shot("community-privacy-joining", [](demo::Demo& d) {
                    paths::market_state(d, R"({"on":true,"creator":{"on":true,"payouts":true}})");
                    settings_tab(d, "c-0000000001", comunidade::kPrivacy);
                    d.advance(600ms);
                    reveal(d, "cs-acc-paid");
                  }, 1200ms, comunidade::kPrivacy, "cs-acc-paid"));
  // Privacy: the country list open above its chip, Brasil ticked (the community has none).
  list.push_back(tab_shot("community-privacy-country", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kPrivacy);
                    d.advance(600ms);
                    reveal_and_click(d, "cs-country");
                    d.advance(100ms);
                    reveal(d, "cs-country");
                  }, 1200ms, comunidade::kPrivacy, "csc-list"));
  list.push_back(tab_shot("community-welcome-arrival", [](demo::Demo& d) {
                    settings_tab(d, "c-0000000001", comunidade::kWelcome);
                    d.advance(600ms);
                    reveal(d, "pj-preview");
                  }, 1200ms, comunidade::kWelcome, "pj-preview"));
  // The sidebar's feed row with news, and the header's faces with the signed-in user speaking.
  list.push_back(beside_ci({"community-feed-news", [](demo::Demo& d) {
                    enter(d, "c-0000000002", "c-0000000002/geral");
                    d.advance(300ms);  // entering lists the feed, which clears its news
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(
                          R"({"t":"post","id":"c-0000000002","new":true,"post":{"id":"post-news","topic":"","author":"u-010",)"
                          R"("name":"Larissa Martins","photo":"avatar:11","at":1766100030000,"text":"Fotos do encontro de ontem!",)"
                          R"("comments":0}})"));
                      s.handle_frame(boost::json::parse(R"({"t":"speaking","user":"u-demo","on":true})"));
                    });
                  }, 900ms, {}, in_community("c-0000000002", "c-0000000002/geral", "ch-news-c-0000000002")}));
}

}  // namespace zuna::shots
