// The task around one forwarding-unit session: it runs the session once and, when the session
// fails while still current, reports it in the status, waits a back-off chosen by the reason
// and asks the engine's owner for a new session (MediaEvent::Resync). It never reconnects by
// itself: every new session comes through connect_sfu with a fresh token.
#pragma once

#include "zuna-base/src/wait_clock.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuna::imp {

// The reason texts a session ends with (some are followed by an error's text).
namespace reason {
inline constexpr std::string_view ws_timeout = "ws_timeout";
inline constexpr std::string_view ws = "ws: ";
inline constexpr std::string_view ws_closed = "ws_closed";
inline constexpr std::string_view sfu = "sfu:";
inline constexpr std::string_view udp = "udp: ";
inline constexpr std::string_view candidate = "candidato: ";
inline constexpr std::string_view no_offer = "sem oferta";
inline constexpr std::string_view ice_timeout = "ice_timeout";
inline constexpr std::string_view ice_disconnected = "ice_disconnected";
inline constexpr std::string_view sdp = "sdp: ";
inline constexpr std::string_view replaced = "sfu:replaced";
}  // namespace reason

// None: the session ended as asked (stop signal, or its voice input closed).
using SessionOutcome = std::optional<std::string>;

// The wait before asking for a new session after a failure with `reason`, on attempt n.
std::chrono::milliseconds backoff_delay(std::string_view reason, uint32_t n);

struct TaskLinks {
  std::shared_ptr<audio::EngineShared> shared;
  std::shared_ptr<std::atomic<uint64_t>> seq;
  uint64_t generation = 0;
  std::shared_ptr<WaitClock> clock;  // the back-off wait
  bool current() const { return seq->load() == generation; }
};

// The task body: runs `run` to its end, then the failure steps above.
boost::asio::awaitable<void> run_task(TaskLinks links,
                                      std::function<boost::asio::awaitable<SessionOutcome>()> run);

}  // namespace zuna::imp
