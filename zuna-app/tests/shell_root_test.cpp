// The shell root on the demo store: the gates, the title bar, the rail, the page column's keyed
// animations, the root keys and the onboarding flow, by element ids and drawn texts.
#include <gtest/gtest.h>

#include <thread>

#include "gui/src/window.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/onboarding.hpp"
#include "zuna-app/src/shell/avatar_photos.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/shell/title_bar.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/trilho.hpp"
#include "zuna-app/src/voice/count_badge.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// Draws before it looks, so a check right after an update sees the new state without an explicit
// draw. An element that is not in the frame has no bounds, which is how the tests tell "not
// shown".
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// Counts the blur primitives in the scene as it was last drawn. Unlike has(), it draws nothing
// itself, so the caller must draw or advance first or it counts the frame before the change.
size_t blurs(Demo& d) {
  size_t n = 0;
  // The bool adds 0 or 1, so the sum is the number of blur primitives.
  for (const auto& p : d.window->window().scene().primitives()) n += std::holds_alternative<gui::BackdropBlurPrim>(p);
  return n;
}

// The parse result is dereferenced unchecked, so the chord has to be a valid one. held marks the
// event as a key repeat, which the push-to-talk gate treats differently from a first press.
gui::KeyDownEvent key(std::string_view k, bool held = false) { return {*gui::Keystroke::parse(k), held, {}}; }

// --- gates -------------------------------------------------------------------------------

TEST(ShellGates, RestrictedShowsOnlyTheAccountScreenAndNoIdentityShowsTheOnboarding) {
  // The table fixes the precedence: a signed-out session gives the account gate with or without an
  // identity, and the identity matters only once the session is past that. The rail column serves
  // for the title bar too, since both belong to the normal shell.
  struct Case {
    const char* name;
    bool identity;
    account::SessionState session;
    bool account_gate, onboarding, rail;
  };
  const Case cases[] = {
      {"signed out, with identity", true, account::SessionState::signed_out, true, false, false},
      {"signed out, no identity", false, account::SessionState::signed_out, true, false, false},
      {"no identity, connected", false, account::SessionState::identity_only, false, true, false},
      {"identity, connected", true, account::SessionState::identity_only, false, false, true},
  };
  for (const auto& c : cases) {
    // A new Demo for each row keeps one row's session or screen from reaching the next. The
    // session state is written afterwards, so the draw below is the first frame that has to choose
    // a gate.
    Demo d({.identity = c.identity});
    d.update([&](Store& s) { s.account.session_state = c.session; });
    d.window->draw();
    EXPECT_EQ(has(d, "account-gate"), c.account_gate) << c.name;
    EXPECT_EQ(has(d, "onboard"), c.onboarding) << c.name;
    EXPECT_EQ(has(d, "rail"), c.rail) << c.name;
    EXPECT_EQ(has(d, "titlebar"), c.rail) << c.name;
    // The gateway is already ready here, so the onboarding comes from the missing identity and not
    // from a missing connection.
    if (c.onboarding) { EXPECT_EQ(d.store().gateway_state, GatewayState::ready) << c.name; }
  }
}

// The page's element id carries the community and not the channel. Going from a.id's first channel
// to its second keeps "page-c:" + a.id and the animation that has already run; going to b.id makes
// a new id, and the animation starts over. Blur primitives in the scene tell whether the sweep is
// running.
TEST(ShellPage, TheFadeAndSweepReplayPerCommunityNotPerChannel) {
  Demo d;
  const auto& list = d.store().communities;
  ASSERT_GE(list.size(), 3u);
  // Copies, because the updates below change the store that list refers to while a and b are still
  // needed for ids.
  const store::Community a = list[1], b = list[2];
  // Flattens the categories into one list of channel ids, so entries 0 and 1 are two channels of
  // one community even if they sit in different categories.
  auto channels = [](const store::Community& c) {
    std::vector<std::string> out;
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) out.push_back(ch.id);
    return out;
  };
  ASSERT_GE(channels(a).size(), 2u);
  d.update([&](Store& s) { s.open_chat(place::Channel{a.id, channels(a)[0]}); });
  // 500 ms outlasts the 360 ms sweep of the first page, which makes zero blurs the baseline for
  // the steps below.
  d.advance(500ms);
  EXPECT_TRUE(has(d, "page-c:" + a.id));
  EXPECT_EQ(blurs(d), 0u);

  d.update([&](Store& s) { s.open_chat(place::Channel{a.id, channels(a)[1]}); });
  // Draws without advancing the clock: had the sweep restarted, it would be at its first, blurred
  // moment and the count would not be zero.
  d.window->draw();
  EXPECT_EQ(blurs(d), 0u) << "a channel of the same community keeps the page";

  d.update([&](Store& s) { s.open_chat(place::Channel{b.id, channels(b)[0]}); });
  d.window->draw();
  EXPECT_TRUE(has(d, "page-c:" + b.id));
  EXPECT_GT(blurs(d), 0u) << "another community starts the sweep blurred";
  d.advance(400ms);
  EXPECT_EQ(blurs(d), 0u) << "sharp after 360 ms";
}

TEST(ShellPage, KeysAndTitlesInBothLanguages) {
  Demo d;
  // Takes a user the snapshot knows, so that there is a name to show. With no presence it falls
  // back to "u-x", and the last check still holds because both of its sides look up the same id.
  const std::string dm_peer = d.store().frames.presence.empty() ? "u-x" : d.store().frames.presence.begin()->first;
  struct Case {
    Place place;
    const char* key;
    const char* pt;
    const char* en;
  };
  // The last row is a channel of a community that the store is not expected to hold. Its key comes
  // from the community part alone, "nope" giving "c:nope" with the channel id dropped, and its
  // title is empty in both languages.
  const Case cases[] = {
      {place::Home{}, "home", "Início", "Home"},
      {place::Explore{}, "explore", "Explorar", "Explore"},
      {place::Rankings{}, "ranking", "Ranking", "Leaderboard"},
      {place::Dm{}, "dms", "Mensagens", "Messages"},
      {place::Channel{"nope", "nope/x"}, "c:nope", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::page_key(c.place), c.key);
    d.update([&](Store& s) {
      s.place = c.place;
      s.english = false;
    });
    EXPECT_EQ(shell::page_title(d.store()), c.pt) << c.key;
    d.update([](Store& s) { s.english = true; });
    EXPECT_EQ(shell::page_title(d.store()), c.en) << c.key;
  }
  // An open conversation is titled by the other user's name, with the same page key.
  d.update([&](Store& s) { s.place = place::Dm{dm_peer}; });
  EXPECT_EQ(shell::page_key(d.store().place), "dms");
  EXPECT_EQ(shell::page_title(d.store()), d.store().user(dm_peer).name);
}

// The scheme is mapped, wss to https and ws to http, host and port are kept, and the gateway path
// gives way to "/f/<key>/avatar.jpg". Another scheme or an empty gateway yields no URL. In the
// escaped row "/" becomes %2F, "?" %3F, "=" %3D and "#" %23, while dots stay as they are.
TEST(ShellAvatars, PhotoUrlsEncodeTheKeyOnTheGatewaysWebOrigin) {
  struct Case {
    const char* gateway;
    const char* key;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"wss://relay.example/gateway", "0123456789abcdef0123456789ABCDEF",
       "https://relay.example/f/0123456789abcdef0123456789ABCDEF/avatar.jpg"},
      {"ws://127.0.0.1:9/gateway", "ab", "http://127.0.0.1:9/f/ab/avatar.jpg"},
      // A key that would climb out of "/f/" or add a query stays one path segment.
      {"wss://relay.example/gateway", "../../admin?x=1#y", "https://relay.example/f/..%2F..%2Fadmin%3Fx%3D1%23y/avatar.jpg"},
      {"https://not-a-gateway", "ab", std::nullopt},
      {"", "ab", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::avatar_photo_url(c.gateway, c.key), c.url) << c.key;
}

// --- title bar ----------------------------------------------------------------------------

TEST(TitleBar, TheReconnectingPillWaitsTwoSecondsAndTheRetryReconnects) {
  // Declared before the Demo so that it outlives it: locals are destroyed in reverse order, and
  // the store is given this backend's URL.
  auto fake = std::move(*fake::FakeBackend::start());
  // Identity only: a signed-in device holding no token would go for one, fail, and leave for the
  // account gate before the pill could be looked at.
  Demo d({.signed_in = false});
  // The URL is set before the close is reported, so a later retry dials the fake backend. The
  // two-second wait for the pill runs from on_gateway_closed.
  d.update([&](Store& s) {
    s.gateway_url = fake->gateway_url();
    s.on_gateway_closed();
  });
  // One second in, only the dot tells of the lost connection. The next advance brings the total to
  // 2500 ms, past the two seconds, and the pill with its retry button takes the title's place.
  d.advance(1000ms);
  EXPECT_TRUE(has(d, "conn-dot"));
  EXPECT_FALSE(has(d, "offline-retry"));
  d.advance(1500ms);
  ASSERT_TRUE(has(d, "offline-retry"));
  EXPECT_FALSE(has(d, "tb-title-text")) << "the pill stands in for the title";
  EXPECT_TRUE(has(d, "tb-search"));
  EXPECT_TRUE(d.shows_text("Reconectando…"));
  EXPECT_TRUE(d.shows_text("Tentar agora"));

  d.update([](Store& s) { s.english = true; });
  EXPECT_TRUE(d.shows_text("Reconnecting…"));
  EXPECT_TRUE(d.shows_text("Try now"));

  // A gateway that never answers keeps the socket short of ready, whatever the machine's load.
  fake->set_switches({.silent = true});
  d.window->click("offline-retry");
  // Shows that the click really opened a socket. Without this check the last expectation would
  // also pass if the button did nothing, since the pill would simply stay.
  EXPECT_TRUE(fake->wait_opened(1, 5s));
  d.advance(100ms);
  EXPECT_TRUE(has(d, "offline-retry")) << "the pill stays until the gateway is ready";
}

// The tooltip is computed from the store on demand, so no frame is drawn here: gateway_state picks
// the text and english the language. The search tooltip takes the language as a plain flag, and
// its chord is the same in both.
TEST(TitleBar, DotTooltipsAndTheSwitcherChord) {
  Demo d;
  struct Case {
    GatewayState state;
    const char* pt;
    const char* en;
  };
  for (const auto& c : {Case{GatewayState::ready, "Conectado", "Connected"},
                        Case{GatewayState::connecting, "Conectando", "Connecting"},
                        Case{GatewayState::offline, "Sem conexão", "Offline"}}) {
    d.update([&](Store& s) {
      s.gateway_state = c.state;
      s.english = false;
    });
    EXPECT_EQ(shell::connection_tooltip(d.store()), c.pt);
    d.update([](Store& s) { s.english = true; });
    EXPECT_EQ(shell::connection_tooltip(d.store()), c.en);
  }
  EXPECT_EQ(shell::search_tooltip(false), "Ir para canal ou conversa (Ctrl+K)");
  EXPECT_EQ(shell::search_tooltip(true), "Go to a channel or conversation (Ctrl+K)");
}

TEST(TitleBar, TogglesFlipTheValueReadAtClickTime) {
  Demo d;
  // Two flips before the next frame: the second reads the first's result and turns it back.
  d.update([](Store& s) { s.prefs.sounds = true; });
  d.update([&](Store& s) { shell::flip_sounds(s, d.app); });
  EXPECT_FALSE(d.store().prefs.sounds);
  d.update([&](Store& s) { shell::flip_sounds(s, d.app); });
  EXPECT_TRUE(d.store().prefs.sounds);
  // Starts from a known false so that one flip gives true. That true is also the starting value
  // for the two clicks below, which go to false and back.
  d.update([](Store& s) { s.prefs.notify = false; });
  d.update([](Store& s) { shell::flip_notifications(s); });
  EXPECT_TRUE(d.store().prefs.notify);

  // Two clicks on one drawn button end where they started, not both at "off".
  d.window->draw();
  d.window->click("tb-notify");
  EXPECT_FALSE(d.store().prefs.notify);
  d.window->click("tb-notify");
  EXPECT_TRUE(d.store().prefs.notify);
}

// A single press on an empty part of the bar starts a system move, while the second press of a
// double click is counted separately and starts none. The move counter therefore reaches 1 and
// stays there for the rest of the test.
TEST(TitleBar, PressesMoveTheWindowButButtonsAndDoubleClicksDoNot) {
  Demo d;
  gui::Window& w = d.window->window();
  const gui::Bounds bar = d.window->bounds_of("titlebar");
  // A point 300 px from the bar's left edge, where no button takes the press, at mid height.
  const gui::Point empty{bar.left() + 300, bar.center().y};
  d.window->mouse_down(empty);
  d.window->mouse_up(empty);
  EXPECT_EQ(w.system_moves(), 1u);
  d.window->mouse_down(empty);  // second press of a double click
  d.window->mouse_up(empty);
  EXPECT_EQ(w.system_moves(), 1u);
  EXPECT_EQ(w.title_bar_double_clicks(), 1u);
  // Time has to pass between presses, here and in the loop, or the next one could count as the
  // second press of a double click. The move counter would then stay at 1 for that reason and
  // prove nothing about the buttons.
  d.advance(1000ms);
  for (const char* id : {"tb-search", "tb-sound", "tb-notify"}) {
    d.window->mouse_down(d.window->center_of(id));
    d.window->mouse_up(d.window->center_of(id));
    d.advance(1000ms);
  }
  EXPECT_EQ(w.system_moves(), 1u);
}

// --- rail ---------------------------------------------------------------------------------

TEST(Rail, CountBadgeTextsAndShapes) {
  gui::TestApp t;
  // Up to 99 the number is shown as it is, from 100 "99+", and from 1000 the thousands with "K+",
  // held at 9: 12000 gives "9K+" and not "12K+". The circle column is true for the one-digit text
  // only.
  struct Case {
    uint64_t n;
    const char* text;
    bool circle;
  };
  for (const auto& c : {Case{7, "7", true}, Case{99, "99", false}, Case{100, "99+", false}, Case{999, "99+", false},
                        Case{1000, "1K+", false}, Case{12000, "9K+", false}}) {
    EXPECT_EQ(texts::count_badge(c.n), c.text);
    // The badge is drawn in a small window of its own, with an id added so that its bounds can be
    // measured. The count is captured by value because the view keeps its own copy in V.
    auto w = t.open_window({200, 100}, [n = c.n](gui::Window&, gui::App& a) {
      struct V {
        uint64_t n;
        gui::AnyElement render(gui::Window&, gui::Context<V>&) {
          return gui::div().p(gui::px(10)).flex_row().child(voice::count_badge(n).id("badge"));
        }
      };
      return gui::AnyView(a.new_entity<V>(V{n}));
    });
    w.draw();
    // The height is 20 whatever the text. One digit also has a width of 20 and so makes a circle;
    // longer texts widen the badge beyond that into a pill.
    const gui::Bounds b = w.bounds_of("badge");
    EXPECT_EQ(b.size.height, 20) << c.text;
    if (c.circle)
      EXPECT_EQ(b.size.width, 20) << c.text;
    else
      EXPECT_GT(b.size.width, 20) << c.text;
  }
}

TEST(Rail, MessagesShowsTheBadgeOrElseTheCallDot) {
  Demo d;
  // Clears unread counts, mentions and the call first, so that a badge or dot seen later can only
  // come from the lines below and not from the demo data.
  d.update([](Store& s) {
    s.unread.clear();
    s.mentions.clear();
    s.call.reset();
  });
  EXPECT_FALSE(has(d, "rail-dms-badge"));
  EXPECT_FALSE(has(d, "rail-dms-dot"));
  // With nothing unread, a call puts the dot on the entry, and the entry's target becomes the
  // other side of that call.
  d.update([](Store& s) { s.call = store::CallRecord{.peer = "u-peer", .outgoing = true}; });
  EXPECT_TRUE(has(d, "rail-dms-dot"));
  EXPECT_EQ(trilho::messages_target(d.store()), std::optional<std::string>("u-peer"));
  // The key joins both user ids of the conversation with "|". The call is still there, so the
  // missing dot shows that the badge takes precedence over it and not that the call ended.
  d.update([](Store& s) { s.unread["dm:u-demo|u-peer"] = 3; });
  EXPECT_TRUE(has(d, "rail-dms-badge"));
  EXPECT_FALSE(has(d, "rail-dms-dot"));
  // On the Messages page the open conversation stays.
  d.update([](Store& s) { s.place = place::Dm{std::string("u-other")}; });
  EXPECT_EQ(trilho::messages_target(d.store()), std::optional<std::string>("u-other"));
}

// Either condition is enough: ads_present shows the entry with no account at all, and a staff
// account shows it with ads_present false. An account that is not staff adds nothing.
TEST(Rail, TheAdsEntryFollowsStaffOrTheSnapshot) {
  Demo d;
  struct Case {
    bool account, staff, ads;
    bool shown;
  };
  for (const auto& c : {Case{false, false, false, false}, Case{false, false, true, true}, Case{true, false, false, false},
                        Case{true, true, false, true}}) {
    d.update([&](Store& s) {
      // One Demo serves the whole table, so the account of the previous row has to go before this
      // row decides whether there is one.
      s.account.account.reset();
      if (c.account) {
        records::Account a;
        a.staff = c.staff;
        s.account.account = a;
      }
      s.frames.ads_present = c.ads;
    });
    // Checks the rule and the drawn rail side by side, so that a rail deciding by something else
    // would be noticed.
    EXPECT_EQ(trilho::shows_ads(d.store()), c.shown);
    EXPECT_EQ(has(d, "rail-ads"), c.shown);
  }
}

TEST(Rail, ClicksNavigate) {
  Demo d;
  d.window->click("rail-explore");
  EXPECT_TRUE(std::holds_alternative<place::Explore>(d.store().place));
  // 400 ms is longer than the 360 ms page sweep, so the next click meets a settled page.
  d.advance(400ms);
  d.window->click("rail-ranking");
  EXPECT_TRUE(std::holds_alternative<place::Rankings>(d.store().place));
  d.advance(400ms);
  d.window->click("rail-home");
  EXPECT_TRUE(std::holds_alternative<place::Home>(d.store().place));
  d.advance(400ms);
  // Copied before the click, which changes the store. The tile leads to a channel of the
  // community, and which channel it picks is left open here; only the community is compared.
  const std::string id = d.store().communities.at(1).id;
  d.window->click("guild-" + id);
  const auto* c = std::get_if<place::Channel>(&d.store().place);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->community, id);
}

TEST(Rail, HoverSizesKeepTheSlotsAndOnlyDefaultFramingsZoom) {
  Demo d;
  ASSERT_GE(d.store().communities.size(), 4u);
  const std::string cur = d.store().communities[1].id, unread = d.store().communities[2].id,
                    plain = d.store().communities[3].id;
  // Sets up one tile of each kind: cur is the open community, unread has two unread messages in a
  // channel, and plain has neither but carries a custom picture framing. Clearing the counts first
  // keeps demo data from giving plain an indicator.
  d.update([&](Store& s) {
    s.unread.clear();
    s.mentions.clear();
    s.unread[unread + "/geral"] = 2;
    s.place = place::Channel{cur, cur + "/geral"};
    s.communities[3].iconFrame = json::Framing{0.5f, 0.5f, 1.6f};
  });
  // Lets the entrance and size animations finish, so that the idle sizes read below are resting
  // values.
  d.advance(1200ms);
  auto& w = *d.window;
  // The home tile grows to 66 and lifts 1 px, but the next tile does not move.
  const float dms_top = w.bounds_of("rail-dms").top();
  const gui::Bounds home = w.bounds_of("rail-home");
  w.move_to("rail-home");
  EXPECT_EQ(w.bounds_of("rail-home").size, (gui::Size{66, 66}));
  EXPECT_EQ(w.bounds_of("rail-home").top(), home.top() - 2);  // margin -1 and top -1
  EXPECT_EQ(w.bounds_of("rail-dms").top(), dms_top);
  // Side indicators: the current one stays 36, others grow from 8 (unread) or 0 to 20.
  struct Case {
    std::string community;
    float idle, hovered;
  };
  for (const Case& c : {Case{cur, 36, 36}, Case{unread, 8, 20}, Case{plain, 0, 20}}) {
    // Moves the pointer off the rail before the idle height is read, or the tile hovered in the
    // previous round could still count. For unread this gives 8 idle and then 20 hovered, for cur
    // 36 both times.
    w.move_to(gui::Point{700, 400});
    EXPECT_EQ(w.bounds_of("guild-side-" + c.community).size.height, c.idle) << c.community;
    w.move_to("guild-" + c.community);
    EXPECT_EQ(w.bounds_of("guild-side-" + c.community).size.height, c.hovered) << c.community;
  }
  // A default framing zooms its picture inside the tile; a custom one has no zooming picture.
  w.move_to("guild-" + unread);
  EXPECT_EQ(w.bounds_of("guild-pic-" + unread).size, (gui::Size{60.5f, 60.5f}));
  EXPECT_FALSE(w.bounds("guild-pic-" + plain));
}

// --- root keys ----------------------------------------------------------------------------

TEST(RootKeys, EscapeClosesOneLayerPerPressTopmostFirst) {
  Demo d;
  // A report being written and a participant shown full size.
  d.update([](Store& s) { s.account.report = account::PendingReport{}; });
  // The theater and the participant menu live in the voice UI state, outside both store and shell.
  // Escape still has to fit them into one order with the shell's own layers.
  voice::with_voice_ui([](voice::VoiceUiState& u) { u.theater_user = "u-ana"; });
  d.update_shell([](Shell& sh, gui::Context<Shell>&) {
    sh.ptt_capture = true;
    sh.switcher_open = true;
    sh.modal = Modal::Settings{};
    sh.community_menu_open = true;
  });
  voice::with_voice_ui([](voice::VoiceUiState& u) { u.participant_menu_user = "vol"; });
  using shell::Closed;
  std::vector<Closed> seen;
  // Seven presses for six layers, so that the last one finds nothing and returns None. The
  // community menu and the participant menu share a single Popover press, which is why both are
  // checked as closed after the loop.
  for (int i = 0; i < 7; ++i) {
    Closed c = Closed::None;
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { c = shell::close_topmost(sh, d.window->window(), cx); });
    seen.push_back(c);
  }
  EXPECT_FALSE(d.store().account.report);
  EXPECT_FALSE(voice::voice_ui_state().theater_user);
  EXPECT_EQ(seen, (std::vector<Closed>{Closed::Report, Closed::PttCapture, Closed::Theater, Closed::Switcher,
                                       Closed::Modal, Closed::Popover, Closed::None}));
  EXPECT_FALSE(voice::voice_ui_state().participant_menu_user);
  EXPECT_FALSE(d.shell_state().community_menu_open);
}

// Notice, report and invite are all pending at the start, and the verification prompt is raised
// only after two presses. It still closes before the invite, which shows that the order follows
// the layers and not the time at which a dialog appeared.
TEST(RootKeys, EscapeClosesTheDialogTheOverlayLayerShows) {
  Demo d;
  d.update([](Store& s) {
    s.frames.mod_notices.push_back(boost::json::object{{"id", "n-1"}, {"reason", "spam"}});
    s.account.report = account::PendingReport{};
    s.invite_preview = InvitePreview{"ABC123", std::nullopt};
  });
  using shell::Closed;
  // One Escape press, without the window's key dispatch: close_topmost closes at most one layer
  // and tells which.
  auto escape = [&] {
    Closed c = Closed::None;
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { c = shell::close_topmost(sh, d.window->window(), cx); });
    return c;
  };
  // The notice stands over the report: acknowledged, while the report under it stays.
  EXPECT_EQ(escape(), Closed::Notice);
  EXPECT_EQ(d.sent_of("notice.ack"), 1u);
  EXPECT_TRUE(d.store().frames.mod_notices.empty());
  EXPECT_TRUE(d.store().account.report);
  EXPECT_EQ(escape(), Closed::Report);
  EXPECT_FALSE(d.store().account.report);
  d.update([](Store& s) {
    s.account.verify_prompt_requested = true;
    s.account.verification_state = "opened";
  });
  EXPECT_EQ(escape(), Closed::Verification);
  EXPECT_FALSE(d.store().account.verify_prompt_requested);
  EXPECT_FALSE(d.store().account.verification_state);
  EXPECT_TRUE(d.store().invite_preview);
  EXPECT_EQ(escape(), Closed::Invite);
  EXPECT_FALSE(d.store().invite_preview);
  EXPECT_EQ(d.sent_of("community:join"), 0u);  // dismissing sends nothing
  EXPECT_EQ(escape(), Closed::None);
}

// Sends Escape through the window's key handling instead of calling close_topmost, which covers
// the path from key to handler. Switcher and modal are both open, and two presses take them in
// that order, one layer at a time.
TEST(RootKeys, EscapeThroughTheWindowClosesTheSwitcherOnly) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) {
    sh.switcher_open = true;
    sh.modal = Modal::Settings{};
  });
  d.window->press("escape");
  EXPECT_FALSE(d.shell_state().switcher_open);
  EXPECT_TRUE(d.shell_state().modal.has_value());
  d.window->press("escape");
  EXPECT_FALSE(d.shell_state().modal.has_value());
}

TEST(RootKeys, CommunityDigits) {
  struct Case {
    const char* chord;
    uint8_t digit;
  };
  // Ctrl or Super, or both, makes the chord; Shift or Alt rules it out. A result of 0 means "no
  // community", so ctrl-0 gives the same answer as a chord that does not match.
  for (const auto& c : {Case{"ctrl-3", 3}, Case{"super-3", 3}, Case{"ctrl-super-3", 3}, Case{"ctrl-shift-3", 0},
                        Case{"alt-3", 0}, Case{"ctrl-alt-3", 0}, Case{"3", 0}, Case{"ctrl-0", 0}, Case{"ctrl-9", 9}}) {
    EXPECT_EQ(shell::community_digit(*gui::Keystroke::parse(c.chord)), c.digit) << c.chord;
  }
  Demo d;
  // With two communities ctrl-3 points past the end of the list. The handler must report the key
  // as unused and leave both the place and the open switcher as they were.
  d.update([](Store& s) { s.communities.resize(2); });
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.switcher_open = true; });
  const Place before = d.store().place;
  // Starts as true so that the false checked below has to come from the handler.
  bool used = true;
  d.update_shell([&](Shell& sh, gui::Context<Shell>&) { used = shell::on_root_key_down(sh, d.store(), key("ctrl-3"), true); });
  EXPECT_FALSE(used);
  EXPECT_EQ(d.store().place, before);
  EXPECT_TRUE(d.shell_state().switcher_open);
}

TEST(RootKeys, CtrlDigitOpensThatCommunityAndClosesTheSwitcher) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.switcher_open = true; });
  // The digit counts from one, so ctrl-3 means index 2.
  const std::string third = d.store().communities.at(2).id;
  d.update_shell([&](Shell& sh, gui::Context<Shell>&) { shell::on_root_key_down(sh, d.store(), key("ctrl-3"), true); });
  const auto* c = std::get_if<place::Channel>(&d.store().place);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->community, third);
  EXPECT_FALSE(d.shell_state().switcher_open);
}

// The gate value is 1 for closed and 2 for open. The first row meets every condition, and each
// later row breaks exactly one of them: push-to-talk on, a voice session, the focus on the root, a
// first press rather than a repeat.
TEST(RootKeys, PushToTalkGate) {
  struct Case {
    const char* name;
    bool ptt_on, in_room, root_focused, repeat;
    uint8_t after_down;
  };
  const Case cases[] = {
      {"held", true, true, true, false, 2},
      {"push-to-talk off", false, true, true, false, 1},
      {"outside a room", true, false, true, false, 1},
      {"a text field has the focus", true, true, false, false, 1},
      {"a key repeat", true, true, true, true, 1},
  };
  for (const auto& c : cases) {
    Demo d;
    d.update([&](Store& s) {
      s.prefs.push_to_talk = c.ptt_on;
      s.prefs.ptt_key = "space";
      if (c.in_room) s.voice_session = store::VoiceSession{.channel = "c/voz"};
      // Starts with the gate closed, so a row expecting 1 shows that the key press left it alone,
      // and a row expecting 2 that the press opened it.
      s.engine().shared()->ptt_state.store(1);
    });
    d.update_shell([&](Shell& sh, gui::Context<Shell>&) {
      shell::on_root_key_down(sh, d.store(), key("space", c.repeat), c.root_focused);
    });
    EXPECT_EQ(shell::ptt_gate(d.store()), c.after_down) << c.name;
    // Releasing the key closes the microphone whatever has the focus.
    d.update([](Store& s) { shell::on_root_key_up(s, {*gui::Keystroke::parse("space")}); });
    EXPECT_EQ(shell::ptt_gate(d.store()), 1) << c.name;
  }
}

TEST(RootKeys, LosingTheWindowFocusReleasesAHeldKey) {
  Demo d;
  // The push-to-talk key is not set here, so the test relies on the preset being space.
  d.update([](Store& s) {
    s.prefs.push_to_talk = true;
    s.voice_session = store::VoiceSession{.channel = "c/voz"};
  });
  d.update_shell([&](Shell& sh, gui::Context<Shell>&) { shell::on_root_key_down(sh, d.store(), key("space"), true); });
  // An assertion because the rest depends on it: had the gate not opened, finding it closed after
  // the focus is lost would prove nothing. The window may not get the key-up once it is inactive,
  // so deactivation has to act as the release.
  ASSERT_EQ(shell::ptt_gate(d.store()), 2);
  d.update([](Store& s) { shell::on_window_deactivated(s); });
  EXPECT_EQ(shell::ptt_gate(d.store()), 1);
  // With push-to-talk off the gate is left to the engine (0 means off).
  d.update([](Store& s) {
    s.prefs.push_to_talk = false;
    s.engine().shared()->ptt_state.store(0);
    shell::on_window_deactivated(s);
  });
  EXPECT_EQ(shell::ptt_gate(d.store()), 0);
}

TEST(RootKeys, CaptureTakesTheNextKeyAndEscapeKeepsTheOldOne) {
  Demo d;
  d.update([](Store& s) { s.prefs.ptt_key = "space"; });
  // Escape goes through close_topmost, which ends the capture without recording Escape as the new
  // key.
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.ptt_capture = true;
    EXPECT_EQ(shell::close_topmost(sh, d.window->window(), cx), shell::Closed::PttCapture);
  });
  EXPECT_EQ(d.store().prefs.ptt_key, "space");
  // The last argument says that the root does not have the focus. Capture takes f8 all the same,
  // unlike the push-to-talk press, which needs that focus, and it ends after this one key.
  d.update_shell([&](Shell& sh, gui::Context<Shell>&) {
    sh.ptt_capture = true;
    shell::on_root_key_down(sh, d.store(), key("f8"), false);
  });
  EXPECT_EQ(d.store().prefs.ptt_key, "f8");
  EXPECT_FALSE(d.shell_state().ptt_capture);
}

TEST(RootKeys, DraggedFilesOpenTheDropZoneOncePerHover) {
  Demo d;
  // The drop state is global and not part of the Demo, so whatever an earlier test left in it is
  // cleared first.
  soltar::drop_state() = {};
  gui::Window& win = d.window->window();
  // The window's drag reaches the state the overlay layer draws the drop zone from.
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {300, 300}, 2, {"/tmp/a", "/tmp/b"}});
  // The generation number identifies one hover. The Move below must leave it alone although its
  // file count differs; the next Enter after leaving raises it by one.
  const uint64_t generation = soltar::drop_state().generation;
  EXPECT_EQ(soltar::drop_state().phase, soltar::DropPhase::hovering);
  EXPECT_EQ(soltar::drop_state().files, 2u);
  d.window->draw();
  EXPECT_TRUE(d.window->bounds("drop-catch"));
  win.dispatch_external_drag({gui::ExternalDragEvent::Move, {310, 300}, 3, {}});
  EXPECT_EQ(soltar::drop_state().generation, generation);
  // Leaving, then a new drag: a new hover.
  soltar::drop_state().phase = soltar::DropPhase::leaving;
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, {300, 300}, 1, {"/tmp/c"}});
  EXPECT_EQ(soltar::drop_state().phase, soltar::DropPhase::hovering);
  EXPECT_EQ(soltar::drop_state().generation, generation + 1);
  EXPECT_EQ(soltar::drop_state().files, 1u);
  // Ends the hover before the test returns, since the global drop state outlives this Demo.
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  d.advance(std::chrono::milliseconds(400));
}

