#include "zuna-core/src/lobby/lobby.hpp"

#include "zuna-base/src/log.hpp"

namespace zuna::lobby {
namespace {

// The engine refuses lobby music in a call and until its hold-off after a join has passed.
bool engine_refuses(const audio::MediaEngine& engine) {
  const auto& s = *engine.shared();
  if (s.in_call.load()) return true;
  const uint64_t hold = s.warmup_until_ms.load();
  return hold != 0 && s.now_ms() < hold;
}

void fade_out(const audio::MediaEngine& engine) { engine.play_lobby_music(std::nullopt, 0.0f, 0.5f, false); }

}  // namespace

std::optional<std::chrono::milliseconds> step(const std::shared_ptr<LobbyState>& state, LobbyEnv& env, Instant now) {
  std::unique_lock l(state->mu);
  auto& s = *state;
  if (!s.enabled) {
    if (s.phase == Phase::playing) fade_out(env.engine);
    s.phase = Phase::idle;
    return std::nullopt;
  }
  if (!s.path && !s.downloading && (!s.retry_after || now >= *s.retry_after)) {
    if (auto p = env.present ? env.present() : std::nullopt) {
      s.path = p->string();
    } else if (env.ensure && env.spawn) {
      s.downloading = true;
      env.spawn([state, env, now] { fetch_music(state, env, now); });
    }
  }
  switch (s.phase) {
    case Phase::idle:
      s.phase = Phase::pending;
      s.due = now + kStartDelay;
      break;
    case Phase::pending:
      if (engine_refuses(env.engine)) {
        s.due = now + kStartDelay;
      } else if (now >= s.due && s.path) {
        env.engine.play_lobby_music(*s.path, 3.0f, 0.5f, true);
        if (env.engine.shared()->music.lock()->lobby) {
          s.phase = Phase::playing;
        } else {
          s.due = now + kStartDelay;
        }
      }
      break;
    case Phase::playing: break;
  }
  return kPass;
}

void fetch_music(const std::shared_ptr<LobbyState>& state, const LobbyEnv& env, Instant started) {
  auto r = env.ensure();
  std::lock_guard l(state->mu);
  state->downloading = false;
  if (!r) {
    log::warn("zuna_core::lobby", "saguão: não baixou: {}", r.error());
    state->retry_after = (env.now ? env.now() : started) + kRetry;
    return;
  }
  state->path = r->string();
  state->retry_after.reset();
}

boost::asio::awaitable<void> run(std::shared_ptr<LobbyState> state, LobbyEnv env, std::shared_ptr<WaitClock> clock) {
  Sleeper sleeper(co_await boost::asio::this_coro::executor, clock);
  {
    std::lock_guard l(state->mu);
    state->wake = sleeper.waker();
  }
  while (true) {
    const auto now = sleeper.now();
    const auto wait = step(state, env, now);
    std::optional<Instant> until;
    if (wait) until = now + *wait;
    co_await sleeper.wait_until(until);
  }
}

void Lobby::set_enabled(bool on) {
  std::function<void()> wake;
  {
    std::lock_guard l(state->mu);
    if (state->enabled == on) return;
    state->enabled = on;
    if (!on) {
      if (state->phase == Phase::playing) fade_out(engine);
      state->phase = Phase::idle;
    }
    ++state->wakes;
    wake = state->wake;
  }
  if (wake) wake();
}

}  // namespace zuna::lobby
