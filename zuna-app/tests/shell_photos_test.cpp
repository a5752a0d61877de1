// The shell's avatar photos over loopback: a photo is fetched once, lands in the kit's
// uploaded-image table through the shell's own cache and is counted once against its budget;
// the table keeps its pictures when the shell's cache goes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <thread>

#include "gui/src/testing.hpp"
#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/avatar_photos.hpp"
#include "zuna-app/src/shell/root_state.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-base/src/runtime.hpp"

namespace zuna::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string png(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, "PNG"));
  return bytes.toStdString();
}

class AvatarPhotos : public ::testing::Test {
 protected:
  gui::TestApp t;
  std::shared_ptr<Runtime> rt = *Runtime::create({.workers = 1, .blocking_threads = 1, .name = "photos"});
  std::unique_ptr<fake::FakeBackend> backend = *fake::FakeBackend::start();
  fs::path dir = fs::temp_directory_path() / ("zuna-photos-" + std::to_string(::getpid()));
  const std::string key = std::string(16, 'a') + std::string(16, '7');
  ui::UploadedImages& table = ui::UploadedImages::current();

  void SetUp() override {
    fs::remove_all(dir);
    table.clear();
    fake::HttpReply r;
    r.body = png(40, 30);
    r.content_type = "image/png";
    backend->route("GET", "/f/" + key + "/avatar.jpg", {r, r, r});
  }
  void TearDown() override {
    table.clear();
    table.attach(nullptr);
    backend.reset();
    rt->shutdown(5s);
    fs::remove_all(dir);
  }
  std::shared_ptr<images::Cache> make_cache() {
    return std::make_shared<images::Cache>(rt, system_clock(), dir, backend->http_url());
  }
  size_t photo_requests() {
    size_t n = 0;
    for (const auto& r : backend->requests()) n += r.target.find("/avatar.jpg") != std::string::npos;
    return n;
  }
  // Runs the per-frame step until the table holds the photo (or 5 s pass).
  bool serve_until_held(const std::shared_ptr<images::Cache>& cache) {
    for (int i = 0; i < 500; ++i) {
      serve_avatar_photos(t.app(), backend->gateway_url(), cache, {});
      t.app().drain_posted();
      if (table.holds(key)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

TEST_F(AvatarPhotos, APhotoIsFetchedOnceAndCountedOnce) {
  auto cache = make_cache();
  EXPECT_FALSE(table.get(key));  // a view asks: the key is wanted
  ASSERT_TRUE(serve_until_held(cache));
  EXPECT_EQ(table.attached(), cache.get());
  auto img = table.get(key);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->image.width(), 40);
  // One picture, one slot, one budget: the cache holds just the table's entry.
  EXPECT_EQ(cache->size(), 1u);
  EXPECT_EQ(cache->bytes(), uint64_t(40 * 30 * 4));
  EXPECT_EQ(table.bytes(), cache->bytes());
  for (int i = 0; i < 5; ++i) serve_avatar_photos(t.app(), backend->gateway_url(), cache, {});
  EXPECT_EQ(photo_requests(), 1u);  // held: later frames ask for nothing
}

TEST_F(AvatarPhotos, TheTableKeepsItsPicturesWhenTheShellGoes) {
  {
    AvatarCache owner;
    owner.cache = make_cache();
    (void)table.get(key);
    ASSERT_TRUE(serve_until_held(owner.cache));
  }
  EXPECT_EQ(table.attached(), nullptr);
  EXPECT_TRUE(table.holds(key));
  EXPECT_EQ(table.bytes(), uint64_t(40 * 30 * 4));
}

}  // namespace
}  // namespace zuna::shell
