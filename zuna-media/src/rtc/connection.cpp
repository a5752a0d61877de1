/*
 * Runs one WebRTC connection with no socket or clock of its own: SDP text, datagrams and the
 * current time are passed in, and results wait in two queues, out_ and events_, until poll_output
 * takes them. accept_offer and accept_answer first validate the whole remote description, then
 * update the transceivers, then call apply_remote and start_transport. From there drive moves the
 * connection on: ICE picks a pair, DTLS runs over that pair, and its keys create the two SRTP
 * sessions that media needs. Timeouts and received datagrams both end in drive, so state changes
 * in one layer reach the next within the same call. failed_ and closed_ are final, and negotiation
 * is refused once either is set.
 */
#include "zuna-media/src/rtc/connection.hpp"
#include "zuna-media/src/rtc/quote.hpp"

#include "zuna-base/src/log.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
constexpr std::string_view kLog = "zuna_media::rtc";
// Bounds the memory held by DTLS datagrams that arrive before they can be handled; a ninth one is
// dropped while eight wait.
constexpr size_t kMaxEarlyDtls = 8;
// poll_output asks to be called again this soon while sctp_ exists, since SCTP contributes no
// deadline of its own there.
constexpr auto kSctpTick = 25ms;

// T must be trivially copyable, because its bytes are overwritten directly. Used here for integers
// only.
template <typename T>
T random_value() {
  T v{};
  RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
  return v;
}

std::string random_id(size_t n) {
  // The modulus 36 below is 26 letters plus 10 digits, which leaves out the array's terminating
  // zero.
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(kAlphabet[random_value<uint8_t>() % 36]);
  return s;
}

// An unknown kind gives nullopt, on which accept_offer refuses the whole offer. Code after that
// check dereferences the result without testing it again.
std::optional<MediaKind> parse_kind(std::string_view k) {
  if (k == "audio") return MediaKind::audio;
  if (k == "video") return MediaKind::video;
  if (k == "application") return MediaKind::application;
  return std::nullopt;
}

// Both sides must be seen from our end, so callers pass the remote direction through reverse
// first. With ours sendrecv and a remote recvonly, the reversed value is sendonly and the result
// is sendonly.
Direction intersect(Direction a, Direction b) {
  bool s = sends(a) && sends(b);
  bool r = receives(a) && receives(b);
  return s && r ? Direction::sendrecv : s ? Direction::sendonly : r ? Direction::recvonly : Direction::inactive;
}

// The test is not symmetric: the opus and H264 conditions look only at the remote entry. For H264
// the peer must state packetization-mode=1 and a six-digit profile starting with 42, so 42001f
// matches our 42e01f although the rest differs, while 640c1f does not.
bool same_codec(const Codec& ours, const Codec& theirs) {
  if (!ours.is(theirs.name) || ours.clock_rate != theirs.clock_rate) return false;
  if (ours.is("opus")) return theirs.channels == 2;
  if (ours.is("H264")) {
    auto mode = theirs.param("packetization-mode");
    auto profile = theirs.param("profile-level-id");
    return mode == "1" && profile && profile->size() == 6 && profile->substr(0, 2) == "42";
  }
  return true;
}

// In a simulcast list a leading ~ marks a layer as paused, so "~hi" and "hi" name the same layer.
// It has to go before rids are compared or stored.
std::string strip_paused(std::string_view rid) {
  return std::string(rid.starts_with('~') ? rid.substr(1) : rid);
}

bool listed(const std::vector<std::string>& list, std::string_view v) {
  return std::ranges::find(list, v) != list.end();
}

// A remote line's codecs that we have too, in its order, each with the feedback both sides
// list: the codec's own values, then the line's wildcard ones, each once. What is kept is
// bounded by our lists whatever the line repeats, and the wildcard values are cut to ours once
// for the line rather than once per codec.
std::vector<Codec> shared_codecs(const MediaSection& m, const std::vector<Codec>& ours) {
  std::vector<std::string> wildcard;
  for (const auto& f : m.rtcp_fb_all)
    if (!listed(wildcard, f) && std::ranges::any_of(ours, [&](const Codec& o) { return listed(o.rtcp_fb, f); }))
      wildcard.push_back(f);
  std::vector<Codec> out;
  for (const auto& c : m.codecs)
    for (const auto& o : ours)
      if (same_codec(o, c)) {
        // Copying the remote entry keeps the peer's payload type and parameters. If VP8 is 96 here
        // and 120 in the remote line, the result says 120.
        Codec n = c;
        n.rtcp_fb.clear();
        // The order of the two lists decides the order of the result: the codec's own feedback
        // values come before the wildcard ones.
        const std::vector<std::string>* lists[] = {&c.rtcp_fb, &wildcard};
        for (const auto* list : lists)
          for (const auto& f : *list)
            if (listed(o.rtcp_fb, f) && !listed(n.rtcp_fb, f)) n.rtcp_fb.push_back(f);
        out.push_back(std::move(n));
        // One remote codec yields at most one entry, even if several of ours would match it.
        break;
      }
  return out;
}

// Our extensions that `theirs` maps, added to `kept` once per URI: the first id given wins.
void keep_extmaps(std::vector<Extmap>& kept, const std::vector<Extmap>& theirs, const std::vector<Extmap>& ours) {
  // The id stored is the peer's, not ours: if we would use 4 for a URI and the peer maps it to 9,
  // 9 is kept. Entries already in `kept` block later ones with the same URI, so calling this twice
  // gives the first call priority.
  for (const auto& e : theirs)
    if (std::ranges::any_of(ours, [&](const Extmap& o) { return o.uri == e.uri; }) &&
        std::ranges::none_of(kept, [&](const Extmap& k) { return k.uri == e.uri; }))
      kept.push_back({e.id, e.uri, {}});
}

}  // namespace

