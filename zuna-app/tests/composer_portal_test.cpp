// Files reach the composer the two ways a desktop hands them over: the attach button asks the
// file chooser portal (a fake one on a private session bus), and a drag from the file manager is
// dropped on the window. Both run the shell on the demo session, as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tests/portal_chooser.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCommunity = "c-0000000001";
constexpr const char* kGeral = "c-0000000001/geral";

const composer::Composer& composer_of(demo::Demo& d) {
  return d.shell.read(d.app).chat.read(d.app).composer.read(d.app);
}

std::vector<std::string> attached(demo::Demo& d) {
  std::vector<std::string> out;
  for (const auto& a : composer_of(d).attachments) out.push_back(a.path);
  return out;
}

class ComposerPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    d_.emplace();
    if (auto why = chooser_.start(); !why.empty()) {
      if (why.find("not installed") != std::string::npos) ZUNA_SKIP_OR_FAIL_IN_CI(why);
      FAIL() << why;
    }
    d_->update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
    d_->advance(600ms);
  }
  void TearDown() override { d_.reset(); }

  // Clicks the paperclip and waits until the portal has been asked and its answer handled.
  void click_attach() {
    const int before = chooser_.requests();
    d_->window->click("attach");
    ASSERT_TRUE(chooser_.wait_for_requests(*d_, before + 1)) << "the portal was never asked";
    test_support::PortalChooser::wait_for(*d_, [] { return false; }, 150);  // the answer lands
  }

  size_t notices() { return d_->store().notices.queue().size(); }

  std::optional<demo::Demo> d_;
  test_support::PortalChooser chooser_;
};

TEST_F(ComposerPortal, ChosenFilesAreAttachedAndAClosedOrFailedChooserAddsNothing) {
  ASSERT_TRUE(chooser_.serve());
  const auto a = chooser_.file("plano da festa.txt"), b = chooser_.file("lista.csv");
  chooser_.answer({a, b});
  chooser_.portal.uris << "https://example.org/remoto.png";  // not a local file: dropped
  click_attach();
  EXPECT_EQ(attached(*d_), (std::vector<std::string>{a.string(), b.string()}));
  EXPECT_TRUE(chooser_.portal.options.value("multiple").toBool());
  EXPECT_FALSE(chooser_.portal.options.value("directory").toBool());
  EXPECT_EQ(composer_of(*d_).channel, kGeral);

  // Closing the dialog (1) and a failing portal (2) both leave the list and the notices alone.
  const size_t before = notices();
  for (uint code : {1u, 2u}) {
    chooser_.portal.code = code;
    click_attach();
    EXPECT_EQ(attached(*d_).size(), 2u) << code;
    EXPECT_EQ(notices(), before) << code;
  }
}

TEST_F(ComposerPortal, TwelveChosenFilesAttachTenAndSayWhy) {
  ASSERT_TRUE(chooser_.serve());
  std::vector<fs::path> files;
  for (int i = 0; i < 12; ++i) files.push_back(chooser_.file("arquivo-" + std::to_string(i) + ".txt"));
  chooser_.answer(files);
  click_attach();
  const auto got = attached(*d_);
  ASSERT_EQ(got.size(), composer::kMaxAttachments);
  EXPECT_EQ(got.front(), files[0].string());
  EXPECT_EQ(got.back(), files[9].string());
  ASSERT_FALSE(d_->store().notices.queue().empty());
  EXPECT_EQ(d_->store().notices.queue().back().title, "Até 10 arquivos por mensagem");
}

TEST_F(ComposerPortal, WithoutAPortalTheUserIsToldToDragOrPaste) {
  // Nobody owns the portal's name: the call fails at once and the notice says what still works.
  for (bool english : {false, true}) {
    d_->update([english](Store& s) { s.english = english; });
    d_->window->click("attach");
    const char* title = english ? "No file chooser" : "Sem seletor de arquivos";
    EXPECT_TRUE(test_support::PortalChooser::wait_for(*d_, [&] {
      const auto& q = d_->store().notices.queue();
      return !q.empty() && q.back().title == title;
    })) << english;
    EXPECT_EQ(d_->store().notices.queue().back().body,
              english ? "Drag the files into the chat or paste them here."
                      : "Arraste os arquivos para a conversa ou cole-os aqui.");
  }
  EXPECT_TRUE(attached(*d_).empty());
  EXPECT_TRUE(d_->window->bounds("attach"));  // the button stays
}

TEST_F(ComposerPortal, OfflineTheAttachButtonAsksNothing) {
  ASSERT_TRUE(chooser_.serve());
  chooser_.answer({chooser_.file("a.txt")});
  d_->update([](Store& s) { s.gateway_state = GatewayState::offline; });
  d_->advance(100ms);
  d_->window->click("attach");
  test_support::PortalChooser::wait_for(*d_, [] { return false; }, 300);
  EXPECT_EQ(chooser_.requests(), 0);
  EXPECT_TRUE(attached(*d_).empty());
}

// A drag from the file manager: entering shows the drop zone over the window, and the drop
// attaches the files to the open conversation's composer.
TEST_F(ComposerPortal, FilesDraggedFromOutsideAreAttachedWhereTheyAreDropped) {
  const auto a = chooser_.file("foto.txt"), b = chooser_.file("nota.md");
  gui::Window& win = d_->window->window();
  const gui::Point at = d_->window->center_of("messages");
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, at, 2, {a.string(), b.string()}});
  win.dispatch_external_drag({gui::ExternalDragEvent::Move, {at.x + 5, at.y + 5}, 2, {}});
  d_->advance(200ms);
  ASSERT_TRUE(d_->window->bounds("drop-catch"));
  EXPECT_TRUE(d_->shows_text("Solte para anexar 2 arquivos. Dá para escrever antes de enviar."));
  win.dispatch_external_drag({gui::ExternalDragEvent::Drop, {at.x + 5, at.y + 5}, 2, {a.string(), b.string()}});
  d_->advance(400ms);
  EXPECT_EQ(attached(*d_), (std::vector<std::string>{a.string(), b.string()}));
  EXPECT_FALSE(d_->window->bounds("drop-catch"));

  // A drag that leaves the window again attaches nothing more.
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, at, 1, {chooser_.file("outro.txt").string()}});
  d_->advance(100ms);
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  d_->advance(400ms);
  EXPECT_EQ(attached(*d_).size(), 2u);
  EXPECT_FALSE(d_->window->bounds("drop-catch"));
}

}  // namespace
}  // namespace zuna
