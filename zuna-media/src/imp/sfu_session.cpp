/*
 * Runs one client session with the forwarding unit: signalling over a WebSocket, media over UDP or
 * a TURN relay, and an optional direct call to one peer. After set_up, run repeats pass, which
 * brings the unit up to date, drains the media stack, arms the inputs and then handles one ready
 * event. An Outcome that holds nothing means continue; one that holds an empty SessionOutcome is
 * an end as asked, and one with text is a failure. Channels and sockets wake the same sleeper, and
 * readiness is kept in flags or queues, so one wait covers them all.
 */
#include "zuna-media/src/imp/sfu_session.hpp"

#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/imp/receive.hpp"
#include "zuna-media/src/net/claims.hpp"
#include "zuna-media/src/net/join_token.hpp"
#include "zuna-media/src/net/local_ip.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>

#include <unistd.h>

namespace zuna::imp {

namespace asio = boost::asio;
namespace bj = boost::json;
using udp = asio::ip::udp;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kImp = "zuna_media::imp";
constexpr std::string_view kNet = "zuna_media::net";
constexpr auto kOpenDeadline = 10s;
constexpr auto kKeepalive = 15s;
constexpr auto kIceLimit = 15s;
constexpr auto kRelayIceLimit = 20s;
constexpr auto kRelayAfter = 3s;
constexpr auto kDisconnectLimit = 4s;
constexpr auto kMaxWait = 500ms;

// n must be at least 1, since n - 1 would wrap for 0; pass calls this only after its n == 0 branch
// has continued.
size_t pick_index(size_t n) {
  thread_local std::minstd_rand gen{std::random_device{}()};
  return std::uniform_int_distribution<size_t>(0, n - 1)(gen);
}

std::string_view source_name(uint8_t source) { return source == 1 ? "screen" : "camera"; }

std::optional<video::VideoSource> video_source_of(std::string_view name) {
  if (name == "camera") return video::VideoSource::camera;
  if (name == "screen") return video::VideoSource::screen;
  return std::nullopt;
}

// The inverse of layer_rid_of: "h" becomes 0, "m" 1 and "l" 2. A missing or unknown rid also
// becomes 0.
uint8_t layer_of_rid(const std::optional<std::string>& rid) {
  if (!rid) return 0;
  if (*rid == "m") return 1;
  if (*rid == "l") return 2;
  return 0;
}

// The first UDP candidate of the unit's SDP: where the relay sends to.
std::optional<rtc::SocketAddr> first_udp_candidate(std::string_view sdp) {
  // Takes one line at a time and strips a trailing '\r', since SDP lines end in CRLF. Parsing
  // starts after "a=", and candidates that do not parse or use another transport are passed over.
  // A last line without a newline is still examined.
  while (!sdp.empty()) {
    auto nl = sdp.find('\n');
    std::string_view line = sdp.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("a=candidate:"))
      if (auto c = rtc::Candidate::parse(line.substr(2)); c && c->transport == "udp") return c->address;
    if (nl == std::string_view::npos) break;
    sdp.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

// Folds a null pointer, which is how a missing member arrives, and a non-string value into the
// empty string, so message handlers can read fields without checks of their own.
std::string string_or_empty(const bj::value* v) {
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

std::vector<std::string> string_list(const bj::value* v, bool objects_with_user) {
  std::vector<std::string> out;
  if (!v || !v->is_array()) return out;
  for (const auto& e : v->get_array()) {
    if (objects_with_user) {
      const auto* o = e.if_object();
      const bj::value* u = o ? o->if_contains("user") : nullptr;
      if (u && u->is_string()) out.emplace_back(u->get_string());
    } else if (e.is_string()) {
      out.emplace_back(e.get_string());
    }
  }
  return out;
}

}  // namespace

std::string_view layer_rid_of(uint8_t layer) {
  static constexpr std::array<std::string_view, 3> kRids{"h", "m", "l"};
  return kRids[layer % 3];
}

std::vector<std::string> simulcast_send_layers() { return {"h", "m", "l"}; }

// The UDP socket with its one receive in flight.
struct SfuSession::Udp {
  explicit Udp(asio::any_io_executor ex) : socket(std::move(ex)) {}
  udp::socket socket;
  struct Slot {
    std::array<uint8_t, 2048> buffer{};
    udp::endpoint from;
    size_t size = 0;
    bool in_flight = false;
    bool done = false;
    boost::system::error_code ec;
  };
  // The completion handler holds its own reference to the slot, so buffer and endpoint outlive
  // this object if it is destroyed while a receive is still pending.
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();

  void arm(std::function<void()> wake) {
    // No new receive starts while a finished datagram waits in the buffer: done stays set until
    // pass consumes it. Otherwise the unread bytes could be overwritten.
    if (slot->in_flight || slot->done) return;
    slot->in_flight = true;
    auto s = slot;
    socket.async_receive_from(asio::buffer(s->buffer), s->from,
                              [s, wake = std::move(wake)](boost::system::error_code ec, size_t n) {
                                s->in_flight = false;
                                s->done = true;
                                s->ec = ec;
                                s->size = n;
                                wake();
                              });
  }
};

// Readiness of the direct link's socket. The link reads its own socket; this watches a duplicate
// of its descriptor with a one-byte peek, which (unlike a bare wait) sees a datagram that came
// before it was armed, and consumes nothing.
struct SfuSession::DirectWatch {
  DirectWatch(asio::any_io_executor ex, int fd, uint64_t serial) : socket(std::move(ex)), serial(serial) {
    // The copy gives this object a descriptor of its own, so closing the watch leaves the link's
    // socket open. If dup or assign fails, the watch stays closed and arm does nothing;
    // direct_pass still reads the link once per pass.
    const int copy = ::dup(fd);
    boost::system::error_code ec;
    if (copy >= 0) socket.assign(udp::v4(), copy, ec);
    if (copy >= 0 && ec) ::close(copy);
  }
  ~DirectWatch() {
    boost::system::error_code ec;
    socket.close(ec);
  }
  udp::socket socket;
  uint64_t serial;
  struct Slot {
    std::array<uint8_t, 1> byte{};
    bool in_flight = false;
    bool done = false;
  };
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();

  void arm(std::function<void()> wake) {
    if (!socket.is_open() || slot->in_flight || slot->done) return;
    slot->in_flight = true;
    auto s = slot;
    socket.async_receive(asio::buffer(s->byte), udp::socket::message_peek,
                         [s, wake = std::move(wake)](boost::system::error_code ec, size_t) {
                           s->in_flight = false;
                           // An aborted receive comes from closing the watch, for instance on a
                           // link change, and must not count as readiness. Other errors do count,
                           // and lead to a normal read of the link in the next pass.
                           if (ec == asio::error::operation_aborted) return;
                           s->done = true;
                           wake();
                         });
  }
};

namespace {

rtc::SocketAddr to_rtc(const udp::endpoint& ep) {
  auto a = rtc::SocketAddr::parse_ip(ep.address().to_string(), ep.port());
  return a.value_or(rtc::SocketAddr{});
}

udp::endpoint to_asio(const rtc::SocketAddr& a) {
  boost::system::error_code ec;
  auto ip = asio::ip::make_address(a.ip_string(), ec);
  return udp::endpoint(ip, a.port);
}

}  // namespace

// s_ refers into the object that start_.shared owns, so start_ has to be initialised first and
// live as long as this session.
SfuSession::SfuSession(audio::SessionStart start, SessionOptions options)
    : start_(std::move(start)), options_(std::move(options)), s_(*start_.shared) {
  if (!options_.clock) options_.clock = system_wait_clock();
}

SfuSession::~SfuSession() = default;

asio::awaitable<void> SfuSession::run_task() {
  // The links are copies, while the body captures this: the caller must keep the session alive
  // until the task ends, back-off included. session_starter does so by passing a shared_ptr into
  // its coroutine.
  TaskLinks links{start_.shared, start_.seq, start_.generation, options_.clock};
  auto body = [this]() { return run(); };
  auto task = imp::run_task(std::move(links), std::move(body));
  co_await std::move(task);
}

asio::awaitable<SessionOutcome> SfuSession::run() {
  auto ex = co_await asio::this_coro::executor;
  sleeper_ = std::make_unique<Sleeper>(ex, options_.clock);
  // The three channels share one waker, set before set_up so that a stop wakes the sleeper while
  // the WebSocket is still opening.
  auto wake = sleeper_->waker();
  start_.voice.set_waker(wake);
  start_.cmds.set_waker(wake);
  start_.stop.set_waker(wake);
  auto setting_up = set_up();
  Outcome out = co_await std::move(setting_up);
  while (!out) {
    auto one = pass();
    out = co_await std::move(one);
  }
  if (udp_) {
    boost::system::error_code ec;
    udp_->socket.close(ec);
  }
  // The unit sees the end now, not when the back-off before the next session has run out
  // (this object lives until then). A stopped session has sent its close frame already.
  ws_.reset();
  direct_watch_.reset();
  co_return std::move(*out);
}

asio::awaitable<SfuSession::Outcome> SfuSession::send_json(const bj::object& message) {
  auto sending = ws_->send(json::to_compact(message));
  auto err = co_await std::move(sending);
  if (err) co_return Outcome{SessionOutcome{std::move(*err)}};
  co_return std::nullopt;
}

asio::awaitable<SfuSession::Outcome> SfuSession::set_up() {
  // 1. The WebSocket, within 10 s of building the URL.
  const Instant deadline = sleeper_->now() + kOpenDeadline;
  // A stop while the socket opens ends the session at once, as asked.
  auto stopped = [this] { return !start_.stop.empty() || start_.stop.is_finished(); };
  if (!net::join_token_ok(start_.token)) co_return Outcome{SessionOutcome{std::string("token de sala inválido")}};
  auto opening = net::Signalling::open(net::signalling_url(start_.url, start_.token), *sleeper_,
                                       deadline, options_.tls, stopped);
  auto opened = co_await std::move(opening);
  // An empty error text stands for a stop during opening: the outcome is then an end as asked, so
  // run_task announces nothing and waits for no back-off.
  if (!opened && opened.error().empty()) co_return Outcome{SessionOutcome{}};
  if (!opened) co_return Outcome{SessionOutcome{opened.error()}};
  ws_ = std::move(*opened);

  // 2. State; the keepalive's first tick is taken at once.
  audio_sent_ = {true, true};
  next_ping_ = sleeper_->now() + kKeepalive;
  {
    auto servers = s_.ice_servers.lock();
    turn_server_ = turn::TurnServer::from_ice_servers(*servers);
  }
  pacer_ = net::TcpPacer(sleeper_->now());
  executor_ = co_await asio::this_coro::executor;

  // 3. The direct call.
  direct_set_up();

  // 4. The UDP socket.
  udp_ = std::make_unique<Udp>(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  udp_->socket.open(udp::v4(), ec);
  if (!ec) udp_->socket.bind(udp::endpoint(udp::v4(), 0), ec);
  if (ec) co_return Outcome{SessionOutcome{"udp: " + ec.message()}};

  // 5. The local address, the loss report cleared, the start instant.
  const auto bound = udp_->socket.local_endpoint(ec);
  if (ec) co_return Outcome{SessionOutcome{ec.message()}};
  // The socket is bound to the wildcard address, which would be useless to the unit as a
  // candidate, so the address comes from local_ip and just the port from the socket.
  local_ = to_rtc(udp::endpoint(net::local_ip(), bound.port()));
  s_.loss_report_ms = 0;
  started_ = sleeper_->now();

  // 6. A forced relay: anything but "0".
  const char* force = std::getenv("ZUNA_FORCE_TURN");
  force_relay_ = force && std::string_view(force) != "0";

  // 7. The host candidate.
  rtc::ConnectionConfig config;
  config.remote_limits = kSfuSdpLimits;
  auto made = rtc::Connection::create(std::move(config));
  if (!made) co_return Outcome{SessionOutcome{made.error()}};
  conn_ = std::move(*made);
  rtc::Candidate host;
  host.transport = "udp";
  host.address = local_;
  host.type = rtc::CandidateType::host;
  if (auto c = conn_->add_local_candidate(host); !c)
    co_return Outcome{SessionOutcome{"candidato: " + c.error()}};

  // 8. The four lines and the offer.
  const rtc::MediaConfig lines[] = {
      {rtc::MediaKind::audio, "0", rtc::Direction::sendrecv, {}, false},
      {rtc::MediaKind::video, "1", rtc::Direction::sendrecv, simulcast_send_layers(), false},
      {rtc::MediaKind::video, "2", rtc::Direction::sendrecv, simulcast_send_layers(), false},
      {rtc::MediaKind::audio, "3", rtc::Direction::sendrecv, {}, true},
  };
  // Candidate and lines must be in place before create_offer. The mids are fixed roles used
  // elsewhere: "0" is voice, "1" camera, "2" screen and "3" screen audio; the write functions and
  // the keyframe handling rely on them.
  for (const auto& line : lines)
    if (auto r = conn_->add_media(line); !r) co_return Outcome{SessionOutcome{std::string(reason::no_offer)}};
  auto offer = conn_->create_offer();
  if (!offer) co_return Outcome{SessionOutcome{std::string(reason::no_offer)}};
  log::debug(kNet, "oferta:\n{}", net::redact_sdp(*offer));
  bj::object msg;
  msg["t"] = "offer";
  msg["sdp"] = *offer;
  msg["lanes"] = true;
  auto sending = send_json(msg);
  co_return co_await std::move(sending);
}

// Sends the pair (on, listen) only when it differs from the last one sent. Muted alone gives
// (false, true); deafened gives (false, false) whether muted or not. Since set_up starts with
// (true, true), a client that is neither sends nothing at first.
asio::awaitable<SfuSession::Outcome> SfuSession::sync_audio_state() {
  const bool deaf = s_.deafened.load();
  const std::pair<bool, bool> now{!deaf && !s_.muted.load(), !deaf};
  if (now == audio_sent_) co_return std::nullopt;
  audio_sent_ = now;
  bj::object msg;
  msg["t"] = "audio";
  msg["on"] = now.first;
  msg["listen"] = now.second;
  auto sending = send_json(msg);
  co_return co_await std::move(sending);
}

// Compares the wishes with layers_acted_, the layers already told to the unit: vanished wishes are
// sent as "off", new or changed ones as "showing" followed by a keyframe request. An unchanged
// wish sends no message, so this can run on each pass.
asio::awaitable<SfuSession::Outcome> SfuSession::sync_layer_wishes() {
  // The wishes are copied because the sends below suspend, and the lock must not be held across a
  // co_await. A wish with no layer is left out and thus handled like a missing one.
  std::map<audio::VideoLayerKey, uint8_t> wanted;
  {
    auto w = s_.video_layers.lock();
    for (const auto& [key, layer] : *w)
      if (layer) wanted.emplace(key, *layer);
  }
  auto mid_of = [&](const audio::VideoLayerKey& key) -> std::optional<std::string> {
    for (const auto& [mid, t] : tracks_)
      if (t.user == key.first && t.source == source_name(key.second)) return mid;
    return std::nullopt;
  };
  for (auto it = layers_acted_.begin(); it != layers_acted_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    bj::object msg;
    msg["t"] = "layer";
    msg["user"] = it->first.first;
    msg["source"] = source_name(it->first.second);
    msg["rid"] = "off";
    it = layers_acted_.erase(it);
    auto sending = send_json(msg);
    if (auto out = co_await std::move(sending)) co_return out;
  }
  for (const auto& [key, layer] : wanted) {
    auto acted = layers_acted_.find(key);
    if (acted != layers_acted_.end() && acted->second == layer) continue;
    auto mid = mid_of(key);
    if (!mid) continue;  // asked again once the unit forwards the track
    layers_acted_[key] = layer;
    const std::string_view rid = layer_rid_of(layer);
    bj::object msg;
    msg["t"] = "showing";
    msg["user"] = key.first;
    msg["source"] = source_name(key.second);
    msg["rid"] = rid;
    auto sending = send_json(msg);
    if (auto out = co_await std::move(sending)) co_return out;
    // The unit forwards one layer per line, without rids: then the line's own stream.
    if (!conn_->request_keyframe(*mid, rid)) (void)conn_->request_keyframe(*mid);
  }
  // The video engine's own keyframe wishes go to the unit for that layer; its shown-layer
  // changes are not sent (the wishes above already say what is wanted).
  for (const auto& key : s_.video.take_keyframe_requests()) {
    if (auto mid = mid_of({key.user, static_cast<uint8_t>(key.source)}))
      if (!conn_->request_keyframe(*mid, layer_rid_of(key.layer))) (void)conn_->request_keyframe(*mid);
  }
  (void)s_.video.take_showing_changes();
  co_return std::nullopt;
}

void SfuSession::transmit(rtc::Transmit t) {
  // Once relay_ is set, the media stack's outgoing datagrams go through it; when pass drops a
  // closed relay they return to the UDP socket. The size is logged before the data is moved out.
  if (relay_) {
    log::trace(kNet, "relay -> {} ({} B)", t.destination.to_string(), t.data.size());
    relay_->send(t.destination, std::move(t.data));
    relay_used_ = true;
    return;
  }
  boost::system::error_code ec;
  // The error is ignored, as a lost datagram is normal on UDP; a dead path shows up through the
  // ICE state and its timers.
  udp_->socket.send_to(asio::buffer(t.data), to_asio(t.destination), 0, ec);
}

void SfuSession::on_media(const rtc::event::MediaReceived& m) {
  auto it = tracks_.find(m.mid);
  if (it == tracks_.end()) return;
  const Track& track = it->second;
  // RTP times are carried on as 64-bit, unwrapped per line.
  uint64_t& ext = rtp_ext_[m.mid];
  // The signed 32-bit difference carries wraps and late packets: ext 4294967290 followed by RTP
  // time 4 gives +10 and 4294967300, and a late 4294967290 then gives -10. Zero means no packet
  // yet on this line and takes the RTP time as it is.
  ext = ext == 0 ? m.rtp_time
                 : static_cast<uint64_t>(static_cast<int64_t>(ext) +
                                         static_cast<int32_t>(m.rtp_time - static_cast<uint32_t>(ext)));
  jitter::AudioPacket packet{std::make_shared<const std::vector<uint8_t>>(m.payload), m.sequence, ext,
                             m.arrival};
  if (track.source == "mic") {
    // During a direct call with this user the state's label is "direct", not the mid, so the
    // forwarded copy is dropped here before it can mix with the direct audio.
    if (!mic_track_is(s_, track.user, m.mid)) return;
    if (loss_.should_drop(s_.recv_loss)) return;
    push_mic_packet(s_, track.user, std::move(packet));
  } else if (track.source == "screenAudio") {
    push_screen_audio_packet(s_, track.user, m.mid, std::move(packet));
  }
}

void SfuSession::on_video(const rtc::event::VideoFrameReceived& v) {
  auto it = tracks_.find(v.mid);
  if (it == tracks_.end()) return;
  auto source = video_source_of(it->second.source);
  if (!source) return;
  uint64_t ts = v.rtp_time;
  // Rescales to a 90 kHz clock; at 45000, time 1000 becomes 2000. The product is formed in 64
  // bits, so a 32-bit RTP time multiplied by 90000 does not overflow.
  if (v.clock_rate != 0 && v.clock_rate != 90000) ts = ts * 90000 / v.clock_rate;
  video::EncodedFrame frame;
  frame.rtp_timestamp = ts;
  frame.payload = v.data;
  frame.keyframe = v.keyframe;
  frame.codec = v.codec == "H264" ? 0 : v.codec == "VP8" ? 1 : 2;
  // A line without rids carries the one layer the unit forwards: the one last asked for with
  // "showing", "l" before any.
  if (v.rid) {
    frame.layer = layer_of_rid(v.rid);
  } else {
    auto asked = layers_acted_.find({it->second.user, static_cast<uint8_t>(*source)});
    frame.layer = asked != layers_acted_.end() ? static_cast<uint8_t>(asked->second % 3) : 2;
  }
  s_.video.push_remote_frame(it->second.user, *source, std::move(frame));
}

// Polls until the stack answers with a timeout, which means it has nothing more to hand out for
// now; that instant then limits the wait in pass. Datagrams to send and events are handled in the
// order they come out.
SfuSession::Outcome SfuSession::drain_media(Instant now) {
  for (;;) {
    rtc::Output out = conn_->poll_output();
    if (auto* to = std::get_if<rtc::Timeout>(&out)) {
      media_timeout_ = to->at;
      return std::nullopt;
    }
    if (auto* t = std::get_if<rtc::Transmit>(&out)) {
      transmit(std::move(*t));
      continue;
    }
    auto& ev = std::get<rtc::Event>(out);
    if (auto* st = std::get_if<rtc::event::IceStateChanged>(&ev)) {
      log::debug(kImp, "ICE {}", rtc::to_string(st->state));
      if (st->state == rtc::IceState::disconnected) {
        // The time for kDisconnectLimit starts here, and any other ICE state clears it, so a short
        // dip that recovers within the limit does not end the session.
        disconnected_since_ = now;
      } else {
        disconnected_since_.reset();
      }
    } else if (std::holds_alternative<rtc::event::Connected>(ev)) {
      connected_ = true;
      // A working connection ends the back-off series: the next failure counts as attempt 0 again.
      s_.attempts = 0;
      s_.announce([](audio::MediaSnapshot& st) {
        const bool changed = !st.connected || st.connecting;
        st.connected = true;
        st.connecting = false;
        return changed;
      });
    } else if (auto* rtt = std::get_if<rtc::event::RoundTripTime>(&ev)) {
      const auto ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(rtt->rtt).count());
      s_.announce([&](audio::MediaSnapshot& st) {
        if (st.rtt_ms == ms) return false;
        st.rtt_ms = ms;
        return true;
      });
    } else if (auto* m = std::get_if<rtc::event::MediaReceived>(&ev)) {
      on_media(*m);
    } else if (auto* v = std::get_if<rtc::event::VideoFrameReceived>(&ev)) {
      on_video(*v);
    } else if (auto* k = std::get_if<rtc::event::KeyframeRequest>(&ev)) {
      // Lines "1" and "2" carry this client's own video, so the request concerns what it sends.
      // Without a rid, all layers are asked for a keyframe.
      if (k->mid == "1" || k->mid == "2") {
        const auto source = k->mid == "1" ? video::VideoSource::camera : video::VideoSource::screen;
        s_.video.request_keyframe(source, k->rid ? layer_of_rid(k->rid) : video::kAllLayers);
      }
    } else if (auto* e = std::get_if<rtc::event::Error>(&ev)) {
      log::warn(kImp, "WebRTC: {}", e->message);
    }
  }
}

// Before the first connection the limit runs from started_: 15 s, or 20 s while a relay exists or
// is being allocated, so one begun after 3 s still has about 17 s. Once connected, only the time
// spent disconnected counts.
SfuSession::Outcome SfuSession::check_ice_timers(Instant now) {
  const bool relaying = pending_relay_.has_value() || relay_.has_value();
  if (!connected_ && now - started_ > (relaying ? kRelayIceLimit : kIceLimit))
    return SessionOutcome{std::string(reason::ice_timeout)};
  if (disconnected_since_ && now - *disconnected_since_ > kDisconnectLimit)
    return SessionOutcome{std::string(reason::ice_disconnected)};
  // Starts one relay at a time, and needs both a TURN server and the unit's address from its SDP.
  // A forced relay skips the 3 s wait but not these conditions.
  if (!connected_ && !relaying && turn_server_ && sfu_addr_ && (force_relay_ || now - started_ > kRelayAfter)) {
    log::info(kNet, "sem UDP até o SFU: tentando TURN/TLS");
    pending_relay_ = start_turn_relay(*turn_server_, *sfu_addr_);
  }
  return std::nullopt;
}

void SfuSession::on_voice_frame(audio::VoicePacket packet, Instant now) {
  if (direct_active()) {
    // The level is sent as a positive number below full scale: -30 dBov becomes 30, and the clamp
    // keeps it within the 7 bits of the RTP audio level.
    const uint8_t lvl = static_cast<uint8_t>(std::clamp<int>(-packet.level_dbov, 0, 127));
    if (direct_->send_audio(0, packet.data, static_cast<uint32_t>(packet.rtp_ts), rtc::AudioLevel{packet.speaking, lvl}))
      s_.direct_audio_frames.fetch_add(1);
    // Returns even if the direct send failed, so a voice frame never goes out on both paths.
    return;
  }
  if (!connected_) return;
  auto pt = conn_->payload_type("0", "opus");
  if (!pt) return;
  const uint8_t level = static_cast<uint8_t>(std::clamp<int>(-packet.level_dbov, 0, 127));
  (void)conn_->write_media(now, "0", *pt, static_cast<uint32_t>(packet.rtp_ts), packet.data,
                           std::nullopt, rtc::AudioLevel{packet.speaking, level});
}

void SfuSession::write_video(const audio::EncodedVideoFrame& f, Instant now) {
  const std::string_view mid = f.source == 1 ? "2" : "1";
  const std::string_view codec = f.codec == 1 ? "VP8" : "H264";
  if (direct_active()) {
    direct_->send_video(static_cast<video::VideoSource>(f.source), f.layer, codec, f.rtp_timestamp, f.payload);
    s_.direct_video_frames.fetch_add(1);
    return;
  }
  if (!connected_) return;
  // Through the relay, video shares one TCP connection with the audio, so the pacer may refuse a
  // frame by looking at the bytes already queued. A refused frame is dropped without a log line.
  if (relayed() && !pacer_.admit(static_cast<video::VideoSource>(f.source), f.layer, f.keyframe, f.payload.size(),
                                 relay_->stats()->large_queued_bytes.load(), now))
    return;
  auto pt = conn_->payload_type(mid, codec);
  if (!pt) {
    log::warn(kImp, "vídeo sem tipo de carga para {}", codec);
    return;
  }
  if (auto r = conn_->write_media(now, mid, *pt, f.rtp_timestamp, f.payload, layer_rid_of(f.layer)); !r)
    log::warn(kImp, "vídeo {} {}: {}", source_name(f.source), layer_rid_of(f.layer), r.error());
}

void SfuSession::send_screen_audio(const audio::SessionCmd::ScreenAudio& f, Instant now) {
  if (direct_active()) {
    if (direct_->send_audio(3, f.data, static_cast<uint32_t>(f.rtp_ts), std::nullopt))
      s_.direct_screen_audio_frames.fetch_add(1);
    return;
  }
  if (!connected_) return;
  auto pt = conn_->payload_type("3", "opus");
  if (!pt) return;
  (void)conn_->write_media(now, "3", *pt, static_cast<uint32_t>(f.rtp_ts), f.data);
}

void SfuSession::on_command(audio::SessionCmd cmd, Instant now) {
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, audio::SessionCmd::Video>) {
          write_video(c.frame, now);
        } else if constexpr (std::is_same_v<T, audio::SessionCmd::ScreenAudio>) {
          send_screen_audio(c, now);
        } else if constexpr (std::is_same_v<T, audio::SessionCmd::Signal>) {
          // Without a direct call direct_.get() is null; accepts decides from the call, the room
          // and the sender, and a null result drops the signal.
          if (auto* call = direct::DirectCall::accepts(direct_.get(), c.room, c.from)) call->handle_signal(c.data);
        }
      },
      cmd.value);
}

