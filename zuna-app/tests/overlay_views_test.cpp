// The overlay layer's views on the demo store: a root render builds no closed overlay, an open
// one renders again only for what it shows (a notify of the Shell that moves nothing shown
// renders no modal or dialog; each change shown still does, and the kept frame equals a fresh
// render), a kept settings page is no new opening of its inputs, the covered mark holds over a
// kept dialog, and one Escape still closes one layer, topmost first.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <span>
#include <thread>

#include <unistd.h>

#include "gui/src/text_input.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/comunidade/general_tab.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/eventos/save.hpp"
#include "zuna-app/src/explorar/country_picker.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/conta/notice_dialog.hpp"
#include "zuna-app/src/anuncios/editor.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/indicacao.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tests/fade_steps.hpp"
#include "zuna-app/tests/fresh_render.hpp"
#include "zuna-app/tests/kept_modal_checks.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/records/apps.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// The demo's project I own (public, with images, a community and files).
const std::string kProject = "0000000000000000";

struct OverlayViews : testing_support::DemoView {
  const shell::OverlayViews& views() {
    EXPECT_TRUE(sh().regions && sh().regions->overlays);
    return *sh().regions->overlays;
  }
  // Every overlay view's renders so far, in the layer's order.
  std::vector<uint64_t> renders() {
    const shell::OverlayViews& v = views();
    std::vector<uint64_t> out;
    for (const auto* e : {&v.modal, &v.switcher, &v.dialog, &v.code_share, &v.pip, &v.report_app, &v.whats_new, &v.drop_zone})
      out.push_back(e->peek().renders);
    return out;
  }
  uint64_t frames() { return w().window().frame_count(); }
  template <class F>
  void with(F f) {
    d->shell.update(d->app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
    d->pump();
  }
  void notify_shell() {
    with([](Shell&, gui::Context<Shell>& cx) { cx.notify(); });
  }
  // A notify of the input with nothing changed, as its caret's blink does.
  static void blink(gui::App& app, const gui::Entity<gui::TextInput>& input) {
    input.update(app, [](gui::TextInput&, gui::Context<gui::TextInput>& tcx) { tcx.notify(); });
  }
  void open_channel() {
    make();
    d->update([](Store& s) { s.place = place::Channel{"c-0000000001", "c-0000000001/geral"}; });
    d->advance(1200ms);  // entrances settled
  }
  gui::Entity<gui::TextInput> composer() { return sh().chat.read(d->app).composer.read(d->app).input; }
  // A signed-in account, so the settings show their Account and Privacy pages.
  void load_account() {
    d->update([](Store& s) {
      s.account.account_value = boost::json::parse(
          R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,"age":"adult","verify":{"state":"none"},)"
          R"("settings":{},"locked":[],"profile":{"bio":"","banner":"cover-05"},"username":"demo"})");
      s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
    });
  }
  void open_settings(uint8_t page) {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Settings{page}, w().window(), cx); });
    settle();
  }
  // Entrances over and the Voice page's device lists answered (their answer notifies Core).
  void settle() {
    d->advance(600ms);
    for (test_support::HangGuard guard; modals::device_lists().listing && guard;) {
      d->pump();
      std::this_thread::sleep_for(2ms);
    }
    d->pump();
    w().draw();
  }
  uint64_t modal_renders() { return views().modal.peek().renders; }
  // A field set as its handler sets it, then one notify of the Shell alone (a click would also
  // render the modal for its press, hiding a field the digest misses).
  void shell_change(const std::function<void(Shell&)>& f) {
    with([&](Shell& s, gui::Context<Shell>& cx) {
      f(s);
      cx.notify();
    });
    w().draw();
  }
  // A red picture for `hex` lands, followed by the Shell notify the photo loader sends.
  void land_red_picture(std::string_view hex, int size) {
    test::put_red_picture(*sh().root.avatar_cache.cache, hex, size, [&] { d->pump(); });
    shell_change([](Shell&) {});
  }
  // The uploaded pictures start and end empty: a test's red pictures reach no other test.
  struct UploadsCleared {
    UploadsCleared() { ui::UploadedImages::current().clear(); }
    ~UploadsCleared() { ui::UploadedImages::current().clear(); }
  };
  bool red_at(float x, float y) { return test::red_at(w().window(), x, y); }
  void expect_fresh(const char* what, int level = 2) { test::expect_fresh(w(), what, level); }
};

TEST_F(OverlayViews, RootRendersBuildNoClosedOverlay) {
  open_channel();
  const auto before = renders();
  // A caret blink in the composer, a typed character, a notify of the Shell and of Core that
  // change nothing: each renders the root, none an overlay.
  const uint64_t f0 = frames();
  blink(d->app, composer());
  w().draw();
  composer().update(d->app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tcx) { t.insert("a", tcx); });
  w().draw();
  notify_shell();
  w().draw();
  d->update([](Store&) {});
  w().draw();
  EXPECT_GE(frames(), f0 + 4);
  EXPECT_EQ(renders(), before);
  EXPECT_FALSE(overlay_covered());
}

TEST_F(OverlayViews, OpenSwitcherRendersOnlyForWhatItShows) {
  open_channel();
  with([&](Shell& s, gui::Context<Shell>& cx) { s.toggle_switcher(w().window(), cx); });
  d->advance(400ms);  // its entrance ended
  ASSERT_TRUE(shows("switcher"));
  const uint64_t kept = views().switcher.peek().renders;
  const uint64_t f0 = frames();
  // Nothing it shows: a Shell notify, a Store notify, its own caret's blink, a blink elsewhere.
  notify_shell();
  w().draw();
  d->update([](Store&) {});
  w().draw();
  blink(d->app, sh().switcher_input);
  w().draw();
  blink(d->app, sh().switcher_input);
  w().draw();
  blink(d->app, composer());
  w().draw();
  EXPECT_GT(frames(), f0);
  EXPECT_EQ(views().switcher.peek().renders, kept);
  EXPECT_TRUE(shows("switcher-panel"));  // still drawn from the kept subtree

  // A typed query changes its rows: it renders, and shows the new ones.
  const std::vector<SwitcherItem> all = sh().switcher_items(d->app);
  ASSERT_GE(all.size(), 2u);
  w().type("chat");
  w().draw();
  EXPECT_GT(views().switcher.peek().renders, kept);
  const std::vector<SwitcherItem> found = sh().switcher_items(d->app);
  ASSERT_GE(found.size(), 2u);
  EXPECT_LT(found.size(), all.size());
  EXPECT_TRUE(shows("sw-" + found.front().id));
  for (const SwitcherItem& it : all)
    if (std::none_of(found.begin(), found.end(), [&](const SwitcherItem& f) { return f.id == it.id; })) {
      EXPECT_FALSE(w().bounds("sw-" + it.id)) << it.id;
    }
  // The chosen row moves with the arrow keys.
  const uint64_t typed = views().switcher.peek().renders;
  w().press("down");
  d->pump();
  w().draw();
  EXPECT_EQ(sh().switcher_selected, 1u);
  EXPECT_GT(views().switcher.peek().renders, typed);
}

