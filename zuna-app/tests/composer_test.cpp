// The composer under a chat view over a real Store (recording link), typed into through the
// window and found by element ids.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <fstream>

#include <QBuffer>
#include <QImage>
#include <QTextLayout>

#include <thread>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "gui/src/clipboard.hpp"
#include "zuna-app/src/composer/paste.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-app/src/chat/format.hpp"

namespace zuna::composer {
namespace {

using namespace std::chrono_literals;

// Exercises the composer from its pure text helpers up to whole send, paste and attach flows.
// Window tests start from a fresh store with one community, change it through `update`, drive the
// composer by keys, clicks or direct calls, and redraw before looking, since faces, notices and
// chips settle only after pumping. Results are read from the composer's own fields, the frames
// recorded by the link, the notice queue and the drawn scene. Within one test the steps usually
// build on each other, so the expected counts and faces depend on their order. Paste tests also
// point TMPDIR at the test's directory and wait for pictures written in the background.
constexpr const char* kChan = "builders/geral";

// The owner is "dona" and not "me", so the test user starts as an ordinary member. The rules and
// time-out faces depend on that, and the manager case has to hand out a role to get past the gate.
store::Community builders() {
  store::Community c;
  c.id = "builders";
  c.name = "Builders";
  c.owner = "dona";
  c.hosted = true;
  store::Category cat;
  cat.id = "cat1";
  cat.channels.push_back(store::Channel{.id = kChan, .name = "geral"});
  c.categories.push_back(std::move(cat));
  return c;
}

// Returns a reference into the store's own list, so edits through it change the store; it holds
// only while that list is not resized. A missing community throws, which stops the test instead of
// editing a stray object.
store::Community& ours(Store& s) {
  for (auto& c : s.communities)
    if (c.id == "builders") return c;
  throw std::logic_error("no test community");
}

class ComposerTest : public test::CoreFixture {
 protected:
  // A handle shared with the window, whose root view is a copy of it. TearDown therefore closes
  // the window before letting go of this one.
  gui::Entity<chat::ChatView> view;
  std::optional<gui::TestWindow> win;

  void SetUp() override {
    start();
    // The expected texts are Portuguese, hence `english = false`. "me" gets a presence card like
    // the others, so the candidate tests can show that the user's own card is left out.
    update([](Store& s) {
      s.me = Me{.id = "me", .name = "Lia Souza"};
      s.english = false;
      s.communities.push_back(builders());
      s.frames.presence["u1"] = records::LiveUser{.id = "u1", .name = "João Silva"};
      s.frames.presence["u2"] = records::LiveUser{.id = "u2", .name = "Joana Dias"};
      s.frames.presence["me"] = records::LiveUser{.id = "me", .name = "Lia Souza"};
    });
    view = chat::ChatView::create(core, app);
    auto v = view;
    win = t.open_window({1400, 900}, [v](gui::Window&, gui::App&) { return gui::AnyView(v); });
    open(kChan);
  }
  void TearDown() override {
    win.reset();
    view = {};
  }
  void open(std::string key) {
    view.update(app, [&](chat::ChatView& v, gui::Context<chat::ChatView>& cx) { v.open_conversation(key, &win->window(), cx); });
    draw();
  }
  // Draws once unconditionally, then pumps and redraws while a pass leaves the window dirty. The
  // limit of four extra rounds keeps a view that dirties itself on each draw from hanging the
  // test.
  void draw() {
    pump();
    win->draw();
    for (int i = 0; i < 4; ++i) {
      pump();
      if (!win->draw_if_needed()) break;
    }
  }
  // Goes through the view on each call instead of keeping a handle, so helpers act on the composer
  // the view holds now, also after `open`.
  gui::Entity<Composer> comp() { return view.read(app).composer; }
  const Composer& c() { return comp().read(app); }
  std::string text() { return c().input.read(app).text(); }
  // Runs `f` inside an entity update, where it may change the composer and gets its context, then
  // redraws. Expectations inside `f` see the state before that redraw, those after the call see
  // the settled one.
  template <class F>
  void with(F f) {
    comp().update(app, [&](Composer& k, gui::Context<Composer>& cx) { f(k, cx); });
    draw();
  }
  // Replaces the whole input and puts an empty selection at `caret`, a byte offset. The default
  // npos is clamped to the text's size, so the caret lands at the end.
  void set_text(std::string s, size_t caret = std::string::npos) {
    c().input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
      t.set_text(s, cx);
      const size_t at = std::min(caret, s.size());
      t.select(at, at, cx);
      // The change event is emitted by hand after the caret is in place, so whoever handles it
      // reads the new text and the new caret together, as the mention query needs both.
      cx.emit(gui::TextInputChange{});
    });
    draw();
  }
  // Searches the raw JSON for the type with its closing quote, so "msg" does not also match a type
  // such as "msg:denied". The frames come back in sending order, which is why tests may index
  // them.
  std::vector<std::string> sent_of(std::string_view type) {
    std::vector<std::string> out;
    const std::string tag = "\"t\":\"" + std::string(type) + "\"";
    for (const auto& m : link->sent)
      if (m.find(tag) != std::string::npos) out.push_back(m);
    return out;
  }
  // Redraws first if anything is dirty, so the answer is about the current state and not the last
  // painted frame.
  bool has(const std::string& id) {
    win->draw_if_needed();
    return win->bounds(id).has_value();
  }
  // Compares with the whole text of one laid-out run, not a part of it. A sentence drawn as two
  // separate texts is not found, and neither is one with extra words around it.
  bool shows(const std::string& text) {
    win->draw_if_needed();
    for (const auto& p : win->window().scene().primitives())
      if (const auto* t = std::get_if<gui::TextPrim>(&p); t && t->text && t->text->layout)
        if (t->text->layout->text().toStdString() == text) return true;
    return false;
  }
  // Keeps the list's order, so comparing the result checks the ranking as well as the members.
  std::vector<std::string> names(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    for (const auto& k : list) out.push_back(k.name);
    return out;
  }
};

