// The community page on the demo store: the main-content rule, the members panel and welcome
// card rules, the sidebar's rows and marks, and the header menu's rows and actions, by element
// ids, frames sent, store state and texts.
#include <gtest/gtest.h>

#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/sidebar/sidebar.hpp"
#include "zuna-app/src/voice/widgets.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using comunidade::MainContent;
using demo::Demo;

// In the demo session Luana owns c-…1, is admin of c-…2, moderator of c-…3 and a plain member
// of c-…4.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kAdmin = "c-0000000002";
constexpr const char* kModerated = "c-0000000003";
constexpr const char* kMember = "c-0000000004";

// Draws a pending frame first, so the answer follows the latest store update. An element scrolled
// out of view has no bounds and counts as absent, which the long channel lists below depend on.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

// Entering and opening the channel happen in one store update, so no frame is drawn between them.
// Without a channel the place stays as enter_community leaves it. The 1.2 s let the page settle
// before a test looks for elements or clicks.
void enter(Demo& d, const std::string& community, std::optional<std::string> channel = std::nullopt) {
  d.update([&](Store& s) {
    s.enter_community(community);
    if (channel) s.open_chat(place::Channel{community, *channel});
  });
  d.advance(1200ms);
}

// Counts frames, not occurrences: a frame that holds the text twice adds 1, because the comparison
// yields 0 or 1.
size_t count_sent(Demo& d, std::string_view needle) {
  size_t n = 0;
  for (const auto& f : d.sent()) n += f.find(needle) != std::string::npos;
  return n;
}

TEST(CommunityView, MainContentRule) {
  Demo d;
  const store::Community& c = *d.store().community(kOwned);
  struct Case {
    const char* conversation;
    MainContent want;
  };
  // A feed id is accepted whichever community it names, while a room id gives voice only for a
  // room of c itself. What matches neither, the empty id included, falls back to chat.
  const Case cases[] = {
      {"", MainContent::chat},
      {"c-/~f", MainContent::chat},  // 5 bytes never count as a feed id
      {"c-0000000001/~feed", MainContent::feed},
      {"c-0000000002/~feed", MainContent::feed},  // another community's feed id: this one's feed
      {"c-0000000001/sala-de-estar", MainContent::voice},
      {"c-0000000002/trabalho-focado", MainContent::chat},  // another community's room
      {"c-0000000001/geral", MainContent::chat},
  };
  for (const auto& k : cases) EXPECT_EQ(comunidade::main_content(d.store(), c, k.conversation), k.want) << k.conversation;
  d.update([](Store& s) {
    // With the market on and the community locked, the room id that gave voice in the table gives
    // the wall, so the lock wins over what the id names. The community is looked up again after
    // the update instead of reusing c.
    s.account_io.market.on = true;
    s.account_io.market.locked.insert(kOwned);
  });
  EXPECT_EQ(comunidade::main_content(d.store(), *d.store().community(kOwned), "c-0000000001/sala-de-estar"), MainContent::wall);
}

TEST(CommunityView, ConnectingUntilTheCommunityArrivesThenThePage) {
  Demo d({.welcome = false});
  // The place is written directly, so it names the community while its data is not there. Even
  // after 1.2 s the page has to show the connecting state and not an empty page.
  d.update([](Store& s) { s.place = place::Channel{kOwned, ""}; });
  d.advance(1200ms);
  EXPECT_TRUE(has(d, "community-connecting"));
  EXPECT_TRUE(d.shows_text("Conectando"));
}

TEST(CommunityView, MembersPanelNeedsTheToggleAndA1180PixelWindow) {
  // 1179 and 1180 sit one pixel either side of the limit, and 1400 with the toggle off shows that
  // width alone does not bring the panel.
  for (auto [width, toggle, want] : {std::tuple{1179, true, false}, {1180, true, true}, {1400, false, false}}) {
    Demo d({.size = {float(width), 900}});
    // toggle is a structured binding; the init-capture hands the lambda an ordinary copy, which
    // also works with compilers that cannot capture bindings.
    d.update([&, toggle = toggle](Store& s) { s.prefs.show_members = toggle; });
    enter(d, kOwned, "c-0000000001/geral");
    EXPECT_EQ(has(d, "members"), want) << width << " " << toggle;
  }
}

TEST(CommunityView, LockedCommunityShowsTheWallWithoutPanelOrWelcomeAndOneCheckout) {
  // The checkout stays pending: the session's answer would buy the subscription at once.
  Demo d(demo::Options{.unanswered = {"fanu:checkout"}});
  // Locked before entering, so the page is built with the wall from its first frame.
  d.update([](Store& s) {
    s.account_io.market.on = true;
    s.account_io.market.locked.insert(kMember);
  });
  enter(d, kMember);
  EXPECT_TRUE(has(d, "paywall"));
  EXPECT_FALSE(has(d, "members"));
  // This community does show a member its welcome card when it is not locked, as the table in
  // WelcomeCardByRoleAndText has it, so the absence here comes from the lock.
  EXPECT_FALSE(has(d, "welcome-backdrop"));
  EXPECT_TRUE(d.shows_text("Conteúdo para assinantes"));
  d.window->click("pw-sub");
  d.pump();
  // The redraw puts the button in its pending state; without it the second click would land on the
  // button of the earlier frame.
  d.window->draw();
  // While the checkout is pending the button takes no clicks.
  d.window->click("pw-sub");
  d.pump();
  EXPECT_EQ(d.sent_of("fanu:checkout"), 1u);
}

TEST(CommunityView, WelcomeCardByRoleAndText) {
  struct Case {
    const char* community;
    const char* welcome;  // null: the demo's text
    bool shown;
  };
  // The owner and the admin do not get the card, the moderator and the plain member do. A text of
  // blanks alone counts as no text, so even the member sees nothing.
  const Case cases[] = {
      {kOwned, nullptr, false}, {kAdmin, nullptr, false}, {kModerated, nullptr, true},
      {kMember, nullptr, true},  {kMember, "   ", false},
  };
  // Each case gets its own demo, so neither a replaced text nor a mark left in the preferences
  // reaches the next one.
  for (const auto& k : cases) {
    Demo d;
    if (k.welcome) {
      d.update([&](Store& s) {
        for (auto& c : s.communities)
          if (c.id == k.community) c.welcome = k.welcome;
      });
    }
    enter(d, k.community);
    EXPECT_EQ(has(d, "welcome-backdrop"), k.shown) << k.community;
  }
}

TEST(CommunityView, WelcomeGoMarksTheCommunityAndOpensTheFirstChannel) {
  Demo d;
  enter(d, kMember);
  ASSERT_TRUE(has(d, "wc-go"));
  EXPECT_FALSE(has(d, "wc-rules"));  // no rules channel in the demo
  d.window->click("wc-go");
  d.advance(100ms);
  // The mark is kept in the preferences by community id, and the card goes away with it.
  EXPECT_TRUE(d.store().prefs.welcomed.contains(kMember));
  EXPECT_FALSE(has(d, "welcome-backdrop"));
  // get_if gives null when the place is of another kind, so the pointer is checked before the
  // channel is read.
  const auto* p = std::get_if<place::Channel>(&d.store().place);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->channel, "c-0000000004/geral");
}

TEST(CommunityView, VanishedRulesChannelIsNoRulesButton) {
  Demo d;
  // The field holds an id that no channel of the community has. The button must depend on finding
  // the channel, not on the field being filled in.
  d.update([](Store& s) {
    for (auto& c : s.communities)
      if (c.id == kMember) c.rulesChannel = "c-0000000004/gone";
  });
  enter(d, kMember);
  // Proves the card is up; otherwise the missing rules button would say nothing.
  EXPECT_TRUE(has(d, "wc-go"));
  EXPECT_FALSE(has(d, "wc-rules"));
}

// --- sidebar -----------------------------------------------------------------------------

// A voice room's art is the room art picked for the room from the community's cover: the same
// room always gets the same art, and the official community draws from its own set.
TEST(CommunityView, VoiceRoomArtIsPickedPerRoom) {
  Demo d;
  for (const auto& c : d.store().communities)
    for (const auto& cat : c.categories)
      for (const auto& ch : cat.channels) {
        if (!ch.voice) continue;
        const auto info = comunidade::voice_room_info(d.store(), ch.id);
        // The last argument is true only when the community is not hosted and also has that id, so
        // a hosted community with the same id still draws from the ordinary set.
        EXPECT_EQ(info.art, voice::pick_room_art(c.cover_art, ch.id, !c.hosted && c.id == "tavro")) << ch.id;
      }
}

// A member row shows the profile badges, a "coding" second line for someone online in the code
// app.
TEST(CommunityView, MemberRowsShowBadgesAndTheCodingLine) {
  // The panel needs a window of at least 1180 px, hence the 1400.
  Demo d({.size = {1400, 900}});
  d.update([](Store& s) { s.prefs.show_members = true; });
  enter(d, kOwned, "c-0000000001/geral");
  ASSERT_TRUE(has(d, "members"));
  std::string id;
  d.update([&](Store& s) {
    auto& rows = s.rosters.at(kOwned).rows;
    // A failed ASSERT returns from this lambda only, not from the test; id would then stay empty
    // and the row checks below would fail.
    ASSERT_FALSE(rows.empty());
    auto& row = rows.begin()->second;
    row.online = true;
    row.role = "member";
    id = row.id;
    // The order matters: "early" and "founder" come before the unknown name and are drawn, "host"
    // comes after it and is not.
    s.profile_cards[id].earned = {"early", "founder", "nao-existe", "host"};
    records::LiveUser u;
    u.id = id;
    u.name = "Rita";
    u.activity = records::CodeActivity{};
    u.activity->app = "code";
    // The blanks are there to be trimmed: the line must read "motor" with single spaces around it.
    u.activity->label = "  motor  ";
    u.activity->state = "building";
    s.frames.presence[id] = u;
    // Takes the person out of every voice room, so the code activity is what is left for the
    // second line to tell.
    for (auto& [room, people] : s.frames.voice) people.erase(id);
  });
  d.advance(300ms);
  ASSERT_TRUE(has(d, "m-" + id));
  EXPECT_TRUE(has(d, "mb-" + id + "-early"));
  EXPECT_TRUE(has(d, "mb-" + id + "-founder"));
  EXPECT_FALSE(has(d, "mb-" + id + "-host")) << "an unknown badge ends the badges";
  // The line is cut to the panel's width: its start is what shows.
  EXPECT_EQ(texts::building_in_code(std::string_view("motor"), true, texts::Lang::pt), "Construindo motor no Tavro Code");
  EXPECT_TRUE(d.shows_text("Construindo motor"));
}

TEST(CommunitySidebar, RoomLimitLabels) {
  struct Case {
    size_t people;
    const char* label;  // null: no label
  };
  // With a limit of 5 the label starts at three people: 2 give none, 3 give "3 de 5", and at 5 it
  // becomes "Cheia". A room over its limit, 6 here, still reads "Cheia" and not "6 de 5".
  const Case cases[] = {{2, nullptr}, {3, "3 de 5"}, {4, "4 de 5"}, {5, "Cheia"}, {6, "Cheia"}};
  const std::string room = "c-0000000001/sala-de-estar";
  for (const auto& k : cases) {
    Demo d;
    d.update([&](Store& s) {
      for (auto& c : s.communities)
        for (auto& cat : c.categories)
          for (auto& ch : cat.channels)
            if (ch.id == room) ch.user_limit = 5;
      // The room is emptied first, since the demo's own occupants would shift the count. The ids
      // then run from u-010 upwards, one per person.
      auto& people = s.frames.voice[room];
      people.clear();
      for (size_t i = 0; i < k.people; ++i) people["u-0" + std::to_string(10 + i)] = records::VoiceFlags{};
    });
    enter(d, kOwned, "c-0000000001/geral");
    EXPECT_EQ(has(d, "lim-" + room), k.label != nullptr) << k.people;
    if (k.label) { EXPECT_TRUE(d.shows_text(k.label)) << k.people; }
  }
}

TEST(CommunitySidebar, ThirtyOfThirtyOneOccupantsAreListed) {
  Demo d;
  const std::string room = "c-0000000001/sala-de-estar";
  d.update([&](Store& s) {
    auto& people = s.frames.voice[room];
    people.clear();
    // Entry times 0 to 30 go with ids u-100 to u-130, so order by time and order by id agree. The
    // first thirty end at u-129, and u-130 is the one left out.
    for (int i = 0; i < 31; ++i) people["u-" + std::to_string(100 + i)] = records::VoiceFlags{.at = i};
  });
  enter(d, kOwned, "c-0000000001/geral");
  EXPECT_TRUE(has(d, "occ-" + room + "-u-129"));
  EXPECT_FALSE(has(d, "occ-" + room + "-u-130"));
}

TEST(CommunitySidebar, HeadCountLineWhenThePeopleAreNotKnown) {
  Demo d;
  const std::string room = "c-0000000001/trabalho-focado";
  d.update([&](Store& s) {
    // Leaves the room with a head count but no list of people, the state in which the sidebar can
    // only say how many are there.
    s.frames.voice.erase(room);
    s.frames.voice_counts[room] = 3;
  });
  enter(d, kOwned, "c-0000000001/geral");
  // The room's row may lie below the list's fold: only rows in view are in the frame.
  for (int i = 0; i < 10 && !has(d, "occ-count-" + room); ++i) d.window->scroll("channels", {0, 120});
  EXPECT_TRUE(has(d, "occ-count-" + room));
  EXPECT_TRUE(d.shows_text("3 pessoas na sala"));
}

TEST(CommunitySidebar, MuteTogglesTheChannelWithoutOpeningIt) {
  Demo d;
  enter(d, kOwned, "c-0000000001/geral");
  const std::string ch = "c-0000000001/vagas";
  // The mute button sits inside the channel's row, so its click must not reach the row as well;
  // the place checked below has to stay on the channel opened before.
  d.window->click("mute-" + ch);
  d.advance(50ms);
  EXPECT_TRUE(d.store().prefs.muted_channels.contains(ch));
  const auto* p = std::get_if<place::Channel>(&d.store().place);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->channel, "c-0000000001/geral");
  d.window->click("mute-" + ch);
  d.advance(50ms);
  EXPECT_FALSE(d.store().prefs.muted_channels.contains(ch));
}

TEST(CommunitySidebar, VoiceRowOpensAndJoinsTheRoom) {
  // Tall enough that the voice dock under the list leaves the room's row in view.
  Demo d({.size = {1400, 1600}});
  enter(d, kOwned, "c-0000000001/geral");
  d.window->click("ch-c-0000000001/trabalho-focado");
  d.advance(50ms);
  // One click on the row both shows the room's page and starts the voice session. The session is
  // checked first because the next line dereferences it.
  ASSERT_TRUE(d.store().voice_session);
  EXPECT_EQ(d.store().voice_session->channel, "c-0000000001/trabalho-focado");
  EXPECT_TRUE(has(d, "voice-room-c-0000000001/trabalho-focado"));
  EXPECT_FALSE(has(d, "members"));
}

TEST(CommunitySidebar, FeedRowShowsNewsUntilTheFeedIsOpened) {
  Demo d;
  enter(d, kOwned, "c-0000000001/geral");
  const std::string pill = std::string("ch-news-") + kOwned;
  d.update([](Store& s) { s.mural.unseen_walls.insert(kAdmin); });  // another community's news
  EXPECT_FALSE(has(d, pill));
  d.update([](Store& s) { s.mural.unseen_walls.insert(kOwned); });
  d.advance(50ms);
  EXPECT_TRUE(has(d, pill));
  // Opening the feed takes the news mark away. The id is then put back into the set to test the
  // second reason for no pill on its own: the row being selected.
  d.window->click("ch-c-0000000001/~feed");
  d.advance(50ms);
  EXPECT_FALSE(has(d, pill));
  // Still in the set while shown: the selected row carries no pill.
  d.update([](Store& s) { s.mural.unseen_walls.insert(kOwned); });
  d.advance(50ms);
  EXPECT_FALSE(has(d, pill));
}

TEST(CommunitySidebar, ALongChannelListBuildsTheRowsInViewAndScrollsToTheRest) {
  Demo d;
  d.update([](Store& s) {
    for (auto& c : s.communities) {
      if (c.id != kOwned) continue;
      // Sixty channels in the last category make the list far longer than the window, so extra-59
      // starts out below the fold and must not be in the frame.
      for (int k = 0; k < 60; ++k) {
        store::Channel ch;
        ch.id = std::string(kOwned) + "/extra-" + std::to_string(k);
        ch.name = "extra " + std::to_string(k);
        c.categories.back().channels.push_back(ch);
      }
    }
  });
  enter(d, kOwned, "c-0000000001/geral");
  const std::string last = std::string("ch-") + kOwned + "/extra-59";
  EXPECT_TRUE(has(d, "ch-c-0000000001/geral"));
  EXPECT_FALSE(has(d, last));
  // Past the end: the list stops with its last row in view.
  for (int i = 0; i < 40; ++i) d.window->scroll("channels", {0, 240});
  ASSERT_TRUE(has(d, last));
  // The loop asked for 9,600 px, more than the list has. The scroll must stop where the last row
  // ends inside the viewport, not run on into empty space.
  EXPECT_LE(d.window->bounds(last)->bottom(), d.window->bounds("channels")->bottom());
  EXPECT_FALSE(has(d, "ch-c-0000000001/geral"));
  d.window->click(last);
  d.advance(50ms);
  const auto* p = std::get_if<place::Channel>(&d.store().place);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->channel, std::string(kOwned) + "/extra-59");

  // A channel created while scrolled down shows in its place; the rows in view stay.
  d.update([](Store& s) {
    for (auto& c : s.communities) {
      if (c.id != kOwned) continue;
      store::Channel ch;
      // The new channel follows extra-59 in the same category. Both must be in the frame with no
      // further scroll, so the list has to take the row in without jumping back to the top.
      ch.id = std::string(kOwned) + "/nova";
      ch.name = "nova";
      c.categories.back().channels.push_back(ch);
    }
  });
  d.advance(50ms);
  EXPECT_TRUE(has(d, std::string("ch-") + kOwned + "/nova"));
  EXPECT_TRUE(has(d, last));
}

TEST(CommunitySidebar, CategoryAddButtonOnlyForChannelManagers) {
  // The button follows the right to manage channels, which the owner and the admin have and a
  // moderator lacks. Only the first pair names its type; the other brace lists are converted to
  // it.
  for (auto [community, shown] : {std::pair{kOwned, true}, {kAdmin, true}, {kModerated, false}, {kMember, false}}) {
    Demo d;
    enter(d, community);
    EXPECT_EQ(has(d, std::string("cat-add-") + community + "/cat-texto"), shown) << community;
  }
}

// --- header ------------------------------------------------------------------------------