// A community the user has not joined, as Explore lists it, and its wall as a visitor sees it:
// one long post by someone not present (its avatar is the post's photo, `avatar_hex`).
constexpr const char* kOutside = "c-fora";
void put_outside_community(Store& s, std::string_view avatar_hex = "") {
  records::RelayCommunity e;
  e.id = kOutside;
  e.name = "Fora do mapa";
  e.tagline = "Quem desenha mapas à mão.";
  e.memberCount = 12;
  s.frames.directory.push_back(e);
  store::WallPost p;
  p.id = "p-long";
  p.author = p.name = "u-fora";
  if (!avatar_hex.empty()) p.photo = "file:" + std::string(avatar_hex);
  p.at = s.clock().wall_ms() - 3'600'000;
  for (int i = 0; i < 12; ++i) p.text += "Mapas desenhados à mão, com legenda e rosa dos ventos. ";
  p.comments = 2;
  store::WallFeed& wall = s.mural.walls[kOutside];
  wall.loaded = wall.preview = true;
  wall.posts = {p};
}

// An event of the demo's own community three hours ahead, one face going (its photo
// `face_hex`).
void put_event(Store& s, const std::string& id, std::string_view face_hex = "") {
  store::EventInfo e;
  e.id = id;
  e.community = "c-0000000001";
  e.title = "Roda de mapas";
  e.cover = "cover-05";
  e.start_at = s.server_now_ms() + 3 * 3'600'000;
  e.duration = 90;
  e.ends_at = e.start_at + 90 * 60'000;
  e.tz_offset = texts::utc_offset_minutes(e.start_at);
  e.going = 2;
  e.faces = {{"u-rosto", "Rosto", face_hex.empty() ? std::string() : "file:" + std::string(face_hex)}};
  s.known_events[id] = e;
}