// Text that is not a JSON object, or has no usable "t", is ignored rather than ending the session.
// Failures come from a rejected SDP, a failed send or an "error" message.
asio::awaitable<SfuSession::Outcome> SfuSession::on_message(const std::string& text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) co_return std::nullopt;
  const bj::object& o = parsed->get_object();
  const bj::value* tv = o.if_contains("t");
  if (!tv || !tv->is_string()) co_return std::nullopt;
  const std::string_view t = tv->get_string();
  // The handled types run from 4 letters ("join", "loss") to 8 ("speakers"). A new type outside
  // that range needs this bound changed, or it never reaches its branch.
  if (t.size() < 4 || t.size() > 8) co_return std::nullopt;

  if (t == "welcome") {
    you_ = string_or_empty(o.if_contains("you"));
    auto peers = string_list(o.if_contains("peers"), true);
    set_peer_list(s_, peers);
    if (direct_) direct_->queue_hello(std::ranges::find(peers, direct_->peer()) != peers.end());
  } else if (t == "join") {
    const std::string user = string_or_empty(o.if_contains("user"));
    if (!user.empty()) {
      s_.announce([&](audio::MediaSnapshot& st) {
        if (std::ranges::any_of(st.peers, [&](const audio::PeerLevel& p) { return p.user == user; }))
          return false;
        st.peers.push_back(audio::PeerLevel{user, 0, 0, false, false});
        return true;
      });
    }
    if (direct_ && user == direct_->peer()) direct_->queue_hello(true);
  } else if (t == "leave") {
    const std::string user = string_or_empty(o.if_contains("user"));
    if (direct_ && user == direct_->peer()) direct_->queue_hello(false);
    remove_peer(s_, user);
    s_.video.remove_remote_stream(user, video::VideoSource::camera);
    s_.video.remove_remote_stream(user, video::VideoSource::screen);
  } else if (t == "loss") {
    const bj::value* pct = o.if_contains("pct");
    std::optional<uint64_t> p;
    // The integer may be held as signed or unsigned, so both are tried. Negative and non-integer
    // values leave p empty and the last report stands; a value of 250 is stored as 100.
    if (pct && pct->is_int64() && pct->get_int64() >= 0) p = static_cast<uint64_t>(pct->get_int64());
    if (pct && pct->is_uint64()) p = pct->get_uint64();
    if (p) {
      s_.server_loss_pct = static_cast<uint32_t>(std::min<uint64_t>(*p, 100));
      s_.loss_report_ms = s_.now_ms();
    }
  } else if (t == "speakers") {
    // In a direct call direct_pass writes this same list from the peer's own audio, and the unit's
    // list would overwrite it.
    if (!direct_active()) set_server_speakers(s_, string_list(o.if_contains("list"), false));
  } else if (t == "offer") {
    // A moved-from map has no guaranteed content, hence the clear. The old tracks are kept to find
    // lines that vanished, whose video streams are removed below.
    const std::map<std::string, Track> previous = std::move(tracks_);
    tracks_.clear();
    if (const bj::value* tr = o.if_contains("tracks"); tr && tr->is_object()) {
      for (const auto& [mid, v] : tr->get_object()) {
        const auto* e = v.if_object();
        tracks_[std::string(mid)] = Track{string_or_empty(e ? e->if_contains("user") : nullptr),
                                          string_or_empty(e ? e->if_contains("source") : nullptr)};
      }
    }
    for (const auto& [mid, track] : previous) {
      auto source = video_source_of(track.source);
      if (source && !tracks_.contains(mid)) s_.video.remove_remote_stream(track.user, *source);
    }
    // Kept from the first SDP that has a UDP candidate, whether offer or answer; start_turn_relay
    // needs it as the relay's destination.
    if (!sfu_addr_) sfu_addr_ = first_udp_candidate(string_or_empty(o.if_contains("sdp")));
    auto answer = conn_->accept_offer(string_or_empty(o.if_contains("sdp")));
    if (!answer) co_return Outcome{SessionOutcome{"sdp: " + answer.error()}};
    bj::object msg;
    msg["t"] = "answer";
    msg["sdp"] = *answer;
    auto sending = send_json(msg);
    if (auto out = co_await std::move(sending)) co_return out;
    TrackList mics, screens;
    for (const auto& [mid, track] : tracks_) {
      if (track.source == "mic") mics.emplace_back(track.user, mid);
      if (track.source == "screenAudio") screens.emplace_back(track.user, mid);
    }
    sync_mic_peers(s_, mics);
    sync_screen_audio_peers(s_, screens);
  } else if (t == "answer") {
    const std::string sdp = string_or_empty(o.if_contains("sdp"));
    if (auto r = conn_->accept_answer(sdp); !r) co_return Outcome{SessionOutcome{"sdp: " + r.error()}};
    if (!sfu_addr_) sfu_addr_ = first_udp_candidate(sdp);
    log::debug(kNet, "resposta do SFU:\n{}", net::redact_sdp(sdp));
  } else if (t == "error") {
    const bj::value* code = o.if_contains("code");
    const bj::value* message = o.if_contains("message");
    log::warn(kNet, "SFU: {} {}", code ? bj::serialize(*code) : "null",
              message ? bj::serialize(*message) : "null");
    const std::string c = code && code->is_string() ? std::string(code->get_string()) : "error";
    // The code becomes the reason that backoff_delay and run_task compare: "full" gives "sfu:full"
    // and a first wait of 5 s, "replaced" gives an end without Resync. A code that is missing or
    // not a string gives "sfu:error".
    co_return Outcome{SessionOutcome{std::string(reason::sfu) + c}};
  }
  co_return std::nullopt;
}

// One turn of the session: it returns after a single event, so the steps before the wait run again
// between two events. What an event hands to the media stack is therefore drained and sent early
// in the next pass, before that pass can wait.
asio::awaitable<SfuSession::Outcome> SfuSession::pass() {
  // 1. Time for the media stack.
  Instant now = sleeper_->now();
  conn_->handle_timeout(now, std::chrono::system_clock::now());
  // 2. and 3. What the unit must hear of this client.
  auto audio_state = sync_audio_state();
  if (auto out = co_await std::move(audio_state)) co_return out;
  auto layers = sync_layer_wishes();
  if (auto out = co_await std::move(layers)) co_return out;
  // 4. Layer requests through a connected direct call. While the media goes through the relay
  //    the pacer ticks; the first pass after it no longer does resets it. Its actions go to the
  //    video engine in order.
  if (direct_active()) {
    std::vector<std::pair<uint8_t, std::optional<uint8_t>>> wishes;
    {
      auto w = s_.video_layers.lock();
      for (const auto& [key, layer] : *w)
        if (key.first == direct_->peer()) wishes.emplace_back(key.second, layer);
    }
    for (auto [source, layer] : wishes)
      send_layer_request(*direct_, static_cast<video::VideoSource>(source), layer ? layer_rid_of(*layer) : "off");
  } else if (relayed()) {
    std::vector<net::PacerAction> actions;
    pacer_.tick(*relay_->stats(), now, actions);
    pacer_running_ = true;
    apply_pacer(actions);
  } else if (pacer_running_) {
    std::vector<net::PacerAction> actions;
    pacer_.reset(actions);
    pacer_running_ = false;
    apply_pacer(actions);
  }
  // 5. The direct call.
  direct_pass(now);
  // 6. The media stack's outputs.
  if (auto out = drain_media(now)) co_return out;
  // 7. ICE timers, on the instant taken again.
  now = sleeper_->now();
  if (auto out = check_ice_timers(now)) co_return out;
  // 8. The next wake-up.
  Instant wake_at = now + kMaxWait;
  // media_timeout_ may already lie in the past; the max turns that into now, and the wait ends at
  // once as a deadline. With 20 ms to the media timeout and 3 s to the ping, wake_at is 20 ms
  // ahead.
  wake_at = std::min(wake_at, std::max(media_timeout_, now));
  wake_at = std::min(wake_at, next_ping_);
  if (direct_wake_) wake_at = std::min(wake_at, std::max(*direct_wake_, now));

  // 9. The first ready event, examined from a random start.
  auto wake = sleeper_->waker();
  // Arming comes before the checks below; a datagram that completes in between leaves its done
  // flag set, so the wake-up is not lost.
  udp_->arm(wake);
  ws_->arm_read(wake);
  if (pending_relay_) pending_relay_->result.set_waker(wake);
  if (relay_) relay_->received().set_waker(wake);
  // The watch follows the link: a new link (or none) replaces it.
  const uint64_t link_serial = direct_ ? direct_->link_serial() : 0;
  // The system may reuse a closed descriptor's number, so the serial tells links apart; 0 means no
  // link.
  if (direct_watch_ && direct_watch_->serial != link_serial) direct_watch_.reset();
  if (!direct_watch_ && link_serial != 0)
    direct_watch_ = std::make_unique<DirectWatch>(executor_, direct_->socket_fd(), link_serial);
  if (direct_watch_) direct_watch_->arm(wake);
  enum Ev { datagram, direct_datagram, voice, relay_start, relay_datagram, cmd, ws, ping, deadline };
  std::array<Ev, 9> ready{};
  for (;;) {
    size_t n = 0;
    // The stop signal goes first: stopping also closes the voice channel, and a stopped
    // session owes the unit its close frame.
    if (!start_.stop.empty() || start_.stop.is_finished()) {
      auto closing = ws_->close();
      co_await std::move(closing);
      co_return Outcome{SessionOutcome{}};
    }
    if (udp_->slot->done) ready[n++] = datagram;
    if (direct_watch_ && direct_watch_->slot->done) ready[n++] = direct_datagram;
    // A finished channel without a result also counts as ready; otherwise an allocation that ended
    // silently would leave pending_relay_ set.
    if (pending_relay_ && (!pending_relay_->result.empty() || pending_relay_->result.is_finished()))
      ready[n++] = relay_start;
    if (relay_ && (!relay_->received().empty() || relay_->received().is_finished())) ready[n++] = relay_datagram;
    // A closed voice channel is ready too, and try_recv then returns nothing, which ends the
    // session as asked. The command channel has no such test, so its end alone changes nothing.
    if (!start_.voice.empty() || start_.voice.is_finished()) ready[n++] = voice;
    if (!start_.cmds.empty()) ready[n++] = cmd;
    if (auto peeked = ws_->take()) {
      pending_ws_ = std::move(peeked);
    }
    if (pending_ws_) ready[n++] = ws;
    const Instant t = sleeper_->now();
    if (t >= next_ping_) ready[n++] = ping;
    if (t >= wake_at) ready[n++] = deadline;
    if (n == 0) {
      auto waiting = sleeper_->wait_until(wake_at);
      co_await std::move(waiting);
      continue;
    }
    now = t;
    // Picking at random keeps a steady stream on one input, such as datagrams, from starving the
    // others. Unpicked datagrams and channel items stay ready for the next pass.
    switch (ready[pick_index(n)]) {
      case datagram: {
        auto& slot = *udp_->slot;
        slot.done = false;
        if (!slot.ec && slot.size > 0)
          conn_->handle_receive(now, std::span<const uint8_t>(slot.buffer.data(), slot.size),
                                to_rtc(slot.from), local_);
        co_return std::nullopt;
      }
      case direct_datagram:
        // The next pass's direct step reads every waiting datagram.
        direct_watch_->slot->done = false;
        co_return std::nullopt;
      case voice: {
        auto packet = start_.voice.try_recv();
        if (!packet) co_return Outcome{SessionOutcome{}};
        on_voice_frame(std::move(*packet), now);
        co_return std::nullopt;
      }
      case cmd: {
        if (auto c = start_.cmds.try_recv()) on_command(std::move(*c), now);
        co_return std::nullopt;
      }
      case relay_start: {
        // The result must be taken out before the reset, which gives up the channel it sits in.
        auto result = pending_relay_->result.try_recv();
        pending_relay_.reset();
        if (result) on_relay_result(std::move(*result));
        else log::warn(kNet, "relay TURN: a alocação terminou sem resultado");
        co_return std::nullopt;
      }
      case relay_datagram: {
        auto d = relay_->received().try_recv();
        if (!d) {
          // The relay ended (the server closed or the connection failed).
          log::warn(kNet, "relay TURN fechado");
          relay_.reset();
          co_return std::nullopt;
        }
        log::trace(kNet, "relay <- {} ({} B)", d->addr.to_string(), d->data.size());
        // Relayed datagrams are presented as arriving on local_, the same host candidate as plain
        // UDP, so the media stack sees one local address for both paths.
        conn_->handle_receive(now, d->data, d->addr, local_);
        co_return std::nullopt;
      }
      case ws: {
        net::Incoming in = std::move(*pending_ws_);
        pending_ws_.reset();
        switch (in.kind) {
          case net::Incoming::Kind::text: {
            auto handling = on_message(in.text);
            co_return co_await std::move(handling);
          }
          case net::Incoming::Kind::other: co_return std::nullopt;
          case net::Incoming::Kind::closed:
            co_return Outcome{SessionOutcome{std::string(reason::ws_closed) + " " + in.text}};
          case net::Incoming::Kind::ended: co_return Outcome{SessionOutcome{std::string(reason::ws_closed)}};
          case net::Incoming::Kind::failed: co_return Outcome{SessionOutcome{"ws: " + in.text}};
        }
        co_return std::nullopt;
      }
      case ping: {
        // Adding to the old instant keeps the 15 s grid: a ping handled 0.2 s late does not shift
        // the next one.
        next_ping_ += kKeepalive;
        auto pinging = ws_->ping();
        if (auto err = co_await std::move(pinging)) co_return Outcome{SessionOutcome{std::move(*err)}};
        co_return std::nullopt;
      }
      default: co_return std::nullopt;
    }
  }
}

turn::PendingRelay SfuSession::start_turn_relay(const turn::TurnServer& server, rtc::SocketAddr sfu) {
  turn::AllocateOptions o;
  o.clock = sleeper_->clock_handle();
  o.tls = options_.turn_tls;
  return turn::start_allocation(executor_, server, sfu, std::move(o));
}

void SfuSession::on_relay_result(turn::AllocateResult result) {
  if (!result) {
    log::warn(kNet, "{}", result.error());
    return;
  }
  log::info_fields(kNet, "relay TURN aberto",
                   {{"relay", result->relayed_address().to_string()},
                    {"sfu", sfu_addr_ ? sfu_addr_->to_string() : std::string()}});
  relay_ = std::move(*result);
}

void SfuSession::send_layer_request(direct::DirectCall& call, video::VideoSource source, std::string_view rid) {
  call.send_layer_request(source, rid);
}

// Each early return leaves direct_ unset, and the session then runs through the unit alone. Room
// and user come from the join token's claims, and without both as strings there is no direct call.
void SfuSession::direct_set_up() {
  if (!s_.direct_requested.load()) return;
  auto claims = net::decode_jwt_payload(start_.token);
  if (!claims || !claims->is_object()) return;
  const auto* room = claims->get_object().if_contains("room");
  const auto* user = claims->get_object().if_contains("user");
  if (!room || !room->is_string() || !user || !user->is_string()) return;
  auto rights = net::publish_rights(*claims).value_or(net::PublishRights{});
  std::vector<std::string> urls;
  {
    auto servers = s_.ice_servers.lock();
    for (const auto& srv : *servers) urls.insert(urls.end(), srv.urls.begin(), srv.urls.end());
  }
  direct_ = direct::DirectCall::create(std::string(room->get_string()), std::string_view(user->get_string()), rights,
                                       direct::stun_servers(urls), executor_, sleeper_->clock_handle(),
                                       direct::parse_cut(std::getenv("ZUNA_DIRECT_CUT")));
}

// The socket is read before poll so that poll sees what just arrived. The change of active state
// is handled after the items, and only on an edge, by comparing with reported_active.
void SfuSession::direct_pass(Instant now) {
  direct_wake_.reset();
  if (!direct_) return;
  direct_->read_socket();
  std::vector<direct::DirectItem> items;
  direct_wake_ = direct_->poll(items);
  const std::string& peer = direct_->peer();
  for (auto& it : items) {
    switch (it.kind) {
      case direct::DirectItem::Kind::mic_audio: {
        auto& m = it.audio;
        // The level counts down from full scale, so 49 or less is -49 dBov or louder; quieter
        // packets do not count as speech even with the voice flag.
        if (m.audio_level && m.audio_level->voice && m.audio_level->level <= 49) peer_voiced_at_ = now;
        push_mic_packet(s_, peer,
                        jitter::AudioPacket{std::make_shared<const std::vector<uint8_t>>(std::move(m.payload)),
                                            m.sequence, m.rtp_time, m.arrival});
        break;
      }
      case direct::DirectItem::Kind::screen_audio: {
        auto& m = it.audio;
        push_direct_screen_audio_packet(
            s_, peer,
            jitter::AudioPacket{std::make_shared<const std::vector<uint8_t>>(std::move(m.payload)), m.sequence,
                                m.rtp_time, m.arrival});
        break;
      }
      case direct::DirectItem::Kind::video: {
        video::EncodedFrame frame;
        frame.rtp_timestamp = it.rtp_time;
        frame.payload = std::move(it.payload);
        frame.keyframe = it.keyframe;
        frame.codec = it.codec == "H264" ? 0 : it.codec == "VP8" ? 1 : 2;
        frame.layer = 0;
        s_.video.push_remote_frame(peer, it.source, std::move(frame));
        break;
      }
      case direct::DirectItem::Kind::keyframe_needed: s_.video.resync_remote_layer(peer, it.source, 0); break;
      case direct::DirectItem::Kind::keyframe_wanted: {
        const std::string& rid = it.source == video::VideoSource::camera ? direct_->camera_rid() : direct_->screen_rid();
        if (rid != "off") s_.video.request_keyframe(it.source, rid == "h" ? 0 : rid == "m" ? 1 : 2);
        break;
      }
    }
  }
  for (auto& o : direct_->take_outbox()) s_.emit(audio::MediaEvent{audio::MediaEvent::DirectSignal{peer, std::move(o)}});
  const bool active = direct_->is_active();
  if (active != direct_->reported_active) {
    direct_->reported_active = active;
    set_direct_peer(s_, active ? std::optional<std::string>(peer) : std::nullopt);
    if (!active) {
      // While the call ran, the peer's video came over the direct link; a decoder needs a keyframe
      // before it can go on with the unit's stream.
      for (const auto& [mid, t] : tracks_)
        if (t.user == peer && (t.source == "camera" || t.source == "screen")) (void)conn_->request_keyframe(mid);
      peer_voiced_at_.reset();
    }
  }
  if (active) {
    // Speech is held for 400 ms after the last voiced packet, so gaps between words do not make
    // the mark flicker: a packet at 0 ms keeps it true at 399 but not at 400.
    const bool speaking = peer_voiced_at_ && now - *peer_voiced_at_ < 400ms;
    if (speaking != peer_speaking_) {
      peer_speaking_ = speaking;
      set_server_speakers(s_, speaking ? std::vector<std::string>{peer} : std::vector<std::string>{});
    }
    if (auto rtt = direct_->rtt()) {
      const auto ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*rtt).count());
      s_.announce([&](audio::MediaSnapshot& st) {
        if (st.rtt_ms == ms) return false;
        st.rtt_ms = ms;
        return true;
      });
    }
  }
}

void SfuSession::apply_pacer(const std::vector<net::PacerAction>& actions) {
  for (const auto& a : actions) {
    if (a.kind == net::PacerAction::Kind::set_layer_active) s_.video.set_layer_active(a.source, a.layer_command());
    else s_.video.request_keyframe(a.source, a.layer);
  }
}

audio::SessionStarter session_starter(SessionOptions options) {
  return [options](Runtime& rt, audio::SessionStart start) {
    auto session = std::make_shared<SfuSession>(std::move(start), options);
    // The lambda captures nothing and takes the session as a parameter, which is kept in the
    // coroutine frame. A capture would live in the lambda object, which is gone when the coroutine
    // resumes later. The shared_ptr keeps the session alive until run_task has ended.
    auto body = [](std::shared_ptr<SfuSession> s) -> asio::awaitable<void> {
      auto task = s->run_task();
      co_await std::move(task);
    };
    rt.spawn(body(std::move(session)));
  };
}

}  // namespace zuna::imp
