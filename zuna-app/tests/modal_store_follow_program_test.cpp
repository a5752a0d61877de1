// The settings modal (page by page), a community's settings (tab by tab) and a person's profile on the program as it runs: a change of the Store none of its
// pages or the profile shows (a message in a channel shown nowhere, someone typing there, a presence change)
// renders no modal, and each thing the modal shows, changed in the Store, renders it with the
// new state on screen.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "gui/src/text_input.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/indicacao.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-app/tests/kept_modal_checks.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

struct ModalStoreFollow : test::ProgramFixture {
  // Entrances over and the Voice page's device lists answered (their answer notifies Core).
  void settle() {
    advance(1200ms);
    for (test_support::HangGuard guard; modals::device_lists().listing && guard;) {
      pump();
      std::this_thread::sleep_for(2ms);
    }
    pump();
    win().draw();
  }
  // A field set as its handler sets it, then one notify of the Shell alone (a click would also
  // render the modal for its press, hiding a field the digest misses).
  void shell_change(const std::function<void(Shell&)>& f) {
    update_shell([&](Shell& s, gui::Context<Shell>&) { f(s); });
    win().draw();
  }
  void click(const std::string& id) {
    reveal(id);
    win().draw();
    win().click(id);
    pump();
    win().draw();
  }
  // Scrolls the settings' body until `id` lies inside it.
  void reveal(const std::string& id) {
    for (int i = 0; i < 20; ++i) {
      win().draw();
      const auto body = win().bounds("st-body");
      const auto el = win().bounds(id);
      if (!body || !el) return;
      if (el->origin.x < body->origin.x || el->origin.x >= body->origin.x + body->size.width) return;
      if (el->origin.y >= body->origin.y && el->origin.y + el->size.height <= body->origin.y + body->size.height) return;
      win().move_to(body->center());
      win().scroll("st-body", {0, el->origin.y < body->origin.y ? -120.f : 120.f});
      pump();
    }
  }
  // A red picture for `hex` lands, followed by the Shell notify the photo loader sends.
  void land_red_picture(std::string_view hex, int size) {
    test::put_red_picture(*shell().root.avatar_cache.cache, hex, size, [&] { pump(); });
    shell_change([](Shell&) {});
  }
  bool red_at(float x, float y) { return test::red_at(*main, x, y); }
  void expect_fresh(const char* what) { test::expect_fresh(win(), what); }
  using Step = test::KeptStep;
  void run(std::span<const Step> steps) { test::run_kept_steps(steps, win(), [&] { return modal_renders(); }); }
  uint64_t modal_renders() { return shell().regions->overlays->modal.peek().renders; }
  void open(Modal m) {
    update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), *main, cx); });
    settle();
  }
  // A community's settings tab, picked as its menu row picks it.
  void show_tab(uint8_t tab) {
    update_shell([&](Shell& s, gui::Context<Shell>& cx) {
      s.controls.settings_tab = tab;
      cx.notify();
    });
    settle();
    ASSERT_TRUE(shows("cs-tab-body"));
  }
  // Someone online who shares no community with me, so no view shows them.
  std::pair<std::string, std::string> someone_away() {
    for (const auto& [id, u] : store().frames.presence) {
      bool member = id == store().me->id;
      for (const auto& c : store().communities)
        member = member || std::find(c.members.begin(), c.members.end(), id) != c.members.end();
      if (!member) return {id, u.name};
    }
    return {};
  }
  // Each change of the Store no settings page shows, as the server sends it: no modal render.
  void expect_unrelated_renders_none() {
    const auto [away, away_name] = someone_away();
    ASSERT_FALSE(away.empty());
    const std::string frames[] = {
        R"({"t":"msg","channel":"c-alheia/geral","msg":{"id":"m-longe-)" + std::to_string(++messages_) +
            R"(","author":")" + away + R"(","text":"oi de longe","at":5}})",
        R"({"t":"typing","channel":"c-alheia/geral","user":")" + away + R"("})",
        R"({"t":"presence:batch","add":[{"id":")" + away + R"(","name":")" + away_name + R"(","building":"Cidade )" +
            std::to_string(messages_) + R"("}]})",
    };
    for (const std::string& f : frames) {
      SCOPED_TRACE(f);
      const uint64_t before = modal_renders();
      update([&](Store& s) { s.handle_frame(boost::json::parse(f)); });
      win().draw_if_needed();
      EXPECT_EQ(modal_renders(), before);
    }
  }

  // What a page's first renders started (its pictures' decodes, on a slow machine still under
  // way) lands first: those renders are the page's own, not the unrelated changes'.
  void settle_modal() {
    uint64_t last = modal_renders();
    auto still_since = std::chrono::steady_clock::now();
    wait_until(
        [&] {
          win().draw_if_needed();
          if (modal_renders() != last) {
            last = modal_renders();
            still_since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - still_since > std::chrono::milliseconds(300);
        },
        std::chrono::seconds(5));
  }

  // A change of the Store shown on a page or tab (`where`), as the server (or its writer) makes it.
  struct StoreCase {
    const char* what;
    uint8_t where;
    std::function<void(Store&)> change;
    std::function<bool()> shown;
    // In place of `change`: a change of the media snapshot.
    std::function<void(Core&)> media = {};
  };
  // Each case's change renders the modal with it on screen; on each new page or tab (`show`
  // brings it) first the unrelated changes render none.
  void run_store_cases(std::span<const StoreCase> cases, const std::function<void(uint8_t)>& show) {
    std::optional<uint8_t> where;
    for (const StoreCase& c : cases) {
      SCOPED_TRACE(c.what);
      if (where != c.where) {
        show(c.where);
        where = c.where;
        if (::testing::Test::HasFatalFailure()) return;
        settle_modal();
        expect_unrelated_renders_none();
      }
      const uint64_t before = modal_renders();
      if (c.media) {
        core.update(app, [&](Core& k, gui::Context<Core>& cx) {
          c.media(k);
          cx.notify();
        });
        pump();
      } else {
        update(c.change);
      }
      win().draw_if_needed();
      EXPECT_GT(modal_renders(), before);
      EXPECT_TRUE(c.shown());
    }
  }

 private:
  int messages_ = 0;
};