TEST_F(OverlayViews, AShellNotifyThatShowsNothingNewRendersNoModalOrDialog) {
  // Every settings page, each dialog of the slot, code share and the report-app dialog: a notify
  // of the Shell (any UI action elsewhere, the video pump's per camera frame) renders none.
  using View = gui::Entity<shell::OverlayView> shell::OverlayViews::*;
  struct Case {
    std::string name;
    View view;
    std::function<void(OverlayViews&)> open, close;
  };
  std::vector<Case> cases;
  for (uint8_t page = 0; page < 7; ++page) {
    cases.push_back({"settings page " + std::to_string(page), &shell::OverlayViews::modal,
                     [page](OverlayViews& t) { t.open_settings(page); },
                     [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  }
  auto store_case = [&](std::string name, View view, std::function<void(Store&)> open, std::function<void(Store&)> close) {
    cases.push_back({std::move(name), view, [open](OverlayViews& t) { t.d->update(open); t.settle(); },
                     [close](OverlayViews& t) { t.d->update(close); }});
  };
  auto profile_case = [&](std::string name, std::function<std::string(OverlayViews&)> user) {
    cases.push_back({std::move(name), &shell::OverlayViews::modal,
                     [user](OverlayViews& t) {
                       const std::string who = user(t);
                       t.with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Profile{who}, t.w().window(), cx); });
                       t.settle();
                     },
                     [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  };
  profile_case("another's profile", [](OverlayViews&) { return std::string("u-001"); });
  profile_case("the own profile", [](OverlayViews& t) { return t.st().me->id; });
  auto modal_case = [&](std::string name, Modal m) {
    cases.push_back({std::move(name), &shell::OverlayViews::modal,
                     [m](OverlayViews& t) {
                       t.with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(m, t.w().window(), cx); });
                       t.settle();
                     },
                     [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  };
  for (uint8_t tab : {comunidade::kGeneral, comunidade::kChannels, comunidade::kMembers, comunidade::kRoles,
                      comunidade::kEmojis, comunidade::kInvites, comunidade::kPrivacy, comunidade::kWelcome}) {
    cases.push_back({"a community's settings, tab " + std::to_string(tab), &shell::OverlayViews::modal,
                     [tab](OverlayViews& t) {
                       t.with([&](Shell& s, gui::Context<Shell>& cx) {
                         s.open_modal(Modal::ManageCommunity{"c-0000000001"}, t.w().window(), cx);
                         s.controls.settings_tab = tab;
                       });
                       t.settle();
                     },
                     [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  }
  modal_case("a projects list", Modal::Projects{"mine"});
  modal_case("a project's page", Modal::Project{kProject});
  cases.push_back({"a project's editor", &shell::OverlayViews::modal,
                   [](OverlayViews& t) {
                     t.with([&](Shell& s, gui::Context<Shell>& cx) {
                       s.open_modal(Modal::Project{kProject}, t.w().window(), cx);
                       s.project_form.page_tab = 3;
                     });
                     t.settle();
                   },
                   [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  for (uint8_t tab = 0; tab < 4; ++tab) modal_case("the apps, tab " + std::to_string(tab), Modal::Apps{tab});
  modal_case("the ads", Modal::Ads{});
  cases.push_back({"the ads' editor", &shell::OverlayViews::modal,
                   [](OverlayViews& t) {
                     t.with([&](Shell& s, gui::Context<Shell>& cx) {
                       s.open_modal(Modal::Ads{}, t.w().window(), cx);
                       anuncios::open_ad_editor(s, cx, std::nullopt);
                     });
                     t.settle();
                   },
                   [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  modal_case("the creator's dashboard", Modal::Creator{});
  cases.push_back({"the own pet's home", &shell::OverlayViews::modal,
                   [](OverlayViews& t) {
                     t.with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Pets{t.st().me->id}, t.w().window(), cx); });
                     t.settle();
                   },
                   [](OverlayViews& t) { t.with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); }); }});
  modal_case("the egg view", Modal::PetRescue{});
  modal_case("the wall's preview", Modal::Wall{kOutside});
  modal_case("a community's preview", Modal::CommunityPreview{kOutside});
  modal_case("a new event's form", Modal::Event{"c-0000000001", std::nullopt});
  modal_case("an event's page", Modal::Event{"c-0000000001", std::string("ev-idle")});
  modal_case("the create tab", Modal::JoinOrCreate{false});
  modal_case("the join tab", Modal::JoinOrCreate{true});
  store_case("notice", &shell::OverlayViews::dialog,
             [](Store& s) {
               s.frames.mod_notices.push_back(boost::json::parse(
                   R"({"id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},)"
                   R"("created_at":0,"appeal_until":)" + std::to_string(s.clock().wall_ms() + 86'400'000) + "}"));
             },
             [](Store& s) { s.frames.mod_notices.clear(); });
  store_case("report", &shell::OverlayViews::dialog, [](Store& s) { s.account.report = account::PendingReport{}; },
             [](Store& s) { s.account.report.reset(); });
  store_case("age prompt", &shell::OverlayViews::dialog, [](Store& s) { s.account.verify_prompt_requested = true; },
             [](Store& s) { s.account.verify_prompt_requested = false; });
  store_case("invite", &shell::OverlayViews::dialog,
             [](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::string("Primeira")}; },
             [](Store& s) { s.invite_preview.reset(); });
  store_case("code share", &shell::OverlayViews::code_share,
             [](Store& s) {
               s.apps.code_share = apps::CodeShare{"Mapa", "Fiz um mapa", std::nullopt, std::nullopt, ++s.apps.code_share_counter};
             },
             [](Store& s) { s.apps.code_share.reset(); });
  store_case("report app", &shell::OverlayViews::report_app,
             [](Store&) { apps::apps_view_state().report_target = std::pair<std::string, std::string>{"app-1", "Quiz"}; },
             [](Store&) { apps::apps_view_state().report_target.reset(); });

  open_channel();
  load_account();
  d->update([](Store& s) {
    put_outside_community(s);
    put_event(s, "ev-idle");
  });
  modals::developer_switch_override() = true;  // the Connection page shows
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(*this);
    const gui::Entity<shell::OverlayView>& view = views().*c.view;
    ASSERT_TRUE(view.peek().open(sh(), st()));
    const uint64_t before = view.peek().renders, f0 = frames();
    for (int i = 0; i < 3; ++i) {
      notify_shell();
      w().draw();
    }
    EXPECT_GT(frames(), f0);
    EXPECT_EQ(view.peek().renders, before);
    // A change of the Store it shows still renders it.
    d->update([](Store& s) { s.english = !s.english; });
    w().draw();
    EXPECT_GT(view.peek().renders, before);
    d->update([](Store& s) { s.english = !s.english; });
    c.close(*this);
    d->advance(400ms);
  }
  modals::developer_switch_override().reset();
}

// The Voice page asks for the device lists from its render, at most every 3 s: kept between the
// notifies it reads, it still asks again, so a headset plugged in while it sits open is listed.
TEST_F(OverlayViews, AKeptVoicePageListsTheDevicesAgain) {
  struct Reset {
    modals::DeviceSource found = modals::device_source();
    ~Reset() {
      modals::device_source() = found;
      modals::device_lists() = {};
    }
  } reset;
  auto inputs = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Microfone A"});
  modals::device_source().audio = [inputs](const audio::MediaEngine&) {
    return std::pair{*inputs, std::vector<std::string>{"Saida A"}};
  };
  modals::device_source().cameras = [] { return std::vector<modals::PickerOption>{}; };
  make();
  open_settings(1);
  const uint64_t listed = modals::device_lists().listings;
  ASSERT_GE(listed, 1u);
  inputs->push_back("Headset USB");
  d->advance(3200ms);
  settle();
  EXPECT_GT(modals::device_lists().listings, listed);
  with([](Shell&, gui::Context<Shell>& cx) {
    modals::picker_state().open = "in";
    cx.notify();
  });
  w().draw();
  EXPECT_TRUE(d->shows_text("Headset USB"));
  modals::picker_state() = {};
}

TEST_F(OverlayViews, AKeptProjectModalShowsEachChangeOfWhatItShows) {
  // The projects' list and page: each field they show of the Shell and of the picture cache,
  // set as its handler sets it and followed by one notify of the Shell alone.
  d = std::make_unique<demo::Demo>(demo::Options{.size = {1400, 2400}});  // the editor unscrolled
  load_account();
  constexpr const char* kHex = "0123456789abcdef0123456789abcdef";
  using Step = test::KeptStep;
  auto red_at = [&](const char* id, float dx, float dy) {
    const gui::Bounds b = w().bounds_of(id);
    const float scale = w().window().scale_factor();
    const QColor c = w().window().frame_image().pixelColor(int((b.origin.x + dx) * scale), int((b.origin.y + dy) * scale));
    return c.red() > 200 && c.green() < 60;
  };
  const Step page[] = {
      {"the Edit tab", [&] { shell_change([](Shell& s) { s.project_form.page_tab = 3; }); },
       [&] { return shows("pj-editor"); }},
      {"the saved mark", [&] { shell_change([&](Shell& s) { s.saved_flash_at = d->app.now(); }); },
       [&] { return shows("pj-saved"); }},
      // Its end is the save's timer, a notify of the Shell alone.
      {"the saved mark's end",
       [&] {
         d->app.advance_clock(2s);
         shell_change([](Shell&) {});
       },
       [&] { return !shows("pj-saved"); }},
      {"the delete question", [&] { shell_change([](Shell& s) { s.project_form.editor_flag = 1; }); },
       [&] { return shows("pj-del-yes"); }},
      {"the delete question dropped", [&] { shell_change([](Shell& s) { s.project_form.editor_flag = 0; }); },
       [&] { return shows("pj-del") && !shows("pj-del-yes"); }},
      {"the Overview tab", [&] { shell_change([](Shell& s) { s.project_form.page_tab = 0; }); },
       [&] { return !shows("pj-editor"); }},
      {"a landed cover",
       [&] {
         auto pic = std::make_shared<gui::ImageData>();
         pic->image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
         pic->image.fill(QColor(255, 0, 0));
         sh().root.avatar_cache.cache->insert(std::string("proj:") + kHex, images::Ready{64, 64, pic});
         shell_change([](Shell&) {});  // as the cache's delivery does
       },
       [&] { return red_at("pj-page", 60, 75); }},
  };
  const Step list[] = {
      {"the new project's form", [&] { shell_change([](Shell& s) { s.project_form.new_panel_open = 1; }); },
       [&] { return shows("pj-new-form"); }},
      {"the visibility picked", [&] { shell_change([](Shell& s) { s.project_form.visibility = "unlisted"; }); },
       [] { return true; }},
      {"the form closed", [&] { shell_change([](Shell& s) { s.project_form.new_panel_open = 0; }); },
       [&] { return shows("pj-new") && !shows("pj-new-form"); }},
  };
  auto run = [&](std::span<const Step> steps) { test::run_kept_steps(steps, w(), [&] { return modal_renders(); }); };
  auto open = [&](Modal m) {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(m, w().window(), cx); });
    settle();
  };
  open(Modal::Project{kProject});
  ASSERT_TRUE(shows("pj-page"));
  ASSERT_TRUE(sh().root.avatar_cache.cache);
  d->update([&](Store& s) { s.projects.at(kProject).cover = store::ImageLink{std::string("file:") + kHex, "https://example.com/c.png"}; });
  w().draw();
  run(page);
  open(Modal::Projects{"mine"});
  ASSERT_TRUE(shows("pj-list"));
  run(list);
}

TEST_F(OverlayViews, AKeptCommunitySettingsModalShowsEachChangeOfWhatItShows) {
  // A community's settings, tab by tab: each field a tab shows of the Shell and of the
  // per-thread records, set as its handler sets it and followed by one notify of the Shell
  // alone, renders the modal to a fresh render's frame; so does the clock's next minute on the
  // Members tab (the modal's own notify).
  d = std::make_unique<demo::Demo>(demo::Options{.size = {1400, 2400}});  // the tabs unscrolled
  load_account();
  const std::string kGeral = "c-0000000001/geral";
  struct Reset {
    ~Reset() { comunidade::general_tab_state() = {}; }
  } reset;
  // A tab's body comes in with an entrance: shown once it has run.
  auto tab = [&](uint8_t t) {
    return [&, t] {
      shell_change([t](Shell& s) { s.controls.settings_tab = t; });
      d->advance(600ms);
    };
  };
  auto text = [&](const char* t) { return [&, t] { return d->shows_text(t); }; };
  auto id = [&](std::string i) { return [&, i] { return shows(i); }; };
  struct Step {
    std::string what;
    std::function<void()> go;
    std::function<bool()> shown;
  };
  const Step steps[] = {
      {"the General tab's icon picker",
       [&] { shell_change([](Shell&) { comunidade::general_tab_state().icon_picker_open = true; }); }, id("ic-picker")},
      {"the icon picker's family", [&] { shell_change([](Shell&) { comunidade::general_tab_state().icon_family = 0; }); },
       id("ic-grid")},
      {"the saved mark", [&] { shell_change([&](Shell& s) { s.saved_flash_at = d->app.now(); }); }, id("cs-saved")},
      {"the saved mark's end",
       [&] {
         d->app.advance_clock(2s);
         shell_change([](Shell&) {});
       },
       [&] { return !shows("cs-saved"); }},
      {"the Channels tab", tab(comunidade::kChannels), id("cs-newch")},
      {"a channel's menu", [&] { shell_change([&](Shell& s) { s.community_ui.channel_menu = kGeral; }); },
       id("cs-menu-" + kGeral)},
      {"the new category line", [&] { shell_change([](Shell& s) { s.community_ui.adding_category = true; }); },
       id("cs-newcat")},
      {"the Roles tab", tab(comunidade::kRoles), id("pr-count")},
      {"a role's panel", [&] { shell_change([](Shell& s) { s.community_ui.open_role = "veterano"; }); },
       id("pr-panel-veterano")},
      {"the Members tab", tab(comunidade::kMembers), id("cs-mview")},
      {"the banned list", [&] { shell_change([](Shell& s) { s.community_ui.members_view = 1; }); },
       [] { return true; }},
      {"the clock's next minute",
       [&] {
         d->advance(61s);
         w().draw();
       },
       [] { return true; }},
      {"the Invites tab", tab(comunidade::kInvites), id("copy-invite")},
      {"the copied link", [&] { shell_change([&](Shell& s) { s.community_ui.invite_link_copied_at = d->app.now(); }); },
       text("Copiado")},
      {"the copied link's end",
       [&] {
         d->app.advance_clock(1700ms);
         shell_change([](Shell&) {});
       },
       text("Copiar link")},
      {"the Privacy tab", tab(comunidade::kPrivacy), id("cs-country")},
      {"the country picker",
       [&] { shell_change([](Shell& s) { s.pages.country_picker = explorar::kSettingsPicker; }); }, id("csc-picker")},
  };
  d->update([](Store& s) {
    for (auto& c : s.communities)
      if (c.id == "c-0000000001") c.invite = "ABC123";
  });
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::ManageCommunity{"c-0000000001"}, w().window(), cx);
    s.controls.settings_tab = comunidade::kGeneral;
  });
  settle();
  ASSERT_TRUE(shows("cs-cover-sec"));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const uint64_t before = modal_renders();
    s.go();
    EXPECT_GT(modal_renders(), before);
    EXPECT_TRUE(s.shown());
    expect_fresh(s.what.c_str());
  }
}

