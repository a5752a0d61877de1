// The settings Profile, Account and App pages, the ranking visibility block and the moderation
// notice dialog.
#include <boost/json/parse.hpp>

#include "zuna-core/src/account/state.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// The settings' key, then the page's row.
void open(demo::Demo& d, uint8_t page) { paths::settings_page(d, page); }

Shot on_page(Shot shot, uint8_t page) {
  shot.opened = paths::on_settings_page(page);
  return beside_ci(std::move(shot));
}

void sign_in(demo::Demo& d) {
  d.update([](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    s.account.account_value = boost::json::parse(R"({"id":"u-demo","username":"luana","state":"ok","mode":"protegido",
      "minor":false,"age":"adult","verify":{"state":"none"},"settings":{},"locked":[],
      "profile":{"bio":"Faço podcasts com os amigos","banner":"orbit"}})");
    s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
  });
}

}  // namespace

void add_account_pages_shots(ShotList& list) {
  list.push_back(on_page({"settings-profile", [](demo::Demo& d) {
                    sign_in(d);
                    d.update([](Store& s) {
                      s.account_io.market.on = true;
                      s.account_io.market.creator.on = true;
                      s.account_io.market.entitlements = {{"community_sub", "c-0000000001", 0}, {"event_ticket", "ev-x", 0}};
                    });
                    open(d, 0);
                  }}, 0));
  list.push_back(on_page({"settings-profile-picker", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 0);
                    paths::click(d, "av-change", std::chrono::milliseconds(100));
                  }}, 0));
  list.push_back(on_page({"settings-account", [](demo::Demo& d) {
                    sign_in(d);
                    d.update([](Store& s) {
                      account::ContaInfo info;
                      info.email_mascarado = "l***a@exemplo.com";
                      info.aparelhos = {{"d1", "Notebook da Luana", std::nullopt, std::nullopt, true},
                                        {"d2", "Celular", std::string("2025-12-10"), std::nullopt, false}};
                      s.account.account_info = info;
                      s.account.username_check = "available";
                      s.frames.referral = std::pair<uint32_t, uint32_t>{14, 3};
                    });
                    open(d, 4);
                  }}, 4));
  // The invite link just copied: its button reads "Copiado" for 2 s (the shot settles in less).
  list.push_back({"settings-account-copied", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 4);
                    d.advance(std::chrono::milliseconds(400));
                    d.window->draw();
                    d.window->click("ref-copy");
                    d.pump();
                  },
                  std::chrono::milliseconds(900), demo::Options{},
                  [](demo::Demo& d) -> std::string {
                    return d.shows_text("Copiado") ? "" : "the copy button does not read \"Copiado\"";
                  }});
  list.push_back(on_page({"settings-app", [](demo::Demo& d) {
                    d.update([](Store& s) { s.version_notice = VersionNotice{"0.4.0", "https://example.com/fanu"}; });
                    open(d, 6);
                  }}, 6));
  list.push_back(on_page({"settings-privacy-ranking", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 5);
                    d.window->scroll("st-body", {0, 600});
                    d.advance(std::chrono::milliseconds(100));
                  }}, 5));
  // The server's moderation notice: a post of the user's removed, open to appeal for 3 days.
  list.push_back(beside_ci({"notice-dialog", [](demo::Demo& d) {
                              d.update([](Store& s) {
                                const int64_t until = s.clock().wall_ms() + 3 * 86'400'000;
                                s.handle_frame(boost::json::parse(
                                    R"({"t":"notice","id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},"created_at":0,"appeal_until":)" +
                                    std::to_string(until) + "}"));
                              });
                            }, std::chrono::milliseconds(900), {}, paths::shows("notice-dialog-card")}));
}

}  // namespace zuna::shots