// A query is the byte offset of its "@" and the text from there to the caret. In "oi @ana paula"
// with the caret at 7 that gives offset 3 and "ana"; at 13 the space inside ends it. The no-break
// space takes two bytes, so its "@" sits at 2. A query of 24 letters still counts, one of 25 does
// not.
TEST(ComposerSteps, MentionQueryTable) {
  struct Case {
    std::string text;
    size_t caret;
    std::optional<MentionQuery> want;
  } cases[] = {
      {"oi @", 4, MentionQuery{3, ""}},
      {"@ana", 4, MentionQuery{0, "ana"}},
      {"mail@ana", 8, std::nullopt},             // after a letter
      {"oi @ana paula", 13, std::nullopt},        // white space inside
      {"oi @ana paula", 7, MentionQuery{3, "ana"}},  // caret moved back
      {"\t@x", 3, MentionQuery{1, "x"}},
      {"\u00A0@x", 4, MentionQuery{2, "x"}},       // a non-ASCII space starts a word too
      {"@" + std::string(24, 'a'), 25, MentionQuery{0, std::string(24, 'a')}},
      {"@" + std::string(25, 'a'), 26, std::nullopt},
      {"sem arroba", 10, std::nullopt},
      {"@ana", 99, MentionQuery{0, "ana"}},  // caret clamped
  };
  for (const auto& k : cases) EXPECT_EQ(mention_query_at(k.text, k.caret), k.want) << k.text << " @" << k.caret;
}

// Units are powers of 1,000. Kilobytes round to the nearest whole with a floor of 1, so 1,499
// gives 1 and 1,500 gives 2. The unit is chosen before rounding, which is why 999,999 reads "1000
// KB" and not "1.0 MB". Larger units keep one decimal.
TEST(ComposerSteps, SizeTexts) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "1 KB"}, {400, "1 KB"}, {1'499, "1 KB"}, {1'500, "2 KB"}, {999'999, "1000 KB"},
      {1'000'000, "1.0 MB"}, {1'499'999, "1.5 MB"}, {2'500'000, "2.5 MB"}, {1'200'000'000, "1.2 GB"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(size_text(bytes), want) << bytes;
}

TEST_F(ComposerTest, EnterAndSecondaryEnterSendShiftEnterDoesNot) {
  // Keys go to the focused element, so without this the typed text would never reach the input.
  with([&](Composer& k, auto&) { k.focus_input(win->window(), app); });
  win->type("primeira");
  win->press("shift-enter");
  draw();
  EXPECT_TRUE(sent_of("msg").empty());
  EXPECT_EQ(text(), "primeira\n");
  win->type("linha");
  win->press("enter");
  draw();
  ASSERT_EQ(sent_of("msg").size(), 1u);
  // The frame is JSON, where the line break is written as a backslash and an n; the search text
  // has to hold those two characters, not a real newline.
  EXPECT_NE(sent_of("msg")[0].find("primeira\\nlinha"), std::string::npos);
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(c().has_text);
  win->type("outra");
  win->press("secondary-enter");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 2u);
  // Only spaces: nothing is sent and the spaces stay.
  win->type("   ");
  win->press("enter");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 2u);
  EXPECT_EQ(text(), "   ");
  // Typing sent one typing signal for the burst of keys.
  EXPECT_EQ(sent_of("typing").size(), 1u);
}

