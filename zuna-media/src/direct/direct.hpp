// Direct calls: in a "call:a|b" room the session also tries a peer-to-peer WebRTC connection
// with the other participant, negotiated through signals the gateway relays, and falls back to
// the forwarding unit (which keeps running) when it does not come up, falls silent or fails.
//
// `DirectCall` is the controller (who offers, the signals, falling back); `DirectLink` is one
// attempt: its own UDP socket, its own STUN discovery and its own rtc::Connection with the
// pre-negotiated channel "zuna" (stream id 0). Everything runs on the session task; the STUN
// resolver task shares only the resolved addresses, under a mutex.
#pragma once

#include "zuna-base/src/json/value.hpp"
#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/net/claims.hpp"
#include "zuna-media/src/rtc/connection.hpp"
#include "zuna-video/src/encoder_types.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <array>
#include <chrono>
#include <expected>
#include <utility>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuna::direct {

using rtc::Bytes;
using rtc::SocketAddr;
using video::VideoSource;

// The built-in STUN servers used when the ICE server list names none (deployment settings).
inline constexpr std::string_view kDefaultStunServers[] = {"stun.l.google.com:19302", "stun.cloudflare.com:3478"};

// What a peer's description may ask of the stack: a peer offers four media lines and the data
// channel, and lists a stream and its repair stream per layer. A description with more lines,
// or more SSRCs on one line, is refused and the call stays on the forwarding unit, so a peer
// cannot make the stack keep receive streams without bound. Such a description, with its
// hundred candidates, is a few kilobytes: one past 64 KiB is refused before it is read.
inline constexpr size_t kMaxPeerMediaLines = 8;
inline constexpr size_t kMaxPeerSsrcsPerLine = 8;
inline constexpr size_t kMaxPeerDescriptionBytes = 64 * 1024;
inline constexpr rtc::SdpLimits kPeerSdpLimits{kMaxPeerMediaLines, kMaxPeerSsrcsPerLine, kMaxPeerDescriptionBytes};

// "stun:" URLs of the ICE server list, in order, without the prefix and any "?" query.
std::vector<std::string> stun_servers(const std::vector<std::string>& urls);
// ZUNA_DIRECT_CUT: "start" is 0 s, an optional "+" and decimal seconds; anything else none.
std::optional<std::chrono::seconds> parse_cut(const char* value);
// True when `a` sorts before `b` byte by byte (a prefix sorts first).
bool sorts_before(std::string_view a, std::string_view b);

struct StunAddresses {
  std::mutex mu;
  std::vector<SocketAddr> list;
  std::vector<SocketAddr> copy() {
    std::lock_guard l(mu);
    return list;
  }
};

// What a poll hands to the session, in order.
struct DirectItem {
  enum class Kind { mic_audio, screen_audio, video, keyframe_needed, keyframe_wanted };
  Kind kind = Kind::mic_audio;
  VideoSource source = VideoSource::camera;
  rtc::event::MediaReceived audio;  // mic_audio, screen_audio
  std::string codec;                // video: "H264", "VP8" or "AV1"
  uint32_t rtp_time = 0;            // video
  bool keyframe = false;            // video
  Bytes payload;                    // video
};

struct DirectLink {
  ~DirectLink();
  // Binds its socket, creates the connection with its host candidate and starts discovery.
  static std::expected<std::unique_ptr<DirectLink>, std::string> open(StunAddresses& stun, Instant now);

  int fd = -1;
  uint64_t serial = 0;  // unique per link in the process: tells a new socket from a reused fd
  SocketAddr local_addr;
  std::unique_ptr<rtc::Connection> rtc;
  std::optional<uint16_t> channel;
  std::array<std::optional<std::string>, 4> media;  // mic, camera, screen, screen audio
  bool pending_offer = false;
  std::vector<rtc::Candidate> pending_candidates;
  bool remote_applied = false, active = false, channel_open = false, pair_logged = false;
  Instant created_at{}, last_received{};
  std::optional<Instant> connected_at, disconnected_since;
  Instant next_timeout{};
  std::optional<std::chrono::microseconds> rtt;
  std::optional<std::vector<SocketAddr>> stun_targets;
  Instant stun_next{}, stun_deadline{};
  rtc::stun::TransactionId stun_txid{};
  uint32_t stun_tries = 0;
  std::optional<std::optional<uint8_t>> opus_pt;
  std::map<std::pair<int, std::string>, std::optional<uint8_t>> video_pts;

