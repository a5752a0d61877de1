// The wall's two pickers against the fake file chooser portal on a private bus: the composer's
// paperclip (several files) and the highlight editor's "Enviar foto" (one picture, prepared and
// uploaded for the community it was picked for).
#include <gtest/gtest.h>

#include <QImage>

#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/tests/portal_chooser.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_support::PortalChooser;

constexpr const char* kOwned = "c-0000000001";
constexpr const char* kAdmin = "c-0000000002";

class MuralPortal : public ::testing::Test {
 protected:
  void make(demo::Options o) {
    d_.emplace(o);
    if (auto why = chooser_.start(); !why.empty()) {
      if (why.find("not installed") != std::string::npos) ZUNA_SKIP_OR_FAIL_IN_CI(why);
      FAIL() << why;
    }
    ASSERT_TRUE(chooser_.serve());
  }
  void TearDown() override { d_.reset(); }

  bool has(const std::string& id) {
    d_->window->draw_if_needed();
    return d_->window->bounds(id).has_value();
  }
  // Clicks `id` and waits until the portal has been asked once more and its answer handled.
  void click_and_wait(const std::string& id) {
    const int before = chooser_.requests();
    d_->window->click(id);
    ASSERT_TRUE(chooser_.wait_for_requests(*d_, before + 1)) << id << ": the portal was never asked";
    PortalChooser::wait_for(*d_, [] { return false; }, 150);
  }
  fs::path picture(const std::string& name) {
    const fs::path p = chooser_.file(name);
    QImage img(320, 200, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    EXPECT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
    return p;
  }
  void open_settings(const std::string& c) {
    d_->update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
      sh.open_modal(Modal::ManageCommunity{c}, d_->window->window(), cx);
      sh.controls.settings_tab = comunidade::kFeed;
      sh.wall_forms.mural_cover_picker_open = true;
    });
    d_->advance(600ms);
  }
  void give_highlight(const std::string& c) {
    d_->update([&](Store& s) {
      store::FeedSettings fs;
      fs.highlight = store::FeedHighlight{.kind = "community", .title = "Destaque", .cta = "open"};
      s.mural.feed_settings[c] = fs;
      s.mural.walls[c].loaded = true;  // no first-page request to replace these settings
    });
  }
  // Scrolls the settings body until `id` is near its top, so that a click reaches it.
  void reveal(const std::string& id) {
    d_->window->draw_if_needed();
    const float dy = d_->window->bounds_of(id).top() - d_->window->bounds_of("cs-body").top() - 80;
    d_->window->scroll("cs-body", gui::Point{0, dy});
    d_->advance(50ms);
  }

  std::optional<demo::Demo> d_;
  PortalChooser chooser_;
};

TEST_F(MuralPortal, TheComposerAttachesTheFirstFourOfSixChosenFiles) {
  make({.size = {1400, 3400}});
  if (HasFatalFailure() || IsSkipped()) return;
  d_->update([](Store& s) {
    s.enter_community(kOwned);
    s.open_chat(place::Channel{kOwned, std::string(kOwned) + "/~feed"});
  });
  d_->advance(1200ms);
  auto& f = d_->shell_state().wall_forms;
  f.composer_input.update(d_->app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text("Fotos do encontro", tc);
    tc.emit(gui::TextInputChange{});
  });
  d_->advance(50ms);
  std::vector<fs::path> files;
  for (const char* name : {"a.png", "b.pdf", "c.jpg", "d.txt", "e.png", "f.png"}) files.push_back(chooser_.file(name));
  chooser_.answer(files);
  click_and_wait("mu-attach");
  EXPECT_TRUE(chooser_.portal.options.value("multiple").toBool());
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.push_back(files[i].string());
  EXPECT_EQ(f.mural_attachments, want);
  EXPECT_TRUE(has("mu-at-3"));
  EXPECT_FALSE(has("mu-at-4"));
  // Closing the dialog keeps what was attached.
  chooser_.portal.code = 1;
  click_and_wait("mu-attach");
  EXPECT_EQ(f.mural_attachments, want);
}

TEST_F(MuralPortal, TheHighlightPhotoUploadsForTheCommunityItWasPickedFor) {
  // The upload's slot request stays unanswered, so the editors are seen while it runs.
  make({.unanswered = {"upload"}});
  if (HasFatalFailure() || IsSkipped()) return;
  give_highlight(kOwned);
  give_highlight(kAdmin);
  open_settings(kOwned);
  reveal("mu-cv-up");
  ASSERT_TRUE(d_->shows_text("Enviar foto"));
  // The user is still choosing when the settings move to another community.
  chooser_.portal.hold = true;
  chooser_.answer({picture("capa.png")});
  click_and_wait("mu-cv-up");
  EXPECT_FALSE(chooser_.portal.options.value("multiple").toBool());
  open_settings(kAdmin);
  chooser_.portal.release();
  ASSERT_TRUE(PortalChooser::wait_for(*d_, [&] { return d_->store().uploads.community_upload.has_value(); }));
  const auto& up = *d_->store().uploads.community_upload;
  EXPECT_EQ(up.community, kOwned);
  EXPECT_EQ(up.field, "highlight");
  // The other community's editor is not the one uploading; the picked one's is.
  d_->advance(50ms);
  EXPECT_FALSE(d_->shows_text("Enviando…"));
  EXPECT_TRUE(d_->shows_text("Enviar foto"));
  open_settings(kOwned);
  reveal("mu-cv-up");
  EXPECT_TRUE(d_->shows_text("Enviando…"));
  // While it uploads, the button asks nothing.
  const int asked = chooser_.requests();
  d_->window->click("mu-cv-up");
  PortalChooser::wait_for(*d_, [] { return false; }, 200);
  EXPECT_EQ(chooser_.requests(), asked);
}

}  // namespace
}  // namespace zuna
