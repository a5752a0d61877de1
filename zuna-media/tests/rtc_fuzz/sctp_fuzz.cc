// The SCTP input path: two associations brought up in memory, then the input as packets into
// one of them (a 2-byte length before each), with the checksum check off so that mutations
// reach the chunk parsers. Messages and packets that come out are drained each step.
#include "zuna-base/src/log.hpp"
#include "zuna-media/src/rtc/sctp.hpp"

#include <usrsctp.h>

#include <cstdint>
#include <memory>
#include <span>

namespace {

using namespace zuna::rtc;
using namespace std::chrono_literals;

void pump(SctpAssociation& a, SctpAssociation& b) {
  for (int round = 0; round < 50; ++round) {
    auto pa = a.take_packets();
    auto pb = b.take_packets();
    if (pa.empty() && pb.empty()) return;
    for (auto& p : pa) b.handle_packet(p);
    for (auto& p : pb) a.handle_packet(p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    zuna::log::set_filter(*zuna::log::Filter::parse("error"));
    return true;
  }();
  (void)once;
  auto a = std::move(*zuna::rtc::SctpAssociation::create(65536));
  auto b = std::move(*zuna::rtc::SctpAssociation::create(65536));
  zuna::Instant now = zuna::Instant{} + 1h;
  using namespace std::chrono_literals;
  using namespace zuna::rtc;
  a->connect();
  b->connect();
  pump(*a, *b);
  usrsctp_enable_crc32c_offload();
  size_t pos = 0;
  while (pos + 2 <= size) {
    size_t len = std::min<size_t>(size_t(data[pos]) << 8 | data[pos + 1], size - pos - 2);
    a->handle_packet(std::span<const uint8_t>(data + pos + 2, len));
    pos += 2 + len;
    now += 30ms;
    a->handle_timeout(now);
    pump(*a, *b);
    a->take_messages();
    b->take_messages();
  }
  if (a->up()) (void)a->send(0, kSctpPpidText, std::span<const uint8_t>(data, std::min<size_t>(size, 100)), true, true);
  pump(*a, *b);
  usrsctp_disable_crc32c_offload();
  return 0;
}
