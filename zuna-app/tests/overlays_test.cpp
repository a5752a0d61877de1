// The overlay layer over the demo store: which overlay a state shows, what its controls send
// and change, by element id, in both languages.
#include <gtest/gtest.h>

#include <thread>

#include <fstream>

#include "gui/src/url_capture.hpp"
#include "tools/fake-media/src/fake_media.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
namespace {

struct Overlays : testing_support::DemoView {
  // The program's views are installed once a run, on the first use of the routes: a test that
  // replaces one puts back what the run had (emptied, the tests after it drew blank modals).
  Overlays() : DemoView({.utc_and_sounds = true}) {
    (void)shell::routes();
    hooks = overlay_hooks();
    kinds = modals::kind_table();
  }
  OverlayHooks hooks;
  std::remove_reference_t<decltype(modals::kind_table())> kinds;
  void TearDown() override {
    overlay_hooks() = hooks;
    modals::kind_table() = kinds;
    voice::voice_ui_state() = {};
    apps::apps_view_state() = {};
    soltar::drop_state() = {};
    DemoView::TearDown();
  }
  demo::Demo& make(bool english = false) {
    DemoView::make(english);
    sounds.clear();
    return *d;
  }
  template <class F>
  void with(F f) {
    d->shell.update(d->app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
    d->pump();
  }
  void open(Modal m) {
    with([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), w().window(), cx); });
  }
  size_t sent_containing(std::string_view needle) {
    size_t n = 0;
    for (const auto& s : d->sent()) n += s.find(needle) != std::string::npos;
    return n;
  }
};

// --- the modal layer ---

TEST(ModalFrame, WidthsAndCloseButtons) {
  demo::Demo dm;
  const Store& st = dm.store();
  struct Case {
    Modal m;
    float viewport;
    float width;
    bool close;
  } cases[] = {
      {Modal::JoinOrCreate{false}, 1200, 980, true}, {Modal::JoinOrCreate{false}, 1000, 936, true},
      {Modal::JoinOrCreate{false}, 560, 520, true},  {Modal::JoinOrCreate{true}, 1200, 520, true},
      {Modal::Settings{0}, 1200, 760, true},         {Modal::Profile{"u-x"}, 1200, 380, false},
      {Modal::Project{"p"}, 1200, 760, false},        {Modal::Pets{"u"}, 1200, 560, false},
      {Modal::PetRescue{}, 1200, 440, true},          {Modal::Ads{}, 1200, 860, true},
      {Modal::Wall{"w"}, 1200, 640, true},
  };
  for (const auto& c : cases) {
    const auto spec = modals::frame_spec(c.m, st, c.viewport);
    EXPECT_EQ(spec.width, c.width) << spec.id << " " << c.viewport;
    EXPECT_EQ(spec.close, c.close) << spec.id;
  }
}

TEST(ModalFrame, ProfileWidthRules) {
  demo::Demo dm;
  auto summary = [&](std::string user, bool priv, bool creations) {
    dm.update([&](Store& s) {
      ranking::Profile p;
      p.privado = priv;
      if (creations) p.criacoes.emplace_back();
      auto& slot = s.ranking_state.profiles[user];
      slot.state.load = ranking::Load::Loaded;
      slot.state.data = p;
    });
  };
  summary("u-demo", true, false);  // mine, even private and empty
  EXPECT_TRUE(modals::profile_is_wide(dm.store(), "u-demo"));
  summary("u-open", false, true);
  EXPECT_TRUE(modals::profile_is_wide(dm.store(), "u-open"));
  summary("u-private", true, true);  // falls through to the card
  EXPECT_FALSE(modals::profile_is_wide(dm.store(), "u-private"));
  // Then the profile card: a highlight that is not missing, or a community card shown.
  struct Card {
    const char* name;
    std::function<void(store::ProfileCard&)> set;
    bool wide;
  };
  const Card cards[] = {
      {"a highlight", [](store::ProfileCard& c) { c.highlight = store::HighlightCard{}; }, true},
      {"a missing highlight", [](store::ProfileCard& c) { c.highlight = store::HighlightCard{}, c.highlight->missing = true; }, false},
      {"a hidden card", [](store::ProfileCard& c) { c.hidden = true, c.highlight = store::HighlightCard{}; }, false},
      {"a limited card", [](store::ProfileCard& c) { c.limited = true, c.highlight = store::HighlightCard{}; }, false},
      {"a shown community", [](store::ProfileCard& c) { c.communities.emplace_back(); }, true},
      {"communities switched off", [](store::ProfileCard& c) { c.communities.emplace_back(), c.communities_off = true; }, false},
      {"only hidden communities", [](store::ProfileCard& c) { c.communities.emplace_back().hidden = true; }, false},
      {"nothing", [](store::ProfileCard&) {}, false},
  };
  for (const auto& c : cards) {
    dm.update([&](Store& s) {
      store::ProfileCard card;
      c.set(card);
      s.profile_cards["u-private"] = card;
    });
    EXPECT_EQ(modals::profile_is_wide(dm.store(), "u-private"), c.wide) << c.name;
  }
  EXPECT_FALSE(modals::profile_is_wide(dm.store(), "u-nobody"));
}