TEST_F(OverlayViews, TheKeptMembersAndInvitesTabsStepTheirTimedTextsAsTheyChange) {
  // A young join request's age steps each second and an invite's "expires in" as a minute of
  // what is left runs out, with nothing notified: the modal wakes itself at those instants, not
  // only at the clock's next minute.
  d = std::make_unique<demo::Demo>(demo::Options{.size = {1400, 2400}});
  load_account();
  const std::string kCommunity = "c-0000000001";
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::ManageCommunity{kCommunity}, w().window(), cx);
    s.controls.settings_tab = comunidade::kMembers;
  });
  settle();
  d->advance(600ms);  // the tab's entrance
  // As the lists' replies land, after the tab asked for them.
  d->update([&](Store& s) {
    const int64_t wall = s.clock().wall_ms();
    records::CommunityListRow r;
    r.id = "u-novo";
    r.name = "Novo";
    r.at = wall - 10'000;
    s.join_request_lists[kCommunity] = {r};
  });
  w().draw();
  const auto meta = [&] {
    for (const std::string& t : d->texts())
      if (t.find(" seg.") != std::string::npos) return t;
    return std::string();
  };
  ASSERT_NE(meta(), "");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string was = meta();
    d->advance(1000ms);
    w().draw();
    EXPECT_NE(meta(), was);
  }
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.controls.settings_tab = comunidade::kInvites;
    cx.notify();
  });
  settle();
  d->advance(600ms);
  d->update([&](Store& s) {
    store::Invite inv;
    inv.code = "XYZ789";
    inv.byName = "Ana";
    inv.expiresAt = s.clock().wall_ms() + 5 * 60'000 + 2'000;
    s.community_invites[kCommunity] = {inv};
  });
  w().draw();
  ASSERT_TRUE(d->shows_text("vence em 5 min"));
  d->advance(2500ms);
  w().draw();
  EXPECT_TRUE(d->shows_text("vence em 4 min"));
  expect_fresh("the invite's minute");
}