TEST_F(ComposerTest, SlowModeKeepsTheTextAndShowsTheWaitUntilItEnds) {
  with([&](Composer& k, auto&) { k.focus_input(win->window(), app); });
  win->type("primeira");
  win->press("enter");
  draw();
  ASSERT_EQ(sent_of("msg").size(), 1u);
  // The refusal below must carry this id as its "ref", so the store can tell which message was
  // turned down and hand its text back.
  const std::string id = store().messages.at(kChan).back().id;
  // The server refuses it for slow mode: the text comes back and the wait shows.
  update([&](Store& s) {
    s.handle_frame(boost::json::parse(std::string(R"({"t":"msg:denied","reason":"slow","retryAfter":12,"channel":")") +
                                      kChan + R"(","ref":")" + id + R"("})"));
  });
  draw();
  EXPECT_EQ(text(), "primeira");
  EXPECT_TRUE(shows("Calma, dá para mandar de novo em 12 s."));
  // Neither Enter nor the send button sends while it holds; the text stays.
  win->press("enter");
  draw();
  win->click("send");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 1u);
  EXPECT_EQ(text(), "primeira");
  // The wait counts down on its own.
  advance(4500ms);
  draw();
  // After 4.5 of 12 seconds, 7.5 remain and the line says 8: the wait is rounded up.
  EXPECT_TRUE(shows("Calma, dá para mandar de novo em 8 s."));
  // Brings the total to 11.999 seconds. With one millisecond left the line still says 1 s, never
  // 0, and Enter is still held back; the next single millisecond ends it.
  advance(7499ms);
  draw();
  EXPECT_TRUE(shows("Calma, dá para mandar de novo em 1 s."));
  win->press("enter");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 1u);
  // At the deadline it is over: the line goes and Enter sends.
  advance(1ms);
  draw();
  EXPECT_FALSE(has("composer-slow"));
  win->press("enter");
  draw();
  ASSERT_EQ(sent_of("msg").size(), 2u);
  EXPECT_NE(sent_of("msg")[1].find("primeira"), std::string::npos);
  EXPECT_EQ(text(), "");
  // Another channel's slow mode holds nothing here.
  update([&](Store& s) { s.slow_mode_until["builders/outro"] = s.clock().now() + 30s; });
  win->type("segunda");
  win->press("enter");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 3u);
}

TEST_F(ComposerTest, MentionPopPicksWithEnterAndTheSendButtonSendsAnyway) {
  with([&](Composer& k, auto&) { k.focus_input(win->window(), app); });
  win->type("oi @joa");
  draw();
  ASSERT_TRUE(has("mention-pop"));
  // The query "joa" finds "João" because names are folded before matching. Both names fit, so the
  // highlight has exactly two positions to move between in the steps below.
  EXPECT_EQ(names(c().mention_candidates(app)), (std::vector<std::string>{"Joana Dias", "João Silva"}));
  win->press("down");
  draw();
  EXPECT_EQ(c().mention_index, 1u);
  win->press("down");
  EXPECT_EQ(c().mention_index, 0u);  // wraps
  win->press("up");
  EXPECT_EQ(c().mention_index, 1u);
  // While the list is open Enter belongs to it: the "@joa" part is replaced by the full name and a
  // space, the rest of the text stays, and no message goes out.
  win->press("enter");
  draw();
  EXPECT_EQ(text(), "oi @João Silva ");
  EXPECT_FALSE(c().mention);
  EXPECT_TRUE(sent_of("msg").empty());
  // A query matching nobody: Enter sends.
  win->type("@zz");
  draw();
  EXPECT_FALSE(has("mention-pop"));
  win->press("enter");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 1u);
  // With the list open, the send button still sends.
  win->type("@j");
  draw();
  ASSERT_TRUE(has("mention-pop"));
  win->click("send");
  draw();
  EXPECT_EQ(sent_of("msg").size(), 2u);
}

// Five author cards, two presence cards and one known user make eight people besides "me", so the
// list has to be cut to six. "u1" has both a card and a message and "x2" only a message, which
// gives duplicates a chance to appear.
TEST_F(ComposerTest, CandidatesCardsFirstThenNewestAuthorsAtMostSix) {
  update([](Store& s) {
    for (int i = 0; i < 5; ++i) {
      const std::string id = "a" + std::to_string(i);
      s.frames.authors[id] = store::AuthorCard{.name = "Autor " + std::to_string(i)};
    }
    auto& msgs = s.messages[kChan];
    for (const char* who : {"x1", "u1", "me", "x2"}) {
      records::Msg m;
      m.id = std::string("m-") + who;
      m.author = who;
      m.text = "oi";
      msgs.push_back(m);
    }
    s.frames.known_users["x1"] = records::LiveUser{.id = "x1", .name = "Xavier"};
  });
  set_text("@", 1);
  const auto list = c().mention_candidates(app);
  ASSERT_EQ(list.size(), 6u);
  for (const auto& k : list) EXPECT_NE(k.id, "me");
  std::set<std::string> ids;
  for (const auto& k : list) EXPECT_TRUE(ids.insert(k.id).second) << k.id;
  EXPECT_EQ(list.front().name, "Autor 0");  // cards by name in byte order
  // Typed without the accent, the query still finds "João Silva".
  set_text("@joao", 5);
  EXPECT_EQ(names(c().mention_candidates(app)), (std::vector<std::string>{"João Silva"}));
  set_text("@xav", 4);
  EXPECT_EQ(names(c().mention_candidates(app)), (std::vector<std::string>{"Xavier"}));
  // Tab takes the highlighted one in; with no candidate it passes on.
  EXPECT_TRUE(c().mention);
  // The handlers return true when they used the key and false when it should go on to whoever is
  // next. Here Tab completes the name; for "@qq" below there is nobody to pick, so Tab and the
  // arrows are both passed on.
  with([&](Composer& k, auto& cx) { EXPECT_TRUE(k.on_indent(cx)); });
  EXPECT_EQ(text(), "@Xavier ");
  set_text("@qq", 3);
  with([&](Composer& k, auto& cx) {
    EXPECT_FALSE(k.on_indent(cx));
    EXPECT_FALSE(k.on_move(1, cx));
  });
}

