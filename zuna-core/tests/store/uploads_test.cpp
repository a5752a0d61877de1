// Uploads: content types and tags, the two starting operations, the slot grant, the outcome per
// family, and whole transfers against the fake backend's upload target.
#include "zuna-core/tests/frames_fixture.hpp"

#include <boost/json/parse.hpp>

#include <fstream>

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store/frames_util.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Follows an upload through its stages, each tested with the earlier ones replaced. A start leaves
// a job in frames.hash_waiting under a ref; the hash result sends the request; the grant, matched
// by that ref, starts the PUT; and the outcome reaches apply_upload_result, which picks the
// follow-up by the job's target tag. UploadTest stops at the start or calls the last step directly
// on state set by hand. TransferTest supplies the hash and the grant itself and lets the PUT run
// for real against the fake backend.
TEST(UploadTags, ContentTypesSlotsAndCommunityTags) {
  struct Case {
    std::string name, type;
  };
  // Only the part after the last dot counts, in either case, so a.tar.gz is judged by "gz". A name
  // with no dot is taken whole as the extension, which is why "PNG" is an image and "archive"
  // falls back to the general type.
  for (const auto& c : std::vector<Case>{{"archive", "application/octet-stream"},
                                         {"PNG", "image/png"},
                                         {"photo.JPG", "image/jpeg"},
                                         {"notes.md", "text/plain"},
                                         {"a.tar.gz", "application/octet-stream"},
                                         {"clip.mov", "video/quicktime"},
                                         {"song.m4a", "audio/mp4"}})
    EXPECT_EQ(store::mime_for_name(c.name), c.type) << c.name;
  // A leading plus is accepted. A minus is not, nor is a number too large for 64 bits, such as the
  // twenty nines below.
  EXPECT_EQ(store::slot_index("+1"), 1u);
  EXPECT_FALSE(store::slot_index("-1"));
  EXPECT_FALSE(store::slot_index("x"));
  EXPECT_FALSE(store::slot_index("99999999999999999999"));
  EXPECT_TRUE(store::is_community_upload_tag("@emoji:c"));
  // A profile cover has a tag of its own and must not be handled as a community's cover.
  EXPECT_FALSE(store::is_community_upload_tag("@pcover:banner"));
}

class UploadTest : public FramesTest {
 protected:
  std::vector<std::pair<std::string, std::string>> starts;  // (ref, target)
  // Filled by the replaced failure hook, so it holds the short reason and not the text a user
  // would read.
  std::vector<std::string> failures;                        // "tag reason"

  void SetUp() override {
    build_ready();
    // A start leaves its job waiting under its ref and hands it to the hashing job.
    ASSERT_TRUE(store->hooks.upload_hash_job);
    // Nothing is hashed after this, so no FileHashed event follows a start; a test that needs one
    // sends it itself.
    store->hooks.upload_hash_job = [this](Store&, const boost::json::value& job) {
      starts.emplace_back(store::fr::str_or(job, "ref", ""), store::fr::str_or(job, "target", ""));
    };
    // This replaces all that the store's own hook does on a failure, so the state seen after a
    // failure here is the state before that handling.
    store->hooks.on_upload_failed = [this](Store&, const boost::json::value& job, std::string_view reason) {
      failures.push_back(store::fr::str_or(job, "target", "") + " " + std::string(reason));
    };
  }
  std::string file(std::string name, size_t bytes) {
    dir.write(name, std::string(bytes, 'z'));
    return (dir.path() / name).string();
  }
};

