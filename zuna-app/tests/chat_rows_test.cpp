// The chat view's header, conversation start, bodies and invite cards over a real Store.
#include <gtest/gtest.h>

#include <QTextLayout>
#include <boost/json.hpp>
#include <cstdlib>
#include <ctime>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::chat {
namespace {

using namespace std::chrono_literals;
// All messages here are stamped from this fixed time, so ages and day lines don't depend on the
// real clock.
constexpr int64_t kNow = 1'700'000'000'000;

// Each message gets the same time, one minute before kNow, so order within a conversation comes
// from the list a test passes to put, not from the times.
records::Msg message(std::string id, std::string author, std::string text) {
  records::Msg m;
  m.id = std::move(id);
  m.author = std::move(author);
  m.text = std::move(text);
  m.at = kNow - 60'000;
  return m;
}

// The id is copied, not moved, into c.id because it also prefixes the channel ids: "c1" gives
// "c1/geral", "c1/ideias" and "c1/sala". Tests open channels by those keys. Only geral has a
// topic, and it comes first, which is what makes it the channel with the owner's checklist; sala
// is the voice room.
store::Community community(std::string id, std::string owner, uint64_t members) {
  store::Community c;
  c.id = id;
  c.name = "Oficina";
  c.owner = std::move(owner);
  c.hosted = true;
  c.memberCount = members;
  c.invite = "Oficina Já";
  store::Category cat;
  cat.id = "cat";
  store::Channel geral{id + "/geral", "geral", "", store::TextPair{"Tudo aqui", "All here"}};
  store::Channel ideias{id + "/ideias", "ideias", ""};
  store::Channel sala{id + "/sala", "sala", ""};
  sala.voice = true;
  cat.channels = {geral, ideias, sala};
  c.categories = {cat};
  return c;
}

// Returns a reference into the Store, so call it inside an update and don't keep the result. A
// missing c1 throws, which fails the test with a clear message.
store::Community& mine(Store& s) {
  for (auto& c : s.communities)
    if (c.id == "c1") return c;
  throw std::runtime_error("no c1");
}

// One ChatView over a real Store, signed in as "me", the owner of c1. Tests change the Store or
// the view, draw, then look elements up by id in the last frame.
class ChatRowsTest : public test::CoreFixture {
 protected:
  gui::Entity<ChatView> view;
  std::optional<gui::TestWindow> win;

  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    start();
    update([](Store& s) {
      s.me = Me{.id = "me", .name = "Lia"};
      s.english = false;
      s.communities.push_back(community("c1", "me", 3));
    });
    view = ChatView::create(core, app);
    show(1400);
  }
  // The window goes before the view handle, since its root closure holds a copy of the same
  // entity.
  void TearDown() override {
    win.reset();
    view = {};
    ::unsetenv("TZ");
    ::tzset();
  }
  // Replaces the window but keeps the view, so the open conversation carries over and a test can
  // compare widths without opening it again.
  void show(float width) {
    win.reset();
    auto v = view;
    win = t.open_window({width, 900}, [v](gui::Window&, gui::App&) { return gui::AnyView(v); });
    draw();
  }
  // Gives tests write access to the view's fields. A write through it notifies nobody, so follow
  // it with draw().
  ChatView& cv() { return const_cast<ChatView&>(view.read(app)); }
  void open(std::string key) {
    view.update(app, [&](ChatView& v, gui::Context<ChatView>& cx) { v.open_conversation(key, &win->window(), cx); });
    draw();
  }
  // Forces one frame, then draws up to four more while the window still asks for them. The cap
  // keeps a running animation from holding the test here forever.
  void draw() {
    pump();
    win->draw();
    for (int i = 0; i < 4; ++i) {
      pump();
      if (!win->draw_if_needed()) break;
    }
    pump();
  }
  bool has(const std::string& id) { return win->bounds(id).has_value(); }
  std::string text_of(const std::string& id) {
    const auto b = win->bounds(id);
    if (!b) return "<none>";
    std::string out;
    for (const auto& p : win->window().scene().primitives()) {
      const auto* t = std::get_if<gui::TextPrim>(&p);
      if (!t || !t->text || !t->text->layout) continue;
      const auto c = t->bounds.center();
      if (c.x < b->left() || c.y < b->top() || c.x > b->right() || c.y > b->bottom()) continue;
      if (!out.empty()) out += " ";
      out += t->text->layout->text().toStdString();
    }
    return out;
  }
  // Replaces the conversation's whole list. The revision bump is what tells the view that the list
  // changed.
  void put(const std::string& key, std::vector<records::Msg> msgs) {
    update([&](Store& s) {
      s.messages[key] = std::move(msgs);
      s.bump_rev(key);
    });
    draw();
  }
};