// The folded, sorted cards are kept between keystrokes and follow every change of the cards:
// a rename (same count), a new card, a removed one.
TEST_F(ComposerTest, CandidatesFollowCardChangesBetweenKeystrokes) {
  update([](Store& s) {
    s.frames.known_users["k1"] = records::LiveUser{.id = "k1", .name = "Zélia"};
    // The maps are written directly, and the kept index is checked against this revision rather
    // than the maps' contents. Without the move a change could go unseen.
    store::move_index_rev(s, store::IndexPart::cards);
  });
  set_text("@zel", 4);
  EXPECT_EQ(names(c().mention_candidates(app)), (std::vector<std::string>{"Zélia"}));
  // Taken before the second keystroke to compare with afterwards: shortening the query from "zel"
  // to "ze" must filter the same index, not build another.
  const auto kept = c().mention_people;
  set_text("@ze", 3);
  EXPECT_EQ(names(c().mention_candidates(app)), (std::vector<std::string>{"Zélia"}));
  EXPECT_EQ(c().mention_people, kept) << "a keystroke rebuilt the index";
  // The steps are cumulative and all use the query "@ze" left in the input. "k2" enters as
  // "Zeferino", then its presence card renames it to "Zé", so once "k1" is erased only "Zé" is
  // left. Reordering them changes the expected names.
  struct Step {
    const char* what;
    std::function<void(Store&)> change;
    std::vector<std::string> want;
  } steps[] = {
      {"renamed", [](Store& s) { s.frames.known_users["k1"].name = "Zeca"; }, {"Zeca"}},
      {"a new author", [](Store& s) { s.frames.authors["k2"] = store::AuthorCard{.name = "Zeferino"}; }, {"Zeca", "Zeferino"}},
      {"presence names first", [](Store& s) {
         s.frames.presence["k2"] = records::LiveUser{.id = "k2", .name = "Zé"};
         store::move_index_rev(s, store::IndexPart::presence);
       }, {"Zeca", "Zé"}},
      {"gone", [](Store& s) { s.frames.known_users.erase("k1"); }, {"Zé"}},
  };
  for (const Step& st : steps) {
    // Written here in place of their frames: the writer's revision moves by hand.
    update([&](Store& s) {
      st.change(s);
      store::move_index_rev(s, store::IndexPart::cards);
    });
    EXPECT_EQ(names(c().mention_candidates(app)), st.want) << st.what;
  }
}

TEST_F(ComposerTest, SubmitTable) {
  // Blank: nothing.
  set_text("  \n ");
  // Blank text is refused without being cleared, so the spaces and the line break stay as typed.
  with([](Composer& k, auto& cx) { k.submit(cx); });
  EXPECT_TRUE(sent_of("msg").empty());
  EXPECT_EQ(text(), "  \n ");

  // "/resumo": no message, the input and the reply cleared.
  with([](Composer& k, auto&) { k.reply = ReplyTarget{"m1", "u1"}; });
  set_text("/resumo");
  // A command with no attachments is consumed here: nothing is sent, but the input and the pending
  // reply go as after a real message. With files attached the same text is sent as a caption, as
  // the next test shows.
  with([](Composer& k, auto& cx) { k.submit(cx); });
  EXPECT_TRUE(sent_of("msg").empty());
  EXPECT_EQ(text(), "");
  EXPECT_FALSE(c().reply);

  // A text with a reply: one message carrying it.
  with([](Composer& k, auto&) { k.reply = ReplyTarget{"m1", "u1"}; });
  set_text("oi gente");
  with([](Composer& k, auto& cx) { k.submit(cx); });
  ASSERT_EQ(sent_of("msg").size(), 1u);
  EXPECT_NE(sent_of("msg")[0].find("\"replyTo\":\"m1\""), std::string::npos);

  // 5,000 characters: 4,000 go, 1,000 stay in the input.
  std::string longer;
  // The first 4,000 characters take one byte each and the last 1,000 take two, so the cut falls
  // exactly between the two kinds and both halves are easy to recognise.
  for (int i = 0; i < 5000; ++i) longer += i < 4000 ? "a" : "\u00E9";
  set_text(longer);
  with([](Composer& k, auto& cx) { k.submit(cx); });
  ASSERT_EQ(sent_of("msg").size(), 2u);
  // The closing quote right after the last "a" shows that the message stops there and took none of
  // the rest.
  EXPECT_NE(sent_of("msg")[1].find(std::string(4000, 'a') + "\""), std::string::npos);
  EXPECT_EQ(text().size(), 2000u);  // 1,000 two-byte characters
  EXPECT_TRUE(c().has_text);

  // No identity: nothing changes.
  update([](Store& s) { s.me.reset(); });
  // Replaces the 1,000 characters left over from the step before. With no identity the submit must
  // leave both the input and the count of two messages as they are.
  set_text("sem identidade");
  with([](Composer& k, auto& cx) { k.submit(cx); });
  EXPECT_EQ(sent_of("msg").size(), 2u);
  EXPECT_EQ(text(), "sem identidade");
}