TEST_F(ModalStoreFollow, EachSettingsPageRendersForWhatItShowsOfTheStoreAndNothingElse) {
  ASSERT_TRUE(modals::account_loaded(store())) << "the Account and Privacy pages need the signed-in account";
  ASSERT_TRUE(store().account_io.market.on) << "the session's welcome opens the marketplace";
  const std::string me = store().me->id;
  const StoreCase cases[] = {
      {"Profile: a cover upload under way", 0, [](Store& s) { s.uploads.profile_kind = "banner"; },
       [&] { return shows_text("Enviando..."); }},
      {"Profile: the marketplace closed", 0, [](Store& s) { s.account_io.market.on = false; },
       [&] { return !shows("pg-creator"); }},
      {"Voice: push to talk", 1, [](Store& s) { s.prefs.push_to_talk = true; }, [&] { return shows("ptt-key"); }},
      {"Voice: noise removal off", 1, [](Store& s) { s.prefs.noise = Noise::Off; },
       [&] { return !shows("noise-max"); }},
      {"Voice: my level", 1, {}, [&] { return shows("bar-9-on"); },
       [](Core& k) {
         k.media.mic_level = 0.5f;
         k.media.speaking = true;
       }},
      {"Account: the referral counts", 4, [](Store& s) { s.frames.referral = std::pair<uint32_t, uint32_t>{3, 1}; },
       [&] { return shows("ref-counts"); }},
      {"Account: the username's change refused", 4,
       [](Store& s) { s.account.username_change = account::UsernameChange{"outro", "reserved"}; },
       [&] { return shows("acc-uname-status"); }},
      {"Privacy: someone blocked", 5, [](Store& s) { s.frames.blocked.push_back("u-001"); },
       [&] { return shows("blk-u-001"); }},
      {"App: a new version", 6, [](Store& s) { s.version_notice = VersionNotice{"9.9.9", "https://example.com/n"}; },
       [&] { return shows("update-cta"); }},
      {"App: the language", 6, [](Store& s) { s.set_language(true); }, [&] { return shows_text("Language"); }},
  };
  run_store_cases(cases, [&](uint8_t page) {
    open(Modal::Settings{page});
    ASSERT_TRUE(shows("st-content"));
  });
}

