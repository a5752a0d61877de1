#include "zuna-app/src/links.hpp"

#include <boost/json/parse.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

std::pair<LaunchSender, LaunchReceiver> launch_request_channel() {
  return channel<LaunchRequest>();
}

namespace links {

namespace {

bool ascii_iprefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_iprefix(a, b);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool all_hex(std::string_view s) { return std::all_of(s.begin(), s.end(), is_hex); }

// The first two segments of the path after the scheme; none when the second is missing.
std::optional<std::pair<std::string_view, std::string_view>> two_segments(std::string_view rest) {
  rest = rest.substr(0, rest.find_first_of("?#"));
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view first = rest.substr(0, slash);
  std::string_view second = rest.substr(slash + 1);
  second = second.substr(0, second.find('/'));
  return std::pair{first, second};
}

std::optional<std::pair<std::string_view, std::string_view>> scheme_segments(std::string_view text) {
  auto rest = match_scheme(texts::trim_white_space(text));
  if (!rest) return std::nullopt;
  return two_segments(*rest);
}

// Invalid UTF-8 sequences become U+FFFD.
std::string sanitize_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(in[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      ok = !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000) &&
           cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

}  // namespace

bool valid_utf8(std::string_view bytes) { return sanitize_utf8(bytes) == bytes; }

std::optional<std::string_view> match_scheme(std::string_view text) {
  static constexpr std::string_view kPrefixes[] = {"tavrozuna://", "tavrovimo://", "tavrofanu://",
                                                   "tavrozuna:",   "tavrovimo:",   "tavrofanu:"};
  for (auto p : kPrefixes) {
    if (ascii_iprefix(text, p)) return text.substr(p.size());
  }
  return std::nullopt;
}

std::optional<std::string> parse_invite_link(std::string_view text) {
  text = texts::trim_white_space(text);
  std::optional<std::string_view> rest = match_scheme(text);
  if (!rest) {
    const std::string https = "https://" + std::string(kWebHost) + "/";
    if (!text.starts_with(https)) return std::nullopt;
    rest = text.substr(https.size());
  }
  auto seg = two_segments(*rest);
  if (!seg || (seg->first != "c" && seg->first != "C")) return std::nullopt;
  std::string code;
  for (char c : seg->second) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) || c == '-' || c == '_')) code.push_back(c);
    if (code.size() == 32) break;
  }
  if (code.empty()) return std::nullopt;
  return code;
}

std::optional<std::string> parse_trazer(std::string_view text) {
  auto seg = scheme_segments(text);
  if (!seg || !ascii_iequals(seg->first, "trazer")) return std::nullopt;
  std::string id = lower(seg->second);
  if (id.size() != 16 || !all_hex(id)) return std::nullopt;
  return id;
}

std::optional<std::string> parse_mostrar(std::string_view text) {
  auto seg = scheme_segments(text);
  if (!seg || !ascii_iequals(seg->first, "mostrar")) return std::nullopt;
  const std::string_view id = seg->second;
  if (id.size() != 36) return std::nullopt;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !is_lower_hex(id[i])) return std::nullopt;
  }
  return std::string(id);
}

std::optional<std::pair<std::string, std::string>> parse_web_path(std::string_view text) {
  auto seg = scheme_segments(text);
  if (!seg) return std::nullopt;
  std::string kind = lower(seg->first);
  std::string id = lower(seg->second);
  bool ok = false;
  if (kind == "project") {
    ok = id.size() == 16 && all_hex(id);
  } else if (kind == "community") {
    ok = id == "tavro" || (id.size() == 12 && id.starts_with("c-") && all_hex(id.substr(2)));
  } else if (kind == "u") {
    ok = !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
           const auto u = static_cast<unsigned char>(c);
           return u < 0x80 && (std::isalnum(u) || c == '.' || c == '_');
         });
  }
  if (!ok) return std::nullopt;
  return std::pair{std::move(kind), std::move(id)};
}

std::optional<LaunchRequest> parse_launch_request(std::string_view text) {
  if (auto code = parse_invite_link(text)) return launch::Link{std::move(*code)};
  if (auto id = parse_trazer(text)) return launch::Trazer{std::move(*id)};
  if (auto id = parse_mostrar(text)) return launch::Mostrar{std::move(*id)};
  if (auto web = parse_web_path(text)) return launch::Web{std::move(web->first), std::move(web->second)};
  return std::nullopt;
}

