/*
 * Accepts WebSocket clients on loopback, gives each a media connection on a UDP socket of its own,
 * and forwards audio and video among them while recording what each client sent. One io thread
 * runs the coroutines and uses the connections; public methods called from other threads read the
 * records under Impl::mu or post their act to that thread. A client passes from accept_loop
 * through serve and serve_http to serve_ws, after which its messages enter at on_text and its
 * datagrams at udp_loop. Both lead to drive, which sends pending output and forwards received
 * media. Records change through bump, which wakes the wait methods.
 */
#include "tools/fake-sfu/src/fake_sfu.hpp"

#include "tools/fake-backend/src/fake_backend.hpp"
#include "zuna-base/src/json/text.hpp"
#include "zuna-base/src/json/write.hpp"
#include "zuna-base/src/net/streams.hpp"
#include "zuna-media/src/net/claims.hpp"
#include "zuna-media/src/rtc/connection.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace zuna::fake {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace bj = boost::json;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using boost::system::error_code;
using namespace std::chrono_literals;

namespace {

// What a connection's writer is told: a text frame, a close frame (with its reason), or a drop.
struct Out {
  enum class Kind { text, close, drop } kind = Kind::text;
  std::string text;
  std::optional<std::string> reason;
};

// Hides whether the WebSocket runs over a plain or a TLS stream, so Participant and write_loop
// need no template parameter. The Out is taken by reference and must live until the awaited write
// ends.
struct WsBase {
  virtual ~WsBase() = default;
  virtual asio::awaitable<void> write(const Out& o, error_code& ec) = 0;
};

template <class Ws>
struct WsOf final : WsBase {
  explicit WsOf(std::shared_ptr<Ws> w) : ws(std::move(w)) {}
  std::shared_ptr<Ws> ws;
  asio::awaitable<void> write(const Out& o, error_code& ec) override {
    if (o.kind == Out::Kind::text) {
      auto op = net::write_text(*ws, o.text, ec);
      co_await std::move(op);
    } else if (o.kind == Out::Kind::close) {
      websocket::close_reason r(websocket::close_code::normal);
      if (o.reason) r.reason = *o.reason;
      auto op = net::close(*ws, r, ec);
      co_await std::move(op);
    } else {
      // Closes the TCP socket beneath any TLS and WebSocket layer, so the client gets no close
      // frame. The pending read in serve_ws then fails, and that starts the usual clean-up.
      beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ec);
      beast::get_lowest_layer(*ws).socket().close(ec);
    }
  }
};

// A stream of another participant forwarded on one of this participant's lines.
struct Forward {
  std::string from;
  std::string source;  // "mic", "camera", "screen", "screenAudio"
  std::string from_mid;
};

}  // namespace

// One client connection and its records. The list, the loops and posted acts share ownership, so
// it outlives its socket. A user who connects again gets a new Participant, and the old one stays
// in the list with its records.
struct Participant {
  explicit Participant(asio::io_context& io) : socket(io), timer(io) {}
  std::string user;
  std::shared_ptr<WsBase> ws;
  std::deque<Out> out;
  // True while a write_loop runs. It keeps writes one at a time, as a WebSocket stream allows no
  // overlapping writes.
  bool writing = false;
  // Set once, when the read loop ends; the other loops stop on it and live() leaves the
  // participant out.
  bool done = false;
  // Null until an offer is taken up, so each user of it checks first or relies on negotiated.
  std::unique_ptr<rtc::Connection> conn;
  udp::socket socket;
  rtc::SocketAddr addr;
  asio::steady_timer timer;
  std::array<uint8_t, 2048> buffer{};
  udp::endpoint from;
  // Start of the clock for the ice_stops_after switch.
  std::optional<std::chrono::steady_clock::time_point> offered_at;
  bool negotiated = false;
  // Mids 0 to 3 are the client's own lines, so the lines this unit offers start at 4.
  int next_mid = 4;
  std::map<std::string, Forward> forwards;                  // our mid -> forwarded stream
  // With no entry, forward_video sends layer "l".
  std::map<std::pair<std::string, std::string>, std::string> showing;  // (user, source) -> rid
  // Recorded, under Impl::mu.
  std::vector<std::string> messages;
  std::vector<SfuPacket> packets;
  std::vector<std::pair<std::string, std::optional<std::string>>> keyframe_requests;
  bool ice = false;
  bool closed_by_client = false;
  size_t pings = 0;
};

