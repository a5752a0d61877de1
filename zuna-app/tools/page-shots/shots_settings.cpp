// The settings modal's shots: each page of the side menu (Privacy signed in with a locked key
// and a blocked user), the open device picker, the developer-only Connection page and the
// account entry pages reached from the signed-in demo.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <optional>

#include "zuna-app/src/conta/birth_date_form.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

void open(demo::Demo& d, uint8_t page) { paths::settings_page(d, page); }

std::function<std::string(demo::Demo&)> on_page(uint8_t page) { return paths::on_settings_page(page); }

// The server's account frame: a protected account asked for the age check, with two settings
// locked (the prompt it opens put off with "Depois"), and its block list.
void sign_in(demo::Demo& d) {
  paths::account_frame(d, R"({"mode":"protegido","verify":{"state":"requested"},
      "settings":{"dm_from":"comunidades","calls_from":"amigos","discoverable":true,"blur_strangers":false,
                  "show_hours":true,"show_activity":true,"show_call":false},
      "locked":["calls_from","show_hours"]})");
  d.advance(std::chrono::milliseconds(600));
  paths::click(d, "vd-later");
  d.update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"blocks","list":["u-troll"]})")); });
}

// The demo's engine lists its own microphones and outputs; the camera list reads the machine's
// video nodes, with no scripted stand-in, so the shot names the camera the demo machine has.
void fake_camera() {
  modals::device_source().cameras = [] { return std::vector<modals::PickerOption>{{"/dev/video0", "Webcam HD"}}; };
}

// The account page's sign-out, asked and confirmed: the entry's sign-in card.
void signed_out(demo::Demo& d) {
  open(d, 4);
  paths::reveal(d, "st-body", "so-ask");
  paths::click(d, "so-ask", std::chrono::milliseconds(200));
  paths::click(d, "so-yes");
}

// A backend that takes the account requests and never answers them, so only the answers a shot
// plays reach the store (the demo has no account server). Kept until the next shot that needs
// one: closing it would fail the request still waiting.
class SilentBackend {
 public:
  SilentBackend() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    address_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  }
  ~SilentBackend() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentBackend(const SilentBackend&) = delete;
  SilentBackend& operator=(const SilentBackend&) = delete;
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// The sign-in card's button with the account requests going to a silent backend (the store
// makes its account client on its first request, the account page's details), then the
// server's answer to the device-code request: a code to type in the browser.
void given_code(demo::Demo& d) {
  static std::optional<SilentBackend> backend;
  backend.emplace();
  const char* was = std::getenv("TAVRO_ZUNA_TAVRO_URL");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("TAVRO_ZUNA_TAVRO_URL", backend->address().c_str(), 1);
  signed_out(d);
  paths::click(d, "si-cta", std::chrono::milliseconds(200));
  if (saved) ::setenv("TAVRO_ZUNA_TAVRO_URL", saved->c_str(), 1);
  else ::unsetenv("TAVRO_ZUNA_TAVRO_URL");
  d.update([](Store& s) {
    const account::Reply reply{
        200, boost::json::parse(R"({"device_code":"dc-demo","user_code":"KQ7MZ4TB","interval":5,"expires_in":600})")};
    store::handle_account_event(s, account::device_code_result(reply));
  });
  d.advance(std::chrono::milliseconds(300));
}

// The server's answer to the sign-in poll now waiting.
void token_answer(demo::Demo& d, account::TokenOutcome outcome) {
  d.update([outcome](Store& s) {
    store::handle_account_event(s, account::ev::DeviceToken{outcome, s.account.sign_in_attempt, true});
  });
  d.advance(std::chrono::milliseconds(300));
}

// The gateway refusing the signed-in account's session with `frame`.
void refused(demo::Demo& d, const char* frame) {
  d.advance(std::chrono::milliseconds(300));
  d.update([frame](Store& s) { s.handle_frame(boost::json::parse(frame)); });
  d.advance(std::chrono::milliseconds(300));
}

// The server's account answer: the account still in its set-up state, of `age`.
void set_up(demo::Demo& d, std::string_view age) {
  d.advance(std::chrono::milliseconds(300));
  d.update([age](Store& s) {
    s.handle_frame(boost::json::value{{"t", "account"}, {"state", "setup"}, {"age", age}, {"verify", {{"state", "none"}}}});
  });
  d.advance(std::chrono::milliseconds(1400));
}

}  // namespace

