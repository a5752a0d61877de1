// Shots of the create-or-join dialog (narrow, minor, with an own cover, a refused code), the ads
// list for a plain and a staff account, the report dialog's form, failure and reference, and
// the Privacy page after the server refused a ranking change.
#include <QTemporaryDir>

#include <boost/json/parse.hpp>

#include <filesystem>

#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/portal.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/ranking/kinds.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

// The create-or-join dialog as the user opens it: the rail's "+".
void open_by_rail(demo::Demo& d) { paths::click(d, "rail-add"); }

// The signed-in account the server's account frame carries.
void account_frame(demo::Demo& d, bool minor) {
  d.update([&](Store& s) {
    s.handle_frame(boost::json::parse(std::string(R"({"t":"account","id":"u-demo","state":"active","mode":"protegido","minor":)") +
                                      (minor ? "true" : "false") + R"(,"age":")" + (minor ? "minor" : "adult") +
                                      R"(","verify":{"state":"none"},"settings":{},"locked":[]})"));
  });
}

// A friend's profile from Home's "Building now" card (else their picture in the Messages list),
// its actions menu, then "Denunciar".
void report_friend(demo::Demo& d) {
  const std::string user = "u-001";
  paths::click(d, "rail-dms");
  paths::click(d, "rail-home", std::chrono::milliseconds(600));
  if (!paths::reveal(d, "page-home", "builder-" + user) || !paths::click(d, "builder-" + user)) {
    paths::click(d, "rail-dms", std::chrono::milliseconds(600));
    paths::click(d, "pl-dm-" + user);
  }
  d.advance(std::chrono::milliseconds(300));
  paths::reveal(d, "profile-scroll", "p-more");
  paths::click(d, "p-more");
  paths::reveal(d, "profile-scroll", "ps-rp");
  paths::click(d, "ps-rp");
}

// The report's reason chosen and sent, then the server's answer to it (`answer` with the
// report's reference filled in).
void send_report(demo::Demo& d, const std::string& reason, std::string answer) {
  paths::click(d, "rp-r-" + reason);
  paths::click(d, "rp-send");
  const auto& r = d.store().account.report;
  if (!r) return;
  boost::json::value frame = boost::json::parse(answer);
  frame.as_object()["ref"] = r->reference;
  d.update([&](Store& s) { s.handle_frame(frame); });
}

// The ads modal from the rail, and the server's listing for a plain or a staff account: Destaque
// not on sale yet, no campaign.
void ads(demo::Demo& d, bool staff) {
  paths::click(d, "rail-ads");
  d.update([&](Store& s) {
    s.handle_frame(boost::json::parse(std::string(R"({"t":"ad:list","serving":false,"selfServe":false,"staff":)") +
                                      (staff ? "true" : "false") + R"(,"weekly":1240,"threshold":5000,"list":[]})"));
  });
}

}  // namespace