struct FakeSfu::Impl {
  // Coroutines still suspended in the io_context hold sockets and Participants; destroying the
  // context here frees them while the other members still exist. The acceptor goes first because
  // it needs its context alive.
  ~Impl() {
    acceptor.reset();
    io_holder.reset();
  }
  SfuOptions options;
  std::unique_ptr<asio::io_context> io_holder = std::make_unique<asio::io_context>();
  // Refers to what io_holder owns, so io_holder must stay declared above it, and the acceptor
  // below.
  asio::io_context& io = *io_holder;
  std::optional<tcp::acceptor> acceptor{std::in_place, io};
  // Set only when TLS was asked for; serve and url choose by its presence.
  std::optional<ssl::context> tls;
  std::string cert_pem;
  uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  SfuSwitches switches;
  std::vector<std::shared_ptr<Participant>> parts;  // io thread adds; read under mu
  size_t ended = 0;

  // The predicate runs with mu held, so it must read the fields directly. Calling newest() or
  // another locking method from it would deadlock, which is why the wait methods repeat the search
  // by user.
  template <class Pred>
  bool wait(Pred pred, std::chrono::milliseconds timeout) const {
    std::unique_lock l(mu);
    return cv.wait_for(l, timeout, pred);
  }
  // The change runs under mu and must not lock it again. Waiters are notified after the lock is
  // released, so they do not wake only to block on it.
  void bump(auto&& change) {
    {
      std::lock_guard l(mu);
      change();
    }
    cv.notify_all();
  }
  // Searches from the back, so a user's latest connection wins, even one that has ended. Null when
  // the user never connected.
  std::shared_ptr<Participant> newest(const std::string& user) const {
    std::lock_guard l(mu);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      if ((*it)->user == user) return *it;
    return nullptr;
  }
  // A copy, so one message or datagram is judged by one set of switches even if set_switches runs
  // meanwhile.
  SfuSwitches current_switches() const {
    std::lock_guard l(mu);
    return switches;
  }
  // Returns a copy rather than iterating under the lock: callers drive connections, and drive
  // takes mu through bump.
  std::vector<std::shared_ptr<Participant>> live() const {
    std::vector<std::shared_ptr<Participant>> out;
    std::lock_guard l(mu);
    for (auto& p : parts)
      if (!p->done) out.push_back(p);
    return out;
  }

  // Everything below runs on the io thread.
  void push(const std::shared_ptr<Participant>& p, Out o) {
    p->out.push_back(std::move(o));
    // A running write_loop will reach the new item by itself, so a second one is not started.
    if (p->writing || !p->ws) return;
    p->writing = true;
    asio::co_spawn(io, write_loop(p), asio::detached);
  }
  asio::awaitable<void> write_loop(std::shared_ptr<Participant> p) {
    while (!p->out.empty() && !p->done) {
      // The item moves into this coroutine's frame, where it stays valid while the write is
      // suspended.
      Out o = std::move(p->out.front());
      p->out.pop_front();
      error_code ec;
      auto op = p->ws->write(o, ec);
      co_await std::move(op);
      if (ec) break;
    }
    p->writing = false;
  }
  void send_json(const std::shared_ptr<Participant>& p, const bj::object& o) {
    push(p, Out{Out::Kind::text, json::to_compact(o), std::nullopt});
  }

  // Empties the connection's output until it only asks for a timeout. Call it after each act on a
  // connection, since datagrams leave here and nowhere else. Forwarding calls it in turn for the
  // receivers.
  void drive(const std::shared_ptr<Participant>& p) {
    if (!p->conn) return;
    for (;;) {
      rtc::Output out = p->conn->poll_output();
      // The requested time is not used, because tick_loop calls handle_timeout every 5 ms anyway.
      if (std::holds_alternative<rtc::Timeout>(out)) break;
      if (auto* t = std::get_if<rtc::Transmit>(&out)) {
        error_code ec;
        udp::endpoint to(asio::ip::make_address(t->destination.ip_string(), ec), t->destination.port);
        // A failed send is treated like a lost datagram.
        if (!ec) p->socket.send_to(asio::buffer(t->data), to, 0, ec);
        continue;
      }
      auto& ev = std::get<rtc::Event>(out);
      if (std::holds_alternative<rtc::event::Connected>(ev)) {
        bump([&] { p->ice = true; });
      } else if (auto* m = std::get_if<rtc::event::MediaReceived>(&ev)) {
        // The record is finished, and mu released, before forwarding starts, since live() locks mu
        // again.
        bump([&] { p->packets.push_back({m->mid, m->rid, m->payload.size(), false, std::chrono::steady_clock::now()}); });
        forward_audio(p, *m);
      } else if (auto* v = std::get_if<rtc::event::VideoFrameReceived>(&ev)) {
        bump([&] { p->packets.push_back({v->mid, v->rid, v->data.size(), true, std::chrono::steady_clock::now()}); });
        forward_video(p, *v);
      } else if (auto* k = std::get_if<rtc::event::KeyframeRequest>(&ev)) {
        bump([&] { p->keyframe_requests.emplace_back(k->mid, k->rid); });
      }
    }
  }