TEST_F(OverlayViews, AKeptAppsAdsCreatorOrPetModalShowsEachChangeOfWhatItShows) {
  // The apps, the ads, the creator's dashboard and the pet modals: each field they show of the
  // Shell and of the per-thread records, set as its handler sets it and followed by one notify
  // of the Shell alone, renders the modal to a fresh render's frame; so does a timed line's end
  // (the modal's own notify, nothing else moving).
  d = std::make_unique<demo::Demo>(demo::Options{.size = {1400, 2400}});  // the modals unscrolled
  load_account();
  constexpr const char* kHex = "0123456789abcdef0123456789abcdef";
  const std::string me = st().me->id;
  ui::UploadedImages::current().clear();
  struct Reset {
    ~Reset() {
      pets::vacation_days() = 0;
      ui::UploadedImages::current().clear();
    }
  } reset;
  d->update([&](Store& s) {
    s.window_seen = false;  // the pets' card laid out, not repainting itself
    s.apps.sites = std::vector<apps::Site>{{.titulo = "Mapa", .url = "https://mapa.example", .build_id = "b-1"}};
    records::MyApp mine;
    mine.id = "a-1";
    mine.nome = "Quiz";
    s.apps.mine = std::vector<records::MyApp>{mine};
    s.creator_dashboard.communities = {records::PaidCommunity{.id = "c-x", .name = "Clube", .photo = std::string("file:") + kHex}};
    s.handle_frame(boost::json::parse(
        R"({"t":"pet:state","owner":")" + me + R"(","self":true,"food":3,"today":{"total":7,"cap":10},"hiLeft":3,)"
        R"("vacation":{"left":5,"max":7},"pet":{"id":"pet-1","species":{"id":"gato","name":{"pt":"Gato","en":"Cat"},)"
        R"("type":"mata"},"state":"alive","mood":"happy","nature":"curious","level":3,"days":12,)"
        R"("needs":{"hunger":50,"happy":80,"energy":40,"bond":90}}})"));
  });
  auto id = [&](std::string i) { return [&, i] { return shows(i); }; };
  auto none = [&](std::string i) { return [&, i] { return !shows(i); }; };
  auto pixels = [] { return true; };  // the fresh render's frame is the check
  auto pet_error = [&] {
    d->update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"pet:error","code":"full"})")); });
    w().draw();
  };
  struct Step {
    std::string what;
    std::function<void()> go;
    std::function<bool()> shown;
  };
  struct Kind {
    std::string name;
    Modal modal;
    std::vector<Step> steps;
  };
  const Kind kinds[] = {
      {"the apps",
       Modal::Apps{0},
       {
           {"the My apps tab", [&] { shell_change([](Shell& s) { s.modal = Modal::Apps{1}; }); }, none("ah-search")},
           {"an app's images", [&] { shell_change([](Shell& s) { s.apps_ui.images_app = std::string("a-1"); }); },
            id("mimg-a-1")},
           {"the Highlights tab", [&] { shell_change([](Shell& s) { s.modal = Modal::Apps{3}; }); }, id("hl-picker")},
           {"a highlighted site",
            [&] { shell_change([](Shell& s) { s.apps_ui.picked_sites = std::vector<std::string>{"b-1"}; }); }, pixels},
       }},
      {"the ads",
       Modal::Ads{},
       {
           {"the editor", [&] { shell_change([](Shell& s) { s.ads_editor.view = 1; }); }, none("ads-list")},
           {"the draft's start", [&] { shell_change([](Shell& s) { s.ads_editor.draft.startDay = 3; }); }, pixels},
           {"the draft's objective", [&] { shell_change([](Shell& s) { s.ads_editor.draft.objective = "traffic"; }); },
            pixels},
           {"a save waiting", [&] { shell_change([](Shell& s) { s.ads_editor.markers.save_waiting = true; }); }, pixels},
           {"the list again", [&] { shell_change([](Shell& s) { s.ads_editor.view = 0; }); }, id("ads-list")},
       }},
      {"the creator's dashboard",
       Modal::Creator{},
       {
           {"a landed cover", [&] { land_red_picture(kHex, 44); },
            [&] {
              const gui::Bounds b = w().bounds_of("pg-c-c-x");
              return red_at(b.origin.x + 36, b.origin.y + 36);
            }},
       }},
      {"the own pet's home",
       Modal::Pets{me},
       {
           {"the vacation's days", [&] { shell_change([](Shell&) { pets::vacation_days() = 4; }); }, pixels},
           {"the error line's end",
            [&] {
              pet_error();
              d->app.advance_clock(6s);
              d->pump();
              w().draw();
            },
            none("pet-error")},
       }},
      {"the egg view",
       Modal::PetRescue{},
       {
           {"the notice's end",
            [&] {
              d->update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"pet:error","code":"egg_wait"})")); });
              w().draw();
              d->app.advance_clock(8s);
              d->pump();
              w().draw();
            },
            none("pet-egg-notice")},
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(k.modal, w().window(), cx); });
    settle();
    expect_fresh("opened");
    for (const Step& s : k.steps) {
      SCOPED_TRACE(s.what);
      settle();  // what the last step's render asked of the store (the ads' destinations) lands
      const uint64_t before = modal_renders();
      s.go();
      EXPECT_GT(modal_renders(), before);
      EXPECT_TRUE(s.shown());
      expect_fresh(s.what.c_str());
    }
  }
}

TEST_F(OverlayViews, APetModalArmsOneWakeForATimedLineHoweverOftenItRenders) {
  // Each render of a pet modal asks for a notify at its next timed change: a render at another
  // instant of the same change arms nothing more, or a long countdown piles up a timer per
  // notify of Core, all firing at once.
  make();
  load_account();
  const std::string me = st().me->id;
  d->update([&](Store& s) {
    s.window_seen = false;
    s.handle_frame(boost::json::parse(
        R"({"t":"pet:state","owner":")" + me + R"(","self":true,"food":3,"today":{"total":7,"cap":10},"hiLeft":3,)"
        R"("pet":{"id":"pet-1","species":{"id":"gato","name":{"pt":"Gato","en":"Cat"},"type":"mata"},"state":"alive",)"
        R"("mood":"happy","nature":"curious","level":3,"days":12,"needs":{"hunger":50,"happy":80,"energy":40,"bond":90}}})"));
  });
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Pets{me}, w().window(), cx); });
  settle();
  d->update([](Store& s) { s.handle_frame(boost::json::parse(R"({"t":"pet:error","code":"full"})")); });
  w().draw();
  ASSERT_TRUE(shows("pet-error"));
  const size_t timers = d->app.pending_timers();
  const uint64_t renders = modal_renders();
  for (int i = 0; i < 20; ++i) {
    d->app.advance_clock(std::chrono::microseconds(7300));  // a real clock is finer than a millisecond
    d->update([&](Store& s) { s.pet_homes[me].food = uint32_t(i % 3); });
    w().draw();
  }
  EXPECT_GE(modal_renders(), renders + 20);
  EXPECT_LE(d->app.pending_timers(), timers + 2);
  d->app.advance_clock(6s);
  d->pump();
  w().draw();
  EXPECT_FALSE(shows("pet-error"));
  expect_fresh("the error line's end");
}

// A field a kept modal shows, set as its handler (or source) sets it, then one notify of the
// Shell alone: the modal renders, shows it, and the frame is a fresh render's. The last step's
// motions (a switch's knob) end first: while one runs the modal renders with every frame.
struct KeptStep {
  const char* what;
  std::function<void()> go;
  std::function<bool()> shown;
};
void run_kept_steps(OverlayViews& t, std::span<const KeptStep> steps) {
  for (const KeptStep& s : steps) {
    SCOPED_TRACE(s.what);
    t.d->advance(400ms);
    const uint64_t before = t.modal_renders();
    s.go();
    EXPECT_GT(t.modal_renders(), before);
    EXPECT_TRUE(s.shown());
    t.expect_fresh(s.what);
  }
}

TEST_F(OverlayViews, AKeptWallPreviewShowsEachChangeOfWhatItShows) {
  open_channel();
  constexpr const char* kHex = "00112233445566778899aabbccddeeff";
  const UploadsCleared uploads;
  d->update([&](Store& s) { put_outside_community(s, kHex); });
  const KeptStep steps[] = {
      {"the long post opened whole",
       [&] { shell_change([](Shell& s) { s.wall_forms.mural_expanded.insert("p-long"); }); },
       [&] { return shows("mu-text-p-long") && !shows("mu-x-p-long"); }},
      {"a landed avatar", [&] { land_red_picture(kHex, 36); },
       [&] {
         const gui::Bounds a = w().bounds_of("mu-av-p-long");
         return red_at(a.center().x, a.center().y);
       }},
  };
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Wall{kOutside}, w().window(), cx); });
  settle();
  ASSERT_TRUE(shows("mu-x-p-long"));
  run_kept_steps(*this, steps);
}