TEST_F(UploadTest, AvatarSizesAndTheBusyFlag) {
  struct Case {
    size_t bytes;
    bool starts;
  };
  // 2'097'152 is 2 × 1024 × 1024 and still passes. Unlike a project image, an avatar one byte over
  // is "invalid", the same reason as an empty file.
  for (const auto& c : std::vector<Case>{{2'097'152, true}, {2'097'153, false}, {0, false}}) {
    starts.clear();
    failures.clear();
    // A recorded start never finishes, so without this the flag would block the next case.
    store->uploads.avatar_busy = false;
    store->upload_avatar(file("a.jpg", c.bytes));
    EXPECT_EQ(starts.size(), c.starts ? 1u : 0u) << c.bytes;
    EXPECT_EQ(failures, c.starts ? std::vector<std::string>{} : std::vector<std::string>{"@avatar invalid"});
  }
  store->uploads.avatar_busy = false;
  starts.clear();
  store->upload_avatar(file("a.jpg", 10));
  // The first call left avatar_busy set, so this one is dropped without a start or a failure.
  store->upload_avatar(file("a.jpg", 10));  // still pending
  EXPECT_EQ(starts.size(), 1u);
  // The ref and the upload's id are two different keys: the ref finds the waiting job and matches
  // the grant, the id names the item the outcome belongs to.
  EXPECT_NE(starts[0].first, store::PendingUpload::from_job(store->frames.hash_waiting.at(starts[0].first)).id);
}

TEST_F(UploadTest, ChatFileRefusalsKeepTheEcho) {
  store->prefs.send_sound = true;
  // Sent while still connected, so the empty file is the only ground for refusal. The next file is
  // good and fails only because the gateway has closed.
  store->send_file_message("tavro/memes", file("vazio.txt", 0), " oi ", std::nullopt);
  store->on_gateway_closed();
  clock->advance(1s);
  // Forgets what the first send played, so that the check below sees the second send alone.
  played.clear();
  store->send_file_message("tavro/memes", file("doc.pdf", 5), "", std::string("m0"));
  EXPECT_EQ(played, (std::vector<uint8_t>{4}));
  EXPECT_EQ(failures, (std::vector<std::string>{"tavro/memes invalid", "tavro/memes offline"}));
  const auto& echo = store->messages.at("tavro/memes").back();
  // Neither refusal takes the message out of the list; with the failure hook replaced it also
  // stays marked as uploading.
  EXPECT_TRUE(echo.uploading);
  EXPECT_EQ(echo.file->type, "application/pdf");
  EXPECT_EQ(echo.replyTo, "m0");
  // The spaces around " oi " were trimmed when the message was made.
  EXPECT_EQ(store->messages.at("tavro/memes").front().text, "oi");
}