  // Passes the payload on, with the sender's RTP time and level, to each other negotiated
  // participant that has a line for this user and mid.
  void forward_audio(const std::shared_ptr<Participant>& from, const rtc::event::MediaReceived& m) {
    for (auto& r : live()) {
      if (r == from || !r->negotiated) continue;
      for (auto& [mid, f] : r->forwards) {
        if (f.from != from->user || f.from_mid != m.mid) continue;
        // The payload type is looked up on the receiver's connection, as each connection
        // negotiates its own numbers. Without one for Opus the packet is skipped.
        if (auto pt = r->conn->payload_type(mid, "opus"))
          (void)r->conn->write_media(std::chrono::steady_clock::now(), mid, *pt, m.rtp_time, m.payload,
                                     std::nullopt, m.audio_level);
        drive(r);
      }
    }
  }

  // Works like forward_audio but sends whole frames, and only those of the one layer the receiver
  // shows.
  void forward_video(const std::shared_ptr<Participant>& from, const rtc::event::VideoFrameReceived& v) {
    for (auto& r : live()) {
      if (r == from || !r->negotiated) continue;
      for (auto& [mid, f] : r->forwards) {
        if (f.from != from->user || f.from_mid != v.mid) continue;
        auto shown = r->showing.find({f.from, f.source});
        const std::string rid = shown == r->showing.end() ? "l" : shown->second;
        // A frame without a rid counts as "h". So a receiver that reported "h" gets "h" frames and
        // frames without a rid, while one that reported nothing gets only "l".
        if (v.rid.value_or("h") != rid) continue;
        if (auto pt = r->conn->payload_type(mid, v.codec))
          (void)r->conn->write_media(std::chrono::steady_clock::now(), mid, *pt, v.rtp_time, v.data);
        drive(r);
      }
    }
  }

  // Adds the sender's four lines to the receiver's connection and offers them.
  void offer_streams(const std::shared_ptr<Participant>& to, const std::vector<std::shared_ptr<Participant>>& from) {
    // The mids a client uses for its own lines. on_text relies on the same numbers when it asks
    // for a keyframe.
    static const std::pair<const char*, const char*> kLines[] = {
        {"0", "mic"}, {"1", "camera"}, {"2", "screen"}, {"3", "screenAudio"}};
    bool added = false;
    for (auto& f : from) {
      for (auto [from_mid, source] : kLines) {
        bool have = false;
        // A user's line is added once per receiver. A sender that reconnects under the same user
        // name therefore keeps the mids it had there, and no new offer is made for it.
        for (auto& [mid, fw] : to->forwards) have = have || (fw.from == f->user && fw.from_mid == from_mid);
        if (have) continue;
        // The first peer's lines get mids 4 to 7, the next peer's 8 to 11. The number moves on
        // even if add_media fails, so it is not used twice.
        const std::string mid = std::to_string(to->next_mid++);
        const bool audio = std::string_view(from_mid) == "0" || std::string_view(from_mid) == "3";
        rtc::MediaConfig cfg{audio ? rtc::MediaKind::audio : rtc::MediaKind::video, mid,
                             rtc::Direction::sendonly, {}, std::string_view(from_mid) == "3"};
        if (!to->conn->add_media(cfg)) continue;
        to->forwards[mid] = Forward{f->user, source, from_mid};
        added = true;
      }
    }
    if (!added) return;
    auto sdp = to->conn->create_offer();
    if (!sdp) return;
    bj::object tracks;
    // Names all forwarded lines, earlier ones too, and not just those added now.
    for (auto& [mid, fw] : to->forwards) tracks[mid] = bj::object{{"user", fw.from}, {"source", fw.source}};
    bj::object msg;
    msg["t"] = "offer";
    msg["tracks"] = std::move(tracks);
    msg["sdp"] = *sdp;
    send_json(to, msg);
    drive(to);
  }