TEST_F(ComposerTest, FilesWithAReplyAndCommandsWithFiles) {
  std::vector<std::filesystem::path> paths;
  for (const char* name : {"a.txt", "b.txt"}) {
    std::ofstream(dir / name) << "conteudo";
    paths.push_back(dir / name);
  }
  with([&](Composer& k, auto& cx) {
    k.add_files(paths, nullptr, cx);
    k.reply = ReplyTarget{"m1", "u1"};
  });
  ASSERT_EQ(c().attachments.size(), 2u);
  ASSERT_TRUE(has("att-chip-0"));
  // With attachments present the slash text is not run as a command; it becomes the text of the
  // first file's message.
  set_text("/resumo");
  with([](Composer& k, auto& cx) { k.submit(cx); });
  EXPECT_TRUE(c().attachments.empty());
  // Two file messages: the text and the reply on the first only.
  const auto& msgs = store().messages[kChan];
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].text, "/resumo");
  EXPECT_EQ(msgs[0].replyTo, "m1");
  EXPECT_EQ(msgs[1].text, "");
  EXPECT_FALSE(msgs[1].replyTo);
}

// The first batch of four paths yields one attachment: the folder is refused with a notice, the
// missing path is skipped without one, and "./f0.txt" counts as the "f0.txt" already there. The
// second batch repeats f0 and offers eleven new files, of which nine fit before the limit of ten.
TEST_F(ComposerTest, AddFilesLimitFolderAndRepeats) {
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 12; ++i) {
    auto p = dir / ("f" + std::to_string(i) + ".txt");
    std::ofstream(p) << std::string(400, 'x');
    paths.push_back(p);
  }
  std::filesystem::create_directory(dir / "pasta");
  std::vector<std::filesystem::path> first{paths[0], dir / "pasta", dir / "nao-existe", dir / "." / "f0.txt"};
  with([&](Composer& k, auto& cx) { k.add_files(first, nullptr, cx); });
  EXPECT_EQ(c().attachments.size(), 1u);
  ASSERT_EQ(store().notices.queue().size(), 1u);
  EXPECT_EQ(store().notices.queue().back().title, "Pastas não vão");
  EXPECT_EQ(c().attachments[0].size, 400u);
  with([&](Composer& k, auto& cx) { k.add_files(paths, nullptr, cx); });
  EXPECT_EQ(c().attachments.size(), 10u);
  ASSERT_EQ(store().notices.queue().size(), 2u);
  EXPECT_EQ(store().notices.queue().back().title, "Até 10 arquivos por mensagem");
  // Removing the first keeps the rest in order.
  with([](Composer& k, auto& cx) { k.remove_attachment(0, cx); });
  // The chips are numbered by position, so after the removal f1 becomes chip 0 and the last of the
  // nine is chip 8.
  EXPECT_EQ(c().attachments.front().path, paths[1].string());
  EXPECT_TRUE(has("unattach-8"));
  EXPECT_FALSE(has("unattach-9"));
}

// True means Escape was used. With nothing open it is passed on; one press drops the reply, and
// one press closes both pops together.
TEST_F(ComposerTest, EscapeClosesPopsQueryAndReplyElsePassesOn) {
  with([](Composer& k, auto& cx) { EXPECT_FALSE(k.on_escape(cx)); });
  with([](Composer& k, auto& cx) {
    k.reply = ReplyTarget{"m1", "u1"};
    EXPECT_TRUE(k.on_escape(cx));
    EXPECT_FALSE(k.reply);
    k.emoji_open = true;
    k.tavro_open = true;
    EXPECT_TRUE(k.on_escape(cx));
    EXPECT_FALSE(k.emoji_open || k.tavro_open);
  });
}