TEST_F(ModalStoreFollow, ASavedLabelEndsOnAKeptSettingsModal) {
  // The labels' ends change nothing in the Store: their timers notify the Shell.
  open(Modal::Settings{0});
  ASSERT_TRUE(shows("pg-profile"));
  update([&](Store& s) { s.profile_saved_at = app.now(); });
  // A name typed: the page saves it after its pause and shows "Saved".
  shell().name_input.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("Luana P.", tc);
    tc.emit(gui::TextInputChange{});
  });
  advance(800ms);
  ASSERT_TRUE(shows("pg-saved"));
  ASSERT_TRUE(shows("vc-saved"));
  advance(3000ms);
  EXPECT_FALSE(shows("pg-saved"));
  EXPECT_FALSE(shows("vc-saved"));
}

// The demo user owns it: every tab shows.
constexpr const char* kOwned = "c-0000000001";

TEST_F(ModalStoreFollow, EachCommunitySettingsTabRendersForWhatItShowsOfTheStoreAndNothingElse) {
  // The welcome's record of the community, changed as the server's next record.
  // (The session keeps the welcome's communities in its state.)
  boost::json::object record;
  if (const auto* c = demo::session().at("state").at("home").as_object().if_contains(kOwned)) record = c->as_object();
  ASSERT_FALSE(record.empty());
  const auto next_record = [&](const std::function<void(boost::json::object&)>& edit) {
    return [&record, edit](Store& s) {
      edit(record);
      s.handle_frame(boost::json::object{{"t", "community"}, {"community", record}});
    };
  };
  const auto frame = [](std::string text) { return [text](Store& s) { s.handle_frame(boost::json::parse(text)); }; };
  ASSERT_TRUE(record.contains("channels") && !record.at("channels").as_array().empty());
  const std::string channel(record.at("channels").as_array().at(0).at("id").as_string());
  const std::string wall = std::to_string(store().clock().wall_ms());
  const StoreCase cases[] = {
      {"the menu: the community renamed", comunidade::kGeneral,
       next_record([](boost::json::object& c) { c["name"] = "Roda de Choro"; }), [&] { return shows_text("Roda de Choro"); }},
      {"Channels: a channel renamed", comunidade::kChannels,
       next_record([](boost::json::object& c) { c["channels"].as_array().at(0).as_object()["name"] = "sala-nova"; }),
       [&] { return shows("cs-name-" + channel) && shows_text("sala-nova"); }},
      {"Members: the list's answer", comunidade::kMembers,
       frame(std::string(R"({"t":"community:members","id":")") + kOwned +
             R"(","list":[{"id":"u-nina","name":"Nina Nova","role":"member"}],"total":1})"),
       [&] { return shows("cs-mem-u-nina") && shows_text("Nina Nova"); }},
      {"Members: a join request", comunidade::kMembers,
       frame(std::string(R"({"t":"community:requests","id":")") + kOwned +
             R"(","list":[{"id":"u-pede","name":"Pedro Pede","at":)" + wall + "}],\"total\":1}"),
       [&] { return shows("rq-u-pede"); }},
      {"Roles: a role made", comunidade::kRoles,
       next_record([](boost::json::object& c) {
         c["customRoles"] = boost::json::array{{{"id", "r-nova"}, {"name", "Guardiã"}, {"color", "#ff5500"}, {"perms", boost::json::array{}}}};
       }),
       [&] { return shows("pr-r-nova"); }},
      {"Emojis: an emoji added", comunidade::kEmojis,
       next_record([](boost::json::object& c) {
         c["emojis"] = boost::json::array{{{"id", "e-festa"}, {"name", "festa"}, {"file", "festa.png"}}};
       }),
       [&] { return shows("pe-e-festa"); }},
      {"Invites: the list's answer", comunidade::kInvites,
       frame(std::string(R"({"t":"community:invites","id":")") + kOwned +
             R"(","list":[{"code":"NOVO42","by":"u-x","byName":"Ana","createdAt":1,"uses":0}]})"),
       [&] { return shows("cs-inv-NOVO42"); }},
      {"Privacy: made public", comunidade::kPrivacy, next_record([](boost::json::object& c) { c["public"] = true; }),
       [&] { return shows("cs-listed"); }},
      {"Privacy: made private", comunidade::kPrivacy, next_record([](boost::json::object& c) { c["public"] = false; }),
       [&] { return !shows("cs-listed"); }},
      {"Delete: the community renamed", comunidade::kDelete,
       next_record([](boost::json::object& c) { c["name"] = "Roda de Samba"; }), [&] { return shows_text("Roda de Samba"); }},
  };
  open(Modal::ManageCommunity{kOwned});
  run_store_cases(cases, [&](uint8_t tab) { show_tab(tab); });
}

