// Community picture and emoji uploads: size bounds, the one-upload slot, the failure notices of
// the community, project and ad families, the prepared file removed however the upload ends,
// and a picture sent end to end over loopback.
#include "zuna-core/tests/frames_fixture.hpp"

#include <boost/json/object.hpp>

#include <filesystem>
#include <functional>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/upload_failures.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Drives a store from the call that starts an upload to the state it leaves behind. An accepted
// call takes `uploads.community_upload` and hands a job to `hooks.upload_hash_job`, which the base
// fixture replaces with a recorder, so the slot stays held until the test ends the upload.
// Failures come back through `on_upload_failed` or `frames.hooks.on_upload_result`, free the slot
// and queue a notice. The derived transfer fixture keeps the store's own hook and plays the
// server's part: a grant frame fed by hand, then a PUT to a loopback backend.
class CommunityUploadTest : public FramesTest {
 protected:
  std::vector<std::pair<std::string, boost::json::value>> starts;  // (ref, job)
  // Read once, inside SetUp, so a derived fixture has to change it before calling the base SetUp.
  bool record_starts = true;

  // The store must exist before its hooks can be touched. The assertion runs before the
  // replacement, so it proves that building the store installed a hash job of its own.
  void SetUp() override {
    build_ready();
    ASSERT_TRUE(store->hooks.upload_hash_job);
    if (record_starts)
      store->hooks.upload_hash_job = [this](Store&, const boost::json::value& job) {
        // The job arrives const, so the ref is erased from a copy and read from the original.
        boost::json::value bare = job;
        bare.as_object().erase("ref");
        starts.emplace_back(store::fr::str_or(job, "ref", ""), std::move(bare));
      };
  }
  std::string file(std::string name, size_t bytes) {
    dir.write(name, std::string(bytes, 'z'));
    return (dir.path() / name).string();
  }
  // Empties the slot directly, with no notice and no failure routing. Clearing the recorded jobs
  // too lets each case read its own as `starts[0]`.
  void free_slot() {
    store->uploads.community_upload.reset();
    starts.clear();
  }
};

// Both upper bounds are inclusive: an emoji of 262,144 bytes (256 KiB) starts and one byte more is
// refused; a picture does the same at 4,194,304 bytes (4 MiB). Zero bytes is refused, one byte is
// enough.
TEST_F(CommunityUploadTest, SizeBoundsOfPicturesAndEmoji) {
  struct Case {
    bool emoji;
    size_t bytes;
    bool starts;
  };
  for (const auto& c : std::vector<Case>{{true, 262'144, true}, {true, 262'145, false}, {false, 4'194'304, true},
                                         {false, 4'194'305, false}, {false, 0, false}, {true, 1, true}}) {
    free_slot();
    // Titles are compared as a whole list, so a notice left by the previous case would fail this
    // one.
    store->notices = {};
    const std::string path = file("f.bin", c.bytes);
    if (c.emoji)
      store->upload_community_emoji("c", "ok", path);
    else
      store->upload_community_image("c", "cover", path);
    EXPECT_EQ(starts.size(), c.starts ? 1u : 0u) << c.bytes;
    if (c.starts) {
      const auto& job = starts[0].second;
      // The target joins the kind and the community id, and failures are later routed by this same
      // string.
      EXPECT_EQ(store::fr::str_or(job, "target", ""), c.emoji ? "@emoji:c" : "@cover:c");
      // The type follows the kind of upload, not the file name: both kinds send `f.bin` here.
      EXPECT_EQ(store::fr::str_or(job, "mime", ""), c.emoji ? "image/png" : "image/jpeg");
      EXPECT_TRUE(store->uploads.community_upload);
    } else {
      EXPECT_EQ(notice_titles(), std::vector<std::string>{"The photo didn't go through."}) << c.bytes;
      // Too large and empty share one reason, "invalid", and so one text.
      EXPECT_EQ(notice_bodies(), std::vector<std::string>{store::upload_error_text_of(*store, "invalid")});
      EXPECT_FALSE(store->uploads.community_upload);  // free again
    }
  }
  // A missing file reads as empty.
  free_slot();
  store->upload_community_image("c", "icon", (dir.path() / "none").string());
  EXPECT_TRUE(starts.empty());
}

