// Upload failures routed by target tag, and the file hash of the upload pipeline.
#include <boost/json/parse.hpp>

#include <fstream>

#include "zuna-base/tests/hang_guard.hpp"
#include "zuna-core/src/store/upload_hash.hpp"
#include "zuna-core/tests/frames_fixture.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Swaps the social hooks for recorders, so `routed` holds which owner was told and with which
// code, in call order. The store around them is the one the frames fixture builds, so its chat,
// sound and notice steps still run.
class UploadFailTest : public FramesTest {
 protected:
  std::vector<std::string> routed;
  void SetUp() override {
    build_ready();
    auto& h = store->social_hooks;
    h.notify_community_upload_failed = [this](Store&, std::string_view c) { routed.push_back("community " + std::string(c)); };
    h.notify_profile_upload_failed = [this](Store&, std::string_view c) { routed.push_back("profile " + std::string(c)); };
    h.notify_project_upload_failed = [this](Store&, std::string_view c) { routed.push_back("project " + std::string(c)); };
    h.notify_ad_upload_failed = [this](Store&, std::string_view c) { routed.push_back("ad " + std::string(c)); };
    h.clear_avatar_upload = [this](Store&) { routed.push_back("avatar"); };
    h.upload_error_text = [](const Store&, std::string_view c) { return "text of " + std::string(c); };
    // Emptied last, so that a sound played while the store was being built can't count in a test.
    played.clear();
  }
  // Puts a pending message straight into the channel's list, with no frame and no revision change.
  // Its id doubles as the upload id, which is how on_upload_failed finds it later.
  void echo(const std::string& channel, const std::string& id, const std::string& caption) {
    records::Msg m;
    m.id = id;
    m.text = caption;
    m.pending = true;
    store->messages[channel].push_back(m);
  }
};

TEST_F(UploadFailTest, TagsGoToTheirOwnersInOrder) {
  struct Case {
    const char* target;
    const char* owner;  // empty: a chat channel
  } cases[] = {{"@cover:c", "community x"}, {"@icon:c", "community x"}, {"@highlight:c", "community x"},
               {"@emoji:c:e", "community x"}, {"@pcover:u", "profile x"}, {"@proj:p:f", "project x"},
               {"@adimg", "ad x"},            {"@icon", ""},              {"@adimg2", ""}};
  // A tag with a part after the colon needs that colon: "@icon:c" goes to the community, while a
  // bare "@icon" falls through to the chat step. "@adimg" has to match whole, so "@adimg2" is a
  // channel name too.
  for (const auto& c : cases) {
    routed.clear();
    played.clear();
    clock->advance(1s);
    store->on_upload_failed(c.target, "id", "x");
    if (*c.owner) {
      EXPECT_EQ(routed, (std::vector<std::string>{c.owner})) << c.target;
      EXPECT_TRUE(played.empty()) << c.target;
    } else {
      EXPECT_TRUE(routed.empty()) << c.target;
      EXPECT_EQ(played, (std::vector<uint8_t>{17})) << c.target;  // handled as a chat channel
    }
  }
}

// The avatar tag does more than the other tags: its hook runs, and the sound and a notice follow
// as well. The notice body comes from the upload_error_text hook, hence "text of timeout".
TEST_F(UploadFailTest, AvatarTimeoutShowsTheProfilePhotoNotice) {
  store->on_upload_failed("@avatar", "a", "timeout");
  EXPECT_EQ(routed, (std::vector<std::string>{"avatar"}));
  EXPECT_EQ(played, (std::vector<uint8_t>{17}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Profile photo"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"text of timeout"}));
  EXPECT_EQ(store->notices.queue().back().duration_class, 1);
}

TEST_F(UploadFailTest, TransportFailureKeepsTheMessageMarkedFailed) {
  for (const char* code : {"", "upload", "timeout", "offline"}) {
    store->messages.clear();
    store->notices = {};
    echo("c/geral", "up1", "legenda");
    store->frames.upload_progress[{"c/geral", "up1"}] = 0.5f;
    // Read anew for each code, because `revs` is not reset between rounds and only the step of one
    // matters.
    const uint64_t rev = store->revs["c/geral"];
    store->on_upload_failed("c/geral", "up1", code);
    ASSERT_EQ(ids_of("c/geral"), (std::vector<std::string>{"up1"})) << code;
    EXPECT_TRUE(store->messages["c/geral"][0].failed);
    // The lookup with [] also gives 0 for an entry that is gone, so this holds whether the
    // progress was zeroed or erased.
    EXPECT_EQ((store->frames.upload_progress[{"c/geral", "up1"}]), 0.0f);
    EXPECT_EQ(store->revs["c/geral"], rev + 1);
    EXPECT_TRUE(notice_titles().empty()) << code;
  }
}

TEST_F(UploadFailTest, RefusalRemovesTheMessageAndGivesTheCaptionBack) {
  echo("c/geral", "up1", "  minha legenda ");
  echo("c/geral", "up2", " \t ");
  store->on_upload_failed("c/geral", "up1", "too-big");
  EXPECT_EQ(ids_of("c/geral"), (std::vector<std::string>{"up2"}));
  ASSERT_TRUE(store->draft_restore);
  // The draft keeps the outer spaces of the caption: trimming only decides whether there is
  // anything worth giving back.
  EXPECT_EQ(*store->draft_restore, (std::pair<std::string, std::string>{"c/geral", "  minha legenda "}));
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"File"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"text of too-big"}));
  // A caption of spaces only keeps no draft (the earlier one stays as it was).
  store->draft_restore.reset();
  store->on_upload_failed("c/geral", "up2", "blocked");
  EXPECT_TRUE(ids_of("c/geral").empty());
  EXPECT_FALSE(store->draft_restore);
  // A channel without the message: sound, revision and notice only.
  store->notices = {};
  store->on_upload_failed("c/other", "zz", "quota");
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"File"}));
}