TEST_F(UploadTest, OutcomePerFamily) {
  auto& u = store->uploads;
  struct Case {
    std::string name;
    // Puts the store in the state that a start and its grant would have left for this tag.
    std::function<void()> arrange;
    std::string tag;
    // Empty means the transfer succeeded.
    std::optional<std::string> error;
    std::vector<std::string> sent;
    std::vector<std::string> failed;
  };
  // Feed settings and project patches go out through hooks and not straight to the link, so they
  // are collected here and checked after the table.
  std::vector<std::string> feed_patches, project_patches;
  store->hooks.update_feed_settings = [&](Store&, std::string_view c, const boost::json::value& p) {
    feed_patches.push_back(std::string(c) + json::to_compact(p));
  };
  store->hooks.update_project = [&](Store&, std::string_view c, const boost::json::value& p) {
    project_patches.push_back(std::string(c) + json::to_compact(p));
  };
  // Stands for the images the project already has. The patch carries the full list, so a new image
  // has to be appended to these or they would be lost.
  store->hooks.project_images = [](const Store&, std::string_view) { return std::vector<std::string>{"file:old"}; };
  // The cases share one store and run in this order. "project without media" sets no media id and
  // fails only because the "project file" case before it used up its own, so moving cases can
  // change results. Most results name the media as "file:M", but project:file:add takes the bare
  // id.
  const std::vector<Case> cases{
      {"icon", [&] { u.community_upload_url = "M"; u.community_upload = store::CommunityEdit{"c", "icon"}; }, "@icon:c", {},
       {R"({"t":"community:update","id":"c","patch":{"icon":"file:M"}})"}, {}},
      {"cover is photo", [&] { u.community_upload_url = "M"; u.community_upload = store::CommunityEdit{"c", "cover"}; }, "@cover:c", {},
       {R"({"t":"community:update","id":"c","patch":{"photo":"file:M"}})"}, {}},
      {"emoji", [&] { u.community_upload_url = "M"; u.community_upload = store::CommunityEdit{"c", "emoji"}; u.community_emoji_name = "ok"; }, "@emoji:c", {},
       {R"({"t":"emoji:add","id":"c","name":"ok","file":"file:M"})"}, {}},
      {"community error keeps the edit", [&] { u.community_upload_url = "M"; u.community_upload = store::CommunityEdit{"c", "icon"}; }, "@icon:c",
       std::string("PUT 500"), {}, {"@icon:c upload"}},
      {"project file", [&] { u.project_media = "M"; u.pending_project_upload = store::ProjectUpload{"p", "file"}; }, "@proj:file:p", {},
       {R"({"t":"project:file:add","id":"p","file":"M"})"}, {}},
      {"project without media", [&] { u.pending_project_upload = store::ProjectUpload{"p", "file"}; }, "@proj:file:p", {}, {}, {"@proj:file:p upload"}},
      {"ad image", [&] { u.ad_image_uploading = true; u.ad_image_pending = "M"; }, "@adimg", {}, {}, {}},
      {"profile highlight", [&] { u.profile_kind = "h1"; u.profile_media = "M"; }, "@pcover:h1", {}, {}, {}},
      {"avatar error", [&] { u.avatar_busy = true; u.avatar_media = "M"; }, "@avatar", std::string("x"), {}, {"@avatar upload"}},
  };
  for (const auto& c : cases) {
    link->sent.clear();
    failures.clear();
    c.arrange();
    // The error text itself goes no further: "PUT 500" and "x" both reach the failure hook as
    // "upload".
    store->apply_upload_result(c.tag, "item", c.error);
    EXPECT_EQ(link->sent, c.sent) << c.name;
    EXPECT_EQ(failures, c.failed) << c.name;
  }
  // The last community case is the failed one, so an edit still present here is the one it kept.
  EXPECT_TRUE(u.community_upload);  // put back by the failure
  EXPECT_TRUE(u.pending_project_upload);
  EXPECT_FALSE(u.ad_image_uploading);
  EXPECT_EQ(u.ad_image_ref, "file:M");
  EXPECT_EQ(u.profile_result, "file:M");
  EXPECT_FALSE(u.avatar_busy);

  u.community_upload_url = "H";
  u.community_upload = store::CommunityEdit{"c", "highlight"};
  store->apply_upload_result("@highlight:c", "i", std::nullopt);
  EXPECT_EQ(feed_patches, (std::vector<std::string>{R"(c{"highlight":{"cover":"file:H"}})"}));
  u.project_media = "I";
  u.pending_project_upload = store::ProjectUpload{"p", "image"};
  store->apply_upload_result("@proj:image:p", "i", std::nullopt);
  EXPECT_EQ(project_patches, (std::vector<std::string>{R"(p{"images":["file:old","file:I"]})"}));
}

TEST_F(UploadTest, PostIsSentOnceInSlotOrder) {
  auto& u = store->uploads;
  // The frame waits here without its files until each of the three slots has had its outcome.
  u.pending_post = store::PendingPost{{std::nullopt, std::nullopt, std::nullopt}, {0, 0, 0},
                                      boost::json::parse(R"({"t":"post:create","post":{"text":"oi"}})")};
  // Media ids are known from the grant on, before the bytes have arrived, so a filled slot does
  // not yet count as finished.
  for (int i = 0; i < 3; ++i) u.pending_post->slots[i] = "m" + std::to_string(i);
  store->apply_upload_result("@post:2", "2", std::nullopt);
  // Neither "x" nor "-1" is a slot index, so this outcome completes nothing. If it counted, the
  // next one would send the post with slot 1 still unfinished.
  store->apply_upload_result("@post:x", "-1", std::nullopt);
  store->apply_upload_result("@post:0", "+0", std::nullopt);
  EXPECT_TRUE(sent_of("post:create").empty());
  store->apply_upload_result("@post:1", "1", std::nullopt);
  // The outcomes came as 2, 0, 1, yet the files are listed by slot.
  EXPECT_EQ(sent_of("post:create"),
            (std::vector<std::string>{R"({"t":"post:create","post":{"text":"oi","files":[{"id":"m0"},{"id":"m1"},{"id":"m2"}]}})"}));
  // With the pending post gone, a repeated outcome has nothing to send again.
  EXPECT_FALSE(u.pending_post);
}