// Sets the device's zone so that its day ends `secs` from `now_ms` (POSIX: "ZZZ-h:m:s" is east
// of UTC), and puts the earlier zone back when it ends.
struct ZoneEndingDayIn {
  std::optional<std::string> old;
  ZoneEndingDayIn(int64_t now_ms, int64_t secs) {
    if (const char* z = std::getenv("TZ")) old = z;
    const int64_t now_s = now_ms / 1000;
    int64_t east = ((86'400 - secs - now_s % 86'400) % 86'400 + 86'400) % 86'400;
    if (east >= 43'200) east -= 86'400;
    const int64_t a = std::abs(east);
    const std::string tz = "ZZZ" + std::string(east >= 0 ? "-" : "+") + std::to_string(a / 3600) + ":" +
                           std::to_string(a / 60 % 60) + ":" + std::to_string(a % 60);
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
  }
  ~ZoneEndingDayIn() {
    if (old) ::setenv("TZ", old->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
};

TEST_F(OverlayViews, KeptDayLabelsTurnAtMidnightWithNothingElseNotifying) {
  // The wall's preview ("hoje, 22:58") and a new event's day names count from the device's
  // today; kept between the notifies they read, each must still move when the day turns.
  open_channel();
  // The kept frame differs from a fresh render by up to four levels here (text runs and the
  // scrim over the page); a label left stale differs by a hundred or more.
  const auto turns = [&](const char* what, const std::function<bool()>& before, const std::function<bool()>& after) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(before());
    d->advance(30s);
    EXPECT_TRUE(before()) << "the day turned early";
    d->advance(90s);
    EXPECT_TRUE(after());
    expect_fresh(what, 4);
  };
  {
    ZoneEndingDayIn zone(st().clock().wall_ms(), 60);
    d->update([&](Store& s) { put_outside_community(s); });
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Wall{kOutside}, w().window(), cx); });
    settle();
    turns("the wall's preview", [&] { return d->shows_text("hoje, "); }, [&] { return !d->shows_text("hoje, "); });
  }
  {
    ZoneEndingDayIn zone(st().clock().wall_ms(), 60);
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Event{"c-0000000001", std::nullopt}, w().window(), cx); });
    settle();
    shell_change([](Shell& s) { s.event_form.day_offset = 2; });
    const int64_t now = st().clock().wall_ms();
    const std::string first = eventos::day_label(2, std::nullopt, now, false);
    const std::string next = eventos::day_label(2, std::nullopt, now + 86'400'000, false);
    turns("a new event's day", [&] { return d->shows_text(first); }, [&] { return d->shows_text(next); });
  }
}

TEST_F(OverlayViews, AKeptCommunityPreviewShowsEachChangeOfWhatItShows) {
  // Another card's click puts its community in place (no new opening); its uploaded cover lands.
  open_channel();
  constexpr const char* kHex = "0f1e2d3c4b5a69780f1e2d3c4b5a6978";
  const UploadsCleared uploads;
  d->update([&](Store& s) {
    put_outside_community(s);
    records::RelayCommunity e;
    e.id = "c-margem";
    e.name = "Outra margem";
    e.photo = std::string("file:") + kHex;
    s.frames.directory.push_back(e);
  });
  const KeptStep steps[] = {
      {"another community in place",
       [&] { shell_change([](Shell& s) { s.modal = Modal::CommunityPreview{"c-margem"}; }); },
       [&] { return d->shows_text("Outra margem"); }},
      {"a landed cover", [&] { land_red_picture(kHex, 64); },
       [&] {
         const gui::Bounds hero = w().bounds_of("xpv-hero");
         return red_at(hero.origin.x + 40, hero.origin.y + 30);
       }},
  };
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::CommunityPreview{kOutside}, w().window(), cx); });
  settle();
  ASSERT_TRUE(d->shows_text("Fora do mapa"));
  run_kept_steps(*this, steps);
}

// A community outside shows its `photo` as its cover on Explore's card, in its preview and in
// its wall's preview; its icon is another picture, drawn on none of them.
TEST_F(OverlayViews, AnOutsideCommunitysCoverIsItsPhotoNotItsIcon) {
  open_channel();
  constexpr const char* kPhoto = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
  constexpr const char* kIcon = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
  const UploadsCleared uploads;
  d->update([&](Store& s) {
    put_outside_community(s);
    s.frames.directory.erase(s.frames.directory.begin(), s.frames.directory.end() - 1);  // its card in view
    s.frames.directory.back().photo = std::string("file:") + kPhoto;
    s.frames.directory.back().icon = std::string("file:") + kIcon;
    s.frames.directory_loaded = true;
  });
  land_red_picture(kPhoto, 64);
  d->update([](Store& s) { s.place = place::Explore{}; });
  settle();
  const std::string card = std::string("x-card-") + kOutside;
  ASSERT_TRUE(shows(card));
  auto red_near_top = [&](const std::string& id) {
    const gui::Bounds b = w().bounds_of(id);
    return red_at(b.origin.x + b.size.width / 2, b.origin.y + 12);
  };
  EXPECT_TRUE(red_near_top(card)) << "Explore's card";
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::CommunityPreview{kOutside}, w().window(), cx); });
  settle();
  EXPECT_TRUE(red_near_top("xpv-hero")) << "the preview";
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::Wall{kOutside}, w().window(), cx); });
  settle();
  EXPECT_TRUE(red_near_top("mu-pv-cover")) << "the wall's preview";
}

// The preview spans its frame, and a long description stays above the buttons, scrolled with
// the body rather than cut under them.
TEST_F(OverlayViews, TheCommunityPreviewSpansItsFrameAndKeepsItsDescriptionAboveTheButtons) {
  open_channel();
  d->update([&](Store& s) {
    put_outside_community(s);
    auto& e = s.frames.directory.back();
    for (int i = 0; i < 6; ++i) e.tagline += "Mapas desenhados à mão, com legenda, escala e rosa dos ventos. ";
    e.welcome = "Chega mais!";
  });
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::CommunityPreview{kOutside}, w().window(), cx); });
  settle();
  const gui::Bounds frame = w().bounds_of("modal"), content = w().bounds_of("xpv");
  EXPECT_GE(content.size.width, frame.size.width - 2) << "the content took only part of the frame";
  const gui::Bounds about = w().bounds_of("xpv-about"), body = w().bounds_of("xpv-body"), foot = w().bounds_of("xpv-foot");
  EXPECT_LE(body.bottom(), foot.top() + 0.5f);
  EXPECT_LE(about.bottom(), foot.top() + 0.5f) << "the description runs under the buttons";
  EXPECT_GE(about.size.width, 0.8f * frame.size.width);
}

TEST_F(OverlayViews, AKeptEventModalShowsEachChangeOfWhatItShows) {
  // The new event's form (tickets on sale) and an event's page with its host controls.
  d = std::make_unique<demo::Demo>(demo::Options{.size = {1400, 2400}});  // the form unscrolled
  constexpr const char* kHex = "ffeeddccbbaa99887766554433221100";
  const UploadsCleared uploads;
  d->update([&](Store& s) {
    auto& m = s.account_io.market;
    m.on = m.creator.on = m.creator.payouts = true;
    put_event(s, "ev-kept", kHex);
  });
  auto form = [&](std::function<void(EventForm&)> f) {
    return [&, f] { shell_change([&](Shell& s) { f(s.event_form); }); };
  };
  auto id = [&](std::string i) { return [&, i] { return shows(i); }; };
  auto fresh = [] { return true; };  // the frame's comparison says it
  const KeptStep new_event[] = {
      {"a cover chosen", form([](EventForm& f) { f.cover = "orbit"; }), fresh},
      {"the next day", form([](EventForm& f) { ++f.day_offset; }), fresh},
      {"a fixed zone",
       form([](EventForm& f) {
         f.zone_mode = 1;
         f.zone_offset = -120;
       }),
       fresh},
      {"a duration", form([](EventForm& f) { f.duration = 120; }), fresh},
      {"no room", form([](EventForm& f) { f.room.reset(); }), [&] { return !shows("evf-kind-voice"); }},
      {"open to visitors", form([](EventForm& f) { f.is_public = true; }), fresh},
      {"a paid ticket", form([](EventForm& f) { f.ticket = {1, 15, 30}; }), id("evf-tkb-15")},
      {"a price", form([](EventForm& f) { f.price_cents = 5000; }), fresh},
      {"the form's message",
       [&] { shell_change([](Shell& s) { s.controls.event_form_error = "Dê um nome ao evento."; }); },
       id("evf-error")},
  };
  const KeptStep page[] = {
      {"the cancel question", form([](EventForm& f) { f.transient_flag = true; }), id("evd-confirm")},
      {"the question dropped", form([](EventForm& f) { f.transient_flag = false; }), id("evd-host")},
      {"a landed face", [&] { land_red_picture(kHex, 28); },
       [&] {
         const gui::Bounds b = w().bounds_of("evd-face-u-rosto");
         return red_at(b.center().x, b.center().y);
       }},
      {"the edit form", form([](EventForm& f) { f.editing = true; }), id("evf")},
      {"back to the page", form([](EventForm& f) { f.editing = false; }), id("evd")},
  };
  auto open = [&](Modal m) {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(m, w().window(), cx); });
    settle();
  };
  open(Modal::Event{"c-0000000001", std::nullopt});
  ASSERT_TRUE(shows("evf-kind-voice"));
  run_kept_steps(*this, new_event);
  open(Modal::Event{"c-0000000001", std::string("ev-kept")});
  ASSERT_TRUE(shows("evd-host"));
  run_kept_steps(*this, page);
}