TEST_F(Overlays, ModalFrameRoutesThroughTheKindTableAndClosesOnTheScrimOnly) {
  make();
  float budget = 0;
  modals::kind_table()[size_t(ModalKind::creator)] = [&](Shell&, const Modal&, gui::Window&, gui::Context<Shell>&, float h) {
    budget = h;
    return gui::AnyElement(gui::div().id("creator-body").h(gui::px(200)).w_full());
  };
  open(Modal::Creator{});
  d->advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(shows("modal"));
  EXPECT_TRUE(shows("creator-body"));
  EXPECT_TRUE(shows("modal-close"));
  EXPECT_FLOAT_EQ(budget, 0.86f * 900);
  EXPECT_FLOAT_EQ(w().bounds_of("modal").size.width, 640);
  // A kind nobody filled draws its frame empty.
  open(Modal::PetRescue{});
  d->advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(shows("modal"));
  EXPECT_FLOAT_EQ(w().bounds_of("modal").size.width, 440);
  click("modal");
  EXPECT_TRUE(sh().modal);
  w().click(gui::Point{5, 5});
  d->pump();
  EXPECT_FALSE(sh().modal);
  EXPECT_EQ(sounds.back(), 16);
  EXPECT_FALSE(shows("scrim"));
}

TEST_F(Overlays, TheCloseButtonClosesAndTheProfileHasNone) {
  make(true);
  open(Modal::Settings{2});
  d->advance(std::chrono::milliseconds(400));
  click("modal-close");
  EXPECT_FALSE(sh().modal);
  open(Modal::Profile{"u-x"});
  d->advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(shows("modal"));
  EXPECT_FALSE(shows("modal-close"));
}

TEST_F(Overlays, EscapeInTheSwitcherClosesOneLayer) {
  make();
  open(Modal::Settings{0});
  with([&](Shell& s, gui::Context<Shell>& cx) { s.toggle_switcher(w().window(), cx); });
  d->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows("switcher"));
  w().press("escape");
  d->pump();
  EXPECT_FALSE(sh().switcher_open);
  EXPECT_TRUE(sh().modal);  // the modal under it stays
  EXPECT_EQ(sounds.back(), 16);
}

// --- the shared-input listeners ---

TEST_F(Overlays, InviteCodeInputKeepsACodeAsWrittenAndJoinsFromFour) {
  make();
  open(Modal::JoinOrCreate{true});
  w().draw();
  EXPECT_EQ(sh().invite_code_input.read(d->app).placeholder(), "ABC123");
  auto type = [&](std::string t) {
    sh().invite_code_input.update(d->app, [&](gui::TextInput& i, gui::Context<gui::TextInput>& cx) {
      i.set_text(t, cx);
      cx.emit(gui::TextInputChange{});
    });
    d->pump();
    return sh().invite_code_input.read(d->app).text();
  };
  // Codes are mixed case: an upper-cased one is another code, refused by the server.
  struct Case {
    std::string typed, kept;
  } cases[] = {
      {"abcd-12 ef 34 gh", "abcd-12 ef 34 gh"},
      {"https://tavro.app/c/xyz789", "xyz789"},  // a pasted link keeps only its code
      {"tavrozuna://c/TrilhasSP", "TrilhasSP"},
      {std::string(40, 'q'), std::string(32, 'q')},
      {"çãoÉ", "çãoÉ"},
  };
  for (const auto& c : cases) EXPECT_EQ(type(c.typed), c.kept) << c.typed;

  d->update([](Store& s) { s.frames.join_failed = true; });
  type("ABCD");  // already normal: the failure look goes all the same
  EXPECT_FALSE(d->store().frames.join_failed);

  const size_t joins = d->sent_of("community:join");
  type("  ab  ");
  sh().invite_code_input.update(d->app, [](gui::TextInput&, gui::Context<gui::TextInput>& cx) { cx.emit(gui::TextInputEnter{}); });
  d->pump();
  EXPECT_EQ(d->sent_of("community:join"), joins);
  type("  wxYz  ");
  sh().invite_code_input.update(d->app, [](gui::TextInput&, gui::Context<gui::TextInput>& cx) { cx.emit(gui::TextInputEnter{}); });
  d->pump();
  EXPECT_EQ(sent_containing(R"("invite":"wxYz")"), 1u);
}

// Typed key by key into the join tab's field, as a user does: the code goes out as written.
TEST_F(Overlays, ATypedMixedCaseCodeIsSentAsTyped) {
  make();
  open(Modal::JoinOrCreate{true});
  d->advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(sh().invite_code_input.read(d->app).focus_handle().is_focused(w().window()));
  w().type("TrilhasSP");
  d->pump();
  EXPECT_EQ(sh().invite_code_input.read(d->app).text(), "TrilhasSP");
  w().press("enter");
  d->pump();
  EXPECT_EQ(sent_containing(R"("invite":"TrilhasSP")"), 1u);
  EXPECT_EQ(sent_containing("TRILHASSP"), 0u);
}

