// Data channels of a connection: the SCTP association over its DTLS, and text both ways.
#include "zuna-media/src/rtc/connection.hpp"

#include "zuna-base/src/log.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace zuna::rtc {
namespace {

using namespace std::chrono_literals;
constexpr std::string_view kLog = "zuna_media::rtc";

}  // namespace

const Connection::Transceiver* Connection::application_line() const {
  for (const auto& t : transceivers_)
    if (t.config.kind == MediaKind::application && t.negotiated && !t.stopped) return &t;
  return nullptr;
}

// Runs one full round through the stack, in this order: decrypted DTLS data goes into SCTP, its
// timers run, its packets go back through DTLS, the resulting records leave as datagrams, and then
// opens and messages reach the app. It does nothing before the SRTP session exists, which is also
// what `connected` tests.
void Connection::pump_sctp(Instant now) {
  if (!srtp_out_ || failed_ || closed_) return;
  if (!sctp_ && application_line()) {
    // Our limit or the peer's, whichever is smaller: while the peer's stays at its initial 65536,
    // that value wins over our 262144.
    auto a = SctpAssociation::create(std::min(kMaxMessageSize, remote_max_message_size_));
    if (!a) {
      fail("SCTP: " + a.error());
      return;
    }
    sctp_ = std::move(*a);
    sctp_->connect();
  }
  if (!sctp_) return;
  while (auto d = dtls_->poll_data()) sctp_->handle_packet(*d);
  sctp_->handle_timeout(now);
  for (auto& p : sctp_->take_packets())
    if (auto r = dtls_->send(p); !r) log::debug(kLog, "SCTP packet not sent: {}", r.error());
  while (auto d = dtls_->poll_transmit()) send_datagram(std::move(*d));
  // Opens are queued before the messages are taken, so the app sees a channel's DataChannelOpen
  // ahead of its first text.
  if (sctp_->up())
    for (auto& [id, c] : channels_)
      if (!c.open) {
        c.open = true;
        events_.push_back(event::DataChannelOpen{id, c.config.label});
      }
  for (auto& m : sctp_->take_messages()) {
    auto it = channels_.find(m.stream);
    // Channels are agreed out of band, so a message on a stream the app never added has no label
    // to report and is dropped.
    if (it == channels_.end() || !it->second.open) continue;
    if (m.ppid == kSctpPpidText) {
      events_.push_back(event::DataChannelMessage{m.stream, it->second.config.label,
                                                  std::string(m.data.begin(), m.data.end())});
    } else if (m.ppid == kSctpPpidTextEmpty) {
      // SCTP cannot carry a zero-length message, so an empty text has its own PPID; whatever bytes
      // came with it are ignored.
      events_.push_back(event::DataChannelMessage{m.stream, it->second.config.label, {}});
    }
  }
}

std::expected<void, std::string> Connection::add_data_channel(const DataChannelConfig& channel) {
  if (closed_ || failed_) return std::unexpected("connection is closed");
  if (channel.stream_id >= 1024) return std::unexpected("stream id out of range");
  if (channels_.contains(channel.stream_id))
    return std::unexpected(fmt::format("a channel with stream id {} exists", channel.stream_id));
  bool has_line = false;
  for (const auto& t : transceivers_)
    if (t.config.kind == MediaKind::application && !t.stopped) has_line = true;
  if (!has_line) {
    // A new line needs an offer and answer, so once a session is negotiated a channel can only
    // join an application line that is there.
    if (negotiated_once_) return std::unexpected("the session has no data channel line");
    std::string mid;
    // Takes the lowest number no line uses as its mid: with "0" and "1" taken, the new line is
    // "2".
    for (int i = 0;; ++i)
      if (!find(std::to_string(i))) {
        mid = std::to_string(i);
        break;
      }
    if (auto r = add_media({MediaKind::application, mid, Direction::sendrecv, {}, false}); !r) return r;
  }
  channels_[channel.stream_id] = {channel, false};
  // If the association is already up, this opens the channel at once and queues its event.
  pump_sctp(now_);
  return {};
}

std::expected<void, std::string> Connection::send_text(uint16_t stream_id, std::string_view text) {
  auto it = channels_.find(stream_id);
  if (it == channels_.end()) return std::unexpected(fmt::format("no data channel with stream id {}", stream_id));
  if (!it->second.open || !sctp_ || failed_ || closed_)
    return std::unexpected("data channel " + it->second.config.label + " is not open");
  const auto& c = it->second.config;
  auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (auto r = sctp_->send(stream_id, text.empty() ? kSctpPpidTextEmpty : kSctpPpidText, bytes, c.ordered, c.reliable); !r)
    return r;
  // Sends the message now instead of at the next timeout; `now_` serves because the caller passes
  // no time.
  pump_sctp(now_);
  return {};
}

}  // namespace zuna::rtc