std::string_view to_string(MediaKind k) {
  switch (k) {
    case MediaKind::audio: return "audio";
    case MediaKind::video: return "video";
    case MediaKind::application: return "application";
  }
  return "audio";
}

// Generating the certificate can fail, which a constructor could not report as a value, so it
// happens here first and the constructor receives a finished certificate.
std::expected<std::unique_ptr<Connection>, std::string> Connection::create(ConnectionConfig config) {
  auto cert = Certificate::generate();
  if (!cert) return std::unexpected(cert.error());
  return std::unique_ptr<Connection>(new Connection(std::move(config), *cert));
}

Connection::Connection(ConnectionConfig config, std::shared_ptr<Certificate> cert)
    : config_(std::move(config)),
      cert_(std::move(cert)),
      ice_(IceCredentials::random(), true, random_value<uint64_t>()) {
  // The shift leaves a value below 2^62, which also fits a signed 64-bit reader of the SDP session
  // id.
  session_id_ = random_value<uint64_t>() >> 2;
  cname_ = random_id(16);
  stream_id_ = random_id(12);
  // Setting the lowest bit rules out zero.
  receiver_ssrc_ = random_value<uint32_t>() | 1;
}

Connection::~Connection() = default;

Connection::Transceiver* Connection::find(std::string_view mid) {
  for (auto& t : transceivers_)
    if (t.config.mid == mid) return &t;
  return nullptr;
}

const Connection::Transceiver* Connection::find(std::string_view mid) const {
  for (const auto& t : transceivers_)
    if (t.config.mid == mid) return &t;
  return nullptr;
}

// The mid is written into SDP lines and is the key for later lookups, hence no whitespace and no
// duplicates. The line is only recorded here; codecs, extensions and send streams are filled in
// when an offer is created or accepted. A requested direction is ignored for application media.
std::expected<void, std::string> Connection::add_media(const MediaConfig& media) {
  if (media.mid.empty() || media.mid.find_first_of(" \t\r\n") != std::string::npos)
    return std::unexpected("a mid must be a non-empty token");
  if (find(media.mid)) return std::unexpected("mid " + media.mid + " already exists");
  Transceiver t;
  t.config = media;
  t.local = true;
  t.direction = media.kind == MediaKind::application ? Direction::sendrecv : media.direction;
  t.msid = random_id(12);
  transceivers_.push_back(std::move(t));
  return {};
}

// The payload types apply to our own offers. Once a line is negotiated, shared_codecs replaces
// them with the peer's numbers. A kind that is switched off in the config, or application, gives
// an empty list.
std::vector<Codec> Connection::local_codecs(MediaKind kind, bool stereo) const {
  std::vector<Codec> out;
  if (kind == MediaKind::audio && config_.opus) {
    Codec opus;
    opus.payload_type = 111;
    opus.name = "opus";
    opus.clock_rate = 48000;
    opus.channels = 2;
    opus.fmtp = stereo ? "minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1" : "minptime=10;useinbandfec=1";
    opus.rtcp_fb = {"transport-cc"};
    out.push_back(opus);
  }
  if (kind == MediaKind::video) {
    // No plain nack: nothing is retransmitted, lost video is recovered with PLI.
    const std::vector<std::string> fb = {"transport-cc", "ccm fir", "nack pli"};
    auto video = [&](uint8_t pt, const char* name, const char* fmtp) {
      Codec c;
      c.payload_type = pt;
      c.name = name;
      c.clock_rate = 90000;
      c.fmtp = fmtp;
      c.rtcp_fb = fb;
      out.push_back(c);
    };
    if (config_.vp8) video(96, "VP8", "");
    if (config_.h264)
      video(102, "H264", "level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f");
    if (config_.av1) video(45, "AV1", "");
  }
  return out;
}

// The ids for transport-cc (3) and mid (4) are the same for audio and video on purpose: the lines
// share one transport, and apply_remote keeps a single id per URI for the whole connection.
std::vector<Extmap> Connection::local_extmaps(MediaKind kind) const {
  if (kind == MediaKind::audio)
    return {{1, std::string(ext::audio_level), {}}, {3, std::string(ext::transport_cc), {}},
            {4, std::string(ext::mid), {}}};
  if (kind == MediaKind::video)
    return {{3, std::string(ext::transport_cc), {}}, {4, std::string(ext::mid), {}},
            {10, std::string(ext::rid), {}}, {11, std::string(ext::repaired_rid), {}}};
  return {};
}

// Filters the session-level extensions once per description and per kind, so that line_extmaps can
// start from a short list for each line. The result is indexed by the numeric value of MediaKind.
Connection::ExtmapsByKind Connection::session_extmaps_kept(const SessionDescription& sd) const {
  ExtmapsByKind kept;
  for (MediaKind k : {MediaKind::audio, MediaKind::video})
    keep_extmaps(kept[size_t(k)], sd.session_extmaps, local_extmaps(k));
  return kept;
}

std::vector<Extmap> Connection::line_extmaps(const ExtmapsByKind& session, const MediaSection& m, MediaKind kind) const {
  // Session-level entries go in first, so when a URI is mapped at both levels the session's id
  // wins.
  std::vector<Extmap> kept = session[size_t(kind)];
  keep_extmaps(kept, m.extmaps, local_extmaps(kind));
  return kept;
}

