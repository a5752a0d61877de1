// The apps modal's bring tab against the loopback backend (loads, failures, both modes, the
// preview's three outcomes), the submission form (defaults, trimming, steppers, the draft state
// and its gate), and the images section with its upload task (labels and blocking, framing,
// real pictures prepared and uploaded through a test chooser).
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <thread>

#include "gui/src/url_capture.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/apps/apps_digest.hpp"
#include "zuna-app/src/apps/bring.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/highlights.hpp"
#include "zuna-app/src/apps/images_section.hpp"
#include "zuna-app/src/apps/submit_form.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/tests/apps_view_host.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/tavro.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using namespace apps_testing;
using demo::Demo;

// The demo store signed in (or not) against a loopback backend.
struct Backend {
  // A server of its own for each Backend, so the request counts of one test never include
  // another's.
  std::unique_ptr<fake::FakeBackend> server = std::move(*fake::FakeBackend::start());
  // Points the demo store at the server. Without a token the address and client are still
  // replaced, which lets a test show that the missing token alone stops the request.
  void connect(Demo& d, bool token) {
    d.update([&](Store& s) {
      s.http_alt.base = server->http_url();
      s.http_alt.http = std::make_shared<tavro::HttpClient>(s.runtime(), tavro::ClientSettings{});
      s.http_alt.set_token_source(std::make_shared<store::StoreTokenSource>(s.account_io.token));
      // Set after the token source was built; the source was given the store's own token object,
      // so it sees the value.
      if (token) s.account_io.token->set("tok");
      // A load marked as running, a recent failure or a list already held would each keep the
      // panel from asking, so all three are cleared.
      s.apps.in_flight.clear();
      s.apps.failed_at.clear();
      s.apps.sites.reset();
    });
  }
  // Matches by prefix, so a target with a query string counts too.
  size_t gets(std::string_view path) const {
    size_t n = 0;
    for (const auto& r : server->requests()) n += r.method == "GET" && r.target.starts_with(path);
    return n;
  }
};

// Pumps and draws until `done` (the backend answers on the runtime's threads). The bound only
// stops a hang: a loaded or sanitized run scales a 3000 px picture in well over five seconds.
template <class F>
bool wait_for(Demo& d, F done) {
  // Real time, not the demo's clock: the server answers from other threads, which the fake clock
  // does not move.
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < until) {
    redraw(d);
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // A timeout is only reported, not failed here, so callers wrap the call in an ASSERT or EXPECT.
  return false;
}

// One site for each rule: runnable, not runnable, no flag, plain http, another domain and a
// capital letter in the host. The tests name them by build id.
boost::json::value sites_reply() {
  return boost::json::parse(R"({"sites":[
    {"build_id":"b-run","titulo":"Jogo da Memória","url":"https://memoria.p.tavrofanu.com.br/","rodavel":true},
    {"build_id":"b-web","titulo":"Portfólio","url":"https://bia.p.tavrofanu.com.br/","rodavel":false},
    {"build_id":"b-plain","titulo":"Sem flag","url":"http://plain.p.tavrofanu.com.br/x"},
    {"build_id":"b-other","titulo":"Outro domínio","url":"https://exemplo.com.br/a"},
    {"build_id":"b-caps","titulo":"Maiúscula","url":"https://Quiz.p.tavrofanu.com.br/"}]})");
}

void bring(Demo& d) {
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::BringPanel(s, w, cx); }, {900, 1400});
}

TEST(AppsBring, HostLineAndStudioAddress) {
  struct Case {
    const char* url;
    const char* host;
  };
  for (const Case c : {Case{"https://a.p.tavrofanu.com.br/x/y", "a.p.tavrofanu.com.br"}, Case{"sem-esquema/pagina", "sem-esquema"},
                       Case{"https://a.b://c/d", "a.b"}, Case{"", ""}, Case{"https://", ""}})
    EXPECT_EQ(apps::site_host(c.url), c.host) << c.url;
  EXPECT_TRUE(apps::studio_url().ends_with("/build"));
}

// Being signed in and holding a token are separate: the account record chooses between the sign-in
// prompt and the list, and the token decides whether a request goes out.
TEST(AppsBring, SignedOutOrWithoutATokenSendsNothing) {
  Demo d;
  Backend b;
  b.connect(d, false);
  d.update([](Store& s) { s.account.account.reset(); });
  bring(d);
  EXPECT_TRUE(has(d, "br-signin"));
  EXPECT_FALSE(has(d, "br-new"));
  // An account record alone counts as signed in: "Loading", still no request.
  d.update([](Store& s) { s.account.account.emplace(); });
  redraw(d);
  EXPECT_FALSE(has(d, "br-signin"));
  EXPECT_TRUE(has(d, "br-new"));
  EXPECT_TRUE(d.shows_text("Carregando"));
  // Real time for a stray request to reach the server; counting at once could miss it.
  std::this_thread::sleep_for(50ms);
  redraw(d);
  EXPECT_EQ(b.gets("/api/zuna/meus-sites"), 0u);
  // Nothing was sent, so nothing may be marked as running either: that mark is what blocks further
  // loads.
  EXPECT_FALSE(d.store().apps.in_flight.contains("sites"));
}

