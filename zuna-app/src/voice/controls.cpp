#include "zuna-app/src/voice/controls.hpp"

#include <cmath>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-media/src/audio/engine_shared.hpp"

namespace zuna::voice {

namespace {

float clamp_to(float v, float hi) {
  if (!(v >= 0.0f)) return 0.0f;
  return v > hi ? hi : v;
}

}  // namespace

bool dismiss_member_popover(Shell& shell, gui::Context<Shell>& cx, std::string_view user,
                            gui::Point press, gui::Bounds popover, gui::DispatchPhase phase) {
  if (phase != gui::DispatchPhase::Capture || popover.contains(press)) return false;
  auto& open = shell.dock_person_card;
  if (!open || *open != user) return false;
  open.reset();
  with_voice_ui([&](VoiceUiState& v) { v.dock_card_dismissed = std::pair{std::string(user), cx.app().now()}; });
  cx.notify();
  return true;
}

bool may_open_member_popover(std::string_view user, Instant now) {
  return with_voice_ui([&](VoiceUiState& v) {
    const auto& last = v.dock_card_dismissed;
    return !last || last->first != user || now - last->second >= kPopoverReopenGuard;
  });
}

void toggle_member_mute(Shell& shell, gui::Context<Shell>& cx, const std::string& user, bool was_muted) {
  with_voice_ui([&](VoiceUiState& v) {
    if (was_muted) v.muted_for_me.erase(user);
    else v.muted_for_me.insert(user);
  });
  shell::with_store(cx.app(), shell.core(), [&](Store& s) {
    s.engine().set_peer_muted(user, !was_muted);
    ui::ask_sfx(s, was_muted ? 12 : 11);
  });
}

void message_member(Shell& shell, gui::Context<Shell>& cx, const std::string& user) {
  shell.dock_person_card.reset();
  shell::with_store(cx.app(), shell.core(), [&](Store& s) { s.open_chat(place::Dm{user}); });
  cx.notify();
}

void show_member_profile(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& user) {
  shell.dock_person_card.reset();
  shell.open_person_profile(user, w, cx);
  cx.notify();
}

void set_screen_motion(Store& store, bool motion) {
  store.prefs.screen_motion = motion;
  store.mark_prefs_changed();
  ui::ask_sfx(store, 3);
}

void set_member_volume(Store& store, const std::string& user, float f) {
  const float gain = clamp_to(2.0f * f, 2.0f);
  store.engine().set_user_volume(user, gain);
  store.prefs.volumes[user] = gain;
  store.mark_prefs_changed();
}

void set_stream_volume(Store& store, const std::string& user, float f) {
  const float gain = clamp_to(1.5f * f, 1.5f);
  store.engine().set_stream_volume(user, gain);
  store.prefs.stream_volumes[user] = gain;
  store.mark_prefs_changed();
}

void set_music_volume(Store& store, float f) {
  const float v = clamp_to(f, 1.0f);
  store.prefs.music_volume = v;
  store.engine().shared()->music.lock()->music_level = v;
  store.mark_prefs_changed();
}

void set_ambience_volume(Store& store, float f) {
  const float v = clamp_to(f, 1.0f);
  store.prefs.ambient_volume = v;
  store.engine().shared()->music.lock()->ambient_level = v;
  store.mark_prefs_changed();
}

void set_ambience_layer_volume(Shell& shell, gui::Context<Shell>& cx, const std::string& layer, float f,
                               const std::map<std::string, float>& layers) {
  PendingAmbienceMix edit{layers, cx.app().now(), store::current_voice_room(*shell.core().read(cx.app()).store).value_or("")};
  edit.mix[layer] = std::round(f * 100.0f) / 100.0f;  // halves away from zero
  with_voice_ui([&](VoiceUiState& v) { v.pending_ambience_mix = std::move(edit); });
  cx.notify();
  // The panel sends on a render after the edit settled; make sure one comes.
  cx.after(kAmbienceSettle + std::chrono::milliseconds(1),
           [](Shell&, gui::Context<Shell>& later) { later.notify(); })
      .detach();
}

bool send_settled_ambience(Store& store, Instant now) {
  // A mix edited in another room is dropped rather than written over this one's.
  auto due = with_voice_ui([&](VoiceUiState& v) -> std::optional<PendingAmbienceMix> {
    auto& pending = v.pending_ambience_mix;
    if (!pending || now - pending->changed_at <= kAmbienceSettle) return std::nullopt;
    return std::exchange(pending, std::nullopt);
  });
  if (!due || due->room != store::current_voice_room(store).value_or("")) return false;
  store.set_ambient(due->mix);
  return true;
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
  const float v = f >= 0.0f ? (f > 1.0f ? 1.0f : f) : 0.0f;
  store.prefs.sfx_volume = v;
  store.engine().shared()->sfx_volume.store(v);
  store.mark_prefs_changed();
}

void set_music_volume(Store& store, float f) { voice::set_music_volume(store, f); }

}  // namespace zuna::settings
