// The store's timer step and its deadline.
//
// Every timed rule keeps an absolute instant in the store, and `tick_deadline` is the earliest
// of them, so the timer loop sleeps exactly until the next rule is due and frequent wake-ups
// for other reasons never push a rule back: read-mark reports (1.5 s apart), the speaking report
// (300 ms apart), the microphone warning window (8 s), the ring cadence and the 40 s give-up of
// a call, pending re-sends and failures, typing, notices, uploads, history requests, floating
// reactions, the reconnecting banner, the prefs save and the identity retry.
#include <boost/json/object.hpp>

#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/store/frames_arms.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/sounds.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::store {

bool retry_identity_save(Store& s, Instant now);
bool retry_identity_read(Store& s, Instant now);

namespace {
using namespace std::chrono_literals;
constexpr auto kReadFlush = 1500ms;
constexpr auto kSpeakingGap = 300ms;
constexpr auto kMicWindow = 8s;
constexpr auto kBanner = 2100ms;
constexpr auto kUploadWait = 15s;
constexpr auto kHistoryWait = 10s;
constexpr auto kReactionLife = 2600ms;

void take(std::optional<Instant>& best, std::optional<Instant> t) {
  if (t && (!best || *t < *best)) best = t;
}

bool want_speaking_report(const Store& s) {
  if (!s.voice_session || s.gateway_state != GatewayState::ready) return false;
  auto it = s.frames.speaking.find(s.my_id());
  const bool value = it != s.frames.speaking.end() && it->second;
  return s.frames.last_speaking_sent != value;
}

}  // namespace

void send_speaking(Store& s, Instant now) {
  if (!want_speaking_report(s)) return;
  if (s.frames.last_speaking_at && now - *s.frames.last_speaking_at < kSpeakingGap) return;
  auto it = s.frames.speaking.find(s.my_id());
  const bool value = it != s.frames.speaking.end() && it->second;
  s.frames.last_speaking_sent = value;
  s.frames.last_speaking_at = now;
  boost::json::object m;
  m["t"] = "speaking";
  m["on"] = value;
  s.send_value(m);
}

