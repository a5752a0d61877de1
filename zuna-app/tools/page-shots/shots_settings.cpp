// The settings modal's shots: each page of the side menu (Privacy signed in with a locked key
// and a blocked user), the open device picker and the developer-only Connection page.
#include <boost/json/parse.hpp>

#include "zuna-app/src/conta/birth_date_form.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {

namespace {

void open(demo::Demo& d, uint8_t page) { paths::settings_page(d, page); }

std::function<std::string(demo::Demo&)> on_page(uint8_t page) { return paths::on_settings_page(page); }

void sign_in(demo::Demo& d) {
  d.update([](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    s.account.account_value = boost::json::parse(R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,
      "age":"adult","verify":{"state":"requested"},
      "settings":{"dm_from":"comunidades","calls_from":"amigos","discoverable":true,"blur_strangers":false,
                  "show_hours":true,"show_activity":true,"show_call":false},
      "locked":["calls_from","show_hours"]})");
    s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    s.frames.blocked = {"u-troll"};
  });
}

void fake_devices() {
  modals::device_lists() = {};
  modals::device_source() = {[] {
                               return std::pair{std::vector<std::string>{"Microfone USB", "Microfone embutido"},
                                                std::vector<std::string>{"Fones de ouvido", "Alto-falantes"}};
                             },
                             [] { return std::vector<modals::PickerOption>{{"/dev/video0", "Webcam HD"}}; }};
}

}  // namespace

void add_settings_shots(ShotList& list) {
  list.push_back({"settings-sounds", [](demo::Demo& d) { open(d, 2); }, std::chrono::milliseconds(900), {}, on_page(2)});
  list.push_back({"settings-voice", [](demo::Demo& d) {
                    fake_devices();
                    open(d, 1);
                    d.core.update(d.app, [](Core& k, gui::Context<Core>& cx) {
                      k.media.mic_level = 0.45f;
                      k.media.speaking = true;
                      cx.notify();
                    });
                  }, std::chrono::milliseconds(900), {}, on_page(1)});
  list.push_back({"settings-voice-picker", [](demo::Demo& d) {
                    fake_devices();
                    d.update([](Store& s) { s.prefs.push_to_talk = true; });
                    open(d, 1);
                    d.advance(std::chrono::milliseconds(300));
                    d.window->draw();
                    d.window->click("sel-in");
                    d.pump();
                  }, std::chrono::milliseconds(900), {}, on_page(1)});
  list.push_back({"settings-privacy", [](demo::Demo& d) {
                    sign_in(d);
                    open(d, 5);
                  }, std::chrono::milliseconds(900), {}, on_page(5)});
  list.push_back({"settings-connection", [](demo::Demo& d) {
                    modals::developer_switch_override() = true;
                    d.update([](Store& s) {
                      s.frames.online = 1234;
                      s.version_notice = VersionNotice{"2.4.0", "https://example.com/fanu"};
                    });
                    open(d, 3);
                  }, std::chrono::milliseconds(900), {}, on_page(3)});
  // The account entry kinds through the sign-in state, narrow and wide.
  const std::pair<const char*, std::function<void(Store&)>> entries[] = {
      {"checking", [](Store& s) { s.account.session_state = account::SessionState::checking; }},
      {"signin", [](Store& s) { s.account.session_state = account::SessionState::signed_out; }},
      {"signin-code",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.user_code = "KQ7MZ4TB";
       }},
      {"signin-error",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.sign_in_error = "expired";
       }},
      {"u13",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{std::nullopt, "menor_de_13", std::nullopt};
       }},
      {"suspended",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{int64_t{1'767'225'600}, "suspended", std::string("spam")};
       }},
      {"banned",
       [](Store& s) {
         s.account.session_state = account::SessionState::signed_out;
         s.account.restriction = account::Restriction{std::nullopt, "banned", std::nullopt};
       }},
  };
  for (const auto& [name, state] : entries) {
    for (float width : {800.f, 1400.f}) {
      Shot shot{std::string("entry-") + name + "-" + std::to_string(int(width)),
                [state](demo::Demo& d) { d.update(state); }, std::chrono::milliseconds(1400)};
      shot.options.size = {width, 900};
      list.push_back(std::move(shot));
    }
  }
  // The set-up form: an adult's account (no date) checking a name, and an account of unknown
  // age with the name free, April picked for day 31 and the month list open.
  auto setup = [](demo::Demo& d, std::string_view age) {
    d.update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::parse(std::string(R"({"id":"u-demo","state":"setup","mode":"protegido",)") +
                                                   R"("minor":false,"age":")" + std::string(age) +
                                                   R"(","verify":{"state":"none"},"settings":{},"locked":[]})");
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  };
  for (float width : {800.f, 1400.f}) {
    Shot plain{"entry-setup-" + std::to_string(int(width)), [setup](demo::Demo& d) { setup(d, "adult"); },
               std::chrono::milliseconds(1400)};
    plain.options.size = {width, 900};
    list.push_back(std::move(plain));
  }
  Shot dated{"entry-setup-date", [setup](demo::Demo& d) {
               setup(d, "unknown");
               d.advance(std::chrono::milliseconds(1400));
               d.update([](Store& s) { s.account.username_check = "available"; });
               d.update_shell([](Shell& s, gui::Context<Shell>& cx) {
                 AccountForms& af = s.account_forms;
                 af.birth_date_inputs[0].update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
                   t.set_text("31", tc);
                 });
                 af.birth_date_inputs[2].update(cx.app(), [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
                   t.set_text("2001", tc);
                 });
                 af.flags[conta::kSetupMonthFlag] = 4;
                 af.flags[conta::kSetupMonthOpenFlag] = 1;
                 cx.notify();
               });
             }};
  dated.options.size = {1400, 900};
  list.push_back(std::move(dated));
  // Without the developer switch the Connection page has no row: the settings show the App
  // page in its place.
  list.push_back(beside_ci({"settings-app-fallback", [](demo::Demo& d) {
                              modals::developer_switch_override() = false;
                              open(d, 6);
                            }, std::chrono::milliseconds(900), {}, [](demo::Demo& d) {
                              if (d.window->bounds("st-radio")) return std::string("the Connection row is there");
                              return on_page(6)(d);
                            }}));
}

}  // namespace zuna::shots
