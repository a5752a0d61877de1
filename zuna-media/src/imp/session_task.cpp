/*
 * Wraps one session run: a failure is announced as disconnected, then, unless the unit replaced
 * the session, a back-off runs and Resync is emitted if still current and in a call.
 */
#include "zuna-media/src/imp/session_task.hpp"

#include "zuna-base/src/log.hpp"

#include <boost/asio/this_coro.hpp>

#include <algorithm>

namespace zuna::imp {

std::chrono::milliseconds backoff_delay(std::string_view r, uint32_t n) {
  int64_t d0 = 1000;
  if (r == "sfu:full" || r == "sfu:overload") {
    d0 = 5000;
  } else if (r == "sfu:moved" || r == "sfu:kicked" || r == "sfu:draining" ||
             r == "sfu:token_used") {
    d0 = 250;
  }
  if (n == 0) return std::chrono::milliseconds(d0);
  // From the second attempt the base is at least 1000 ms, doubled n times: n=1 gives 2000, n=5
  // gives 32000, capped to 30000. For "sfu:full", n=2 gives 20000.
  const int64_t d = std::max<int64_t>(d0, 1000) << std::min<uint32_t>(n, 5);
  return std::chrono::milliseconds(std::min<int64_t>(d, 30000));
}

boost::asio::awaitable<void> run_task(TaskLinks links,
                                      std::function<boost::asio::awaitable<SessionOutcome>()> run) {
  SessionOutcome outcome = co_await run();
  if (!outcome || !links.current()) co_return;
  auto& s = *links.shared;
  log::warn("zuna_media::imp", "servidor de mídia caiu: {}", *outcome);
  s.announce([](audio::MediaSnapshot& st) {
    st.connected = false;
    st.connecting = false;
    st.rtt_ms.reset();
    return true;
  });
  if (*outcome == reason::replaced) co_return;
  // fetch_add returns the old count, so the first failure uses n=0. The session zeroes the count
  // once connected.
  const uint32_t n = s.attempts.fetch_add(1);
  // The session's runtime has one worker, so its own executor serves as the sleeper's strand.
  Sleeper sleeper(co_await boost::asio::this_coro::executor, links.clock);
  co_await sleeper.wait_until(links.clock->now() + backoff_delay(*outcome, n));
  if (links.current() && s.in_call.load()) s.emit(audio::MediaEvent{audio::MediaEvent::Resync{}});
}

}  // namespace zuna::imp