TEST_F(Overlays, ManageListenersSendOnlyChanges) {
  make();
  const store::Community c = d->store().communities.back();
  open(Modal::ManageCommunity{c.id});
  auto commit = [&](const Input& in, std::string t) {
    in.update(d->app, [&](gui::TextInput& i, gui::Context<gui::TextInput>& cx) {
      i.set_text(t, cx);
      cx.emit(gui::TextInputBlur{});
    });
    d->pump();
  };
  w().draw();
  const size_t before = d->sent_of("community:update");
  commit(sh().name_input, c.name);  // unchanged
  commit(sh().name_input, "  ");
  EXPECT_EQ(d->sent_of("community:update"), before);
  sounds.clear();
  commit(sh().name_input, "Nome novo");
  EXPECT_EQ(d->sent_of("community:update"), before + 1);
  EXPECT_EQ(sounds, std::vector<uint8_t>{18});
  commit(sh().community_about_input, "");
  if (!c.tagline.empty()) {
    EXPECT_EQ(d->sent_of("community:update"), before + 2);
    EXPECT_NE(d->sent().back().find(R"("tagline":"")"), std::string::npos) << d->sent().back();
  }
}

// --- the dialog slot ---

TEST_F(Overlays, OneDialogAtATimeByPriorityAndTheLowerComesBack) {
  make(true);
  overlay_hooks().notice_dialog = [](Shell&, gui::Window&, gui::Context<Shell>&) {
    return gui::AnyElement(gui::div().id("notice-dialog").absolute().inset(gui::px(0)));
  };
  overlay_hooks().report_dialog = [](Shell&, gui::Window&, gui::Context<Shell>&) {
    return gui::AnyElement(gui::div().id("report-dialog").absolute().inset(gui::px(0)));
  };
  d->update([](Store& s) {
    s.frames.mod_notices.push_back(boost::json::object{{"id", "n1"}});
    s.account.report = account::PendingReport{};
    s.invite_preview = InvitePreview{"ABC123", std::nullopt};
  });
  EXPECT_TRUE(shows("notice-dialog"));
  EXPECT_FALSE(shows("report-dialog"));
  EXPECT_FALSE(shows("invite-dialog"));
  EXPECT_TRUE(overlay_covered());
  d->update([](Store& s) { s.frames.mod_notices.clear(); });
  EXPECT_TRUE(shows("report-dialog"));
  d->update([](Store& s) { s.account.report.reset(); });
  d->advance(std::chrono::milliseconds(400));
  EXPECT_TRUE(shows("invite-dialog"));
  EXPECT_TRUE(d->shows_text("Join this community?"));
  d->update([](Store& s) { s.invite_preview.reset(); });
  w().draw();
  EXPECT_FALSE(overlay_covered());
}

TEST_F(Overlays, InviteDialogJoinsAtTheBackendOrLeavesQuietly) {
  for (bool english : {false, true}) {
    make(english);
    d->update([](Store& s) { s.invite_preview = InvitePreview{"XYZ789", std::string("Clube do Livro")}; });
    d->advance(std::chrono::milliseconds(400));
    EXPECT_TRUE(d->shows_text(english ? "Join Clube do Livro?" : "Entrar em Clube do Livro?"));
    EXPECT_TRUE(d->shows_text(english ? "Not now" : "Agora não"));
    w().click(gui::Point{5, 5});  // the dimmed area does not close it
    d->pump();
    EXPECT_TRUE(d->store().invite_preview);
    click("inv-yes");
    EXPECT_EQ(sent_containing(R"("t":"community:join","invite":"XYZ789")"), 1u);
    EXPECT_FALSE(shows("invite-dialog"));
    for (const char* way : {"inv-no", "invite-dialog-x"}) {
      d->update([](Store& s) { s.invite_preview = InvitePreview{"Q1W2E3", std::nullopt}; });
      d->advance(std::chrono::milliseconds(400));
      EXPECT_TRUE(d->shows_text(english ? "Join this community?" : "Entrar nesta comunidade?"));
      click(way);
      EXPECT_FALSE(d->store().invite_preview) << way;
      EXPECT_EQ(sent_containing("Q1W2E3"), 0u) << way;
    }
    d.reset();
  }
}

TEST_F(Overlays, VerifyPromptTextsDismissalAndOneStart) {
  make(true);
  d->update([](Store& s) {
    s.account.account = records::Account{};
    s.account.account->verify.state = "requested";
    s.account.account->verify.grace_until = int64_t(1'766'200'000'000);
    s.account.verify_prompt_requested = true;
    s.account.verification_state = "expired";
  });
  d->advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(shows("verify-dialog"));
  EXPECT_TRUE(d->shows_text("Confirm your age"));
  EXPECT_TRUE(d->shows_text("Couldn't verify. Try again."));
  EXPECT_TRUE(shows("vd-deadline"));
  d->update([](Store& s) { s.account.account->verify.overdue = true; });
  EXPECT_FALSE(shows("vd-deadline"));
  EXPECT_TRUE(d->shows_text("The verification deadline passed."));
  // While a start is in flight the button is inert: a second click starts nothing.
  d->update([](Store& s) {
    s.account.verification_starting = true;
    s.account.verification_state = "opened";
  });
  click("vd-now");
  EXPECT_TRUE(d->store().account.verification_starting);
  EXPECT_EQ(d->store().account.verification_state, "opened");
  EXPECT_TRUE(d->shows_text("Finish in the browser."));
  w().click(gui::Point{5, 5});  // the scrim dismisses this one
  d->pump();
  EXPECT_FALSE(d->store().account.verify_prompt_requested);
  EXPECT_FALSE(d->store().account.verification_state);
  EXPECT_FALSE(shows("verify-dialog"));
}

