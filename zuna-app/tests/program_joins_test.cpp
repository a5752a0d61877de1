// The joins between the shell and the features it hosts, each driven from the real shell of the
// running program (the set-up `main` runs, the demo session on the loopback backend): clicks,
// keys and frames, never a hook the test puts in.
#include <gtest/gtest.h>

#include "gui/src/menu.hpp"
#include "gui/src/url_capture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/webview/slots.hpp"
#include "zuna-app/src/voice/panels.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/store/anuncios.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class ProgramJoins : public test::ProgramFixture {
 protected:
  std::string room, community;

  // The demo's fullest voice room, joined with the page's own button.
  void join_room() { join_fullest_room(room, community); }
  bool chat_panel_open() { return shows("vr-chat-panel"); }
  // The opacity the frame paints element `id` at: the opacity layers open at the first thing
  // drawn inside it (its icon, when it has no fill).
  std::optional<float> painted_opacity(const std::string& id) {
    win().draw_if_needed();
    const auto b = win().bounds(id);
    if (!b) return std::nullopt;
    auto centre = [](const auto& p) -> std::optional<gui::Point> {
      using P = std::decay_t<decltype(p)>;
      if constexpr (std::is_same_v<P, gui::PathPrim>) {
        const QPointF c = p.path.boundingRect().center();
        return gui::Point{float(c.x()), float(c.y())};
      } else if constexpr (requires { p.bounds; }) {
        return p.bounds.center();
      }
      return std::nullopt;
    };
    std::vector<float> layers{1.f};
    for (const auto& p : main->scene().primitives()) {
      if (const auto* o = std::get_if<gui::OpacityPush>(&p)) layers.push_back(layers.back() * o->opacity);
      else if (std::holds_alternative<gui::OpacityPop>(p) && layers.size() > 1) layers.pop_back();
      else if (auto c = std::visit(centre, p); c && b->contains(*c) && !std::holds_alternative<gui::ClipPush>(p))
        return layers.back();
    }
    return std::nullopt;
  }
  // Presence dots (the small round boxes at an avatar's corner) painted inside element `id`.
  size_t presence_dots(const std::string& id, float avatar) {
    win().draw_if_needed();
    const auto b = win().bounds(id);
    if (!b) return 0;
    const float d = std::max(0.31f * avatar, 9.f);
    size_t n = 0;
    for (const auto& p : main->scene().primitives())
      if (const auto* q = std::get_if<gui::QuadPrim>(&p))
        n += b->contains(q->bounds.center()) && std::abs(q->bounds.size.width - d) < 0.5f &&
             std::abs(q->bounds.size.height - d) < 0.5f;
    return n;
  }
  const gui::MenuItem* menu_item(std::string_view label) {
    for (const auto& menu : gui::menus(app).app_menus)
      for (const auto& item : menu.items)
        if (item.label == label) return &item;
    return nullptr;
  }
};

TEST_F(ProgramJoins, TheVoiceDockStandsUnderTheCommunityAndTheMessagesColumns) {
  join_room();
  // On the room's own page the dock holds the user's row (the card would repeat the page).
  ASSERT_TRUE(shows("dock-me"));
  EXPECT_FALSE(shows("voice-panel-slot"));
  win().click("rail-dms");
  advance(400ms);
  ASSERT_TRUE(std::holds_alternative<place::Dm>(store().place));
  ASSERT_TRUE(shows("voice-dock"));
  EXPECT_TRUE(shows_text("Voz conectada"));
  // Back to the room from the dock's card.
  win().click("voice-dock");
  advance(400ms);
  EXPECT_EQ(store().place, Place(place::Channel{community, room}));
}

TEST_F(ProgramJoins, CtrlShiftCAndTheMenuItemOpenTheRoomChatPanel) {
  join_room();
  win().click("rail-home");
  advance(400ms);
  // Away from the room: the key opens its channel with the panel.
  win().press("ctrl-shift-c");
  advance(400ms);
  EXPECT_EQ(store().place, Place(place::Channel{community, room}));
  EXPECT_TRUE(voice::room_chat_open());
  EXPECT_TRUE(chat_panel_open());
  win().press("ctrl-shift-c");
  advance(400ms);
  EXPECT_FALSE(chat_panel_open());
  const gui::MenuItem* item = menu_item("Chat da sala");
  ASSERT_TRUE(item);
  ASSERT_TRUE(gui::activate_menu_item(app, *item));
  advance(400ms);
  EXPECT_TRUE(chat_panel_open());
}

