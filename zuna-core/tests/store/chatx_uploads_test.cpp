// The profile cover's upload start and its failure notice, and the real hash job over the
// store's wiring: digest as sha256sum gives it, meta {name, size, type} in the slot request.
#include "zuna-core/tests/frames_fixture.hpp"

#include <cstdio>

#include "zuna-core/src/store/frames_util.hpp"

namespace zuna::test {
namespace {

using namespace std::chrono_literals;

// Starts each test with a ready store and no recorded sounds. Tests either swap the hash hook for
// a recorder, remove it, or let the real job run.
class ProfileCoverTest : public FramesTest {
 protected:
  std::vector<std::pair<std::string, std::string>> starts;  // (upload id, target)
  void SetUp() override {
    build_ready();
    played.clear();
  }
  // Checks that the store wired a real job before replacing it. Since the recorder hashes nothing,
  // a started upload stays in hash_waiting, where the tests can read it.
  void record_starts() {
    ASSERT_TRUE(store->hooks.upload_hash_job);
    store->hooks.upload_hash_job = [this](Store&, const boost::json::value& job) {
      starts.emplace_back(store::fr::str_or(job, "ref", ""), store::fr::str_or(job, "target", ""));
    };
  }
  // The content is just the letter z repeated, so the tests rely on the size and the name, not on
  // a real image.
  std::string file(std::string name, size_t bytes) {
    dir.write(name, std::string(bytes, 'z'));
    return (dir.path() / name).string();
  }
};

// The limit is inclusive: 4 * 1024 * 1024 = 4194304 bytes start an upload and one byte more is
// refused. Empty and missing files are refused with the same notice and sound.
TEST_F(ProfileCoverTest, SizeLimitAndRefusals) {
  record_starts();
  struct Case {
    std::string path;
    bool starts;
  } cases[] = {{file("exact.jpg", 4u << 20), true},
               {file("over.jpg", (4u << 20) + 1), false},
               {file("empty.jpg", 0), false},
               {(dir.path() / "missing.jpg").string(), false}};
  for (const auto& c : cases) {
    starts.clear();
    played.clear();
    store->notices = {};
    // The first case leaves its cover pending, which would block every later request, so it has to
    // be reset.
    store->uploads.profile_kind.reset();
    // Leaves enough time since the last sound for the refusal sound to be played again.
    clock->advance(5s);
    store->upload_profile_cover("banner", c.path);
    if (c.starts) {
      ASSERT_EQ(starts.size(), 1u) << c.path;
      EXPECT_EQ(starts[0].second, "@pcover:banner");
      EXPECT_EQ(starts[0].first.size(), 36u);
      const auto& job = store->frames.hash_waiting.at(starts[0].first);
      // The name sent is built from the cover's kind, so "exact.jpg" becomes "banner.jpg" and the
      // user's own file name is not passed on.
      EXPECT_EQ(store::fr::str_or(job, "name", ""), "banner.jpg");
      EXPECT_EQ(store::fr::str_or(job, "mime", ""), "image/jpeg");
      EXPECT_EQ(store->uploads.profile_kind, "banner");
      EXPECT_TRUE(notice_titles().empty());
    } else {
      EXPECT_TRUE(starts.empty()) << c.path;
      EXPECT_FALSE(store->uploads.profile_kind) << c.path;
      EXPECT_EQ(played, (std::vector<uint8_t>{17})) << c.path;
      EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Profile cover"})) << c.path;
      EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Couldn't send the file. Check your connection and try again."}));
      EXPECT_EQ(store->notices.queue().back().duration_class, 1);
    }
  }
}

// A second request while one is pending is dropped without a new start, and the first kind stays
// recorded.
TEST_F(ProfileCoverTest, OfflineAndASecondRequestWhilePending) {
  record_starts();
  const std::string path = file("c.jpg", 100);
  store->upload_profile_cover("banner", path);
  store->upload_profile_cover("other", path);  // one cover at a time
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_EQ(store->uploads.profile_kind, "banner");

  // A failure from the pipeline clears the pending cover, so a new one may start.
  store->on_upload_failed("@pcover:banner", starts[0].first, "quota");
  EXPECT_FALSE(store->uploads.profile_kind);
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"You hit today's upload limit. Try again tomorrow."}));

  store->on_gateway_closed();
  store->notices = {};
  // Turns English off, so the same refusal must now appear in Portuguese.
  store->set_language(false);
  store->upload_profile_cover("banner", path);
  EXPECT_EQ(starts.size(), 1u);
  // An offline refusal must not leave a pending kind behind, or later covers would be blocked.
  EXPECT_FALSE(store->uploads.profile_kind);
  EXPECT_EQ(notice_titles(), (std::vector<std::string>{"Capa do perfil"}));
  EXPECT_EQ(notice_bodies(), (std::vector<std::string>{"Não deu para enviar o arquivo. Confira a internet e tente de novo."}));
}

