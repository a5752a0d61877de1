// The conversation's edit log: a reader learns which messages changed since the count it saw,
// or that it cannot know and must rebuild.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <algorithm>
#include <functional>
#include <utility>

#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store_event.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

using store::Edit;
using store::EditKind;
using store::EditLog;

std::vector<std::string> ids(const std::optional<std::vector<Edit>>& edits) {
  std::vector<std::string> out;
  if (edits)
    for (const auto& e : *edits) out.push_back(e.id);
  return out;
}

TEST(EditLog, NamesTheEditsSinceACountOrCannotTell) {
  EditLog log;
  EXPECT_FALSE(log.since(0, 0)) << "no log yet";
  log.note(5, "a", EditKind::changed);  // counts 1-4 named nothing the log saw
  log.note(6, "b", EditKind::removed);
  EXPECT_EQ(ids(log.since(4, 6)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ids(log.since(5, 6)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(log.since(6, 6)->size(), 0u);
  EXPECT_EQ(log.since(4, 6)->back().kind, EditKind::removed);
  EXPECT_FALSE(log.since(3, 6)) << "before the log began";
  EXPECT_FALSE(log.since(4, 7)) << "a count the log did not see";

  log.forget(7);  // an edit naming no message
  EXPECT_FALSE(log.since(6, 7));
  EXPECT_EQ(log.since(7, 7)->size(), 0u);
  log.note(9, "c", EditKind::changed);  // count 8 went by unseen
  EXPECT_FALSE(log.since(7, 9));
  EXPECT_EQ(ids(log.since(8, 9)), (std::vector<std::string>{"c"}));

  // Past its capacity the oldest go, and a reader behind them rebuilds.
  for (uint64_t r = 10; r < 10 + EditLog::kCapacity; ++r) log.note(r, "m" + std::to_string(r), EditKind::changed);
  const uint64_t newest = 9 + EditLog::kCapacity;
  EXPECT_FALSE(log.since(8, newest));
  EXPECT_EQ(log.since(9, newest)->size(), EditLog::kCapacity);
}

// An upload's progress changes one message many times between two redraws: it stays one entry,
// so the log never overflows for it and a reader between two of them still finds it.
TEST(EditLog, EditsOfOneMessageInARowAreKeptAsOne) {
  EditLog log;
  log.note(1, "a", EditKind::changed);
  const uint64_t newest = 1 + 3 * EditLog::kCapacity;
  for (uint64_t r = 2; r <= newest; ++r) log.note(r, "up", EditKind::changed);
  EXPECT_EQ(ids(log.since(0, newest)), (std::vector<std::string>{"a", "up"}));
  EXPECT_EQ(ids(log.since(5, newest)), (std::vector<std::string>{"up"}));
  EXPECT_EQ(log.since(newest, newest)->size(), 0u);
  log.note(newest + 1, "up", EditKind::removed);  // a removal is not folded into a change
  EXPECT_EQ(log.since(newest, newest + 1)->front().kind, EditKind::removed);
  EXPECT_EQ(ids(log.since(0, newest + 1)), (std::vector<std::string>{"a", "up", "up"}));
}

class EditLogStore : public StoreTest {};

// The Store's bumps keep the log: a named edit is readable, one that names nothing is not.
TEST_F(EditLogStore, NamedBumpsAreReadAndUnnamedOnesForceARebuild) {
  build();
  const std::string key = "c/geral";
  EXPECT_EQ(zuna::store::edit_log(*store, key), nullptr);
  store->bump_rev(key);
  const uint64_t seen = store->edit_revs.at(key), rev = store->revs.at(key);
  zuna::store::bump_rev_message(*store, key, "m1");
  EXPECT_EQ(store->revs.at(key), rev + 1);
  ASSERT_NE(zuna::store::edit_log(*store, key), nullptr);
  EXPECT_EQ(ids(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key))), (std::vector<std::string>{"m1"}));
  store->bump_rev_appended(key);  // an append moves no edit count
  EXPECT_EQ(ids(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key))), (std::vector<std::string>{"m1"}));
  // A change not drawn yet moves the edit count and names its message, not the counter.
  zuna::store::note_edit_message(*store, key, "m2");
  EXPECT_EQ(store->revs.at(key), rev + 2);
  EXPECT_EQ(ids(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key))), (std::vector<std::string>{"m1", "m2"}));
  store->bump_rev(key);
  EXPECT_FALSE(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key)));
  const Store* gone = store.get();
  store.reset();
  build();
  if (store.get() == gone) { EXPECT_EQ(zuna::store::edit_log(*store, key), nullptr) << "a new store at the old address"; }
}

// The chat's writers of one message name it, so an open chat rebuilds that message's rows alone;
// a read mark from another device and a mute change no message and leave the counters; copies of
// one id name nothing.
TEST_F(EditLogStore, EachEditOfOneMessageNamesIt) {
  build_ready();
  const std::string key = "c/geral";
  auto reset = [&] {
    auto& list = store->messages[key];
    list.clear();
    for (const char* id : {"m0", "up", "m2"}) {
      records::Msg m;
      m.id = id;
      m.author = "u-me";
      m.text = std::string("texto ") + id;
      list.push_back(std::move(m));
    }
    list[1].file = records::FileInfo{std::nullopt, "a.pdf", 10, "application/pdf", std::nullopt};
    list[1].uploading = true;
    store->frames.upload_progress.clear();
    store->bump_rev(key);
  };
  auto progress = [&](float p) { store->handle_event(StoreEvent{StoreEvent::UploadProgress{key, "up", p}}); };
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::vector<std::string> named;  // none with `counts_move` false: nothing changed
    bool counts_move = true;
  };
  const Case cases[] = {
      {"an upload's first progress", [&] { progress(0.3f); }, {"up"}},
      {"a step of it", [&] { progress(0.3f); progress(0.5f); }, {"up"}},
      {"steps too small to show", [&] { progress(0.3f); progress(0.301f); progress(0.302f); }, {"up"}},
      {"the upload's failure, no routing", [&] {
         auto hook = std::exchange(store->hooks.on_upload_failed, nullptr);
         store->upload_failed(key, "up", "upload");
         store->hooks.on_upload_failed = std::move(hook);
       }, {"up"}},
      {"the upload failing on the way", [&] { store->on_upload_failed(key, "up", "timeout"); }, {"up"}},
      {"the upload refused", [&] { store->on_upload_failed(key, "up", "too-big"); }, {"up"}},
      {"the upload done", [&] { store->apply_upload_result(key, "up", std::nullopt); }, {"up"}},
      {"a message denied", [&] {
         store->handle_frame(boost::json::object{{"t", "msg:denied"}, {"channel", key}, {"ref", "m2"}, {"reason", "x"}});
       }, {"m2"}},
      {"a read mark from another device", [&] {
         store->handle_frame(boost::json::object{{"t", "read"}, {"channel", key}, {"at", 5}});
       }, {}, false},
      {"a mute", [&] { store->mute_channel(key); }, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    progress(0.1f);  // the transfer under way
    const uint64_t seen = store->edit_revs.at(key), rev = store->revs.at(key);
    c.edit();
    if (!c.counts_move) {
      EXPECT_EQ(store->revs.at(key), rev);
      EXPECT_EQ(store->edit_revs.at(key), seen);
      continue;
    }
    EXPECT_GT(store->revs.at(key), rev);
    const auto* log = zuna::store::edit_log(*store, key);
    ASSERT_NE(log, nullptr);
    const auto edits = log->since(seen, store->edit_revs.at(key));
    ASSERT_TRUE(edits) << "the edit named nothing";
    std::vector<std::string> named = ids(edits);
    named.erase(std::unique(named.begin(), named.end()), named.end());
    EXPECT_EQ(named, c.named);
  }
  EXPECT_EQ(store->messages.at(key)[1].upload_progress, 0.1f) << "the first progress reached the message";

  // Two copies of one id: the list cannot tell them apart, so nothing is named.
  reset();
  store->messages[key].push_back(store->messages[key][1]);
  progress(0.1f);
  const uint64_t seen = store->edit_revs.at(key);
  progress(0.5f);
  EXPECT_FALSE(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key)));
}

}  // namespace
}  // namespace zuna::test