TEST_F(ProgramJoins, EscapeLeavesTheTheater) {
  join_room();
  std::string sharer;
  for (const auto& [id, flags] : store().frames.voice.at(room))
    if (id != "u-demo") sharer = id;
  update([&](Store& s) { s.frames.voice[room][sharer].screen = true; });
  voice::with_voice_ui([&](voice::VoiceUiState& u) { u.theater_user = sharer; });
  advance(200ms);
  ASSERT_TRUE(shows("theater"));
  win().press("escape");
  advance(200ms);
  EXPECT_FALSE(shows("theater"));
  EXPECT_FALSE(voice::voice_ui_state().theater_user);
}

TEST_F(ProgramJoins, PictureInPictureShowsTheSharedScreen) {
  join_room();
  std::string sharer;
  for (const auto& [id, flags] : store().frames.voice.at(room))
    if (id != "u-demo") sharer = id;
  update([&](Store& s) {
    s.frames.voice[room][sharer].screen = true;
    voice::voice_ui_state().pip_user = sharer;
  });
  // The what's-new card stands in the same corner.
  if (shows("wn-ok")) win().click("wn-ok");
  win().click("rail-home");
  advance(300ms);
  ASSERT_TRUE(shows("pip"));
  ASSERT_TRUE(fake::show_remote_frame(store().engine().shared()->video, sharer, video::VideoSource::screen, 64, 36,
                                      0xff0000, 1));
  advance(200ms);
  const gui::Rgba inside = win().pixel(win().bounds_of("pip").center());
  EXPECT_GT(inside.r, 200) << "the window still waits for the screen";
  EXPECT_LT(inside.g, 60);
}

// F11 and back leaves a maximised window maximised, and so does a second start handing over
// (it brings the window forward as a share from the editor does).
TEST_F(ProgramJoins, FullScreenAndAHandOverKeepTheWindowMaximised) {
  main->maximize();
  pump();
  ASSERT_EQ(main->state(), gui::WindowState::Maximized);
  win().press("f11");
  advance(100ms);
  EXPECT_EQ(main->state(), gui::WindowState::Fullscreen);
  atualizar::bring_to_front(app);
  advance(100ms);
  EXPECT_EQ(main->state(), gui::WindowState::Fullscreen) << "brought forward out of full screen";
  win().press("f11");
  advance(100ms);
  EXPECT_EQ(main->state(), gui::WindowState::Maximized);
  atualizar::bring_to_front(app);
  advance(100ms);
  EXPECT_EQ(main->state(), gui::WindowState::Maximized);
}

// A click right after Escape closed a profile, before the window drew the frame without it,
// reaches what lies under the pointer (it landed on the profile's scrim and was lost).
TEST_F(ProgramJoins, AClickRightAfterEscapeClosedAProfileIsNotLost) {
  if (shows("wn-ok")) win().click("wn-ok");
  advance(200ms);
  const gui::Point explore = win().bounds_of("rail-explore").center();
  win().click("rail-me");
  advance(400ms);
  ASSERT_TRUE(shows("scrim"));
  // The events as the platform delivers them, with no frame between.
  main->dispatch_key_down({{"escape", {}}, false, {}});
  main->dispatch_key_up({{"escape", {}}});
  pump();
  ASSERT_FALSE(shell().modal);
  main->dispatch_mouse_move({explore, std::nullopt, {}});
  main->dispatch_mouse_down({gui::MouseButton::Left, explore, {}, 1});
  main->dispatch_mouse_up({gui::MouseButton::Left, explore, {}, 1});
  advance(100ms);
  EXPECT_TRUE(std::holds_alternative<place::Explore>(store().place)) << "the click went to the closed profile";
}

// The same with the composer focused under a profile opened from an author in the chat: the
// key reached the composer's Escape and stopped there, the profile stayed, and the next click
// only closed it through its scrim.
TEST_F(ProgramJoins, AClickAfterEscapeClosedAProfileOverTheFocusedComposerLands) {
  if (shows("wn-ok")) win().click("wn-ok");
  advance(300ms);
  const auto* at = std::get_if<place::Channel>(&store().place);
  ASSERT_TRUE(at) << "the demo starts on a channel";
  const std::string channel = at->channel;
  ASSERT_TRUE(wait_until([&] { return shows("composer-input"); }));
  win().click("composer-input");
  advance(100ms);
  std::string head;
  for (const auto& m : store().messages.at(channel))
    if (shows("g-av-" + m.id)) head = m.id;
  ASSERT_FALSE(head.empty());
  win().click("g-av-" + head);
  advance(400ms);
  ASSERT_TRUE(shows("scrim"));
  win().press("escape");
  advance(50ms);
  ASSERT_FALSE(shell().modal);
  win().click("rail-explore");
  advance(100ms);
  EXPECT_TRUE(std::holds_alternative<place::Explore>(store().place)) << "the first click after Escape was lost";
}