bool run_tick(Store& s) {
  s.set_code_activity();
  auto& f = s.frames;
  const Instant now = s.clock().now();
  bool redraw = false;
  const bool ready = s.gateway_state == GatewayState::ready;

  // Read marks: at most 8 per report, one report per 1.5 s.
  if (!f.read_outbox.empty() && ready &&
      (!f.last_read_flush || (now >= *f.last_read_flush && now - *f.last_read_flush >= kReadFlush))) {
    for (int n = 0; n < 8 && !f.read_outbox.empty(); ++n) {
      auto it = f.read_outbox.begin();
      boost::json::object m;
      m["t"] = "read";
      m["channel"] = it->first;
      m["at"] = it->second;
      f.read_outbox.erase(it);
      s.send_value(m);
    }
    f.last_read_flush = now;
  }

  // Typing.
  for (auto& [channel, users] : f.typing) {
    redraw |= std::erase_if(users, [&](const auto& kv) { return kv.second <= now; }) > 0;
  }

  // Notices.
  redraw |= s.notices.expire(now);

  // Events: a room entry waiting for its community, and the events clock.
  redraw |= s.try_pending_room_entry();
  (void)s.step_events_clock();
  redraw |= store::take_events_redraw(s, s.server_now_ms());

  // Reconnecting banner.
  const bool banner_before = f.reconnect_banner;
  if (ready) {
    f.was_ready = true;
    f.offline_since.reset();
    f.reconnect_banner = false;
  } else {
    if (!f.offline_since) f.offline_since = now;
    f.reconnect_banner = f.was_ready && now - *f.offline_since > 2s;
  }
  redraw |= banner_before != f.reconnect_banner;

  // Calls.
  if (s.call && !s.call->answered) {
    if (s.ring_next_at && *s.ring_next_at <= now) {
      s.play_sfx(22);
      s.ring_next_at = now + (s.call->outgoing ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(2400));
    }
    if (s.ring_deadline && *s.ring_deadline <= now) {
      if (s.call->outgoing) {
        boost::json::object m;
        m["t"] = "call";
        m["to"] = s.call->peer;
        m["kind"] = "end";
        m["room"] = s.call->room;
        s.send_value(m);
        s.finish_call(texts::no_answer(s.user(s.call->peer).name, texts::lang_of(s.english)));
      } else {
        s.finish_call(std::nullopt);
      }
      redraw = true;
    }
  }

  // Uploads the server never answered.
  for (auto it = f.uploads_awaiting.begin(); it != f.uploads_awaiting.end();) {
    if (now > it->second.second && now - it->second.second > kUploadWait) {
      auto job = std::move(it->second.first);
      it = f.uploads_awaiting.erase(it);
      if (f.hooks.on_upload_result) f.hooks.on_upload_result(s, job, "timeout");
      redraw = true;
    } else {
      ++it;
    }
  }

  // Floating reactions.
  const size_t reactions = s.recent_reactions.size();
  std::erase_if(s.recent_reactions, [&](const auto& r) { return now - r.at >= kReactionLife; });
  redraw |= reactions != s.recent_reactions.size();

  // History requests.
  std::erase_if(f.history_inflight, [&](const auto& kv) { return now - kv.second >= kHistoryWait; });

  // Pending messages.
  if (ready) {
    auto failed = s.pending.resend_due(now, [&](const boost::json::value& m) { s.send_value(m); });
    for (const auto& x : failed) redraw |= s.set_message_failed(x.channel, x.id, true);
  }

  // Speaking.
  if (s.voice_session) send_speaking(s, now);

  // Preferences and identity file.
  if (s.prefs_save.due(now)) s.flush_prefs(false);
  redraw |= retry_identity_save(s, now);
  redraw |= retry_identity_read(s, now);

  // Media status and the microphone warnings. Another program on the microphone is drawn from
  // here too: Core copies the engine's status on its change event without a redraw.
  const auto snap = s.engine().snapshot();
  const audio::MediaSnapshot copy = f.media_copy.value_or(audio::MediaSnapshot{});
  if (copy.connected != snap.connected || copy.rtt_ms != snap.rtt_ms ||
      copy.audio_error != snap.audio_error || copy.muted != snap.muted ||
      copy.mic_elsewhere != snap.mic_elsewhere) {
    f.media_copy = snap;
    redraw = true;
  }
  if (s.join_check_at) {
    if (!s.voice_session || now - *s.join_check_at > kMicWindow) {
      s.join_check_at.reset();
    } else if (snap.audio_error) {
      s.join_check_at.reset();
      const auto& t = texts::MainTexts::for_language(s.english);
      s.push_toast(std::string(t.listening_only), std::string(t.microphone_blocked_allow_system),
                   std::nullopt, 1);
      redraw = true;
    }
  }
  // Lobby music.
  lobby_step(s);

  // The room state: the room mix on every step, and a focus session's end when it is due.
  const auto announced = s.live.focus_done;
  if (f.hooks.on_focus_frame) f.hooks.on_focus_frame(s);
  redraw |= announced != s.live.focus_done;
  return redraw;
}

std::optional<Instant> tick_deadline(const Store& s, Instant now) {
  const auto& f = s.frames;
  std::optional<Instant> best;
  const bool ready = s.gateway_state == GatewayState::ready;
  for (const auto& [channel, users] : f.typing)
    for (const auto& [user, until] : users) take(best, until);
  take(best, s.notices.next_deadline());
  if (s.call && !s.call->answered) {
    take(best, s.ring_next_at);
    take(best, s.ring_deadline);
  }
  if (!f.reconnect_banner && f.was_ready && !ready)
    take(best, f.offline_since ? *f.offline_since + kBanner : now + 300ms);
  if (ready && !f.read_outbox.empty())
    take(best, f.last_read_flush ? *f.last_read_flush + kReadFlush : now);
  if (want_speaking_report(s))
    take(best, f.last_speaking_at ? *f.last_speaking_at + kSpeakingGap : now);
  if (s.join_check_at) take(best, *s.join_check_at + kMicWindow + 1ms);
  for (const auto& [key, entry] : f.uploads_awaiting) take(best, entry.second + kUploadWait + 1ms);
  for (const auto& [channel, at] : f.history_inflight) take(best, at + kHistoryWait);
  for (const auto& r : s.recent_reactions) take(best, r.at + kReactionLife);
  if (ready) take(best, s.pending.next_due());
  take(best, s.prefs_save.deadline());
  take(best, f.identity_retry_at);
  take(best, focus_deadline(s, now));
  take(best, f.identity_read_at);
  take(best, s.code_activity_deadline());
  take(best, s.events_deadline());
  return best;
}

}  // namespace zuna::store