// Creates streams only when the line has none, so calling it on renegotiation keeps the SSRCs and
// counters already in use. It makes one stream per configured rid, or a single one without a rid.
// Rids are read from t.config.send_rids, which is why callers that need another set swap that
// field for the duration of the call.
void Connection::ensure_send_streams(Transceiver& t) {
  if (t.config.kind == MediaKind::application || !sends(t.direction)) return;
  auto add = [&](std::optional<std::string> rid) {
    SendStream s;
    s.rid = std::move(rid);
    // Zero is excluded, and so are SSRCs already indexed for sending or seen in received streams,
    // since SSRCs are used as lookup keys.
    do s.ssrc = random_value<uint32_t>();
    while (s.ssrc == 0 || send_index_.contains(s.ssrc) || recv_.contains(s.ssrc));
    // Starting at 32767 or lower leaves at least 32768 packets before the 16-bit number first
    // wraps. SRTP receivers infer the rollover count, and an early wrap combined with loss could
    // make them guess it wrong.
    s.sequence = random_value<uint16_t>() & 0x7fff;
    s.timestamp_offset = random_value<uint32_t>();
    // Limited to 15 bits, the size of the long picture id form in VP8.
    s.picture_id = random_value<uint16_t>() & 0x7fff;
    t.send.push_back(s);
  };
  if (t.send.empty()) {
    if (t.config.send_rids.empty()) add(std::nullopt);
    for (const auto& r : t.config.send_rids) add(r);
  }
}

// Builds the m-line for both offers and answers. Codecs, extensions and direction must already be
// settled in `t`, as they are only copied here; `offer` merely decides which rid lists are used.
MediaSection Connection::section_for(const Transceiver& t, bool offer, Setup setup) const {
  MediaSection m;
  m.kind = std::string(to_string(t.config.kind));
  m.mid = t.config.mid;
  m.ice_ufrag = ice_.local_credentials().ufrag;
  m.ice_pwd = ice_.local_credentials().pwd;
  m.ice_options = {"trickle"};
  m.fingerprint = cert_->fingerprint();
  m.setup = setup;
  // Port 0 is how SDP marks a line as rejected or stopped.
  if (t.stopped) m.port = 0;
  if (t.config.kind == MediaKind::application) {
    m.protocol = "UDP/DTLS/SCTP";
    m.formats = {"webrtc-datachannel"};
    m.sctp_port = kSctpPort;
    m.max_message_size = kMaxMessageSize;
    return m;
  }
  m.rtcp_mux = true;
  m.rtcp_rsize = true;
  m.direction = t.direction;
  m.codecs = t.codecs;
  for (const auto& c : m.codecs) m.formats.push_back(std::to_string(c.payload_type));
  if (m.formats.empty()) m.formats = {"0"};  // an m-line needs a format even when rejected
  m.extmaps = t.extmaps;
  if (sends(t.direction)) m.msid = stream_id_ + " " + t.msid;
  // The first offer of a line lists the layers we would like; after negotiation only the agreed
  // ones may be repeated. With q, h, f configured and q, f agreed, a later offer lists q and f.
  const auto& send_rids = offer && !t.negotiated ? t.config.send_rids : t.send_rids;
  if (!send_rids.empty() && sends(t.direction)) {
    Simulcast sc;
    for (const auto& r : send_rids) {
      m.rids.push_back({r, true, ""});
      sc.send.push_back(r);
    }
    m.simulcast = sc;
  } else if (sends(t.direction) && !t.send.empty()) {
    // Only a line without layers announces its SSRC; simulcast layers are identified by rid
    // instead. Dereferencing m.msid is valid because it was set above under the same sends
    // condition.
    m.ssrcs.push_back({t.send[0].ssrc, "cname", cname_});
    m.ssrcs.push_back({t.send[0].ssrc, "msid", *m.msid});
  }
  const auto& receive_rids = offer && !t.negotiated ? t.config.receive_rids : t.receive_rids;
  if (!receive_rids.empty() && receives(t.direction)) {
    // Starts from the simulcast value set for sending, if there is one, so that a line with layers
    // both ways keeps its send list.
    Simulcast sc = m.simulcast.value_or(Simulcast{});
    for (const auto& r : receive_rids) {
      m.rids.push_back({r, false, ""});
      sc.recv.push_back(r);
    }
    m.simulcast = sc;
  }
  return m;
}

std::expected<Candidate, std::string> Connection::add_local_candidate(Candidate c) {
  return ice_.add_local_candidate(std::move(c));
}

std::expected<void, std::string> Connection::add_remote_candidate(const Candidate& c) {
  if (!ice_.add_remote_candidate(c)) return std::unexpected("unusable remote candidate " + c.to_sdp());
  return {};
}

std::expected<void, std::string> Connection::add_remote_candidate(std::string_view sdp_candidate) {
  auto c = Candidate::parse(sdp_candidate);
  if (!c) return std::unexpected(c.error());
  return add_remote_candidate(*c);
}

void Connection::remote_end_of_candidates() { ice_.remote_end_of_candidates(); }

