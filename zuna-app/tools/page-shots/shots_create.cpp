// Shots of the create-or-join dialog (narrow, minor, with an own cover, a refused code), the ads
// list for a plain and a staff account, the report dialog's form, failure and reference, and
// the Privacy page after the server refused a ranking change.
#include <QImage>

#include <boost/json/parse.hpp>

#include <filesystem>

#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/ranking/kinds.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

void open(demo::Demo& d, Modal m) {
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), d.window->window(), cx); });
}

// The create-or-join dialog as the user opens it: the rail's "+".
void open_by_rail(demo::Demo& d) { paths::click(d, "rail-add"); }

void account(demo::Demo& d, bool minor) {
  d.update([&](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    s.account.account_value = boost::json::parse(std::string(R"({"id":"u-demo","state":"active","mode":"protegido","minor":)") +
                                                 (minor ? "true" : "false") + R"(,"age":")" + (minor ? "minor" : "adult") +
                                                 R"(","verify":{"state":"none"},"settings":{},"locked":[]})");
    s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
  });
}

void report(demo::Demo& d, std::string kind, std::string label) {
  d.update([&](Store& s) {
    store::with_account(s, [&](account::AccountState& a, account::AccountHost& h) {
      account::begin_report(a, h, account::ReportTarget{kind, "u-rafa", std::nullopt, label});
    });
  });
}

void ads(demo::Demo& d, bool staff) {
  d.update([&](Store& s) {
    s.ads_loaded = true;
    s.ads_staff = staff;
    s.ads_serving = false;
    s.ads_weekly = std::pair<uint64_t, uint64_t>{1240, 5000};
    if (!staff) s.ad_campaigns.clear();
  });
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.ads_editor.view = 0; });
  open(d, Modal::Ads{});
}

}  // namespace

void add_create_shots(ShotList& list) {
  // The name field has the focus when the dialog opens.
  list.push_back({"create-800", [](demo::Demo& d) {
                    open_by_rail(d);
                    paths::type(d, "Clube do Mate");
                  }, std::chrono::milliseconds(900), demo::Options{.size = {800, 900}}, paths::shows("create-form")});
  // The server's refusal arrives after the dialog opened.
  list.push_back({"create-minor", [](demo::Demo& d) {
                    account(d, true);
                    open_by_rail(d);
                    d.update([](Store& s) { s.frames.create_error = "quota"; });
                  }, std::chrono::milliseconds(900), {}, paths::shows("create-error")});
  list.push_back({"create-own-cover", [](demo::Demo& d) {
                    const std::filesystem::path p = std::filesystem::temp_directory_path() / "shots-create-cover.jpg";
                    QImage img(1600, 900, QImage::Format_RGB32);
                    img.fill(QColor(40, 120, 110));
                    img.save(QString::fromStdString(p.string()));
                    open_by_rail(d);
                    d.update_shell([p](Shell& s, gui::Context<Shell>& cx) {
                      s.create_upload = p.string();
                      s.cover_picker_section = 0;
                      cx.notify();
                    });
                  }, std::chrono::milliseconds(1500), {}, paths::shows("create-form")});
  list.push_back({"create-join-refused", [](demo::Demo& d) {
                    open_by_rail(d);
                    paths::click(d, "create-tab-1");
                    paths::click(d, "code-box");
                    paths::type(d, "RUST-NE");
                    d.update([](Store& s) {
                      s.frames.join_failed = true;
                      s.frames.join_error = "expired";
                    });
                  }, std::chrono::milliseconds(900), {}, paths::shows("join-error")});
  list.push_back({"ads-list-plain", [](demo::Demo& d) { ads(d, false); }});
  list.push_back({"ads-list-staff", [](demo::Demo& d) { ads(d, true); }});
  list.push_back({"report-dialog", [](demo::Demo& d) {
                    report(d, "user", "Rafa Lima");
                    d.update([](Store& s) { s.account.report->reason = "golpe"; });
                  }});
  list.push_back({"report-dialog-failed", [](demo::Demo& d) {
                    report(d, "post", "");
                    d.update([](Store& s) {
                      s.account.report->reason = "spam";
                      s.account.report->error = "limit";
                    });
                  }});
  list.push_back({"report-dialog-sent", [](demo::Demo& d) {
                    report(d, "user", "Rafa Lima");
                    d.update([](Store& s) { s.account.report->result = "DEN-2026-0042"; });
                  }});
  list.push_back({"settings-privacy-refused", [](demo::Demo& d) {
                    account(d, false);
                    d.update([](Store& s) {
                      records::Pref p;
                      p.aparecer_nos_rankings = true;
                      p.mostrar_criacoes = true;
                      p.pode_mudar = true;
                      s.ranking_state.pref = p;
                    });
                    open(d, Modal::Settings{5});
                    // The switch was turned off, then the server refused: the old value is back.
                    d.update([](Store& s) {
                      const records::Pref previous = *s.ranking_state.pref;
                      s.ranking_state.pref->mostrar_criacoes = false;
                      s.on_ranking_reply(ranking::kind::PrefChange{previous, "mostrar_criacoes"}, boost::json::object{}, 403);
                    });
                    // The ranking block lies below the fold.
                    d.advance(std::chrono::milliseconds(400));
                    d.window->draw();
                    for (int i = 0; i < 12; ++i) d.window->scroll("st-body", {0, 200});
                  }});
}

}  // namespace zuna::shots