TEST(AppsBring, OneGetWhateverTheRendersAndTheRowsItGives) {
  Demo d;
  Backend b;
  auto slow = fake::HttpReply::json(200, sites_reply());
  // The delay keeps the answer away during the first five redraws, when a panel that asked at each
  // draw would send several requests. The five after the rows arrive check that a loaded list is
  // not asked for again.
  slow.delay = 200ms;
  b.server->route("GET", "/api/zuna/meus-sites", {slow});
  b.connect(d, true);
  bring(d);
  for (int i = 0; i < 5; ++i) redraw(d);
  ASSERT_TRUE(wait_for(d, [&] { return has(d, "br-rows"); }));
  for (int i = 0; i < 5; ++i) redraw(d);
  EXPECT_EQ(b.gets("/api/zuna/meus-sites"), 1u);
  // Runnable (also without the flag): "Bring"; not runnable: the browser hint and "Open".
  EXPECT_TRUE(has(d, "br-b-run"));
  // The id's prefix tells the row's button and the rest is the build id: "br-" brings the site
  // into the app, "bo-" opens it in the browser.
  EXPECT_TRUE(has(d, "br-b-plain"));
  EXPECT_FALSE(has(d, "br-b-web"));
  EXPECT_TRUE(has(d, "bo-b-web"));
  EXPECT_TRUE(d.shows_text("Abre no navegador"));
  EXPECT_TRUE(d.shows_text("memoria.p.tavrofanu.com.br"));
}

TEST(AppsBring, AFailedLoadOffersARetryAndIsAskedAgainAfterTenSeconds) {
  Demo d;
  Backend b;
  // Replies are given in order: the first request gets the 500, the second an empty list.
  b.server->route("GET", "/api/zuna/meus-sites",
                  {fake::HttpReply::json(500, {{"error", "x"}}), fake::HttpReply::json(200, {{"sites", boost::json::array{}}})});
  b.connect(d, true);
  bring(d);
  ASSERT_TRUE(wait_for(d, [&] { return has(d, "br-retry"); }));
  EXPECT_TRUE(d.shows_text("Não consegui buscar suas criações na Tavro agora. Tente de novo em instantes."));
  // At 9 s after the failure a redraw sends nothing; one more second makes 10 and the next redraw
  // asks again, with no click on the retry button.
  d.advance(9s);
  redraw(d);
  EXPECT_EQ(b.gets("/api/zuna/meus-sites"), 1u);
  d.advance(1s);
  redraw(d);
  // The retry's answer is an empty list: the studio text and its button.
  ASSERT_TRUE(wait_for(d, [&] { return has(d, "br-tavro"); }));
  EXPECT_EQ(b.gets("/api/zuna/meus-sites"), 2u);
  EXPECT_TRUE(d.shows_text("Você ainda não publicou nada na Tavro. Crie e publique no estúdio, depois volte aqui para trazer para o Tavro Fanu."));
  // While a retry runs the button is drawn disabled (it cannot send a second request).
  d.update([](Store& s) {
    // Both marks are needed: the failure keeps the retry button on screen and the running load
    // disables it.
    s.apps.failed_at["sites"] = s.clock().now();
    s.apps.in_flight.insert("sites");
  });
  redraw(d);
  d.window->click("br-retry");
  redraw(d);
  EXPECT_EQ(b.gets("/api/zuna/meus-sites"), 2u);
}