// "Verify now" keeps the status followed every 8 s until it ends: the dialog then says the age
// is verified and the session is refreshed; closing it stops following.
TEST_F(Overlays, VerifyNowFollowsTheStatusUntilItEnds) {
  make(true);
  d->update([](Store& s) {
    s.account.account = records::Account{};
    s.account.account->verify.state = "requested";
    s.account.verify_prompt_requested = true;
  });
  d->advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(shows("verify-dialog"));
  click("vd-now");
  // The demo's backend refuses the start; its answer comes from the pool, so wait for it before
  // playing the server's replies (a late refusal would land among them).
  for (int i = 0; i < 1000 && d->store().account.verification_starting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d->pump();
  }
  ASSERT_FALSE(d->store().account.verification_starting) << "the start request was never answered";
  EXPECT_TRUE(d->store().account.verification_watch);
  auto reply = [&](account::ApiRequestKind kind, std::optional<account::Reply> r) {
    d->update([&](Store& s) {
      s.handle_event(StoreEvent::Account{account::AccountEvent{
          account::ev::ApiReply{s.account.account_generation, std::move(r), kind}}});
    });
  };
  using K = account::ApiKind;
  reply({K::VerificationStart, {}},
        account::Reply{200, boost::json::object{{"verificacao_id", "v1"}}});  // no page: nothing opens
  EXPECT_EQ(d->store().account.verification_state, "opened");
  EXPECT_TRUE(d->store().account.verification_poll_scheduled) << "the next check is due in 8 s";
  reply({K::VerificationStatus, {}}, account::Reply{200, boost::json::object{{"estado", "pendente"}}});
  EXPECT_TRUE(d->store().account.verification_poll_scheduled);
  const bool refreshing_before = d->store().account.refresh_in_flight;
  // Not pumped: the demo refuses the refresh this starts, and that answer signs the account out.
  d->core.update(d->app, [&](Core& k, gui::Context<Core>& cx) {
    k.store->handle_event(StoreEvent::Account{account::AccountEvent{account::ev::ApiReply{
        k.store->account.account_generation,
        account::Reply{200, boost::json::object{{"estado", "aprovada"}}},
        {K::VerificationStatus, {}}}}});
    cx.notify();
  });
  EXPECT_EQ(d->store().account.verification_state, "done");
  EXPECT_TRUE(d->shows_text("Age verified."));
  EXPECT_TRUE(d->store().account.refresh_in_flight || refreshing_before) << "the session is refreshed";
  d->pump();
  // Closing the dialog stops following (the demo's refused refresh may have closed it already).
  if (shows("verify-dialog")) {
    w().click(gui::Point{5, 5});
    d->pump();
  }
  EXPECT_FALSE(d->store().account.verification_watch);
}

// --- picture in picture ---

TEST_F(Overlays, PipDropsStaleChoicesAndHidesOnTheRoomPage) {
  make();
  std::string room, community;
  for (const auto& c : d->store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels)
        if (ch.voice && room.empty()) {
          room = ch.id;
          community = c.id;
        }
  voice::voice_ui_state().pip_user = "u-ana";
  EXPECT_FALSE(shows("pip"));  // in no room: the choice goes
  EXPECT_FALSE(voice::voice_ui_state().pip_user);
  d->update([&](Store& s) {
    s.voice_session = store::VoiceSession{.channel = room};
    s.frames.voice[room]["u-ana"] = records::VoiceFlags{};
  });
  voice::voice_ui_state().pip_user = "u-ana";
  EXPECT_FALSE(shows("pip"));  // not sharing
  EXPECT_FALSE(voice::voice_ui_state().pip_user);
  d->update([&](Store& s) {
    s.frames.voice[room]["u-ana"].screen = true;
    s.place = place::Channel{community, room};
  });
  voice::voice_ui_state().pip_user = "u-ana";
  EXPECT_FALSE(shows("pip"));  // the room is open: hidden, kept
  EXPECT_TRUE(voice::voice_ui_state().pip_user);
  d->update([](Store& s) { s.place = place::Home{}; });
  d->advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(shows("pip"));
  EXPECT_TRUE(d->shows_text("AO VIVO"));
  // The shared screen's frame fills the window once it arrives (a spinner until then).
  ASSERT_TRUE(fake::show_remote_frame(d->store().engine().shared()->video, "u-ana", video::VideoSource::screen, 64, 36,
                                      0xff0000, 1));
  d->advance(std::chrono::milliseconds(100));
  const gui::Rgba inside = w().pixel(w().bounds_of("pip").center());
  EXPECT_GT(inside.r, 200);
  EXPECT_LT(inside.g, 60);
  sounds.clear();
  click("pip-close");
  EXPECT_FALSE(voice::voice_ui_state().pip_user);
  EXPECT_EQ(sounds, std::vector<uint8_t>{16});
  EXPECT_TRUE(std::holds_alternative<place::Home>(d->store().place));
  voice::voice_ui_state().pip_user = "u-ana";
  click("pip");
  EXPECT_FALSE(voice::voice_ui_state().pip_user);
  EXPECT_EQ(d->store().place, Place(place::Channel{community, room}));
}