TEST_F(ChatRowsTest, DirectHeaderCallButtonsByPresenceAndSelf) {
  struct Case {
    const char* name;
    std::string key;
    bool online;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Case> cases = {
      {"online peer", "dm:ana|me", true, {"dm-head-person", "dm-video", "dm-call"}, {"dm-call-off"}},
      {"offline peer", "dm:ana|me", false, {"dm-call-off"}, {"dm-video", "dm-call"}},
      {"myself", "dm:me|me", true, {"dm-head-person"}, {"dm-video", "dm-call", "dm-call-off"}},
  };
  for (const auto& c : cases) {
    update([&](Store& s) {
      // Presence starts empty in each case, so the offline case doesn't inherit ana from the
      // online one before it.
      s.frames.presence.clear();
      if (c.online) s.frames.presence["ana"] = records::LiveUser{.id = "ana", .name = "Ana"};
    });
    open(c.key);
    draw();
    for (const auto& id : c.shown) EXPECT_TRUE(has(id)) << c.name << " " << id;
    for (const auto& id : c.hidden) EXPECT_FALSE(has(id)) << c.name << " " << id;
    open("c1/ideias");  // the next case reopens the conversation
  }
  update([](Store& s) { s.frames.presence["ana"] = records::LiveUser{.id = "ana", .name = "Ana"}; });
  open("dm:ana|me");
  EXPECT_EQ(text_of("dm-status"), "online agora");
  link->sent.clear();
  win->click("dm-call");
  pump();
  EXPECT_TRUE(store().call.has_value());
  // A minor's account may not message a stranger: no call controls at all.
  update([](Store& s) {
    s.account.account = records::Account{};
    s.account.account->minor = true;
    // The click above left a call in the Store. With it gone and ana still online, the minor flag
    // is what remains to explain the missing buttons.
    s.call.reset();
  });
  draw();
  EXPECT_FALSE(has("dm-video"));
  EXPECT_FALSE(has("dm-call-off"));
}

TEST_F(ChatRowsTest, MembersToggleAtTheWideWidthAndTwoClicksToggleTwice) {
  open("c1/geral");
  EXPECT_TRUE(has("members-toggle"));
  EXPECT_EQ(text_of("ch-topic"), "Tudo aqui");
  const bool start = store().prefs.show_members;
  // Two clicks with no pump between them must cancel out: each has to flip the current preference,
  // not the value last drawn. The third click then leaves it flipped.
  win->click("members-toggle");
  win->click("members-toggle");
  pump();
  EXPECT_EQ(store().prefs.show_members, start);
  win->click("members-toggle");
  pump();
  EXPECT_EQ(store().prefs.show_members, !start);
  // The boundary is inclusive: at 1179 the toggle is gone, at 1180 it is back.
  show(1179);
  EXPECT_FALSE(has("members-toggle"));
  show(1180);
  EXPECT_TRUE(has("members-toggle"));
  cv().compact = true;
  draw();
  EXPECT_FALSE(has("chat-header"));
}

TEST_F(ChatRowsTest, ConversationStartVariants) {
  open("dm:ana|me");
  EXPECT_TRUE(has("dm-start"));
  EXPECT_NE(text_of("dm-start").find("Comece a conversa."), std::string::npos);
  open("c1/ideias");
  EXPECT_TRUE(has("channel-start"));
  EXPECT_NE(text_of("channel-start").find("Este é o começo de #ideias."), std::string::npos);
  // The owner's first channel: the checklist until all three steps are done.
  open("c1/geral");
  ASSERT_TRUE(has("checklist"));
  EXPECT_EQ(text_of("st-count"), "0/3");
  EXPECT_TRUE(has("st-invite-btn"));
  win->click("st-invite-btn");
  pump();
  // The invite "Oficina Já" loses its space and its accented letter on the way into the link,
  // leaving "OficinaJ".
  EXPECT_EQ(app.read_clipboard(), "https://tavrofanu.com.br/c/OficinaJ");
  update([](Store& s) {
    // Ticks the three steps at once: members go from 3, which still counted as 0/3, to 4, a
    // message of mine stands in another channel, and one person is in the voice room. Only geral's
    // revision is bumped, as it is the channel on screen.
    mine(s).memberCount = 4;
    s.messages["c1/ideias"] = {message("x", "me", "oi")};
    s.frames.voice_counts["c1/sala"] = 1;
    s.bump_rev("c1/geral");
  });
  draw();
  // Someone in the room ticked the voice step: all three done, the hero shows.
  EXPECT_FALSE(has("checklist"));
  EXPECT_TRUE(has("hero"));
  update([](Store& s) {
    s.frames.voice_counts.clear();
    s.bump_rev("c1/geral");
  });
  draw();
  EXPECT_TRUE(voice_step_is_done("c1"));  // it stays done for the run
  EXPECT_TRUE(has("hero"));
  cv().compact = true;
  draw();
  // In compact mode the conversation start shrinks to a strip 6 px high.
  EXPECT_EQ(win->bounds_of("intro").size.height, 6);
}

TEST_F(ChatRowsTest, VoiceButtonMarksTheStepEvenWhenJoiningFails) {
  // A community of its own is needed: finished voice steps are kept per community id for the whole
  // run, so c1 may already be done from another test.
  update([](Store& s) { s.communities.push_back(community("c2", "me", 1)); });
  open("c2/geral");
  ASSERT_TRUE(has("st-voice-btn"));
  EXPECT_FALSE(voice_step_is_done("c2"));
  win->click("st-voice-btn");
  pump();
  EXPECT_TRUE(voice_step_is_done("c2"));
}

TEST_F(ChatRowsTest, StrangerMediaAndTheReveal) {
  update([](Store& s) {
    s.account.account = records::Account{};
    s.account.account->settings.blur_strangers = true;
    s.account.account_value = boost::json::object{{"id", "me"}};
  });
  auto pic = message("p1", "ana", "");
  // The two files differ in name, type and address but share author and size, so the cover on p1
  // alone shows that pictures are hidden and documents are not.
  pic.file = records::FileInfo{{}, "foto.png", 100, "image/png", "https://files.example.com/foto.png"};
  auto pdf = message("p2", "ana", "");
  pdf.file = records::FileInfo{{}, "doc.pdf", 100, "application/pdf", "https://files.example.com/doc.pdf"};
  put("c1/ideias", {pic, pdf});
  open("c1/ideias");
  EXPECT_TRUE(has("hid-p1"));
  EXPECT_FALSE(has("hid-p2"));
  ASSERT_TRUE(has("show-p1"));
  win->click("show-p1");
  draw();
  EXPECT_FALSE(has("hid-p1"));
  EXPECT_TRUE(cv().revealed.contains("p1"));
  // A minor cannot reveal it here.
  update([](Store& s) {
    s.account.account->minor = true;
    s.bump_rev("c1/ideias");
  });
  // The earlier click left p1 in the revealed set. Emptying it brings the cover back, this time
  // without a button to lift it.
  cv().revealed.clear();
  draw();
  EXPECT_TRUE(has("hid-p1"));
  EXPECT_FALSE(has("show-p1"));
}

TEST_F(ChatRowsTest, InviteCards) {
  update([](Store& s) { mine(s).invite = "OfiC1"; });
  // i1 has an upper-case scheme and path but the exact code, so it is recognised as c1 and offers
  // to open it. i2 carries a code no community here has and gets the generic card. i4 has a bare
  // "/c/" with no code and gets none.
  put("c1/ideias", {message("i1", "ana", "entra aí TAVROZUNA://C/OfiC1"), message("i2", "ana", "https://tavrofanu.com.br/c/zzq9"),
                    message("i3", "ana", "tavrofanu://c/ofic1"), message("i4", "ana", "nada de convite /c/")});
  open("c1/ideias");
  EXPECT_NE(text_of("invite-i1").find("Oficina"), std::string::npos);
  EXPECT_NE(text_of("invite-i1").find("Abrir"), std::string::npos);
  EXPECT_NE(text_of("invite-i2").find("Uma comunidade da Fanu"), std::string::npos);
  EXPECT_NE(text_of("invite-i3").find("Ver convite"), std::string::npos);  // case counts for the code
  EXPECT_FALSE(has("invite-i4"));
  update([](Store& s) { s.english = true; });
  draw();
  EXPECT_NE(text_of("invite-i2").find("A Tavro Fanu community"), std::string::npos);
  win->click("inv-i1");
  pump();
  EXPECT_EQ(store().current_chat_id().value_or(""), "c1/~feed");  // its landing
}

TEST_F(ChatRowsTest, FailedTextIsSentAgainFromThePendingEntry) {
  auto other = message("f2", "ana", "dela");
  other.failed = true;
  // Put in before the send, so that back() below is my own message and not this one.
  put("c1/ideias", {other});
  std::string id;
  update([&](Store& s) {
    // Goes through the Store's own send, which leaves the pending entry that the retry needs; a
    // message placed with put would not have one. The failure is then set by hand.
    s.send_message("c1/ideias", "perdida", std::nullopt);
    id = s.messages["c1/ideias"].back().id;
    s.set_message_failed("c1/ideias", id, true);
  });
  open("c1/ideias");
  EXPECT_EQ(text_of("fail-" + id), "Não enviada · Tentar de novo");
  EXPECT_FALSE(has("fail-f2"));  // someone else's failure shows nothing
  // Drops the frame of the first send, so the count of one below is the retry alone.
  link->sent.clear();
  win->click("fail-" + id);
  draw();
  ASSERT_EQ(link->sent.size(), 1u);
  EXPECT_NE(link->sent[0].find("perdida"), std::string::npos);
  EXPECT_FALSE(store().messages["c1/ideias"].back().failed);
  EXPECT_FALSE(has("fail-" + id));
}

TEST_F(ChatRowsTest, JoinLinesBlockedAuthorsAndReplies) {
  auto join = message("j1", "bia", "");
  join.sys = "join";
  // Carries both placeholder spellings, and both must give way to the name.
  join.tpl = "Chegou {nome}! Welcome {name}";
  join.name = "Bia";
  auto blank = message("j2", "cris", "");
  blank.sys = "join";
  // A template of spaces counts as none, so the line falls back to the built-in greeting.
  blank.tpl = "   ";
  auto first = message("r1", "ana", "linha um\nlinha dois");
  auto reply = message("r2", "bia", "concordo");
  reply.replyTo = "r1";
  auto blocked = message("b1", "zed", "oi");
  put("c1/ideias", {join, blank, first, reply, blocked});
  update([](Store& s) { s.frames.blocked_set.insert("zed"); s.bump_rev("c1/ideias"); });
  open("c1/ideias");
  const std::string j1 = text_of("sysl-j1");
  // The line is checked in parts because text_of puts a space wherever one painted piece ends and
  // the next begins.
  EXPECT_NE(j1.find("Chegou"), std::string::npos);
  EXPECT_NE(j1.find("! Welcome Bia"), std::string::npos);
  EXPECT_EQ(j1.find("{nome}"), std::string::npos);
  EXPECT_NE(text_of("sysl-j2").find("chegou. Boas-vindas!"), std::string::npos);
  // The quote shows the two-line message on one line, its line break turned into a space.
  EXPECT_NE(text_of("q-of-r2").find("linha um linha dois"), std::string::npos);
  // A blocked author's message is replaced by a placeholder row, and its bubble is not drawn at
  // all.
  EXPECT_TRUE(has("blk-b1"));
  EXPECT_FALSE(has("bw-b1"));
  // Hovering the join line shows its toolbar.
  win->move_to("sys-j1");
  // The toolbar appears only in a frame drawn after the pointer has moved.
  draw();
  EXPECT_TRUE(has("tools-j1"));
}

}  // namespace
}  // namespace zuna::chat