  void on_text(const std::shared_ptr<Participant>& p, const std::string& text) {
    // Recorded before parsing, so messages() also shows text that is not JSON or has an unknown
    // type.
    bump([&] { p->messages.push_back(text); });
    auto v = json::parse(text);
    if (!v || !v->is_object()) return;
    const auto& o = v->get_object();
    const auto* t = o.if_contains("t");
    if (!t || !t->is_string()) return;
    const std::string_view type = t->get_string();
    // A missing or non-string field reads as an empty string.
    auto str = [&](const char* k) -> std::string {
      const auto* x = o.if_contains(k);
      return x && x->is_string() ? std::string(x->get_string()) : std::string();
    };
    const SfuSwitches sw = current_switches();
    // Once a connection exists, a further offer is only recorded. The two switches below return
    // before one is made, so a client they turned away can offer again under new switches.
    if (type == "offer" && !p->conn) {
      p->offered_at = std::chrono::steady_clock::now();
      if (sw.withhold_answer) return;
      if (sw.bad_answer_sdp) {
        send_json(p, bj::object{{"t", "answer"}, {"sdp", "not sdp"}});
        return;
      }
      auto made = rtc::Connection::create();
      if (!made) return;
      p->conn = std::move(*made);
      rtc::Candidate host;
      host.address = p->addr;
      (void)p->conn->add_local_candidate(host);
      auto answer = p->conn->accept_offer(str("sdp"));
      if (!answer) return;
      send_json(p, bj::object{{"t", "answer"}, {"sdp", *answer}});
      bj::array peers;
      std::vector<std::shared_ptr<Participant>> others;
      for (auto& q : live()) {
        // A participant that has not offered yet is left out of the welcome; when it does offer,
        // this client is told by a "join".
        if (q == p || !q->conn) continue;
        peers.push_back(bj::object{{"user", q->user}});
        others.push_back(q);
      }
      send_json(p, bj::object{{"t", "welcome"}, {"peers", std::move(peers)}, {"you", p->user}});
      // Forwarding skips receivers until this is set.
      p->negotiated = true;
      for (auto& q : others) send_json(q, bj::object{{"t", "join"}, {"user", p->user}});
      drive(p);
      // Lines go both ways: the newcomer is offered the others' streams, and each of them the
      // newcomer's. A third participant is thus offered eight lines, and the two before it four
      // more each.
      offer_streams(p, others);
      for (auto& q : others) offer_streams(q, {p});
    } else if (type == "answer" && p->conn) {
      (void)p->conn->accept_answer(str("sdp"));
      drive(p);
    } else if (type == "showing") {
      // Stored before the keyframe is requested, so that frame passes the layer test in
      // forward_video.
      p->showing[{str("user"), str("source")}] = str("rid");
      // The new layer needs a keyframe from its sender.
      if (auto from = newest(str("user")); from && from->conn) {
        // Any source other than "screen" is taken as the camera.
        const std::string mid = str("source") == "screen" ? "2" : "1";
        (void)from->conn->request_keyframe(mid, str("rid"));
        drive(from);
      }
    } else if (type == "layer" && str("rid") == "off") {
      // With the entry gone, forward_video goes by its default "l" again. A "layer" message with
      // another rid is only recorded.
      p->showing.erase({str("user"), str("source")});
    }
  }

