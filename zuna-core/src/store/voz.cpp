// My side of a voice room: joining, the voice state, mute and deafen, camera and screen starts,
// leaving, reactions, watching, devices, the speaking report, the soundboard, and the checks
// the views gate actions with.
//
// Decisions:
// - The voice state is one flat object {t, channel, mute, deafened, video, screen, sfu}; after
//   a reconnect it goes out right after the hello whenever a link exists, so the server knows
//   the room before the welcome.
// - Camera and screen starts run the engine's blocking start on the blocking pool: the screen
//   start waits on the desktop's share dialog, which may stay open for long.
// - The screen source the picker names is not passed on: on this desktop the share dialog
//   chooses the source itself.
#include "zuna-core/src/store/voz.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>

#include <array>

#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-video/src/encoder_types.hpp"

namespace zuna {

namespace store {

namespace {
// The position in this table is the number the video engine gets, so reordering the entries
// changes the preset that is sent. Both fallbacks below name the last entry, index 3.
constexpr std::array<std::string_view, 4> kScreenPresets{"720p30", "1080p30", "1080p60", "1440p60"};
}

// Returns the table's own entry and not `pref`, so the view stays valid after the caller's string
// is gone. An unknown or empty preference becomes "1440p60".
std::string_view effective_screen_preset(std::string_view pref) {
  for (auto p : kScreenPresets)
    if (p == pref) return p;
  return "1440p60";
}

uint8_t screen_preset_index(std::string_view preset) {
  for (size_t i = 0; i < kScreenPresets.size(); ++i)
    if (kScreenPresets[i] == preset) return static_cast<uint8_t>(i);
  return 3;
}

std::optional<uint8_t> soundboard_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, uint8_t>, 8> kSounds{{{"palmas", 28},
                                                                               {"tamborim", 29},
                                                                               {"agogo", 30},
                                                                               {"cuica", 31},
                                                                               {"apito", 32},
                                                                               {"surdo", 33},
                                                                               {"sino", 34},
                                                                               {"decolagem", 35}}};
  for (const auto& [n, kind] : kSounds)
    if (n == name) return kind;
  return std::nullopt;
}

}  // namespace store

namespace {
namespace fr = store::fr;
using boost::json::object;
using namespace std::chrono_literals;

// Everything comes in by value because the coroutine outlives the call that spawned it. It doesn't
// touch the Store: the outcome goes back as a CaptureStarted event, which on_capture handles.
boost::asio::awaitable<void> video_start_task(std::shared_ptr<Runtime> rt, video::VideoEngine video,
                                              StoreEventSender events, CaptureSource source,
                                              std::string channel, std::string camera,
                                              video::ScreenShareOptions options) {
  auto job = [video, source, camera = std::move(camera), options]() -> std::optional<std::string> {
    if (source == CaptureSource::camera) {
      auto r = video.start_camera(camera);
      if (!r) return r.error();
    } else {
      auto r = video.start_screen_share(options);
      if (!r) return r.error();
    }
    return std::nullopt;
  };
  std::optional<std::string> error = co_await rt->spawn_blocking(std::move(job));
  // The result carries the code the failure notice is chosen by, not the engine's own text.
  if (error) error = store::capture_error_code(*error);
  // Sent on success and failure alike, since the handler is what clears video_start_pending. The
  // channel is the room the start was asked for, which may no longer be the current one.
  events.send(StoreEvent::CaptureStarted{std::move(channel), std::move(error), source});
}
}  // namespace

boost::json::value Store::voice_state_message(bool sfu) const {
  object m;
  m["t"] = "voice";
  if (!voice_session) {
    m["channel"] = nullptr;
    return m;
  }
  const auto& v = *voice_session;
  m["channel"] = v.channel;
  m["mute"] = v.muted;
  m["deafened"] = v.deafened;
  m["video"] = v.video;
  m["screen"] = v.screen;
  m["sfu"] = sfu;
  return m;
}

// Writes to the link directly, past send_value, for use right after the hello. Without a link
// nothing is sent.
void Store::send_voice_state(bool sfu) {
  if (link_) link_->send(voice_state_message(sfu));
}

void Store::resend_voice_state() { send_value(voice_state_message(true)); }