// Each case changes the store left by the one before. The rules set in the second case are still
// unaccepted when the time-out ends, so the gate comes back until a later acceptance. Blank rules
// need no acceptance even with `rulesAccepted` at 0, and the last case restores real rules to show
// that the "mod" role alone passes the gate.
TEST_F(ComposerTest, FacesInOrder) {
  struct Case {
    const char* name;
    std::function<void(Store&)> set;
    const char* face;
  };
  // Read once and captured by value, so all the times in the table are measured from the same
  // moment. Acceptance counts only if it is later than `rulesAt`: now - 5000 is before now - 1000
  // and fails, now passes.
  const int64_t now = store().clock().wall_ms();
  const Case cases[] = {
      {"editor", [](Store&) {}, "composer-row"},
      {"rules", [now](Store& s) {
         auto& c = ours(s);
         c.rules = "Sem spam.";
         c.rulesAccept = true;
         c.rulesAt = now - 1000;
         c.rulesAccepted = now - 5000;  // accepted before the change
       }, "rules-gate"},
      {"time-out beats rules", [now](Store& s) { ours(s).timeouts["me"] = now + 600'000; },
       "composer-timeout"},
      {"time-out over", [now](Store& s) { ours(s).timeouts["me"] = now - 1; }, "rules-gate"},
      {"accepted after", [now](Store& s) { ours(s).rulesAccepted = now; }, "composer-row"},
      {"blank rules", [](Store& s) {
         auto& c = ours(s);
         c.rules = "  \n";
         c.rulesAccepted = 0;
       }, "composer-row"},
      {"manager", [](Store& s) {
         auto& c = ours(s);
         c.rules = "Sem spam.";
         c.roles["me"] = "mod";
       }, "composer-row"},
  };
  for (const auto& k : cases) {
    update(k.set);
    draw();
    EXPECT_TRUE(has(k.face)) << k.name;
  }
}

TEST_F(ComposerTest, TimeOutFaceGivesTheDateOfAnotherDay) {
  const int64_t now = store().clock().wall_ms();
  for (int64_t ahead : {int64_t{60'000}, int64_t{3} * 86'400'000}) {
    const int64_t until = now + ahead;
    update([&](Store& s) { ours(s).timeouts["me"] = until; });
    draw();
    // Even one minute ahead can fall on the next day when the test runs just before midnight, so
    // the expected form is chosen by comparing the two dates. Three days ahead always takes the
    // form with the date.
    const bool same_day = chat::local_date(now) == chat::local_date(until);
    const std::string when = same_day ? texts::time_hm(until, texts::Lang::pt) : texts::local_datetime_from_ms(until, texts::Lang::pt);
    EXPECT_TRUE(shows("Você pode voltar a escrever às " + when + ".")) << ahead;
  }
}

// The stored flag and the friend entry together decide whether a button is shown. A pending
// outgoing request hides it even with the flag set, an incoming one shows it without the flag, and
// with no entry the flag alone decides.
TEST_F(ComposerTest, ClosedDirectMessageRows) {
  const std::string key = store().dm_channel_id("u9");
  open(key);
  struct Case {
    const char* state;
    bool friend_flag;
    const char* text;
    std::optional<const char*> button;
  } cases[] = {
      {"outgoing", true, "Pedido de amizade enviado. A conversa abre quando a pessoa aceitar.", std::nullopt},
      {"incoming", false, "Essa pessoa pediu sua amizade. Aceite para conversar.", "Aceitar"},
      {"", true, "Para mandar mensagem, vocês precisam ser amigos.", "Adicionar amigo"},
      {"", false, "Você não pode mandar mensagem para essa pessoa.", std::nullopt},
  };
  for (const auto& k : cases) {
    update([&](Store& s) {
      s.closed_dms["u9"] = k.friend_flag;
      // Cleared in each round so that a request from the case before does not linger; an empty
      // state means there is no friend entry at all.
      s.frames.friends.clear();
      if (*k.state) s.frames.friends.push_back(store::FriendEntry{.id = "u9", .state = k.state});
    });
    draw();
    EXPECT_TRUE(has("dm-closed")) << k.state;
    EXPECT_EQ(has("dm-closed-friend"), k.button.has_value()) << k.state << k.friend_flag;
  }
  update([](Store& s) { s.closed_dms.clear(); });
  draw();
  EXPECT_TRUE(has("composer-row"));
}

TEST_F(ComposerTest, PlaceholdersOfflineDmAndChannel) {
  draw();
  EXPECT_EQ(c().input.read(app).placeholder(), texts::message_placeholder_channel("geral", texts::Lang::pt));
  open(store().dm_channel_id("u1"));
  EXPECT_EQ(c().input.read(app).placeholder(), texts::message_placeholder_dm("João Silva", texts::Lang::pt));
  // The direct message is still open here, so this also shows that the offline text takes the
  // place of the person's name.
  update([](Store& s) { s.on_gateway_closed(); });
  draw();
  EXPECT_EQ(c().input.read(app).placeholder(), "Sem conexão. Sua mensagem sai quando voltar.");
}

// ---- paste, chip pictures, the assistant against the loopback backend ----

std::string picture_bytes(const char* format, int w = 8, int h = 6) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, format));
  return bytes.toStdString();
}