// The selected mode's rules, with the list given directly (no backend needed).
TEST(AppsBring, SelectedModeRules) {
  Demo d;
  // A host that finds no helper program, so the preview card can be drawn without starting a
  // process.
  webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
  bring(d);
  std::vector<apps::Site> list;
  const boost::json::value reply = sites_reply();
  for (const auto& v : reply.at("sites").as_array()) {
    const auto& o = v.as_object();
    // Same reading as the loaded list: a missing "rodavel" counts as runnable, so "b-plain" is
    // true here. The order is title, address, runnable, build id.
    list.push_back({std::string(o.at("titulo").as_string()), std::string(o.at("url").as_string()),
                    !o.contains("rodavel") || o.at("rodavel").as_bool(), std::string(o.at("build_id").as_string())});
  }
  struct Case {
    const char* what;
    // No value means the list has not arrived, which differs from an empty list, where there is
    // simply nothing to choose.
    std::optional<std::vector<apps::Site>> sites;
    const char* selection;
    bool in_flight, failed;
    const char* notice;  // nullptr: the header card
    bool back, preview, form;
  };
  // A selection missing from the list is called not found only once no load is running, since the
  // answer could still contain it. A found site gets the form if it is runnable, and the preview
  // only if its address is also https on the pages domain with a lowercase host: "b-plain",
  // "b-other" and "b-caps" each break one of these and keep the form alone.
  const Case cases[] = {
      {"still loading", std::nullopt, "b-run", false, false, "Carregando", false, false, false},
      {"not found while loading", list, "nada", true, false, "Carregando", false, false, false},
      {"not found after a failure", list, "nada", false, true,
       "Não consegui buscar suas criações na Tavro agora. Tente de novo em instantes.", true, false, false},
      {"not found", list, "nada", false, false, "Essa criação não está entre as suas páginas publicadas na Tavro.", true, false,
       false},
      {"runnable on the pages domain", list, "b-run", false, false, nullptr, true, true, true},
      {"plain http", list, "b-plain", false, false, nullptr, true, false, true},
      {"another domain", list, "b-other", false, false, nullptr, true, false, true},
      {"a capital in the host", list, "b-caps", false, false, nullptr, true, false, true},
      {"opens in the browser", list, "b-web", false, false, nullptr, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row rewrites every field it depends on, so the rows do not inherit from one another and
    // can be reordered, except for the last.
    d.update([&](Store& s) {
      s.account.account.emplace();  // signed in, no token: nothing is loaded
      s.apps.sites = c.sites;
      s.apps.bring_ref = c.selection;
      s.apps.in_flight.clear();
      s.apps.failed_at.clear();
      if (c.in_flight) s.apps.in_flight.insert("sites");
      if (c.failed) s.apps.failed_at["sites"] = s.clock().now();
    });
    redraw(d);
    if (c.notice) { EXPECT_TRUE(d.shows_text(c.notice)); }
    EXPECT_EQ(has(d, "bs-" + std::string(c.selection)), c.notice == nullptr);
    EXPECT_EQ(has(d, "br-back"), c.back);
    EXPECT_EQ(has(d, "pv-card"), c.preview);
    EXPECT_EQ(has(d, "sd-form"), c.form);
    // A selection replaces the list even when it is not found.
    EXPECT_FALSE(has(d, "br-rows"));
  }
  // Relies on the table ending with "b-web", the site that opens in the browser and so has this
  // button.
  EXPECT_TRUE(has(d, "br-open"));
  // "Pick another" clears the selection and the saved draft: the list comes back.
  d.update([](Store& s) { s.apps.last_draft = {{"a", "v"}}; });
  d.window->click("br-back");
  redraw(d);
  EXPECT_FALSE(d.store().apps.bring_ref);
  EXPECT_FALSE(d.store().apps.last_draft);
  EXPECT_TRUE(has(d, "br-rows"));
  // "Bring" selects the site and clears a draft saved for another one.
  d.update([](Store& s) { s.apps.last_draft = {{"a", "v"}}; });
  d.window->click("br-b-run");
  redraw(d);
  EXPECT_EQ(d.store().apps.bring_ref, "b-run");
  EXPECT_FALSE(d.store().apps.last_draft);
  // The host is shared by the whole program; left as it is, later tests would also find no helper.
  webview::reset_host();
}

// Each link of the bring panel reaches the desktop's opener with its own address.
TEST(AppsBring, LinksOpenTheirAddressInTheBrowser) {
  Demo d;
  webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
  // Records the addresses passed to the opener for as long as it lives.
  gui::UrlCapture opened;
  bring(d);
  const std::vector<apps::Site> list = {{"Portfólio", "https://bia.p.tavrofanu.com.br/", false, "b-web"},
                                        {"Jogo", "https://memoria.p.tavrofanu.com.br/", true, "b-run"}};
  // The state that puts one button on screen, and the address its click must open.
  struct Case {
    const char* id;
    std::optional<std::vector<apps::Site>> sites;
    std::optional<std::string> selection;
    std::string url;
  };
  const Case cases[] = {
      {"br-new", list, std::nullopt, apps::studio_url()},
      {"br-tavro", std::vector<apps::Site>{}, std::nullopt, apps::studio_url()},
      {"bo-b-web", list, std::nullopt, "https://bia.p.tavrofanu.com.br/"},
      {"br-open", list, "b-web", "https://bia.p.tavrofanu.com.br/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    d.update([&](Store& s) {
      s.account.account.emplace();
      s.apps.sites = c.sites;
      s.apps.bring_ref = c.selection;
    });
    redraw(d);
    // Counting before and after shows that a click opens exactly one address; looking only at the
    // last one would miss a double opening.
    const size_t before = opened.urls().size();
    d.window->click(c.id);
    ASSERT_EQ(opened.urls().size(), before + 1);
    EXPECT_EQ(opened.urls().back(), c.url);
    d.advance(400ms);  // the next click is not a double click
  }
  webview::reset_host();
}

