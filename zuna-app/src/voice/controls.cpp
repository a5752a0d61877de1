/*
 * Carries out the small actions behind the voice views' menus and sliders. Sliders turn a 0..1
 * fraction into a gain, then write it to the preferences and the engine in one call. The ambience
 * mix is the exception: dragging only stores a pending edit in VoiceUiState, and a later render
 * sends it through send_settled_ambience once it has rested. The member popover's functions share
 * one record of who is open and who was last dismissed.
 */
#include "zuna-app/src/voice/controls.hpp"

#include <utility>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna::voice {

namespace {

// Clamps to 0..hi.
float clamp_to(float v, float hi) {
  // Written as a negated comparison so that NaN, for which v >= 0 is false, also becomes 0 and
  // never reaches the engine or the saved preferences.
  if (!(v >= 0.0f)) return 0.0f;
  return v > hi ? hi : v;
}

}  // namespace

bool dismiss_member_popover(std::string_view user, Instant now) {
  return with_voice_ui([&](VoiceUiState& v) {
    // Several popovers' listeners may hear the same press; only the one whose user is open goes
    // on, so the dismissal is recorded for the right person.
    if (v.participant_menu_user != user) return false;
    v.participant_menu_user.reset();
    v.menu_dismissed = std::pair{std::string(user), now};
    return true;
  });
}

bool may_open_member_popover(std::string_view user, Instant now) {
  return with_voice_ui([&](VoiceUiState& v) {
    const auto& last = v.menu_dismissed;
    // If Ana's popover was dismissed at 0 ms, her button is refused at 200 ms and accepted at 300
    // ms. Another member's button works at once.
    return !last || last->first != user || now - last->second >= kPopoverReopenGuard;
  });
}

bool close_member_popover() {
  // No dismissal is recorded here, so closing with Escape does not start the reopen guard.
  return with_voice_ui([](VoiceUiState& v) { return std::exchange(v.participant_menu_user, std::nullopt).has_value(); });
}

// The new state is the opposite of what was rendered, not of what the set holds now, so the local
// set and the engine get the same value.
void toggle_member_mute(gui::App& app, const gui::WeakEntity<Core>& core, const std::string& user, bool was_muted) {
  with_voice_ui([&](VoiceUiState& v) {
    if (was_muted) v.muted_for_me.erase(user);
    else v.muted_for_me.insert(user);
  });
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    k.store->engine().set_peer_muted(user, !was_muted);
    ui::ask_sfx(*k.store, was_muted ? 12 : 11);
    cx.notify();
  });
}

void message_member(Shell& shell, gui::Context<Shell>& cx, const std::string& user) {
  close_member_popover();
  shell.open_chat(place::Dm{user}, cx);
  cx.notify();
}

void show_member_profile(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& user) {
  close_member_popover();
  shell.open_person_profile(user, w, cx);
  cx.notify();
}

void set_screen_motion(Store& store, bool motion) {
  store.prefs.screen_motion = motion;
  store.mark_prefs_changed();
  ui::ask_sfx(store, 3);
}

void set_member_volume(Store& store, const std::string& user, float f) {
  // The middle of the slider is normal loudness: 0.5 gives gain 1.0, and 1.0 gives 2.0.
  const float gain = clamp_to(2.0f * f, 2.0f);
  store.engine().set_user_volume(user, gain);
  store.prefs.volumes[user] = gain;
  store.mark_prefs_changed();
}

void set_stream_volume(Store& store, const std::string& user, float f) {
  // The range here is 1.5, so the middle gives 0.75 and gain 1.0 sits at two thirds of the slider.
  const float gain = clamp_to(1.5f * f, 1.5f);
  store.engine().set_stream_volume(user, gain);
  store.prefs.stream_volumes[user] = gain;
  store.mark_prefs_changed();
}

void set_music_volume(Store& store, float f) {
  const float v = clamp_to(f, 1.0f);
  store.prefs.music_volume = v;
  // The lock is a temporary that ends with this statement, so it is held only for the assignment.
  store.engine().shared()->music.lock()->music_level = v;
  store.mark_prefs_changed();
}

void set_ambience_volume(Store& store, float f) {
  const float v = clamp_to(f, 1.0f);
  store.prefs.ambient_volume = v;
  store.engine().shared()->music.lock()->ambient_level = v;
  store.mark_prefs_changed();
}

void set_ambience_layer_volume(gui::App& app, const gui::Entity<Core>& core, const TickerTarget& view,
                               const std::string& layer, float f, std::map<std::string, float> layers) {
  // The room is stored with the edit so that send_settled_ambience can drop it if the user has
  // changed rooms by then.
  std::string room = store::current_voice_room(*core.read(app).store).value_or("");
  layers[layer] = round_volume(f);
  // Each drag step replaces the whole pending edit and its time, so the settle period starts over
  // and only the last mix is sent.
  with_voice_ui([&](VoiceUiState& v) { v.pending_ambience_mix = PendingAmbienceMix{std::move(layers), app.now(), room}; });
  view(app, true);
}

std::optional<std::map<std::string, float>> send_settled_ambience(Store& store, Instant now) {
  const std::string room = store::current_voice_room(store).value_or("");
  auto due = with_voice_ui([&](VoiceUiState& v) -> std::optional<PendingAmbienceMix> {
    auto& pending = v.pending_ambience_mix;
    if (!pending) return std::nullopt;
    // Not written over the mix of the room the user is in now.
    if (pending->room != room) return pending.reset(), std::nullopt;
    // The first test guards the subtraction against a clock reading that isn't later than the
    // edit. An edit exactly 120 ms old still waits.
    if (!(now > pending->changed_at && now - pending->changed_at > kAmbienceSettle)) return std::nullopt;
    // Taking the edit out as it is returned means it is sent once. The sending itself happens
    // after the voice state is released.
    return std::exchange(pending, std::nullopt);
  });
  if (!due) return std::nullopt;
  store.set_ambient(due->mix);
  return std::move(due->mix);
}

void turn_off_room_sound(Store& store) {
  store.set_radio(std::nullopt);
  store.set_ambient({});
}

std::expected<std::vector<ScreenSource>, std::string> list_screens() {
  return std::vector<ScreenSource>{ScreenSource{.id = "portal"}};
}

}  // namespace zuna::voice

namespace zuna::settings {

void set_effects_volume(Store& store, float f) {
  // NaN fails the first comparison and becomes 0, as in clamp_to.
  const float v = f >= 0.0f ? (f > 1.0f ? 1.0f : f) : 0.0f;
  store.prefs.sfx_volume = v;
  store.engine().shared()->sfx_volume.store(v);
  store.mark_prefs_changed();
}

void set_music_volume(Store& store, float f) { voice::set_music_volume(store, f); }

}  // namespace zuna::settings