// Leaves `kind` at its default, which stands for text; the two helpers below set theirs.
gui::ClipboardEntry text_entry(std::string t) {
  gui::ClipboardEntry e;
  e.text = std::move(t);
  return e;
}
gui::ClipboardEntry picture_entry(std::string mime, std::string bytes) {
  gui::ClipboardEntry e;
  e.kind = gui::ClipboardEntry::Kind::Image;
  e.mime = std::move(mime);
  e.bytes = std::move(bytes);
  return e;
}
gui::ClipboardEntry files_entry(std::vector<std::string> paths) {
  gui::ClipboardEntry e;
  e.kind = gui::ClipboardEntry::Kind::Files;
  e.paths = std::move(paths);
  return e;
}

// Binary mode keeps the bytes as they are on disk, which the picture comparisons need. A file that
// cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// TMPDIR is set before the base SetUp builds the view, so nothing in the composer can look up the
// temporary directory too early. It belongs to the whole process, so it is unset once the window
// and the view are gone.
class ComposerPasteTest : public ComposerTest {
 protected:
  void SetUp() override {
    ::setenv("TMPDIR", dir.c_str(), 1);
    ComposerTest::SetUp();
  }
  void TearDown() override {
    ComposerTest::TearDown();
    ::unsetenv("TMPDIR");
  }
  // Spells out the expected path instead of asking `paste_folder()`, so the tests notice if that
  // name changes. For user id 1000 it ends in "tavro-zuna-paste-1000".
  std::filesystem::path folder() const { return dir / ("tavro-zuna-paste-" + std::to_string(::geteuid())); }
  // Pastes with the clipboard holding `entries`; true when the composer took the paste.
  bool paste(const std::vector<gui::ClipboardEntry>& entries) {
    gui::write_clipboard_entries(entries);
    bool taken = false;
    // The result says only that the paste was taken. A picture may still be on its way to disk at
    // this point, so callers follow up with `wait_attachments`.
    with([&](Composer& k, gui::Context<Composer>& cx) { taken = k.on_paste(win->window(), cx); });
    return taken;
  }
  // Waits for the background write and the attach that follows it.
  bool wait_attachments(size_t n) {
    // Each draw also pumps, which lets the finished write reach the composer. The loop ends on the
    // count or when the guard runs out, and the count is checked again below, so running out gives
    // false.
    for (test_support::HangGuard guard; c().attachments.size() < n && guard;) {
      std::this_thread::sleep_for(10ms);
      draw();
    }
    return c().attachments.size() >= n;
  }
};

// Text alone goes on to the input; the first picture is attached with its own bytes and its
// format's extension (a later one is left); a file list attaches all its files.
TEST_F(ComposerPasteTest, PasteTable) {
  const std::string png = picture_bytes("PNG"), jpg = picture_bytes("JPG");
  // The text holds no zero byte, so building the string from a literal keeps it whole.
  const std::string pnm = "P6\n1 1\n255\n\x01\x02\x03";
  EXPECT_FALSE(paste({text_entry("só texto")}));
  EXPECT_TRUE(c().attachments.empty());

  struct Case {
    const char* name;
    std::vector<gui::ClipboardEntry> entries;
    std::string ext, bytes;
  } cases[] = {
      {"text then png", {text_entry("legenda"), picture_entry("image/png", png)}, ".png", png},
      {"two pictures", {picture_entry("image/jpeg", jpg), picture_entry("image/png", png)}, ".jpg", jpg},
      {"pnm", {picture_entry("image/x-portable-pixmap", pnm)}, ".pnm", pnm},
  };
  for (const auto& k : cases) {
    // The wait counts the whole list, so a chip left from the case before would end it before the
    // new picture arrived.
    with([](Composer& x, auto& cx) {
      while (!x.attachments.empty()) x.remove_attachment(0, cx);
    });
    EXPECT_TRUE(paste(k.entries)) << k.name;
    ASSERT_TRUE(wait_attachments(1)) << k.name;
    draw();
    EXPECT_EQ(c().attachments.size(), 1u) << k.name;
    const std::filesystem::path got = c().attachments[0].path;
    EXPECT_EQ(got.parent_path(), folder()) << k.name;
    EXPECT_TRUE(got.filename().string().starts_with("image-")) << k.name;
    EXPECT_EQ(got.extension(), k.ext) << k.name;
    EXPECT_EQ(read_all(got), k.bytes) << k.name;
    // When a picture comes with a text, the picture wins and the text is not put into the input.
    EXPECT_EQ(text(), "") << k.name;
  }
  EXPECT_EQ(std::filesystem::status(folder()).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  with([](Composer& x, auto& cx) { x.remove_attachment(0, cx); });
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back((dir / ("copiado" + std::to_string(i) + ".txt")).string());
    std::ofstream(files.back()) << "x";
  }
  EXPECT_FALSE(paste({files_entry({})}));  // an empty list is skipped
  EXPECT_TRUE(paste({text_entry("nomes"), files_entry(files)}));
  // No wait here: copied files already exist on disk and are attached during the paste itself. The
  // file list wins over the text before it, and its order is kept.
  ASSERT_EQ(c().attachments.size(), 3u);
  EXPECT_EQ(c().attachments[2].path, files[2]);
}