  asio::awaitable<void> udp_loop(std::shared_ptr<Participant> p) {
    for (;;) {
      error_code ec;
      auto receiving = p->socket.async_receive_from(asio::buffer(p->buffer), p->from,
                                                    asio::redirect_error(asio::use_awaitable, ec));
      size_t n = co_await std::move(receiving);
      // serve_ws closes the socket when the client goes, which fails the pending receive and ends
      // this loop.
      if (ec || p->done) co_return;
      // Until an offer has made a connection, datagrams have no taker and are dropped.
      if (!p->conn || n == 0) continue;
      const SfuSwitches sw = current_switches();
      // Both ends of the range are let through: with 5000 and 5010, a datagram from port 5010
      // passes and one from 5011 is dropped.
      if (sw.udp_ports && (p->from.port() < sw.udp_ports->first || p->from.port() > sw.udp_ports->second))
        continue;
      // Only incoming datagrams are dropped after the limit; tick_loop goes on driving the
      // connection, so this side may still send.
      if (sw.ice_stops_after && p->offered_at &&
          std::chrono::steady_clock::now() - *p->offered_at > *sw.ice_stops_after)
        continue;
      auto src = rtc::SocketAddr::parse_ip(p->from.address().to_string(), p->from.port());
      if (!src) continue;
      p->conn->handle_receive(std::chrono::steady_clock::now(), std::span<const uint8_t>(p->buffer.data(), n),
                              *src, p->addr);
      drive(p);
    }
  }

  // Gives the connection its sense of time and sends whatever falls due, even when nothing
  // arrives.
  asio::awaitable<void> tick_loop(std::shared_ptr<Participant> p) {
    while (!p->done) {
      p->timer.expires_after(5ms);
      error_code ec;
      auto waiting = p->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      co_await std::move(waiting);
      // The wait's error is not looked at: a cancelled timer wakes the loop like an expired one,
      // and done, set before the cancel, ends it.
      if (p->done) break;
      if (p->conn) {
        p->conn->handle_timeout(std::chrono::steady_clock::now(), std::chrono::system_clock::now());
        drive(p);
      }
    }
  }

  // Runs a client's whole stay: takes the user from the token, accepts the upgrade, binds the UDP
  // socket, registers the participant, reads until an error, then cleans up and tells the others.
  template <class Ws>
  asio::awaitable<void> serve_ws(std::shared_ptr<Ws> ws, net::Request req) {
    auto p = std::make_shared<Participant>(io);
    std::string target(req.target());
    if (auto q = target.find("token="); q != std::string::npos) {
      // Skips the six characters of "token=" and cuts at the next "&", so "/sfu?token=abc&v=1"
      // gives "abc". With no token or no user claim the name stays empty and the client is still
      // accepted.
      std::string token = target.substr(q + 6);
      token = token.substr(0, token.find('&'));
      if (auto claims = net::decode_jwt_payload(token); claims && claims->is_object())
        if (const auto* u = claims->get_object().if_contains("user"); u && u->is_string())
          p->user = std::string(u->get_string());
    }
    error_code ec;
    auto accepting = net::accept(*ws, req, ec);
    co_await std::move(accepting);
    if (ec) co_return;
    p->ws = std::make_shared<WsOf<Ws>>(ws);
    // The participant owns the WebSocket, which owns this callback, so a shared handle here would
    // form a cycle and neither would be freed.
    std::weak_ptr<Participant> weak = p;
    ws->control_callback([this, weak](websocket::frame_type kind, beast::string_view) {
      if (auto q = weak.lock(); q && kind == websocket::frame_type::ping) bump([&] { ++q->pings; });
    });
    p->socket.open(udp::v4(), ec);
    // Port 0 lets the system choose; the chosen port is read back for p->addr below.
    if (!ec) p->socket.bind(udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), ec);
    if (ec) co_return;
    p->addr = rtc::SocketAddr::v4(127, 0, 0, 1, p->socket.local_endpoint().port());
    // Added only once the socket is bound, so a participant seen by wait_participants can already
    // receive datagrams.
    bump([&] { parts.push_back(p); });
    asio::co_spawn(io, udp_loop(p), asio::detached);
    asio::co_spawn(io, tick_loop(p), asio::detached);
    beast::flat_buffer buffer;
    for (;;) {
      auto reading = net::read(*ws, buffer, ec);
      co_await std::move(reading);
      if (ec) break;
      if (ws->got_text()) on_text(p, beast::buffers_to_string(buffer.data()));
      // Without this the next message would be appended to the present one. Binary messages are
      // read and dropped.
      buffer.consume(buffer.size());
    }
    // Beast reports this error when a closing handshake ended the stream; a dropped TCP connection
    // gives another, and the flag stays false.
    const bool by_client = ec == websocket::error::closed;
    // Must come before the close and the cancel: the loops they wake test it, and live() then
    // leaves this participant out of the farewell.
    p->done = true;
    error_code ignore;
    p->socket.close(ignore);
    p->timer.cancel();
    // The participant stays in the list, so its records can still be read after it has gone.
    bump([&] {
      ++ended;
      p->closed_by_client = by_client;
    });
    for (auto& q : live())
      if (q->negotiated && p->negotiated) send_json(q, bj::object{{"t", "leave"}, {"user", p->user}});
  }

  template <class Stream>
  asio::awaitable<void> serve_http(std::shared_ptr<Stream> stream) {
    beast::flat_buffer buffer;
    net::RequestParser parser;
    error_code ec;
    auto reading = net::read_request(*stream, buffer, parser, ec);
    co_await std::move(reading);
    if (ec) co_return;
    net::Request req = parser.release();
    // A plain HTTP request gets no reply and its connection just ends. The path is not checked, so
    // an upgrade on any path is served.
    if (!websocket::is_upgrade(req)) co_return;
    using Ws = websocket::stream<Stream>;
    auto ws = std::make_shared<Ws>(std::move(*stream));
    auto serving = serve_ws(ws, std::move(req));
    co_await std::move(serving);
  }

  asio::awaitable<void> serve(tcp::socket sock) {
    if (tls) {
      auto stream = std::make_shared<net::TlsStream>(std::move(sock), *tls);
      error_code ec;
      auto shaking = net::tls_handshake(*stream, ssl::stream_base::server, ec);
      co_await std::move(shaking);
      if (ec) co_return;
      auto serving = serve_http(stream);
      co_await std::move(serving);
    } else {
      auto stream = std::make_shared<net::PlainStream>(std::move(sock));
      auto serving = serve_http(stream);
      co_await std::move(serving);
    }
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      error_code ec;
      auto accepting = acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
      tcp::socket sock = co_await std::move(accepting);
      if (ec) co_return;
      // Each client is served by its own coroutine, so a slow handshake does not hold up the next
      // accept.
      asio::co_spawn(io, serve(std::move(sock)), asio::detached);
    }
  }
};