// The preview area's outcomes: no program, a key that failed before, a view that is open.
TEST(AppsBring, PreviewAreaFollowsTheHost) {
  char tmpl[] = "/tmp/zuna-bring-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  const std::filesystem::path program = dir / "helper";
  {
    // The inner scope closes the file before it is run: Linux refuses to execute a file that is
    // still open for writing. The script prints one ready line and then reads until its input
    // closes, so it stays alive as long as the host holds the pipe.
    std::ofstream f(program);
    f << "#!/bin/sh\nprintf '%s\\n' '{\"ready\":true}'\nwhile IFS= read -r line; do :; done\n";
  }
  // A stream creates the file without execute permission, and the helper could not be started.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied, because the pointer from getenv may no longer be valid after the variable is removed.
  // The pointer itself is later used only to tell set from unset.
  const std::string saved = wayland ? wayland : "";
  ::unsetenv("WAYLAND_DISPLAY");

  Demo d;
  const std::string url = "https://memoria.p.tavrofanu.com.br/";
  d.update([&](Store& s) {
    s.account.account.emplace();
    s.apps.sites = std::vector<apps::Site>{{"Jogo", url, true, "b-run"}};
    s.apps.bring_ref = "b-run";
  });
  webview::reset_host({.program = [] { return std::optional<std::filesystem::path>(); }});
  bring(d);
  EXPECT_TRUE(d.shows_text(webview::unavailable_notice(webview::WebviewSupport::NeedsWebKitGtk, false)));
  EXPECT_TRUE(has(d, "sd-form"));  // the form stays

  webview::reset_host({.program = [program] { return std::optional(program); }});
  // The mark holds the address that failed in this slot. It equals the selected site's address, so
  // the panel shows the failure text instead of an open view.
  webview::slot_registry().failed_keys["preview"] = url;
  redraw(d);
  EXPECT_TRUE(d.shows_text("Não deu para abrir o app aqui. Feche e abra de novo."));

  // Without this the earlier failure would still be on record for the same address when the slot
  // opens.
  webview::slot_registry().failed_keys.clear();
  const webview::Target target = webview::PreviewTarget{url, "https://memoria.p.tavrofanu.com.br"};
  ASSERT_TRUE(webview::open_slot("preview", url, target, uint64_t{77}, 1, apps::webview_event_sender(d.app)));
  redraw(d);
  EXPECT_FALSE(has(d, "pv-notice"));
  EXPECT_TRUE(has(d, "pv-area"));
  EXPECT_TRUE(webview::slot_loading("preview"));
  // The pump drops the slot once no site is selected.
  d.update([](Store& s) { s.apps.bring_ref.reset(); });
  // One step is run by hand, so the test does not depend on when the pump would next come round.
  apps::webview_pump_step(d.store(), d.app);
  EXPECT_FALSE(webview::slot_registry().slots.contains("preview"));

  // The host goes first, since its program lives in the folder removed below.
  webview::reset_host();
  if (wayland) ::setenv("WAYLAND_DISPLAY", saved.c_str(), 1);
  std::filesystem::remove_all(dir);
}

// --- the submission form ---

void form(Demo& d, std::string build, std::string title) {
  // The texts are captured by value because the builder runs again on later redraws, after this
  // function has returned.
  show(d, [build, title](Shell& s, gui::Window& w, gui::Context<Shell>& cx) { return apps::AppSubmitForm(s, build, title, w, cx); });
}

// Field 1 is the name and 2 the description, as the request body in the save test shows. The
// inputs exist only once the form has been drawn.
gui::Entity<gui::TextInput> input(Demo& d, size_t i) { return (*d.shell_state().apps_ui.inputs)[i]; }
void type(Demo& d, size_t i, std::string text) {
  // Replaces the whole text, unlike typing key by key, so earlier content never needs clearing.
  input(d, i).update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text(std::move(text), cx); });
  redraw(d);
}
std::string text_of(Demo& d, size_t i) { return input(d, i).read(d.app).text(); }