TEST_F(OverlayViews, AKeptCreateOrJoinModalShowsEachChangeOfWhatItShows) {
  // The create tab's picker, switch and uploaded cover (its pixels decoded on the pool, whose
  // answer notifies the Shell alone), then the join tab put in place.
  open_channel();
  const std::string path = ::testing::TempDir() + "kept-create-" + std::to_string(::getpid()) + ".png";
  QImage red(320, 180, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString(path)));
  struct Reset {
    std::string path;
    ~Reset() { std::filesystem::remove(path); }
  } reset{path};
  auto change = [&](std::function<void(Shell&)> f) { return [&, f] { shell_change(f); }; };
  auto fresh = [] { return true; };
  const KeptStep steps[] = {
      {"the Photos section", change([](Shell& s) { s.cover_picker_section = 0; }), [&] { return shows("pick-amazonia"); }},
      {"a cover picked", change([](Shell& s) { s.picked_picture = "amazonia"; }), fresh},
      {"the Explore switch", change([](Shell& s) { s.create_public = !s.create_public; }), fresh},
      // The render the field causes starts the decode; the banner shows the picture only if its
      // answer renders the modal again.
      {"an uploaded cover, its pixels decoded",
       [&] {
         shell_change([&](Shell& s) { s.create_upload = path; });
         for (test_support::HangGuard guard(10s); !modals::uploaded_cover_ready(path) && guard;) {
           d->pump();
           std::this_thread::sleep_for(2ms);
         }
         d->pump();
         w().draw();
       },
       [&] {
         const gui::Bounds b = w().bounds_of("create-banner");
         return shows("create-own") && red_at(b.origin.x + 40, b.origin.y + 70);
       }},
      {"the join tab", change([](Shell& s) { s.modal = Modal::JoinOrCreate{true}; }), [&] { return shows("code-box"); }},
  };
  with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(Modal::JoinOrCreate{false}, w().window(), cx); });
  settle();
  ASSERT_TRUE(shows("cover-picker"));
  run_kept_steps(*this, steps);
}

TEST_F(OverlayViews, ADialogShowsEachChangeOfWhatItShowsOfTheShell) {
  // A field of the Shell or of the apps' record that a dialog shows, set and followed by one
  // notify of the Shell alone: the dialog renders, and the frame is a fresh render's.
  using View = gui::Entity<shell::OverlayView> shell::OverlayViews::*;
  struct Case {
    const char* name;
    View view;
    std::function<void(Store&)> open;
    std::function<void(Shell&)> change;
    std::function<bool(OverlayViews&)> shown;
    std::function<void(Store&)> close;
  } cases[] = {
      {"the appeal box", &shell::OverlayViews::dialog,
       [](Store& s) {
         s.frames.mod_notices.push_back(boost::json::parse(
             R"({"id":"n1","reason":"spam","action":"removed","target":{"kind":"post","label":"Meu post"},)"
             R"("created_at":0,"appeal_until":)" + std::to_string(s.clock().wall_ms() + 86'400'000) + "}"));
       },
       [](Shell& s) { s.account_forms.flags[conta::kAppealComposingFlag] = 1; },
       [](OverlayViews& t) { return t.shows("nt-box"); }, [](Store& s) { s.frames.mod_notices.clear(); }},
      {"code share's destination", &shell::OverlayViews::code_share,
       [](Store& s) {
         s.apps.code_share = apps::CodeShare{"Mapa", "Fiz um mapa", std::nullopt, std::nullopt, ++s.apps.code_share_counter};
       },
       [](Shell& s) { s.code_share_target.reset(); }, [](OverlayViews& t) { return t.shows("share-dest-0"); },
       [](Store& s) { s.apps.code_share.reset(); }},
      {"the report's reason", &shell::OverlayViews::report_app,
       [](Store&) { apps::apps_view_state().report_target = std::pair<std::string, std::string>{"app-1", "Quiz"}; },
       [](Shell&) { apps::apps_view_state().report_reason = "golpe"; },
       [](OverlayViews& t) { return t.shows("rr-golpe"); }, [](Store&) { apps::apps_view_state() = {}; }},
  };
  open_channel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d->update(c.open);
    settle();
    const gui::Entity<shell::OverlayView>& view = views().*c.view;
    ASSERT_TRUE(view.peek().open(sh(), st()));
    expect_fresh("opened");
    const uint64_t before = view.peek().renders;
    with([&](Shell& s, gui::Context<Shell>& cx) {
      c.change(s);
      cx.notify();
    });
    w().draw();
    EXPECT_GT(view.peek().renders, before);
    EXPECT_TRUE(c.shown(*this));
    expect_fresh(c.name);
    d->update(c.close);
    d->advance(400ms);
  }
}

