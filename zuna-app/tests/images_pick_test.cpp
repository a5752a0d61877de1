// Picking for upload: names per kind, the success step in the picker's update, the notice in
// the store's language, and files that a later pick must not touch.
#include <gtest/gtest.h>

#include <QImage>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <thread>

#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/tests/app_fixture.hpp"

namespace zuna::images {
namespace {

namespace fs = std::filesystem;

// Drives an upload pick from the file dialog to its outcome, with a scripted dialog and a picker
// that only records the paths it gets. A fixture test sets `answer`, starts the pick, then pumps
// the app loop, because the job's result is delivered only when posted work runs. What it checks
// afterwards is shared state: the picker's `uploaded` list, the store's notice queue and the files
// on disk. The plain tests check names, notice texts and the pending cover without an app.
struct Picker {
  std::vector<fs::path> uploaded;
  gui::AnyElement render(gui::Window&, gui::Context<Picker>&) { return gui::div(); }
};

class PickTest : public test::CoreFixture {
 protected:
  gui::Entity<Picker> picker = app.new_entity<Picker>();
  // Must hold a value before the chooser runs, since the lambda dereferences it. An empty vector
  // inside it stands for a dismissed dialog, which is not the same as an empty optional.
  std::optional<gui::FileChooserResult> answer;
  Chooser chooser() {
    // Captures the fixture and reads `answer` when the dialog is opened, not when the chooser is
    // made. It calls `done` before it returns, so the pick has its answer at once.
    return [this](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
      EXPECT_FALSE(o.multiple);
      EXPECT_FALSE(o.directory);
      // With no type filter a user can choose a file that is no picture, which is what the text
      // and PDF cases below rely on.
      EXPECT_TRUE(o.filters.empty());
      done(*answer);
    };
  }
  // Waits for the upload or a notice; the default bound only stops a hang.
  void pick(PickKind kind, fs::path prepared, int budget_ms = 120000) {
    // Hands over a weak handle, so the pick itself does not keep the picker alive. The release
    // tests depend on that.
    pick_and_prepare<Picker>(app, picker.downgrade(), kind, prepared,
                             [](Picker& p, gui::Context<Picker>&, const fs::path& path) { p.uploaded.push_back(path); },
                             chooser());
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < budget_ms) {  // the job runs on the background pool
      pump();
      // Either outcome ends the wait. Nothing clears `uploaded` or the queue between picks, so a
      // second pick in one test waits properly only if the first left both empty.
      if (!picker.read(app).uploaded.empty() || !store().notices.queue().empty()) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Runs work posted since the outcome showed, so that a surplus upload or notice also lands in
    // the lists the test compares.
    pump();
  }
  fs::path picture(const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkMagenta);
    fs::path p = dir / name;
    EXPECT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
    return p;
  }
  void SetUp() override {
    start();
    app.set_global(CoreHandle{core});
  }
};

// The emoji and the "icone" slot get .png, the other rows .jpg. A creation stamp below zero is
// written as 0, so -5 gives community-create-0.jpg.
TEST(PickNames, PreparedNamesPerKind) {
  struct Case {
    PickKind kind;
    const char* name;
  } cases[] = {
      {{UploadUse::ProfilePhoto, ""}, "avatar-upload.jpg"},
      {{UploadUse::CommunityCreateCover, "", 1700000000123}, "community-create-1700000000123.jpg"},
      {{UploadUse::CommunityCreateCover, "", -5}, "community-create-0.jpg"},
      {{UploadUse::ProfileCover, "banner"}, "profile-banner.jpg"},
      {{UploadUse::ProfileCover, "hlcover"}, "profile-hlcover.jpg"},
      {{UploadUse::CommunityImage, "highlight"}, "community-highlight.jpg"},
      {{UploadUse::AdCreative, ""}, "ad-creative.jpg"},
      {{UploadUse::CommunityEmoji, ""}, "community-emoji.png"},
      {{UploadUse::AppMedia, "icone"}, "app-icone.png"},
      {{UploadUse::AppMedia, "previa"}, "app-previa.jpg"},
      {{UploadUse::ProjectImage, "image"}, "project-image.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(prepared_name(c.kind), c.name);
  // One file per pick: the kind's name with a mark, never the same twice.
  PickKind k{UploadUse::AppMedia, "icone"};
  // Both calls take the same arguments, so only the mark can tell the paths apart. It sits between
  // the kind's name and the extension, which must both survive.
  auto a = prepared_path("/d", k), b = prepared_path("/d", k);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), "/d");
  EXPECT_TRUE(a.filename().string().starts_with("app-icone-"));
  EXPECT_EQ(a.extension(), ".png");
}

// The second argument of failure_notice selects English. The slot "outra" is neither "icone" nor
// "capa" and gets the preview title. The table holds English messages only; Portuguese ones are
// checked for the project image at the end and for the emoji in the failure test.
TEST(PickNames, NoticesInBothLanguages) {
  struct Case {
    PickKind kind;
    const char *title_pt, *title_en, *msg_en;
  } cases[] = {
      {{UploadUse::ProfilePhoto, ""}, "Foto de perfil", "Profile photo", "Couldn't open that image. Use JPG, PNG or WebP."},
      {{UploadUse::CommunityCreateCover, ""}, "A foto não foi.", "The photo didn't go through.",
       "Couldn't open that image. Use JPG, PNG or WebP."},
      {{UploadUse::ProfileCover, "banner"}, "Capa do perfil", "Profile cover", "Couldn't open that image. Use JPG, PNG or WebP."},
      {{UploadUse::AdCreative, ""}, "Imagem do anúncio", "Ad image", "Could not open this image. Try a JPEG or PNG."},
      {{UploadUse::CommunityEmoji, ""}, "Emoji da comunidade", "Community emoji", "Couldn't read that image. Try another one."},
      {{UploadUse::AppMedia, "icone"}, "Ícone", "Icon", "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB."},
      {{UploadUse::AppMedia, "capa"}, "Capa", "Cover", "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB."},
      {{UploadUse::AppMedia, "outra"}, "Prévia", "Preview", "That image didn't open. Use a JPEG, PNG or WebP up to 4 MB."},
      {{UploadUse::ProjectImage, "cover"}, "Não deu para enviar", "Could not upload", "Check the fields and try again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_notice(c.kind, false).title, c.title_pt);
    EXPECT_EQ(failure_notice(c.kind, true).title, c.title_en);
    EXPECT_EQ(failure_notice(c.kind, true).message, c.msg_en);
  }
  EXPECT_EQ(failure_notice({UploadUse::ProjectImage, "cover"}, false).message, "Confira os campos e tente de novo.");
}

TEST_F(PickTest, SuccessHandsThePreparedFileToThePicker) {
  answer = gui::FileChooserResult(std::vector<std::string>{picture("src.png", 300, 200).string()});
  PickKind k{UploadUse::CommunityImage, "highlight"};
  fs::path out = prepared_path(dir, k);
  pick(k, out);
  // Compares the whole list, so a second delivery of the same file fails too. The assert stops the
  // test before it opens a file that may not exist.
  ASSERT_EQ(picker.read(app).uploaded, std::vector<fs::path>{out});
  EXPECT_EQ(QImage(QString::fromStdString(out.string())).size(), QSize(1600, 900));  // the cover job
  EXPECT_TRUE(store().notices.queue().empty());
}

// Same use and same source size as the test before; only the slot "icon" differs, and it alone
// turns the 1600 x 900 result into 512 x 512.
TEST_F(PickTest, IconKindUsesTheSquareJob) {
  answer = gui::FileChooserResult(std::vector<std::string>{picture("src.png", 300, 200).string()});
  PickKind k{UploadUse::CommunityImage, "icon"};
  fs::path out = prepared_path(dir, k);
  pick(k, out);
  ASSERT_EQ(picker.read(app).uploaded.size(), 1u);
  EXPECT_EQ(QImage(QString::fromStdString(out.string())).size(), QSize(512, 512));
}

TEST_F(PickTest, FailureShowsTheKindsNoticeInTheStoresLanguage) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // job opens the file.
  std::ofstream(dir / "notes.txt") << "no picture here";
  answer = gui::FileChooserResult(std::vector<std::string>{(dir / "notes.txt").string()});
  update([](Store& s) { s.english = false; });
  pick({UploadUse::CommunityEmoji, ""}, dir / "e.png");
  ASSERT_EQ(store().notices.queue().size(), 1u);
  EXPECT_EQ(store().notices.queue()[0].title, "Emoji da comunidade");
  EXPECT_EQ(store().notices.queue()[0].body, "Não deu para ler essa imagem. Tente outra.");
  EXPECT_EQ(store().notices.queue()[0].duration_class, 1);
  EXPECT_TRUE(picker.read(app).uploaded.empty());
  EXPECT_FALSE(fs::exists(dir / "e.png"));
}

TEST_F(PickTest, DismissedDialogDoesNothingAndAProjectFileGoesUpUnchanged) {
  answer = gui::FileChooserResult(std::vector<std::string>{});
  // Neither outcome may come here, so the loop uses up its whole budget; 200 ms replaces the
  // default two minutes.
  pick({UploadUse::ProfilePhoto, ""}, dir / "a.jpg", 200);
  EXPECT_TRUE(picker.read(app).uploaded.empty());
  EXPECT_TRUE(store().notices.queue().empty());

  std::ofstream(dir / "plan.pdf") << "%PDF-1.4 not a picture";
  answer = gui::FileChooserResult(std::vector<std::string>{(dir / "plan.pdf").string()});
  pick({UploadUse::ProjectImage, "file"}, dir / "project-file.jpg");
  // The path handed on is the chosen one, not the prepared one: this slot makes no copy, even
  // though a prepared path was given.
  EXPECT_EQ(picker.read(app).uploaded, std::vector<fs::path>{dir / "plan.pdf"});
  EXPECT_FALSE(fs::exists(dir / "project-file.jpg"));
}

TEST_F(PickTest, AReleasedPickerGetsNothing) {
  // The file does not exist, so a live picker would get a failure notice; the empty queue at the
  // end shows that a released one does not.
  answer = gui::FileChooserResult(std::vector<std::string>{(dir / "missing.png").string()});
  auto gone = picker.downgrade();
  // Drops the strong handle, leaving only the weak one. pick() reads `picker`, so it cannot be
  // used after this, and the test pumps in a loop of its own.
  picker = {};
  pick_and_prepare<Picker>(app, gone, {UploadUse::AdCreative, ""}, dir / "ad.jpg",
                           [](Picker&, gui::Context<Picker>&, const fs::path&) { ADD_FAILURE(); }, chooser());
  QElapsedTimer t;
  t.start();
  // Nothing marks the end of a pick without a receiver, so the loop runs its full 300 ms to give a
  // stray notice or callback time to show.
  while (t.elapsed() < 300) {
    pump();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_TRUE(store().notices.queue().empty());
}

// The preparation finishes after its picker went: nobody uploads the prepared file, so it goes;
// a file handed on unchanged is the user's own and stays.
TEST_F(PickTest, AReleasedPickerLeavesNoPreparedFileAndKeepsTheUsersOwn) {
  std::ofstream(dir / "plan.pdf") << "%PDF-1.4 not a picture";
  struct Case {
    PickKind kind;
    fs::path chosen, prepared;
  } cases[] = {
      {{UploadUse::AppMedia, "capa"}, picture("wide.png", 1920, 640), dir / "app-capa-1.jpg"},
      {{UploadUse::ProjectImage, "file"}, dir / "plan.pdf", dir / "project-file-1.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.filename().string());
    auto held = app.new_entity<Picker>();
    answer = gui::FileChooserResult(std::vector<std::string>{c.chosen.string()});
    auto gone = held.downgrade();
    bool answered = false;
    // The view goes while the dialog is open.
    Chooser release_then_answer = [&](const gui::FileChooserOptions& o, gui::FileChooserCallback done) {
      // Releases the view after the pick has started but before its answer, so the job still runs
      // and its result finds no receiver. In the test above the picker was gone from the start.
      held = {};
      chooser()(o, std::move(done));
      answered = true;
    };
    pick_and_prepare<Picker>(app, gone, c.kind, c.prepared,
                             [](Picker&, gui::Context<Picker>&, const fs::path&) { ADD_FAILURE(); },
                             release_then_answer);
    ASSERT_TRUE(answered);
    // The job writes the file on the pool; its end waits here until posted work is run, so the
    // file is seen before anything may remove it.
    const bool prepares = c.kind.kind != "file";
    QElapsedTimer t;
    t.start();
    while (prepares && !fs::exists(c.prepared) && t.elapsed() < 120000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without this check the later "is gone" check would also pass for a job that never wrote
    // anything. For the PDF it shows that no prepared file appeared.
    EXPECT_EQ(fs::exists(c.prepared), prepares);
    t.restart();
    // Two ways to wait: for a prepared file, until it is removed or 120 s pass; for the unchanged
    // file, a fixed 300 ms, since there is no removal to wait for.
    while (t.elapsed() < (prepares ? 120000 : 300) && (!prepares || fs::exists(c.prepared))) {
      pump();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(fs::exists(c.prepared));
    EXPECT_TRUE(fs::exists(c.chosen));
    EXPECT_TRUE(store().notices.queue().empty());
  }
}

TEST(PickNames, ASecondCreationCoverKeepsItsFile) {
  fs::path d = fs::temp_directory_path() / ("zuna-pending-" + std::to_string(::getpid()));
  fs::create_directories(d);
  std::optional<fs::path> pending;
  // Both picks of one dialog share the dialog's name: the second must not delete what it wrote.
  std::ofstream(d / "community-create-5.jpg") << "first";
  // Nothing is pending yet, so this call has no earlier file to delete.
  replace_pending_cover(pending, d / "community-create-5.jpg");
  std::ofstream(d / "community-create-5.jpg") << "second";
  replace_pending_cover(pending, d / "community-create-5.jpg");
  EXPECT_TRUE(fs::exists(d / "community-create-5.jpg"));
  // A different file replaces and deletes the previous one.
  std::ofstream(d / "other.jpg") << "third";
  // The new file is written before the call, which then deletes community-create-5.jpg and leaves
  // other.jpg as the pending one.
  replace_pending_cover(pending, d / "other.jpg");
  EXPECT_FALSE(fs::exists(d / "community-create-5.jpg"));
  EXPECT_EQ(pending, d / "other.jpg");
  // This test has no fixture to clear its folder. The checks above do not stop the test when they
  // fail, so this line is still reached.
  fs::remove_all(d);
}

}  // namespace
}  // namespace zuna::images