TEST_F(ModalStoreFollow, ACommunitySavedLabelShowsAndEndsOnAKeptModal) {
  // The join message saves from the kit's debounce, with no context of the Shell: the label's
  // start and end move nothing in the Store.
  open(Modal::ManageCommunity{kOwned});
  show_tab(comunidade::kWelcome);
  ASSERT_FALSE(shows("cs-saved"));
  ASSERT_TRUE(shell().join_text_input);
  shell().join_text_input->update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("Chegou na roda, puxa uma cadeira.", tc);
  });
  update_shell([&](Shell& s, gui::Context<Shell>&) { ASSERT_TRUE(comunidade::save_join_text(s, app)); });
  win().draw_if_needed();
  ASSERT_TRUE(shows("cs-saved"));
  advance(2000ms);
  EXPECT_FALSE(shows("cs-saved"));
}

TEST_F(ModalStoreFollow, TheJoinMessageSavesASecondAfterTheLastKeyAndAtOnceOnEnterOrBlur) {
  open(Modal::ManageCommunity{kOwned});
  show_tab(comunidade::kWelcome);
  ASSERT_TRUE(shell().join_text_input);
  const Input in = *shell().join_text_input;
  auto type = [&](const std::string& text, const auto& event) {
    in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text(text, tc);
      tc.emit(event);
    });
    pump();
  };
  // The join messages the gateway received, in order.
  auto saved = [&] {
    std::vector<std::string> out;
    for (const auto& f : server->frames()) {
      boost::system::error_code ec;
      const auto v = boost::json::parse(f, ec);
      const auto* patch = !ec && v.is_object() ? v.as_object().if_contains("patch") : nullptr;
      if (!patch || !patch->is_object()) continue;
      if (const auto* t = patch->as_object().if_contains("joinText"); t && t->is_string()) out.emplace_back(t->as_string());
    }
    return out;
  };
  // The server's answer: the community record with the new message.
  auto stored = [&](const std::string& text) {
    update([&](Store& s) {
      for (auto& c : s.communities)
        if (c.id == kOwned) c.joinText = text;
    });
  };
  stored("");
  const uint64_t edits = shell().join_text_edits;
  const char* keys[] = {"C", "Ch", "Che", "Cheg", "Chegou {nome}"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    if (i > 0) advance(200ms);
    type(keys[i], gui::TextInputChange{});
  }
  EXPECT_EQ(shell().join_text_edits, edits + 5);
  advance(900ms);
  EXPECT_TRUE(saved().empty());
  advance(200ms);
  ASSERT_TRUE(wait_until([&] { return saved().size() == 1; }));
  EXPECT_EQ(saved().back(), "Chegou {nome}");
  stored("Chegou {nome}");
  advance(3s);
  EXPECT_EQ(saved().size(), 1u);

  // Enter saves at once, trimmed, and leaves the count alone.
  type("  Chegou {nome}!  ", gui::TextInputEnter{});
  ASSERT_TRUE(wait_until([&] { return saved().size() == 2; }));
  EXPECT_EQ(saved().back(), "Chegou {nome}!");
  EXPECT_EQ(shell().join_text_edits, edits + 5);
  stored("Chegou {nome}!");
  // Focus saves nothing; a blur with the stored text sends nothing.
  type("Chegou {nome}!", gui::TextInputFocus{});
  type("Chegou {nome}!", gui::TextInputBlur{});
  advance(1500ms);
  EXPECT_EQ(saved().size(), 2u);
  type("Oi, {nome}", gui::TextInputBlur{});
  ASSERT_TRUE(wait_until([&] { return saved().size() == 3; }));
  EXPECT_EQ(saved().back(), "Oi, {nome}");
}

