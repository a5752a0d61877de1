// The chat pane in the program as it runs, over the fake backend: a reaction, a delete or an
// edit of one message renders that message's row and builds only its groups, the list still
// being what a build of every message gives; someone typing renders the typing line alone.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/tests/chat_program.hpp"
#include "zuna-core/src/store_event.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

class ChatEdits : public test::ChatProgram {
 protected:
  // The first community that lands on a text channel, with 40 messages of its own seeded in
  // runs of three, two authors in turn; that channel, or none.
  std::string open_seeded_channel() {
    const std::string key = open_text_channel();
    if (key.empty()) return {};
    seed(key, 40, [](size_t i, int64_t now) {
      records::Msg m;
      m.id = "e" + std::to_string(i);
      m.author = "u-0" + std::to_string(11 + (i / 3) % 2);
      m.text = "Mensagem " + std::to_string(i);
      m.at = now - int64_t(40 - i) * 60'000;
      return m;
    });
    advance(1500ms);  // past the entrances
    settle();
    return key;
  }
  boost::json::object react_frame(const std::string& key, const std::string& id) {
    boost::json::object r{{"🔥", boost::json::array{"u-012"}}};
    return {{"t", "react"}, {"channel", key}, {"id", id}, {"reactions", r}};
  }
  // The pane's items against a build of every message.
  void expect_full_build(const std::string& key) {
    const auto& msgs = store().messages.at(key);
    std::optional<int64_t> mark;
    if (store().frames.marker && store().frames.marker->channel == key) mark = store().frames.marker->since;
    const auto full = chat::build_items(msgs, chat::divider_position(msgs, mark, store().my_id()));
    EXPECT_EQ(chat().items, full.items);
    EXPECT_EQ(chat().item_keys, full.keys);
    EXPECT_EQ(chat().list.item_count(), full.items.size());
    ASSERT_EQ(chat().message_index.size(), msgs.size());
    for (size_t i = 0; i < msgs.size(); ++i) EXPECT_EQ(chat().message_index.at(msgs[i].id), i) << msgs[i].id;
  }
};

TEST_F(ChatEdits, AReactionRendersItsRowAloneAndSyncBuildsItsGroups) {
  const std::string key = open_seeded_channel();
  ASSERT_FALSE(key.empty());
  ASSERT_TRUE(shows("bw-e38"));
  const uint64_t rows = chat().row_renders, built = chat().items_built, stamps = chat().stamps_taken;
  const uint64_t composer_renders = composer().renders, typing_renders = typing().renders;
  frame(react_frame(key, "e38"));
  EXPECT_EQ(store().messages.at(key)[38].reactions.size(), 1u);
  EXPECT_EQ(chat().row_renders - rows, 1u) << "the reacted row, not the others in view";
  EXPECT_EQ(chat().stamps_taken - stamps, 1u);
  EXPECT_LE(chat().items_built - built, 9u) << "its group and the two beside it, not the list";
  EXPECT_EQ(composer().renders, composer_renders);
  EXPECT_EQ(typing().renders, typing_renders);
  EXPECT_TRUE(shows_text("🔥"));
  expect_full_build(key);
}

// Each edit builds a few groups, and the list is what a build of every message gives.
TEST_F(ChatEdits, DeletesEditsAndEchoesKeepTheListAsAFullBuild) {
  const std::string key = open_seeded_channel();
  ASSERT_FALSE(key.empty());
  auto confirmed = [&](const std::string& id, const std::string& text) {
    const auto& m = store().messages.at(key)[chat().message_index.at(id)];
    boost::json::object msg{{"id", id}, {"author", m.author}, {"text", text}, {"at", m.at}};
    return boost::json::object{{"t", "msg"}, {"channel", key}, {"msg", msg}};
  };
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::string gone;  // a message no longer shown
  };
  const Case cases[] = {
      {"a delete in the middle of a run", [&] { frame({{"t", "msg:delete"}, {"channel", key}, {"id", "e34"}}); }, "e34"},
      {"a delete of a run's head", [&] { frame({{"t", "msg:delete"}, {"channel", key}, {"id", "e36"}}); }, "e36"},
      {"a delete that joins two runs", [&] {
         frame({{"t", "msg:delete"}, {"channel", key}, {"id", "e30"}});
         frame({{"t", "msg:delete"}, {"channel", key}, {"id", "e31"}});
         frame({{"t", "msg:delete"}, {"channel", key}, {"id", "e32"}});
       }, "e31"},
      {"a confirmed message edited where it stands", [&] { frame(confirmed("e37", "Editada agora")); }, ""},
      {"a reaction and a delete in one update", [&] {
         update([&](Store& s) {
           s.handle_frame(react_frame(key, "e20"));
           s.handle_frame(boost::json::object{{"t", "msg:delete"}, {"channel", key}, {"id", "e25"}});
         });
         advance(100ms);
       }, "e25"},
      {"my send and its echo", [&] {
         update([&](Store& s) { s.send_message(key, "minha", std::nullopt); });
         const std::string id = store().messages.at(key).back().id;
         // The backend's own echo, or one sent here when it has none.
         if (!wait_until([&] { return !store().messages.at(key).back().pending; }, 2s)) {
           const auto& mine = store().messages.at(key).back();
           boost::json::object msg{{"id", id}, {"author", store().my_id()}, {"text", "minha"}, {"at", mine.at}};
           frame({{"t", "msg"}, {"channel", key}, {"msg", msg}});
         }
         advance(100ms);
         EXPECT_EQ(store().messages.at(key).back().id, id);
         EXPECT_FALSE(store().messages.at(key).back().pending);
       }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t built = chat().items_built;
    const size_t all = chat().items.size();
    c.edit();
    EXPECT_LT(chat().items_built - built, all / 2) << "a few groups, not the list";
    expect_full_build(key);
    if (!c.gone.empty()) { EXPECT_FALSE(shows("bw-" + c.gone)); }
  }
  EXPECT_TRUE(shows_text("Editada agora"));
}