std::expected<std::string, std::string> Connection::create_offer() {
  if (closed_ || failed_) return std::unexpected("connection is closed");
  if (transceivers_.empty()) return std::unexpected("no media to offer");
  // Provisional: an offerer takes the controlling role, but it only becomes fixed when an answer
  // or a remote offer is accepted.
  if (!ice_role_set_) ice_.set_controlling(true);
  // Before the DTLS role is known the peer may choose. Afterwards an offer must repeat the
  // established role, because the running DTLS session cannot swap sides.
  Setup setup = !dtls_client_ ? Setup::actpass : *dtls_client_ ? Setup::active : Setup::passive;
  SessionDescription sd;
  sd.session_id = session_id_;
  sd.session_version = ++session_version_;
  sd.msid_semantic = "WMS " + stream_id_;
  std::vector<std::string> bundle;
  bool first = true;
  for (auto& t : transceivers_) {
    // Lines not yet negotiated are filled from the config again at each call. Negotiated ones keep
    // the payload types and extension ids agreed with the peer.
    if (!t.negotiated) {
      t.codecs = local_codecs(t.config.kind, t.config.stereo);
      t.extmaps = local_extmaps(t.config.kind);
      if (t.local) t.direction = t.config.kind == MediaKind::application ? Direction::sendrecv : t.config.direction;
    }
    ensure_send_streams(t);
    MediaSection m = section_for(t, true, setup);
    if (!t.stopped) {
      bundle.push_back(t.config.mid);
      // The lines are bundled onto one transport, so candidates are listed once, on the first line
      // that is not stopped.
      if (first) {
        m.candidates = ice_.local_candidates();
        first = false;
      }
    }
    sd.media.push_back(std::move(m));
  }
  sd.bundle_groups.push_back(bundle);
  // ensure_send_streams may have created SSRCs that send_stream must be able to find.
  rebuild_send_index();
  have_local_offer_ = true;
  return sd.to_string();
}

namespace {
const MediaSection* first_active(const SessionDescription& sd) {
  for (const auto& m : sd.media)
    if (!m.disabled()) return &m;
  return nullptr;
}
}  // namespace

// Reads the transport parameters from the first active line alone, as it speaks for the whole
// bundle. It changes nothing, so callers can run it before committing to a description. Success
// guarantees what apply_remote relies on: an active line with ICE credentials and a fingerprint.
std::expected<void, std::string> Connection::check_remote(const SessionDescription& sd) const {
  const MediaSection* first = first_active(sd);
  if (!first) return std::unexpected("remote description has no active media");
  if (first->ice_ufrag.empty() || first->ice_pwd.empty())
    return std::unexpected("remote description has no ICE credentials");
  if (!first->fingerprint) return std::unexpected("remote description has no DTLS fingerprint");
  if (!strong_fingerprint_algorithm(first->fingerprint->algorithm))
    return std::unexpected("remote description has no SHA-256 or stronger DTLS fingerprint");
  if (remote_ice_ && (remote_ice_->ufrag != first->ice_ufrag || remote_ice_->pwd != first->ice_pwd))
    return std::unexpected("ICE restart is not supported");
  // A different fingerprint is still accepted while DTLS is absent or idle. Once the handshake has
  // begun, the peer is bound to the one it was started with.
  if (remote_fp_ && (remote_fp_->algorithm != first->fingerprint->algorithm ||
                     remote_fp_->value != first->fingerprint->value) && dtls_ &&
      dtls_->state() != DtlsTransport::State::idle)
    return std::unexpected("the remote certificate changed during the session");
  return {};
}

// Call only after check_remote succeeded, since `first` and its fingerprint are dereferenced
// untested, and after the transceivers have their new extensions, order and stopped flags, since
// the header ids, receive streams and send index are derived from those.
void Connection::apply_remote(const SessionDescription& sd) {
  const MediaSection* first = first_active(sd);
  IceCredentials creds{first->ice_ufrag, first->ice_pwd};
  // Credentials are set once, ahead of any candidate; check_remote has ensured that later
  // descriptions repeat them.
  if (!remote_ice_) {
    remote_ice_ = creds;
    ice_.set_remote_credentials(creds, sd.ice_lite);
  }
  remote_fp_ = first->fingerprint;
  if (dtls_) dtls_->set_remote_fingerprint(*remote_fp_);
  bool end = false;
  for (const auto& m : sd.media) {
    for (const auto& c : m.candidates) ice_.add_remote_candidate(c);
    end = end || m.end_of_candidates;
    if (Transceiver* t = find(m.mid)) {
      // A remote line usually repeats an SSRC for several attributes, such as cname and msid, so
      // the list is sorted and made unique.
      t->remote_ssrcs.clear();
      for (const auto& s : m.ssrcs) t->remote_ssrcs.push_back(s.ssrc);
      std::ranges::sort(t->remote_ssrcs);
      t->remote_ssrcs.erase(std::ranges::unique(t->remote_ssrcs).begin(), t->remote_ssrcs.end());
    }
    if (m.rtcp_rsize) rtcp_rsize_ = true;
    // 65536 is the standard limit for a peer that does not state a maximum message size.
    if (m.kind == "application" && !m.disabled())
      remote_max_message_size_ = m.max_message_size.value_or(65536);
  }
  // Signalled after the loop, so that candidates on later lines are added before the list is
  // declared complete.
  if (end) ice_.remote_end_of_candidates();
  // Zero means "not mapped", which works because valid extension ids start at 1. The first active
  // line that maps a URI sets the id for the connection.
  mid_ext_ = rid_ext_ = level_ext_ = twcc_ext_ = 0;
  for (const auto& t : transceivers_) {
    if (t.stopped) continue;
    for (const auto& e : t.extmaps) {
      if (e.uri == ext::mid && !mid_ext_) mid_ext_ = e.id;
      if (e.uri == ext::rid && !rid_ext_) rid_ext_ = e.id;
      if (e.uri == ext::audio_level && !level_ext_) level_ext_ = e.id;
      if (e.uri == ext::transport_cc && !twcc_ext_) twcc_ext_ = e.id;
    }
  }
  // Streams of lines that were stopped are routed no more.
  for (auto it = recv_.begin(); it != recv_.end();) {
    const Transceiver* t = find(it->second.mid);
    if (!t || t->stopped) it = recv_.erase(it);
    else ++it;
  }
  rebuild_send_index();
  negotiated_once_ = true;
}