TEST_F(ModalStoreFollow, AProfileRendersForWhatItShowsOfTheStoreAndNothingElse) {
  // Someone of my communities whose pet (drawn by the pets' own views) does not show.
  std::string user;
  for (const auto& [id, u] : store().frames.presence) {
    if (id == store().me->id || store().pet_homes.contains(id)) continue;
    user = id;
    break;
  }
  ASSERT_FALSE(user.empty());
  open(Modal::Profile{user});
  ASSERT_TRUE(shows("p-banner"));
  ASSERT_FALSE(store().pet_homes.contains(user)) << "the profile's opening fetched a pet: pick another person";
  expect_unrelated_renders_none();
  struct Case {
    const char* what;
    std::function<void(Store&)> change;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"what they are up to", [&](Store& s) { s.frames.presence[user].building = "Em Olinda"; },
       [&] { return shows("p-now") && shows_text("Em Olinda"); }},
      {"their intro", [&](Store& s) { s.profile_cards[user].intro = "Faço mapas antigos."; },
       [&] { return shows("p-intro"); }},
      {"their older highlights",
       [&](Store& s) { s.frames.presence[user].highlights = {records::Highlight{"site", "Mapas", "https://mapas.example"}}; },
       [&] { return shows("p-highlights"); }},
      {"they went offline", [&](Store& s) { s.frames.presence.erase(user); }, [&] { return shows_text("Offline"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = modal_renders();
    update(c.change);
    win().draw_if_needed();
    EXPECT_GT(modal_renders(), before);
    EXPECT_TRUE(c.shown());
  }
}

TEST_F(ModalStoreFollow, AKeptSettingsModalShowsEachChangeOfWhatItShowsOfTheShell) {
  // What the settings show of the Shell and of the per-thread records, each changed the user's
  // way (or as its source does) while the modal is kept: it renders, and the frame is a fresh
  // render's.
  ASSERT_TRUE(modals::account_loaded(store()));
  constexpr const char* kHex = "0123456789abcdef0123456789abcdef";
  update([&](Store& s) {
    s.frames.blocked = {"u-blocked"};
    records::LiveUser u;
    u.id = u.name = "u-blocked";
    u.photo = std::string("file:") + kHex;
    s.frames.known_users["u-blocked"] = u;
  });
  ui::UploadedImages::current().clear();
  struct Reset {
    Reset() { modals::developer_switch_override() = true; }
    ~Reset() {
      modals::developer_switch_override().reset();
      modals::credits_open() = false;
      modals::picker_state() = {};
      ui::UploadedImages::current().clear();
    }
  } reset;
  const Step steps[] = {
      {"a page switch", [&] { click("st-user"); }, [&] { return shows("pg-profile"); }},
      {"the saved label", [&] { shell_change([&](Shell& s) { s.saved_flash_at = app.now(); }); },
       [&] { return shows("pg-saved"); }},
      {"the avatar picker", [&] { shell_change([](Shell& s) { s.profile_page.avatar_picker_open = true; }); },
       [&] { return shows("pg-avatar-picker"); }},
      {"the App page", [&] { click("st-settings-2"); }, [&] { return shows("pg-app"); }},
      {"the credits", [&] { shell_change([](Shell&) { modals::credits_open() = true; }); },
       [&] { return shows("credits-text"); }},
      {"the language", [&] { click("lang-1"); }, [&] { return shows_text("Language"); }},
      {"a hover on a menu row",
       [&] {
         win().move_to(win().bounds_of("st-mic").center());
         pump();
         win().draw();
       },
       [] { return true; }},
      {"the Voice page", [&] { click("st-mic"); }, [&] { return shows("sel-in"); }},
      {"a device list", [&] { shell_change([](Shell&) { modals::picker_state().open = "in"; }); },
       [&] { return shows("pop-in"); }},
      {"a device list closed", [&] { shell_change([](Shell&) { modals::picker_state().open.reset(); }); },
       [&] { return !shows("pop-in"); }},
      {"the talk key's capture",
       [&] {
         update([](Store& s) { s.prefs.push_to_talk = true; });
         shell_change([](Shell& s) { s.ptt_capture = true; });
       },
       [&] { return shows_text("Press a key"); }},
      {"the Privacy page",
       [&] {
         click("st-lock");
         reveal("blk-u-blocked");
         pump();
         win().draw();
       },
       [&] { return shows("blk-u-blocked"); }},
      {"a landed avatar", [&] { land_red_picture(kHex, 64); },
       [&] {
         const gui::Bounds row = win().bounds_of("blk-u-blocked");
         return red_at(row.origin.x + 16, row.origin.y + row.size.height / 2);
       }},
      {"the Account page", [&] { click("st-key-round"); }, [&] { return shows("so-ask"); }},
      {"the sign-out question",
       [&] { shell_change([](Shell& s) { s.account_forms.flags[conta::kConfirmSignOutFlag] = 1; }); },
       [&] { return shows("so-cancel"); }},
      {"the copy label", [&] { shell_change([&](Shell& s) { s.account_forms.invite_copied_at = app.now(); }); },
       [&] { return shows_text("Copied"); }},
      // Its end is a timer's notify of the Shell alone (`indicacao::clear_copied_later`).
      {"the copy label's end",
       [&] {
         indicacao::clear_copied_later(shell_entity().downgrade(), app);
         app.advance_clock(indicacao::kCopiedRedraw);
         pump();
         win().draw();
       },
       [&] { return shows_text("Copy link"); }},
  };
  open(Modal::Settings{kSettingsAppPage});
  run(steps);

  // A pending action's fade (the connecting dot) is a paint-only motion in a view of its own:
  // the state's change renders the modal, the fade's steps do not.
  click("st-radio");
  update([](Store& s) { s.gateway_state = GatewayState::connecting; });
  win().draw();
  const uint64_t pulsing = modal_renders();
  for (int i = 0; i < 10; ++i) {
    app.advance_clock(33ms);
    pump();
    win().draw_if_needed();
  }
  EXPECT_EQ(modal_renders(), pulsing);
  expect_fresh("the connecting dot");
  update([](Store& s) { s.gateway_state = GatewayState::ready; });
  advance(300ms);
  const uint64_t ready = modal_renders();
  update_shell([](Shell&, gui::Context<Shell>&) {});
  advance(300ms);
  EXPECT_EQ(modal_renders(), ready);
}

TEST_F(ModalStoreFollow, AKeptProfileShowsEachChangeOfWhatItShowsOfTheShell) {
  // What a profile shows of the Shell and of the per-thread records, each set as its handler
  // sets it and followed by one notify of the Shell alone: the modal renders, and the frame is a
  // fresh render's.
  constexpr const char* kHex = "0123456789abcdef0123456789abcdef";
  update([&](Store& s) {
    records::LiveUser u;
    u.id = u.name = "u-lone";
    u.photo = std::string("file:") + kHex;
    s.frames.known_users["u-lone"] = u;
  });
  ui::UploadedImages::current().clear();
  struct Reset {
    ~Reset() {
      modals::avatar_picker_set() = 0;
      ui::UploadedImages::current().clear();
    }
  } reset;
  modals::avatar_picker_set() = 0;
  const Step others[] = {
      {"the actions menu", [&] { shell_change([](Shell& s) { s.profile_view_state.profile_menu_open = true; }); },
       [&] { return shows("p-menu"); }},
      {"the block question",
       [&] { shell_change([](Shell& s) { s.profile_view_state.profile_block_confirm = std::string("u-001"); }); },
       [&] { return shows("p-block-confirm"); }},
      {"the block question answered",
       [&] { shell_change([](Shell& s) { s.profile_view_state.profile_block_confirm.reset(); }); },
       [&] { return shows("ps-rp") && !shows("p-block-confirm"); }},
      {"the menu closed", [&] { shell_change([](Shell& s) { s.profile_view_state.profile_menu_open = false; }); },
       [&] { return !shows("p-menu"); }},
  };
  const Step own[] = {
      {"the avatar picker", [&] { shell_change([](Shell& s) { s.profile_view_state.profile_picker_open = true; }); },
       [&] { return shows("av-upload") && shows("av-char:01"); }},
      {"the picker's set", [&] { shell_change([](Shell&) { modals::avatar_picker_set() = 1; }); },
       [&] { return shows("av-avatar:01") && !shows("av-char:01"); }},
      {"the picked avatar", [&] { shell_change([](Shell& s) { s.avatar_choice = "avatar:03"; }); },
       [&] { return shows("av-avatar:03"); }},
      {"the picker closed", [&] { shell_change([](Shell& s) { s.profile_view_state.profile_picker_open = false; }); },
       [&] { return !shows("av-upload"); }},
      {"the name's edit", [&] { shell_change([](Shell& s) { s.display_name_editing = true; }); },
       [&] { return shows("p-name-input"); }},
  };
  // Someone seen nowhere else, so only the modal shows the picture.
  const Step lone[] = {
      {"a landed avatar", [&] { land_red_picture(kHex, 84); },
       [&] {
         // The avatar, 84 px, 22 px in from the left, overlaps the banner's lower edge.
         const gui::Bounds a = win().bounds_of("p-banner");
         return red_at(a.origin.x + 64, a.origin.y + a.size.height + 2);
       }},
  };
  open(Modal::Profile{"u-001"});
  ASSERT_TRUE(shows("p-more"));
  run(others);
  open(Modal::Profile{store().me->id});
  ASSERT_TRUE(shows("p-avatar"));
  run(own);
  open(Modal::Profile{"u-lone"});
  run(lone);
}

// The Voice page's fields name the devices its listing found (the listing's answer notifies
// Core alone), and picking the device already chosen closes its list.
TEST_F(ModalStoreFollow, TheVoicePageNamesTheListedDevicesAndAPickClosesItsList) {
  struct Reset {
    modals::DeviceSource found = modals::device_source();
    ~Reset() {
      modals::device_source() = found;
      modals::device_lists() = {};
      modals::picker_state() = {};
    }
  } reset;
  modals::device_lists() = {};
  // The listing answers once the modal's entrance is over, as a slow device scan does.
  auto answer = std::make_shared<std::atomic<bool>>(false);
  modals::device_source().audio = [answer](const audio::MediaEngine&) {
    for (int i = 0; i < 2000 && !answer->load(); ++i) std::this_thread::sleep_for(2ms);
    return std::pair{std::vector<std::string>{"Mic USB"}, std::vector<std::string>{}};
  };
  modals::device_source().cameras = [] { return std::vector<modals::PickerOption>{}; };
  update([](Store& s) { s.prefs.input_device = "Mic USB"; });
  update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{kSettingsVoicePage}, *main, cx); });
  advance(1200ms);
  ASSERT_TRUE(modals::device_lists().listing);
  answer->store(true);
  ASSERT_TRUE(wait_until([] { return !modals::device_lists().listing; }));
  win().draw_if_needed();
  EXPECT_TRUE(shows_text("Mic USB")) << "the field reads the system default until the next listing";
  expect_fresh("the listed devices");

  click("sel-in");
  ASSERT_TRUE(shows("pop-in"));
  click("in-opt-1");
  EXPECT_EQ(store().prefs.input_device, "Mic USB");
  EXPECT_FALSE(shows("pop-in")) << "the device already chosen, picked again, left its list open";
  expect_fresh("the list closed");
}

