/*
 * Checks notices that are shown once and the marks in conta-ui.json that remember them between
 * runs. Each test may place a marks file first, then builds the store, raises a notice, and reads
 * back both the queue and the file. The file has to be written before build(), so that the store
 * starts from those marks.
 */
#include <boost/json/parse.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "zuna-core/src/store/conta_marks.hpp"
#include "zuna-core/tests/store_fixture.hpp"

namespace zuna::test {
namespace {

class AccountOnceNotices : public StoreTest {
 protected:
  ScopedEnv site{"TAVRO_ZUNA_SITE_URL", "https://site.example/"};
  size_t shown() const { return store->notices.queue().size(); }
};

TEST_F(AccountOnceNotices, NewVersionNoticeOncePerVersion) {
  build();
  store::on_update_notice(*store, "0.4.0", "https://dl.example/0.4.0");
  ASSERT_EQ(shown(), 1u);
  const auto& n = store->notices.queue().back();
  EXPECT_EQ(n.title, "Version 0.4.0 is available");
  EXPECT_EQ(n.body, "Get the new version at https://dl.example/0.4.0.");
  EXPECT_EQ(n.link, "https://dl.example/0.4.0");
  // Both sides are parsed, so key order and spacing do not matter, but a missing or extra mark
  // fails the comparison.
  EXPECT_EQ(boost::json::parse(dir.read("conta-ui.json")),
            boost::json::parse(R"({"protected_seen":false,"verify_prompt_at":0,
                                   "update_told":"0.4.0","ready_told":""})"));
  // The mark is keyed by version alone, so a different address for 0.4.0 does not bring the notice
  // back.
  store::on_update_notice(*store, "0.4.0", "x");
  EXPECT_EQ(shown(), 1u);
}

// With no address given, the body and the button both take the site's download page.
TEST_F(AccountOnceNotices, NewVersionNoticeWithoutAnAddressNamesTheDownloadPage) {
  build();
  store::on_update_notice(*store, "0.4.0", "");
  ASSERT_EQ(shown(), 1u);
  const auto& n = store->notices.queue().back();
  EXPECT_EQ(n.body, "Get the new version at https://site.example/fanu.");
  EXPECT_EQ(n.link, "https://site.example/fanu");
}

TEST_F(AccountOnceNotices, MarksFileIsReplacedWithTheDataFilesMode) {
  dir.write("conta-ui.json", "{}");
  ASSERT_EQ(::chmod((dir / "conta-ui.json").c_str(), 0644), 0);
  // A hard link elsewhere must not see the new content: the file is replaced, not rewritten.
  ASSERT_EQ(::link((dir / "conta-ui.json").c_str(), (dir / "other").c_str()), 0);
  build();
  store::on_update_notice(*store, "0.4.0", "https://dl.example/0.4.0");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "conta-ui.json").c_str(), &st), 0);
  // The file started as 0644. Masking with 0777 drops the file type bits and leaves the
  // permissions, which must now be owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.read("other"), "{}");
}

TEST_F(AccountOnceNotices, UpdateReadyOnceUnlessForced) {
  dir.write("conta-ui.json", R"({"ready_told":"0.5.0"})");
  build();
  store::announce_update_ready(*store, "0.5.0", false);
  EXPECT_EQ(shown(), 0u);
  store::announce_update_ready(*store, "0.5.0", true);
  ASSERT_EQ(shown(), 1u);
  EXPECT_TRUE(store->notices.queue().back().update_ready);
  EXPECT_EQ(dir.read("conta-ui.json"), R"({"ready_told":"0.5.0"})");  // not written again
}

TEST_F(AccountOnceNotices, BrokenFileReadsAsDefaults) {
  // The first text has a trailing comma and the second has extra data after the object. Both name
  // 0.4.0 as told, so a lenient reader would suppress the notice and the count would be 0.
  for (const char* text : {R"({"update_told":"0.4.0",})", R"({"update_told":"0.4.0"} {})"}) {
    dir.write("conta-ui.json", text);
    build();
    store::on_update_notice(*store, "0.4.0", "l");
    EXPECT_EQ(shown(), 1u) << text;
    // The store goes before the next text is written, so each round starts with a new one and an
    // empty queue.
    store.reset();
  }
}

TEST_F(AccountOnceNotices, VerifyPromptFirstTimeOnly) {
  // A negative time counts as never prompted, the same as 0, so the first call still asks for the
  // prompt.
  dir.write("conta-ui.json", R"({"verify_prompt_at":-5})");
  build();
  store::note_verify_prompt(*store);
  EXPECT_TRUE(store->account.verify_prompt_requested);
  store->account.verify_prompt_requested = false;  // the shell showed it
  store::note_verify_prompt(*store);
  EXPECT_FALSE(store->account.verify_prompt_requested);
  EXPECT_GT(boost::json::parse(dir.read("conta-ui.json")).at("verify_prompt_at").as_int64(), 0);
}

}  // namespace
}  // namespace zuna::test