// Does all that can fail on the caller's thread, before the io thread exists, so an error returns
// with nothing running.
std::expected<std::unique_ptr<FakeSfu>, std::string> FakeSfu::start(SfuOptions options) {
  auto impl = std::make_shared<Impl>();
  impl->options = options;
  if (options.tls) {
    auto ck = self_signed_certificate({"localhost"});
    if (!ck) return std::unexpected(ck.error());
    impl->cert_pem = ck->first;
    impl->tls.emplace(ssl::context::tls_server);
    error_code ec;
    impl->tls->use_certificate_chain(asio::buffer(ck->first), ec);
    if (!ec) impl->tls->use_private_key(asio::buffer(ck->second), ssl::context::pem, ec);
    if (ec) return std::unexpected("TLS set-up: " + ec.message());
  }
  auto port = fake::listen_on_loopback(*impl->acceptor, options.port);
  if (!port) return std::unexpected(port.error());
  impl->port = *port;
  // Spawned before run() is called, since run() returns at once when the context has no work.
  asio::co_spawn(impl->io, impl->accept_loop(), asio::detached);
  impl->thread = std::thread([i = impl.get()] { i->io.run(); });
  return std::unique_ptr<FakeSfu>(new FakeSfu(std::move(impl)));
}

// The order matters: after the join no handler can touch the participants, and clearing them here
// destroys their sockets and timers while the io_context still lives.
FakeSfu::~FakeSfu() {
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  std::lock_guard l(impl_->mu);
  impl_->parts.clear();
}

std::string FakeSfu::url() const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(impl_->port) + "/sfu";
}
const std::string& FakeSfu::certificate_pem() const { return impl_->cert_pem; }
// Takes effect with the next message or datagram; answers already given stay as they are.
void FakeSfu::set_switches(SfuSwitches s) {
  impl_->bump([&] { impl_->switches = s; });
}