TEST_F(CommunityUploadTest, OneUploadAtATimeAndAFailureFreesTheSlot) {
  store->upload_community_emoji("c", "ok", file("e.png", 10));
  ASSERT_EQ(starts.size(), 1u);
  // A call made while the slot is held is dropped silently: no job, no notice, and the emoji name
  // kept for the first upload stays as it was.
  store->upload_community_image("c", "cover", file("c.jpg", 10));
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_TRUE(store->notices.queue().empty());
  EXPECT_EQ(store->uploads.community_emoji_name, std::optional<std::string>("ok"));
  // The refusal reaches the notice through the failure routing.
  store->on_upload_failed("@emoji:c", "u1", "too-big");
  EXPECT_FALSE(store->uploads.community_upload);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"The photo didn't go through."});
  store->upload_community_image("c", "cover", file("c.jpg", 10));
  // Two jobs are the first emoji and this cover; the attempt made in between added none.
  EXPECT_EQ(starts.size(), 2u);
}

// The refusal comes before the hash job is called, so nothing is recorded and the slot ends up
// empty.
TEST_F(CommunityUploadTest, OfflineFailsAtOnce) {
  store->on_gateway_closed();
  store->upload_community_image("c", "icon", file("i.jpg", 10));
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(store->uploads.community_upload);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"The photo didn't go through."});
}

// The store owns the prepared file of a community upload: every end that is not a transfer
// removes it at once; a failure routed for another kind of upload keeps that upload's file.
TEST_F(CommunityUploadTest, APreparedFileGoesWhenItsUploadEndsBeforeAnyTransfer) {
  struct Case {
    // Also a key: the loop compares it with "empty file" and "slot taken" to choose the file size
    // and the expected notice count, so renaming a case means changing those comparisons.
    const char* name;
    std::function<void(const std::string& path)> act;
  };
  const Case cases[] = {
      {"empty file", [&](const std::string& p) { store->upload_community_image("c", "cover", p); }},
      {"slot taken", [&](const std::string& p) {
         // Another community holds the slot, set by hand so that no second file or job is
         // involved.
         store->uploads.community_upload = store::CommunityEdit{"d", "icon"};
         store->upload_community_image("c", "cover", p);
       }},
      {"refused by the server", [&](const std::string& p) {
         store->upload_community_image("c", "icon", p);
         // Leaves the lambda before `starts[0]` is read from an empty vector.
         ASSERT_EQ(starts.size(), 1u);
         store->frames.hooks.on_upload_result(*store, starts[0].second, "too-big");
       }},
      // Last: the store stays offline.
      {"offline", [&](const std::string& p) {
         store->on_gateway_closed();
         store->upload_community_emoji("c", "ok", p);
       }},
  };
  for (const Case& c : cases) {
    // Without this, the slot filled by "slot taken" would make the next case end silently as well.
    free_slot();
    store->notices = {};
    const std::string path = file("prepared.jpg", std::string_view(c.name) == "empty file" ? 0 : 10);
    c.act(path);
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    // The busy slot is the one silent ending, yet its file is removed like the others.
    EXPECT_EQ(notice_titles().size(), std::string_view(c.name) == "slot taken" ? 0u : 1u) << c.name;
  }
  // A chat file's failure goes through the same routing and leaves the user's file alone.
  const std::string own = file("minha-foto.jpg", 10);
  boost::json::object job;
  // A plain channel key, without the leading @ that the community, project and ad targets carry.
  job["target"] = "c/geral";
  job["id"] = "m1";
  job["path"] = own;
  store->frames.hooks.on_upload_result(*store, job, "too-big");
  EXPECT_TRUE(std::filesystem::exists(own));
}

// Each target family clears its own state and has its own title; the titles come out in the order
// of the two failures.
TEST_F(CommunityUploadTest, ProjectAndAdFailuresFreeTheirSlots) {
  store->uploads.pending_project_upload = store::ProjectUpload{"p", "file"};
  store->uploads.ad_image_uploading = true;
  store->on_upload_failed("@proj:file:p", "u1", "upload");
  store->on_upload_failed("@adimg", "u2", "offline");
  EXPECT_FALSE(store->uploads.pending_project_upload);
  EXPECT_FALSE(store->uploads.ad_image_uploading);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Could not upload", "Ad image"}));
}