TEST(AppsForm, DefaultNameStepperBoundsAndCarryOver) {
  // Counts characters, not bytes: "ação" takes 6 bytes and its first two characters take 3.
  // Cutting by bytes could split a letter.
  EXPECT_EQ(apps::first_chars("ação", 2), "aç");
  EXPECT_EQ(apps::first_chars("", 60), "");
  // The steppers stop at 1 and 25. Going down from 0 also gives 1, so the unsigned value cannot
  // wrap round.
  EXPECT_EQ(apps::people_less(1), 1u);
  EXPECT_EQ(apps::people_less(0), 1u);
  EXPECT_EQ(apps::people_more(25), 25u);
  EXPECT_EQ(apps::people_more(8), 9u);

  Demo d;
  std::string long_title;
  // 61 letters of two bytes make 122 bytes; the default name keeps 60 letters, 120 bytes.
  for (int i = 0; i < 61; ++i) long_title += "é";
  form(d, "b1", long_title);
  EXPECT_EQ(text_of(d, 1), long_title.substr(0, 120));  // 60 two-byte characters
  EXPECT_TRUE(d.shows_text("8"));
  EXPECT_EQ(d.shell_state().apps_ui.form_min_age, 0u);
  // Age chips and the steppers change the shared record.
  d.window->click("sd-age-2");
  d.window->click("mx-plus");
  redraw(d);
  EXPECT_EQ(d.shell_state().apps_ui.form_min_age, 16u);
  EXPECT_EQ(d.shell_state().apps_ui.form_max_people, 9u);
  // Same key: a typed name survives redraws; another key replaces it, choices carry over.
  type(d, 1, "Meu nome");
  redraw(d);
  EXPECT_EQ(text_of(d, 1), "Meu nome");
  // A stored key that differs from the form's own makes the next draw fill the name from the title
  // again, as when another site is chosen.
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.form_key = "other"; });
  redraw(d);
  EXPECT_EQ(text_of(d, 1), long_title.substr(0, 120));
  EXPECT_EQ(d.shell_state().apps_ui.form_min_age, 16u);
  EXPECT_EQ(d.shell_state().apps_ui.form_max_people, 9u);
}

TEST(AppsForm, SaveTrimsAndIsBlockedByAnEmptyNameOrASaveInFlight) {
  Demo d;
  Backend b;
  // The ids in this reply become the saved draft pair checked at the end.
  b.server->route("POST", "/api/zuna/apps", {fake::HttpReply::json(201, {{"app", {{"id", "a9"}}}, {"versao", {{"id", "v9"}}}})});
  b.connect(d, true);
  form(d, "b-empty", "");
  EXPECT_EQ(text_of(d, 1), "");
  d.window->click("sd-save");
  redraw(d);
  EXPECT_FALSE(d.store().apps.in_flight.contains("draft"));
  // Spaces alone count as empty, so the name is trimmed before the check and not only before
  // sending.
  type(d, 1, "   ");
  d.window->click("sd-save");
  redraw(d);
  EXPECT_FALSE(d.store().apps.in_flight.contains("draft"));
  type(d, 1, "  Quiz  ");
  type(d, 2, "\tUm quiz \n");
  d.window->click("sd-save");
  redraw(d);
  // The answer may already have arrived by now, so either the running mark or the finished draft
  // is accepted.
  EXPECT_TRUE(d.store().apps.in_flight.contains("draft") || d.store().apps.last_draft);
  if (has(d, "sd-save")) d.window->click("sd-save");  // a second click while the first runs does nothing
  ASSERT_TRUE(wait_for(d, [&] { return d.store().apps.last_draft.has_value(); }));
  ASSERT_TRUE(b.server->wait_requests(1, 5s));
  size_t posts = 0;
  for (const auto& r : b.server->requests())
    if (r.method == "POST") {
      ++posts;
      const auto body = boost::json::parse(r.body);
      EXPECT_EQ(body.at("nome").as_string(), "Quiz");
      EXPECT_EQ(body.at("descricao").as_string(), "Um quiz");
      EXPECT_EQ(body.at("build_id").as_string(), "b-empty");
      EXPECT_EQ(body.at("max_participantes").as_int64(), 8);
    }
  // One request although the button may have been clicked twice and two earlier clicks were
  // refused.
  EXPECT_EQ(posts, 1u);
  // The draft state follows.
  EXPECT_TRUE(has(d, "sd-draft"));
  EXPECT_EQ(d.store().apps.last_draft, (std::pair<std::string, std::string>{"a9", "v9"}));
}