TEST_F(UploadTest, DeletedEchoSendsNothing) {
  // No message has the id "gone", as when it was deleted during its upload; the finished file must
  // not bring it back.
  store->apply_upload_result("tavro/memes", "gone", std::nullopt);
  EXPECT_TRUE(sent_of("msg").empty());
}

// Whole transfers against the fake backend's upload target, under a fake wait clock.
class TransferTest : public UploadTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  // Shared with the store, which measures stalls on it. It moves only when a test advances it, so
  // a 30 s limit needs no real 30 s.
  std::shared_ptr<gateway::FakeWaitClock> wait = std::make_shared<gateway::FakeWaitClock>();
  std::vector<StoreEvent::UploadProgress> progress;
  // pump returns at once while this is set, and nothing clears it, so a test can wait for one
  // outcome only.
  std::optional<StoreEvent::UploadDone> done;

  void SetUp() override {
    UploadTest::SetUp();
    store->wait_clock = wait;
  }
  // Sends a chat file up to its grant; gives the message id.
  std::string grant(const std::string& path, const std::string& name) {
    store->send_file_message("tavro/memes", path, "veja", std::nullopt);
    const std::string id = store->messages.at("tavro/memes").back().id;
    // The recorder ran inside the send, so the newest start belongs to this message.
    const std::string ref = starts.back().first;
    // Takes the place of the hashing thread. It must come before the grant, because the upload
    // request goes out on this event.
    store->handle_event(StoreEvent::FileHashed{false, std::string(64, 'a'), ref, {}});
    // The grant offers two headers; x-other is there to show that not all of them are passed on to
    // the PUT.
    feed("{'t':'upload:ok','ref':'" + ref + "','id':'media-" + name + "','put':'" + backend->http_url() +
         "/upload/" + name + "','url':'https://cdn/x','headers':{'x-amz-checksum-sha256':'c2hh','x-other':'no'}}");
    return id;
  }
  // Handles events until the transfer's outcome arrives (kept in `done`, then applied).
  bool pump(std::chrono::milliseconds timeout = 20s) {
    // Real time, because the transfer runs over real sockets on other threads, whatever the fake
    // clocks say.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done && std::chrono::steady_clock::now() < end) {
      auto e = events.recv_for(20ms);
      if (!e) continue;
      // Copies are taken before the event is moved into the store below; reading it afterwards
      // would find it emptied.
      if (auto* p = std::get_if<StoreEvent::UploadProgress>(&e->kind)) progress.push_back(*p);
      if (auto* d = std::get_if<StoreEvent::UploadDone>(&e->kind)) done = *d;
      store->handle_event(std::move(*e));
    }
    return done.has_value();
  }
};

TEST_F(TransferTest, ChatFileGoesEndToEnd) {
  // Success is not tied to status 200; 201 will do as well.
  backend->set_upload("ok.txt", {.status = 201});
  const std::string id = grant(file("ok.txt", 1000), "ok.txt");
  EXPECT_EQ(sent_of("upload").size(), 1u);
  ASSERT_TRUE(pump());
  EXPECT_FALSE(done->error);
  EXPECT_EQ(backend->uploads().at("ok.txt"), std::string(1000, 'z'));
  const auto heads = backend->upload_heads();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].header("content-type"), (std::vector<std::string>{"text/plain"}));
  EXPECT_EQ(heads[0].header("content-length"), (std::vector<std::string>{"1000"}));
  EXPECT_EQ(heads[0].header("x-amz-checksum-sha256"), (std::vector<std::string>{"c2hh"}));
  // Only the checksum header of the grant reaches the upload target.
  EXPECT_TRUE(heads[0].header("x-other").empty());
  ASSERT_EQ(progress.size(), 1u);  // one chunk, one report
  EXPECT_FLOAT_EQ(progress[0].progress, 1.0f);
  // The message leaves only after the PUT has succeeded, and it names the file by the id from the
  // grant, not by its address.
  EXPECT_EQ(sent_of("msg"), (std::vector<std::string>{R"({"t":"msg","channel":"tavro/memes","msg":{"id":")" + id +
                                                      R"(","text":"veja","replyTo":null,"file":{"id":"media-ok.txt"},"mentions":[]}})"}));
}

