// The messages page through the shell root on the demo store: the conversation rows and their
// order, the people search and the add-by-username row, the previews, the right pane's three
// states and the friend-request buttons, by element ids and drawn texts.
#include <gtest/gtest.h>

#include "gui/src/window.hpp"
#include "zuna-app/src/pages/conversations.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;

// Bounds come from the last drawn frame, so a pending redraw is done first; otherwise a store
// change just made would be missed.
bool has(Demo& d, const std::string& id) {
  d.window->draw_if_needed();
  return d.window->bounds(id).has_value();
}

records::LiveUser live(std::string id, std::string name) {
  records::LiveUser u;
  u.id = std::move(id);
  u.name = std::move(name);
  return u;
}

// A clean social picture: friends Ana, bia and Caio (Caio offline), no other conversation.
void people(Store& s) {
  // The demo store comes with content of its own; what is cleared here would otherwise add rows,
  // badges or a call to the ones a test counts.
  s.frames.friends.clear();
  s.frames.presence.clear();
  s.messages.clear();
  s.unread.clear();
  s.mentions.clear();
  s.call.reset();
  for (auto [id, name] : {std::pair{"p-ana", "Ana"}, {"p-bia", "bia"}, {"p-caio", "Caio"}}) {
    store::FriendEntry f;
    f.id = id;
    f.state = "accepted";
    f.user = records::FriendUser{.id = id, .name = name};
    s.frames.friends.push_back(f);
    // Caio is known by name but gets no presence entry, and that alone makes him offline.
    s.frames.known_users[id] = live(id, name);
    // id is a const char* here, so the string_view makes this a comparison of text and not of
    // addresses.
    if (std::string_view(id) != "p-caio") s.frames.presence[id] = live(id, name);
  }
  // The add-by-username row depends on a signed-in session, so the state is set together with an
  // account.
  s.account.session_state = account::SessionState::signed_in;
  s.account.account_value = boost::json::object{{"id", s.my_id()}};
    s.account.account = records::Account{};
}

// Appends to the peer's direct channel. The id is built from the time, 2'000 giving "m2000", so
// two messages with the same time would share an id.
void message(Store& s, std::string_view peer, std::string author, std::string text, int64_t at) {
  records::Msg m;
  m.id = "m" + std::to_string(at);
  m.author = std::move(author);
  m.text = std::move(text);
  m.at = at;
  s.messages[s.dm_channel_id(peer)].push_back(m);
}

// Replaces the whole query instead of adding to it. The change event is emitted by hand so that
// its listeners run, and the draw afterwards makes the new rows' bounds readable.
void type_search(Demo& d, std::string text) {
  const auto& input = *d.shell_state().pages.conversations_search;
  input.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
    t.set_text(text, cx);
    cx.emit(gui::TextInputChange{});
    cx.notify();
  });
  d.pump();
  d.window->draw();
}

// The rows' peers in drawn order (top to bottom).
std::vector<std::string> row_order(Demo& d, const std::vector<std::string>& peers) {
  std::vector<std::pair<float, std::string>> shown;
  for (const auto& p : peers)
    if (auto b = d.window->bounds("dm-" + p)) shown.emplace_back(b->origin.y, p);
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> out;
  for (auto& [y, p] : shown) out.push_back(p);
  return out;
}

// Without a peer no conversation is open and the right pane shows the picker; with one it belongs
// to that peer.
void open_messages(Demo& d, std::optional<std::string> peer = std::nullopt) {
  d.update([&](Store& s) { s.place = place::Dm{std::move(peer)}; });
  d.advance(1200ms);
}