// Entries are positions, not pointers, so this must run again after transceivers_ is reordered or
// shortened, or a line's send list changes. Stopped lines are left out, which makes their SSRCs
// unknown to send_stream although the streams still exist.
void Connection::rebuild_send_index() {
  send_index_.clear();
  for (size_t i = 0; i < transceivers_.size(); ++i)
    if (!transceivers_[i].stopped)
      for (size_t j = 0; j < transceivers_[i].send.size(); ++j) send_index_[transceivers_[i].send[j].ssrc] = {i, j};
}

// The bounds and the SSRC are checked again against the stream itself, so an outdated index entry
// gives null rather than another stream. The returned pointers refer into vectors and must not be
// kept across negotiation.
Connection::SendStream* Connection::send_stream(uint32_t ssrc, Transceiver** owner) {
  auto it = send_index_.find(ssrc);
  if (it == send_index_.end() || it->second.first >= transceivers_.size()) return nullptr;
  Transceiver& t = transceivers_[it->second.first];
  if (it->second.second >= t.send.size() || t.send[it->second.second].ssrc != ssrc) return nullptr;
  if (owner) *owner = &t;
  return &t.send[it->second.second];
}

std::expected<void, std::string> Connection::accept_answer(std::string_view text) {
  if (closed_ || failed_) return std::unexpected("connection is closed");
  if (!have_local_offer_) return std::unexpected("no offer is waiting for an answer");
  auto sd = SessionDescription::parse(text, config_.remote_limits);
  if (!sd) return std::unexpected("sdp: " + sd.error());
  // This pass proves that every mid exists, so the second loop can dereference find directly.
  for (const auto& m : sd->media) {
    Transceiver* t = find(m.mid);
    if (!t) return std::unexpected("answer has unknown mid " + quote_peer_text(m.mid));
    if (!m.disabled() && !m.setup) return std::unexpected("answer has no DTLS setup");
    if (!m.disabled() && m.setup == Setup::actpass)
      return std::unexpected("answer setup must be active or passive");
  }
  // Everything that can refuse the answer is checked before any line changes, so a refused
  // answer leaves the streams, and the index the reports are looked up in, as they were.
  if (auto r = check_remote(*sd); !r) return r;
  const auto session_extmaps = session_extmaps_kept(*sd);
  for (const auto& m : sd->media) {
    Transceiver& t = *find(m.mid);
    t.negotiated = true;
    if (m.disabled()) {
      t.stopped = true;
      t.direction = Direction::inactive;
      continue;
    }
    // The setup value describes the peer: if it is passive it waits, so we are the client and
    // start the handshake. The role is decided once and survives renegotiation.
    if (!dtls_client_) dtls_client_ = m.setup == Setup::passive;
    if (t.config.kind == MediaKind::application) continue;
    // The answer's payload types are what we send with.
    t.codecs = shared_codecs(m, local_codecs(t.config.kind, t.config.stereo));
    t.extmaps = line_extmaps(session_extmaps, m, t.config.kind);
    // A line we did not add ourselves is limited to receiving. The configured direction is used
    // rather than the current one, so a line narrowed by one answer can widen again with the next.
    t.direction = intersect(t.local ? t.config.direction : Direction::recvonly, reverse(m.direction));
    t.send_rids.clear();
    if (m.simulcast)
      for (const auto& r : t.config.send_rids)
        for (const auto& a : m.simulcast->recv)
          if (strip_paused(a) == r) t.send_rids.push_back(r);
    t.receive_rids.clear();
    if (m.simulcast)
      for (const auto& r : m.simulcast->send) t.receive_rids.push_back(strip_paused(r));
    // Keep one stream per negotiated layer, or a single stream without a rid.
    if (t.send_rids.empty()) {
      // Stream 0 survives along with its SSRC and counters, and merely loses its rid.
      if (t.send.size() > 1) t.send.resize(1);
      if (!t.send.empty()) t.send[0].rid.reset();
    } else {
      // Drops the layers the answer refused: with streams q, h, f and an answer taking q and f,
      // the h stream goes and the others continue untouched.
      std::erase_if(t.send, [&](const SendStream& s) {
        return !s.rid || std::find(t.send_rids.begin(), t.send_rids.end(), *s.rid) == t.send_rids.end();
      });
      if (t.send.empty() && sends(t.direction)) {  // a line that sent one stream takes layers now
        // ensure_send_streams reads the configured rids, so the agreed ones stand in for them
        // during the call. The full list is put back so that a later negotiation can still offer
        // the other layers.
        std::vector<std::string> keep = std::move(t.config.send_rids);
        t.config.send_rids = t.send_rids;
        ensure_send_streams(t);
        t.config.send_rids = std::move(keep);
      }
    }
  }
  if (!ice_role_set_) {
    ice_.set_controlling(true);
    ice_role_set_ = true;
  }
  // start_transport hands remote_fp_ to DTLS, so the description must be applied before it.
  apply_remote(*sd);
  have_local_offer_ = false;
  start_transport();
  return {};
}