TEST(AppsForm, DraftStateGateAndRoom) {
  Demo d;
  // A draft set directly puts the form in its saved state without a request.
  d.update([](Store& s) { s.apps.last_draft = {{"a1", "v1"}}; });
  form(d, "b1", "Jogo");
  struct Case {
    const char* what;
    // No value means signed out.
    std::optional<apps::AccountFacts> facts;
    const char* gate;  // nullptr: none
  };
  // The minor flag wins over an age band that says "adult". An overdue check blocks even in the
  // full mode, and the basic mode blocks without being overdue; only the last row passes all of
  // these.
  const Case cases[] = {
      {"signed out", std::nullopt, "Entre com a sua conta Tavro para usar a IA e os apps no Tavro Fanu."},
      {"a minor whose band reads adult", apps::AccountFacts{.age = "adult", .minor = true, .mode = "completo"},
       "Enviar apps para o diretório abre a partir dos 18 anos."},
      {"overdue", apps::AccountFacts{.age = "adult", .minor = false, .mode = "completo", .overdue = true},
       "O prazo da verificação de idade venceu. Verifique sua idade para voltar a enviar apps."},
      {"not verified", apps::AccountFacts{.age = "adult", .minor = false, .mode = "basico"},
       "Para enviar ao diretório, verifique sua idade em Configurações, na aba Privacidade."},
      {"allowed", apps::AccountFacts{.age = "adult", .minor = false, .mode = "completo"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d.update([&](Store& s) { s.apps.account = c.facts; });
    redraw(d);
    EXPECT_EQ(has(d, "sd-gate"), c.gate != nullptr);
    if (c.gate) { EXPECT_TRUE(d.shows_text(c.gate)); }
      }
  // Outside a voice room "Try in the room" takes no click.
  EXPECT_FALSE(d.store().voice_room());
  d.window->click("sd-try");
  redraw(d);
  // The mark would carry the draft's app id, "a1", if a start had been sent.
  EXPECT_FALSE(d.store().apps.in_flight.contains("start:a1"));
}

// --- images ---

void write_picture(const std::filesystem::path& p, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(40, 120, 200));
  // A fatal assertion leaves only this helper, not the test that called it, so a failed save is
  // reported while the test goes on.
  ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
}

// The cover is the one kind with a picture and the one set by the owner; the icon has neither,
// which gives the tests both cases in one app.
records::MyApp owned_app(std::string id) {
  records::MyApp a;
  a.id = std::move(id);
  a.nome = "Quiz";
  a.versoes = {records::MyVersion{.id = "v1", .estado = "publicada"}};
  a.media.capa_url = "https://media.example/capa.jpg";
  a.media.do_dono = {"capa"};
  return a;
}

void images_view(Demo& d) {
  show(d, [](Shell& s, gui::Window& w, gui::Context<Shell>& cx) {
    // Reads the list from the store at every draw and dereferences it, so the caller must have set
    // it before showing the view.
    const auto& mine = *s.core().read(cx.app()).store->apps.mine;
    return apps::MyAppsList(s, mine, false, &w, cx);
  }, {1000, 1000});
}

TEST(AppsImages, LabelsBlockingAndFraming) {
  Demo d;
  enquadrar::clear_for_tests();
  int asked = 0;
  const images::Chooser found = apps::app_image_chooser();
  // The real chooser is replaced by a counter and kept in `found` to be put back at the end, since
  // the setting is shared by the whole program.
  apps::app_image_chooser() = [&](const gui::FileChooserOptions&, gui::FileChooserCallback) { ++asked; };
  d.update([](Store& s) { s.apps.mine = std::vector<records::MyApp>{owned_app("a1"), owned_app("a2")}; });
  images_view(d);
  EXPECT_FALSE(has(d, "mimg-a1"));
  d.window->click("mm-a1");
  redraw(d);
  ASSERT_TRUE(has(d, "mimg-a1"));
  EXPECT_FALSE(has(d, "mimg-a2"));
  // "Use automatic" only for the owner's kinds; no framing before a picture has loaded.
  EXPECT_TRUE(has(d, "mr-a1-capa"));
  EXPECT_FALSE(has(d, "mr-a1-icone"));
  EXPECT_FALSE(has(d, "mf-a1-capa"));
  EXPECT_FALSE(has(d, "mf-a1-icone"));
  // A slot without a picture never shows the editor, even as the active target.
  enquadrar::set_active_target(enquadrar::AppImage{"a1", "icone"});
  redraw(d);
  EXPECT_FALSE(d.shows_text("Pronto"));
  enquadrar::clear_for_tests();

  // A pending operation of a1's cover: its "Change" reads "Uploading…", and every change and
  // reset button is blocked, whatever app it belongs to.
  d.update([](Store& s) { s.apps.pending_image = {{"a1", "capa"}}; });
  d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.images_app = "a1"; });
  redraw(d);
  EXPECT_TRUE(d.shows_text("Enviando…"));
  // A copy of the kind: had the reset click been taken, the pending pair would have changed or
  // gone.
  const std::string before = d.store().apps.pending_image->second;
  d.window->click("mr-a1-capa");
  redraw(d);
  EXPECT_EQ(d.store().apps.pending_image->second, before);
  d.window->click("mu-a1-icone");
  EXPECT_EQ(asked, 0);
  // The control for the clicks above: with the pending operation gone, the same button does reach
  // the chooser, so it was the block that stopped it.
  d.update([](Store& s) { s.apps.pending_image.reset(); });
  redraw(d);
  EXPECT_FALSE(d.shows_text("Enviando…"));
  d.window->click("mu-a1-icone");
  EXPECT_EQ(asked, 1);
  apps::app_image_chooser() = found;
}