// During an avatar upload a cover picked is kept for later, and its ring moves to it at once.
TEST_F(ModalStoreFollow, ACoverPickedDuringAnAvatarUploadMovesItsRing) {
  open(Modal::Settings{0});
  ASSERT_TRUE(shows("pg-profile"));
  // As the photo's upload sets them: nothing is saved until it ends.
  update([](Store& s) { s.uploads.avatar_busy = true; });
  shell_change([](Shell& s) { s.picked_picture = "@upload"; });
  const std::string current = store().account.account ? store().account.account->profile.banner : "";
  std::string other;
  for (std::string_view n : modals::builtin_profile_covers())
    if (n != current && other.empty()) other = n;
  ASSERT_FALSE(other.empty());
  click("bn-" + other);
  EXPECT_EQ(shell().profile_page.cover_choice, other);
  expect_fresh("the cover picked");
}

// The media poll's level steps (up to 30 a second in a call) take no share of a modal that
// shows no levels and render nothing; on the Voice page they still move the bars.
TEST_F(ModalStoreFollow, LevelStepsTakeNoShareOfAProfileAndMoveTheVoicePagesBars) {
  open(Modal::Profile{store().me->id});
  ASSERT_TRUE(shows("p-banner"));
  // As a call's page does: the poll steps the levels while someone watches them.
  core.update(app, [](Core& k, gui::Context<Core>& c) {
    ++k.media_watchers;
    c.notify();
  });
  advance(100ms);
  const gui::Entity<shell::OverlayView>& view = shell().regions->overlays->modal;
  const uint64_t shares = view.peek().shares, renders = modal_renders();
  for (int i = 1; i <= 10; ++i) {
    fake::set_levels(store().engine(), {}, 0.04f * float(i), i % 2 == 0);
    advance(66ms);
  }
  ASSERT_FLOAT_EQ(core.peek().media.mic_level, 0.4f) << "the poll did not step";
  // A notify of Core from elsewhere (a timer, the engine's threads) may land among the steps.
  EXPECT_LE(view.peek().shares - shares, 2u) << "level steps took the profile's share";
  EXPECT_EQ(modal_renders(), renders);

  open(Modal::Settings{kSettingsVoicePage});
  ASSERT_TRUE(shows("mic-meter"));
  const uint64_t before = modal_renders();
  fake::set_levels(store().engine(), {}, 0.5f, true);
  advance(100ms);
  EXPECT_GT(modal_renders(), before);
  EXPECT_TRUE(shows("bar-9-on"));
  expect_fresh("a level step");
}

// The new voice channel's people limit, stepped by its pill's click (a notify of the Shell
// alone), shows on the kept modal.
TEST_F(ModalStoreFollow, ACommunitysNewVoiceChannelShowsItsSteppedLimit) {
  struct Reset {
    ~Reset() { comunidade::ChannelFormState::current() = {}; }
  } reset;
  comunidade::ChannelFormState::current() = {};
  open(Modal::ManageCommunity{kOwned});
  show_tab(comunidade::kChannels);
  shell_change([](Shell& s) { s.new_channel_voice = true; });
  ASSERT_TRUE(shows("cs-new-lim"));
  const uint64_t before = modal_renders();
  click("cs-new-lim");
  const uint32_t limit = comunidade::ChannelFormState::current().limit;
  ASSERT_NE(limit, 0u);
  EXPECT_GT(modal_renders(), before);
  EXPECT_TRUE(shows_text(std::to_string(limit)));
  expect_fresh("the stepped limit");
}

}  // namespace
}  // namespace zuna