// --- report-app dialog ---

TEST_F(Overlays, ReportAppSendsTheReasonOfThisAppOnly) {
  make(true);
  apps::apps_view_state().report_target = std::pair<std::string, std::string>{"app-1", "Quiz"};
  ASSERT_TRUE(shows("rr-card"));
  EXPECT_TRUE(d->shows_text("Quiz · What is the problem?"));
  click("rr-send");  // no reason: nothing
  EXPECT_TRUE(apps::apps_view_state().report_target);
  click("rr-golpe");
  auto details = apps::form_inputs(d->app).report_details;
  details.update(d->app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text("  links falsos  ", cx); });
  click("rr-send");
  EXPECT_FALSE(apps::apps_view_state().report_target);
  ASSERT_EQ(d->sent_of("report"), 1u);
  EXPECT_NE(d->sent().back().find(R"("target":{"kind":"app","id":"app-1"},"reason":"golpe","details":"links falsos")"),
            std::string::npos)
      << d->sent().back();
  EXPECT_EQ(details.read(d->app).text(), "");

  // Another app starts with no reason; cancelling clears what was typed.
  apps::apps_view_state().report_target = std::pair<std::string, std::string>{"app-2", "Forca"};
  w().draw();
  EXPECT_FALSE(apps::apps_view_state().report_reason);
  click("rr-outro");
  details.update(d->app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text("x", cx); });
  sounds.clear();
  click("rr-cancel");
  EXPECT_EQ(sounds, std::vector<uint8_t>{16});
  EXPECT_FALSE(apps::apps_view_state().report_reason);
  EXPECT_EQ(details.read(d->app).text(), "");
  apps::apps_view_state().report_target = std::pair<std::string, std::string>{"app-2", "Forca"};
  click("rr-outro");
  click("rr-send");
  EXPECT_NE(d->sent().back().find(R"("reason":"outro"})"), std::string::npos) << d->sent().back();
}

// --- incoming call ---

TEST_F(Overlays, CallCardPerKind) {
  make(true);
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room"}; });
  d->advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(shows("incoming"));
  EXPECT_TRUE(shows("call-decline"));
  EXPECT_TRUE(shows("call-accept"));
  EXPECT_FALSE(shows("call-accept-video"));
  EXPECT_TRUE(d->shows_text("is calling you"));
  d->update([](Store& s) { s.call->video = true; });
  EXPECT_TRUE(shows("call-accept-video"));
  EXPECT_TRUE(d->shows_text("wants to video call"));
  EXPECT_LT(w().bounds_of("call-decline").origin.x, w().bounds_of("call-accept-video").origin.x);
  EXPECT_LT(w().bounds_of("call-accept-video").origin.x, w().bounds_of("call-accept").origin.x);
  // The room's voice media has failed: answered, no camera.
  audio::set_audio_error(*d->store().engine().shared(), "busy");
  click("call-accept-video");
  EXPECT_TRUE(d->store().call && d->store().call->answered);
  ASSERT_TRUE(d->store().voice_session);
  EXPECT_FALSE(d->store().video_start_pending);
  EXPECT_FALSE(d->store().voice_session->video);
  EXPECT_FALSE(shows("incoming"));
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .outgoing = true}; });
  EXPECT_FALSE(shows("incoming"));
  // Media well: answering with video starts the camera in the call's room at once; the plain
  // answer does not.
  audio::set_audio_error(*d->store().engine().shared(), std::nullopt);
  d->update([](Store& s) {
    s.leave_voice(true);
    s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room", .video = true};
  });
  click("call-accept");
  ASSERT_TRUE(d->store().voice_session);
  EXPECT_FALSE(d->store().video_start_pending);
  EXPECT_FALSE(d->store().voice_session->video);
  d->update([](Store& s) {
    s.leave_voice(true);
    s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room", .video = true};
  });
  // Read at once after the answer: the scripted camera's start may end either way later.
  bool camera_asked = false;
  d->update([&](Store& s) {
    answer_with_video(s);
    camera_asked = s.video_start_pending && s.voice_session && s.voice_session->channel == "dm-room";
  });
  EXPECT_TRUE(camera_asked);
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana"}; });
  click("call-decline");
  EXPECT_FALSE(shows("incoming"));
}

// --- toasts ---

// The window's pixels against the same instant rendered and rasterised afresh (every view
// rendered, the whole image painted).
QImage fresh_frame(gui::TestWindow& tw) {
  gui::Window& win = tw.window();
  win.set_view_caching(false);
  win.set_damage_tracking(false);
  tw.draw();
  QImage img = tw.image().copy();
  win.set_damage_tracking(true);
  win.set_view_caching(true);
  return img;
}

