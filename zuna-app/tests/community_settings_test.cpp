// The community settings modal on the demo store: the tabs each role sees, the opening's
// requests and tab check, the gate every change passes offline, the Privacy chips, the Delete
// page, a channel drag, the timed welcome save when the modal closes and the sounds the savers
// ask for, by element ids and the frames sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/settings_change.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/sfx_requests.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
namespace cs = comunidade;

// The expectations below rest on the demo user's rank in each of these: owner of the first, admin
// of the second, moderator of the third, plain member of the fourth.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kAdmin = "c-0000000002";
constexpr const char* kModerated = "c-0000000003";
constexpr const char* kMember = "c-0000000004";

// A test that wants a given tab sets settings_tab before calling this, because the opening checks
// that value against the role. The half second on the clock lets the opening's requests go out
// before the caller reads frames or clicks.
void open(Demo& d, const std::string& id) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { sh.open_modal(Modal::ManageCommunity{id}, d.window->window(), cx); });
  d.advance(500ms);
}

// Bounds come from the last frame drawn, so a pending redraw is made first; without it the answer
// would describe the page before the latest update.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// Returns the value of "t" for each frame sent from index from on, in sending order. The 5 skips
// the key, its quotes, the colon and the opening quote: in {"t":"bans:list"} the key is found at
// 1, so the type starts at 6 and runs to the next quote. It expects every frame read to carry that
// key.
std::vector<std::string> types_since(Demo& d, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < d.sent().size(); ++i) {
    const auto& f = d.sent()[i];
    const auto a = f.find(R"("t":")") + 5;
    out.push_back(f.substr(a, f.find('"', a) - a));
  }
  return out;
}

// The change event is emitted by hand and pumped so that its listeners have run when this returns.
// No blur is emitted, so a saver that waits for lost focus needs its own TextInputBlur from the
// test.
void set_text(Demo& d, const Input& in, const std::string& text) {
  in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(text, tc);
    tc.emit(gui::TextInputChange{});
  });
  d.pump();
}

TEST(CommunitySettingsTabs, ByRole) {
  using T = std::vector<uint8_t>;
  Demo d;
  const std::string me = "u-demo";
  // Vectors are compared with their order, so this is also the order of the tabs. kDelete is
  // absent even for the owner: visible_tabs leaves it out, and the selected_tab checks below show
  // who may still have it selected.
  const T staff{cs::kGeneral, cs::kChannels, cs::kMembers, cs::kRoles, cs::kEmojis, cs::kInvites, cs::kPrivacy,
                cs::kWelcome, cs::kFeed};
  EXPECT_EQ(cs::visible_tabs(*d.store().community(kOwned), me), staff);
  EXPECT_EQ(cs::visible_tabs(*d.store().community(kAdmin), me), staff);
  EXPECT_EQ(cs::visible_tabs(*d.store().community(kModerated), me), (T{cs::kMembers, cs::kInvites}));
  // A member whose custom role grants "channels".
  store::Community c = *d.store().community(kMember);
  // c is a copy, so the new role stays out of the demo's store. The member refers to the role by
  // its id "canais", while the permission "channels" is what brings in the Channels tab.
  c.customRoles.push_back({"canais", "Canais", "#08ec63", {"channels"}});
  c.memberRoles[me] = {"canais"};
  EXPECT_EQ(cs::visible_tabs(c, me), (T{cs::kChannels, cs::kMembers, cs::kInvites}));
  // Delete: only the owner keeps it; an admin falls back to the first tab.
  EXPECT_EQ(cs::selected_tab(*d.store().community(kOwned), me, cs::kDelete), cs::kDelete);
  EXPECT_EQ(cs::selected_tab(*d.store().community(kAdmin), me, cs::kDelete), cs::kGeneral);
  // A moderator has no General tab, so the selection becomes the first one they do have, Members.
  EXPECT_EQ(cs::selected_tab(*d.store().community(kModerated), me, cs::kGeneral), cs::kMembers);
}

