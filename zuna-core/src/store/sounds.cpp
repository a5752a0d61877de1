/*
 * Builds the radio and the lobby player, feeds the radio's server clock and decides when lobby
 * music may play. wire_sounds comes first, once the store has its data directory, since that path
 * is copied into the radio's options. Files are handled in jobs on the blocking pool and the lobby
 * runs as a coroutine, while lobby_step only passes the current answer to the lobby.
 */
#include "zuna-core/src/store/sounds.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include "zuna-base/src/wait_clock.hpp"
#include "zuna-core/src/lobby/lobby.hpp"
#include "zuna-core/src/radio.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::store {

void wire_sounds(Store& s, bool tasks) {
  radio::Radio::Options o;
  o.assets.data_dir = s.data_dir;
  const auto clock = s.clock_handle();
  // The lambda shares ownership of the clock and turns a time before the epoch into 0.
  o.wall_ms = [clock] { return std::max<int64_t>(clock->wall_ms(), 0); };
  auto rt = s.runtime();
  if (tasks) {
    o.spawn = [rt](std::function<void()> job) {
      if (rt) rt->post_blocking(std::move(job));
    };
  } else {
    o.spawn = [](std::function<void()>) {};
  }
  s.radio = std::make_unique<radio::Radio>(radio::Radio::create(s.engine(), o));
  s.lobby = std::make_unique<lobby::Lobby>(std::make_shared<lobby::LobbyState>(), s.engine());

  s.social_hooks.apply_room_mix = [](Store& st, const boost::json::value* state) {
    st.radio->apply_room_mix(state ? radio::room_mix_from_json(*state, std::max<int64_t>(st.clock().wall_ms(), 0)) : radio::RoomMix{});
  };

  // Without tasks the radio, the lobby and the mix hook exist by now, so their callers work, but
  // no preload or lobby task starts.
  if (!tasks || !rt) return;
  const radio::AssetEnv env = o.assets;
  rt->post_blocking([env] { radio::preload_event_sounds(env); });
  lobby::LobbyEnv lenv{s.engine(), {}, {}, {}};
  lenv.present = [env]() -> std::optional<std::filesystem::path> {
    // Only a file checked in this run; anything else goes through the download task's hash.
    auto p = radio::downloaded_asset(env.data_dir, "music", "saguao");
    if (p && env.verified && env.verified->contains(*p)) return p;
    return std::nullopt;
  };
  lenv.ensure = [env] { return radio::ensure_asset(env, "music", "saguao"); };
  lenv.spawn = [rt](std::function<void()> job) { rt->post_blocking(std::move(job)); };
  auto wait_clock = system_wait_clock();
  lenv.now = [wait_clock] { return wait_clock->now(); };
  // The coroutine gets the lobby's state and its own environment, not the Store. The strand keeps
  // its steps from running at the same time on several threads.
  boost::asio::co_spawn(boost::asio::make_strand(rt->io()),
                        lobby::run(s.lobby->state, std::move(lenv), wait_clock), boost::asio::detached);
}

void observe_server_clock(Store& s, int64_t server, int64_t send, int64_t receive, bool fresh) {
  if (!s.radio) return;
  // The reset must come before the sample, so that this sample is the first of the new estimate.
  if (fresh) s.radio->clock.reset();
  s.radio->clock.observe(*s.radio->shared, server, send, receive);
}

int64_t server_offset_ms(const Store& s) { return s.radio ? s.radio->offset_ms() : 0; }

// Every condition must hold. The direct-message page without a chosen peer does not stop the
// music, but an open conversation does. At 299 idle seconds it may still play; at 300 it may not.
bool lobby_wanted(const Store& s) {
  const bool dm_open = std::holds_alternative<place::Dm>(s.place) && std::get<place::Dm>(s.place).peer.has_value();
  return s.account_restriction() == 0 && !s.mic_test && !dm_open && s.prefs.lobby_music && s.prefs.music_volume > 0 &&
         s.me.has_value() && !s.voice_session && !s.call && s.prefs.sounds && s.window_seen && s.idle_secs < 300;
}

void lobby_step(Store& s) {
  if (s.lobby) s.lobby->set_enabled(lobby_wanted(s));
}

}  // namespace zuna::store
