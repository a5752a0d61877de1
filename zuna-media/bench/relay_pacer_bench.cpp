// The per-frame and per-datagram costs of the TCP relay path: TcpPacer::admit for each encoded
// video frame, and the writer's step that encodes one datagram into its 16 KB batch (a Send
// indication before the channel is bound, ChannelData after).
#include "zuna-media/src/net/tcp_pacer.hpp"
#include "zuna-media/src/turn/codec.hpp"

#include <benchmark/benchmark.h>

using namespace zuna;

namespace {

void BM_PacerAdmit(benchmark::State& state) {
  Instant now = Instant{} + std::chrono::hours(1);
  net::TcpPacer pacer(now);
  uint64_t n = 0;
  for (auto _ : state) {
    now += std::chrono::milliseconds(33);
    bool key = n++ % 60 == 0;
    benchmark::DoNotOptimize(pacer.admit(video::VideoSource::camera, uint8_t(n % 3), key, key ? 30000 : 4000, 20000, now));
  }
}
BENCHMARK(BM_PacerAdmit);

template <bool Channel>
void BM_WriterEncode(benchmark::State& state) {
  rtc::Bytes batch;
  batch.reserve(18432);
  rtc::Bytes datagram(size_t(state.range(0)), 0x5a);
  auto peer = rtc::SocketAddr::v4(203, 0, 113, 7, 50000);
  for (auto _ : state) {
    if (Channel) turn::append_channel_data(batch, datagram);
    else turn::append_send_indication(batch, peer, datagram);
    if (batch.size() >= 16384) batch.clear();
    benchmark::DoNotOptimize(batch.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK_TEMPLATE(BM_WriterEncode, false)->Arg(160)->Arg(1200);
BENCHMARK_TEMPLATE(BM_WriterEncode, true)->Arg(160)->Arg(1200);

}  // namespace