// Explore's own buttons stand below its grid: a tall window shows them.
class TallProgram : public ProgramJoins {
 protected:
  void SetUp() override {
    size = {1400, 4000};
    ProgramFixture::SetUp();
  }
};

TEST_F(TallProgram, TheRailsPlusAndExploresButtonsOpenTheCreateOrJoinDialog) {
  win().click("rail-add");
  advance(400ms);
  ASSERT_TRUE(shell().modal);
  EXPECT_EQ(*shell().modal, Modal(Modal::JoinOrCreate{false}));
  EXPECT_TRUE(shows("create"));
  win().press("escape");
  advance(400ms);
  EXPECT_FALSE(shell().modal);
  win().click("rail-explore");
  advance(600ms);
  ASSERT_TRUE(shows("x-invite"));
  win().click("x-invite");
  advance(400ms);
  ASSERT_TRUE(shell().modal);
  EXPECT_EQ(*shell().modal, Modal(Modal::JoinOrCreate{true}));
}

// The leaderboard names someone the store knows from nowhere else: the board's own unit on its
// rows, and the profile opened from the podium under the rankings' name, with no actions row.
class RankedStranger : public ProgramJoins {
 protected:
  RankedStranger() {
    serve = [](fake::FakeBackend& b) {
      b.route("GET", "/api/zuna/rankings", {fake::HttpReply::json(200, boost::json::parse(R"({
          "rankings":[{"tipo":"projetos","titulo":"Projetos no ar","unidade":"projetos ativos","disponivel":true}],
          "eu":{"aparece":true,"pode_mudar":true},
          "itens":[{"posicao":1,"sub":"sub-x77","zuna_id":"u-ranked-77","nome":"Joana Ranqueada","valor":120},
                   {"posicao":2,"sub":"sub-u-001","zuna_id":"u-001","nome":"Bruno Ribeiro","valor":111},
                   {"posicao":3,"sub":"sub-u-002","zuna_id":"u-002","nome":"Carla Moreira","valor":102},
                   {"posicao":4,"sub":"sub-u-003","zuna_id":"u-003","nome":"Diego Costa","valor":93}]})"))});
    };
  }
  // The texts drawn inside element `id`.
  std::vector<std::string> texts_in(const std::string& id) {
    win().draw_if_needed();
    std::vector<std::string> out;
    const auto b = win().bounds(id);
    if (!b) return out;
    for (const auto& p : main->scene().primitives())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout && b->contains(t->bounds.center()))
        out.push_back(t->text->layout->text().toStdString());
    return out;
  }
};

TEST_F(RankedStranger, TheProfileFromTheLeaderboardShowsTheRankingsName) {
  win().click("rail-ranking");
  ASSERT_TRUE(wait_until([&] {
    advance(50ms);
    return shows("rkp-sub-x77-1");
  })) << "the board never showed";
  ASSERT_FALSE(store().is_present("u-ranked-77"));
  EXPECT_EQ(store().ranking_name_of("u-ranked-77"), "Joana Ranqueada");
  EXPECT_TRUE(shows_text("93 projetos ativos"));
  win().click("rkp-sub-x77-1");
  advance(600ms);
  ASSERT_TRUE(shell().modal);
  ASSERT_TRUE(shows("p-name-text"));
  // The board behind the modal shows through the scrim: its texts may share the name's box.
  const auto name = texts_in("p-name-text");
  EXPECT_NE(std::find(name.begin(), name.end(), "Joana Ranqueada"), name.end());
  EXPECT_FALSE(shows_text("Alguém"));
  EXPECT_FALSE(shows("p-actions"));
}

// A paid campaign's "Recibo" reaches the browser through the store's open request.
TEST_F(ProgramJoins, AnAdReceiptOpensInTheBrowser) {
  gui::UrlCapture browser;
  if (!shows("rail-ads")) GTEST_SKIP() << "the demo account has no ads entry";
  win().click("rail-ads");
  advance(600ms);
  // The demo answers the listing with its own campaigns: ours goes in after it.
  update([](Store& s) {
    store::AdCampaign c;
    c.id = "ad-1";
    c.name = "Feira";
    c.state = "running";
    c.paid = true;
    c.order = store::AdOrder{};
    c.order->state = "captured";
    c.order->receipt = "https://pagamentos.example/recibo/1";
    s.ad_campaigns = {c};
  });
  advance(300ms);
  win().click("ads-rcpt-ad-1");
  advance(100ms);
  EXPECT_EQ(browser.urls(), std::vector<std::string>{"https://pagamentos.example/recibo/1"});
}

// The demo's data directory reads as an upgrade: the what's-new note is pending.
TEST_F(ProgramJoins, TheWhatsNewNoteAndAPendingCodeShareCoverThePage) {
  ASSERT_TRUE(novidades::check_whats_new());
  ASSERT_TRUE(shows("wn-ok"));
  win().move_to(gui::Point{700, 400});
  advance(100ms);
  EXPECT_TRUE(webview::slot_registry().covered) << "the note's card lies over the page";
  win().click("wn-ok");
  advance(200ms);
  EXPECT_FALSE(webview::slot_registry().covered);
  // A share from the editor: its prompt covers the page until it is answered.
  update([](Store& s) { s.code_share_seq("Feito", "", std::nullopt, std::nullopt); });
  advance(200ms);
  ASSERT_TRUE(store().apps.code_share);
  EXPECT_TRUE(webview::slot_registry().covered);
}

// An upgrade started as the program starts: its first frames are drawn while the session is
// still being checked, before the welcome. The note waits through that screen and shows after.
class Upgrade : public ProgramJoins {
 protected:
  void SetUp() override {
    before_first_frame = [this] {
      win().draw();
      first_gate = store().account_restriction();
    };
    ProgramFixture::SetUp();
  }
  uint8_t first_gate = 255;
};

TEST_F(Upgrade, TheWhatsNewCardShowsOnceTheSessionCheckEnds) {
  EXPECT_EQ(first_gate, 0) << "the first frame came after the check: this shows nothing";
  EXPECT_TRUE(shows("wn-card"));
  EXPECT_FALSE(std::filesystem::exists(dir / "novidades.txt")) << "marked seen before it was seen";
  win().click("wn-ok");
  advance(100ms);
  EXPECT_FALSE(shows("wn-card"));
  EXPECT_TRUE(std::filesystem::exists(dir / "novidades.txt"));
}

// No identity yet: the onboarding shows, and the note for this version is marked seen behind it.
class Onboarding : public ProgramJoins {
 protected:
  void SetUp() override {
    identity = false;
    ProgramFixture::SetUp();
  }
};

TEST_F(Onboarding, TheWhatsNewNoteIsMarkedSeenBehindTheGate) {
  novidades::forget_answer();
  advance(100ms);
  EXPECT_TRUE(std::filesystem::exists(dir / "novidades.txt"));
  EXPECT_FALSE(novidades::check_whats_new());
}

// An update ready in the store: its notice's "Atualizar" restarts into it (no room, no call).
class UpdateReady : public ProgramJoins {
 protected:
  struct Port final : UpdaterPort {
    bool restarted = false;
    UpdateState snapshot() const override { return update::Ready{"9.9.9"}; }
    boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return update::Ready{"9.9.9"}; }
    std::optional<std::string> apply() override { return std::nullopt; }
    void mark_restart(bool) override { restarted = true; }
  };
  std::shared_ptr<Port> port = std::make_shared<Port>();
  void SetUp() override {
    options.make_updater = [p = port] { return p; };
    ProgramFixture::SetUp();
  }
};

