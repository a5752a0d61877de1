// Launch-request parsers, the hand-over line, and the hand-over listener over loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "zuna-app/src/links.hpp"
#include "zuna-app/tests/loopback.hpp"

namespace zuna::links {
namespace {

using namespace std::chrono_literals;

// Flattens a request to one line, so the tables can compare plain strings and a failure prints
// readable text. No request reads as "none"; an editor request shows its type alone, without its
// payload.
std::string show(const std::optional<LaunchRequest>& r) {
  if (!r) return "none";
  // There is no catch-all overload, so a new kind of request stops the build here until it gets a
  // text of its own.
  struct V {
    std::string operator()(const launch::Editor&) const { return "editor"; }
    std::string operator()(const launch::Show&) const { return "show"; }
    std::string operator()(const launch::Link& l) const { return "link " + l.code; }
    std::string operator()(const launch::Trazer& t) const { return "trazer " + t.id; }
    std::string operator()(const launch::Mostrar& m) const { return "mostrar " + m.id; }
    std::string operator()(const launch::Web& w) const { return "web " + w.kind + " " + w.id; }
  };
  return std::visit(V{}, *r);
}

// Bad input is treated differently by kind of link. A code loses its disallowed characters and is
// cut to 32, so 40 letters give 32; a user name with a dash or with 33 letters is refused whole.
// An id after trazer needs exactly 16 hex digits.
TEST(Links, ParseLaunchRequestTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const std::string uuid = "0123abcd-4567-89ab-cdef-0123456789ab";
  std::string upper_uuid = uuid;
  // The cast to unsigned char is needed because toupper is undefined for negative values. The
  // upper-case id then shows that mostrar refuses capitals, where trazer lowers them.
  for (char& c : upper_uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Case cases[] = {
      {"trimmed, case kept", "  tavrozuna://c/AbC-_x9 \n", "link AbC-_x9"},
      {"disallowed skipped", "tavrozuna://c/a.b!c", "link abc"},
      {"32 kept of 40", "tavrozuna://c/" + std::string(40, 'a'), "link " + std::string(32, 'a')},
      {"empty code", "tavrozuna://c/", "none"},
      {"no second segment", "tavrozuna://c", "none"},
      {"only disallowed", "tavrozuna://c/!!!", "none"},
      {"extra segments and query", "tavrozuna://c/abc/def?x=1#y", "link abc"},
      {"https on the web host", "https://tavrofanu.com.br/c/xyz?ref=1", "link xyz"},
      {"https host in capitals", "https://TAVROFANU.com.br/c/xyz", "none"},
      {"https scheme in capitals", "HTTPS://tavrofanu.com.br/c/xyz", "none"},
      {"https other segment", "https://tavrofanu.com.br/d/xyz", "none"},
      {"old scheme in capitals", "TAVROVIMO://C/q", "link q"},
      {"scheme without slashes", "tavrozuna:c/x", "link x"},
      {"empty first segment", "tavrozuna:/c/x", "none"},
      {"trazer lowered", "tavrozuna://trazer/0123456789ABCDEF", "trazer 0123456789abcdef"},
      {"trazer 15", "tavrozuna://trazer/0123456789abcde", "none"},
      {"trazer 17", "tavrozuna://trazer/0123456789abcdef0", "none"},
      {"mostrar lower", "tavrozuna://mostrar/" + uuid, "mostrar " + uuid},
      {"mostrar capitals", "tavrozuna://mostrar/" + upper_uuid, "none"},
      {"community tavro", "tavrofanu://community/TAVRO", "web community tavro"},
      {"community c-", "tavrofanu://community/c-0123456789", "web community c-0123456789"},
      {"community other", "tavrofanu://community/other", "none"},
      {"user lowered", "tavrozuna://u/Ana.Souza_1", "web u ana.souza_1"},
      {"user with dash", "tavrozuna://u/ana-souza", "none"},
      {"user of 33", "tavrozuna://u/" + std::string(33, 'a'), "none"},
      {"user empty", "tavrozuna://u/", "none"},
      {"project", "tavrozuna://project/00112233445566ff", "web project 00112233445566ff"},
      {"not a link", "--hidden", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(parse_launch_request(c.text)), c.want) << c.name;
}

// Without a request the line still carries a command, show. A web request joins kind and id with a
// slash, the form judge_ipc_line splits again, and the line feed marks the end for the listener.
TEST(Links, HandoverLines) {
  EXPECT_EQ(handover_line("T", std::nullopt), "T show\n");
  EXPECT_EQ(handover_line("T", launch::Link{"abc"}), "T link abc\n");
  EXPECT_EQ(handover_line("T", launch::Web{"u", "ana"}), "T web u/ana\n");
  EXPECT_EQ(handover_line("T", launch::Trazer{"0123456789abcdef"}), "T trazer 0123456789abcdef\n");
}

// The token must be followed by exactly one space and a lower-case command. Extra spaces before
// the argument are trimmed, but a second space right after the token leaves no command to match.
TEST(Links, IpcLinesAreJudgedByTokenCommandAndArgument) {
  // The token has 32 characters, so taking 31 and adding "0" changes just the last one, while
  // adding "0" to the whole makes 33.
  const std::string t = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* name;
    std::string line;
    std::string want;
  };
  const Case cases[] = {
      {"show", t + " show", "show"},
      {"show with words", t + " show now", "show"},
      {"upper command", t + " SHOW", "none"},
      {"link", t + " link abc", "link abc"},
      {"link alone", t + " link", "none"},
      {"web", t + " web community/tavro", "web community tavro"},
      {"argument trimmed", t + " web  community/tavro", "web community tavro"},
      {"two spaces after token", t + "  web community/tavro", "none"},
      {"last character differs", t.substr(0, 31) + "0 show", "none"},
      {"one character more", t + "0 show", "none"},
      {"carriage return", t + " show\r", "show"},
      {"empty", "", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(judge_ipc_line(t, c.line).request), c.want) << c.name;
  // Broken JSON after a right token is flagged apart from a plain refusal, which lets the listener
  // answer "bad" there and stay silent for a wrong token.
  EXPECT_TRUE(judge_ipc_line(t, t + " json {nope").bad_json);
  EXPECT_EQ(show(judge_ipc_line(t, t + " json {\"a\":1} ").request), "editor");
}

// A right prefix is not enough in either direction: a longer text and an empty one both fail.
TEST(Links, TokenComparisonNeedsEveryByte) {
  EXPECT_TRUE(token_matches("abc", "abc"));
  EXPECT_FALSE(token_matches("abc", "abd"));
  EXPECT_FALSE(token_matches("abc", "abcd"));
  EXPECT_FALSE(token_matches("abc", ""));
}

// The listener on a real loopback socket.
class Listener : public ::testing::Test {
 protected:
  std::string token = "0123456789abcdef0123456789abcdef";
  int fd = -1;
  uint16_t port = 0;
  LaunchReceiver rx;
  void SetUp() override {
    // The helper fills in the address it bound, and the port is read back from there in network
    // byte order, hence ntohs.
    sockaddr_in a{};
    fd = test::listen_on_loopback(a);
    ASSERT_GE(fd, 0);
    port = ntohs(a.sin_port);
    auto [tx, r] = launch_request_channel();
    rx = std::move(r);
    // The thread is detached and may outlive the fixture, so it owns copies of the token and
    // descriptor and the moved sender instead of using this. The tests open several connections in
    // turn, all served by this one call.
    std::thread([t = token, f = fd, tx = std::move(tx)] { handle_ipc_line(t, f, tx); }).detach();
  }
  // Returns an open socket with nothing sent, for tests that time the listener; the caller closes
  // it.
  int connect_client() {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return c;
  }
  // Whether the listener closed `c` within `wait`: a read then ends, or finds the connection
  // reset (bytes that arrived after the listener's last read make its close a reset).
  static bool closed_within(int c, std::chrono::milliseconds wait) {
    pollfd p{c, POLLIN, 0};
    // A timeout counts as still open: poll returns 0 when neither data nor a close arrived in
    // time.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char b;
    // One byte read means the listener answered instead of closing, which gives false, and that
    // byte is consumed.
    const ssize_t n = ::recv(c, &b, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  // Sends bytes, optionally shuts the sending side, and reads the reply until the close.
  std::string talk(std::string_view bytes, bool shutdown_write) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    size_t off = 0;
    while (off < bytes.size()) {
      // A send may take part of the bytes, so the loop goes on from the offset. MSG_NOSIGNAL turns
      // a write to a closed connection into an error; SIGPIPE would end the whole test program.
      ssize_t n = ::send(c, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      // The listener may close before it has taken everything, as with an overlong line; the reply
      // is still read below.
      if (n <= 0) break;
      off += size_t(n);
    }
    // Shutting the sending side gives the listener an end of input, which completes a line that
    // has no line feed.
    if (shutdown_write) ::shutdown(c, SHUT_WR);
    std::string reply;
    char buf[256];
    ssize_t n;
    while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) reply.append(buf, size_t(n));
    ::close(c);
    return reply;
  }
};

const std::string kOk = "{\"ok\":true}\n";
const std::string kBad = "{\"ok\":false,\"error\":\"bad\"}\n";

TEST_F(Listener, ALineWithoutLineFeedCountsWhenTheClientShutsDown) {
  EXPECT_EQ(talk(token + " link abc", true), kOk);
  auto r = rx.recv_for(2s);
  ASSERT_TRUE(r);
  EXPECT_EQ(show(*r), "link abc");
}

TEST_F(Listener, AWrongTokenSendsNothingAndALongLineIsCutAtTheBuffer) {
  talk("ffffffffffffffffffffffffffffffff show\n", false);
  // No line feed is sent, and the 70000 letters exceed what the listener buffers. What it kept is
  // judged as a normal link, whose code is then cut to 32 letters.
  std::string huge = token + " link " + std::string(70000, 'a');
  talk(huge, true);
  auto r = rx.recv_for(3s);
  ASSERT_TRUE(r);  // only the second one arrives
  EXPECT_EQ(show(*r), "link " + std::string(32, 'a'));
  EXPECT_FALSE(rx.recv_for(100ms));
}

// A local stranger cannot stall the listener: a byte that breaks the token ends its connection
// at once, a trickle of right bytes ends at the connection's deadline, and meanwhile others
// are served.
TEST_F(Listener, SlowOrWrongClientsHoldNobodyUp) {
  // A wrong token of the right length is dropped at once; a short guess learns nothing before
  // the deadline (an early drop would tell how much of the token it got right).
  std::string guess = token;
  // Picks a letter that differs from the token's first one whatever that is, so the guess stays
  // wrong if the token constant changes.
  guess.front() = guess.front() == 'a' ? 'b' : 'a';
  // The space closes the token, so the listener can compare the full length at once.
  guess += ' ';
  const int wrong = connect_client();
  ASSERT_EQ(::send(wrong, guess.data(), guess.size(), MSG_NOSIGNAL), ssize_t(guess.size()));
  EXPECT_TRUE(closed_within(wrong, 1000ms));
  ::close(wrong);
  const int partial = connect_client();
  ASSERT_EQ(::send(partial, "x", 1, MSG_NOSIGNAL), 1);
  // Still open after one second, then closed within five more: the deadline, not the wrong byte,
  // ends this connection.
  EXPECT_FALSE(closed_within(partial, 1000ms));
  EXPECT_TRUE(closed_within(partial, 5000ms));
  ::close(partial);

  const auto start = std::chrono::steady_clock::now();
  const int slow = connect_client();
  std::atomic<bool> stop{false};
  // A byte each 300 ms would need 32 × 300 ms = 9.6 s for the token. The close expected within
  // about 5 s therefore has to come from a limit on the whole connection; a limit on the gap
  // between bytes would not trigger.
  std::thread trickle([&] {
    for (size_t i = 0; i < token.size() && !stop; ++i) {
      if (::send(slow, &token[i], 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(300ms);
    }
  });
  // Gives the slow connection time to reach the listener first, so the next client really is
  // served beside it.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(talk(token + " link abc\n", false), kOk);
  auto r = rx.recv_for(1000ms);
  ASSERT_TRUE(r);
  EXPECT_EQ(show(*r), "link abc");
  EXPECT_TRUE(closed_within(slow, 4000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The trickle must stop and be joined before its socket is closed, or it could write to a
  // descriptor number already reused.
  stop = true;
  trickle.join();
  ::close(slow);
  EXPECT_FALSE(rx.recv_for(100ms));
}

// The line is trimmed before it is judged: white space before the token, and a carriage return
// before the line feed, change nothing.
TEST_F(Listener, WhiteSpaceBeforeTheTokenIsTrimmed) {
  struct Case {
    std::string bytes;
    std::string reply;
    std::string request;
  };
  const Case cases[] = {
      {"  " + token + " json {oops\r\n", kBad, "none"},
      {"\t " + token + " link abc\r\n", kOk, "link abc"},
      {" " + token.substr(0, 31) + "0 link abc\r\n", "", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(talk(c.bytes, false), c.reply) << c.bytes;
    // Where nothing should arrive a short wait is enough; a longer one would slow every passing
    // run.
    auto r = rx.recv_for(c.request == "none" ? 100ms : 1000ms);
    EXPECT_EQ(show(r), c.request) << c.bytes;
  }
}

TEST_F(Listener, EditorRequestsAreAnsweredOrToldBadOrBusy) {
  EXPECT_EQ(talk(token + " json {oops\n", false), "{\"ok\":false,\"error\":\"bad\"}\n");
  // talk() blocks until the listener closes the connection, so the answering side needs a thread
  // of its own.
  std::thread ui([&] {
    auto r = rx.recv_for(2s);
    ASSERT_TRUE(r);
    // The pointer looks into r, so r has to stay alive until the reply is sent.
    auto* e = std::get_if<launch::Editor>(&*r);
    ASSERT_TRUE(e);
    e->reply.send("{\"ok\":true}");
  });
  EXPECT_EQ(talk(token + " json {\"t\":\"share.open\"}\n", false), "{\"ok\":true}\n");
  // Joined before the last request, which then finds nobody reading the channel. Destroying a
  // thread that was not joined would also end the program.
  ui.join();
  // Nobody answers within 2 s.
  EXPECT_EQ(talk(token + " json {}\n", false), "{\"ok\":false,\"error\":\"busy\"}\n");
}

}  // namespace
}  // namespace zuna::links
