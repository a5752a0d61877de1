#include "zuna-core/src/store/index_revs.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/store/no_history.hpp"

#include "zuna-core/src/store/sfx_requests.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-base/src/persist.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/persist_import.hpp"
#include "zuna-core/src/ponte.hpp"
#include "zuna-core/src/store/edit_log.hpp"
#include "zuna-core/src/store/events.hpp"
#include "zuna-core/src/store/social_wiring.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/sounds.hpp"
#include "zuna-media/src/sfx/play.hpp"
#include "zuna-core/src/start_language.hpp"
#include "zuna-core/src/vault.hpp"

namespace zuna {

float clamp_unit(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also NaN
  return std::min(v, 1.0f);
}

namespace {
// The gateway's ICE list: "urls" one text or a list of texts (an entry with neither is skipped),
// "username" and "credential" optional texts.
std::vector<audio::IceServer> ice_servers_of(const boost::json::value& servers) {
  std::vector<audio::IceServer> out;
  if (!servers.is_array()) return out;
  for (const auto& e : servers.as_array()) {
    if (!e.is_object()) continue;
    const auto& o = e.as_object();
    audio::IceServer server;
    const auto* urls = o.if_contains("urls");
    if (urls && urls->is_string()) {
      server.urls.emplace_back(urls->as_string());
    } else if (urls && urls->is_array()) {
      for (const auto& u : urls->as_array())
        if (u.is_string()) server.urls.emplace_back(u.as_string());
    } else {
      continue;
    }
    auto text = [&](const char* key) -> std::optional<std::string> {
      const auto* v = o.if_contains(key);
      if (v && v->is_string()) return std::string(v->as_string());
      return std::nullopt;
    };
    server.username = text("username");
    server.credential = text("credential");
    out.push_back(std::move(server));
  }
  return out;
}
}  // namespace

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
      engine_(std::move(engine)) {
  // The media session's hooks reach the engine unless a test replaces them.
  auto& h = frames.hooks;
  h.connect_sfu = [](Store& s, std::string_view url, std::string_view token) {
    s.engine().connect_sfu(std::string(url), std::string(token));
  };
  h.set_ice_servers = [](Store& s, const boost::json::value& servers) {
    s.engine().set_ice_servers(ice_servers_of(servers));
  };
  h.forward_rtc_signal = [](Store& s, std::string_view from, std::string_view room,
                            const boost::json::value& data) {
    s.engine().forward_rtc_signal(std::string(from), std::string(room), data);
  };
  h.set_direct_calls = [](Store& s, bool allowed) { s.engine().shared()->direct_requested = allowed; };
  hooks.media_leave = [](Store& s) { s.engine().leave(); };
  for (auto part : {store::IndexPart::communities, store::IndexPart::presence, store::IndexPart::cards})
    store::move_index_rev(*this, part);
  for (auto part : {store::ViewPart::online, store::ViewPart::online_counts}) store::move_view_rev(*this, part);
}

std::pair<std::unique_ptr<Store>, StoreEventReceiver> Store::create(std::shared_ptr<Runtime> runtime,
                                                                    StoreOptions o) {
  auto clock = o.clock ? o.clock : system_clock();
  auto random = o.random ? o.random : default_random();

  // 1. The data directory; a failure leaves every file below at its default.
  std::filesystem::path dir = persist::data_dir();
  (void)persist::ensure_data_dir(dir);

  // 2. Identity and preferences (the identity's secret is read through the vault).
  auto vault = o.vault ? o.vault : Vault::from_env();
  // Only the file here: the secret store may block, so its read runs on the pool (below).
  std::optional<Me> me = Me::read_file(dir, vault.get());
  Prefs prefs = Prefs::load(dir);

  // 3-5. The event channel, the engine's sink on it, and the engine.
  auto [tx, rx] = store_event_channel();
  if (!o.engine.http_get) o.engine.http_get = radio::track_http_get();
  audio::MediaEngine engine = audio::MediaEngine::create(
      store::forward_media_event(tx), audio::fake_audio_from_env(), std::move(o.engine));

  // 6. The engine settings from the preferences.
  const auto& shared = engine.shared();
  shared->noise_mode.store(static_cast<uint8_t>(prefs.noise));
  shared->noise_max.store(prefs.noise_max);
  shared->echo_cancel.store(prefs.echo_cancel);
  shared->sfx_volume.store(clamp_unit(prefs.sfx_volume));
  {
    const MixSettings mix = mix_settings_of(prefs);
    auto music = shared->music.lock();
    music->music_level = mix.music;
    music->ambient_level = mix.ambient;
    music->duck = mix.duck;
  }

  if (!o.sfx_player) o.sfx_player = [engine](uint8_t kind) { sfx::play(engine, kind); };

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
  s->account_io.activity_period = o.activity_period;

  // 7. The radio, and with the tasks switch the lobby task and the event-sound preload.
  store::wire_sounds(*s, o.sound_tasks);

  // 10. The invite the earlier app left for us.
  s->pending_invite = ponte::take_pending_invite(dir);

  // 11. Identity, or only the name of one the earlier app holds. Its Local Storage folder is
  // read on the blocking pool (files of another program, of any size) and the name arrives as
  // an ImportScanned event.
  if (me) {
    s->me = std::move(me);
  } else if (auto imported = ponte::import_from_bridge(dir)) {
    s->imported_name = imported->name;
  } else if (ponte::pending_local_storage(dir)) {
    s->runtime_->post_blocking([dir, tx = s->events_, slot = s->scanned_import] {
      StoreEvent::ImportScanned scanned;
      if (auto found = ponte::import_local_storage(dir)) {
        scanned.name = found->name;
        *slot = std::move(found);
      }
      tx.send(std::move(scanned));
    });
  }

  // 12. Language.
  s->english = starts_in_english(prefs.lang, o.system_prefers_english);

  // 13-14. Defaults and the official community, then the saved place when its channel is
  // known.
  for (auto& c : store::official_channels()) {
    if (c.id == kDefaultCommunity) s->official.push_back(c);
    // Until the first snapshot the list holds the built-in communities only.
    s->communities.push_back(std::move(c));
  }
  s->frames.no_history = store::rooms_without_history(s->communities);
  const std::string community =
      prefs.last_community ? *prefs.last_community : std::string(kDefaultCommunity);
  if (auto it = prefs.last_channel.find(community); it != prefs.last_channel.end()) {
    s->place = place::Channel{community, it->second};
  }
  // The saved read marks are the conversations' marks from the start: without them every
  // channel would count its last day as unread and the prefetch below would find no channels.
  s->read_marks = {prefs.read_at.begin(), prefs.read_at.end()};
  s->prefs = std::move(prefs);

  // 15. The gateway address and the HTTP clients; the connection itself starts later, from the
  // identity code.
  s->gateway_url = endpoints::gateway_url();
  s->http = tavro::client(s->runtime_);
  s->http_alt = tavro::client_alt(s->runtime_);
  s->gateway_state = GatewayState::connecting;
  store::wire_social(*s);
  apps::wire(*s);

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

  // 16. The identity's secret from the secret store; no hello goes out before it answers.
  store::start_identity_read(*s);
  return {std::move(s), std::move(rx)};
}

Store::~Store() {
  flush_prefs(true);
  apps::flush_storage(*this);
  store::forget_edit_logs(*this);
}

uint64_t Store::bump_rev(std::string_view key) {
  note_edit(key);
  return bump_rev_appended(key);
}

uint64_t Store::bump_rev_appended(std::string_view key) {
  auto it = revs.find(std::string(key));
  if (it == revs.end()) it = revs.emplace(std::string(key), 0).first;
  return ++it->second;
}

void Store::note_edit(std::string_view key) {
  auto it = edit_revs.find(std::string(key));
  if (it == edit_revs.end()) it = edit_revs.emplace(std::string(key), 0).first;
  ++it->second;
  store::forget_edits(*this, key, it->second);
}

void Store::log_reaction(std::string_view sender, std::string_view emoji, std::optional<std::string> label,
                         std::optional<std::string> target) {
  ++reaction_seq;
  while (recent_reactions.size() >= kMaxRecentReactions) recent_reactions.pop_front();
  recent_reactions.push_back(RecentReaction{voice_session ? voice_session->channel : std::string(),
                                            std::string(emoji), std::move(label), clock_->now(), reaction_seq,
                                            std::string(sender), std::move(target)});
}

void Store::set_language(bool en) {
  const bool changed = en != english;
  english = en;
  prefs.lang = en ? Lang::en : Lang::pt;
  mark_prefs_changed();  // also when unchanged: the choice is saved explicitly
  if (!changed) return;
  ranking::age_for_language(*this);
  if (std::holds_alternative<place::Rankings>(place)) ranking::refresh_all(*this);
}

bool Store::play_sfx(uint8_t kind) {
  if (const auto& seen = store::sfx_requests()) seen(kind);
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

std::optional<Me> Store::take_imported_identity() {
  if (auto bridged = ponte::import_from_bridge(data_dir)) return bridged;
  if (!import_scanned || !*scanned_import) return std::nullopt;
  return std::exchange(*scanned_import, std::nullopt);
}

}  // namespace zuna