// --- onboarding ---------------------------------------------------------------------------

struct Onboard : ::testing::Test {
  // No identity, so the shell starts on the onboarding. GoogleTest builds a new fixture for each
  // TEST_F, and with it a new Demo.
  Demo d{{.identity = false}};
  // 1 is the name step, 2 the voice step.
  uint8_t step() { return d.shell_state().onboarding_step; }
  // Replaces the whole text of the input directly instead of sending keys, then draws so that a
  // following click meets buttons laid out for the new name.
  void type_name(std::string_view text) {
    d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.onboarding_name_input.update(cx.app(), [&](gui::TextInput& in, gui::Context<gui::TextInput>& c) {
        in.set_text(std::string(text), c);
      });
    });
    d.window->draw();
  }
};

TEST_F(Onboard, BlankNameCannotContinueNorFinish) {
  ASSERT_TRUE(has(d, "ob-name"));
  type_name("   ");
  d.window->click("ob-next");
  EXPECT_EQ(step(), 1);
  // Calls the finishing step directly, past the button. The blank name has to be refused there
  // too, and liftoff staying empty shows that no identity is on its way.
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { onboarding::onboarding_finish(sh, cx); });
  EXPECT_FALSE(d.shell_state().root.onboarding.liftoff);
}

// In English both steps show the main table's English fields and none of their Portuguese.
TEST_F(Onboard, BothStepsInEnglishShowTheEnglishTableFields) {
  // The fields are passed as member pointers, so one list reads the same entry from both language
  // tables.
  const texts::MainTexts& en = texts::MainTexts::for_language(true);
  const texts::MainTexts& pt = texts::MainTexts::for_language(false);
  using Field = std::string_view texts::MainTexts::*;
  auto expect_english = [&](std::initializer_list<Field> fields) {
    for (Field f : fields) {
      EXPECT_TRUE(d.shows_text(en.*f)) << en.*f;
      // A text that is the same in both languages is skipped: it has just been found on screen, so
      // asking for its absence would fail.
      if (pt.*f != en.*f) { EXPECT_FALSE(d.shows_text(pt.*f)) << pt.*f; }
    }
  };
  d.update([](Store& s) { s.english = true; });
  d.advance(1200ms);
  expect_english({&texts::MainTexts::tavro_fanu_3, &texts::MainTexts::pull_up_chair_3,
                  &texts::MainTexts::tavro_community_computer_voice, &texts::MainTexts::what_should_people_call,
                  &texts::MainTexts::continue_2});
  type_name("Zé");
  d.window->click("ob-next");
  ASSERT_EQ(step(), 2);
  d.advance(1200ms);
  expect_english({&texts::MainTexts::voice_3, &texts::MainTexts::check_mic, &texts::MainTexts::say_something,
                  &texts::MainTexts::join_tavro_fanu, &texts::MainTexts::back});
}

TEST_F(Onboard, ContinueHeardBackJoinAndTheNewIdentity) {
  // The spaces around the name test the trimming: the identity at the end is called "Zé".
  type_name("  Zé  ");
  d.window->click("ob-pick-char:19");
  EXPECT_EQ(d.shell_state().avatar_choice, "char:19");
  d.window->click("ob-next");
  ASSERT_EQ(step(), 2);
  // The microphone test runs while the voice step shows: entering starts it, and both going back
  // and finishing stop it.
  EXPECT_TRUE(d.store().mic_test);
  d.advance(1200ms);  // the staggered entrance
  EXPECT_TRUE(d.shows_text("Fale alguma coisa"));

  // The heard latch: loud while speaking sets it; silence afterwards keeps it.
  onboarding::observe_level(0.2f, true);
  EXPECT_FALSE(shell::heard_flag());
  onboarding::observe_level(0.9f, false);
  EXPECT_FALSE(shell::heard_flag());
  onboarding::observe_level(1.7f, true);
  EXPECT_TRUE(shell::heard_flag());
  onboarding::observe_level(0.f, false);
  // observe_level is given neither store nor context, so an empty update is used to bring about a
  // new frame with the changed label.
  d.update([](Store&) {});
  EXPECT_TRUE(d.shows_text("Ouvindo você"));

  d.window->click("ob-back");
  EXPECT_EQ(step(), 1);
  EXPECT_FALSE(d.store().mic_test);
  d.window->click("ob-next");
  d.advance(1200ms);
  EXPECT_TRUE(d.shows_text("Fale alguma coisa")) << "back and forward resets the heard label";

  d.window->click("ob-go");
  ASSERT_TRUE(d.shell_state().root.onboarding.liftoff);
  EXPECT_FALSE(d.store().mic_test);
  // 1200 ms is still short of the 1.3 s delay, so the onboarding stays and there is no identity.
  // The next 200 ms make 1400 ms, and the identity appears with the trimmed name and the chosen
  // avatar as its photo.
  d.advance(1200ms);
  EXPECT_FALSE(d.store().me) << "the identity waits 1.3 s";
  EXPECT_TRUE(has(d, "onboard"));
  d.advance(200ms);
  ASSERT_TRUE(d.store().me);
  EXPECT_EQ(d.store().me->name, "Zé");
  EXPECT_EQ(d.store().me->photo, std::optional<std::string>("char:19"));
  EXPECT_FALSE(has(d, "onboard"));
  EXPECT_TRUE(has(d, "rail"));
}