TEST(CommunitySettingsOpening, RequestsByRoleAndTheModeratorLandsOnMembers) {
  {
    Demo d;
    const size_t from = d.sent().size();
    open(d, kOwned);
    const auto t = types_since(d, from);
    // This list is both the filter and the expected order. Other frames sent during the opening
    // are dropped, and what remains must be these four, once each, in this sequence; a repeated or
    // swapped request fails the comparison.
    const std::vector<std::string> want{"members:list", "invite:list", "bans:list", "community:requests"};
    std::vector<std::string> got;
    for (const auto& x : t)
      if (std::find(want.begin(), want.end(), x) != want.end()) got.push_back(x);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(has(d, "cs-settings-2"));  // General
    EXPECT_TRUE(has(d, "cs-trash-2"));     // the owner's Delete item
  }
  {
    Demo d;
    const size_t from = d.sent().size();
    // Starts from a tab the moderator lacks, so the opening has to replace it. Set after open, it
    // would miss that check.
    d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kGeneral; });
    open(d, kModerated);
    const auto t = types_since(d, from);
    // The owner's opening asks for the bans; a moderator's must not, yet it still asks for the
    // members exactly once.
    EXPECT_EQ(std::count(t.begin(), t.end(), "bans:list"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "members:list"), 1);
    // The stored tab itself has changed, not just what is drawn, so later code that reads
    // settings_tab sees Members too.
    EXPECT_EQ(d.shell_state().controls.settings_tab, cs::kMembers);
    EXPECT_FALSE(has(d, "cs-settings-2"));
    EXPECT_TRUE(d.shows_text("Membros."));
  }
}

TEST(CommunitySettingsGate, OfflineChangesSendNothingAndShowNoMark) {
  Demo d;
  open(d, kOwned);
  // The connection drops only after the modal is open, so the opening runs as usual and its frames
  // are already behind the count taken next.
  d.update([](Store& s) { s.on_gateway_closed(); });
  const size_t before = d.sent_of("community:update");
  // Starts as true so that the check below can pass only if apply_settings_change ran and returned
  // false.
  bool sent = true;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sent = cs::apply_settings_change(sh, cx, kOwned, boost::json::parse(R"({"listed":true})"));
  });
  EXPECT_FALSE(sent);
  // The General tab's name field commits through the same gate.
  d.shell_state().name_input.update(d.app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("Nome novo", tc);
    // Losing the focus is what commits the name, so the blur is emitted without a change event
    // before it.
    tc.emit(gui::TextInputBlur{});
  });
  d.pump();
  EXPECT_EQ(d.sent_of("community:update"), before);
  EXPECT_FALSE(d.shell_state().saved_flash_at);
  EXPECT_TRUE(d.shell_state().modal);  // the modal stays
}

TEST(CommunitySettingsPrivacy, GateChips) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kPrivacy; });
  open(d, kOwned);
  // A chip's id is "cs-gate-" followed by its gate value, so the bare prefix is the chip of the
  // empty gate.
  ASSERT_TRUE(has(d, "cs-gate-"));
  const size_t before = d.sent_of("community:update");
  d.window->click("cs-gate-");  // already the community's gate
  d.pump();
  EXPECT_EQ(d.sent_of("community:update"), before);
  d.window->click("cs-gate-member10");
  d.advance(50ms);
  ASSERT_EQ(d.sent_of("community:update"), before + 1);
  EXPECT_NE(d.sent().back().find(R"("gate":"member10")"), std::string::npos) << d.sent().back();
  EXPECT_TRUE(has(d, "cs-saved"));
  EXPECT_TRUE(d.shows_text("Salvo."));
}

TEST(CommunitySettingsDelete, NameMatchesTrimmedWithCaseKept) {
  // White space at both ends, the line break included, is dropped before comparing, but "devs" for
  // "Devs" is refused.
  EXPECT_TRUE(cs::delete_matches("  Devs do Nordeste \n", "Devs do Nordeste"));
  EXPECT_FALSE(cs::delete_matches("devs do nordeste", "Devs do Nordeste"));
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kDelete; });
  open(d, kOwned);
  ASSERT_TRUE(has(d, "cs-del-go"));
  d.window->click("cs-del-go");  // no name typed: nothing
  d.pump();
  EXPECT_TRUE(d.shell_state().modal);
  // The blanks around the name go through the real input, so the button is held to the same
  // trimming as delete_matches. The modal then closes and one delete frame goes out.
  set_text(d, *d.shell_state().controls.delete_confirmation, " Devs do Nordeste ");
  d.advance(50ms);
  d.window->click("cs-del-go");
  d.advance(50ms);
  EXPECT_FALSE(d.shell_state().modal);
  EXPECT_EQ(d.sent_of("community:delete"), 1u);
}

TEST(CommunitySettingsChannels, DragOntoARowOfAnotherCategorySendsOneLayout) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kChannels; });
  open(d, kOwned);
  const std::string a = "cs-row-c-0000000001/vagas", b = "cs-row-c-0000000001/sala-de-estar";
  ASSERT_TRUE(has(d, a));
  ASSERT_TRUE(has(d, b));
  const size_t before = d.sent_of("channel:layout");
  // Both centres are taken before the press, while the rows stand in their resting layout.
  const gui::Point from = d.window->center_of(a), to = d.window->center_of(b);
  d.window->mouse_down(from);
  // The drag takes two moves with the button held: 8 px to get it going, then a jump onto the
  // target row, so that the release finds that row under the pointer.
  d.window->window().dispatch_mouse_move({{from.x, from.y + 8}, gui::MouseButton::Left, {}});
  d.window->window().dispatch_mouse_move({to, gui::MouseButton::Left, {}});
  d.window->mouse_up(to);
  d.advance(50ms);
  ASSERT_EQ(d.sent_of("channel:layout"), before + 1);
  const std::string& f = d.sent().back();
  // The dragged text channel has to carry the voice category's id. Its place in the frame's text
  // stands for its place in the layout: dropped on a row, it goes before that row.
  const auto va = f.find(R"("id":"c-0000000001/vagas","cat":"c-0000000001/cat-voz")");
  const auto vb = f.find(R"("id":"c-0000000001/sala-de-estar")");
  EXPECT_NE(va, std::string::npos) << f;
  EXPECT_LT(va, vb) << f;
}

TEST(CommunitySettingsWelcome, TextTypedJustBeforeClosingIsSavedOnceForItsCommunity) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kWelcome; });
  open(d, kOwned);
  const size_t before = d.sent_of("community:update");
  set_text(d, d.shell_state().community_settings.welcome_text_inputs[0], "Oi, gente");
  // Shorter than the pause the timed save waits for, so the save is still pending and the closing
  // has to send it.
  d.advance(200ms);
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) { sh.close_modal(cx); });
  ASSERT_EQ(d.sent_of("community:update"), before + 1);
  EXPECT_NE(d.sent().back().find(kOwned), std::string::npos);
  EXPECT_NE(d.sent().back().find("Oi, gente"), std::string::npos);
  // Runs well past the timed save's delay. If closing left the timer armed, a second frame would
  // show up here.
  d.advance(1500ms);
  EXPECT_EQ(d.sent_of("community:update"), before + 1);
}

// Each text of the Welcome tab goes by its own saver as a one-key change when its input loses
// the focus: the welcome keeps its first 500 characters and any byte changed counts; the rules
// keep 1,500 and white space at their ends is no change (changed rules ask every member to
// accept them again).
TEST(CommunitySettingsWelcome, EachTextSavesItsOwnKeyWithinItsLimit) {
  Demo d;
  // Writes both texts straight into the store. It runs again before every case, so each one is
  // compared with "Oi" and "Sem spam." whatever the case before it saved.
  auto stored = [&] {
    d.update([](Store& s) {
      for (auto& c : s.communities)
        if (c.id == kOwned) c.welcome = "Oi", c.rules = "Sem spam.";
    });
  };
  stored();
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kWelcome; });
  open(d, kOwned);
  std::string cedillas;
  // Each ç takes two bytes in UTF-8, so 600 of them are 1,200 bytes. Keeping 500 characters leaves
  // 1,000 bytes, which is the substr(0, 1000) expected below; a limit counted in bytes would keep
  // only 250 of them.
  for (int i = 0; i < 600; ++i) cedillas += "ç";
  struct Case {
    size_t input;  // 0 the welcome, 1 the rules
    std::string typed;
    std::optional<std::string> patch;
  };
  // No patch means no frame may go out. White space inside the rules does count as a change, as
  // the double blank in "Sem  spam." shows, while the same text with blanks only at its ends is
  // not sent.
  const Case cases[] = {
      {1, "  Sem spam.\n", std::nullopt},
      {1, "Sem  spam.", R"({"rules":"Sem  spam."})"},
      {1, std::string(1600, 'r'), R"({"rules":")" + std::string(1500, 'r') + R"("})"},
      {0, "Oi", std::nullopt},
      {0, "Oi ", R"({"welcome":"Oi "})"},
      {0, cedillas, R"({"welcome":")" + cedillas.substr(0, 1000) + R"("})"},  // characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 20));
    stored();
    const Input& in = d.shell_state().community_settings.welcome_text_inputs[c.input];
    set_text(d, in, c.typed);
    // Counted between typing and blur, with no clock advance in between, so the one frame expected
    // has to come from the lost focus and not from the timed save.
    const size_t before = d.sent_of("community:update");
    in.update(d.app, [](gui::TextInput&, gui::Context<gui::TextInput>& tc) { tc.emit(gui::TextInputBlur{}); });
    d.pump();
    if (!c.patch) {
      EXPECT_EQ(d.sent_of("community:update"), before);
      continue;
    }
    ASSERT_EQ(d.sent_of("community:update"), before + 1);
    const std::string& f = d.sent().back();
    // Matches the id, the complete patch object and the brace after it, so a second key travelling
    // in the patch would fail.
    EXPECT_NE(f.find(std::string(R"("id":")") + kOwned + R"(","patch":)" + *c.patch + "}"), std::string::npos) << f;
  }
}

// The text saves ask for no sound; a one-key choice asks for 18.
TEST(CommunitySettingsWelcome, TextSavesAskForNoSoundAndChoicesAskFor18) {
  Demo d;
  std::vector<uint8_t> asked;
  // Replaces the hook the savers call for a sound and records each kind asked for, in order.
  store::sfx_requests() = [&](uint8_t kind) { asked.push_back(kind); };
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kWelcome; });
  open(d, kOwned);
  const size_t before = d.sent_of("community:update");
  set_text(d, d.shell_state().community_settings.welcome_text_inputs[0], "Oi, gente");
  d.advance(1200ms);  // the timed save
  set_text(d, d.shell_state().community_settings.welcome_text_inputs[1], "Sem spam.");
  d.advance(1200ms);
  set_text(d, d.shell_state().community_settings.invites_input, " turma ");
  bool linked = false;
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) { linked = cs::save_custom_link(sh, cx, kOwned); });
  EXPECT_TRUE(linked);
  // Three frames: the welcome, the rules and the custom link. The link goes out as a community
  // update as well.
  EXPECT_EQ(d.sent_of("community:update"), before + 3);
  // Only kind 18 is counted, so some other sound asked for along the way does not matter.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 18), 0);
  d.update_shell([](Shell& sh, gui::Context<Shell>& cx) {
    cs::apply_settings_change(sh, cx, kOwned, boost::json::parse(R"({"rulesAccept":true})"));
  });
  EXPECT_EQ(std::count(asked.begin(), asked.end(), 18), 1);
  // The hook holds a reference to asked, which dies with this test, so it has to be emptied before
  // returning.
  store::sfx_requests() = {};
}

// The title row sits clear of the host's close button and scrolls away with a long tab; the
// button still closes the modal over the scrolled tab.
TEST(CommunitySettingsLayout, TheTitleScrollsWithTheTabClearOfTheCloseButton) {
  Demo d;
  open(d, kOwned);
  // A tab item's id is "cs-" plus its icon's name, as in cs-settings-2 for General, so the test
  // asks tab_icon instead of spelling it out.
  d.window->click("cs-" + std::string(cs::tab_icon(cs::kMembers)));
  d.advance(600ms);
  ASSERT_TRUE(has(d, "cs-tab-body"));
  ASSERT_TRUE(has(d, "modal-close"));
  const gui::Bounds close = d.window->bounds_of("modal-close");
  const gui::Bounds title = d.window->bounds_of("cs-title");
  EXPECT_LE(title.right(), close.left()) << "the title runs under the close button";
  const gui::Bounds body = d.window->bounds_of("cs-body");
  const gui::Bounds tab = d.window->bounds_of("cs-tab-body");
  d.window->move_to(body.center());
  for (int i = 0; i < 4; ++i) {
    d.window->scroll("cs-body", {0, 200});
    d.advance(50ms);
  }
  const gui::Bounds scrolled_tab = d.window->bounds_of("cs-tab-body");
  // This must stop the test: with no movement both differences below would be 0 and the comparison
  // would pass without proving anything.
  ASSERT_LT(scrolled_tab.top(), tab.top()) << "the tab did not scroll";
  EXPECT_FLOAT_EQ(d.window->bounds_of("cs-title").top() - title.top(), scrolled_tab.top() - tab.top())
      << "the title does not scroll with the tab";
  d.window->click("modal-close");
  d.advance(400ms);
  EXPECT_FALSE(d.shell_state().modal);
}

// Typing in the member search asks the server once the typing pauses; "Show more" pages that
// same filter and an emptied field asks for everyone again.
TEST(CommunitySettingsMembers, SearchWaitsForThePauseAndPagesTheSameFilter) {
  Demo d;
  d.update_shell([](Shell& sh, gui::Context<Shell>&) { sh.controls.settings_tab = cs::kMembers; });
  open(d, kOwned);
  ASSERT_TRUE(has(d, "cs-mem-search"));
  const Input& in = d.shell_state().community_settings.members_filter_input;
  const size_t before = d.sent_of("members:list");
  // Each change restarts the wait, so 60 ms between texts keeps the request back although 300 ms
  // pass in total. The 300 ms that follow complete the pause after the last text.
  for (const char* typed : {"a", "an", "ana", "ana ", "ana b"}) {
    set_text(d, in, typed);
    d.advance(60ms);
  }
  EXPECT_EQ(d.sent_of("members:list"), before) << "still typing";
  d.advance(300ms);
  ASSERT_EQ(d.sent_of("members:list"), before + 1) << "five letters in 300 ms: one request";
  EXPECT_NE(d.sent().back().find(R"("q":"ana b")"), std::string::npos) << d.sent().back();
  EXPECT_FALSE(d.store().members_append) << "the answer replaces the list";

  d.advance(500ms);  // the demo's answer to the search has arrived
  // A next-page cursor makes the button appear, and the same 42 must come back as "after" in the
  // request. It is set once the search's answer is in, since an answer arriving later could
  // replace it.
  d.update([](Store& s) { s.members_next[kOwned] = 42; });
  d.advance(100ms);
  ASSERT_TRUE(has(d, "cs-more-m"));
  // The button sits under the member list: scroll the settings body to it.
  for (int i = 0; i < 40; ++i) {
    const gui::Bounds body = d.window->bounds_of("cs-body");
    const gui::Bounds more = d.window->bounds_of("cs-more-m");
    // Stops once the button's lower edge is inside the body; a click on a button below the fold
    // would miss it. The redraw at the end of each round gives the next one fresh bounds.
    if (more.origin.y + more.size.height <= body.origin.y + body.size.height) break;
    d.window->move_to(gui::Point{body.origin.x + 8, body.center().y});
    d.window->scroll("cs-body", {0, 400});
    d.pump();
    d.window->draw_if_needed();
  }
  d.window->click("cs-more-m");
  d.pump();
  ASSERT_EQ(d.sent_of("members:list"), before + 2);
  EXPECT_NE(d.sent().back().find(R"("q":"ana b")"), std::string::npos) << d.sent().back();
  EXPECT_NE(d.sent().back().find(R"("after":42)"), std::string::npos) << d.sent().back();

  // An empty filter is still sent, as "q":"", after the same pause as any other text.
  set_text(d, in, "");
  d.advance(400ms);
  ASSERT_EQ(d.sent_of("members:list"), before + 3);
  EXPECT_NE(d.sent().back().find(R"("q":"")"), std::string::npos) << d.sent().back();
}

}  // namespace
}  // namespace zuna