// An app image's framing editor closes with its section, or when another app's section takes its
// place: left open, it came back open with the section, and its key kept the apps modal reading
// the Shell tracked for as long as the program ran. Another place's editor is not the modal's.
TEST(AppsImages, TheFramingEditorClosesWithItsSection) {
  Demo d;
  enquadrar::clear_for_tests();
  d.update([](Store& s) { s.apps.mine = std::vector<records::MyApp>{owned_app("a1"), owned_app("a2")}; });
  images_view(d);
  d.window->click("mm-a1");
  redraw(d);
  ASSERT_TRUE(has(d, "mimg-a1"));
  // Set directly instead of through the framing button, which is not drawn before a picture has
  // loaded.
  enquadrar::set_active_target(enquadrar::AppImage{"a1", "capa"});
  d.window->click("mm-a2");
  redraw(d);
  ASSERT_TRUE(has(d, "mimg-a2"));
  EXPECT_EQ(enquadrar::active_target_key(), std::nullopt) << "a1's editor outlived its section";
  // Targets a slot without a picture: the editor is never shown there, yet its key must still be
  // dropped when the section closes.
  enquadrar::set_active_target(enquadrar::AppImage{"a2", "icone"});
  d.window->click("mm-a2");
  redraw(d);
  EXPECT_FALSE(has(d, "mimg-a2"));
  EXPECT_EQ(enquadrar::active_target_key(), std::nullopt) << "a2's editor outlived its section";

  enquadrar::set_active_target(enquadrar::MyPhoto{});
  d.window->click("mm-a1");
  redraw(d);
  EXPECT_EQ(enquadrar::active_target_key(), std::optional<std::string>("minha-foto")) << "another place's editor closed";
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Apps{}, d.window->window(), cx); });
  // A digest means the modal can follow a summary of the Shell; none means it must read the Shell
  // itself as tracked. Only an app image's editor may cause the second.
  EXPECT_TRUE(apps::apps_shell_digest(d.shell.read(d.app), d.store(), d.app))
      << "the apps modal reads the Shell tracked for an editor it does not show";
  enquadrar::set_active_target(enquadrar::AppImage{"a1", "capa"});
  EXPECT_FALSE(apps::apps_shell_digest(d.shell.read(d.app), d.store(), d.app)) << "its own open editor is not read tracked";
  enquadrar::clear_for_tests();
}

// An app whose file chooser is driven by the test. Clicks store their callbacks in `waiting`,
// answer() completes them in whatever order the test wants, and the uploads land in the Backend's
// request log.
struct Uploads {
  Demo d;
  Backend b;
  std::filesystem::path dir;
  std::vector<std::function<void(gui::FileChooserResult)>> waiting;
  // Initialised before the constructor body runs, so it holds the chooser from before the
  // replacement.
  images::Chooser found_chooser = apps::app_image_chooser();
  Uploads() {
    char tmpl[] = "/tmp/zuna-appimg-XXXXXX";
    dir = ::mkdtemp(tmpl);
    b.server->route("PUT", "/api/zuna/apps/a1/imagem/capa", {fake::HttpReply::json(200, {{"capa_url", "https://m/c.jpg"}})});
    b.server->route("PUT", "/api/zuna/apps/a1/imagem/icone", {fake::HttpReply::json(200, {{"icone_url", "https://m/i.png"}})});
    b.connect(d, true);
    apps::app_image_chooser() = [this](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
      // Checked at every opening: the chooser must offer a single file.
      EXPECT_FALSE(o.multiple);
      EXPECT_FALSE(o.directory);
      waiting.push_back(std::move(done));
    };
    d.update([](Store& s) { s.apps.mine = std::vector<records::MyApp>{owned_app("a1")}; });
    d.update_shell([](Shell& s, gui::Context<Shell>&) { s.apps_ui.images_app = "a1"; });
    images_view(d);
  }
  ~Uploads() {
    // The replacement captures this object, so it has to go before the object does.
    apps::app_image_chooser() = found_chooser;
    std::filesystem::remove_all(dir);
  }
  // The index is the order in which the choosers were opened; at() throws if that click never
  // opened one.
  void answer(size_t i, std::vector<std::string> files) { waiting.at(i)(gui::FileChooserResult(std::move(files))); }
  // The result points into `all`, so the caller must keep that list alive while using it; hence
  // the local copies of requests() in the tests.
  std::vector<const fake::HttpRequest*> puts(const std::vector<fake::HttpRequest>& all) {
    std::vector<const fake::HttpRequest*> out;
    for (const auto& r : all)
      if (r.method == "PUT") out.push_back(&r);
    return out;
  }
  // Prepared pictures are written to the store's data folder under names starting with "app-"; one
  // still there after the upload was not cleaned up.
  bool prepared_left() {
    for (const auto& e : std::filesystem::directory_iterator(d.store().data_dir))
      if (e.path().filename().string().starts_with("app-")) return true;
    return false;
  }
};