  void send_to(const SocketAddr& to, std::span<const uint8_t> data) const;
};

class DirectCall {
 public:
  // None unless the room is "call:" with another user than `own_user`. Starts the resolver task
  // on `ex` (2 s per host).
  static std::unique_ptr<DirectCall> create(std::string room, std::string_view own_user, net::PublishRights rights,
                                            std::vector<std::string> stun, boost::asio::any_io_executor ex,
                                            std::shared_ptr<WaitClock> clock,
                                            std::optional<std::chrono::seconds> cut);
  ~DirectCall();

  // The call when a signal of `room` from `sender` concerns it.
  static DirectCall* accepts(DirectCall* call, std::string_view room, std::string_view sender);

  void handle_signal(const json::Value& signal);
  void queue_hello(bool present);
  void fall_back(bool notify);
  void close();

  // Drives the link; appends items; returns when it wants the next poll.
  std::optional<Instant> poll(std::vector<DirectItem>& items);
  void handle_datagram(std::span<const uint8_t> data, const SocketAddr& source);
  // Reads every datagram waiting on the link's socket (non-blocking) into handle_datagram.
  void read_socket();
  int socket_fd() const { return link_ ? link_->fd : -1; }
  uint64_t link_serial() const { return link_ ? link_->serial : 0; }
  bool is_active() const { return link_ && link_->active; }

  bool send_audio(int slot, std::span<const uint8_t> opus, uint32_t rtp_time, std::optional<rtc::AudioLevel> level);
  void send_video(VideoSource source, uint8_t layer, std::string_view codec, uint32_t rtp_time,
                  std::span<const uint8_t> frame);
  void request_keyframe(VideoSource source);

  // The peer's layer wishes over the data channel, once per change; none before it opens.
  void send_layer_request(VideoSource source, std::string_view rid);

  // Signals waiting to go to the peer, oldest first (taken by the session).
  std::vector<json::Object> take_outbox() { return std::exchange(outbox_, {}); }

  const std::string& room() const { return room_; }
  const std::string& peer() const { return peer_; }
  const std::string& session_id() const { return session_id_; }
  bool offerer() const { return offerer_; }
  const std::string& camera_rid() const { return camera_rid_; }
  const std::string& screen_rid() const { return screen_rid_; }
  std::optional<std::chrono::microseconds> rtt() const { return link_ ? link_->rtt : std::nullopt; }
  const std::map<VideoSource, std::string>& sent_layers() const { return sent_layers_; }
  const std::optional<std::string>& remote_session() const { return remote_session_; }
  const std::optional<std::string>& attempted_session() const { return attempted_session_; }
  const std::shared_ptr<StunAddresses>& stun_addresses() const { return stun_addresses_; }
  const DirectLink* link() const { return link_.get(); }
  size_t candidate_kind_count() const { return candidate_kinds_.size(); }
  bool reported_active = false;

 private:
  DirectCall() = default;
  void queue_signal(json::Object o);
  void make_offer();
  void answer_offer(const std::string& sdp);
  void record_kinds(std::string_view sdp);
  bool cut_drops(Instant now) const;
  bool own_stun_answer(std::span<const uint8_t> data);

  std::string room_, peer_, session_id_;
  bool offerer_ = false;
  net::PublishRights rights_;
  std::optional<std::chrono::seconds> cut_;
  bool hello_sent_ = false;
  std::optional<std::string> remote_session_, attempted_session_;
  std::string camera_rid_ = "m", screen_rid_ = "off";
  std::map<VideoSource, std::string> sent_layers_;
  std::map<SocketAddr, std::string> candidate_kinds_;
  std::vector<json::Object> outbox_;
  std::shared_ptr<StunAddresses> stun_addresses_;
  std::unique_ptr<DirectLink> link_;
  std::shared_ptr<WaitClock> clock_;
};

}  // namespace zuna::direct
