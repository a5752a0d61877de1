// Project uploads: the size bounds, names and types, the one-upload slot, and a project file
// sent end to end over loopback.
#include "zuna-core/tests/frames_fixture.hpp"

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-core/src/gateway_timer.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/upload_failures.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;
namespace fr = store::fr;

// Checks what upload_project_image accepts and what it sends. The fixture swaps the store's
// hashing job for a recorder, so the first tests see a start only as far as the job that would be
// hashed. ProjectTransferTest keeps the real job and goes on through the request, the grant and
// the PUT to the project:file:add frame. All of them turn on uploads.pending_project_upload, the
// single slot: a start fills it, and while it is filled another pick does nothing.
class ProjectUploadTest : public FramesTest {
 protected:
  std::vector<std::pair<std::string, boost::json::value>> starts;  // (ref, job)
  // Read once inside SetUp, so a derived fixture has to change it before calling this SetUp.
  bool record_starts = true;

  void SetUp() override {
    build_ready();
    // Proves the store installed a job of its own before the recorder takes its place.
    ASSERT_TRUE(store->hooks.upload_hash_job);
    if (record_starts)
      store->hooks.upload_hash_job = [this](Store&, const boost::json::value& job) {
        boost::json::value bare = job;
        bare.as_object().erase("ref");
        starts.emplace_back(store::fr::str_or(job, "ref", ""), std::move(bare));
      };
  }
  std::string file(std::string name, size_t bytes) {
    dir.write(name, std::string(bytes, 'z'));
    return (dir.path() / name).string();
  }
};

TEST_F(ProjectUploadTest, ImageBoundsAndTheOneSlot) {
  struct Case {
    size_t bytes;
    const char* failure;  // null: starts
  };
  // 8'388'608 is 8 × 1024 × 1024, and the bound is inclusive: one byte more is "too-big". An empty
  // file has its own reason, "invalid".
  for (const Case c : {Case{8'388'608, nullptr}, Case{8'388'609, "too-big"}, Case{0, "invalid"}}) {
    // Nothing completes a recorded start, so the slot from the case before would still be filled
    // and this pick would be dropped.
    store->uploads.pending_project_upload.reset();
    starts.clear();
    store->notices = {};
    store->upload_project_image("p", "cover", file("c.png", c.bytes));
    if (!c.failure) {
      ASSERT_EQ(starts.size(), 1u);
      const auto& job = starts[0].second;
      EXPECT_EQ(fr::str_or(job, "target", ""), "@proj:cover:p");
      // The type is fixed for a cover: the picked file is c.png, yet the job says JPEG.
      EXPECT_EQ(fr::str_or(job, "mime", ""), "image/jpeg");
      EXPECT_TRUE(store->uploads.pending_project_upload);
      // A second pick while this one runs is dropped without a notice.
      store->upload_project_image("p", "image", file("d.png", 10));
      EXPECT_EQ(starts.size(), 1u);
      EXPECT_TRUE(store->notices.queue().empty());
    } else {
      EXPECT_TRUE(starts.empty());
      EXPECT_EQ(notice_titles(), std::vector<std::string>{"Could not upload"}) << c.bytes;
      // The expected text comes from the store's own helper, so the check follows the reason and
      // not one wording.
      EXPECT_EQ(notice_bodies(), std::vector<std::string>{store::upload_error_text_of(*store, c.failure)});
      EXPECT_FALSE(store->uploads.pending_project_upload);
    }
  }
}

TEST_F(ProjectUploadTest, FilesKeepTheirNameAndTypeImagesGoAsJpeg) {
  struct Case {
    const char* kind;
    const char* file;
    const char* name;
    const char* mime;
  };
  // Only the "file" kind keeps the picked name and its type. The image kinds are renamed after the
  // kind, so foto.png becomes image.jpg.
  for (const Case c : {Case{"file", "plano.pdf", "plano.pdf", "application/pdf"},
                       Case{"image", "foto.png", "image.jpg", "image/jpeg"},
                       Case{"banner", "b.webp", "banner.jpg", "image/jpeg"}}) {
    store->uploads.pending_project_upload.reset();
    starts.clear();
    store->upload_project_image("p", c.kind, file(c.file, 5));
    ASSERT_EQ(starts.size(), 1u) << c.file;
    EXPECT_EQ(fr::str_or(starts[0].second, "name", ""), c.name);
    EXPECT_EQ(fr::str_or(starts[0].second, "mime", ""), c.mime);
    EXPECT_EQ(fr::str_or(starts[0].second, "target", ""), std::string("@proj:") + c.kind + ":p");
  }
}

TEST_F(ProjectUploadTest, OfflineFailsAtOnceAndFreesTheSlot) {
  store->on_gateway_closed();
  store->upload_project_image("p", "file", file("a.pdf", 10));
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(store->uploads.pending_project_upload);
  EXPECT_EQ(notice_bodies(), std::vector<std::string>{store::upload_error_text_of(*store, "offline")});
}

// The real pipeline: hashing on the blocking pool, the grant, the PUT to the fake backend.
class ProjectTransferTest : public ProjectUploadTest {
 protected:
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  std::shared_ptr<gateway::FakeWaitClock> wait = std::make_shared<gateway::FakeWaitClock>();

  void SetUp() override {
    // Has to come before the base SetUp, which would otherwise replace the real hashing job.
    record_starts = false;
    ProjectUploadTest::SetUp();
    // Set after the base SetUp because that is what builds the store.
    store->wait_clock = wait;
  }
};

TEST_F(ProjectTransferTest, AFileGoesUpUnchangedAndIsAddedToTheSpace) {
  backend->set_upload("plano.pdf", {.status = 200});
  store->upload_project_image("p", "file", file("plano.pdf", 3000));
  // The request leaves only after the file was hashed on another thread, so events must be pumped
  // until it shows up.
  ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
  const auto request = boost::json::parse(sent_of("upload").at(0));
  // The store makes up the ref, and the grant must repeat it to be matched with this upload.
  const std::string ref = fr::str_or(request, "ref", "");
  feed("{'t':'upload:ok','ref':'" + ref + "','id':'media-f','put':'" + backend->http_url() +
       "/upload/plano.pdf','url':'https://cdn/f'}");
  ASSERT_TRUE(pump([&] { return !sent_of("project:file:add").empty(); }));
  EXPECT_EQ(backend->uploads().at("plano.pdf"), std::string(3000, 'z'));
  EXPECT_EQ(sent_of("project:file:add"), std::vector<std::string>{R"({"t":"project:file:add","id":"p","file":"media-f"})"});
  EXPECT_FALSE(store->uploads.pending_project_upload);
}

TEST_F(ProjectTransferTest, ANeverGrantedUploadFreesItsSlotWithItsNotice) {
  store->upload_project_image("p", "image", file("i.jpg", 10));
  ASSERT_TRUE(pump([&] { return !sent_of("upload").empty(); }));
  // No grant is fed. Passing 16 s on the store's clock is not enough alone; the tick is what
  // notices it and ends the upload.
  clock->advance(16s);
  store->tick();
  EXPECT_FALSE(store->uploads.pending_project_upload);
  EXPECT_EQ(notice_titles(), std::vector<std::string>{"Could not upload"});
}

}  // namespace
}  // namespace zuna::test
