// The editor bridge's dispatch on a real Store: the reply table by method and account, and
// the invite link that waits for the session.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <boost/json/parse.hpp>

#include <future>
#include <thread>

#include "zuna-app/src/code_link/dispatch.hpp"
#include "zuna-app/src/code_link/share.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/links.hpp"
#include "zuna-app/src/setup.hpp"
#include "zuna-app/tests/app_fixture.hpp"
#include "zuna-app/tests/loopback.hpp"
#include "zuna-base/tests/hang_guard.hpp"

namespace zuna::code_link {
namespace {

class BridgeDispatch : public test::CoreFixture {
 protected:
  // The store's code activity as the editor set it: label, state and seconds left.
  struct Activity {
    std::optional<std::string> label;
    std::string state;
    int64_t ttl;
  };
  std::optional<Activity> activity() {
    const auto& a = store().apps.code_activity;
    if (!a) return std::nullopt;
    return Activity{a->label, a->state,
                    std::chrono::duration_cast<std::chrono::seconds>(a->expires - store().clock().now()).count()};
  }
  void set_activity() {
    update([](Store& s) { s.update_code_activity("x", false, 60); });
  }
  std::string ask(std::string_view json) {
    auto [tx, rx] = channel<std::string>();
    dispatch_bridge_message(app, launch::Editor{boost::json::parse(json), tx});
    pump();
    auto reply = rx.try_recv();
    return reply ? *reply : "<none>";
  }
  void sign_in(std::string sub) {
    update([&](Store& s) {
      s.account.session_state = account::SessionState::signed_in;
      s.account.account_value = boost::json::object{{"sub", sub}};
    });
  }
};

constexpr std::string_view kOk = R"({"ok":true})";
constexpr std::string_view kOther = R"({"ok":false,"error":"other_account"})";
constexpr std::string_view kNoSession = R"({"ok":false,"error":"no_session"})";
constexpr std::string_view kBad = R"({"ok":false,"error":"bad"})";

TEST_F(BridgeDispatch, RepliesFollowTheMethodAndTheAccount) {
  start();
  app.set_global(CoreHandle{core});
  struct Case {
    std::string_view request, reply;
  };
  const Case signed_out[] = {
      {R"({"t":"activity.clear"})", kOk},
      {R"({"t":"activity.set","sub":"sub-ana"})", kNoSession},
      {R"({"t":"share.open","sub":"sub-ana","title":"x"})", kNoSession},
      {R"({"t":"other"})", kBad},
      {R"({"sub":"sub-ana"})", kBad},
      {R"([1])", kBad},
  };
  set_activity();
  for (const auto& c : signed_out) EXPECT_EQ(ask(c.request), c.reply) << c.request;
  EXPECT_FALSE(activity()) << "activity.clear clears the store's code activity";

  sign_in("sub-ana");
  const Case signed_in[] = {
      {R"({"t":"activity.set","sub":"sub-bia"})", kOther},
      {R"({"t":"activity.set","sub":""})", kOther},
      {R"({"t":"activity.set"})", kOther},
      {R"({"t":"share.open","sub":"sub-ana","title":"  "})", kBad},
      {R"({"t":"share.open","sub":"sub-ana","title":"Feito","image":"/nope.png"})", kBad},
      {R"({"t":"share.open","sub":"sub-ana","title":"Feito"})", kOk},
      {R"({"t":"activity.set","sub":"sub-ana","state":"Building","ttl":-5})", kOk},
      {R"({"t":"activity.set","sub":"sub-ana","state":"building","label":"main.rs","ttl":30})", kOk},
      {R"({"t":"activity.set","sub":"sub-ana","ttl":2.5})", kOk},
  };
  std::vector<Activity> seen;
  for (const auto& c : signed_in) {
    EXPECT_EQ(ask(c.request), c.reply) << c.request;
    if (c.request.find("activity.set") != std::string_view::npos && c.reply == kOk) seen.push_back(*activity());
  }
  // The share reached the store: its prompt, or waiting for the session to be whole.
  const auto& share = store().apps.code_share ? store().apps.code_share : store().apps.code_share_waiting;
  ASSERT_TRUE(share);
  EXPECT_EQ(share->title, "Feito");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].state, "idle");
  EXPECT_EQ(seen[0].ttl, 120);
  EXPECT_EQ(seen[1].state, "building");
  EXPECT_EQ(seen[1].label, "main.rs");
  EXPECT_EQ(seen[1].ttl, 30);
  EXPECT_EQ(seen[2].ttl, 120);
  EXPECT_EQ(reply_json(9), kOk);
}

TEST_F(BridgeDispatch, AnInviteBeforeTheSessionWaitsAndTheLastOneWins) {
  start(false);
  app.set_global(CoreHandle{core});
  dispatch_bridge_message(app, launch::Link{"abc"});
  dispatch_bridge_message(app, launch::Link{"xyz"});
  pump();
  EXPECT_EQ(store().pending_invite, "xyz");
}

TEST_F(BridgeDispatch, ABringLinkShowsTheSitesTabAndAsksForTheSites) {
  // The request goes to a closed local port: refused at once, never the network.
  ::setenv("TAVRO_ZUNA_TAVRO_URL", "http://127.0.0.1:9", 1);
  start();
  app.set_global(CoreHandle{core});
  update([](Store& s) { s.account_io.token->set("tok"); });
  dispatch_bridge_message(app, launch::Trazer{"site-7"});
  pump();
  EXPECT_EQ(store().apps.bring_ref, "site-7");
  EXPECT_EQ(store().apps.tab, 2);
  EXPECT_TRUE(store().apps.bring_tab_request);
  // Asked for: still running, or already answered (a refused request leaves an empty list).
  EXPECT_TRUE(store().apps.in_flight.contains("sites") || store().apps.sites) << "no sites request";
  ::unsetenv("TAVRO_ZUNA_TAVRO_URL");
}


// The hand-over listener on a real loopback socket, the UI's launch-request pump and the
// dispatcher together: a link line reaches the store, and an editor request's reply goes back
// over the client's own connection.
TEST_F(BridgeDispatch, TheListenersLinesReachTheDispatcherAndTheReplyGoesBackOnTheSocket) {
  start(false);
  app.set_global(CoreHandle{core});
  const std::string token = "00112233445566778899aabbccddeeff";
  sockaddr_in a{};
  const int fd = test::listen_on_loopback(a);
  ASSERT_GE(fd, 0);
  auto [tx, rx] = launch_request_channel();
  std::thread([token, fd, tx = std::move(tx)] { links::handle_ipc_line(token, fd, tx); }).detach();
  run_launch_requests(app, std::move(rx));

  auto talk = [a](std::string line) {
    return std::async(std::launch::async, [a, line] {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(c, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return std::string("<no connection>");
      (void)::send(c, line.data(), line.size(), MSG_NOSIGNAL);
      std::string reply;
      char buf[256];
      for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
      ::close(c);
      return reply;
    });
  };
  // The UI thread keeps serving while the client waits for its answer.
  auto serve_until = [&](std::future<std::string>& f) {
    for (test_support::HangGuard guard; f.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && guard;) pump();
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? f.get() : std::string("<timeout>");
  };

  auto link = talk(token + " link conv-42\n");
  EXPECT_EQ(serve_until(link), std::string(links::kHandedOver) + "\n");  // taken, before the UI has it
  for (test_support::HangGuard guard; !store().pending_invite && guard;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pump();
  }
  EXPECT_EQ(store().pending_invite, "conv-42");  // waits for the session
  set_activity();
  auto editor = talk(token + R"( json {"t":"activity.clear"})" + "\n");
  EXPECT_EQ(serve_until(editor), std::string(kOk) + "\n");
  EXPECT_FALSE(activity());
  set_activity();
  auto wrong = talk("ffffffffffffffffffffffffffffffff json {\"t\":\"activity.clear\"}\n");
  EXPECT_EQ(serve_until(wrong), "");  // a wrong token gets nothing and dispatches nothing
  pump();
  EXPECT_TRUE(activity());
}

}  // namespace
}  // namespace zuna::code_link