std::expected<std::string, std::string> Connection::accept_offer(std::string_view text) {
  if (closed_ || failed_) return std::unexpected("connection is closed");
  auto sd = SessionDescription::parse(text, config_.remote_limits);
  if (!sd) return std::unexpected("sdp: " + sd.error());
  // The keys are views into the mids held by `sd`, so sd->media must not change while this map is
  // in use; it is read again by the sort below.
  std::map<std::string_view, size_t> line_of;  // mid -> its line
  for (size_t i = 0; i < sd->media.size(); ++i) {
    const MediaSection& m = sd->media[i];
    if (m.mid.empty()) return std::unexpected("offer has a media line without a mid");
    if (!parse_kind(m.kind)) return std::unexpected("offer has unknown media kind " + quote_peer_text(m.kind));
    if (!m.disabled() && m.kind != "application" && !m.rtcp_mux)
      return std::unexpected("offer media " + quote_peer_text(m.mid) + " has no rtcp-mux");
    // Only a live line is tied to its kind. A stopped one passes here and is replaced further
    // down.
    if (const Transceiver* t = find(m.mid); t && !t->stopped && t->config.kind != *parse_kind(m.kind))
      return std::unexpected("offer changes the kind of mid " + quote_peer_text(m.mid));
    if (!line_of.emplace(m.mid, i).second) return std::unexpected("offer has mid " + quote_peer_text(m.mid) + " twice");
  }
  // As for answers: nothing changes until the whole offer is known to be acceptable.
  if (auto r = check_remote(*sd); !r) return std::unexpected(r.error());
  if (!ice_role_set_) {
    // The offerer normally controls ICE, so we do only when the peer is an ice-lite agent, which
    // cannot.
    ice_.set_controlling(sd->ice_lite);
    ice_role_set_ = true;
  }
  // Glare: the remote offer wins and ours is dropped.
  have_local_offer_ = false;
  if (!dtls_client_) {
    for (const auto& m : sd->media)
      if (!m.disabled() && m.setup) {
        // We act as client for both actpass and passive, and as server only if the peer insists on
        // active. An offer without any setup value makes us the client too.
        dtls_client_ = *m.setup != Setup::active;
        break;
      }
    if (!dtls_client_) dtls_client_ = true;
  }
  const auto session_extmaps = session_extmaps_kept(*sd);
  SessionDescription answer;
  answer.session_id = session_id_;
  answer.session_version = ++session_version_;
  answer.msid_semantic = "WMS " + stream_id_;
  Setup setup = *dtls_client_ ? Setup::active : Setup::passive;
  std::vector<std::string> accepted;
  for (const auto& m : sd->media) {
    Transceiver* t = find(m.mid);
    if (t && t->config.kind != *parse_kind(m.kind)) {
      // A stopped line's mid may be reused for media of another kind.
      std::erase_if(transceivers_, [&](const Transceiver& x) { return x.config.mid == m.mid; });
      t = nullptr;
    }
    if (!t) {
      Transceiver n;
      n.config.kind = *parse_kind(m.kind);
      n.config.mid = m.mid;
      n.config.direction = Direction::recvonly;
      n.msid = random_id(12);
      transceivers_.push_back(std::move(n));
      // The pointer holds only until the vector next grows or shrinks, so it is looked up anew for
      // each line.
      t = &transceivers_.back();
    }
    t->negotiated = true;
    // Assigned from the offer rather than only set, so a line stopped earlier comes back when it
    // is offered as active again.
    t->stopped = m.disabled();
    if (!t->stopped && t->config.kind == MediaKind::application) {
      t->direction = Direction::sendrecv;
    } else if (!t->stopped) {
      t->codecs = shared_codecs(m, local_codecs(t->config.kind, t->config.stereo));
      // Without a common codec just this line is rejected, not the whole offer.
      if (t->codecs.empty()) t->stopped = true;
      t->extmaps = line_extmaps(session_extmaps, m, t->config.kind);
      t->direction = intersect(t->local ? t->config.direction : Direction::recvonly, reverse(m.direction));
      t->receive_rids.clear();
      t->send_rids.clear();
      if (m.simulcast) {
        // The lists swap sides: the layers the peer sends are the ones we receive, and the other
        // way round.
        for (const auto& r : m.simulcast->send) t->receive_rids.push_back(strip_paused(r));
        for (const auto& r : t->config.send_rids)
          for (const auto& a : m.simulcast->recv)
            if (strip_paused(a) == r) t->send_rids.push_back(r);
      }
      if (!receives(t->direction)) t->receive_rids.clear();
      if (t->send_rids.empty()) {
        if (t->send.size() > 1) t->send.resize(1);
        if (!t->send.empty()) t->send[0].rid.reset();
        if (t->send.empty()) {
          // No layers were agreed, so the configured rids are hidden during the call; otherwise
          // ensure_send_streams would create one stream per rid instead of a single plain one.
          std::vector<std::string> keep = std::move(t->config.send_rids);
          t->config.send_rids.clear();
          ensure_send_streams(*t);
          t->config.send_rids = std::move(keep);
        }
      } else {
        ensure_send_streams(*t);
      }
    }
    if (t->stopped) t->direction = Direction::inactive;
    MediaSection a = section_for(*t, false, setup);
    if (t->stopped && !m.formats.empty()) a.formats = m.formats;  // a rejected line echoes the offer
    if (!t->stopped) accepted.push_back(t->config.mid);
    answer.media.push_back(std::move(a));
  }
  // Our order follows the negotiated lines, so a later offer of ours lists them the same way.
  std::stable_sort(transceivers_.begin(), transceivers_.end(), [&](const Transceiver& x, const Transceiver& y) {
    // Lines missing from the offer get a position past the last one, so they move to the end, and
    // the stable sort keeps their relative order. Sorting has to come before apply_remote, whose
    // send index stores positions in this vector.
    auto pos = [&](const Transceiver& t) {
      auto it = line_of.find(t.config.mid);
      return it == line_of.end() ? sd->media.size() : it->second;
    };
    return pos(x) < pos(y);
  });
  apply_remote(*sd);
  std::vector<std::string> bundle;
  const std::vector<std::string>* offered = sd->bundle_groups.empty() ? nullptr : &sd->bundle_groups[0];
  // The answer's group keeps the order of the offered one, minus the mids we rejected.
  for (const auto& mid : offered ? *offered : accepted)
    if (std::find(accepted.begin(), accepted.end(), mid) != accepted.end()) bundle.push_back(mid);
  answer.bundle_groups.push_back(bundle);
  for (auto& m : answer.media)
    if (!m.disabled()) {
      m.candidates = ice_.local_candidates();
      break;
    }
  start_transport();
  return answer.to_string();
}

