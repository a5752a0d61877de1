// One WebRTC peer connection, sans I/O: BUNDLEd ICE, DTLS-SRTP, RTP and RTCP over one
// transport. The app feeds it the time, received datagrams and signalling, and drains its
// outputs with `poll_output` until that returns a timeout, at which it calls `handle_timeout`.
// The stack never owns a socket or reads a clock, so the same datagrams can go over UDP, a
// TURN relay or a TCP path, and two instances run side by side on one thread in tests.
//
// Decisions:
// - The offerer is ICE-controlling (the answerer too when the offerer is ICE-lite); the
//   offerer's DTLS setup is actpass and the answerer takes the client (active) role unless the
//   offer says active. Roles stay fixed through renegotiation.
// - Media frames are written per mid (and rid); Opus frames go one per packet, video frames
//   through the packetizers of video.hpp (H.264 and VP8; AV1 is received only). Received
//   audio is one event per packet with its 64-bit extended sequence number; received video
//   is one event per complete frame (see FrameAssembler).
// - Lost video is recovered with PLI: plain `nack` is not offered and nothing is
//   retransmitted. Transport-wide feedback is sent every 100 ms while packets with the
//   transport-wide sequence number arrive; the peer's feedback is accepted and ignored.
// - RTP is routed by SSRC once known, else by the sdes:mid and rtp-stream-id extensions, else
//   by the SSRCs the remote description lists, else by a payload type only one mid uses.
// - RTCP goes once a second as a compound (SR for every sending SSRC, else RR, then SDES);
//   keyframe requests go alone when rtcp-rsize was negotiated. NTP times in SR are wall-clock
//   times, from the wall time the caller passes with `handle_timeout` (mapped onto the
//   monotonic clock, so LSR/DLSR round trips stay consistent); until it passes one they are
//   the monotonic clock.
// - Statistics are produced every second once connected.
// - Data channels run on SCTP over the DTLS connection (sctp.hpp); they are pre-negotiated
//   (DataChannelConfig) and carry text.
// - A remote description is checked whole before anything changes, so a refused one leaves
//   the connection as it was.
// - DTLS is taken from the selected pair only; before one is selected, a few records from
//   addresses that passed a check wait. Records from anywhere else are dropped unanswered.
#pragma once

#include "zuna-base/src/clock.hpp"
#include "zuna-media/src/rtc/dtls.hpp"
#include "zuna-media/src/rtc/ice.hpp"
#include "zuna-media/src/rtc/rtcp.hpp"
#include "zuna-media/src/rtc/rtp.hpp"
#include "zuna-media/src/rtc/sctp.hpp"
#include "zuna-media/src/rtc/sdp.hpp"
#include "zuna-media/src/rtc/video.hpp"

#include <array>
#include <chrono>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zuna::rtc {

enum class MediaKind { audio, video, application };
std::string_view to_string(MediaKind k);

struct MediaConfig {
  MediaKind kind = MediaKind::audio;
  std::string mid;
  Direction direction = Direction::sendrecv;
  // Simulcast send layers ("h", "m", "l"); empty for a single stream.
  std::vector<std::string> send_rids;
  bool stereo = false;  // Opus stereo=1 on audio
  // Simulcast layers an offer of ours asks the peer to send; empty for a single stream.
  std::vector<std::string> receive_rids = {};
};

struct ConnectionConfig {
  bool opus = true, vp8 = true, h264 = true, av1 = true;
  std::chrono::milliseconds stats_interval{1000};
  std::vector<SrtpProfile> srtp_profiles = {SrtpProfile::aead_aes_128_gcm,
                                            SrtpProfile::aes128_cm_sha1_80};
  // Bounds on the remote descriptions taken; a description past one is refused.
  SdpLimits remote_limits = {};
};

enum class KeyframeKind { pli, fir };

// A data channel negotiated out of band: both sides add it with the same stream id.
struct DataChannelConfig {
  std::string label;
  uint16_t stream_id = 0;
  bool ordered = true;
  bool reliable = true;
};

// What the negotiation gave one mid: the payload types and parameters the app writes with.
struct NegotiatedMedia {
  std::string mid;
  MediaKind kind = MediaKind::audio;
  Direction direction = Direction::inactive;  // from our side
  bool stopped = false;
  std::vector<Codec> codecs;
  std::vector<Extmap> extmaps;
  std::vector<std::string> send_rids;     // layers we send
  std::vector<std::string> receive_rids;  // layers the peer sends
};