// A fade inside the settings (the Connection page's connecting dot, an avatar upload's pulse on
// the Profile page, beside the page's inputs) is a paint-only motion in a view of its own: its
// steps are paint frames with the layer's opacity moving, the modal renders for none of them,
// and the window holds what a fresh render shows.
TEST_F(OverlayViews, AFadeInTheSettingsRepaintsItselfAndKeepsTheModal) {
  open_channel();
  // The Connection page shows with the developer switch alone.
  struct Reset {
    ~Reset() { modals::developer_switch_override().reset(); }
  } reset;
  modals::developer_switch_override() = true;
  struct Case {
    const char* what;
    std::function<void()> show;
    const char* faded;  // the faded dot, or the box it sits in
  } cases[] = {
      {"the connecting dot",
       [&] {
         d->update([](Store& s) { s.gateway_state = GatewayState::connecting; });
         open_settings(3);
       },
       "conn-state-dot"},
      {"an avatar upload",
       [&] {
         d->update([](Store& s) { s.gateway_state = GatewayState::ready; });
         open_settings(0);
         click("av-change");
         d->update([](Store& s) { s.uploads.avatar_busy = true; });
         settle();
       },
       "av-upload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.show();
    ASSERT_TRUE(shows(c.faded));
    const uint64_t modal = modal_renders();
    const test::FadeSteps steps = test::step_fade(d->app, w(), [&] { d->pump(); }, w().bounds_of(c.faded), 40);
    EXPECT_EQ(modal_renders(), modal) << "the fade rendered the modal";
    test::expect_paint_only(steps, 30);
    expect_fresh(c.what);
    with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
  d->update([](Store& s) { s.uploads.avatar_busy = false; });
}

TEST_F(OverlayViews, TheAccountPagesUsernameRendersTheModalOnlyWhenTyped) {
  // The field's focus and text are peeked: a caret blink renders the input alone; a typed
  // character (which notifies Core and the Shell) renders the page, which shows the new check.
  open_channel();
  load_account();
  open_settings(4);
  ASSERT_TRUE(shows("acc-username"));
  const Input in = sh().account_forms.account_username_input;
  EXPECT_EQ(in.read(d->app).text(), "demo");
  in.read(d->app).focus_handle().focus(w().window());
  d->pump();
  w().draw();
  const uint64_t before = modal_renders();
  const uint64_t f0 = frames();
  blink(d->app, in);
  w().draw();
  blink(d->app, in);
  w().draw();
  EXPECT_GT(frames(), f0);
  EXPECT_EQ(modal_renders(), before);
  w().type("x");
  d->pump();
  w().draw();
  EXPECT_GT(modal_renders(), before);
  EXPECT_EQ(in.read(d->app).text(), "demox");
  expect_fresh("typed");
}

TEST_F(OverlayViews, ASettingsPageFillsItsInputsOncePerOpening) {
  // Typed text outlives kept frames and the modal's renders; another tab and a new opening
  // fill the input from the store again.
  struct Case {
    const char* name;
    Modal modal;
    std::function<Input(Shell&)> input;
    std::function<void(Store&, const std::string&)> store;
    const char *away, *back;  // the tabs' ids
  } cases[] = {
      {"profile bio", Modal::Settings{0}, [](Shell& s) { return s.account_forms.profile_text_input; },
       [](Store& s, const std::string& v) { s.account.account->profile.bio = v; }, "st-volume-2", "st-user"},
      {"community name", Modal::ManageCommunity{"c-0000000001"}, [](Shell& s) { return s.name_input; },
       [](Store& s, const std::string& v) {
         for (auto& cm : s.communities)
           if (cm.id == "c-0000000001") cm.name = v;
       },
       "cs-users", "cs-settings-2"},
  };
  open_channel();
  d->update([](Store& s) {
    s.account.account_value = boost::json::parse(
        R"({"id":"u-demo","state":"ok","mode":"protegido","minor":false,"age":"adult","verify":{"state":"none"},)"
        R"("settings":{},"locked":[],"profile":{"bio":"","banner":"cover-05"}})");
    s.account.account = records::Account::apply(s.account.account_value, std::nullopt);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Input in = c.input(sh());
    auto text = [&] { return in.read(d->app).text(); };
    auto open = [&] {
      with([&](Shell& s, gui::Context<Shell>& cx) {
        s.controls.settings_tab = comunidade::kGeneral;
        s.open_modal(c.modal, w().window(), cx);
      });
      d->advance(400ms);
      w().draw();
    };
    d->update([&](Store& s) { c.store(s, "Primeira"); });
    open();
    EXPECT_EQ(text(), "Primeira");
    // Typed, kept over blinks, then the modal renders for a change of the store.
    in.read(d->app).focus_handle().focus(w().window());
    w().type(" mais");
    d->pump();
    w().draw();
    blink(d->app, in);
    w().draw();
    const uint64_t kept = views().modal.peek().renders;
    // A change of the store the modal shows: the language (the frame's close button says it).
    d->update([](Store& s) { s.english = !s.english; });
    w().draw();
    ASSERT_GT(views().modal.peek().renders, kept);
    EXPECT_EQ(text(), "Primeira mais");
    d->update([](Store& s) { s.english = !s.english; });
    // Away and back: the stored value again.
    click(c.away);
    d->update([&](Store& s) { c.store(s, "Segunda"); });
    click(c.back);
    EXPECT_EQ(text(), "Segunda");
    // Closed with an edit, opened again: the stored value.
    w().type("!");
    d->pump();
    with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->update([&](Store& s) { c.store(s, "Terceira"); });
    d->advance(400ms);
    open();
    EXPECT_EQ(text(), "Terceira");
    with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
    d->advance(400ms);
  }
}

TEST_F(OverlayViews, CoveredMarkHoldsOverAKeptDialog) {
  open_channel();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::nullopt}; });
  d->advance(400ms);
  ASSERT_TRUE(shows("invite-dialog"));
  EXPECT_TRUE(overlay_covered());
  const uint64_t kept = views().dialog.peek().renders;
  // Root renders that keep the dialog's view: the root clears the mark each time.
  for (int i = 0; i < 3; ++i) {
    const uint64_t f = frames();
    blink(d->app, composer());
    w().draw();
    ASSERT_GT(frames(), f);
    EXPECT_TRUE(overlay_covered()) << i;
  }
  EXPECT_EQ(views().dialog.peek().renders, kept);
  EXPECT_TRUE(shows("invite-dialog"));
  d->update([](Store& s) { s.invite_preview.reset(); });
  w().draw();
  EXPECT_FALSE(overlay_covered());
  EXPECT_FALSE(shows("invite-dialog"));
}

TEST_F(OverlayViews, OneEscapeClosesOneLayerTopmostFirst) {
  open_channel();
  with([&](Shell& s, gui::Context<Shell>& cx) {
    s.open_modal(Modal::Settings{0}, w().window(), cx);
    s.toggle_switcher(w().window(), cx);
  });
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::nullopt}; });
  d->advance(400ms);
  ASSERT_TRUE(shows("invite-dialog"));
  ASSERT_TRUE(shows("switcher"));
  ASSERT_TRUE(shows("modal"));
  struct Step {
    bool invite, switcher, modal;
  } after[] = {{false, true, true}, {false, false, true}, {false, false, false}};
  for (const Step& s : after) {
    w().press("escape");
    d->pump();
    w().draw();
    EXPECT_EQ(st().invite_preview.has_value(), s.invite);
    EXPECT_EQ(sh().switcher_open, s.switcher);
    EXPECT_EQ(sh().modal.has_value(), s.modal);
    EXPECT_EQ(shows("invite-dialog"), s.invite);
    EXPECT_EQ(shows("switcher"), s.switcher);
    EXPECT_EQ(shows("modal"), s.modal);
  }
}

TEST_F(OverlayViews, AnOverlayReopenedShowsItsNewState) {
  // A view closed and opened again renders afresh, never its subtree of the time before.
  open_channel();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"ABC123", std::string("Primeira")}; });
  d->advance(400ms);
  EXPECT_TRUE(d->shows_text("Primeira"));
  d->update([](Store& s) { s.invite_preview.reset(); });
  w().draw();
  d->update([](Store& s) { s.invite_preview = InvitePreview{"XYZ789", std::string("Segunda")}; });
  d->advance(400ms);
  EXPECT_TRUE(d->shows_text("Segunda"));
  EXPECT_FALSE(d->shows_text("Primeira"));
}

}  // namespace
}  // namespace zuna