void Store::join_voice(std::string_view room) {
  if (voice_session && voice_session->channel == room) return;
  std::optional<std::string> name;
  if (auto found = find_channel(room)) {
    const auto* ch = found->second;
    name = ch->name;
    // Checked before the old room is left, so a refusal keeps me there. With a limit of 5, five
    // listed users refuse the join and four let it through; a limit of 0, or a room find_channel
    // doesn't know, sets no cap here.
    if (ch->user_limit && *ch->user_limit >= 1) {
      auto it = frames.voice.find(std::string(room));
      if (it != frames.voice.end() && it->second.size() >= *ch->user_limit) {
        play_sfx(17);
        push_toast(std::string(texts::MainTexts::for_language(english).room_full), "#" + ch->name, std::nullopt, 1);
        return;
      }
    }
  }
  // leave_voice ends a call when its room is the one being left, so a call that call_user or
  // accept_call has just tied to the new room survives this.
  if (voice_session) leave_voice(true);
  if (mic_test) {
    mic_test = false;
    engine_.set_mic_test(false);
  }
  engine_.on_join_room();
  play_sfx(7);
  const Instant now = clock_->now();
  // The new session starts unmuted and undeafened, and the calls below bring the engine to the
  // same state. It has to exist before the send, which reads it.
  voice_session = store::VoiceSession{std::string(room), now};
  engine_.set_muted(false);
  engine_.set_deafened(false);
  if (prefs.push_to_talk) engine_.shared()->ptt_state.store(1);
  join_check_at = now;
  send_value(voice_state_message(false));
  if (hooks.leave_app) hooks.leave_app(*this);
}

// Takes incoming calls; an outgoing one is ignored. The accept message goes out before join_voice
// sends the voice state.
void Store::accept_call() {
  if (!call || call->outgoing) return;
  ring_next_at.reset();
  ring_deadline.reset();
  call->answered = true;
  call->since = clock_->now();
  object m;
  m["t"] = "call";
  m["to"] = call->peer;
  m["kind"] = "accept";
  m["room"] = call->room;
  send_value(m);
  const std::string room = call->room;
  const std::string peer = call->peer;
  join_voice(room);
  open_chat(place::Dm{peer});
}

// Unmuting also undeafens. When muted and deafened, one press clears both and plays 12; when
// unmuted, it sets just the mute and plays 11.
void Store::toggle_mute() {
  if (!voice_session) return;
  auto& v = *voice_session;
  const bool unmuting = v.muted;
  v.muted = !v.muted;
  if (unmuting) v.deafened = false;
  engine_.set_muted(v.muted);
  engine_.set_deafened(v.deafened);
  play_sfx(unmuting ? 12 : 11);
  send_value(voice_state_message(false));
}

// Both flags move together and an earlier mute isn't remembered: muted, then deafened, then
// undeafened ends unmuted.
void Store::toggle_deafen() {
  if (!voice_session) return;
  auto& v = *voice_session;
  const bool d = !v.deafened;
  v.deafened = d;
  v.muted = d;
  engine_.set_muted(d);
  engine_.set_deafened(d);
  play_sfx(d ? 11 : 12);
  send_value(voice_state_message(false));
}

// Turning on is just requested here: `video` becomes true in on_capture once the engine has
// started. Turning off takes effect at once. A pending start of either kind, camera or screen,
// makes this do nothing.
void Store::toggle_camera() {
  if (!voice_session || video_start_pending) return;
  if (!voice_session->video) {
    video_start_pending = true;
    camera_starting = true;
    runtime_->spawn(video_start_task(runtime_, engine_.shared()->video, events_,
                                     CaptureSource::camera, voice_session->channel,
                                     prefs.camera.value_or(""), 0));
    return;
  }
  voice_session->video = false;
  engine_.shared()->video.stop_camera();
  send_value(voice_state_message(false));
}

std::string Store::effective_screen_preset() const {
  return std::string(store::effective_screen_preset(prefs.screen_preset));
}

void Store::start_screen_share(std::string_view /*source*/, bool flag) {
  if (!voice_session || video_start_pending) return;
  video_start_pending = true;
  const uint32_t preset = store::screen_preset_index(effective_screen_preset());
  // Bit 0 holds `flag`, bit 8 the motion preference, and the preset index starts at bit 16. With
  // both on and "1080p60" (index 2) that is 1 + 256 + 131072 = 131329.
  const video::ScreenShareOptions options =
      (flag ? 1u : 0u) | (prefs.screen_motion ? 1u << 8 : 0u) | (preset << 16);
  runtime_->spawn(video_start_task(runtime_, engine_.shared()->video, events_,
                                   CaptureSource::screen, voice_session->channel, {}, options));
}

void Store::stop_screen_share() {
  if (!voice_session || !voice_session->screen) return;
  voice_session->screen = false;
  engine_.shared()->video.stop_screen_share();
  screen_watchers.clear();
  play_sfx(21);
  send_value(voice_state_message(false));
}

void Store::stop_local_video() {
  const auto& video = engine_.shared()->video;
  video.stop_camera();
  video.stop_screen_share();
  screen_watchers.clear();
  video_start_pending = false;
  camera_starting = false;
}

