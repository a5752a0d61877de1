// Files reach the composer the two ways a desktop hands them over: the attach button asks the
// file chooser portal (a fake one on a private session bus), and a drag from the file manager is
// dropped on the window. Both run the shell on the demo session, as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QUrl>

#include "gui/tests/fake_portal.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/composer/composer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-base/tests/private_bus.hpp"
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

fs::path write_file(const fs::path& dir, const std::string& name) {
  std::ofstream(dir / name) << "conteúdo de " << name;
  return dir / name;
}

// The session bus is the test's own before the app first asks for it, so the composer's
// chooser talks to the fake portal exactly as it talks to the desktop's.
class ComposerPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = test_support::missing_tools({"dbus-daemon"}); !why.empty()) ZUNA_SKIP_OR_FAIL_IN_CI(why);
    bus_.emplace(fs::path(root_.path().toStdString()));
    ASSERT_EQ(bus_->start(), "");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    portal_bus_.emplace(QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), "portal"));
    ASSERT_TRUE(portal_bus_->isConnected());
    files_ = fs::path(root_.path().toStdString()) / "escolhidos";
    fs::create_directories(files_);
    d_.emplace();
    d_->update([](Store& s) { s.place = place::Channel{kCommunity, kGeral}; });
    d_->advance(600ms);
  }
  void TearDown() override {
    d_.reset();
    if (portal_bus_) {
      portal_bus_->unregisterService("org.freedesktop.portal.Desktop");
      portal_bus_->unregisterObject("/org/freedesktop/portal/desktop");
    }
    portal_bus_.reset();
    QDBusConnection::disconnectFromBus("portal");
    if (bus_) bus_->stop();
  }

  void serve() {
    ASSERT_TRUE(portal_bus_->registerVirtualObject("/org/freedesktop/portal/desktop", &portal_));
    ASSERT_TRUE(portal_bus_->registerService("org.freedesktop.portal.Desktop"));
  }

  // Clicks the paperclip and waits (on the real event loop) until the chooser's answer landed.
  void click_attach(const std::function<bool()>& done) {
    d_->window->click("attach");
    for (int i = 0; i < 400 && !done(); ++i) d_->advance(10ms);
  }

  QTemporaryDir root_;
  std::optional<test_support::PrivateBus> bus_;
  std::optional<QDBusConnection> portal_bus_;
  gui::testing_portal::FakePortal portal_;
  fs::path files_;
  std::optional<demo::Demo> d_;
};

TEST_F(ComposerPortal, ChosenFilesAreAttachedAndADismissedChooserAddsNothing) {
  serve();
  const auto a = write_file(files_, "plano da festa.txt"), b = write_file(files_, "lista.csv");
  portal_.uris = {QUrl::fromLocalFile(QString::fromStdString(a.string())).toString(),
                  QUrl::fromLocalFile(QString::fromStdString(b.string())).toString(),
                  "https://example.org/remoto.png"};
  click_attach([&] { return !composer_of(*d_).attachments.empty(); });
  EXPECT_EQ(attached(*d_), (std::vector<std::string>{a.string(), b.string()}));  // the web address is dropped
  EXPECT_TRUE(portal_.options.value("multiple").toBool());
  EXPECT_EQ(composer_of(*d_).channel, kGeral);

  // Closing the chooser is no error: nothing is added and no notice appears.
  const size_t notices = d_->store().notices.queue().size();
  portal_.code = 1;
  portal_.uris = {};
  portal_.title.clear();
  click_attach([&] { return !portal_.title.isEmpty(); });
  d_->advance(100ms);
  EXPECT_EQ(attached(*d_).size(), 2u);
  EXPECT_EQ(d_->store().notices.queue().size(), notices);
}

TEST_F(ComposerPortal, WithoutAPortalTheUserIsToldToDragOrPaste) {
  // Nobody owns the portal's name: the call fails at once and the notice says what still works.
  click_attach([&] { return d_->shows_text("Sem seletor de arquivos"); });
  EXPECT_TRUE(d_->shows_text("Sem seletor de arquivos"));
  EXPECT_TRUE(d_->shows_text("Arraste os arquivos para a conversa ou cole-os aqui."));
  EXPECT_TRUE(attached(*d_).empty());
}

// A drag from the file manager: entering shows the drop zone over the window, and the drop
// attaches the files to the open conversation's composer.
TEST_F(ComposerPortal, FilesDraggedFromOutsideAreAttachedWhereTheyAreDropped) {
  const auto a = write_file(files_, "foto.txt"), b = write_file(files_, "nota.md");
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
  win.dispatch_external_drag({gui::ExternalDragEvent::Enter, at, 1, {write_file(files_, "outro.txt").string()}});
  d_->advance(100ms);
  win.dispatch_external_drag({gui::ExternalDragEvent::Leave, {}, 0, {}});
  d_->advance(400ms);
  EXPECT_EQ(attached(*d_).size(), 2u);
}

}  // namespace
}  // namespace zuna