struct MediaStats {
  std::string mid;
  std::optional<std::string> rid;
  uint32_t ssrc = 0;
  bool outbound = false;
  uint64_t packets = 0;
  uint64_t bytes = 0;
  int64_t lost = 0;                // inbound: our count; outbound: the peer's report
  double fraction_lost = 0;        // last interval
  double jitter_ms = 0;            // inbound
  std::optional<std::chrono::microseconds> rtt;
  // Inbound: the sender's last report, NTP and RTP time of one instant (for lip sync).
  std::optional<uint64_t> sender_ntp;
  uint32_t sender_rtp_time = 0;
};

namespace event {
struct IceStateChanged {
  IceState state;
};
struct Connected {};
struct RoundTripTime {
  std::string mid;
  std::chrono::microseconds rtt;
};
struct MediaReceived {
  std::string mid;
  std::optional<std::string> rid;
  uint8_t payload_type = 0;
  std::string codec;
  uint32_t clock_rate = 0;
  uint32_t rtp_time = 0;
  uint32_t ssrc = 0;
  bool marker = false;
  bool contiguous = true;  // no sequence gap before this packet
  uint64_t sequence = 0;   // extended over the 16-bit wrap
  std::optional<AudioLevel> audio_level;
  Instant arrival{};
  Bytes payload;
};
// One complete video frame: Annex B for H.264, one frame for VP8, OBUs with size fields for AV1.
struct VideoFrameReceived {
  std::string mid;
  std::optional<std::string> rid;
  uint8_t payload_type = 0;
  std::string codec;
  uint32_t clock_rate = 90000;
  uint32_t rtp_time = 0;
  uint32_t ssrc = 0;
  bool keyframe = false;
  bool contiguous = true;  // nothing lost on this stream since the last frame delivered
  Instant arrival{};       // of the packet that completed it
  Bytes data;
};
struct KeyframeRequest {
  std::string mid;
  std::optional<std::string> rid;
  KeyframeKind kind = KeyframeKind::pli;
};
struct Stats {
  std::vector<MediaStats> media;
};
struct DataChannelOpen {
  uint16_t stream_id = 0;
  std::string label;
};
struct DataChannelMessage {
  uint16_t stream_id = 0;
  std::string label;
  std::string text;
};
struct Error {
  std::string message;
  bool fatal = false;  // the connection is failed and stays so
};
}  // namespace event

using Event = std::variant<event::IceStateChanged, event::Connected, event::RoundTripTime,
                           event::MediaReceived, event::VideoFrameReceived, event::KeyframeRequest,
                           event::Stats, event::DataChannelOpen, event::DataChannelMessage,
                           event::Error>;

struct Timeout {
  Instant at;
};
using Output = std::variant<Transmit, Event, Timeout>;