TEST_F(UpdateReady, TheNoticesButtonSoundsOnHoverAndRestartsIntoTheUpdate) {
  int quits = 0;
  app.on_quit([&](gui::App&) { ++quits; });
  atualizar::apply_update_state(app, update::Ready{"9.9.9"}, true);
  advance(400ms);
  const store::Notice* notice = nullptr;
  for (const auto& n : store().notices.queue())
    if (n.update_ready) notice = &n;
  ASSERT_TRUE(notice);
  const std::string button = "toast-act-" + std::to_string(notice->id);
  // Its lime button is a primary one: the pointer over it asks the store for hover sound 0.
  std::vector<uint8_t> asked;
  store::sfx_requests() = [&](uint8_t kind) { asked.push_back(kind); };
  win().move_to(button);
  advance(50ms);
  store::sfx_requests() = {};
  EXPECT_NE(std::find(asked.begin(), asked.end(), 0), asked.end()) << "no hover sound";
  win().click(button);
  advance(100ms);
  EXPECT_TRUE(port->restarted);
  EXPECT_EQ(quits, 1);
}

// The Help menu's "Check for Updates…" with the updater failing: the notice says so and is an
// error notice (its red border), not news.
class UpdateCheckFails : public ProgramJoins {
 protected:
  struct Port final : UpdaterPort {
    UpdateState snapshot() const override { return update::Idle{}; }
    boost::asio::awaitable<UpdateState> check(Runtime&) override { co_return update::Failed{"rede caiu"}; }
    std::optional<std::string> apply() override { return std::nullopt; }
    void mark_restart(bool) override {}
  };
  void SetUp() override {
    options.make_updater = [] { return std::make_shared<Port>(); };
    ProgramFixture::SetUp();
  }
};