// A ringing card repaints only its pulsing ring, and only when the ring's look changes: its side
// grows by a pixel on each edge at a time and its fade goes with it, so a 2 s pulse is a handful
// of frames (the eased start passes several sides within the 80 ms floor), none a render of the
// window or of the card's view, each damaging the ring's box and leaving what a fresh render
// draws.
TEST_F(Overlays, RingingCardRepaintsOnlyItsRing) {
  make(true);
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room"}; });
  d->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows("in-pulse"));
  auto& win = w().window();
  for (int i = 0; i < 10; ++i) d->advance(std::chrono::milliseconds(50));  // other entrances settle
  const gui::Bounds ring = w().bounds_of("in-pulse");
  const float scale = win.scale_factor();
  const int64_t ring_area = int64_t(ring.size.width * scale + 4) * int64_t(ring.size.height * scale + 4);
  const uint64_t renders = win.frame_count(), paints = win.paint_frame_count();
  const uint64_t card_renders = sh().regions->call_card.peek().renders();
  for (int i = 0; i < 100; ++i) {  // one pulse
    d->app.advance_clock(std::chrono::milliseconds(20));
    d->pump();
    const uint64_t before = win.paint_frame_count();
    w().window().draw_if_needed();
    if (win.paint_frame_count() == before) continue;
    int64_t area = 0;
    for (const QRect& r : win.last_damage()) area += int64_t(r.width()) * r.height();
    EXPECT_GT(area, 0) << "a frame that changed no pixel, at tick " << i;
    EXPECT_LE(area, ring_area) << "tick " << i;
  }
  // The shell's once-a-second render is not the ring's, and renders no card.
  EXPECT_LE(win.frame_count() - renders, 2u) << "the ringing renders the window";
  EXPECT_EQ(sh().regions->call_card.peek().renders(), card_renders) << "the ringing renders the card";
  const uint64_t painted = win.paint_frame_count() - paints;
  EXPECT_GE(painted, 6u) << "the ring moves";
  EXPECT_LE(painted, 10u) << "at 80 ms a pulse was 25 frames";

  // Each of its frames draws what a fresh render of that instant draws.
  for (int i = 0; i < 100; ++i) {
    d->app.advance_clock(std::chrono::milliseconds(20));
    d->pump();
    if (!win.draw_if_needed()) continue;
    const QImage drawn = w().image().copy();
    ASSERT_TRUE(drawn == fresh_frame(w())) << "tick " << i;
  }

  // The call ends: once the card is gone nothing moves, and the window draws no frame.
  d->update([](Store& s) { s.call.reset(); });
  for (int i = 0; i < 20; ++i) d->advance(std::chrono::milliseconds(50));
  ASSERT_FALSE(shows("in-pulse"));
  const uint64_t after_renders = win.frame_count(), after_paints = win.paint_frame_count();
  for (int i = 0; i < 50; ++i) {
    d->app.advance_clock(std::chrono::milliseconds(20));
    d->pump();
    win.draw_if_needed();
  }
  EXPECT_EQ(win.paint_frame_count(), after_paints);
  EXPECT_LE(win.frame_count() - after_renders, 1u);  // the shell's once-a-second clock at most
}