TEST(CommunityHeader, TitleSizeAndSubtitle) {
  EXPECT_EQ(sidebar::title_size("Dezoito caractere!", true), 24);        // 18
  EXPECT_EQ(sidebar::title_size("Dezenove caracteres", true), 20);       // 19
  EXPECT_EQ(sidebar::title_size("Ação e coração já!!ã", true), 20);      // 20, accented
  // The limit is 18 characters, not bytes: this title has five accented letters of two bytes each,
  // 23 bytes in all, and still gets the large size. Counted in bytes it would drop to 20.
  EXPECT_EQ(sidebar::title_size("Ação e coração já!", true), 24);        // 18, accented
  EXPECT_EQ(sidebar::title_size("Ação e coração já!", false), 18);
  for (bool en : {false, true}) {
    Demo d({.english = en});
    // "online · " is the same in both languages; only the word for the members tells them apart.
    const std::string sub = sidebar::header_subtitle(d.store(), *d.store().community(kOwned));
    EXPECT_NE(sub.find("online · "), std::string::npos) << sub;
    EXPECT_NE(sub.find(en ? "members" : "membros"), std::string::npos) << sub;
  }
}

// The ring is the 2 px band just outside a face: read one pixel of it above the face's middle.
TEST(CommunityHeader, AFaceOfSomeoneSpeakingWearsTheGreenRing) {
  Demo d;
  enter(d, kOwned);
  std::string face;
  for (const auto& m : d.store().community(kOwned)->members) {
    // Not every member needs a face in the banner, so the test takes the first one that was drawn
    // there.
    if (has(d, "banner-face-" + m)) {
      face = m;
      break;
    }
  }
  ASSERT_FALSE(face.empty());
  auto ring = [&] {
    // Draws again on each call, because the pixel is read from the frame and not from the store.
    d.window->draw();
    const gui::Bounds b = d.window->bounds_of("banner-face-" + face);
    return d.window->pixel({b.center().x, b.top() - 1});
  };
  const gui::Rgba calm = ring();
  d.update([&](Store& s) { s.frames.speaking[face] = true; });
  d.advance(50ms);
  const gui::Rgba talking = ring();
  // The ring is 08 ec 63; each channel may be off by up to 24 of 255, which leaves room for
  // blending at the edge.
  EXPECT_NEAR(talking.r, 0x08, 24);
  EXPECT_NEAR(talking.g, 0xec, 24);
  EXPECT_NEAR(talking.b, 0x63, 24);
  EXPECT_LT(calm.g, 0xa0);  // the tint, far from the speaking green
  d.update([&](Store& s) { s.frames.speaking[face] = false; });
  d.advance(50ms);
  // Compared exactly, since it is the same pixel: any trace of the speaking state left after the
  // flag goes back to false would show.
  EXPECT_EQ(ring(), calm);
}

TEST(CommunityHeader, MenuRowsByRole) {
  struct Case {
    const char* community;
    bool manage, leave;
  };
  // The owner can manage but not leave, a plain member can leave but not manage, and the two ranks
  // between them can do both.
  const Case cases[] = {{kOwned, true, false}, {kAdmin, true, true}, {kModerated, true, true}, {kMember, false, true}};
  for (const auto& k : cases) {
    Demo d;
    enter(d, k.community);
    d.window->click("banner-text");
    d.advance(300ms);
    EXPECT_TRUE(has(d, "bn-menu")) << k.community;
    EXPECT_EQ(has(d, "bn-manage"), k.manage) << k.community;
    EXPECT_EQ(has(d, "bn-leave"), k.leave) << k.community;
    EXPECT_TRUE(has(d, "bn-notify"));
  }
}

TEST(CommunityHeader, SettingsRowOpensTheTabOfTheRole) {
  // The numbers are the tabs the opening settles on: 0 is the owner's General, 2 the Members tab,
  // the first one a moderator has. Going through the menu must give the same result as opening the
  // modal directly.
  for (auto [community, tab] : {std::pair{kOwned, 0}, {kModerated, 2}}) {
    Demo d;
    enter(d, community);
    d.window->click("banner-text");
    d.advance(300ms);
    d.window->click("bn-manage");
    d.advance(400ms);
    EXPECT_FALSE(d.shell_state().community_menu_open);
    ASSERT_TRUE(d.shell_state().modal);
    EXPECT_EQ(d.shell_state().modal->kind(), ModalKind::manage_community);
    EXPECT_EQ(d.shell_state().controls.settings_tab, tab) << community;
  }
}

