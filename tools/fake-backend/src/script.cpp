// The script file of the command-line program, read into routes, switches and gateway steps.
#include "tools/fake-backend/src/impl.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <charconv>
#include <cstdio>

namespace zuna::fake {

namespace {
// "{{@base}}" anywhere in a script is the backend's own HTTP root; "body_base64" carries binary
// bodies (pictures, documents).
constexpr std::string_view kBaseToken = "{{@base}}";

// Standard base64 (padding optional, white space skipped); none for another character.
std::optional<std::string> from_base64(std::string_view in) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Spent bits stay in acc and drift off its top, since the 0xFF mask below picks out the eight
  // that count. After each character bits is 0, 2, 4 or 6.
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
    const size_t v = kAlphabet.find(c);
    if (v == std::string_view::npos) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // "TWE=" traced: T is 19 and W is 22, so acc is 1238 with 12 bits, and dropping 4 gives 77,
    // "M". E brings the count to 10 and gives "a"; the 2 bits left over are discarded.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// A string gives its bare characters and another value its JSON text, so a script may write a JSON
// body as a plain object, and a header value of 5 becomes "5".
std::string body_text(const json::value& v) {
  if (auto* s = v.if_string()) return std::string(*s);
  return json::serialize(v);
}

// Unknown keys are ignored, which lets apply_script pass a whole route object here. A wrong type
// for status, body_base64 or content_type fails the script, while a wrong delay_ms or headers is
// passed over.
std::expected<HttpReply, std::string> reply_of(const json::object& o) {
  HttpReply r;
  if (auto* s = o.if_contains("status")) {
    if (!s->is_int64()) return std::unexpected("status must be a number");
    r.status = static_cast<unsigned>(s->as_int64());
  }
  if (auto* b = o.if_contains("body")) r.body = body_text(*b);
  // Read after "body", so it wins when a script gives both.
  if (auto* b = o.if_contains("body_base64")) {
    auto bytes = b->is_string() ? from_base64(b->get_string()) : std::nullopt;
    if (!bytes) return std::unexpected("body_base64 must be base64 text");
    r.body = std::move(*bytes);
  }
  if (auto* c = o.if_contains("content_type")) {
    if (!c->is_string()) return std::unexpected("content_type must be a string");
    r.content_type = std::string(c->get_string());
  } else if (!o.contains("body")) {
    // An empty type makes write_on leave out the Content-Type line. A reply with just body_base64
    // lands here too, so a picture needs its content_type spelled out.
    r.content_type.clear();
  }
  if (auto* d = o.if_contains("delay_ms"); d && d->is_int64()) r.delay = std::chrono::milliseconds(d->as_int64());
  if (auto* h = o.if_contains("headers"); h && h->is_object())
    for (auto& [k, v] : h->get_object()) r.headers.emplace_back(std::string(k), body_text(v));
  return r;
}
// A stand-in's offset: nothing (0), "+N" or "-N"; none for anything else.
std::optional<int64_t> offset_of(std::string_view text) {
  if (text.empty()) return 0;
  if (text[0] != '+' && text[0] != '-') return std::nullopt;
  int64_t n = 0;
  // from_chars accepts no leading plus, so the sign is stepped over here and applied below. The
  // whole rest must be read: "+5x" gives none, and so does a lone "+".
  auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return text[0] == '-' ? -n : n;
}

// The day `days` after 1970-01-01 as "YYYY-MM-DD" (the proleptic Gregorian calendar).
std::string calendar_date(int64_t days) {
  // Counting from 0000-03-01 makes a year start in March, which puts the leap day last. Day 0
  // gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01.
  const int64_t z = days + 719'468;
  // Integer division rounds toward zero; the shift makes it round down for negative z, which keeps
  // doe within 0 to 146,096.
  const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const int64_t doe = z - era * 146'097;
  // Takes out the leap days gone by, so that dividing by 365 gives the year within the era.
  const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // March to July has 153 days, and so has August to December; this turns the day into a month
  // from 0 (March) to 11 (February).
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began the March before, so they add one.
  const int64_t y = yoe + era * 400 + (m <= 2);
  char text[72];  // room for any three numbers, so the compiler sees no truncation
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}
}  // namespace

std::string resolve_script_text(std::string text, std::string_view base, int64_t now_ms) {
  // The search resumes behind the inserted base, so the base itself is not scanned for tokens.
  for (size_t at = text.find(kBaseToken); at != std::string::npos; at = text.find(kBaseToken, at + base.size()))
    text.replace(at, kBaseToken.size(), base);
  // "{{@now}}", "{{@now+N}}", "{{@now-N}}" as whole JSON strings become numbers.
  constexpr std::string_view kNow = "\"{{@now";
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (true) {
    const size_t open = text.find(kNow, at);
    const size_t close = open == std::string::npos ? open : text.find("}}\"", open);
    if (close == std::string::npos) break;
    const auto n = offset_of(std::string_view(text).substr(open + kNow.size(), close - open - kNow.size()));
    out.append(text, at, open - at);
    if (n) {
      out += std::to_string(now_ms + *n);
      at = close + 3;
    } else {
      // An offset that can't be read leaves the text as written.
      out += text.substr(open, close + 3 - open);
      at = close + 3;
    }
  }
  out.append(text, at);
  // "{{@date}}", "{{@date-N}}" (N days): that day as the text "YYYY-MM-DD", for fields the
  // service sends as a calendar date.
  constexpr std::string_view kDate = "\"{{@date";
  for (size_t at = out.find(kDate); at != std::string::npos; at = out.find(kDate, at + 1)) {
    const size_t close = out.find("}}\"", at);
    if (close == std::string::npos) break;
    const auto n = offset_of(std::string_view(out).substr(at + kDate.size(), close - at - kDate.size()));
    // A million days is about 2,738 years, which bounds the year calendar_date has to print. A
    // token beyond that stays as written, and the loop's at + 1 steps past it.
    if (!n || *n <= -1'000'000 || *n >= 1'000'000) continue;
    // The quotes are put back because a date remains a JSON string. At now_ms 172'800'000, day 2,
    // "{{@date-1}}" becomes "1970-01-02".
    out.replace(at, close + 3 - at, "\"" + calendar_date(now_ms / 86'400'000 + *n) + "\"");
  }
  constexpr std::string_view kDay = "\"{{@day}}\"";
  const std::string day = std::to_string(now_ms / 86'400'000);
  for (size_t at = out.find(kDay); at != std::string::npos; at = out.find(kDay, at + day.size()))
    out.replace(at, kDay.size(), day);
  return out;
}

// Sections are handed to the backend one by one, in the order gateway, on, state, http. An error
// returns at once, and what was handed over before it stays in force.
std::expected<void, std::string> apply_script(FakeBackend& backend, const json::value& given) {
  // "{{@base}}" anywhere in the script is this backend's own HTTP root, so a script can name
  // files it serves (chat pictures) before the port is known.
  const std::string written = json::serialize(given);
  // Tokens are replaced in the serialized text and the result parsed again, so a time is a real
  // number to the code below. One clock reading serves the whole script.
  const json::value script = json::parse(resolve_script_text(written, backend.http_url(), wall_now_ms()));
  auto* root = script.if_object();
  if (!root) return std::unexpected("the script must be a JSON object");
  if (auto* g = root->if_contains("gateway")) {
    auto* go = g->if_object();
    if (!go) return std::unexpected("\"gateway\" must be an object");
    // Starts from the defaults, so a switch the script leaves out, or gives with the wrong type,
    // does not keep its earlier setting.
    GatewaySwitches sw;
    if (auto* v = go->if_contains("reject_handshakes"); v && v->is_int64()) sw.reject_handshakes = static_cast<int>(v->as_int64());
    if (auto* v = go->if_contains("stall_handshake"); v && v->is_bool()) sw.stall_handshake = v->as_bool();
    if (auto* v = go->if_contains("silent"); v && v->is_bool()) sw.silent = v->as_bool();
    backend.set_switches(sw);
    std::vector<GatewayStep> steps;
    if (auto* s = go->if_contains("steps")) {
      if (!s->is_array()) return std::unexpected("\"steps\" must be an array");
      for (auto& item : s->get_array()) {
        auto* o = item.if_object();
        GatewayStep step;
        // The size check comes before begin() is read, and one key per object leaves no doubt
        // about the order of steps.
        if (!o || o->size() != 1) return std::unexpected("each step is an object with one key");
        auto& [key, val] = *o->begin();
        if (key == "send") {
          step.kind = GatewayStep::Kind::send;
          step.text = body_text(val);
        } else if (key == "wait_frame" && val.is_string()) {
          step.kind = GatewayStep::Kind::wait_frame;
          step.text = std::string(val.get_string());
        } else if (key == "sleep_ms" && val.is_int64()) {
          step.kind = GatewayStep::Kind::sleep;
          step.duration = std::chrono::milliseconds(val.as_int64());
        } else if (key == "close" && val.is_int64()) {
          step.kind = GatewayStep::Kind::close;
          step.code = static_cast<uint16_t>(val.as_int64());
        } else if (key == "drop") {
          step.kind = GatewayStep::Kind::drop;
        } else {
          // A known key with a value of the wrong type ends here as well, such as "sleep_ms" with
          // a string.
          return std::unexpected("unknown step \"" + std::string(key) + "\"");
        }
        steps.push_back(std::move(step));
      }
    }
    // Also reached without "steps": a "gateway" object then sets an empty script.
    backend.set_script(std::move(steps));
  }
  if (auto* on = root->if_contains("on")) {
    auto rules = parse_reply_rules(*on);
    if (!rules) return std::unexpected(rules.error());
    backend.set_reply_rules(std::move(*rules));
  }
  if (auto* st = root->if_contains("state")) {
    if (!st->is_object()) return std::unexpected("\"state\" must be an object");
    // The script as written, before its times are resolved: a state kept from it is still its own.
    uint64_t fnv = 14'695'981'039'346'656'037ull;
    // FNV-1a over the bytes; unsigned char keeps those from 0x80 up from being sign-extended
    // before the xor.
    for (unsigned char c : written) fnv = (fnv ^ c) * 1'099'511'628'211ull;
    // Sixteen hex digits, zero-padded to a constant length, and the terminator.
    char origin[17];
    std::snprintf(origin, sizeof origin, "%016llx", static_cast<unsigned long long>(fnv));
    backend.set_rule_state(st->get_object(), origin);
  }
  if (auto* h = root->if_contains("http")) {
    if (!h->is_array()) return std::unexpected("\"http\" must be an array");
    for (auto& item : h->get_array()) {
      auto* o = item.if_object();
      if (!o) return std::unexpected("each route is an object");
      auto* m = o->if_contains("method");
      auto* p = o->if_contains("path");
      if (!m || !m->is_string() || !p || !p->is_string()) return std::unexpected("a route needs \"method\" and \"path\"");
      std::vector<HttpReply> replies;
      if (auto* rs = o->if_contains("replies")) {
        if (!rs->is_array()) return std::unexpected("\"replies\" must be an array");
        for (auto& r : rs->get_array()) {
          if (!r.is_object()) return std::unexpected("each reply is an object");
          auto reply = reply_of(r.get_object());
          if (!reply) return std::unexpected(reply.error());
          replies.push_back(std::move(*reply));
        }
      } else {
        // Without "replies" the route object is itself the single reply, so "status" or "body" may
        // stand beside "method" and "path".
        auto reply = reply_of(*o);
        if (!reply) return std::unexpected(reply.error());
        replies.push_back(std::move(*reply));
      }
      // Reached once all replies of the route have been read, so a bad one keeps its whole route
      // out.
      backend.route(std::string(m->get_string()), std::string(p->get_string()), std::move(replies));
    }
  }
  return {};
}

}  // namespace zuna::fake