void add_create_shots(ShotList& list) {
  // The name field has the focus when the dialog opens.
  list.push_back({"create-800", [](demo::Demo& d) {
                    open_by_rail(d);
                    paths::type(d, "Clube do Mate");
                  }, std::chrono::milliseconds(900), demo::Options{.size = {800, 900}}, [](demo::Demo& d) {
                    std::string missing = paths::shows("create-form")(d);
                    if (missing.empty() && !d.shows_text("Clube do Mate")) missing = "the name typed is not in the field";
                    return missing;
                  }});
  // The server's refusal arrives after the dialog opened (the session's own answer, a created
  // community that closes the dialog, is held back).
  list.push_back({"create-minor", [](demo::Demo& d) {
                    paths::account_frame(d, R"({"mode":"protegido","minor":true,"age":"minor"})");
                    open_by_rail(d);
                    paths::type(d, "Clube do Mate");
                    paths::click(d, "create-go");
                    if (d.sent_of("community:create") == 0) return;
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"community:create-failed","reason":"quota"})"));
                    });
                  }, std::chrono::milliseconds(900), demo::Options{.unanswered = {"community:create"}}, [](demo::Demo& d) {
                    if (d.sent_of("community:create") == 0) return std::string("the create button sent nothing");
                    return paths::shows("create-error")(d);
                  }});
  // The cover's "Fotos" tab, then "Enviar imagem" with a picture the file chooser portal hands
  // back: the form holds it as the community's own cover.
  Shot own_cover{"create-own-cover", [](demo::Demo& d) {
                   open_by_rail(d);
                   paths::click(d, "cover-fam-1");
                   QTemporaryDir dir;
                   const std::filesystem::path picture = std::filesystem::path(dir.path().toStdString()) / "capa.jpg";
                   if (!dir.isValid() || !write_picture(picture, 1600, 900, QColor(40, 120, 110))) return;
                   ChooserPortal portal(picture);
                   if (!portal.ok()) return;
                   paths::click(d, "create-up", std::chrono::milliseconds(0));
                   wait_for_events(d, [&] { return d.shell_state().create_upload.has_value(); });
                 }, std::chrono::milliseconds(1500), {}, [](demo::Demo& d) {
                   if (!d.shell_state().create_upload) return std::string("no picture of the user's own picked");
                   return paths::shows_all({"create-form", "create-own", "create-up-x"})(d);
                 }};
  own_cover.portal = true;
  list.push_back(std::move(own_cover));
  list.push_back({"create-join-refused", [](demo::Demo& d) {
                    open_by_rail(d);
                    paths::click(d, "create-tab-1");
                    paths::click(d, "code-box");
                    paths::type(d, "RUST-NE");
                    // The session answers the join that the invite expired.
                    paths::click(d, "join-go");
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    if (d.sent_of("community:join") == 0) return std::string("the join button sent nothing");
                    return paths::shows("join-error")(d);
                  }});
  // The list answer decides: a plain member sees boosts not on sale yet, the team its serving
  // switch off.
  list.push_back(beside_ci({"ads-list-plain", [](demo::Demo& d) { ads(d, false); }, std::chrono::milliseconds(900), {},
                            paths::modal("ads", "ads-not-on-sale")}));
  list.push_back(beside_ci({"ads-list-staff", [](demo::Demo& d) { ads(d, true); }, std::chrono::milliseconds(900), {},
                            paths::modal("ads", "ads-serving-off")}));
  // A friend reported from their profile: the reason picked, the server refusing the report,
  // and its reference once received.
  list.push_back(beside_ci({"report-dialog", [](demo::Demo& d) {
                              report_friend(d);
                              paths::click(d, "rp-r-golpe");
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              std::string missing = paths::shows("rp-reasons")(d);
                              const auto& r = d.store().account.report;
                              if (missing.empty() && !(r && r->reason == std::optional<std::string>("golpe")))
                                missing = "the reason \"golpe\" was not picked";
                              return missing;
                            }}));
  list.push_back(beside_ci({"report-dialog-failed", [](demo::Demo& d) {
                              report_friend(d);
                              send_report(d, "spam", R"({"t":"report:denied","reason":"limit"})");
                            }, std::chrono::milliseconds(900), {}, paths::shows("rp-error")}));
  list.push_back(beside_ci({"report-dialog-sent", [](demo::Demo& d) {
                              report_friend(d);
                              send_report(d, "golpe", R"({"t":"report:ok","id":"DEN-2026-0042"})");
                            }, std::chrono::milliseconds(900), {}, paths::shows("rp-received")}));
  // The Privacy page as the server's answers fill it, its "Mostrar minhas criações" switch
  // turned off, then the server refusing the change: the old value is back.
  list.push_back(beside_ci({"settings-privacy-refused", [](demo::Demo& d) {
                              account_frame(d, false);
                              // The token route's answer: the ranking settings are asked with it.
                              paths::token_answer(d);
                              paths::settings_page(d, 5);
                              d.update([](Store& s) {
                                s.on_ranking_reply(ranking::kind::PrefsFetch{}, boost::json::parse(
                                    R"({"aparecer_nos_rankings":true,"mostrar_criacoes":true,"pode_mudar":true})"), 200);
                              });
                              paths::reveal(d, "st-body", "pv-creations");
                              const auto before = d.store().ranking_state.pref;
                              // The demo's local port refuses the request itself, which usually
                              // answers first; else the server's refusal.
                              paths::click(d, "pv-creations", std::chrono::milliseconds(0));
                              d.update([&](Store& s) {
                                if (before && s.ranking_state.prefs_busy) s.on_ranking_reply(ranking::kind::PrefChange{*before, "mostrar_criacoes"}, boost::json::object{}, 403);
                              });
                              paths::reveal(d, "st-body", "pv-github");
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              std::string missing = paths::on_settings_page(5)(d);
                              if (missing.empty()) missing = paths::shows("pv-creations")(d);
                              const auto& pref = d.store().ranking_state.pref;
                              if (missing.empty() && !(pref && pref->mostrar_criacoes)) missing = "the refused switch did not turn back on";
                              // The refusal's notice: a switch that was never turned also stays on.
                              return missing.empty() ? paths::toast("Mostrar minhas criações no perfil")(d) : missing;
                            }}));
}

}  // namespace zuna::shots