// The paste folder is used only as a private directory of ours: a link or a file in its place
// refuses it, a folder of ours open to others is closed to 0700, and two pictures in one
// millisecond get two files.
TEST_F(ComposerPasteTest, PasteFolderIsPrivateAndNamesNeverCollide) {
  namespace fs = std::filesystem;
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", folder());
  EXPECT_FALSE(paste_folder());
  EXPECT_FALSE(write_pasted_picture("x", "image/png", 1));
  // Neither call may follow the link, so the directory it points to has to stay empty.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  fs::remove(folder());
  std::ofstream(folder()) << "planted";
  EXPECT_FALSE(paste_folder());
  fs::remove(folder());
  fs::create_directory(folder());
  fs::permissions(folder(), fs::perms::all);
  // A folder of our own that is too open is narrowed and used, unlike the link and the plain file
  // above, which are refused.
  ASSERT_EQ(paste_folder(), folder());
  EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);

  // The same time is passed twice on purpose. The first call takes "image-42.png" and the second
  // has to move on to "image-42-1.png" instead of overwriting it.
  const auto a = write_pasted_picture("um", "image/png", 42);
  const auto b = write_pasted_picture("dois", "image/png", 42);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->filename(), "image-42.png");
  EXPECT_EQ(b->filename(), "image-42-1.png");
  EXPECT_EQ(read_all(*a), "um");
  EXPECT_EQ(read_all(*b), "dois");
  // A link planted under the next name is not followed.
  fs::create_symlink(dir / "elsewhere" / "alvo", folder() / "image-43.png");
  // The link's target does not exist, so a check that follows links would call the name free and
  // the write would create the target. The name has to count as taken, which leads to the "-1"
  // file.
  const auto c = write_pasted_picture("tres", "image/png", 43);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->filename(), "image-43-1.png");
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "alvo"));
  // A type without a picture extension writes nothing and gives no path.
  EXPECT_FALSE(write_pasted_picture("x", "text/plain", 44));

  const std::pair<const char*, const char*> exts[] = {
      {"image/png", "png"}, {"image/jpeg", "jpg"}, {"image/webp", "webp"}, {"image/gif", "gif"},
      {"image/svg+xml", "svg"}, {"image/bmp", "bmp"}, {"image/tiff", "tiff"}, {"image/x-icon", "ico"},
      {"image/x-portable-anymap", "pnm"}, {"application/pdf", ""}};
  for (const auto& [mime, ext] : exts) EXPECT_EQ(picture_extension(mime), ext) << mime;
}

// A picture chip shows the file's own thumbnail once decoded; another file keeps its icon, and
// removing the chip takes the picture out of the composer's cache.
TEST_F(ComposerTest, PictureChipsShowTheirThumbnail) {
  const auto pic = dir / "foto.png";
  // The stream is a temporary, closed at the end of the statement, so the whole picture is on disk
  // before the composer is given its path.
  std::ofstream(pic, std::ios::binary) << picture_bytes("PNG", 64, 48);
  const auto doc = dir / "notas.txt";
  std::ofstream(doc) << "x";
  with([&](Composer& k, auto& cx) { k.add_files({pic, doc}, nullptr, cx); });
  // Decoding finishes some time after the file is attached, so the test polls; `has` redraws when
  // needed and `draw` pumps the result in.
  for (test_support::HangGuard guard; !has("att-thumb-0") && guard;) {
    std::this_thread::sleep_for(10ms);
    draw();
  }
  EXPECT_TRUE(has("att-thumb-0"));
  EXPECT_FALSE(has("att-thumb-1"));
  // The picture is the chip itself, 120 x 84; the other file keeps its 220 px card.
  const auto chip = win->bounds_of("att-chip-0");
  EXPECT_FLOAT_EQ(chip.size.width, 120);
  EXPECT_FLOAT_EQ(chip.size.height, 84);
  EXPECT_EQ(win->bounds_of("att-thumb-0").size.width, chip.size.width);
  EXPECT_FLOAT_EQ(win->bounds_of("att-chip-1").size.width, 220);
  // The cache key is "file:" followed by the path, so it names the file and not the chip's
  // position. Once the chip is removed, the same key must no longer be held.
  EXPECT_TRUE(comp().read(app).images.holds_ready("file:" + pic.string()));
  with([](Composer& k, auto& cx) { k.remove_attachment(0, cx); });
  EXPECT_FALSE(comp().read(app).images.holds_ready("file:" + pic.string()));
}

}  // namespace
}  // namespace zuna::composer
