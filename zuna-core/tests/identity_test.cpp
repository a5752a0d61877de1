/*
 * Checks how an identity in me.json is parsed, written, loaded and saved, and where its secret
 * ends up. The tests that use a store share one FakeStoreState with the vault, so they can switch
 * the store off and look at its entries directly. A load is not read-only: it can move the secret
 * into the store and rewrite me.json, or set an unreadable file aside. The order of loads, saves
 * and availability changes is therefore part of what is tested.
 */
#include "zuna-core/src/identity.hpp"

#include "zuna-core/src/vault.hpp"
#include "zuna-core/tests/fake_store.hpp"
#include "zuna-core/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zuna::Me;
using zuna::test::FakeStoreState;
using zuna::test::TempDir;

// Columns count the characters read when a rule is broken. {"id":"a"} is 10 characters long, so
// the absent name is reported at its closing brace, column 10, while a repeated name is reported
// at the end of the second key, column 27. Null is accepted for photo and building but refused for
// tone and secret.
TEST(MeFile, ReadingRules) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {R"({"id":"a","name":"b"})", "ok"},
      {R"({"id":"a","name":"b","photo":null,"building":null,"x":{"y":1}})", "ok"},
      {R"({"id":"a"})", "missing field `name` at line 1 column 10"},
      {R"({"name":"b"})", "missing field `id` at line 1 column 12"},
      {R"({"id":"a","name":"b","tone":null})", "invalid type: null, expected a string at line 1 column 32"},
      {R"({"id":"a","name":"b","secret":null})", "invalid type: null, expected a string at line 1 column 34"},
      {R"({"id":"a","name":5})", "invalid type: integer `5`, expected a string at line 1 column 18"},
      {R"({"id":"a","name":"b","name":"c"})", "duplicate field `name` at line 1 column 27"},
      {R"(["a","b"])", "ok"},
      {R"(["a"])", "invalid length 1, expected struct Me with 6 elements at line 1 column 5"},
      {"{\"id\":\"a\",\"name\":\"b\"} \n", "ok"},
      {R"({"id":"a","name":"b"}x)", "trailing characters at line 1 column 22"},
      {"{\"id\":\"a\",\"name\":\"\xff\"}", "..."},
  };
  for (const auto& c : cases) {
    auto r = Me::from_json(c.text);
    // The invalid UTF-8 byte must be refused, but the wording of that message is left open.
    if (std::string_view(c.want) == "...") {
      EXPECT_FALSE(r) << c.text;
      continue;
    }
    EXPECT_EQ(r ? "ok" : r.error().message, c.want) << c.text;
  }
  auto me = Me::from_json(R"({"id":"a","name":"b"})");
  EXPECT_EQ(*me, (Me{"a", "b", std::nullopt, "", std::nullopt, ""}));
  // The result is the zero-based place in the order id, name, photo, tone, building, secret, and
  // the match is case-sensitive.
  EXPECT_EQ(Me::field_id("secret"), 5);
  EXPECT_EQ(Me::field_id("Secret"), -1);
}

TEST(MeFile, WrittenForm) {
  Me me{"a", "b", std::nullopt, "#fff", std::nullopt, "s3cret"};
  // The secret is left out although it is set, so a save without a store has to add it by another
  // route.
  EXPECT_EQ(me.to_json(), "{\n  \"id\": \"a\",\n  \"name\": \"b\",\n  \"tone\": \"#fff\"\n}");
  me.photo = "p";
  me.building = "x";
  EXPECT_EQ(me.to_json(),
            "{\n  \"id\": \"a\",\n  \"name\": \"b\",\n  \"photo\": \"p\",\n  \"tone\": \"#fff\",\n  \"building\": \"x\"\n}");
}

TEST(MeFile, SecretMovesIntoTheStore) {
  TempDir d;
  auto state = std::make_shared<FakeStoreState>();
  auto vault = zuna::test::fake_vault(state);
  d.write("me.json", R"({"id":"a","name":"b","secret":"abc"})");
  auto me = Me::load(d.path(), vault.get());
  ASSERT_TRUE(me);
  EXPECT_EQ(me->secret, "abc");
  // The store key is "identidade-" followed by the identity's id.
  EXPECT_EQ(state->entries.at("identidade-a"), "abc");
  EXPECT_EQ(d.read("me.json").find("secret"), std::string::npos);
  // Read back from the store on the next start.
  EXPECT_EQ(Me::load(d.path(), vault.get())->secret, "abc");
}