TEST_F(TransferTest, RefusedPutFailsAndTheMessageIsRetried) {
  backend->set_upload("no.txt", {.status = 403});
  const std::string id = grant(file("no.txt", 10), "no.txt");
  ASSERT_TRUE(pump());
  // The outcome keeps the status, while the failure hook is given only the general reason
  // "upload".
  EXPECT_EQ(done->error, "PUT 403");
  EXPECT_EQ(failures, (std::vector<std::string>{"tavro/memes upload"}));
  // The replaced failure hook marks nothing, so the message is set as failed by hand before it can
  // be retried.
  store->set_message_failed("tavro/memes", id, true);
  starts.clear();
  store->retry_message("tavro/memes", id);
  EXPECT_EQ(starts.size(), 1u);
  // A retry sends the message under a new id and takes the old one out, so the list still holds
  // one.
  EXPECT_NE(store->messages.at("tavro/memes").back().id, id);
  EXPECT_EQ(store->messages.at("tavro/memes").size(), 1u);
}

TEST_F(TransferTest, StalledTargetFailsAfterThirtySecondsOfTheWaitClock) {
  backend->set_upload("big.bin", {.stop_reading = true});
  // 32 << 20 is 32 MiB, more than the socket buffers are expected to take, so the sender really
  // blocks once the target stops reading.
  grant(file("big.bin", 32 << 20), "big.bin");
  // A real sleep: the transfer must be stuck before the wait clock moves, or progress made later
  // would restart the count.
  std::this_thread::sleep_for(1500ms);  // the socket fills up
  wait->advance(29s);
  // 29 s is under the limit, so no outcome may arrive. The 2 s that follow make 31 and end the
  // transfer.
  EXPECT_FALSE(pump(2500ms));
  wait->advance(2s);
  ASSERT_TRUE(pump());
  EXPECT_EQ(done->error, "envio parado");
  backend->release_uploads();
}

TEST_F(TransferTest, SlowAnswerAfterTheBodyStillSucceeds) {
  backend->set_upload("slow.txt", {.hold = true});
  grant(file("slow.txt", 100), "slow.txt");
  ASSERT_TRUE(backend->wait_requests(0, 1s));
  std::this_thread::sleep_for(500ms);
  // Well past the 30 s that end a stalled body. The whole body is already sent here, so that limit
  // no longer applies and the transfer goes on waiting for its answer.
  wait->advance(45s);
  EXPECT_FALSE(pump(2500ms));
  backend->release_uploads();
  ASSERT_TRUE(pump());
  EXPECT_FALSE(done->error);
}

TEST_F(TransferTest, ANewTransferUnderTheSameIdCancelsTheOlder) {
  // Built by hand to skip the start and the grant; the id "same" is the key under which the
  // transfer is kept.
  store::PendingUpload rec{"tavro/memes", "same", file("a.txt", 5), "", "text/plain", std::nullopt, {}, "a", 5};
  store->begin_upload_transfer(rec, "m1", backend->http_url() + "/upload/a1", "", {});
  // A copy, because the second start replaces the entry under this key. The cancel flag is held by
  // pointer, so the copy still sees it being set.
  const auto first = store->uploads.transfers.at("same");
  store->begin_upload_transfer(rec, "m2", backend->http_url() + "/upload/a2", "", {});
  EXPECT_TRUE(first.cancel->load());
  // A late outcome of the first one is not taken for the second.
  EXPECT_FALSE(store->handle_event(StoreEvent::UploadDone{"tavro/memes", "same", std::nullopt, first.serial}));
  // The serial tells the two apart under one id: the outcome carrying the first serial is refused
  // and leaves the second transfer's entry in place.
  EXPECT_TRUE(store->uploads.transfers.contains("same"));
}

}  // namespace
}  // namespace zuna::test
