#include "zuna-core/src/store/store.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/store/events.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/texts/locale.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna {

float clamp_unit(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also NaN
  return std::min(v, 1.0f);
}

MixSettings mix_settings_of(const Prefs& prefs) {
  return MixSettings{clamp_unit(prefs.music_volume), clamp_unit(prefs.ambient_volume), prefs.duck};
}

Store::Store(std::shared_ptr<Runtime> runtime, std::shared_ptr<Clock> clock,
             std::shared_ptr<Random> random, StoreEventSender events, audio::MediaEngine engine,
             store::SfxTrigger::Player sfx_player)
    : sfx(std::move(sfx_player)),
      runtime_(std::move(runtime)),
      clock_(std::move(clock)),
      random_(std::move(random)),
      events_(std::move(events)),
      engine_(std::move(engine)) {}

std::pair<std::unique_ptr<Store>, StoreEventReceiver> Store::create(std::shared_ptr<Runtime> runtime,
                                                                    StoreOptions o) {
  auto clock = o.clock ? o.clock : system_clock();
  auto random = o.random ? o.random : default_random();

  // 1. The data directory; a failure leaves every file below at its default.
  std::filesystem::path dir = persist::data_dir();
  (void)persist::ensure_data_dir(dir);

  // 2. Identity and preferences (the identity's secret is read through the vault).
  auto vault = o.vault ? o.vault : Vault::from_env();
  std::optional<Me> me = Me::load(dir, vault.get());
  Prefs prefs = Prefs::load(dir);

  // 3-5. The event channel, the engine's sink on it, and the engine.
  auto [tx, rx] = store_event_channel();
  audio::MediaEngine engine = audio::MediaEngine::create(
      store::forward_media_event(tx), audio::fake_audio_from_env(), std::move(o.engine));

  // 6. The engine settings from the preferences.
  const auto& shared = engine.shared();
  shared->noise_mode.store(static_cast<uint8_t>(prefs.noise));
  shared->noise_max.store(prefs.noise_max);
  shared->echo_cancel.store(prefs.echo_cancel);
  shared->sfx_volume.store(clamp_unit(prefs.sfx_volume));
  // Slot: the music and ambience volumes and ducking go under the engine's mix lock once the
  // music players are part of the engine (mix_settings_of gives the clamped values).

  // 7. Slot: radio, lobby music and sound assets (wired by the sounds module).

  // 8-9. Saved devices and per-user volumes.
  engine.set_input_device(prefs.input_device);
  engine.set_output_device(prefs.output_device);
  for (const auto& [user, volume] : prefs.volumes) engine.set_user_volume(user, volume);
  for (const auto& [user, volume] : prefs.stream_volumes) engine.set_stream_volume(user, volume);

  std::unique_ptr<Store> s(
      new Store(std::move(runtime), std::move(clock), std::move(random), tx, std::move(engine),
                std::move(o.sfx_player)));
  s->data_dir = dir;
  s->vault = std::move(vault);

  // 10. The invite the earlier app left for us.
  s->pending_invite = ponte::take_pending_invite(dir);

  // 11. Identity, or only the name of one the earlier app holds.
  if (me) {
    s->me = std::move(me);
  } else if (auto imported = ponte::import_local_storage(dir)) {
    s->imported_name = imported->name;
  }

  // 12. Language.
  if (prefs.lang) {
    s->english = *prefs.lang == Lang::en;
  } else {
    s->english = o.system_prefers_english ? o.system_prefers_english()
                                          : locale::system_prefers_english();
  }

  // 13-14. Defaults and the official community, then the saved place when its channel is
  // known.
  for (auto& c : store::official_channels()) {
    if (c.id == kDefaultCommunity) s->official.push_back(c);
    // Until the first snapshot the list holds the built-in communities only.
    s->communities.push_back(std::move(c));
  }
  const std::string community =
      prefs.last_community ? *prefs.last_community : std::string(kDefaultCommunity);
  if (auto it = prefs.last_channel.find(community); it != prefs.last_channel.end()) {
    s->place = place::Channel{community, it->second};
  }
  s->prefs = std::move(prefs);

  // 15. The gateway address and the HTTP clients; the connection itself starts later, from the
  // identity code.
  s->gateway_url = endpoints::gateway_url();
  s->http = tavro::client(s->runtime_);
  s->http_alt = tavro::client_alt(s->runtime_);
  s->gateway_state = GatewayState::connecting;

  // The store modules fill the frame handlers' seams.
  auto& h = s->frames.hooks;
  h.apply_community_directory = [](Store& st) { st.apply_community_directory(); };
  h.open_after_join = [](Store& st) { st.open_after_join(); };
  h.ask_pending_invite = [](Store& st) { st.ask_pending_invite(); };
  h.apply_profile_upload = [](Store& st, const boost::json::value& job, std::string_view id,
                              std::string_view put, std::string_view url,
                              const boost::json::value& headers) {
    st.begin_upload_transfer(store::PendingUpload::from_job(job), id, put, url,
                             store::checksum_headers(headers));
  };

  // 16. Slot: the vault read task reports through the account event once it is part of
  // StoreEvent.
  return {std::move(s), std::move(rx)};
}

Store::~Store() { flush_prefs(true); }

uint64_t Store::bump_rev(std::string_view key) {
  auto it = revs.find(std::string(key));
  if (it == revs.end()) it = revs.emplace(std::string(key), 0).first;
  return ++it->second;
}

void Store::log_reaction(std::string_view channel, std::string_view emoji,
                         std::optional<std::string> label) {
  ++reaction_seq;
  while (recent_reactions.size() >= kMaxRecentReactions) recent_reactions.pop_front();
  recent_reactions.push_back(RecentReaction{std::string(channel), std::string(emoji),
                                            std::move(label), clock_->now(), reaction_seq});
}

void Store::set_language(bool en) {
  const bool changed = en != english;
  english = en;
  prefs.lang = en ? Lang::en : Lang::pt;
  mark_prefs_changed();  // also when unchanged: the choice is saved explicitly
  if (!changed) return;
  rankings.lang_entry.reset();
  const Instant stale = clock_->now() - kRankingsStaleAge;
  for (auto& [key, at] : rankings.boards_fetched) at = stale;
  for (auto& [key, at] : rankings.details_fetched) at = stale;
  // Slot: the rankings module refreshes every board here while the rankings page is open.
}

bool Store::play_sfx(uint8_t kind) {
  return sfx.play_sfx(kind, store::SfxSwitches{prefs.sounds, prefs.send_sound}, clock_->now());
}

uint64_t Store::push_toast(std::string title, std::string body,
                           std::optional<store::NoticeAction> action, uint8_t duration_class) {
  return notices.push_toast(std::move(title), std::move(body), std::move(action), duration_class,
                            clock_->now());
}

void Store::dismiss_notice(uint64_t id) { notices.dismiss_notice(id, clock_->now()); }

void Store::notice_hover(uint64_t id, bool entered) {
  notices.notice_hover(id, entered, clock_->now());
}

std::optional<Instant> Store::next_deadline(Instant now) const {
  return store::tick_deadline(*this, now);
}

bool Store::tick() { return store::run_tick(*this); }

}  // namespace zuna