void add_settings_shots(ShotList& list) {
  list.push_back({"settings-sounds", [](demo::Demo& d) { open(d, 2); }, std::chrono::milliseconds(900), {}, on_page(2)});
  list.push_back({"settings-voice", [](demo::Demo& d) {
                    fake_camera();
                    open(d, 1);
                    // The scripted engine hears the microphone at 45 %; the media poll copies it.
                    fake::set_levels(d.store().engine(), {}, 0.45f, true);
                    d.advance(std::chrono::milliseconds(300));
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = on_page(1)(d);
                    if (missing.empty() && !(d.core.read(d.app).media.mic_level > 0.4f))
                      missing = "the page's meter has no level";
                    return missing;
                  }});
  list.push_back({"settings-voice-picker", [](demo::Demo& d) {
                    fake_camera();
                    open(d, 1);
                    // The input mode's "Segurar para falar", then the microphone list.
                    paths::click(d, "mode-1", std::chrono::milliseconds(300));
                    d.window->draw();
                    d.window->click("sel-in");
                    d.pump();
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = on_page(1)(d);
                    if (missing.empty()) missing = paths::shows_all({"ptt-key", "pop-in"})(d);
                    // The list is the engine's own answer (the demo's microphones).
                    return missing.empty() ? paths::shows_text("Microfone embutido")(d) : missing;
                  }});
  list.push_back({"settings-privacy", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 5);
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = on_page(5)(d);
                    return missing.empty() ? paths::shows("pv-verify")(d) : missing;
                  }});
  // The program run with its developer switch on, which shows the Connection page.
  Shot connection{"settings-connection", [](demo::Demo& d) {
                    // The server's counts and its word of a newer version (whose toast is left
                    // to go).
                    d.update([](Store& s) {
                      s.handle_frame(boost::json::parse(R"({"t":"counts","online":1234})"));
                      s.handle_frame(boost::json::parse(R"({"t":"app","latest":"2.4.0","url":"https://example.com/fanu"})"));
                    });
                    d.advance(std::chrono::seconds(8));
                    open(d, 3);
                  }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                    std::string missing = on_page(3)(d);
                    if (missing.empty()) missing = paths::shows_text("2.4.0")(d);
                    return missing.empty() ? paths::shows_text("1.234 online")(d) : missing;
                  }};
  connection.env = {"TAVRO_VIMO_DEV=1"};
  list.push_back(std::move(connection));
  // The account entry pages, narrow and wide, each reached from the signed-in demo: signed out
  // from the account page, then the sign-in card's button and the account server's answers, or
  // the gateway's refusal of a restricted account.
  struct Entry {
    const char* name;
    std::function<void(demo::Demo&)> path;
    std::vector<std::string> shows;
  };
  const Entry entries[] = {
      {"signin", signed_out, {"acc-copy-signin", "si-cta"}},
      {"signin-code", given_code, {"acc-copy-signin", "si-code"}},
      {"signin-error",
       [](demo::Demo& d) {
         given_code(d);
         token_answer(d, account::TokenOutcome::expired);
       },
       {"acc-copy-signin", "si-msg", "si-cta"}},
      {"u13", [](demo::Demo& d) { refused(d, R"({"t":"denied","reason":"age"})"); }, {"acc-copy-u13", "u13-close"}},
      {"suspended",
       [](demo::Demo& d) { refused(d, R"({"t":"denied","reason":"suspended","until":1767225600000,"motivo":"spam"})"); },
       {"acc-copy-denied", "dn-review"}},
      {"banned", [](demo::Demo& d) { refused(d, R"({"t":"denied","reason":"banned"})"); }, {"acc-copy-denied", "dn-mail"}},
  };
  for (const auto& e : entries) {
    for (float width : {800.f, 1400.f}) {
      Shot shot{std::string("entry-") + e.name + "-" + std::to_string(int(width)), e.path,
                std::chrono::milliseconds(1400)};
      shot.options.size = {width, 900};
      shot.opened = [shows = e.shows, expired = std::string(e.name) == "signin-error"](demo::Demo& d) {
        if (expired && d.store().account.sign_in_error != "expired")
          return std::string("the code did not expire");
        return paths::shows_all(shows)(d);
      };
      list.push_back(beside_ci(std::move(shot)));
    }
  }
  // The browser confirmed the code: the sign-in poll's answer, and the session checked anew.
  for (float width : {800.f, 1400.f}) {
    Shot shot{"entry-checking-" + std::to_string(int(width)), [](demo::Demo& d) {
                given_code(d);
                token_answer(d, account::TokenOutcome::signed_in);
              }, std::chrono::milliseconds(1400)};
    shot.options.size = {width, 900};
    shot.opened = [](demo::Demo& d) {
      if (d.store().account.session_state != account::SessionState::checking)
        return std::string("the session is not being checked");
      return paths::shows_all({"acc-copy-checking", "chk-status"})(d);
    };
    list.push_back(beside_ci(std::move(shot)));
  }
  // The set-up form: the server's account in its set-up state, for an adult (no date) while the
  // suggested name is checked, and for an account of unknown age with the name free, day 31,
  // April picked from the month list, the year typed and the list open again.
  for (float width : {800.f, 1400.f}) {
    Shot plain{"entry-setup-" + std::to_string(int(width)), [](demo::Demo& d) { set_up(d, "adult"); },
               std::chrono::milliseconds(1400)};
    plain.options.size = {width, 900};
    plain.opened = paths::shows_all({"acc-copy-setup", "su-username"});
    list.push_back(beside_ci(std::move(plain)));
  }
  Shot dated{"entry-setup-date", [](demo::Demo& d) {
               set_up(d, "unknown");
               d.update([](Store& s) {
                 const std::string draft = s.account.username_draft;
                 s.handle_frame(boost::json::value{{"t", "account.username"}, {"username", draft}, {"available", true}});
               });
               paths::click(d, "su-day", std::chrono::milliseconds(100));
               paths::type(d, "31");
               paths::click(d, "su-month", std::chrono::milliseconds(200));
               paths::click(d, "su-m-4", std::chrono::milliseconds(200));
               paths::click(d, "su-year", std::chrono::milliseconds(100));
               paths::type(d, "2001");
               paths::click(d, "su-month", std::chrono::milliseconds(200));
             }};
  dated.options.size = {1400, 900};
  dated.opened = paths::shows_all({"acc-copy-setup", "su-months", "su-date"});
  list.push_back(beside_ci(std::move(dated)));
  // The program run without its developer switch: the Connection page has no row, and the
  // settings show the App page in its place.
  Shot fallback{"settings-app-fallback", [](demo::Demo& d) { open(d, 6); }, std::chrono::milliseconds(900), {},
                [](demo::Demo& d) {
                  if (d.window->bounds("st-radio")) return std::string("the Connection row is there");
                  return on_page(6)(d);
                }};
  fallback.env = {"TAVRO_VIMO_DEV="};
  list.push_back(beside_ci(std::move(fallback)));
}

}  // namespace zuna::shots
