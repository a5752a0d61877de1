/*
 * Runs the screen-cast portal client against a scripted Python portal on a private D-Bus daemon
 * and checks both sides of the exchange. PortalFixture starts the bus, then the fake portal with a
 * JSON script of its answers, and connects the client once the portal reports that it is ready. A
 * test then runs portal_screencast_session and compares the grant or error it returns with the
 * calls the fake wrote to its record file. Tests that need the bus skip themselves when the Python
 * modules or dbus-daemon are not installed.
 */
#include "zuna-video/src/linux/portal.hpp"
#include "zuna-video/tests/codec_support.hpp"
#include "zuna-video/tests/private_bus.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

using namespace zuna::video;
using namespace zuna::video::test;

namespace {

bool have_fake_portal() {
  // Tries the imports with the same interpreter path that the fixture starts, so a module
  // installed only for another Python does not count.
  return std::system("/usr/bin/python3 -c 'import dbus, gi' >/dev/null 2>&1") == 0 &&
         have_program("dbus-daemon");
}

// A private bus with the scripted portal on it.
struct PortalFixture {
  // Members are destroyed in reverse order: the client goes first, then the portal process is
  // stopped, and only then are the directory with its record and the bus removed. The record path
  // is built from dir, so it has to be declared after it.
  PrivateBus bus;
  TempDir dir;
  std::string record = (dir.path / "calls").string();
  std::unique_ptr<Child> portal;
  std::shared_ptr<PortalBus> client;

  explicit PortalFixture(const std::string& script) {
    portal = std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/python3", std::string(ZUNA_TEST_DIR) + "/fake_portal.py", bus.address(), script,
        record});
    // Blocks until the child prints its first line. A child that exits early gives an empty line,
    // so ready stays false instead of the test waiting forever.
    ready = portal->line() == "ready";
    // A failed connection leaves client null, so each test checks ready and client before using
    // the fixture.
    auto c = PortalBus::connect(bus.address());
    if (c) client = *c;
  }
  bool ready = false;

  // Reads the whole record again on each call, so a test can look at it between steps and see what
  // has been added.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::ifstream in(record);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Gives the method names in call order and passes over lines without one. The pattern accepts
  // dots because the fake also writes entries such as "Start.args", which hold further details of
  // a call.
  std::vector<std::string> methods() {
    std::vector<std::string> out;
    std::regex m("\"method\": \"([A-Za-z.]+)\"");
    for (const auto& l : calls()) {
      std::smatch s;
      if (std::regex_search(l, s, m)) out.push_back(s[1]);
    }
    return out;
  }
};

// Has to be a macro used in the test body itself: GTEST_SKIP returns from the function it stands
// in, so inside a helper it would leave only the helper and the test would go on.
#define NEED_FAKE_PORTAL()                                                              \
  if (!have_fake_portal()) GTEST_SKIP() << "python3-dbusmock (python3-dbus, python3-gi) " \
                                           "or dbus-daemon is missing (scripts/deps)"

}  // namespace

TEST(PortalPaths, TokensAndPathsFollowTheUniqueName) {
  // The leading colon of the unique name is dropped and its dots become underscores, so ":1.42"
  // turns into "1_42". Because the path follows from the name and the token, a client can listen
  // on it before it makes the call.
  EXPECT_EQ(portal_request_path(":1.42", "t_x"), "/org/freedesktop/portal/desktop/request/1_42/t_x");
  EXPECT_EQ(portal_session_path(":1.42", "t_x"), "/org/freedesktop/portal/desktop/session/1_42/t_x");
  const std::string a = portal_handle_token(), b = portal_handle_token();
  EXPECT_TRUE(std::regex_match(a, std::regex("[a-z]+_[A-Za-z0-9]{10}"))) << a;
  EXPECT_NE(a, b);
}

TEST(Portal, ARunSendsTheFourCallsWithTheirOptionsAndGivesTheFirstStream) {
  NEED_FAKE_PORTAL();
  PortalFixture f(R"({"Start": {"streams": [42, 43]}, "SelectSources": {"response_first": true}})");
  ASSERT_TRUE(f.ready && f.client);
  auto grant = portal_screencast_session(*f.client);
  ASSERT_TRUE(grant) << grant.error().text();
  // The script offers streams 42 and 43; the first one wins.
  EXPECT_EQ(grant->node_id, 42u);
  EXPECT_GE(grant->pipewire_fd.get(), 0);
  // Close-on-exec keeps the PipeWire connection from being inherited by programs this process
  // starts.
  EXPECT_TRUE(fcntl(grant->pipewire_fd.get(), F_GETFD) & FD_CLOEXEC);
  const std::string sender = f.client->unique_name().substr(1);
  std::string sender_path = sender;
  for (char& c : sender_path)
    if (c == '.') c = '_';
  EXPECT_TRUE(grant->session_path.starts_with("/org/freedesktop/portal/desktop/session/" +
                                              sender_path + "/"));
  // The indexes into calls below depend on this order, for example calls[2] for the SelectSources
  // options and calls[4] for those of Start.
  EXPECT_EQ(f.methods(), (std::vector<std::string>{"CreateSession", "SelectSources.session",
                                                   "SelectSources", "Start.args", "Start",
                                                   "OpenPipeWireRemote"}));
  auto calls = f.calls();
  EXPECT_TRUE(std::regex_search(calls[0], std::regex(R"(\[\["handle_token", "[a-z]+_[A-Za-z0-9]{10}"\], \["session_handle_token", "[a-z]+_[A-Za-z0-9]{10}"\]\])")))
      << calls[0];
  EXPECT_NE(calls[1].find(grant->session_path), std::string::npos);
  // Pins the order, the values and the D-Bus types of the options ("u" is an unsigned 32-bit
  // integer, "b" a boolean). Only the token may vary.
  EXPECT_TRUE(std::regex_search(calls[2], std::regex(R"(\[\["handle_token", "[^"]+"\], \["types", \{"u": 3\}\], \["multiple", \{"b": false\}\], \["cursor_mode", \{"u": 2\}\], \["persist_mode", \{"u": 0\}\]\])")))
      << calls[2];
  EXPECT_NE(calls[3].find("\"parent\": \"\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(calls[4], std::regex(R"("options": \[\["handle_token", "[^"]+"\]\])")));
  EXPECT_NE(calls[5].find("\"options\": []"), std::string::npos);
  portal_close_session(*f.client, grant->session_path);
  EXPECT_EQ(f.methods().back(), "Close");

  // A second run makes a new session with fresh tokens and leaves the first alone.
  auto second = portal_screencast_session(*f.client);
  ASSERT_TRUE(second);
  EXPECT_NE(second->session_path, grant->session_path);
}

TEST(Portal, FailuresNameTheirKindAndCloseTheSession) {
  NEED_FAKE_PORTAL();
  struct Case {
    std::string script;
    ScreenCastError::Kind kind;
    // Left empty when the wording is not checked.
    std::string text;
    bool closes;  // the session existed, so it is closed
  };
  for (const Case& c : std::vector<Case>{
           {R"({"Start": {"code": 1}})", ScreenCastError::Kind::cancelled,
            "Portal request was cancelled", true},
           {R"({"Start": {"code": 2}})", ScreenCastError::Kind::refused,
            "Portal request didn't succeed with no information", true},
           {R"({"CreateSession": {"code": 1}})", ScreenCastError::Kind::cancelled,
            "Portal request was cancelled", false},
           {R"({"Start": {"error": "org.freedesktop.portal.Error.NotAllowed", "message": "não"}})",
            ScreenCastError::Kind::portal_error,
            "Portal request failed: org.freedesktop.portal.Error.NotAllowed: não", true},
           {R"({"OpenPipeWireRemote": {"error": "org.freedesktop.portal.Error.Failed"}})",
            ScreenCastError::Kind::portal_error,
            "Portal request failed: org.freedesktop.portal.Error.Failed: no description", true},
           {R"({"no_screencast": true})", ScreenCastError::Kind::interface_missing,
            "A portal frontend implementing `org.freedesktop.portal.ScreenCast` was not found",
            false},
           {R"({"CreateSession": {"session_handle": "wrong"}})",
            ScreenCastError::Kind::session_mismatch, "", true},
       }) {
    // Each case gets its own bus, portal and record, so a Close left by an earlier case cannot be
    // counted here.
    PortalFixture f(c.script);
    ASSERT_TRUE(f.ready && f.client);
    auto r = portal_screencast_session(*f.client);
    ASSERT_FALSE(r) << c.script;
    EXPECT_EQ(r.error().kind, c.kind) << c.script;
    if (!c.text.empty()) {
      EXPECT_EQ(r.error().text(), c.text);
    }
    auto m = f.methods();
    // The record can be empty, and back() must not be called on an empty vector. A cancelled
    // CreateSession expects no Close because there is no session yet, while a mismatched handle
    // expects one because creation had succeeded.
    EXPECT_EQ(!m.empty() && m.back() == "Close", c.closes) << c.script;
  }
}

TEST(Portal, SelectSourcesRefusalsAreDecidedByStartAndEmptyStreamsGiveNodeZero) {
  NEED_FAKE_PORTAL();
  // SelectSources answers with code 2 and the run still succeeds, because only the answer to Start
  // counts. A successful Start without streams gives node 0, not an error.
  PortalFixture f(R"({"SelectSources": {"code": 2}, "Start": {"streams": [], "response_first": true}})");
  ASSERT_TRUE(f.ready && f.client);
  auto grant = portal_screencast_session(*f.client);
  ASSERT_TRUE(grant) << grant.error().text();
  EXPECT_EQ(grant->node_id, 0u);
}

TEST(Portal, APortalThatLeavesTheBusGivesAnErrorNotAHang) {
  NEED_FAKE_PORTAL();
  PortalFixture f(R"({"Start": {"never": true}})");
  ASSERT_TRUE(f.ready && f.client);
  std::thread killer([&] {
    // Gives the run time to reach Start, which this script never answers, before the portal
    // process is ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f.portal->stop();
  });
  auto r = portal_screencast_session(*f.client);
  // Joined before any ASSERT, since an early return would destroy a joinable std::thread and end
  // the whole test program. The join also keeps f alive for as long as the thread uses it.
  killer.join();
  // The bus itself stays, so only the portal's leaving tells that no Response will come.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ScreenCastError::Kind::no_response);
  EXPECT_EQ(r.error().text(), "Portal request didn't receive a response");
}

TEST(Portal, NoPortalOnTheBusIsABusError) {
  NEED_FAKE_PORTAL();
  PrivateBus bus;
  auto client = PortalBus::connect(bus.address());
  ASSERT_TRUE(client);
  auto r = portal_screencast_session(**client);
  ASSERT_FALSE(r);
  // Differs from the no_screencast case above, where a portal is present but lacks the interface.
  // The wording is left open and only has to be non-empty.
  EXPECT_EQ(r.error().kind, ScreenCastError::Kind::bus_error);
  EXPECT_FALSE(r.error().text().empty());
}
