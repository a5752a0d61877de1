/*
 * Drives the community emoji upload from a file pick to its outcome in the store, using real image
 * files in the fixture's directory. Each test hands a pick result to the upload task, then
 * alternates short sleeps with pumping, because the work finishes on another thread and its result
 * only lands when the UI side runs. Outcomes are read from three places: the store's upload state
 * and notices, the name field, and the files left on disk.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-base/tests/hang_guard.hpp"

namespace zuna {
namespace {

struct EmojiUploadTask : test::CoreFixture {
  gui::Entity<Shell> shell;
  gui::Entity<gui::TextInput> name = app.new_entity<gui::TextInput>();
  void SetUp() override {
    start();
    shell = app.new_entity<Shell>(core);
    // The name starts filled so that the tests can tell outcomes apart: it is emptied once an
    // upload is taken, and still reads "festa" after a failed or cancelled pick.
    name.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text("festa", cx); });
  }
  personaliza::EmojiUpload inputs() { return {"c1", "festa", dir, name, shell.downgrade()}; }
  std::filesystem::path picture(const char* file, bool valid) {
    auto p = dir / file;
    if (valid) {
      // The source is deliberately not square: 300x150 has to come out as 128x128, so an output
      // that merely kept the 2:1 shape would fail the size check.
      QImage img(300, 150, QImage::Format_ARGB32);
      img.fill(Qt::red);
      img.save(QString::fromStdString(p.string()), "PNG");
    } else {
      std::ofstream(p) << "não é imagem";
    }
    return p;
  }
  // Runs the background job and its hand-back on the UI thread.
  template <class F>
  void wait_for(F done) {
    // The loop also ends when the guard gives up, so returning does not prove that `done` holds;
    // callers check the state again afterwards.
    for (test_support::HangGuard guard; !done() && guard;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pump();
    }
  }
  std::vector<std::filesystem::path> emoji_files() {
    std::vector<std::filesystem::path> v;
    for (auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("community-emoji")) v.push_back(e.path());
    return v;
  }
};

TEST_F(EmojiUploadTask, APictureGoesToTheStoreAsA128PxPng) {
  personaliza::upload_emoji_task(app, std::vector<std::string>{picture("a.png", true).string(), "/nada.png"},
                                 inputs());
  wait_for([&] { return store().uploads.community_upload.has_value(); });
  ASSERT_TRUE(store().uploads.community_upload);
  EXPECT_EQ(store().uploads.community_upload->community, "c1");
  EXPECT_EQ(store().uploads.community_emoji_name, "festa");
  EXPECT_EQ(name.read(app).text(), "");
  auto files = emoji_files();
  ASSERT_EQ(files.size(), 1u);
  QImage out(QString::fromStdString(files[0].string()));
  EXPECT_EQ(out.size(), QSize(128, 128));
}

// Two picks write two files, so the second cannot replace what the first upload reads; the
// second, refused while the first upload runs, leaves no file behind.
TEST_F(EmojiUploadTask, EachTaskWritesItsOwnFile) {
  auto src = picture("a.png", true).string();
  EXPECT_NE(personaliza::emoji_upload_path(dir), personaliza::emoji_upload_path(dir));
  personaliza::upload_emoji_task(app, std::vector<std::string>{src}, inputs());
  personaliza::upload_emoji_task(app, std::vector<std::string>{src}, inputs());
  wait_for([&] { return store().uploads.community_upload.has_value() && name.read(app).text().empty(); });
  // At least 100 x 10 ms, about one second, of pumping.
  for (int i = 0; i < 100; ++i) {  // the second job's end has no mark of its own: give it time
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pump();
  }
  EXPECT_EQ(emoji_files().size(), 1u);
}

TEST_F(EmojiUploadTask, AnUnreadablePictureTellsTheOwnerInTheirLanguage) {
  for (bool english : {false, true}) {
    update([&](Store& s) { s.set_language(english); });
    // Counted anew in each pass, so the second language waits for its own notice instead of
    // finding the first one.
    size_t before = store().notices.queue().size();
    personaliza::upload_emoji_task(app, std::vector<std::string>{picture("bad.png", false).string()}, inputs());
    wait_for([&] { return store().notices.queue().size() > before; });
    ASSERT_GT(store().notices.queue().size(), before);
    const auto& n = store().notices.queue().back();
    EXPECT_EQ(n.title, english ? "Community emoji" : "Emoji da comunidade");
    EXPECT_EQ(n.body, english ? "Couldn't read that image. Try another one."
                              : "Não deu para ler essa imagem. Tente outra.");
    EXPECT_EQ(name.read(app).text(), "festa");
  }
  EXPECT_FALSE(store().uploads.community_upload);
}

TEST_F(EmojiUploadTask, ACancelledPickIsSilent) {
  size_t before = store().notices.queue().size();
  personaliza::upload_emoji_task(app, std::vector<std::string>{}, inputs());
  personaliza::upload_emoji_task(app, std::unexpected(gui::FileChooserError{gui::FileChooserError::Kind::NoPortal, "x"}),
                                 inputs());
  // Nothing signals that a notice did not come, so this waits a fixed time before checking.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pump();
  EXPECT_EQ(store().notices.queue().size(), before);
  EXPECT_EQ(name.read(app).text(), "festa");
  EXPECT_TRUE(emoji_files().empty());
}

}  // namespace
}  // namespace zuna
