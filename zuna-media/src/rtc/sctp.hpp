// SCTP over our DTLS (RFC 8261) on usrsctp, for the data channels of RFC 8831, sans I/O:
// usrsctp runs without its own threads (`usrsctp_init_nothreads`) and its timers are driven
// from the caller's clock; SCTP packets go in and out through AF_CONN, one registered address
// per association.
//
// usrsctp keeps process-wide state, so every call into it is serialised on one lock, and its
// callbacks (which may fire for any association, from whichever one's call drives the shared
// timers) only queue packets and messages; each association drains its own queues.
//
// Decisions:
// - Both ends connect (port 5000 to port 5000); SCTP resolves the simultaneous open.
// - Channels are negotiated out of band (11.130 creates them on both sides): an in-band
//   DATA_CHANNEL_OPEN (PPID 50) is ignored. Text (PPID 51, and 56 for the empty string) is
//   delivered; other payloads are dropped.
// - An unreliable channel gives up on a message after its first transmission (PR-SCTP with no
//   retransmission).
// - Packets with impossible chunk, parameter or error-cause lengths are dropped before usrsctp
//   sees them: Debian's usrsctp loops for ever on an INIT parameter of length 0.
#pragma once

#include "zuna-base/src/clock.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct socket;
union sctp_sockstore;
struct sctp_rcvinfo;

namespace zuna::rtc {

inline constexpr uint16_t kSctpPort = 5000;
inline constexpr uint32_t kSctpPpidDcep = 50, kSctpPpidText = 51, kSctpPpidBinary = 53,
                          kSctpPpidTextEmpty = 56;

class SctpAssociation {
 public:
  struct Message {
    uint16_t stream = 0;
    uint32_t ppid = 0;
    std::vector<uint8_t> data;
  };

  static std::expected<std::unique_ptr<SctpAssociation>, std::string> create(uint32_t max_message_size);
  ~SctpAssociation();
  SctpAssociation(const SctpAssociation&) = delete;
  SctpAssociation& operator=(const SctpAssociation&) = delete;

  // Sends the INIT; packets to send come out of `take_packets`.
  void connect();
  // One SCTP packet that DTLS delivered.
  void handle_packet(std::span<const uint8_t> packet);
  // Drives usrsctp's timers up to `now` (shared by every association in the process).
  void handle_timeout(Instant now);
  std::expected<void, std::string> send(uint16_t stream, uint32_t ppid, std::span<const uint8_t> data,
                                        bool ordered, bool reliable);

  std::vector<std::vector<uint8_t>> take_packets();
  std::vector<Message> take_messages();
  bool up();
  bool failed();

 private:
  SctpAssociation() = default;
  static int output(void* addr, void* buffer, size_t length, uint8_t tos, uint8_t set_df);
  static int receive(struct socket* sock, union sctp_sockstore addr, void* data, size_t len, struct sctp_rcvinfo info,
                     int flags, void* ulp);

  struct socket* sock_ = nullptr;
  uint32_t max_message_size_ = 0;
  // Filled by the callbacks, under the process-wide lock.
  std::deque<std::vector<uint8_t>> packets_;
  std::vector<Message> messages_;
  struct Partial {
    std::vector<uint8_t> data;
    bool oversized = false;
  };
  std::map<uint16_t, Partial> partial_;  // per stream, until the end of a message
  bool up_ = false;
  bool failed_ = false;
};

}  // namespace zuna::rtc