// In order of arrival, with ended connections included, so a user who came back appears twice.
std::vector<std::string> FakeSfu::participants() const {
  std::lock_guard l(impl_->mu);
  std::vector<std::string> out;
  for (auto& p : impl_->parts) out.push_back(p->user);
  return out;
}
bool FakeSfu::wait_participants(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->parts.size() >= n; }, t);
}
bool FakeSfu::ice_connected(const std::string& user) const {
  // newest() takes and releases mu itself, so it must run before the lock below. The shared handle
  // keeps the participant alive in between.
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p && p->ice;
}
bool FakeSfu::wait_ice(const std::string& user, std::chrono::milliseconds t) const {
  // Searches again at each wake, so a connection made during the wait counts. Only the user's
  // newest one is judged.
  return impl_->wait([&] {
    for (auto it = impl_->parts.rbegin(); it != impl_->parts.rend(); ++it)
      if ((*it)->user == user) return (*it)->ice;
    return false;
  }, t);
}
std::vector<std::string> FakeSfu::messages(const std::string& user) const {
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p ? p->messages : std::vector<std::string>{};
}
bool FakeSfu::wait_messages(const std::string& user, size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] {
    for (auto it = impl_->parts.rbegin(); it != impl_->parts.rend(); ++it)
      if ((*it)->user == user) return (*it)->messages.size() >= n;
    return false;
  }, t);
}
size_t FakeSfu::ended() const {
  std::lock_guard l(impl_->mu);
  return impl_->ended;
}
bool FakeSfu::wait_ended(size_t n, std::chrono::milliseconds t) const {
  return impl_->wait([&] { return impl_->ended >= n; }, t);
}
// Also false while the client is still connected and for an unknown user.
bool FakeSfu::closed_by_client(const std::string& user) const {
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p && p->closed_by_client;
}
size_t FakeSfu::pings(const std::string& user) const {
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p ? p->pings : 0;
}
std::vector<SfuPacket> FakeSfu::packets(const std::string& user) const {
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p ? p->packets : std::vector<SfuPacket>{};
}
std::vector<std::pair<std::string, std::optional<std::string>>> FakeSfu::keyframe_requests(
    const std::string& user) const {
  auto p = impl_->newest(user);
  std::lock_guard l(impl_->mu);
  return p ? p->keyframe_requests : decltype(p->keyframe_requests){};
}
// The mid is the sender's own, such as "1" for its camera, and a whole video frame counts as one.
// An unknown user gives false at the time-out.
bool FakeSfu::wait_packets(const std::string& user, std::string_view mid, size_t n,
                           std::chrono::milliseconds t) const {
  return impl_->wait([&] {
    for (auto it = impl_->parts.rbegin(); it != impl_->parts.rend(); ++it) {
      if ((*it)->user != user) continue;
      size_t k = 0;
      for (auto& pk : (*it)->packets) k += pk.mid == mid;
      return k >= n;
    }
    return false;
  }, t);
}

// The acts below hold the Impl by plain pointer: they run on the unit's thread, which ends
// (in the destructor) before the Impl does, and a shared handle left in an unrun handler would
// keep the Impl alive for ever.
void FakeSfu::send(const std::string& user, std::string text) {
  // The connection is chosen now though the act runs later. If it has ended by then, write_loop
  // sees done and sends nothing.
  auto p = impl_->newest(user);
  if (!p) return;
  asio::post(impl_->io, [i = impl_.get(), p, text = std::move(text)]() mutable {
    i->push(p, Out{Out::Kind::text, std::move(text), std::nullopt});
  });
}
void FakeSfu::close(const std::string& user, std::optional<std::string> reason) {
  auto p = impl_->newest(user);
  if (!p) return;
  asio::post(impl_->io, [i = impl_.get(), p, reason = std::move(reason)]() mutable {
    // Goes through the same queue as text, so messages sent before it leave first. The same holds
    // for the drop in end_stream.
    i->push(p, Out{Out::Kind::close, {}, std::move(reason)});
  });
}
void FakeSfu::end_stream(const std::string& user) {
  auto p = impl_->newest(user);
  if (!p) return;
  asio::post(impl_->io, [i = impl_.get(), p] { i->push(p, Out{Out::Kind::drop, {}, std::nullopt}); });
}
void FakeSfu::request_keyframe(const std::string& user, std::string mid, std::optional<std::string> rid) {
  auto p = impl_->newest(user);
  if (!p) return;
  asio::post(impl_->io, [i = impl_.get(), p, mid = std::move(mid), rid = std::move(rid)] {
    // Tested on the io thread, because that is where an offer sets conn.
    if (!p->conn) return;
    if (rid) {
      (void)p->conn->request_keyframe(mid, *rid);
    } else {
      (void)p->conn->request_keyframe(mid);
    }
    // Sends the request now instead of at the next tick.
    i->drive(p);
  });
}

}  // namespace zuna::fake