// Waiting uploads are keyed by upload id, so starting "same" again replaces the first record,
// target included.
TEST_F(ProfileCoverTest, SameUploadIdKeepsOnlyTheSecondRecord) {
  store->hooks.upload_hash_job = nullptr;  // nothing hashed: only the records are looked at
  store::PendingUpload a{"@avatar", "r1", "/x/a", "", "image/jpeg", std::nullopt, {}, "a.jpg", 1};
  store::PendingUpload b{"@pcover:k", "r2", "/x/b", "", "image/jpeg", std::nullopt, {}, "k.jpg", 2};
  store->start_upload("same", a);
  store->start_upload("same", b);
  ASSERT_EQ(store->frames.hash_waiting.size(), 1u);
  EXPECT_EQ(store::fr::str_or(store->frames.hash_waiting.at("same"), "target", ""), "@pcover:k");
}

// Gets the expected digest from the system's own tool, independent of the store's code. The digest
// is the first 64 characters of its output, and the zeroed 65th byte ends the string. If the tool
// fails or prints less, the result is empty and the comparison fails.
std::string sha256sum_of(const std::filesystem::path& p) {
  std::string cmd = "sha256sum '" + p.string() + "'";
  FILE* f = popen(cmd.c_str(), "r");
  char buf[65] = {};
  if (f) {
    if (fread(buf, 1, 64, f) != 64) buf[0] = 0;
    pclose(f);
  }
  return buf;
}

TEST_F(ProfileCoverTest, RealFileIsHashedAndAnnouncedWithItsMeta) {
  std::string bytes;
  // 3 MiB plus 17 bytes, so the length is no round block size and a last short piece has to be
  // hashed too.
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) bytes.push_back(static_cast<char>(i * 31));
  dir.write("cover.jpg", bytes);
  store->upload_profile_cover("banner", (dir.path() / "cover.jpg").string());
  // The hash job finishes later, so the test runs the loop until the upload frame has been sent.
  pump([&] { return !sent_of("upload").empty(); });
  const auto sent = sent_of("upload");
  ASSERT_EQ(sent.size(), 1u);
  auto m = boost::json::parse(sent[0]);
  EXPECT_EQ(store::fr::str_or(m, "sha256", ""), sha256sum_of(dir.path() / "cover.jpg"));
  EXPECT_EQ(store::fr::str_or(m, "name", ""), "banner.jpg");
  EXPECT_EQ(store::fr::u64(store::fr::field(m, "size")), bytes.size());
  EXPECT_EQ(store::fr::str_or(m, "type", ""), "image/jpeg");
  // {t, ref, sha256} then the meta in its own order.
  const auto& o = m.as_object();
  // Boost.JSON objects keep insertion order, so walking the parsed frame shows the order in which
  // the keys were sent.
  std::vector<std::string> keys;
  for (const auto& kv : o) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "ref", "sha256", "name", "size", "type"}));
}

}  // namespace
}  // namespace zuna::test
