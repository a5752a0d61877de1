/*
 * Reads SDP text into a SessionDescription and writes one back as CRLF lines in a fixed order.
 * SessionDescription::parse goes through the lines once, with `cur` at the media section being
 * filled. Before the first m= line, attributes go to the session or to a scratch section, whose
 * ICE credentials, fingerprint and setup are then copied into each new media section.
 * media_attribute reads a media section's a= lines and keeps those it does not model verbatim for
 * the writer. Malformed lines mostly end the parse with an error that quotes the peer's text
 * through quote_peer_text, while an unreadable candidate is skipped.
 */
#include "zuna-media/src/rtc/sdp.hpp"
#include "zuna-media/src/rtc/quote.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cctype>

#include <fmt/format.h>

namespace zuna::rtc {
namespace {

// Returns at least one element, even for empty input, so callers may take [0] unchecked. Empty
// fields are kept: "96/" gives "96" and "". The views point into `s`.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// Separated by any whitespace, as trim() takes it: a word split at spaces alone could keep a
// stray CR or tab that trim() later drops once the word ends a line, and writing and reading
// back would not agree.
std::vector<std::string_view> words(std::string_view s) {
  // Unlike split(), this yields no empty words and may return an empty list, so callers check the
  // size before indexing.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole text must be one number that fits T: "12x", "+5", " 5" and, for uint8_t, "300" all
// give nothing.
template <typename T>
std::optional<T> number(std::string_view s) {
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

bool iequals(std::string_view a, std::string_view b) {
  // The size test has to come first: std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "name:value" or "name".
std::pair<std::string_view, std::string_view> attribute(std::string_view a) {
  // Cuts at the first colon, so a value with colons of its own, such as a fingerprint, stays
  // whole. "name" and "name:" give the same result.
  size_t colon = a.find(':');
  if (colon == std::string_view::npos) return {a, {}};
  return {a.substr(0, colon), a.substr(colon + 1)};
}

// The media line's codecs by payload type, so each codec line finds its codec at once.
using CodecIndex = std::array<int16_t, 256>;

// Finds or creates the codec, so rtpmap, fmtp and rtcp-fb lines for one payload type meet in one
// entry whatever their order. The reference is good until the next codec is added, because
// `codecs` may then reallocate.
Codec& codec_for(MediaSection& m, CodecIndex& at, uint8_t pt) {
  if (at[pt] < 0) {
    // -1 marks a payload type not seen yet. At most 256 entries can exist, one per uint8_t value,
    // so the index fits int16_t.
    at[pt] = int16_t(m.codecs.size());
    Codec c;
    c.payload_type = pt;
    m.codecs.push_back(c);
  }
  return m.codecs[size_t(at[pt])];
}

// One attribute of a media line, or of the session level (`at` then indexes no codec: the
// session level takes no codec lines).
std::expected<void, std::string> media_attribute(MediaSection& m, CodecIndex& at, std::string_view line) {
  auto [name, value] = attribute(line);
  auto fail = [&](std::string_view what) {
    return std::unexpected(fmt::format("bad a={} line: {}", what, quote_peer_text(line)));
  };
  // Copied onto every media line when given at the session level.
  if ((name == "ice-ufrag" || name == "ice-pwd" || name == "fingerprint") && value.size() > kMaxSdpValue)
    return fail(name);
  if (name == "mid") {
    m.mid = std::string(value);
  } else if (auto d = parse_direction(name); d && value.empty()) {
    // A direction counts only without a value; "sendonly:x" runs on down the chain and ends up in
    // `other`.
    m.direction = *d;
  } else if (name == "ice-ufrag") {
    m.ice_ufrag = std::string(value);
  } else if (name == "ice-pwd") {
    m.ice_pwd = std::string(value);
  } else if (name == "ice-options") {
    for (auto w : words(value)) m.ice_options.emplace_back(w);
  } else if (name == "fingerprint") {
    auto w = words(value);
    if (w.size() != 2) return fail("fingerprint");
    std::string v(w[1]);
    // The digest goes to upper case and the algorithm to lower case, so later comparisons need not
    // care about the peer's spelling, and rank() can match its literals exactly.
    for (char& c : v) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string alg(w[0]);
    for (char& c : alg) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Several digests may be offered: SHA-256, which every peer has, wins, then the stronger
    // SHA-2 digests, then anything else (which the connection refuses).
    auto rank = [](std::string_view a) {
      return a == "sha-256" ? 4 : a == "sha-384" ? 3 : a == "sha-512" ? 2 : a == "sha-1" ? 0 : 1;
    };
    // A digest is replaced only by one of strictly higher rank: sha-1 followed by sha-256 ends as
    // sha-256, while a sha-384 after that changes nothing.
    if (!m.fingerprint || rank(alg) > rank(m.fingerprint->algorithm)) m.fingerprint = Fingerprint{alg, v};
  } else if (name == "setup") {
    if (value == "actpass") m.setup = Setup::actpass;
    else if (value == "active") m.setup = Setup::active;
    else if (value == "passive") m.setup = Setup::passive;
    else return fail("setup");
  } else if (name == "rtcp-mux") {
    m.rtcp_mux = true;
  } else if (name == "rtcp-rsize") {
    m.rtcp_rsize = true;
  } else if (name == "bundle-only") {
    m.bundle_only = true;
  } else if (name == "msid") {
    m.msid = std::string(value);
  } else if (name == "rtpmap") {
    auto w = words(value);
    if (w.size() != 2) return fail("rtpmap");
    auto pt = number<uint8_t>(w[0]);
    // "111 opus/48000/2" gives payload type 111 and the parts opus, 48000 and 2. Without a third
    // part the channel count keeps its default.
    auto parts = split(w[1], '/');
    if (!pt || parts.size() < 2) return fail("rtpmap");
    auto rate = number<uint32_t>(parts[1]);
    if (!rate) return fail("rtpmap");
    Codec& c = codec_for(m, at, *pt);
    c.name = std::string(parts[0]);
    c.clock_rate = *rate;
    if (parts.size() > 2) {
      auto ch = number<uint8_t>(parts[2]);
      if (!ch) return fail("rtpmap");
      c.channels = *ch;
    }
  } else if (name == "fmtp") {
    // Split at the first space, not by words(), because the parameters may contain spaces: "111
    // minptime=10; useinbandfec=1" keeps everything after "111 " as one string.
    size_t sp = value.find(' ');
    if (sp == std::string_view::npos) return fail("fmtp");
    auto pt = number<uint8_t>(value.substr(0, sp));
    if (!pt) return fail("fmtp");
    codec_for(m, at, *pt).fmtp = std::string(trim(value.substr(sp + 1)));
  } else if (name == "rtcp-fb") {
    size_t sp = value.find(' ');
    if (sp == std::string_view::npos) return fail("rtcp-fb");
    auto pts = value.substr(0, sp);
    std::string fb(trim(value.substr(sp + 1)));
    if (pts == "*") {
      // Kept apart from the codecs, since codecs named on later lines are covered too;
      // MediaSection::feedback joins the two lists.
      m.rtcp_fb_all.push_back(std::move(fb));
    } else {
      auto pt = number<uint8_t>(pts);
      if (!pt) return fail("rtcp-fb");
      codec_for(m, at, *pt).rtcp_fb.push_back(std::move(fb));
    }
  } else if (name == "extmap") {
    auto w = words(value);
    if (w.size() < 2) return fail("extmap");
    // The id may carry a direction, as in "3/sendonly". An unknown direction is dropped without
    // failing the line.
    auto idp = split(w[0], '/');
    auto id = number<uint8_t>(idp[0]);
    // Id 0 is padding inside an RTP extension block, and parse_rtp skips it, so no element could
    // ever be found under it.
    if (!id || *id == 0) return fail("extmap");
    Extmap e{*id, std::string(w[1]), std::nullopt};
    if (idp.size() > 1) e.direction = parse_direction(idp[1]);
    m.extmaps.push_back(e);
  } else if (name == "rid") {
    auto w = words(value);
    if (w.size() < 2 || (w[1] != "send" && w[1] != "recv")) return fail("rid");
    Rid r{std::string(w[0]), w[1] == "send", ""};
    if (w.size() > 2) r.params = std::string(w[2]);
    m.rids.push_back(r);
  } else if (name == "simulcast") {
    auto w = words(value);
    Simulcast s;
    // Words come in pairs of direction and list, and the even count makes w[i + 1] below valid.
    // "send 1;2,3 recv 4" gives send {1, 2, 3} and recv {4}: streams and their alternatives go
    // into one flat list.
    if (w.size() % 2) return fail("simulcast");
    for (size_t i = 0; i < w.size(); i += 2) {
      std::vector<std::string>* list = w[i] == "send" ? &s.send : w[i] == "recv" ? &s.recv : nullptr;
      if (!list) return fail("simulcast");
      for (auto alt : split(w[i + 1], ';'))
        for (auto id : split(alt, ',')) list->emplace_back(id);
    }
    m.simulcast = s;
  } else if (name == "ssrc") {
    size_t sp = value.find(' ');
    // Without a space `sp` is npos, and substr then takes the whole value as the SSRC.
    auto ssrc = number<uint32_t>(value.substr(0, sp));
    if (!ssrc) return fail("ssrc");
    SsrcLine l{*ssrc, "", ""};
    if (sp != std::string_view::npos) {
      auto [an, av] = attribute(value.substr(sp + 1));
      l.attribute = std::string(an);
      l.value = std::string(av);
    }
    // One entry per line, so an SSRC with a cname and an msid line appears twice.
    // SessionDescription::parse reads back() right after this call and relies on every accepted
    // ssrc line adding an entry.
    m.ssrcs.push_back(l);
  } else if (name == "ssrc-group") {
    auto w = words(value);
    if (w.empty()) return fail("ssrc-group");
    SsrcGroup g{std::string(w[0]), {}};
    for (size_t i = 1; i < w.size(); ++i) {
      auto s = number<uint32_t>(w[i]);
      if (!s) return fail("ssrc-group");
      g.ssrcs.push_back(*s);
    }
    m.ssrc_groups.push_back(g);
  } else if (name == "candidate") {
    // Gets the whole line, not `value`, because Candidate::parse expects the "candidate:" prefix.
    auto c = Candidate::parse(line);
    // Candidates we cannot use (mDNS names, TCP) are skipped rather than failing the whole
    // description: the other candidates may still connect.
    if (c) m.candidates.push_back(*c);
  } else if (name == "end-of-candidates") {
    m.end_of_candidates = true;
  } else if (name == "sctp-port") {
    auto p = number<uint16_t>(value);
    if (!p) return fail("sctp-port");
    m.sctp_port = *p;
  } else if (name == "max-message-size") {
    auto p = number<uint32_t>(value);
    if (!p) return fail("max-message-size");
    m.max_message_size = *p;
  } else if (name == "rtcp") {
    // Always 9 IN IP4 0.0.0.0 with rtcp-mux; rewritten by the writer.
  } else {
    // Stored with its name but without "a=", which the writer puts back.
    m.other.emplace_back(line);
  }
  return {};
}

}  // namespace

std::string_view to_string(Direction d) {
  switch (d) {
    case Direction::sendrecv: return "sendrecv";
    case Direction::sendonly: return "sendonly";
    case Direction::recvonly: return "recvonly";
    case Direction::inactive: return "inactive";
  }
  // Reached only by a value outside the enumeration.
  return "inactive";
}

std::optional<Direction> parse_direction(std::string_view s) {
  if (s == "sendrecv") return Direction::sendrecv;
  if (s == "sendonly") return Direction::sendonly;
  if (s == "recvonly") return Direction::recvonly;
  if (s == "inactive") return Direction::inactive;
  return std::nullopt;
}

// Turns one side's direction into the other side's view. sendrecv and inactive are their own
// opposites, so applying it twice gives back the original.
Direction reverse(Direction d) {
  if (d == Direction::sendonly) return Direction::recvonly;
  if (d == Direction::recvonly) return Direction::sendonly;
  return d;
}

bool sends(Direction d) { return d == Direction::sendrecv || d == Direction::sendonly; }
bool receives(Direction d) { return d == Direction::sendrecv || d == Direction::recvonly; }

std::string_view to_string(CandidateType t) {
  switch (t) {
    case CandidateType::host: return "host";
    case CandidateType::srflx: return "srflx";
    case CandidateType::prflx: return "prflx";
    case CandidateType::relay: return "relay";
  }
  return "host";
}

std::expected<Candidate, std::string> Candidate::parse(std::string_view text) {
  text = trim(text);
  // Takes both the SDP line form and the bare "candidate:" form. A missing prefix is an error.
  if (text.starts_with("a=")) text.remove_prefix(2);
  if (!text.starts_with("candidate:")) return std::unexpected("not a candidate: " + quote_peer_text(text));
  auto w = words(text.substr(10));
  auto fail = [&](std::string_view why) {
    return std::unexpected(fmt::format("bad candidate ({}): {}", why, quote_peer_text(text)));
  };
  // The eight required words are foundation, component, transport, priority, address, port, "typ"
  // and the type; optional name and value pairs start at index 8.
  if (w.size() < 8 || w[6] != "typ") return fail("fields");
  Candidate c;
  c.foundation = std::string(w[0]);
  auto comp = number<uint16_t>(w[1]);
  auto prio = number<uint32_t>(w[3]);
  auto port = number<uint16_t>(w[5]);
  if (!comp || !prio || !port) return fail("numbers");
  c.component = *comp;
  c.priority = *prio;
  c.transport = std::string(w[2]);
  // The transport word is lower-cased for comparison but not checked, so code that handles a
  // single transport has to look at it.
  for (char& ch : c.transport) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  auto addr = SocketAddr::parse_ip(w[4], *port);
  if (!addr) return fail("address");
  c.address = *addr;
  if (w[7] == "host") c.type = CandidateType::host;
  else if (w[7] == "srflx") c.type = CandidateType::srflx;
  else if (w[7] == "prflx") c.type = CandidateType::prflx;
  else if (w[7] == "relay") c.type = CandidateType::relay;
  else return fail("type");
  std::optional<std::string_view> raddr;
  std::optional<uint16_t> rport;
  // Stepping in pairs ignores an odd last word. Pairs other than raddr and rport are kept in
  // order, so that to_sdp can write them again.
  for (size_t i = 8; i + 1 < w.size(); i += 2) {
    if (w[i] == "raddr") raddr = w[i + 1];
    else if (w[i] == "rport") rport = number<uint16_t>(w[i + 1]);
    else c.extensions.emplace_back(std::string(w[i]), std::string(w[i + 1]));
  }
  // The related address needs both halves. If either is missing, or rport is not a valid port
  // number, the candidate is still accepted without it.
  if (raddr && rport) c.related = SocketAddr::parse_ip(*raddr, *rport);
  return c;
}

// Writes the fields in the order Candidate::parse reads them, without "a=", which
// SessionDescription::to_string adds.
std::string Candidate::to_sdp() const {
  std::string s = fmt::format("candidate:{} {} {} {} {} {} typ {}", foundation, component, transport,
                              priority, address.ip_string(), address.port, rtc::to_string(type));
  if (related) s += fmt::format(" raddr {} rport {}", related->ip_string(), related->port);
  for (const auto& [k, v] : extensions) s += fmt::format(" {} {}", k, v);
  return s;
}

// Looks up one key in the semicolon-separated fmtp, ignoring the key's case: for "minptime=10;
// useinbandfec=1", "UseInbandFec" gives "1". The first match wins. Entries without '=' are passed
// over, and a key with an empty value gives an empty string, not nothing.
std::optional<std::string> Codec::param(std::string_view key) const {
  for (auto kv : split(fmtp, ';')) {
    kv = trim(kv);
    size_t eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    if (iequals(trim(kv.substr(0, eq)), key)) return std::string(trim(kv.substr(eq + 1)));
  }
  return std::nullopt;
}

bool Codec::is(std::string_view codec_name) const { return iequals(name, codec_name); }

// The pointer goes into `codecs` and is void once that vector changes. Null also covers a format
// listed on the m= line that no codec line described.
const Codec* MediaSection::codec(uint8_t pt) const {
  for (const auto& c : codecs)
    if (c.payload_type == pt) return &c;
  return nullptr;
}

// The codec's own feedback comes first, then the "*" entries. Nothing is deduplicated, so a value
// given both ways appears twice.
std::vector<std::string> MediaSection::feedback(const Codec& c) const {
  std::vector<std::string> all = c.rtcp_fb;
  all.insert(all.end(), rtcp_fb_all.begin(), rtcp_fb_all.end());
  return all;
}

// Compares the URI exactly and looks at this section alone; extmaps given at the session level are
// in SessionDescription::session_extmaps.
std::optional<uint8_t> MediaSection::extmap_id(std::string_view uri) const {
  for (const auto& e : extmaps)
    if (e.uri == uri) return e.id;
  return std::nullopt;
}

// Follows `formats`, the m= line's order of preference. With formats 96 97 98 mapped to VP8, rtx
// and VP9, "vp9" gives 98. Formats that are not numbers or have no codec entry are passed over.
std::optional<uint8_t> MediaSection::first_payload_type(std::string_view codec_name) const {
  for (const auto& f : formats) {
    auto pt = number<uint8_t>(f);
    if (!pt) continue;
    if (const Codec* c = codec(*pt); c && c->is(codec_name)) return *pt;
  }
  return std::nullopt;
}

std::expected<SessionDescription, std::string> SessionDescription::parse(std::string_view text, const SdpLimits& limits) {
  // Checked before split() builds its list of all lines, so the bound also limits that allocation.
  if (text.size() > limits.description_bytes)
    return std::unexpected(
        fmt::format("a description of {} bytes is past the bound of {}", text.size(), limits.description_bytes));
  SessionDescription sd;
  MediaSection session_level;  // session attributes that apply to every media section
  CodecIndex codec_at;
  // The array starts uninitialised, and 0 would be a valid index, so every slot must be set to -1
  // before the first lookup.
  codec_at.fill(-1);
  MediaSection* cur = nullptr;
  bool saw_version = false;
  // The current line's distinct SSRCs, kept only while they are bounded.
  std::vector<uint32_t> line_ssrcs;
  // Closes the current section by putting its codecs in m= line order: formats "97 96" with rtpmap
  // lines for 96 and then 97 end as 97, 96. Codecs whose payload type is not on the m= line are
  // dropped. Does nothing before the first section.
  auto finish_media = [&] {
    if (!cur) return;
    // Formats without rtpmap are static payload types; keep them listed in order. A payload type
    // listed twice is one codec: a copy would carry its feedback lines twice on writing.
    if (cur->kind != "application") {
      std::bitset<256> placed;
      std::vector<Codec> ordered;
      for (const auto& f : cur->formats)
        if (auto pt = number<uint8_t>(f); pt && codec_at[*pt] >= 0 && !placed[*pt]) {
          // The codec is moved out below, so a second visit to the same payload type would read an
          // emptied entry.
          placed[*pt] = true;
          ordered.push_back(std::move(cur->codecs[size_t(codec_at[*pt])]));
        }
      cur->codecs = std::move(ordered);
    }
    // Indexes belong to one section; left in place, payload type 96 of the next section would
    // point into a codec list that does not hold it.
    codec_at.fill(-1);
  };
  for (auto raw : split(text, '\n')) {
    std::string_view line = raw;
    // Accepts both CRLF and bare LF line ends; blank lines are ignored.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != '=')
      return std::unexpected("bad SDP line: " + quote_peer_text(line));
    char type = line[0];
    std::string_view value = line.substr(2);
    if (type == 'v') {
      if (value != "0") return std::unexpected("unsupported SDP version " + quote_peer_text(value));
      saw_version = true;
    } else if (!saw_version) {
      return std::unexpected("SDP must start with v=0");
    } else if (type == 'o') {
      auto w = words(value);
      if (w.size() != 6) return std::unexpected("bad o= line: " + quote_peer_text(line));
      sd.origin_username = std::string(w[0]);
      // An id or version that is not a 64-bit number becomes 0 and does not fail the description.
      sd.session_id = number<uint64_t>(w[1]).value_or(0);
      sd.session_version = number<uint64_t>(w[2]).value_or(0);
      sd.origin_address = fmt::format("{} {} {}", w[3], w[4], w[5]);
    } else if (type == 's') {
      sd.session_name = std::string(value);
    } else if (type == 'm') {
      // Must run before emplace_back below: `cur` points into sd.media, and growing that vector
      // may move the sections.
      finish_media();
      // Tested before the section is added: with a limit of 2, the third m= line fails.
      if (sd.media.size() >= limits.media_lines)
        return std::unexpected(fmt::format("more than {} media lines", limits.media_lines));
      line_ssrcs.clear();
      auto w = words(value);
      if (w.size() < 3) return std::unexpected("bad m= line: " + quote_peer_text(line));
      // The port may carry a count, as in "5000/2"; only the part before the slash is used.
      auto port = number<uint16_t>(split(w[1], '/')[0]);
      if (!port) return std::unexpected("bad m= port: " + quote_peer_text(line));
      sd.media.emplace_back();
      cur = &sd.media.back();
      cur->kind = std::string(w[0]);
      cur->port = *port;
      cur->protocol = std::string(w[2]);
      // Formats stay text because an application section lists names rather than payload types.
      for (size_t i = 3; i < w.size(); ++i) cur->formats.emplace_back(w[i]);
      // Single short values (kMaxSdpValue); the lists stay on the session level.
      cur->ice_ufrag = session_level.ice_ufrag;
      cur->ice_pwd = session_level.ice_pwd;
      cur->fingerprint = session_level.fingerprint;
      cur->setup = session_level.setup;
    } else if (type == 'c') {
      if (cur) cur->connection = std::string(value);
    } else if (type == 'a') {
      if (cur) {
        if (auto r = media_attribute(*cur, codec_at, value); !r) return std::unexpected(r.error());
        // SIZE_MAX means no bound and skips the search. Otherwise distinct SSRCs are counted, not
        // lines: cname and msid lines for SSRC 1 and a cname line for SSRC 2 make two. The linear
        // search stays bounded because the list cannot outgrow the limit.
        if (limits.ssrcs_per_line != SIZE_MAX && value.starts_with("ssrc:")) {
          const uint32_t ssrc = cur->ssrcs.back().ssrc;
          if (std::ranges::find(line_ssrcs, ssrc) == line_ssrcs.end()) {
            if (line_ssrcs.size() >= limits.ssrcs_per_line)
              return std::unexpected(fmt::format("more than {} SSRCs on media line {}", limits.ssrcs_per_line, sd.media.size() - 1));
            line_ssrcs.push_back(ssrc);
          }
        }
        // Everything below this point handles session-level attributes.
        continue;
      }
      auto [name, av] = attribute(value);
      if (name == "group") {
        auto w = words(av);
        // "BUNDLE 0 1" becomes the group {"0", "1"} in the order given. Groups with other
        // semantics are kept as text.
        if (!w.empty() && w[0] == "BUNDLE") {
          std::vector<std::string> g;
          for (size_t i = 1; i < w.size(); ++i) g.emplace_back(w[i]);
          sd.bundle_groups.push_back(std::move(g));
        } else {
          sd.other.emplace_back(value);
        }
      } else if (name == "ice-lite") {
        sd.ice_lite = true;
      } else if (name == "extmap-allow-mixed") {
        sd.extmap_allow_mixed = true;
      } else if (name == "msid-semantic") {
        sd.msid_semantic = std::string(trim(av));
      } else if (name == "ice-ufrag" || name == "ice-pwd" || name == "ice-options" ||
                 name == "fingerprint" || name == "setup" || name == "extmap") {
        // None of the names let through here touches codecs, so `codec_at` is still all -1 when
        // the first media section starts.
        if (auto r = media_attribute(session_level, codec_at, value); !r)
          return std::unexpected(r.error());
      } else {
        sd.other.emplace_back(value);
      }
    }
  }
  // The last section has no following m= line to close it.
  finish_media();
  // Any non-blank line before v= has already failed, so this is reached only when the text held no
  // lines at all or just blank ones.
  if (!saw_version) return std::unexpected("empty SDP");
  sd.session_ice_options = std::move(session_level.ice_options);
  sd.session_extmaps = std::move(session_level.extmaps);
  return sd;
}

// Lines come out in this function's own order, not the order they were read in. parse keeps no t=
// line, so "0 0" is written whatever the peer sent.
std::string SessionDescription::to_string() const {
  std::string s;
  auto line = [&](std::string_view l) {
    s.append(l);
    s.append("\r\n");
  };
  auto ice_options_line = [&](const std::vector<std::string>& words) {
    if (words.empty()) return;
    std::string l = "a=ice-options:";
    for (size_t i = 0; i < words.size(); ++i) l += (i ? " " : "") + words[i];
    line(l);
  };
  auto extmap_line = [&](const Extmap& e) {
    std::string id = std::to_string(e.id);
    if (e.direction) id += "/" + std::string(rtc::to_string(*e.direction));
    line(fmt::format("a=extmap:{} {}", id, e.uri));
  };
  line("v=0");
  line(fmt::format("o={} {} {} {}", origin_username, session_id, session_version, origin_address));
  line("s=" + session_name);
  line("t=0 0");
  for (const auto& g : bundle_groups) {
    std::string l = "a=group:BUNDLE";
    for (const auto& mid : g) l += " " + mid;
    line(l);
  }
  if (ice_lite) line("a=ice-lite");
  if (extmap_allow_mixed) line("a=extmap-allow-mixed");
  // The space after the colon is put back here because parse trims it from the stored value.
  if (msid_semantic) line("a=msid-semantic: " + *msid_semantic);
  ice_options_line(session_ice_options);
  for (const auto& e : session_extmaps) extmap_line(e);
  for (const auto& o : other) line("a=" + o);
  for (const auto& m : media) {
    std::string ml = fmt::format("m={} {} {}", m.kind, m.port, m.protocol);
    for (const auto& f : m.formats) ml += " " + f;
    line(ml);
    line("c=" + m.connection);
    // An application section carries no RTP, so its rtcp and direction lines are left out.
    bool rtp = m.kind != "application";
    if (rtp) line("a=rtcp:9 IN IP4 0.0.0.0");
    if (!m.ice_ufrag.empty()) line("a=ice-ufrag:" + m.ice_ufrag);
    if (!m.ice_pwd.empty()) line("a=ice-pwd:" + m.ice_pwd);
    ice_options_line(m.ice_options);
    if (m.fingerprint) line("a=fingerprint:" + m.fingerprint->algorithm + " " + m.fingerprint->value);
    if (m.setup)
      line(std::string("a=setup:") + (*m.setup == Setup::actpass  ? "actpass"
                                      : *m.setup == Setup::active ? "active"
                                                                  : "passive"));
    if (!m.mid.empty()) line("a=mid:" + m.mid);
    for (const auto& e : m.extmaps) extmap_line(e);
    if (rtp) line("a=" + std::string(rtc::to_string(m.direction)));
    if (m.msid) line("a=msid:" + *m.msid);
    if (m.rtcp_mux) line("a=rtcp-mux");
    if (m.rtcp_rsize) line("a=rtcp-rsize");
    if (m.bundle_only) line("a=bundle-only");
    for (const auto& c : m.codecs) {
      std::string map = fmt::format("a=rtpmap:{} {}/{}", c.payload_type, c.name, c.clock_rate);
      // A single channel is left implicit: two channels give "opus/48000/2", one gives
      // "PCMU/8000".
      if (c.channels > 1) map += "/" + std::to_string(c.channels);
      line(map);
      for (const auto& fb : c.rtcp_fb) line(fmt::format("a=rtcp-fb:{} {}", c.payload_type, fb));
      if (!c.fmtp.empty()) line(fmt::format("a=fmtp:{} {}", c.payload_type, c.fmtp));
    }
    for (const auto& fb : m.rtcp_fb_all) line("a=rtcp-fb:* " + fb);
    for (const auto& r : m.rids) {
      std::string l = fmt::format("a=rid:{} {}", r.id, r.send ? "send" : "recv");
      if (!r.params.empty()) l += " " + r.params;
      line(l);
    }
    if (m.simulcast) {
      auto join = [](const std::vector<std::string>& v) {
        std::string j;
        for (size_t i = 0; i < v.size(); ++i) j += (i ? ";" : "") + v[i];
        return j;
      };
      // Send {1, 2} with recv {3} gives "a=simulcast:send 1;2 recv 3". The space before "recv" is
      // added only when a send list precedes it.
      std::string l = "a=simulcast:";
      if (!m.simulcast->send.empty()) l += "send " + join(m.simulcast->send);
      if (!m.simulcast->recv.empty())
        l += std::string(m.simulcast->send.empty() ? "" : " ") + "recv " + join(m.simulcast->recv);
      line(l);
    }
    for (const auto& g : m.ssrc_groups) {
      std::string l = "a=ssrc-group:" + g.semantics;
      for (uint32_t x : g.ssrcs) l += " " + std::to_string(x);
      line(l);
    }
    for (const auto& x : m.ssrcs) {
      // The three forms mirror what media_attribute accepts: a bare SSRC, an attribute without a
      // value, and "attribute:value".
      if (x.attribute.empty()) line(fmt::format("a=ssrc:{}", x.ssrc));
      else if (x.value.empty()) line(fmt::format("a=ssrc:{} {}", x.ssrc, x.attribute));
      else line(fmt::format("a=ssrc:{} {}:{}", x.ssrc, x.attribute, x.value));
    }
    if (m.sctp_port) line(fmt::format("a=sctp-port:{}", *m.sctp_port));
    if (m.max_message_size) line(fmt::format("a=max-message-size:{}", *m.max_message_size));
    for (const auto& o : m.other) line("a=" + o);
    for (const auto& c : m.candidates) line("a=" + c.to_sdp());
    // Follows the candidates because it announces that no more will come.
    if (m.end_of_candidates) line("a=end-of-candidates");
  }
  return s;
}

// The first section with this mid wins. An empty `mid` matches a section that had no a=mid line.
const MediaSection* SessionDescription::find(std::string_view mid) const {
  for (const auto& m : media)
    if (m.mid == mid) return &m;
  return nullptr;
}

// The pointer goes into `media`; adding a section may invalidate it.
MediaSection* SessionDescription::find(std::string_view mid) {
  for (auto& m : media)
    if (m.mid == mid) return &m;
  return nullptr;
}

// Makes peer text fit for errors and logs: at most 80 bytes are quoted, followed by the full
// length if cut, and control characters become '?', so a line break cannot split a log entry.
std::string quote_peer_text(std::string_view line) {
  constexpr size_t kQuoted = 80;
  // The trimming below looks at the first byte left out. If a two-byte character sits at offsets
  // 79 and 80, byte 80 is a continuation byte, so one byte is dropped; byte 79 is a lead byte,
  // which ends the loop with 79 bytes shown.
  std::string_view shown = line.substr(0, kQuoted);
  // Cut before a UTF-8 sequence the bound would split.
  if (shown.size() < line.size())
    while (!shown.empty() && (static_cast<unsigned char>(line[shown.size()]) & 0xC0) == 0x80)
      shown.remove_suffix(1);
  std::string out(shown);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  // `shown` still views the original line, so this comparison tells whether anything was cut.
  if (shown.size() < line.size()) out += fmt::format("... ({} bytes)", line.size());
  return out;
}

}  // namespace zuna::rtc
