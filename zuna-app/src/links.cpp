#include "zuna-app/src/links.hpp"

#include <boost/json/parse.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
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

// Reads one line before `deadline`. The "token " prefix is judged whole, in time independent of
// where it differs, once that many bytes are in: a verdict on a shorter prefix would tell a
// stranger byte by byte how much of the token they have guessed. A wrong prefix is dropped at
// once; nobody holds a connection past the deadline.
std::string read_line(int fd, std::string_view token, IpcClock::time_point deadline) {
  const std::string expected = std::string(token) + " ";
  std::vector<char> buf(kIpcBuffer, 0);
  size_t held = 0;
  bool judged = false;
  while (held < buf.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - IpcClock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(fd, buf.data() + held, buf.size() - held, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    const size_t end = held + static_cast<size_t>(n);
    const bool line_ends = std::find(buf.begin() + static_cast<ptrdiff_t>(held),
                                     buf.begin() + static_cast<ptrdiff_t>(end), '\n') !=
                           buf.begin() + static_cast<ptrdiff_t>(end);
    held = end;
    if (!judged && held >= expected.size()) {
      unsigned char diff = 0;
      for (size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(buf[i] ^ expected[i]);
      if (diff != 0) return {};
      judged = true;
    }
    if (line_ends) break;
  }
  if (!judged) return {};
  std::string_view all(buf.data(), held);
  return std::string(all.substr(0, all.find('\n')));
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

struct IpcShared {
  std::string token;
  LaunchSender tx;
  std::atomic<bool> stopped{false};
  std::atomic<int> active{0};
};

// One connection, on its own thread, so a slow one never holds up the next.
void serve_connection(IpcShared& shared, int fd) {
  timeval tv{};
  tv.tv_sec = kIpcTimeout.count();
  (void)setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  IpcVerdict verdict = judge_ipc_line(shared.token, read_line(fd, shared.token, IpcClock::now() + kIpcTimeout));
  if (verdict.bad_json) {
    write_all(fd, "{\"ok\":false,\"error\":\"bad\"}\n");
  } else if (verdict.request) {
    auto* editor = std::get_if<launch::Editor>(&*verdict.request);
    if (!editor) {
      if (!shared.tx.send(std::move(*verdict.request))) shared.stopped = true;
    } else {
      auto [reply_tx, reply_rx] = channel<std::string>();
      editor->reply = std::move(reply_tx);
      if (!shared.tx.send(std::move(*verdict.request))) {
        shared.stopped = true;
      } else {
        auto reply = reply_rx.recv_for(kIpcTimeout);
        write_all(fd, (reply ? *reply : std::string("{\"ok\":false,\"error\":\"busy\"}")) + "\n");
      }
    }
  }
  ::close(fd);
}

}  // namespace

void handle_ipc_line(std::string token, int listen_fd, LaunchSender tx) {
  auto shared = std::make_shared<IpcShared>();
  shared->token = std::move(token);
  shared->tx = std::move(tx);
  // It sleeps until a second instance connects (a 250 ms poll woke the idle program four times
  // a second). A stop (the UI gone) is seen once the connection that found it is accepted.
  while (!shared->stopped) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, -1) <= 0) continue;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (shared->active.load() >= kIpcConnections) {
      ::close(fd);
      continue;
    }
    ++shared->active;
    try {
      std::thread([shared, fd] {
        pthread_setname_np(pthread_self(), "zuna-ipc-conn");
        serve_connection(*shared, fd);
        --shared->active;
      }).detach();
    } catch (const std::system_error&) {
      --shared->active;
      ::close(fd);
    }
  }
  ::close(listen_fd);
}

}  // namespace links
}  // namespace zuna