// Each change the Store makes to one message (an upload's steps and outcome, a message the
// server refused) builds that message's groups alone; a read mark from another device and a
// mute change no message row and build nothing. The list stays what a build of every message
// gives.
TEST_F(ChatEdits, UploadStepsRefusalsReadMarksAndMutesBuildOnlyWhatTheyChange) {
  const std::string key = open_seeded_channel();
  ASSERT_FALSE(key.empty());
  // e35: a file of mine on its way, in view.
  update([&](Store& s) {
    auto& m = s.messages.at(key)[35];
    m.author = s.my_id();
    m.file = records::FileInfo{std::nullopt, "relatorio.pdf", 4'000'000, "application/pdf", std::nullopt};
    m.uploading = true;
    m.upload_progress = 0;
    s.bump_rev(key);
  });
  settle();
  auto progress = [&](float p) {
    update([&](Store& s) { s.handle_event(StoreEvent{StoreEvent::UploadProgress{key, "e35", p}}); });
    advance(100ms);
  };
  struct Case {
    const char* what;
    std::function<void()> edit;
    uint64_t most_built;  // items
    std::string gone;     // a message no longer shown
  };
  const Case cases[] = {
      {"an upload's first progress", [&] {
         progress(0.3f);
         EXPECT_EQ(store().messages.at(key)[35].upload_progress, 0.3f) << "the first report shows at once";
       }, 9, ""},
      {"steps too small to show, then one that shows", [&] {
         for (float p : {0.301f, 0.305f, 0.31f}) progress(p);
         EXPECT_EQ(store().messages.at(key)[35].upload_progress, 0.31f);
         progress(0.5f);
       }, 9, ""},
      {"the upload failing on the way", [&] { update([&](Store& s) { s.upload_failed(key, "e35", "upload"); }); advance(100ms); }, 9, ""},
      {"the upload refused, the message taken out", [&] {
         update([&](Store& s) { s.upload_failed(key, "e35", "too-big"); });
         advance(100ms);
       }, 9, "e35"},
      {"a message the server denied", [&] {
         frame({{"t", "msg:denied"}, {"channel", key}, {"ref", "e20"}, {"reason", "spam"}});
       }, 9, "e20"},
      {"a read mark from another device", [&] {
         frame({{"t", "read"}, {"channel", key}, {"at", store().clock().wall_ms()}});
       }, 0, ""},
      {"a mute", [&] { update([&](Store& s) { s.mute_channel(key); }); advance(100ms); }, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t built = chat().items_built, pane = chat().renders, rows = chat().row_renders;
    c.edit();
    EXPECT_LE(chat().items_built - built, c.most_built) << "its groups, not the list";
    if (c.most_built == 0) {
      EXPECT_EQ(chat().renders, pane);
      EXPECT_EQ(chat().row_renders, rows);
    }
    expect_full_build(key);
    if (!c.gone.empty()) { EXPECT_FALSE(shows("bw-" + c.gone)); }
  }
  EXPECT_TRUE(store().prefs.muted_channels.contains(key));
}

// A presence change that renames nobody (someone's status) takes no fingerprint of the names and
// renders nothing; a rename takes one.
TEST_F(ChatEdits, APresenceChangeThatRenamesNobodyHashesAndRendersNothing) {
  const std::string key = open_seeded_channel();
  ASSERT_FALSE(key.empty());
  std::optional<records::LiveUser> other;
  for (const auto& [id, u] : store().frames.presence)
    if (!chat().shown_users.contains(id) && id != store().my_id() && !u.name.empty()) other = u;
  ASSERT_TRUE(other) << "the demo has someone present the pane does not show";
  auto batch = [&](const std::string& name, const std::string& building) {
    boost::json::object u{{"id", other->id}, {"name", name}, {"photo", other->photo}, {"tone", other->tone},
                          {"building", building}};
    frame({{"t", "presence:batch"}, {"add", boost::json::array{u}}});
  };
  const uint64_t hashed = chat().names_memo.walks, pane = chat().renders, notifies = chat().store_notifies;
  batch(other->name, "Num novo status");
  EXPECT_EQ(store().frames.presence.at(other->id).building, "Num novo status");
  EXPECT_EQ(chat().names_memo.walks, hashed);
  EXPECT_EQ(chat().renders, pane);
  EXPECT_EQ(chat().store_notifies, notifies);

  const auto fingerprint = chat().names_fingerprint;
  batch(other->name + " Renomeada", "Num novo status");
  EXPECT_EQ(chat().names_memo.walks, hashed + 1);
  EXPECT_NE(chat().names_fingerprint, fingerprint);
  EXPECT_EQ(chat().names_fingerprint, chat::names_fingerprint(store()));
}

TEST_F(ChatEdits, SomeoneTypingRendersTheTypingLineAndKeepsThePane) {
  const std::string key = open_seeded_channel();
  ASSERT_FALSE(key.empty());
  // Steps of the program's own frames (no forced one, which renders every moving canvas).
  auto step = [&](std::chrono::milliseconds d) {
    for (auto left = d; left.count() > 0; left -= 33ms) {
      app.advance_clock(33ms);
      pump();
      window->draw_if_needed();
    }
  };
  const uint64_t pane = chat().renders, notifies = chat().store_notifies, rows = chat().row_renders;
  const uint64_t composer_renders = composer().renders, line = typing().renders;
  update([&](Store& s) { s.handle_frame(boost::json::object{{"t", "typing"}, {"channel", key}, {"user", "u-012"}}); });
  window->draw_if_needed();
  EXPECT_EQ(typing().renders - line, 1u);
  EXPECT_EQ(chat().renders, pane);
  EXPECT_EQ(chat().row_renders, rows);
  EXPECT_EQ(composer().renders, composer_renders);
  EXPECT_TRUE(shows("typing-dot-0"));
  const std::string name = store().user("u-012").name;
  EXPECT_TRUE(shows_text(name)) << name;

  // The dots bounce in paint frames: a second of them builds no frame and renders nothing.
  const uint64_t frames = main->frame_count(), paints = main->paint_frame_count();
  step(1000ms);
  EXPECT_GT(main->paint_frame_count(), paints);
  EXPECT_EQ(main->frame_count(), frames);
  EXPECT_EQ(typing().renders - line, 1u);
  EXPECT_EQ(chat().renders, pane);

  // Stopping (the typing mark runs out) renders the line again; the pane is not notified.
  step(3500ms);
  EXPECT_FALSE(shows("typing-dot-0"));
  EXPECT_GE(typing().renders - line, 2u);
  EXPECT_EQ(chat().store_notifies, notifies);
  EXPECT_EQ(composer().renders, composer_renders);
}

// The index of the pane's messages against a plain list through removals in the middle, at the
// ends, past the point where they are folded in, and appends after them.
TEST(ChatMessageIndex, FindsEveryMessageThroughRemovalsAndAppends) {
  chat::MessageIndex index;
  std::vector<std::string> plain;
  auto append = [&](const std::string& id) {
    index.append(id);
    plain.push_back(id);
  };
  auto remove = [&](size_t at) {
    index.remove(plain[at]);
    plain.erase(plain.begin() + std::ptrdiff_t(at));
  };
  auto agrees = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(index.size(), plain.size());
    ASSERT_EQ(index.count(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(index.find(plain[i]), std::optional(i)) << plain[i];
  };
  for (int i = 0; i < 300; ++i) append("m" + std::to_string(i));
  remove(150);
  remove(0);
  remove(plain.size() - 1);
  agrees("a few removals");
  append("after");
  agrees("an append after them");
  for (int k = 0; k < 80; ++k) remove((size_t(k) * 37) % plain.size());
  agrees("past the fold");
  for (int i = 0; i < 5; ++i) append("late" + std::to_string(i));
  remove(plain.size() - 1);
  append("last");
  agrees("appends and a removal at the end");
  EXPECT_FALSE(index.find("m150"));
  index.remove("m150");  // gone already: nothing moves
  agrees("a removal of an unknown id");
  EXPECT_THROW((void)index.at("m150"), std::out_of_range);
}

}  // namespace
}  // namespace zuna