void Store::leave_voice(bool quiet) {
  if (!voice_session) return;
  // The name is moved out because the steps below still need it. The reset comes before the send
  // so that voice_state_message builds the null channel.
  const std::string channel = std::move(voice_session->channel);
  voice_session.reset();
  if (hooks.clear_room_polls) hooks.clear_room_polls(*this, channel);
  stop_local_video();
  const Instant now = clock_->now();
  frames.room_left_at[channel] = now;
  // Forgetting the call-in lets room_call go out again after a rejoin, even inside kCallInGap.
  frames.room_called_at.erase(channel);
  if (!quiet) play_sfx(8);
  // Leaving the call's room ends the call for the peer too. finish_call clears `call` before it
  // comes here, so a hang-up doesn't send a second "end".
  if (call && call->room == channel) {
    object m;
    m["t"] = "call";
    m["to"] = call->peer;
    m["kind"] = "end";
    m["room"] = call->room;
    send_value(m);
    call.reset();
    ring_next_at.reset();
    ring_deadline.reset();
  }
  send_value(voice_state_message(false));
  frames.speaking.erase(my_id());
  frames.last_speaking_sent = false;
  join_check_at.reset();
  if (hooks.media_leave) hooks.media_leave(*this);
  if (hooks.leave_app) hooks.leave_app(*this);
}

// The local half of leave_voice: the same teardown of video, call and speaking state, but no voice
// state and no call "end" are sent, no sound plays, and the leave time isn't recorded.
void Store::end_voice_for_account() {
  if (!voice_session) return;
  const std::string channel = std::move(voice_session->channel);
  voice_session.reset();
  stop_local_video();
  if (call && call->room == channel) {
    call.reset();
    ring_next_at.reset();
    ring_deadline.reset();
  }
  frames.speaking.erase(my_id());
  frames.last_speaking_sent = false;
  join_check_at.reset();
  if (hooks.media_leave) hooks.media_leave(*this);
  if (hooks.leave_app) hooks.leave_app(*this);
}

void Store::react_voice(std::string_view emoji) {
  if (!voice_session || my_id().empty()) return;
  play_sfx(14);
  log_reaction(my_id(), emoji, std::nullopt);
  object m;
  m["t"] = "vreact";
  m["channel"] = voice_session->channel;
  m["emoji"] = emoji;
  send_value(m);
}

void Store::watch_stream(std::string_view user, bool on) {
  object m;
  m["t"] = "watch";
  m["to"] = user;
  m["on"] = on;
  send_value(m);
}

void Store::set_voice_input(std::optional<std::string> device) {
  // The preference takes its copy first; the engine call then moves `device` away, so the two
  // can't be swapped.
  prefs.input_device = device;
  engine_.set_input_device(std::move(device));
  mark_prefs_changed();
}

void Store::set_voice_output(std::optional<std::string> device) {
  prefs.output_device = device;
  engine_.set_output_device(std::move(device));
  mark_prefs_changed();
}

void Store::send_speaking() { store::send_speaking(*this, clock_->now()); }

// An unknown name plays nothing here, but it is still logged and still sent.
void Store::play_soundboard(std::string_view name) {
  if (!voice_session || my_id().empty()) return;
  if (auto kind = store::soundboard_kind(name)) play_sfx(*kind);
  auto label = texts::instrument_label(name, texts::lang_of(english));
  log_reaction(my_id(), "🔊", label ? std::optional<std::string>(std::string(*label)) : std::nullopt);
  object m;
  m["t"] = "sfx";
  m["channel"] = voice_session->channel;
  m["name"] = name;
  send_value(m);
}

std::pair<bool, std::optional<int64_t>> Store::timeout_until(std::string_view community_id) const {
  const store::Community* c = community(community_id);
  if (!c) return {false, std::nullopt};
  const int64_t now = std::max<int64_t>(clock_->wall_ms(), 0);
  return c->timeout_of(my_id(), now);
}

// Gives 0 while the answer is still awaited, 1 when signed out, 2 when suspended or banned, 3 for
// an account in setup, and 255 otherwise. The session state is looked at before the account
// record.
uint8_t Store::account_restriction() const {
  const auto& r = account.restriction;
  const bool s = r && (r->code == "suspended" || r->code == "banned");
  switch (account.session_state) {
    case account::SessionState::checking:
      return 0;
    case account::SessionState::signed_out:
      return r ? static_cast<uint8_t>(1 + (s ? 1 : 0)) : 1;
    case account::SessionState::identity_only:
      return 255;
    case account::SessionState::signed_in:
      if (s) return 2;
      break;
  }
  if (!account.account) {
    // With no account record yet, 0 holds just while the gateway is connecting and the hello is
    // out; otherwise the missing record counts as 255.
    const bool hello_waiting = gateway_state == GatewayState::connecting && frames.hello_sent_at;
    return hello_waiting ? 0 : 255;
  }
  return account.account->state == "setup" ? 3 : 255;
}

}  // namespace zuna