// The call card's and the toast's 240 ms entrances are paint-only motions: their steps repaint
// the card (the call card's ring with it) without rendering the window, each step draws what a
// fresh render of that instant draws, and they end once the rest of their way is under a level
// of opacity, on the card at rest.
TEST_F(Overlays, EntrancesEndWhereTheirMotionDoes) {
  make(true);
  auto& win = w().window();
  struct Case {
    const char* name;
    std::function<std::string(Store&)> start;
  } cases[] = {
      {"call card", [](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room"}; return std::string("in-card"); }},
      {"toast", [](Store& s) { return "toast-" + std::to_string(s.push_toast("Nova versão", "Baixe aqui")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int pass = 0; pass < 2; ++pass) {  // counting frames, then comparing each with a fresh one
      const bool compare = pass == 1;
      for (int i = 0; i < 30; ++i) d->advance(std::chrono::milliseconds(50));  // earlier entrances settle
      std::string id;
      d->update([&](Store& s) { id = c.start(s); });
      const uint64_t renders = win.frame_count(), paints = win.paint_frame_count();
      gui::Bounds place{};
      for (int i = 0; i < 25; ++i) {  // 400 ms at the display's rate
        d->app.advance_clock(std::chrono::milliseconds(16));
        d->pump();
        const bool drew = win.draw_if_needed();
        if (i == 0) place = w().bounds_of(id);
        EXPECT_EQ(w().bounds_of(id), place) << "laid out at its place throughout, frame " << i;
        if (compare && drew) {
          // The card with its shadow (64 px of blur, 24 down): a whole repaint differs from the
          // kept one by a level here and there elsewhere in the window.
          const float sc = win.scale_factor();
          const QRect area = QRect(int(place.origin.x * sc), int(place.origin.y * sc), int(place.size.width * sc),
                                   int(place.size.height * sc))
                                 .adjusted(-int(72 * sc), -int(72 * sc), int(72 * sc), int(96 * sc))
                                 .intersected(w().image().rect());
          // The step that finds the motion over draws the end in its layer and asks for the
          // render that draws it without: what this instant shows is after that render.
          for (int k = 0; k < 2 && win.needs_frame() && win.draw_if_needed(); ++k) {
          }
          const QImage drawn = w().image().copy(area);
          ASSERT_TRUE(drawn == fresh_frame(w()).copy(area)) << "frame " << i;
        }
      }
      if (!compare) {
        EXPECT_LE(win.frame_count() - renders, 3u) << "its start, its end and the shell's clock";
        const uint64_t steps = win.paint_frame_count() - paints;
        EXPECT_GE(steps, 5u) << "the entrance moves";
        EXPECT_LE(steps, 12u) << "a whole 240 ms at 16 ms is 16 frames";
      }
      // Its last frame is the card at rest: the place and the pixels of a second later.
      const gui::Bounds end = w().bounds_of(id);
      const gui::Rgba mid = w().pixel(end.center());
      for (int i = 0; i < 20; ++i) d->advance(std::chrono::milliseconds(50));
      EXPECT_EQ(w().bounds_of(id), end);
      const gui::Rgba later = w().pixel(end.center());
      EXPECT_TRUE(mid == later);
      d->update([](Store& s) {
        s.call.reset();
        while (!s.notices.queue().empty()) s.dismiss_notice(s.notices.queue().front().id);
      });
    }
  }
}

// A notice arriving while a call rings lies below the card: the decline button under the
// pointer is the card's, not the toast's close button.
TEST_F(Overlays, AToastDuringARingingCallLeavesTheCardUncovered) {
  make(true);
  d->update([](Store& s) { s.call = store::CallRecord{.peer = "u-ana", .room = "dm-room"}; });
  std::string toast;
  d->update([&](Store& s) { toast = "toast-" + std::to_string(s.push_toast("Marcos quer ser seu amigo", "Aceite")); });
  for (int i = 0; i < 10; ++i) d->advance(std::chrono::milliseconds(50));
  ASSERT_TRUE(shows("in-card"));
  ASSERT_TRUE(shows(toast));
  const gui::Bounds card = w().bounds_of("in-card");
  EXPECT_GE(w().bounds_of(toast).origin.y, card.origin.y + card.size.height);
  w().click(w().bounds_of("call-decline").center());
  d->pump();
  w().draw();
  EXPECT_FALSE(d->store().call) << "the decline button took the click";
  // With the card gone the next toast takes its usual place.
  d->update([](Store& s) { while (!s.notices.queue().empty()) s.dismiss_notice(s.notices.queue().front().id); });
  d->update([&](Store& s) { toast = "toast-" + std::to_string(s.push_toast("Salvo", "")); });
  for (int i = 0; i < 10; ++i) d->advance(std::chrono::milliseconds(50));
  EXPECT_LT(w().bounds_of(toast).origin.y, card.origin.y + card.size.height);
}

TEST_F(Overlays, ToastLabelsTable) {
  auto notice = [](auto f) {
    store::Notice n;
    f(n);
    return n;
  };
  struct Case {
    store::Notice n;
    std::optional<std::string> pt, en;
    bool lime;
  } cases[] = {
      {notice([](auto& n) { n.update_ready = true; n.link = "https://x"; }), "Atualizar", "Update", true},
      {notice([](auto& n) { n.app_channel = "r"; n.channel = "r"; }), "Entrar no app", "Join app", true},
      {notice([](auto& n) { n.channel = "r"; n.action = store::NoticeAction{"chat", "dm:u"}; }), "Entrar", "Join", true},
      {notice([](auto& n) { n.link = "https://x"; }), "Baixar", "Download", false},
      {notice([](auto& n) { n.action = store::NoticeAction{"chat", "dm:u"}; }), "Abrir", "Open", false},
      {store::Notice{}, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto pt = toast_action(c.n, false), en = toast_action(c.n, true);
    ASSERT_EQ(pt.has_value(), c.pt.has_value());
    if (!pt) continue;
    EXPECT_EQ(pt->label, *c.pt);
    EXPECT_EQ(en->label, *c.en);
    EXPECT_EQ(pt->lime, c.lime);
  }
}

TEST_F(Overlays, ToastsOpenOnlySecurePagesAndShowErrorsInRed) {
  make(true);
  gui::UrlCapture browser;
  const auto& opened = browser.urls();
  uint64_t id = 0;
  d->update([&](Store& s) {
    id = s.push_toast("Nova versão", "Baixe aqui");
    s.notices.find(id)->link = "http://tavro.app/baixar";
  });
  d->advance(std::chrono::milliseconds(300));
  const std::string sid = std::to_string(id);
  ASSERT_TRUE(shows("toast-" + sid));
  click("toast-act-" + sid);
  EXPECT_TRUE(opened.empty());  // plain http is not opened
  EXPECT_FALSE(shows("toast-" + sid));
  d->update([&](Store& s) {
    id = s.push_toast("Nova versão", "Baixe aqui de novo");
    s.notices.find(id)->link = "https://tavro.app/baixar";
  });
  click("toast-act-" + std::to_string(id));
  EXPECT_EQ(opened, std::vector<std::string>{"https://tavro.app/baixar"});

  d->update([&](Store& s) {
    id = s.push_toast("Falhou", "");
    s.notices.find(id)->error = true;
  });
  d->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(shows("toast-" + std::to_string(id)));
  EXPECT_FALSE(shows("toast-body-" + std::to_string(id)));
  const auto b = w().bounds_of("toast-" + std::to_string(id));
  const gui::Rgba edge = w().pixel({b.origin.x + b.size.width / 2, b.origin.y + 0.5f});
  EXPECT_GT(edge.r, edge.g + 20);  // the red border
  click("toast-x-" + std::to_string(id));
  EXPECT_TRUE(d->store().notices.queue().empty());
}

// The restart itself is proved on the program (ProgramJoins.UpdateReadyNoticeRestartsIntoTheUpdate).
TEST_F(Overlays, UpdateToastOpensNothing) {
  make();
  gui::UrlCapture browser;
  uint64_t id = 0;
  d->update([&](Store& s) {
    id = s.push_toast("Atualização pronta", "");
    s.notices.set_update_ready(id, s.clock().now());
    s.notices.find(id)->link = "https://tavro.app";
  });
  d->advance(std::chrono::milliseconds(300));
  click("toast-act-" + std::to_string(id));
  d->pump();
  EXPECT_TRUE(browser.urls().empty());
  EXPECT_TRUE(d->store().notices.queue().empty());
}

// --- drop zone ---

TEST_F(Overlays, DropZoneFadesAwayWithoutInput) {
  make(true);
  overlay_hooks().drop_target = nullptr;  // the layer's own refusal, whatever the chat would take
  gui::Window& win = w().window();
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {300, 300}, 3, {"/tmp/a", "/tmp/b", "/tmp/c"}});
  d->advance(std::chrono::milliseconds(200));
  ASSERT_TRUE(shows("drop-catch"));
  EXPECT_TRUE(d->shows_text("Open a channel or a conversation and drop again."));
  overlay_hooks().drop_target = [](Shell&, gui::App&) { return OverlayHooks::DropTarget{"Room chat", "", true}; };
  EXPECT_TRUE(shows("drop-catch"));
  EXPECT_TRUE(d->shows_text("Drop to attach 3 files. You can add a message before sending."));
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  w().draw();
  EXPECT_TRUE(w().bounds("drop-catch"));  // fading
  // No further input: the scheduled redraw removes it.
  d->app.advance_clock(std::chrono::milliseconds(160));
  d->pump();
  w().draw_if_needed();
  EXPECT_FALSE(w().bounds("drop-catch"));
  EXPECT_EQ(soltar::drop_state().phase, soltar::DropPhase::inactive);
}

// --- what's new ---

TEST_F(Overlays, WhatsNewAfterAnUpgradeNotOnAFreshInstall) {
  char tmpl[] = "/tmp/zuna-wn-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  make();
  ::setenv("ZUNA_DATA_DIR", dir.c_str(), 1);
  novidades::forget_answer();
  EXPECT_FALSE(shows("wn-card"));  // no prefs.json: a fresh install
  std::ofstream(dir + "/prefs.json") << "{}";
  std::ofstream(dir + "/novidades.txt") << "0.3.5";
  novidades::forget_answer();
  ASSERT_TRUE(shows("wn-card"));
  // The title, the notes and the button stack inside the card: the notes once ran beside the button.
  const auto card = w().bounds_of("wn-card"), notes = w().bounds_of("wn-notes"), ok = w().bounds_of("wn-ok");
  EXPECT_GE(notes.origin.y, card.origin.y + 18 + 18);
  EXPECT_GE(ok.origin.y, notes.origin.y + notes.size.height + 18);
  EXPECT_LE(notes.origin.x + notes.size.width, card.origin.x + card.size.width - 18);
  EXPECT_LE(ok.origin.y + ok.size.height, card.origin.y + card.size.height);
  EXPECT_TRUE(d->shows_text("Música nova no Início"));
  EXPECT_FALSE(d->shows_text("Mais jeitos de cuidar"));
  d->update([](Store& s) { s.english = true; });
  w().draw();
  EXPECT_TRUE(d->shows_text("What's new in Tavro Fanu"));
  EXPECT_TRUE(d->shows_text("Got it"));
  open(Modal::Creator{});
  EXPECT_FALSE(shows("wn-card"));
  with([](Shell& s, gui::Context<Shell>& cx) { s.close_modal(cx); });
  EXPECT_TRUE(shows("wn-card"));
  sounds.clear();
  click("wn-ok");
  EXPECT_FALSE(shows("wn-card"));
  EXPECT_EQ(sounds, std::vector<uint8_t>{16});
  std::ifstream in(dir + "/novidades.txt");
  std::string seen;
  in >> seen;
  EXPECT_EQ(seen, "0.3.20");
  novidades::forget_answer();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuna
