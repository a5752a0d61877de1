// The conversation's edit log: a reader learns which messages changed since the count it saw,
// or that it cannot know and must rebuild.
#include <gtest/gtest.h>

#include "zuna-core/src/store/edit_log.hpp"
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
  store->bump_rev(key);
  EXPECT_FALSE(zuna::store::edit_log(*store, key)->since(seen, store->edit_revs.at(key)));
  const Store* gone = store.get();
  store.reset();
  build();
  if (store.get() == gone) EXPECT_EQ(zuna::store::edit_log(*store, key), nullptr) << "a new store at the old address";
}

}  // namespace
}  // namespace zuna::test