QImage decoded(const fake::HttpRequest& r) {
  // Takes the text up to the next quote, which cannot occur inside base64. A body without the key
  // gives a null image, and the test reports it as such.
  const std::string key = "\"dados\":\"";
  const size_t at = r.body.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  const std::string b64 = r.body.substr(from, r.body.find('"', from) - from);
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(b64));
  QImage img;
  img.loadFromData(bytes);
  return img;
}

TEST(AppsImages, OverlappingChangesEachUploadTheirOwnPicture) {
  Uploads u;
  // The cover is scaled down to 1920 wide with its 3:1 shape kept, so 1000 becomes 640. The icon
  // is scaled up, from 400 to 512.
  write_picture(u.dir / "wide.png", 3000, 1000);
  write_picture(u.dir / "square.png", 400, 400);
  u.d.window->click("mu-a1-capa");
  u.d.window->click("mu-a1-icone");
  ASSERT_EQ(u.waiting.size(), 2u);
  // Nothing is blocked while the chooser is open.
  EXPECT_FALSE(u.d.store().apps.pending_image);
  // The second file does not exist on disk: only the first of the answer may be read.
  u.answer(0, {(u.dir / "wide.png").string(), (u.dir / "ignored.png").string()});
  // Answered without waiting for the first upload, so a task that looked up the latest app and
  // kind, instead of keeping its own, would send a picture to the wrong address.
  u.answer(1, {(u.dir / "square.png").string()});
  ASSERT_TRUE(wait_for(u.d, [&] { return u.puts(u.b.server->requests()).size() == 2; }))
      << u.b.server->requests().size() << " requests, " << u.d.store().notices.queue().size() << " notices";
  const auto all = u.b.server->requests();
  for (const auto* r : u.puts(all)) {
    const QImage img = decoded(*r);
    EXPECT_FALSE(img.isNull()) << r->target;
    if (r->target.ends_with("/capa")) EXPECT_EQ(img.size(), QSize(1920, 640));
    else EXPECT_EQ(img.size(), QSize(512, 512));
  }
  EXPECT_FALSE(u.prepared_left());
}

TEST(AppsImages, DismissedOrUnusablePictures) {
  Uploads u;
  u.d.window->click("mu-a1-previa");
  // An empty answer is a dismissed chooser: no notice and no request.
  u.answer(0, {});
  redraw(u.d);
  EXPECT_TRUE(u.d.store().notices.queue().empty());
  // A text file named .png: the notice titled by the kind, in the store's language.
  std::ofstream(u.dir / "text.png") << "not a picture";
  u.d.update([](Store& s) { s.english = true; });
  u.d.window->click("mu-a1-previa");
  // Index 1, because the dismissed chooser above still holds place 0.
  u.answer(1, {(u.dir / "text.png").string()});
  ASSERT_TRUE(wait_for(u.d, [&] { return !u.d.store().notices.queue().empty(); }));
  EXPECT_EQ(u.d.store().notices.queue().back().title, "Preview");
  EXPECT_EQ(u.d.store().notices.queue().back().body, "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB.");
  // Checked after the notice, when the failed preparation is over, so a request sent in spite of
  // it would already be likely to show.
  const auto all = u.b.server->requests();
  EXPECT_TRUE(u.puts(all).empty());
  EXPECT_FALSE(u.prepared_left());
}

}  // namespace
}  // namespace zuna