class Connection {
 public:
  static std::expected<std::unique_ptr<Connection>, std::string> create(ConnectionConfig config = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Media lines, in the order they will be offered.
  std::expected<void, std::string> add_media(const MediaConfig& media);

  // Host, server-reflexive or relayed candidates the app gathered. Returns the candidate with
  // its priority and foundation filled, ready to trickle with `to_sdp`.
  std::expected<Candidate, std::string> add_local_candidate(Candidate c);
  std::expected<void, std::string> add_remote_candidate(const Candidate& c);
  std::expected<void, std::string> add_remote_candidate(std::string_view sdp_candidate);
  void remote_end_of_candidates();

  std::expected<std::string, std::string> create_offer();
  std::expected<void, std::string> accept_answer(std::string_view sdp);
  // A remote offer (initial or renegotiation); returns our answer.
  std::expected<std::string, std::string> accept_offer(std::string_view sdp);

  void handle_timeout(Instant now);
  // As above, with the wall-clock time of `now`, which sender reports carry.
  void handle_timeout(Instant now, std::chrono::system_clock::time_point wall);
  void handle_receive(Instant now, std::span<const uint8_t> data, const SocketAddr& source,
                      const SocketAddr& destination);

  // One encoded frame on a mid (RTP time in the codec's clock): one Opus frame, one H.264
  // access unit in Annex B or one VP8 frame, on the layer `rid` of a simulcast line. Refused
  // before the connection is up, on a mid that does not send, or with a payload type not
  // negotiated.
  std::expected<void, std::string> write_media(Instant now, std::string_view mid,
                                               uint8_t payload_type, uint32_t rtp_time,
                                               std::span<const uint8_t> frame,
                                               std::optional<std::string_view> rid = std::nullopt,
                                               std::optional<AudioLevel> audio_level = std::nullopt);
  // A pre-negotiated data channel. Before the first offer it adds the application line; after
  // a description that has one it opens once the association is up, without renegotiation.
  std::expected<void, std::string> add_data_channel(const DataChannelConfig& channel);
  // A text message (PPID 51); refused while the channel is not open.
  std::expected<void, std::string> send_text(uint16_t stream_id, std::string_view text);

  // Asks the peer for a keyframe of what it sends on `mid` (one layer with `rid`).
  std::expected<void, std::string> request_keyframe(std::string_view mid,
                                                    std::optional<std::string_view> rid = std::nullopt,
                                                    KeyframeKind kind = KeyframeKind::pli);

  // Outputs: datagrams first, then events, then the time of the next timeout.
  Output poll_output();

  void close();

  IceState ice_state() const { return ice_.state(); }
  bool connected() const { return srtp_out_ != nullptr; }
  const Fingerprint& local_fingerprint() const { return cert_->fingerprint(); }
  std::vector<NegotiatedMedia> media() const;
  std::optional<NegotiatedMedia> media(std::string_view mid) const;
  // First payload type negotiated on `mid` for a codec name ("opus", "H264").
  std::optional<uint8_t> payload_type(std::string_view mid, std::string_view codec) const;
  std::optional<std::chrono::microseconds> rtt() const { return rtt_; }
  // The last transport-wide feedback packets the peer sent (at most 64), for inspection.
  const std::deque<TransportFeedback>& peer_transport_feedback() const { return peer_feedback_; }

 private:
  struct SendStream {
    std::optional<std::string> rid;
    uint32_t ssrc = 0;
    uint16_t sequence = 0;
    uint32_t timestamp_offset = 0;
    uint64_t packets = 0, bytes = 0;
    std::optional<uint32_t> last_rtp_time;
    Instant last_write{};
    uint32_t clock_rate = 48000;
    uint8_t fir_sequence = 0;
    uint16_t picture_id = 0;  // VP8
    int64_t remote_lost = 0;
    double remote_fraction_lost = 0;
  };
  struct RecvStream {
    std::string mid;
    std::optional<std::string> rid;
    uint32_t ssrc = 0;
    bool started = false;
    uint16_t max_seq = 0;
    uint32_t cycles = 0;
    uint32_t base_seq = 0;
    uint64_t received = 0, bytes = 0;
    uint32_t expected_prior = 0, received_prior = 0;
    double jitter = 0;  // in RTP units
    std::optional<int64_t> last_transit;
    uint32_t clock_rate = 90000;
    uint32_t last_sr = 0;
    std::optional<Instant> last_sr_arrival;
    uint8_t fraction_lost = 0;
    uint8_t fir_sequence = 0;
    std::optional<uint64_t> highest;  // extended sequence number
    uint64_t sender_ntp = 0;
    uint32_t sender_rtp_time = 0;
    std::shared_ptr<FrameAssembler> assembler;  // video
    Instant last_packet{};
  };
  struct Transceiver {
    MediaConfig config;
    bool local = false;  // added by the app
    bool negotiated = false;
    bool stopped = false;
    Direction direction = Direction::inactive;  // negotiated, our side
    std::vector<Codec> codecs;
    std::vector<Extmap> extmaps;
    std::vector<std::string> send_rids;
    std::vector<std::string> receive_rids;
    std::vector<uint32_t> remote_ssrcs;  // sorted, each once
    std::vector<SendStream> send;
    std::string msid;
  };

  static constexpr uint32_t kMaxMessageSize = 262144;  // data channel messages we take

  explicit Connection(ConnectionConfig config, std::shared_ptr<Certificate> cert);
  friend struct ConnectionProbe;  // tests: feeds plain RTP

  Transceiver* find(std::string_view mid);
  const Transceiver* find(std::string_view mid) const;
  std::vector<Codec> local_codecs(MediaKind kind, bool stereo) const;
  std::vector<Extmap> local_extmaps(MediaKind kind) const;
  // The remote's extensions of ours on one line: the session-level ones first, then the line's
  // own, the first id for each URI. The session-level list is cut to ours once per description
  // (indexed by MediaKind), so a description's many lines do not each walk it again.
  using ExtmapsByKind = std::array<std::vector<Extmap>, 3>;
  ExtmapsByKind session_extmaps_kept(const SessionDescription& sd) const;
  std::vector<Extmap> line_extmaps(const ExtmapsByKind& session, const MediaSection& m, MediaKind kind) const;
  MediaSection section_for(const Transceiver& t, bool offer, Setup setup) const;
  // Whether a remote description can be taken as it stands; nothing is changed.
  std::expected<void, std::string> check_remote(const SessionDescription& sd) const;
  // Takes a description `check_remote` accepted.
  void apply_remote(const SessionDescription& sd);
  // The index is rebuilt wherever a line's send streams change.
  void rebuild_send_index();
  // The send stream of an SSRC, or nothing when the index holds no live entry for it.
  SendStream* send_stream(uint32_t ssrc, Transceiver** owner = nullptr);
  void ensure_send_streams(Transceiver& t);
  void start_transport();
  void feed_early_dtls(Instant now);
  void drive(Instant now);
  void send_datagram(Bytes data);
  void handle_rtp(Instant now, std::span<const uint8_t> data, const SocketAddr& source);
  void handle_rtcp(Instant now, std::span<const uint8_t> data, const SocketAddr& source);
  RecvStream* route(Instant now, const RtpHeader& h);
  // Whether a new unsignalled SSRC may have a receive stream on `t`; makes room by dropping
  // a stream gone quiet when a cap is reached.
  bool admit_stream(Instant now, const Transceiver& t);
  // RTP after SRTP has been removed.
  void receive_rtp(Instant now, std::span<const uint8_t> plain);
  void send_reports(Instant now);
  void send_transport_feedback(Instant now);
  void pump_sctp(Instant now);
  const Transceiver* application_line() const;
  void send_rtcp(std::vector<RtcpPacket> packets, bool reduced);
  void emit_stats();
  uint64_t ntp(Instant t) const;
  uint32_t primary_ssrc() const;
  void fail(std::string why);

  ConnectionConfig config_;
  std::shared_ptr<Certificate> cert_;
  IceAgent ice_;
  std::unique_ptr<DtlsTransport> dtls_;
  std::unique_ptr<SrtpSession> srtp_out_;
  std::unique_ptr<SrtpSession> srtp_in_;
  std::optional<bool> dtls_client_;
  bool ice_role_set_ = false;
  std::optional<Fingerprint> remote_fp_;
  std::optional<IceCredentials> remote_ice_;
  std::vector<Transceiver> transceivers_;
  std::map<uint32_t, RecvStream> recv_;
  std::map<uint32_t, std::pair<size_t, size_t>> send_index_;  // ssrc -> transceiver, stream
  uint8_t mid_ext_ = 0, rid_ext_ = 0, level_ext_ = 0, twcc_ext_ = 0;
  uint16_t twcc_seq_ = 0;
  std::map<uint64_t, Instant> twcc_received_;  // transport-wide sequence numbers not yet reported
  std::optional<uint64_t> twcc_highest_;
  uint8_t twcc_feedback_count_ = 0;
  Instant next_twcc_{};
  std::deque<TransportFeedback> peer_feedback_;
  struct Channel {
    DataChannelConfig config;
    bool open = false;
  };
  std::map<uint16_t, Channel> channels_;
  std::unique_ptr<SctpAssociation> sctp_;
  uint32_t remote_max_message_size_ = 65536;
  std::optional<std::chrono::system_clock::duration> wall_offset_;  // wall minus monotonic
  bool rtcp_rsize_ = false;
  bool have_local_offer_ = false;
  bool negotiated_once_ = false;
  uint64_t session_id_ = 0;
  uint64_t session_version_ = 1;
  std::string cname_;
  std::string stream_id_;
  bool failed_ = false;
  bool closed_ = false;
  bool connected_reported_ = false;
  Instant now_{};
  Instant next_report_{};
  Instant next_stats_{};
  std::optional<std::chrono::microseconds> rtt_;
  uint32_t receiver_ssrc_ = 0;  // sender SSRC of reports while we send nothing
  struct EarlyDatagram {
    Bytes data;
    SocketAddr source, destination;
  };
  std::vector<EarlyDatagram> early_dtls_;  // DTLS from checked addresses before a pair is selected

  std::deque<Transmit> out_;
  std::deque<Event> events_;
};

}  // namespace zuna::rtc