std::string handover_line(std::string_view token, const std::optional<LaunchRequest>& request) {
  std::string line(token);
  if (request) {
    if (auto* l = std::get_if<launch::Link>(&*request)) {
      line += " link " + l->code + "\n";
      return line;
    }
    if (auto* t = std::get_if<launch::Trazer>(&*request)) {
      line += " trazer " + t->id + "\n";
      return line;
    }
    if (auto* m = std::get_if<launch::Mostrar>(&*request)) {
      line += " mostrar " + m->id + "\n";
      return line;
    }
    if (auto* w = std::get_if<launch::Web>(&*request)) {
      line += " web " + w->kind + "/" + w->id + "\n";
      return line;
    }
  }
  line += " show\n";
  return line;
}

bool token_matches(std::string_view expected, std::string_view given) {
  unsigned char diff = expected.size() == given.size() ? 0 : 1;
  const size_t n = std::min(expected.size(), given.size());
  for (size_t i = 0; i < n; ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

IpcVerdict judge_ipc_line(std::string_view token, std::string_view raw) {
  const std::string decoded = sanitize_utf8(raw);
  const std::string_view line = texts::trim_white_space(decoded);
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || !token_matches(token, line.substr(0, space))) return {};
  const std::string_view rest = line.substr(space + 1);
  const size_t sp = rest.find(' ');
  if (sp == std::string_view::npos) {
    if (rest == "show") return {launch::Show{}};
    return {};
  }
  const std::string_view command = rest.substr(0, sp);
  const std::string_view argument = rest.substr(sp + 1);
  if (command == "show") return {launch::Show{}};
  if (command == "json") {
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(argument, ec);
    if (ec) return {std::nullopt, true};
    return {launch::Editor{std::move(v), {}}};
  }
  const std::string arg(texts::trim_white_space(argument));
  if (command == "link") {
    if (auto code = parse_invite_link("tavrozuna://c/" + arg)) return {launch::Link{*code}};
  } else if (command == "trazer") {
    if (auto id = parse_trazer("tavrozuna://trazer/" + arg)) return {launch::Trazer{*id}};
  } else if (command == "mostrar") {
    if (auto id = parse_mostrar("tavrozuna://mostrar/" + arg)) return {launch::Mostrar{*id}};
  } else if (command == "web") {
    if (auto w = parse_web_path("tavrofanu://" + arg)) return {launch::Web{w->first, w->second}};
  }
  return {};
}

namespace {

using IpcClock = std::chrono::steady_clock;

// A connection whose line is still coming in.
struct Pending {
  int fd = -1;
  IpcClock::time_point deadline;
  std::string held;
  bool judged = false;  // its first bytes were held against "token "
};

// Takes what `p` has sent; true once its line is complete. The "token " prefix is judged whole,
// in time independent of where it differs, once that many bytes are in: a verdict on a shorter
// prefix would tell a stranger byte by byte how much of the token they have guessed. A wrong
// prefix ends the reading at once, but what arrived is still judged as the line, so white space
// before the token is trimmed like anywhere else.
bool read_some(Pending& p, std::string_view expected, std::vector<char>& scratch) {
  const size_t room = kIpcBuffer - p.held.size();
  const ssize_t n = ::recv(p.fd, scratch.data(), std::min(room, scratch.size()), MSG_DONTWAIT);
  if (n < 0) return !(errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
  if (n == 0) return true;
  const size_t before = p.held.size();
  p.held.append(scratch.data(), static_cast<size_t>(n));
  if (!p.judged && p.held.size() >= expected.size()) {
    p.judged = true;
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(p.held[i] ^ expected[i]);
    if (diff != 0) return true;
  }
  return p.held.find('\n', before) != std::string::npos || p.held.size() >= kIpcBuffer;
}

// Replies are a few bytes into a fresh socket: they never wait for room.
void write_reply(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

constexpr std::string_view kBadReply = "{\"ok\":false,\"error\":\"bad\"}\n";
const std::string kBusyReply = std::string(kBusy) + "\n";
// How long the listener leaves its socket alone once the process is out of descriptors: the
// connection stays queued and the socket readable, so polling again at once would spin.
constexpr auto kAcceptBackOff = std::chrono::milliseconds(100);

struct IpcShared {
  std::string token;
  LaunchSender tx;
  bool stopped = false;  // the listener thread's own
  std::atomic<int> waiting{0};  // editor requests waiting for the UI's reply
};

// An editor request waits for the UI's reply on a thread of its own, so nobody else waits
// behind it.
void answer_editor(const std::shared_ptr<IpcShared>& shared, int fd, LaunchRequest request) {
  if (shared->waiting.load() >= kIpcConnections) {
    write_reply(fd, kBusyReply);
    ::close(fd);
    return;
  }
  auto [reply_tx, reply_rx] = channel<std::string>();
  std::get<launch::Editor>(request).reply = std::move(reply_tx);
  if (!shared->tx.send(std::move(request))) {
    shared->stopped = true;
    ::close(fd);
    return;
  }
  ++shared->waiting;
  try {
    std::thread([shared, fd, rx = std::move(reply_rx)]() mutable {
      pthread_setname_np(pthread_self(), "zuna-ipc-conn");
      auto reply = rx.recv_for(kIpcTimeout);
      write_reply(fd, reply ? *reply + "\n" : std::string(kBusyReply));
      ::close(fd);
      --shared->waiting;
    }).detach();
  } catch (const std::system_error&) {
    --shared->waiting;
    write_reply(fd, kBusyReply);
    ::close(fd);
  }
}

// Closes with a reset rather than a clean end: a second start counts a peer that read its line
// and closed cleanly as having taken it.
void drop_connection(int fd) {
  const linger hard{1, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

// Judges a finished connection's line and answers it: a hand-over gets "ok" once its request
// is on its way, so the second start knows it may exit; a refused line gets no bytes.
void finish(const std::shared_ptr<IpcShared>& shared, Pending& p) {
  const std::string_view held(p.held);
  IpcVerdict verdict = judge_ipc_line(shared->token, held.substr(0, held.find('\n')));
  if (verdict.bad_json) {
    write_reply(p.fd, kBadReply);
  } else if (verdict.request && std::holds_alternative<launch::Editor>(*verdict.request)) {
    answer_editor(shared, std::exchange(p.fd, -1), std::move(*verdict.request));
    return;
  } else if (verdict.request) {
    if (!shared->tx.send(std::move(*verdict.request))) {
      shared->stopped = true;
      return drop_connection(std::exchange(p.fd, -1));
    }
    write_reply(p.fd, std::string(kHandedOver) + "\n");
  } else {
    return drop_connection(std::exchange(p.fd, -1));
  }
  ::close(std::exchange(p.fd, -1));
}

}  // namespace

void handle_ipc_line(std::string token, int listen_fd, LaunchSender tx) {
  auto shared = std::make_shared<IpcShared>();
  shared->token = std::move(token);
  shared->tx = std::move(tx);
  const std::string expected = shared->token + " ";
  std::vector<char> scratch(kIpcBuffer);
  // Every unfinished connection is read side by side in one poll, each against its own
  // deadline, so a silent one costs a descriptor and never holds up another. Past
  // `kIpcPending` the oldest that has not shown the token is let go: a flood of strangers
  // cannot shut a real hand-over out, and a real one sends its line as it connects.
  std::vector<Pending> pending;
  std::vector<pollfd> polled;
  IpcClock::time_point accept_again{};
  // It sleeps until a second instance connects (a 250 ms poll woke the idle program four times
  // a second). A stop (the UI gone) is seen at the first send that finds it.
  while (!shared->stopped) {
    const auto now = IpcClock::now();
    const bool accepting = now >= accept_again;
    polled.assign(1, pollfd{listen_fd, static_cast<short>(accepting ? POLLIN : 0), 0});
    int wait_ms = accepting ? -1
                            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(accept_again - now).count());
    for (const auto& p : pending) {
      polled.push_back(pollfd{p.fd, POLLIN, 0});
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(p.deadline - now).count();
      const int ms = static_cast<int>(std::max<int64_t>(left, 0));
      wait_ms = wait_ms < 0 ? ms : std::min(wait_ms, ms);
    }
    const int ready = ::poll(polled.data(), polled.size(), wait_ms);
    if (ready < 0 && errno != EINTR) continue;
    const auto at = IpcClock::now();
    for (size_t i = 0; i < pending.size() && !shared->stopped; ++i) {
      Pending& p = pending[i];
      const bool readable = ready > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
      if ((readable && read_some(p, expected, scratch)) || at >= p.deadline) finish(shared, p);
    }
    std::erase_if(pending, [](const Pending& p) { return p.fd < 0; });
    if (shared->stopped || ready <= 0 || (polled[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) accept_again = at + kAcceptBackOff;
      continue;
    }
    if (pending.size() >= kIpcPending) {
      // Its line was never acted on: a second start told "busy" sends it again.
      auto victim = std::find_if(pending.begin(), pending.end(), [](const Pending& p) { return !p.judged; });
      if (victim == pending.end()) victim = pending.begin();
      write_reply(victim->fd, kBusyReply);
      ::close(victim->fd);
      pending.erase(victim);
    }
    pending.push_back(Pending{fd, at + kIpcTimeout, {}, false});
  }
  for (auto& p : pending) ::close(p.fd);
  ::close(listen_fd);
}

}  // namespace links
}  // namespace zuna