// Does nothing once dtls_ exists, so renegotiation keeps the running session. now_ is the time of
// the latest timeout or datagram, as negotiation calls carry no time.
void Connection::start_transport() {
  if (dtls_ || !dtls_client_) return;
  dtls_ = std::make_unique<DtlsTransport>(cert_, *dtls_client_, config_.srtp_profiles);
  if (remote_fp_) dtls_->set_remote_fingerprint(*remote_fp_);
  drive(now_);
}

// Needs both the DTLS transport and a selected pair. Datagrams from the selected remote address
// are replayed in arrival order and the rest are discarded with them.
void Connection::feed_early_dtls(Instant now) {
  auto sel = ice_.selected();
  if (!dtls_ || !sel || early_dtls_.empty()) return;
  for (auto& e : early_dtls_)
    if (e.source == sel->remote) dtls_->handle_datagram(now, e.data);
  early_dtls_.clear();
}

// Only the first reason is logged and reported; later calls return at once.
void Connection::fail(std::string why) {
  if (failed_) return;
  failed_ = true;
  log::warn(kLog, "connection failed: {}", why);
  events_.push_back(event::Error{std::move(why), true});
}

// Without a selected pair there is nowhere to send, and the datagram is dropped.
void Connection::send_datagram(Bytes data) {
  if (auto sel = ice_.selected()) out_.push_back({sel->local, sel->remote, std::move(data)});
}

// Moves output and state from ICE to DTLS to SRTP to SCTP. The order matters: early datagrams are
// fed in before the handshake is started or its output collected, and pending DTLS output is sent
// before a failure is acted on, so a final alert still goes out.
void Connection::drive(Instant now) {
  while (auto t = ice_.poll_transmit()) out_.push_back(std::move(*t));
  while (auto e = ice_.poll_event()) {
    if (auto* s = std::get_if<IceStateChanged>(&*e)) {
      events_.push_back(event::IceStateChanged{s->state});
      if (s->state == IceState::failed && !failed_ && !closed_) fail("ICE failed");
    }
  }
  if (!dtls_ || failed_) return;
  feed_early_dtls(now);
  // Only the client opens the handshake; a server stays idle until the peer's first message. The
  // idle test keeps later calls from starting it again.
  if (ice_.state() == IceState::connected && dtls_->client() && dtls_->state() == DtlsTransport::State::idle)
    dtls_->start(now);
  while (auto d = dtls_->poll_transmit()) send_datagram(std::move(*d));
  // With no application line nothing would consume decrypted data, so it is read and thrown away
  // instead of piling up.
  if (!application_line())
    while (dtls_->poll_data()) {
    }
  if (dtls_->state() == DtlsTransport::State::failed) {
    fail("DTLS: " + dtls_->error());
    return;
  }
  if (dtls_->state() == DtlsTransport::State::closed && !closed_) {
    fail("closed by the peer");
    return;
  }
  // An empty srtp_out_ marks that keys have not been installed yet, so this block succeeds once
  // and Connected is reported once. Our local keys protect what we send, the remote keys open what
  // we receive.
  if (dtls_->state() == DtlsTransport::State::connected && !srtp_out_) {
    const auto& keys = *dtls_->srtp_keys();
    auto out = SrtpSession::create(keys.profile, keys.local, true);
    auto in = SrtpSession::create(keys.profile, keys.remote, false);
    if (!out || !in) {
      fail("SRTP: " + (out ? in.error() : out.error()));
      return;
    }
    srtp_out_ = std::move(*out);
    srtp_in_ = std::move(*in);
    next_report_ = now + 500ms;
    next_stats_ = now + config_.stats_interval;
    log::info(kLog, "connection up");
    events_.push_back(event::Connected{});
  }
  pump_sctp(now);
}

void Connection::handle_timeout(Instant now, std::chrono::system_clock::time_point wall) {
  // Stores the difference between the clocks, so wall time can later be derived from any Instant.
  // With a wall clock at 1,700,000,000 s and now at 1,000 s the offset is 1,699,999,000 s.
  wall_offset_ = wall.time_since_epoch() - std::chrono::duration_cast<std::chrono::system_clock::duration>(now.time_since_epoch());
  handle_timeout(now);
}