TEST_F(UploadFailTest, TheDispatchersUploadRefusalReachesTheChatStep) {
  echo("c/geral", "up1", "x");
  // The refusal frame carries just the ref and the reason. Channel and message id come from this
  // entry, so without it the frame could not be tied to "up1".
  store->frames.uploads_awaiting["ref1"] = {boost::json::parse(R"({"target":"c/geral","key":"up1"})"), clock->now()};
  feed("{'t':'upload:denied','ref':'ref1','reason':'too-big'}");
  EXPECT_TRUE(ids_of("c/geral").empty());
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"File"}));
}

// The digest is compared with the one sha256sum prints for the same bytes.
std::string sha256sum_of(const std::filesystem::path& p) {
  std::string cmd = "sha256sum '" + p.string() + "'";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return {};
  char buf[65] = {};
  // sha256sum prints the 64 hex digits first and the file name after them, so 64 bytes are exactly
  // the digest. If the command prints less, the shorter string fails the comparison.
  const size_t n = fread(buf, 1, 64, f);
  pclose(f);
  return std::string(buf, n);
}

TEST(UploadHashTest, DigestsMatchSha256sumAndErrorsGiveTheirText) {
  TempDir dir;
  dir.write("empty", "");
  // An odd length, 3,145,745 bytes, so no even read size divides it and the last read is a partial
  // one.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // With i * 31 alone the bytes would repeat every 256. Adding i / 7 makes neighbouring blocks
  // differ, so a block read twice or skipped shows in the digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
  dir.write("big", big);
  for (const char* name : {"empty", "big"}) {
    // `text` has two uses: the digest when `failed` is false, the system's error text when it is
    // true. Check the flag before reading it.
    const auto h = store::hash_file(dir.path() / name);
    EXPECT_FALSE(h.failed) << name;
    EXPECT_EQ(h.text, sha256sum_of(dir.path() / name)) << name;
  }
  EXPECT_EQ(store::hash_file(dir.path() / "empty").text,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const auto missing = store::hash_file(dir.path() / "nope");
  EXPECT_TRUE(missing.failed);
  EXPECT_EQ(missing.text, "No such file or directory");
  // On Linux a directory can be opened for reading and the error comes with the read, so a
  // successful open alone does not prove a file can be hashed.
  const auto folder = store::hash_file(dir.path());
  EXPECT_TRUE(folder.failed);
  EXPECT_EQ(folder.text, "Is a directory");
}

TEST_F(UploadFailTest, TheHashJobReportsThroughTheEventChannelWithItsContext) {
  dir.write("f", "abc");
  // Path and event sender are captured by value, since the job runs on the blocking pool and must
  // not lean on locals of this thread.
  store->runtime()->post_blocking([path = dir.path() / "f", ev = store->events()] {
    store::upload_hash_job(path, "ref9", boost::json::parse(R"({"size":3})"), ev);
  });
  std::optional<StoreEvent> got;
  // Polls until the first event or until the guard runs out. In the second case `got` stays empty
  // and the assertion below ends the test instead of a hang.
  for (test_support::HangGuard guard; !got && guard;) {
    got = events.try_recv();
    if (!got) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(got);
  const auto* h = std::get_if<StoreEvent::FileHashed>(&got->kind);
  ASSERT_TRUE(h);
  EXPECT_FALSE(h->failed);
  EXPECT_EQ(h->key, "ref9");
  EXPECT_EQ(h->text, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The job hands its context back untouched: this 3 is the one from the JSON passed in, not a
  // size measured from the file.
  EXPECT_EQ(h->meta.at("size").as_int64(), 3);
}

}  // namespace
}  // namespace zuna::test
