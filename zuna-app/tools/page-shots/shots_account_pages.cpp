// The settings Profile, Account and App pages, the ranking visibility block and the moderation
// notice dialog.
#include <boost/json/parse.hpp>

#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// The settings' key, then the page's row.
void open(demo::Demo& d, uint8_t page) { paths::settings_page(d, page); }

// The settings on `page`, with each of `also` in the frame.
Shot on_page(Shot shot, uint8_t page, std::vector<std::string> also = {}) {
  shot.opened = [page, also = std::move(also)](demo::Demo& d) {
    std::string missing = paths::on_settings_page(page)(d);
    return missing.empty() && !also.empty() ? paths::shows_all(also)(d) : missing;
  };
  return beside_ci(std::move(shot));
}

// The server's account frame: the account in its protected mode, with its own bio.
void sign_in(demo::Demo& d) {
  paths::account_frame(d, R"({"mode":"protegido","profile":{"bio":"Faço podcasts com os amigos","banner":"orbit"}})");
}

}  // namespace

void add_account_pages_shots(ShotList& list) {
  list.push_back(on_page({"settings-profile", [](demo::Demo& d) {
                    sign_in(d);
                    paths::market_state(d, R"({"on":true,"creator":{"on":true},"entitlements":[
                      {"kind":"community_sub","ref":"c-0000000001"},{"kind":"event_ticket","ref":"ev-x"}]})");
                    open(d, 0);
                  }}, 0, {"pg-dash", "pg-purchases"}));
  // The own GitHub link as the store's GitHub state knows it, the own card's request failed: the
  // showcase shows the account and its picked repository, not the offer to connect one.
  list.push_back(on_page({"settings-profile-github-linked", [](demo::Demo& d) {
                    sign_in(d);
                    paths::token_answer(d);
                    d.update([](Store& s) {
                      s.on_ranking_reply(ranking::kind::GithubCard{}, boost::json::parse(R"({"oauth":true,
                        "conectar_url":"","ligado":{"login":"luana-pereira"},"repos":[],"destaques":[
                        {"nome":"feira-livre","url":"https://github.com/luana-pereira/feira-livre",
                         "descricao":"As feiras do Recife num mapa.","linguagem":"Kotlin","estrelas":12}]})"), 200);
                    });
                    open(d, 0);
                    d.update([](Store& s) { s.on_ranking_reply(ranking::kind::ProfileOf{s.my_id()}, nullptr, 500); });
                    paths::reveal(d, "st-body", "p-gh");
                  }}, 0, {"p-gh"}));
  list.push_back(on_page({"settings-profile-picker", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 0);
                    paths::click(d, "av-change", std::chrono::milliseconds(100));
                  }}, 0, {"av-picker"}));
  list.push_back(on_page({"settings-account", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 4);
                    // The answers to what the page asks on opening: the account server's
                    // details, and the gateway's invite summary.
                    paths::account_reply(d, account::ApiKind::AccountInfo, *demo::http_body("GET", "/api/zuna/conta"));
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"referral:summary","joins":14,"joins30":3})"));
                    });
                  }}, 4, {"acc-email", "acc-devices", "ref-counts"}));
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
                    // The server's word of a newer version, and its toast left to go.
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"app","latest":"0.4.0","url":"https://example.com/fanu"})"));
                    });
                    d.advance(std::chrono::seconds(8));
                    open(d, 6);
                  }}, 6, {"update-cta"}));
  list.push_back(on_page({"settings-privacy-ranking", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 5);
                    d.window->scroll("st-body", {0, 600});
                    d.advance(std::chrono::milliseconds(100));
                  }}, 5, {"pv-rank", "pv-creations"}));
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