void Connection::handle_timeout(Instant now) {
  now_ = now;
  if (closed_) return;
  ice_.handle_timeout(now);
  if (dtls_) dtls_->handle_timeout(now);
  if (srtp_out_ && !failed_) {
    if (now >= next_report_) {
      send_reports(now);
      // Counted from now, not from the missed deadline, so a late call sends one report instead of
      // a burst to catch up.
      next_report_ = now + 1s;
    }
    if (now >= next_stats_) {
      emit_stats();
      next_stats_ = now + config_.stats_interval;
    }
    if (!twcc_received_.empty() && now >= next_twcc_) send_transport_feedback(now);
  }
  drive(now);
}

void Connection::handle_receive(Instant now, std::span<const uint8_t> data, const SocketAddr& source,
                                const SocketAddr& destination) {
  now_ = now;
  if (closed_ || data.empty()) return;
  // One port carries all protocols, told apart by the first byte: 0 to 3 is STUN, 20 to 63 a DTLS
  // record (a handshake starts with 22), and 128 to 191 RTP or RTCP, whose version 2 sets the top
  // bits to 10. Other values are ignored.
  uint8_t b = data[0];
  if (b < 4) {
    ice_.handle_stun(now, data, source, destination);
  } else if (b >= 20 && b < 64) {
    // DTLS is taken from the selected pair only. Before a pair is selected, records from an
    // address that passed a check wait (a few of them); anything else is dropped unanswered,
    // so a stranger can neither start a handshake nor end the connection.
    auto sel = ice_.selected();
    if (dtls_ && sel) {
      if (source == sel->remote) dtls_->handle_datagram(now, data);
    } else if ((!dtls_ || !sel) && ice_.verified(source) && early_dtls_.size() < kMaxEarlyDtls) {
      // Also reached when a pair is selected but dtls_ does not exist yet, for example if the
      // peer's handshake overtakes its answer. The bytes are copied because `data` belongs to the
      // caller.
      early_dtls_.push_back({Bytes(data.begin(), data.end()), source, destination});
    }
  } else if (b >= 128 && b < 192 && srtp_in_ && !failed_) {
    if (looks_like_rtcp(data)) handle_rtcp(now, data, source);
    else handle_rtp(now, data, source);
  }
  drive(now);
}

// Hands out one item per call: datagrams first, then events, and a Timeout only when both queues
// are empty. Callers should therefore keep calling until they get a Timeout, then wait until that
// time or the next datagram.
Output Connection::poll_output() {
  if (!out_.empty()) {
    Transmit t = std::move(out_.front());
    out_.pop_front();
    return t;
  }
  if (!events_.empty()) {
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
  }
  std::optional<Instant> at;
  auto consider = [&](std::optional<Instant> x) {
    if (x && (!at || *x < *at)) at = x;
  };
  if (!closed_) {
    consider(ice_.next_timeout());
    if (dtls_) consider(dtls_->next_timeout());
    if (srtp_out_ && !failed_) {
      consider(next_report_);
      consider(next_stats_);
      if (sctp_) consider(now_ + kSctpTick);
      if (!twcc_received_.empty()) consider(next_twcc_);
    }
  }
  // The one-second fallback applies when no part has a deadline, which includes a closed
  // connection.
  return Timeout{at.value_or(now_ + 1s)};
}

// The DTLS close message is queued before ICE is closed, because send_datagram needs the selected
// pair. Datagrams already in out_ can still be collected through poll_output afterwards. No event
// is emitted, and a second call does nothing.
void Connection::close() {
  if (closed_) return;
  sctp_.reset();
  if (dtls_ && dtls_->state() == DtlsTransport::State::connected) {
    dtls_->close();
    while (auto d = dtls_->poll_transmit()) send_datagram(std::move(*d));
  }
  ice_.close();
  closed_ = true;
}

std::vector<NegotiatedMedia> Connection::media() const {
  std::vector<NegotiatedMedia> out;
  // The dereference cannot fail, as the mid comes from the very list that is searched.
  for (const auto& t : transceivers_) out.push_back(*media(t.config.mid));
  return out;
}

std::optional<NegotiatedMedia> Connection::media(std::string_view mid) const {
  const Transceiver* t = find(mid);
  if (!t) return std::nullopt;
  NegotiatedMedia m;
  m.mid = t->config.mid;
  m.kind = t->config.kind;
  // Until a line is negotiated it is reported as inactive with empty lists, whatever was
  // configured, so callers do not send on terms the peer has not agreed to.
  m.direction = t->negotiated ? t->direction : Direction::inactive;
  m.stopped = t->stopped;
  if (t->negotiated) {
    m.codecs = t->codecs;
    m.extmaps = t->extmaps;
    m.send_rids = t->send_rids;
    m.receive_rids = t->receive_rids;
  }
  return m;
}

// Gives the number agreed with the peer, which may differ from the one in local_codecs. If a codec
// name occurs more than once, the entry the peer listed first wins.
std::optional<uint8_t> Connection::payload_type(std::string_view mid, std::string_view codec) const {
  const Transceiver* t = find(mid);
  if (!t || !t->negotiated || t->stopped) return std::nullopt;
  for (const auto& c : t->codecs)
    if (c.is(codec)) return c.payload_type;
  return std::nullopt;
}

}  // namespace zuna::rtc
