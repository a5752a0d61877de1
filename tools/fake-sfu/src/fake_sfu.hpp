// A stand-in forwarding unit on 127.0.0.1, for tests and for running the client by hand: the
// signalling WebSocket (plain, or TLS behind a self-signed certificate) and, per participant,
// one WebRTC connection on our rtc stack (answerer, host candidate 127.0.0.1) over its own UDP
// socket. It answers a participant's "offer" with "answer" and "welcome", tells the others
// "join"/"leave", and forwards each participant's four streams to the others through its own
// "offer" {tracks, sdp}: voice and screen audio as they come, video one simulcast layer (the
// receiver's last "showing" rid for that stream, "l" before any). Every text message and every
// media packet is recorded; RTCP is the stack's own.
//
// Participants are known by the "user" claim of their join token (unsigned base64url JSON).
// Every method is thread-safe; the unit runs on its own thread.
#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuna::fake {

struct SfuOptions {
  bool tls = false;
  uint16_t port = 0;
};

// Behaviour switches, read when they matter.
struct SfuSwitches {
  bool withhold_answer = false;  // never answer a participant's "offer"
  bool bad_answer_sdp = false;   // answer with SDP that does not parse
  // Stop answering ICE (drop every datagram) this long after a participant's offer.
  std::optional<std::chrono::milliseconds> ice_stops_after;
  // Datagrams from source ports outside [first, second] are ignored.
  std::optional<std::pair<uint16_t, uint16_t>> udp_ports;
};

struct SfuPacket {
  std::string mid;
  std::optional<std::string> rid;
  size_t size = 0;
  bool video = false;  // a whole video frame rather than one RTP packet
  std::chrono::steady_clock::time_point at{};  // when the unit took it in
};

class FakeSfu {
 public:
  static std::expected<std::unique_ptr<FakeSfu>, std::string> start(SfuOptions options = {});
  ~FakeSfu();
  FakeSfu(const FakeSfu&) = delete;
  FakeSfu& operator=(const FakeSfu&) = delete;

  std::string url() const;  // ws://127.0.0.1:PORT/sfu (wss with tls)
  const std::string& certificate_pem() const;
  void set_switches(SfuSwitches switches);

  // Participants, in the order their WebSocket opened (one entry per connection).
  std::vector<std::string> participants() const;
  bool wait_participants(size_t n, std::chrono::milliseconds timeout) const;
  bool ice_connected(const std::string& user) const;
  bool wait_ice(const std::string& user, std::chrono::milliseconds timeout) const;
  // Text frames a participant sent, in order.
  std::vector<std::string> messages(const std::string& user) const;
  bool wait_messages(const std::string& user, size_t n, std::chrono::milliseconds timeout) const;
  // Connections that ended (any way).
  size_t ended() const;
  bool wait_ended(size_t n, std::chrono::milliseconds timeout) const;
  // Whether the participant's last connection ended with a close frame it sent.
  bool closed_by_client(const std::string& user) const;
  std::vector<SfuPacket> packets(const std::string& user) const;
  size_t pings(const std::string& user) const;  // WebSocket pings received
  // Keyframe requests the participant sent: (mid on its connection, rid).
  std::vector<std::pair<std::string, std::optional<std::string>>> keyframe_requests(
      const std::string& user) const;
  bool wait_packets(const std::string& user, std::string_view mid, size_t n,
                    std::chrono::milliseconds timeout) const;

  // Scripted acts on a participant's newest connection.
  void send(const std::string& user, std::string text);
  void close(const std::string& user, std::optional<std::string> reason);  // close frame 1000
  void end_stream(const std::string& user);                                // TCP closes, no frame
  // A keyframe request (PLI) on one of the participant's own lines: for the layer `rid`, or
  // without one for every layer the unit has received on that line.
  void request_keyframe(const std::string& user, std::string mid, std::optional<std::string> rid);

  struct Impl;

 private:
  explicit FakeSfu(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

// A script for the program: {"tls": false, "switches": {"withhold_answer": .., "bad_answer_sdp":
// .., "ice_stops_after_ms": N, "udp_ports": [lo, hi]}, "steps": [{"wait_user": "u"} |
// {"sleep_ms": N} | {"send": {"user": "u", "message": {...}}} | {"close": {"user": "u",
// "reason": "r"?}} | {"end": "u"} | {"pli": {"user": "u", "mid": "1", "rid": "h"?}}]}.
std::expected<SfuSwitches, std::string> read_switches(const boost::json::value& script);
std::expected<void, std::string> play_script(FakeSfu& sfu, const boost::json::value& script);

}  // namespace zuna::fake
