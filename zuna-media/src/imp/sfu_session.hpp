// One session with the forwarding unit: the signalling WebSocket, one WebRTC connection on the
// rtc stack with four offered media lines (mic "0", camera "1", screen "2", screen audio "3"),
// and one loop on the engine's network runtime that moves datagrams, frames and messages until
// the engine stops the session or it fails with a reason text (session_task.hpp).
//
// While UDP does not reach the unit, a TURN relay over TLS carries every datagram; in a call
// between two people a direct link runs beside the unit and takes over its media once connected.
#pragma once

#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/audio/media_engine.hpp"
#include "zuna-media/src/direct/direct.hpp"
#include "zuna-media/src/imp/session_task.hpp"
#include "zuna-media/src/net/loss_sim.hpp"
#include "zuna-media/src/net/tcp_pacer.hpp"
#include "zuna-media/src/net/signalling.hpp"
#include "zuna-media/src/rtc/connection.hpp"
#include "zuna-media/src/turn/relay.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/json/object.hpp>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zuna::imp {

struct SessionOptions {
  std::shared_ptr<WaitClock> clock;                 // null: the steady clock
  std::shared_ptr<boost::asio::ssl::context> tls;   // null: the built-in public roots
  std::shared_ptr<boost::asio::ssl::context> turn_tls = nullptr;  // the TURN relay's; null: built-in roots
};

// The engine's session starter: one SfuSession task per connect_sfu, spawned on the runtime.
audio::SessionStarter session_starter(SessionOptions options = {});

// The forwarding unit's descriptions offer a line per track of everyone in the room, some 930
// bytes each: 1 MiB holds over a thousand lines, a room of 250 people with four tracks each.
// One past it is refused before it is read and ends the session. The bound on lines, twice
// what 1 MiB holds, only keeps lines of a few bytes from making the connection match each of
// many lines against as many of its own.
inline constexpr size_t kMaxSfuDescriptionBytes = 1024 * 1024;
inline constexpr size_t kMaxSfuMediaLines = 2048;
inline constexpr rtc::SdpLimits kSfuSdpLimits{.media_lines = kMaxSfuMediaLines,
                                              .description_bytes = kMaxSfuDescriptionBytes};

// The layer rid of layer n (taken modulo 3): "h", "m", "l".
std::string_view layer_rid_of(uint8_t layer);
// The send layers of the camera and screen lines.
std::vector<std::string> simulcast_send_layers();

struct Track {
  std::string user;
  std::string source;  // "mic", "camera", "screen", "screenAudio"
  bool operator==(const Track&) const = default;
};

class SfuSession {
 public:
  SfuSession(audio::SessionStart start, SessionOptions options);
  ~SfuSession();

  // The task body: the session once, then the failure steps and back-off.
  boost::asio::awaitable<void> run_task();
  // The session itself; none when it ended as asked.
  boost::asio::awaitable<SessionOutcome> run();

  // Sends this client's wish for one of the direct peer's layers over the call's channel.
  static void send_layer_request(direct::DirectCall& call, video::VideoSource source, std::string_view rid);

  // Starts the allocation task on the session's executor; its result arrives on the receiver.
  turn::PendingRelay start_turn_relay(const turn::TurnServer& server, rtc::SocketAddr sfu);

 private:
  struct Udp;
  struct DirectWatch;
  using Outcome = std::optional<SessionOutcome>;  // set once the session is over

  boost::asio::awaitable<Outcome> set_up();
  boost::asio::awaitable<Outcome> pass();
  boost::asio::awaitable<Outcome> send_json(const boost::json::object& message);
  boost::asio::awaitable<Outcome> sync_audio_state();
  boost::asio::awaitable<Outcome> sync_layer_wishes();
  Outcome drain_media(Instant now);
  Outcome check_ice_timers(Instant now);
  void transmit(rtc::Transmit t);
  void on_media(const rtc::event::MediaReceived& m);
  void on_video(const rtc::event::VideoFrameReceived& v);
  void on_voice_frame(audio::VoicePacket packet, Instant now);
  void on_command(audio::SessionCmd cmd, Instant now);
  void write_video(const audio::EncodedVideoFrame& frame, Instant now);
  boost::asio::awaitable<Outcome> on_message(const std::string& text);
  void send_screen_audio(const audio::SessionCmd::ScreenAudio& frame, Instant now);
  void apply_pacer(const std::vector<net::PacerAction>& actions);
  void on_relay_result(turn::AllocateResult result);
  bool relayed() const { return relay_.has_value() && relay_used_; }
  void direct_set_up();
  void direct_pass(Instant now);
  bool direct_active() const { return direct_ && direct_->is_active(); }

  audio::SessionStart start_;
  SessionOptions options_;
  audio::EngineShared& s_;
  std::unique_ptr<Sleeper> sleeper_;
  std::unique_ptr<net::Signalling> ws_;
  std::unique_ptr<rtc::Connection> conn_;
  std::unique_ptr<Udp> udp_;
  rtc::SocketAddr local_{};
  Instant started_{};
  Instant next_ping_{};
  bool connected_ = false;
  std::optional<Instant> disconnected_since_;
  bool force_relay_ = false;
  std::map<std::string, Track> tracks_;  // mid -> track
  std::pair<bool, bool> audio_sent_{true, true};
  std::map<audio::VideoLayerKey, uint8_t> layers_acted_;
  std::map<std::string, uint64_t> rtp_ext_;  // extended RTP time of the last packet per mid
  Instant media_timeout_{};
  std::optional<net::Incoming> pending_ws_;
  net::LossSim loss_;
  std::string you_;
  // The TCP relay: the server chosen at set-up, the unit's address from its SDP, the pending
  // allocation, the relay once up (every datagram goes through it then) and its pacer.
  std::optional<turn::TurnServer> turn_server_;
  std::optional<rtc::SocketAddr> sfu_addr_;
  std::optional<turn::PendingRelay> pending_relay_;
  std::optional<turn::TurnRelay> relay_;
  bool relay_used_ = false;
  net::TcpPacer pacer_{Instant{}};
  bool pacer_running_ = false;
  boost::asio::any_io_executor executor_;
  // The direct call, when the engine asked for one and this is a call between two people.
  std::unique_ptr<direct::DirectCall> direct_;
  std::unique_ptr<DirectWatch> direct_watch_;  // waits on the link's socket; follows its link
  std::optional<Instant> direct_wake_;
  std::optional<Instant> peer_voiced_at_;
  bool peer_speaking_ = false;
};

}  // namespace zuna::imp