TEST(MeFile, SecretStaysInTheFileWhileNoStoreAnswers) {
  TempDir d;
  auto state = std::make_shared<FakeStoreState>();
  state->available = false;
  auto vault = zuna::test::fake_vault(state);
  d.write("me.json", R"({"id":"a","name":"b","secret":"abc"})");
  auto me = Me::load(d.path(), vault.get());
  ASSERT_TRUE(me);
  EXPECT_EQ(me->secret, "abc");
  EXPECT_NE(d.read("me.json").find("abc"), std::string::npos);  // never dropped

  // A save while the store is still away keeps it in the file, with owner-only permissions.
  Me::save(d.path(), *me, vault.get());
  EXPECT_EQ(Me::from_json(d.read("me.json"))->secret, "abc");
  struct stat st;
  ASSERT_EQ(::stat((d / "me.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A null vault is handled like a store that does not answer: the secret goes into the file.
  Me::save(d.path(), *me, nullptr);
  EXPECT_EQ(Me::from_json(d.read("me.json"))->secret, "abc");

  // The store answers again: the next load moves it.
  state->available = true;
  EXPECT_EQ(Me::load(d.path(), vault.get())->secret, "abc");
  EXPECT_EQ(state->entries.at("identidade-a"), "abc");
  EXPECT_EQ(Me::from_json(d.read("me.json"))->secret, "");
}

TEST(MeFile, UnreadableStoreNeverClearsTheStoredSecret) {
  TempDir d;
  auto state = std::make_shared<FakeStoreState>();
  state->entries["identidade-a"] = "kept";
  auto vault = zuna::test::fake_vault(state);
  d.write("me.json", R"({"id":"a","name":"b"})");
  state->available = false;
  auto me = Me::load(d.path(), vault.get());
  ASSERT_TRUE(me);
  // The store could not be asked, so the empty secret means "unknown", not "cleared". The save
  // below relies on this flag to leave the stored entry alone, even though the store answers again
  // by then.
  EXPECT_FALSE(me->secret_known);
  state->available = true;
  me->name = "c";
  Me::save(d.path(), *me, vault.get());
  EXPECT_EQ(state->entries.at("identidade-a"), "kept");

  // An emptied secret that is known removes the entry.
  auto known = Me::load(d.path(), vault.get());
  EXPECT_EQ(known->secret, "kept");
  known->secret.clear();
  Me::save(d.path(), *known, vault.get());
  EXPECT_FALSE(state->entries.contains("identidade-a"));
}

TEST(MeFile, UnreadableFileIsKeptAsBad) {
  TempDir d;
  EXPECT_FALSE(Me::load(d.path(), nullptr));
  d.write("me.json", R"({"id":"a","name":"b","tone":null})");
  EXPECT_FALSE(Me::load(d.path(), nullptr));
  EXPECT_EQ(d.read("me.json.bad"), R"({"id":"a","name":"b","tone":null})");
  // Saving a new identity replaces me.json only; the copy set aside by the failed load must
  // survive it.
  Me::save(d.path(), Me{"n", "m", std::nullopt, "", std::nullopt, ""}, nullptr);
  EXPECT_EQ(d.read("me.json.bad"), R"({"id":"a","name":"b","tone":null})");
  EXPECT_EQ(Me::load(d.path(), nullptr)->id, "n");
}

TEST(MeFile, SaveLoadRoundTrip) {
  TempDir d;
  auto state = std::make_shared<FakeStoreState>();
  auto vault = zuna::test::fake_vault(state);
  Me me{"id-1", "Nome \"q\"", "file:0123", "#08ec63", "builder", std::string(48, 'a')};
  Me::save(d.path(), me, vault.get());
  EXPECT_EQ(Me::load(d.path(), vault.get()), me);
}