TEST_F(UpdateCheckFails, TheMenusCheckShowsAnErrorNotice) {
  const gui::MenuItem* item = menu_item("Procurar atualizações…");
  ASSERT_TRUE(item);
  ASSERT_TRUE(gui::activate_menu_item(app, *item));
  const store::Notice* notice = nullptr;
  for (int i = 0; i < 50 && !notice; ++i) {
    advance(20ms);
    for (const auto& n : store().notices.queue())
      if (n.body == "Não deu para procurar agora. Tentamos de novo mais tarde.") notice = &n;
  }
  ASSERT_TRUE(notice) << "no notice of the failed check";
  EXPECT_TRUE(notice->error);
  EXPECT_TRUE(shows("toast-" + std::to_string(notice->id)));
}

// A member row greys its presence only once the connection has been down past the store's 2 s
// offline mark: a drop the link mends at once leaves the dots alone.
TEST_F(ProgramJoins, MemberPresenceGoesGreyOnlyAfterTwoSecondsOffline) {
  update([](Store& s) { s.enter_community("c-0000000001"); });
  advance(1200ms);
  const std::string row = "m-" + store().my_id();
  ASSERT_TRUE(wait_until([&] { return shows(row); })) << "no member row";
  ASSERT_EQ(presence_dots(row, 34), 1u);
  auto offline = [&] { return store().gateway_state != GatewayState::ready; };

  // A brief drop: the link comes back well inside the 2 s.
  server->drop_gateway();
  ASSERT_TRUE(wait_until(offline));
  advance(1500ms);
  EXPECT_EQ(presence_dots(row, 34), 1u) << "greyed on a brief drop";
  ASSERT_TRUE(wait_until([&] {
    advance(100ms);
    return !offline();
  }));
  advance(1500ms);
  EXPECT_EQ(presence_dots(row, 34), 1u);

  // A longer one: every handshake refused, so the store stays offline past the mark.
  server->set_switches({.reject_handshakes = 1000});
  server->drop_gateway();
  ASSERT_TRUE(wait_until(offline));
  advance(1800ms);
  EXPECT_EQ(presence_dots(row, 34), 1u) << "greyed before the 2 s";
  advance(500ms);
  EXPECT_EQ(presence_dots(row, 34), 0u) << "still shown past the 2 s";
  ASSERT_TRUE(shows(row));

  // Back online: the dot returns.
  server->set_switches({});
  ASSERT_TRUE(wait_until([&] {
    advance(200ms);
    return !offline();
  }, 30s));
  advance(300ms);
  EXPECT_EQ(presence_dots(row, 34), 1u);
}

// The camera control dims to 60 % from the click until the camera is on, then comes back whole.
TEST_F(ProgramJoins, TheCameraButtonDimsWhileTheCameraStarts) {
  join_room();
  update([](Store& s) {
    if (s.account.account) s.account.account->mode = "completo";  // camera offered in any room
  });
  advance(100ms);
  ASSERT_EQ(painted_opacity("vr-cam"), 1.f);
  win().click("vr-cam");
  // The start's answer waits for the next pump: this frame is drawn while it is pending.
  win().draw();
  ASSERT_TRUE(store().video_start_pending);
  ASSERT_TRUE(painted_opacity("vr-cam"));
  EXPECT_NEAR(*painted_opacity("vr-cam"), 0.6f, 1e-4);
  ASSERT_TRUE(wait_until([&] {
    advance(50ms);
    return !store().video_start_pending;
  }));
  EXPECT_TRUE(store().voice_session->video);
  EXPECT_EQ(painted_opacity("vr-cam"), 1.f);
  // A screen share starting is not the camera: its button stays as it is.
  // Not pumped, like the click above: the start's answer would land in the pump.
  core.update(app, [](Core& k, gui::Context<Core>& cx) {
    k.store->start_screen_share("", false);
    cx.notify();
  });
  win().draw();
  ASSERT_TRUE(store().video_start_pending);
  EXPECT_EQ(painted_opacity("vr-cam"), 1.f);
  EXPECT_TRUE(wait_until([&] {
    advance(50ms);
    return !store().video_start_pending;
  }));
}

}  // namespace
}  // namespace zuna