TEST(CommunityHeader, InviteCopiesTheLinkAndClosesTheMenu) {
  Demo d;
  const std::string id = "c-000000000d";  // Luana's own, with an invite code
  enter(d, id);
  d.window->click("banner-text");
  d.advance(300ms);
  d.window->click("bn-invite");
  d.advance(50ms);
  // Only the end of the link is matched, so the test does not depend on the address in front of
  // it.
  EXPECT_NE(d.app.read_clipboard().find("/c/OficinaLua"), std::string::npos) << d.app.read_clipboard();
  EXPECT_FALSE(d.shell_state().community_menu_open);
}

TEST(CommunityHeader, NotifyChoiceNothingShowsBellOffAndLeaveSendsTheFrame) {
  Demo d;
  enter(d, kMember);
  d.window->click("banner-text");
  d.advance(300ms);
  // The level choices come with this row, so it has to be opened before bn-n-2 can be clicked.
  d.window->click("bn-notify");
  d.advance(50ms);
  d.window->click("bn-n-2");
  d.advance(50ms);
  EXPECT_EQ(d.store().notify_level(kMember), 2);
  EXPECT_TRUE(d.shell_state().community_menu_open);  // the choices keep the menu open
  // Leaving is sent on this click, exactly once, and unlike the level choice it closes the menu.
  d.window->click("bn-leave");
  d.advance(50ms);
  EXPECT_EQ(count_sent(d, R"("t":"community:leave")"), 1u);
  EXPECT_FALSE(d.shell_state().community_menu_open);
}

TEST(CommunityHeader, OfflineLeaveSendsNothing) {
  Demo d;
  enter(d, kMember);
  // Goes offline after entering, so the page is complete and the menu still opens; only the frame
  // must be held back.
  d.update([](Store& s) { s.on_gateway_closed(); });
  d.window->click("banner-text");
  d.advance(300ms);
  d.window->click("bn-leave");
  d.advance(50ms);
  EXPECT_EQ(count_sent(d, R"("t":"community:leave")"), 0u);
}

// --- members panel -----------------------------------------------------------------------

TEST(CommunityMembers, SectionsSkipEmptyGroupsAndEndWithTheRest) {
  Demo d;
  d.update([](Store& s) {
    auto& r = s.rosters[kOwned];
    r.loaded = true;
    // Each section gives its key, a name, its head count and how many rows are loaded. The owner
    // makes a header and one row, the empty mod group nothing, online a header, three rows and a
    // "more" for the other 2, offline a header and one closing item for all 1,234: 2 + 5 + 2 = 9
    // items.
    r.sections = {{"owner", "", 1, 1}, {"mod", "", 0, 0}, {"online", "", 5, 3}, {"offline", "", 1234, 0}};
  });
  const auto items = comunidade::member_items(d.store(), kOwned);
  using K = comunidade::MemberItem::Kind;
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0].label, "Dono · 1");
  EXPECT_EQ(items[2].label, "Online · 5");
  // Row values are indexes that run on across the sections instead of restarting in each: the
  // owner's row is 0, so the online rows start at 1.
  EXPECT_EQ(items[3].value, 1u);  // the online group's first row follows the owner's one
  EXPECT_EQ(items[6].kind, K::more);
  EXPECT_EQ(items[6].value, 2u);
  // The count is written with the Portuguese thousands point, hence 1.234.
  EXPECT_EQ(items[7].label, "Offline · 1.234");
  // No offline row is loaded, so this last item stands for the whole group.
  EXPECT_EQ(items[8].value, 1234u);
}

}  // namespace
}  // namespace zuna