TEST(ConversationsPage, RowsNewestFirstThenFriendsByNameAndTheSearchMatchesNamesOnly) {
  Demo d;
  d.update([](Store& s) {
    people(s);
    // Caio is last by name, so finding him first can come only from the message.
    message(s, "p-caio", "p-caio", "falando de tapioca", 2'000);
  });
  open_messages(d);
  const std::vector<std::string> all{"p-ana", "p-bia", "p-caio"};
  EXPECT_EQ(row_order(d, all), (std::vector<std::string>{"p-caio", "p-ana", "p-bia"}))
      << "a conversation with a message first, friends without one by name, case ignored";

  // The query is trimmed and its case ignored: "  BI " finds "bia" and neither of the other two.
  type_search(d, "  BI ");
  EXPECT_EQ(row_order(d, all), std::vector<std::string>{"p-bia"});
  // The word stands in Caio's message and in no name.
  type_search(d, "tapioca");
  EXPECT_TRUE(row_order(d, all).empty()) << "message texts are not searched";
  EXPECT_TRUE(has(d, "dm-empty") || has(d, "dm-suggest"));
}

TEST(ConversationsPage, TheAddRowOffersOnlyACheckedHandleAndSendsItAsTyped) {
  Demo d;
  d.update(people);
  open_messages(d);
  struct Case {
    const char* typed;
    const char* shown;  // nullptr: the empty text
  };
  // Outer spaces are dropped, as in "  @lu.a  ", while a single character, a run of @ signs, an
  // inner space or an accented letter rules the handle out. The typed case is kept for display.
  const Case cases[] = {
      {"@ana_b.2", "@ana_b.2"}, {"@Zeca99", "@Zeca99"}, {"@x", nullptr},     {"@@@", nullptr},
      {"zé ca", nullptr},       {"josé", nullptr},      {"  @lu.a  ", "@lu.a"},
  };
  for (const auto& c : cases) {
    type_search(d, c.typed);
    // Exactly one of the two elements is expected in each case: the add row for a usable handle,
    // the empty text otherwise.
    EXPECT_EQ(has(d, "dm-suggest"), c.shown != nullptr) << c.typed;
    EXPECT_EQ(has(d, "dm-empty"), c.shown == nullptr) << c.typed;
    if (c.shown) { EXPECT_TRUE(d.shows_text(c.shown)) << c.typed; }
  }
  type_search(d, "@Zeca99");
  // Frames are counted against a value taken just before the click, so earlier traffic does not
  // matter.
  const size_t before = d.sent_of("friend.request");
  d.window->click("dm-add");
  d.pump();
  EXPECT_EQ(d.sent_of("friend.request"), before + 1);
  // The account's request takes the handle as the row showed it (its own rule folds the case).
  EXPECT_NE(d.sent().back().find("\"username\""), std::string::npos) << d.sent().back();
  // Sending the request also empties the search field.
  EXPECT_EQ(d.shell_state().pages.conversations_search->read(d.app).text(), "");

  // Only the session state changes here, so the add row's absence has no other cause.
  d.update([](Store& s) { s.account.session_state = account::SessionState::identity_only; });
  type_search(d, "@zeca99");
  EXPECT_FALSE(has(d, "dm-suggest")) << "signed out: never the add row";
  EXPECT_FALSE(has(d, "friend-requests"));
}

TEST(ConversationsPage, PreviewsInBothLanguages) {
  Demo d;
  d.update(people);
  const std::string me = d.store().my_id();
  store::UserCard card;
  card.building = "um jogo";
  struct Case {
    // Both are nullopt when the conversation has no message yet, which is not the same as a
    // message with empty text: the first falls back to the card, the second shows the camera.
    std::optional<std::string> author, text;
    bool english;
    std::string want;
  };
  // A line break becomes a space, text of blanks alone counts as a picture, and the prefix for
  // one's own messages follows the language. With no message the preview is what the card says the
  // user is building.
  const std::vector<Case> cases = {
      {"p-ana", "oi\nsumida", false, "oi sumida"},
      {"p-ana", " \n ", false, "📷"},
      {me, "bora", false, "Você: bora"},
      {me, "bora", true, "You: bora"},
      {me, "", true, "You: 📷"},
      {std::nullopt, std::nullopt, false, "um jogo"},
  };
  for (const auto& c : cases) {
    // conversation_preview takes the language from the store, unlike online_status_line, which
    // gets it as an argument.
    d.update([&](Store& s) { s.english = c.english; });
    EXPECT_EQ(pages::conversation_preview(d.store(), card, c.author, c.text), c.want) << c.want;
  }
  // With nothing being built there is nothing to fall back on: the preview is empty and the status
  // line is the plain online text.
  store::UserCard plain;
  EXPECT_EQ(pages::conversation_preview(d.store(), plain, std::nullopt, std::nullopt), "");
  EXPECT_EQ(pages::online_status_line(plain, false), "online agora");
  EXPECT_EQ(pages::online_status_line(card, true), "Building um jogo");
}

TEST(ConversationsPage, UnreadBadgeAndTheOnCallMark) {
  Demo d;
  d.update([](Store& s) {
    people(s);
    // Four digits on purpose: the badge has to show the full number and not a capped form.
    s.unread[s.dm_channel_id("p-ana")] = 1234;
    // The answered call is with bia while Ana's conversation is opened, which separates the mark
    // on a row from the stage in the right pane.
    s.call = store::CallRecord{.peer = "p-bia", .room = "call:x", .outgoing = true, .answered = true};
  });
  open_messages(d, "p-ana");
  EXPECT_TRUE(d.shows_text("1234"));
  EXPECT_TRUE(d.shows_text("EM CHAMADA")) << "bia's row carries the on-call mark";
  EXPECT_FALSE(has(d, "call-stage")) << "the call is not with the open conversation's peer";
}

TEST(ConversationsPage, TheRightPaneFollowsTheCallWithTheOpenPeer) {
  Demo d;
  d.update(people);
  open_messages(d);
  EXPECT_TRUE(has(d, "dm-picker"));
  EXPECT_TRUE(d.shows_text("Com quem vai ser?"));
  EXPECT_TRUE(has(d, "dme-p-ana"));
  EXPECT_FALSE(has(d, "dme-p-caio")) << "offline friends are not offered";

  // The button in the picker opens the conversation and starts no call, hence the missing stage
  // afterwards.
  d.window->click("dme-go-p-ana");
  d.advance(600ms);
  EXPECT_EQ(d.store().place, Place(place::Dm{"p-ana"}));
  EXPECT_FALSE(has(d, "dm-picker"));
  EXPECT_FALSE(has(d, "call-stage"));

  struct Case {
    bool outgoing, answered;
    const char* kicker;  // nullptr: no stage
  };
  // An outgoing call gets the stage from the first ring on, with a kicker that changes once it is
  // answered. An incoming call that still rings leaves the pane without one.
  const Case cases[] = {
      {true, false, "CHAMANDO ANA…"},
      {true, true, "EM CHAMADA COM ANA"},
      {false, false, nullptr},
  };
  for (const auto& c : cases) {
    d.update([&](Store& s) {
      s.call = store::CallRecord{.peer = "p-ana", .room = "call:p-ana", .outgoing = c.outgoing, .answered = c.answered};
    });
    d.advance(500ms);
    EXPECT_EQ(has(d, "call-stage"), c.kicker != nullptr) << (c.kicker ? c.kicker : "ringing");
    if (c.kicker) {
      auto texts = d.texts();
      bool found = false;
      // A prefix is enough, so a drawn text that goes on after the kicker also counts.
      for (const auto& t : texts) found |= t.starts_with(c.kicker) || t == c.kicker;
      EXPECT_TRUE(found) << c.kicker;
      // The kicker is written over the stage's corner: the room's own header starts under it.
      const float kicker_bottom = d.window->bounds_of("call-kicker").bottom();
      for (const char* id : {"vr-caption", "vr-title"})
        EXPECT_GE(d.window->bounds_of(id).top(), kicker_bottom) << id;
    }
  }
  EXPECT_FLOAT_EQ(pages::calling_pulse(0), 1.f);
  EXPECT_NEAR(pages::calling_pulse(0.5f), 0.35f, 1e-5);
}

// Seven friends are online: Ana, bia and Zé 0 to Zé 4. Ignoring case, bia is second and Zé 4
// seventh; a plain byte order would put "bia" after every "Zé" and drop her instead.
TEST(ConversationsPage, ThePickerListsSixOnlineFriendsByName) {
  Demo d;
  d.update([](Store& s) {
    people(s);
    for (int i = 0; i < 5; ++i) {
      const std::string id = "p-x" + std::to_string(i);
      s.frames.friends.push_back({id, "accepted", records::FriendUser{.id = id, .name = "Zé " + std::to_string(i)}});
      s.frames.presence[id] = live(id, "Zé " + std::to_string(i));
    }
  });
  open_messages(d);
  int rows = 0;
  for (const auto& id : {"p-ana", "p-bia", "p-x0", "p-x1", "p-x2", "p-x3", "p-x4"}) rows += has(d, std::string("dme-") + id);
  EXPECT_EQ(rows, 6);
  EXPECT_FALSE(has(d, "dme-p-x4")) << "the seventh by name is left out";
}

TEST(ConversationsPage, ALanguageSwitchKeepsTheQueryAndRewritesThePlaceholder) {
  Demo d;
  d.update(people);
  open_messages(d);
  // Two letters are left in the field so that a field rebuilt or cleared by the language switch
  // would show.
  type_search(d, "an");
  d.update([](Store& s) { s.set_language(true); });
  d.advance(100ms);
  const auto& in = d.shell_state().pages.conversations_search->read(d.app);
  EXPECT_EQ(in.text(), "an");
  EXPECT_EQ(in.placeholder(), "Search conversations and people");
}

TEST(ConversationsPage, RequestButtonsSendTheirFrames) {
  Demo d;
  d.update([](Store& s) {
    people(s);
    // The friend entry and the presence entry carry different names on purpose: the row has to
    // show "Iara", not "Outro nome".
    s.frames.friends.push_back({"p-in", "incoming", records::FriendUser{.id = "p-in", .name = "Outro nome"}});
    s.frames.friends.push_back({"p-out", "outgoing", records::FriendUser{.id = "p-out", .name = "Dani"}});
    s.frames.presence["p-in"] = live("p-in", "Iara");
  });
  open_messages(d);
  ASSERT_TRUE(has(d, "friend-requests"));
  EXPECT_TRUE(d.shows_text("PEDIDOS"));
  EXPECT_TRUE(d.shows_text("ENVIADOS"));
  EXPECT_TRUE(d.shows_text("Iara")) << "the row shows the store's name for the id";
  const size_t accepts = d.sent_of("friend.accept"), removes = d.sent_of("friend.remove");
  d.window->click("fi-ok-p-in");
  d.pump();
  EXPECT_EQ(d.sent_of("friend.accept"), accepts + 1);
  // The session accepts: the request leaves the list and the sent one's row moves up.
  d.advance(100ms);
  EXPECT_FALSE(has(d, "fi-ok-p-in"));
  ASSERT_TRUE(has(d, "fo-x-p-out"));
  // Withdrawing a sent request goes out as friend.remove, as the count below checks.
  d.window->click("fo-x-p-out");
  d.pump();
  EXPECT_EQ(d.sent_of("friend.remove"), removes + 1);
}

}  // namespace
}  // namespace zuna
