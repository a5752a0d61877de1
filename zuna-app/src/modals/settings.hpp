// The settings modal's body: a side menu on the left and, on the right, a scrolling body with
// one page. The Sounds, Connection and Privacy pages are drawn here; the Voice page and its
// device picker live in voice_page.hpp; Profile, Account and App come from their slots.
//
// Thread contract: UI thread. Every control captures at render time the value it shows and
// applies its opposite (switches) or its own value (segments); handlers hold weak handles.
//
// Decisions:
// - The developer switch is read once per run; tests pin it through
//   `developer_switch_override`.
// - A page switch also ends a running talk-key capture and closes an open device picker, so a
//   key pressed on another page is never taken as the talk key.
// - Offline, a privacy choice or switch changes nothing and shows the needs-a-connection
//   notice (modals/privacy.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/src/element.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::modals {

// The switch of this run (`dev_switch`), unless a test pinned it.
bool developer_switch();
std::optional<bool>& developer_switch_override();

struct MenuItem {
  std::string_view pt;
  std::string_view en;
  uint8_t page;
  std::string_view icon;
  bool operator==(const MenuItem&) const = default;
};
// The side menu's items in order.
std::vector<MenuItem> settings_menu(bool account_loaded, bool developer);
// Signed in (session state 2) with the account record present.
bool account_loaded(const Store& s);
// The page drawn for `page`: Connection without the developer switch shows App.
uint8_t shown_page(uint8_t page, bool developer);
// The content's height for the layer's offer.
inline float settings_height(float offered) { return offered < 640 ? offered : 640; }

// The menu's click: replaces the page, couples the microphone test to the Voice page, ends a
// talk-key capture, closes the device picker and re-evaluates media polling.
void select_settings_page(Shell& shell, uint8_t page, gui::Context<Shell>& cx);

// The kind table's entry for "settings".
gui::AnyElement SettingsContent(Shell& shell, const Modal& modal, gui::Window& w, gui::Context<Shell>& cx,
                                float height);

// Slots for pages built elsewhere (Profile, Account, App), filled by their modules at the
// program's set-up (Wiring names one left empty).
using PageSlot = std::function<gui::AnyElement(Shell&, gui::Window&, gui::Context<Shell>&)>;
struct SettingsSlots {
  PageSlot profile;
  PageSlot account;
  PageSlot app;
  // The ranking-visibility block of the Privacy page.
  PageSlot visibility;
  // What the Account page shows of the Shell (`settings_shell_digest` takes it).
  std::function<uint64_t(const Shell&, const gui::App&)> account_digest;
};
SettingsSlots& settings_slots();

// Forgets the per-thread state of these views (developer pin, device picker and lists).
void reset_settings_views();

// --- shared controls ---
// A row of segments `id`-0, `id`-1...; `selected` none highlights nothing.
using SegmentClick = std::function<void(size_t index, gui::Window&, gui::App&)>;
gui::Div segmented_choice(std::string id, const std::vector<std::string>& labels, std::optional<size_t> selected,
                          SegmentClick on_click);
// A labelled track with fill, knob and percentage; dimmed when not enabled (still reacting).
gui::Div volume_slider(std::string id, bool enabled, float value, std::function<void(float, gui::App&)> on_change);
// round(100 v) with halves away from zero, and "%".
std::string percent_text(float value);

// --- Sounds page actions (on the store; the caller notifies Core) ---
void toggle_sounds(Store& s, bool shown, gui::App& app);
void play_sound_sample(Store& s);
void toggle_send_sound(Store& s, bool shown);
void toggle_lobby_music(Store& s, bool shown);
void toggle_notify(Store& s, bool shown);

// --- Connection page ---
void reconnect_gateway(Store& s);
// The product address shown in the download line.
std::string product_site();

// --- Privacy page ---
std::string_view dm_from_label(std::string_view value, bool english);
std::string_view calls_from_label(std::string_view value, bool english);
void start_age_verification(Store& s);

// The pages themselves (the body of st-body).
gui::AnyElement SoundsPage(Shell& shell, gui::Context<Shell>& cx);
gui::AnyElement ConnectionPage(Shell& shell, gui::Context<Shell>& cx);
gui::AnyElement PrivacyPage(Shell& shell, gui::Context<Shell>& cx);

}  // namespace zuna::modals