TEST_F(Onboard, TheVoiceStepReachedWithAnIdentityHasNoBackAndLeavesAtOnce) {
  // The identity is set before the jump, so the voice step has to show although the onboarding
  // would otherwise be over. There is no name step to return to, hence no back button, and nothing
  // to create, hence no liftoff and no delay on leaving.
  d.update([](Store& s) { s.me = Me{.id = "u-1", .name = "Ana"}; });
  d.update_shell([&](Shell& sh, gui::Context<Shell>&) { onboarding::jump_to_voice_step(sh, d.store()); });
  d.window->draw();
  EXPECT_TRUE(has(d, "onboard"));
  EXPECT_FALSE(has(d, "ob-back"));
  EXPECT_TRUE(has(d, "ob-steps-acc-3"));
  EXPECT_FALSE(has(d, "ob-steps-2"));
  EXPECT_TRUE(d.store().mic_test);
  d.window->click("ob-go");
  EXPECT_FALSE(d.shell_state().root.onboarding.liftoff);
  EXPECT_FALSE(d.store().mic_test);
  d.window->draw();
  EXPECT_TRUE(has(d, "rail"));
}

// The store's one-shot request, raised by taking over the earlier app's identity, brings the
// voice step (without "Voltar") before the normal shell.
TEST_F(Onboard, AnIdentityTakenOverStillPassesThroughTheVoiceStep) {
  // The imported name makes the offer appear, and the scan result holds the identity that the
  // click takes over. It is written through the pointer, which therefore has to be set already.
  d.update([](Store& s) {
    s.imported_name = "Ana";
    s.import_scanned = true;
    Me me;
    me.id = "u-imp";
    me.name = "Ana";
    *s.scanned_import = me;
  });
  d.advance(1200ms);
  d.window->click("ob-electron");
  // The click sets the identity, and this frame serves the voice-step request. That is why the
  // onboarding is still showing although me is no longer empty.
  d.window->draw();
  ASSERT_TRUE(d.store().me);
  EXPECT_EQ(d.store().me->id, "u-imp");
  EXPECT_TRUE(has(d, "onboard"));
  EXPECT_EQ(step(), 2);
  EXPECT_TRUE(d.shell_state().root.onboarding.voice_step_pending);
  EXPECT_FALSE(has(d, "ob-back"));
  EXPECT_TRUE(d.store().mic_test);
  // Taken once: leaving shows the normal shell and no second jump follows.
  d.window->click("ob-go");
  d.window->draw();
  d.window->draw();
  EXPECT_TRUE(has(d, "rail"));
  EXPECT_FALSE(has(d, "onboard"));
}

// The editor bridge's request for the sites opens the apps modal over the normal shell only.
TEST_F(Onboard, TheEditorsSitesRequestWaitsForTheNormalShell) {
  d.update([](Store& s) { s.apps.bring_tab_request = true; });
  // A frame during the onboarding must neither open the modal nor use up the request. Once the
  // identity is set, the next frame opens the apps modal on tab 2 and clears the flag.
  d.window->draw();
  EXPECT_FALSE(d.shell_state().modal.has_value());
  EXPECT_TRUE(d.store().apps.bring_tab_request);
  d.update([](Store& s) { s.me = Me{.id = "u-1", .name = "Ana"}; });
  d.window->draw();
  ASSERT_TRUE(d.shell_state().modal.has_value());
  EXPECT_EQ(d.shell_state().modal->kind(), ModalKind::apps);
  EXPECT_FALSE(d.store().apps.bring_tab_request);
  EXPECT_EQ(d.store().apps.tab, 2);
}

// A project or profile the store was waiting for opens its modal on the next normal frame, once.
TEST_F(Onboard, TheStoresViewRequestWaitsForTheNormalShellAndOpensOnce) {
  d.update([](Store& s) { s.view_request = store::ViewRequest{"project", "p-9"}; });
  d.window->draw();
  EXPECT_FALSE(d.shell_state().modal.has_value());
  EXPECT_TRUE(d.store().view_request) << "kept while the onboarding shows";
  d.update([](Store& s) { s.me = Me{.id = "u-1", .name = "Ana"}; });
  d.window->draw();
  EXPECT_EQ(d.shell_state().modal, Modal{Modal::Project{"p-9"}});
  EXPECT_FALSE(d.store().view_request);
  // Closes the modal by hand and draws again: a request that was still pending would open it a
  // second time.
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.modal.reset(); });
  d.window->draw();
  EXPECT_FALSE(d.shell_state().modal.has_value()) << "served once";
}

TEST_F(Onboard, ImportOfferAndLanguages) {
  // The name alone is enough for the offer and its label; no scanned identity is set here. The
  // language click then changes the label around the name, which stays the same.
  d.update([](Store& s) { s.imported_name = "Carla"; });
  d.advance(1200ms);
  EXPECT_TRUE(has(d, "ob-electron"));
  EXPECT_TRUE(d.shows_text("Continuar como Carla"));
  EXPECT_TRUE(d.shows_text("Puxa uma cadeira."));
  d.window->click("ob-lang-EN");
  d.advance(100ms);
  EXPECT_TRUE(d.store().english);
  EXPECT_TRUE(d.shows_text("Pull up a chair."));
  EXPECT_TRUE(d.shows_text("Continue as Carla"));
}

}  // namespace
}  // namespace zuna