// The picture waits as a path because no community id exists yet. The created frame supplies it,
// giving "@cover:novo", and the waiting path is then cleared.
TEST_F(CommunityUploadTest, ACoverPickedBeforeCreationGoesUpWhenTheCommunityIsCreated) {
  store->frames.cover_waiting = file("cover.jpg", 100);
  feed("{'t':'community:created','id':'novo'}");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(store::fr::str_or(starts[0].second, "target", ""), "@cover:novo");
  EXPECT_FALSE(store->frames.cover_waiting);
}

// The real pipeline: hashing on the blocking pool, the grant, the PUT to the fake backend.
class CommunityTransferTest : public CommunityUploadTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  std::shared_ptr<gateway::FakeWaitClock> wait = std::make_shared<gateway::FakeWaitClock>();

  // The flag goes first because the base SetUp reads it; the wait clock goes last because the base
  // SetUp builds the store.
  void SetUp() override {
    record_starts = false;
    CommunityUploadTest::SetUp();
    store->wait_clock = wait;
  }
  // Expects exactly one upload request on the link, so a test with several uploads must clear
  // `link->sent` between them.
  std::string ref_of_upload_request() {
    const auto sent = sent_of("upload");
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return "";
    return store::fr::str_or(boost::json::parse(sent[0]), "ref", "");
  }
};

TEST_F(CommunityTransferTest, AnIconEndsInACommunityUpdate) {
  backend->set_upload("icon.jpg", {.status = 200});
  const std::string path = file("icon.jpg", 2000);
  store->upload_community_image("c", "icon", path);
  // Hashing finishes on another thread, so the request has to be pumped for, not read straight
  // after the call.
  ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
  const std::string ref = ref_of_upload_request();
  // The grant must echo the request's ref to be matched with it. The last part of the put address
  // is the name under which the backend keeps the bytes.
  feed("{'t':'upload:ok','ref':'" + ref + "','id':'media-icon','put':'" + backend->http_url() +
       "/upload/icon.jpg','url':'https://cdn/icon'}");
  ASSERT_TRUE(pump([&] { return !sent_of("community:update").empty(); }));
  EXPECT_EQ(backend->uploads().at("icon.jpg"), std::string(2000, 'z'));
  // The patch field is the upload's kind, and its value is "file:" followed by the id from the
  // grant.
  EXPECT_EQ(sent_of("community:update"),
            std::vector<std::string>{R"({"t":"community:update","id":"c","patch":{"icon":"file:media-icon"}})"});
  EXPECT_FALSE(store->uploads.community_upload);
  EXPECT_FALSE(std::filesystem::exists(path));  // the prepared copy went with the upload
}

TEST_F(CommunityTransferTest, ANeverGrantedUploadFreesItsSlotWithItsNotice) {
  const std::string path = file("e.png", 10);
  store->upload_community_emoji("c", "ok", path);
  ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
  // No grant is ever fed; sixteen seconds is past the wait for one, and the tick is what notices
  // it.
  clock->advance(16s);
  store->tick();
  EXPECT_FALSE(store->uploads.community_upload);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"The photo didn't go through."});
  EXPECT_FALSE(std::filesystem::exists(path));
}

// After its PUT, worked or refused, the transfer removes the prepared file it read.
TEST_F(CommunityTransferTest, TheTransferRemovesItsFileWhateverThePutAnswered) {
  for (int status : {200, 500}) {
    link->sent.clear();
    store->notices = {};
    backend->set_upload("cover.jpg", {.status = status});
    const std::string path = file("community-cover-1.jpg", 3000);
    store->upload_community_image("c", "cover", path);
    ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
    feed("{'t':'upload:ok','ref':'" + ref_of_upload_request() + "','id':'media-c','put':'" + backend->http_url() +
         "/upload/cover.jpg','url':'https://cdn/c'}");
    // The slot empties on success and on failure alike, so it marks the end of the transfer for
    // both statuses.
    ASSERT_TRUE(pump([&] { return !store->uploads.community_upload; })) << status;
    EXPECT_FALSE(std::filesystem::exists(path)) << status;
    // Status 200 gives one update and no notice; 500 gives a notice and no update.
    EXPECT_EQ(sent_of("community:update").size(), status == 200 ? 1u : 0u);
    EXPECT_EQ(notice_titles().size(), status == 200 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace zuna::test
