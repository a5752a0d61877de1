/*
 * Draws the voice settings page and carries out what is clicked on it. VoiceInputSettings reads
 * Core, asks for a new device listing when one is due, and builds the rows; their clicks reach the
 * Store through with_store and one small action each. Actions write the preference, pass it to the
 * audio engine where the engine needs it, and mark the preferences as changed. The open picker and
 * the listed devices live in per-thread records outside Core and Shell, so code that changes them
 * must notify one of the two for the page to be drawn again.
 */
#include "zuna-app/src/modals/voice_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/src/overlay.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/webview_slots.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-media/src/sfx/play.hpp"
#include "zuna-video/src/linux/camera.hpp"

namespace zuna::modals {

namespace {

using shell::with_store;
constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};  // #08EC63
constexpr gui::Hsla kErrorText{0.00952f, 1.f, 0.761f, 1};     // #FF8B85
// The smallest gap between two device listings, counted from the start of one to the start of the
// next.
constexpr auto kRelist = std::chrono::seconds(3);
// How long after an outside press closed a list a click on a field is ignored, so the press that
// closes a list does not open it again on release.
constexpr auto kReopenGuard = std::chrono::milliseconds(120);

// The flag asks for English, but the Portuguese text comes first in the arguments. Swapping the
// two still compiles and shows the wrong language.
std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

gui::Div described_switch(std::string title, std::optional<std::string> description, std::string id, bool on,
                          const gui::Entity<Core>& core, void (*act)(Store&, bool)) {
  // The click carries the state that was drawn, and act receives that state, not the wanted one.
  // The toggles write its opposite, so two clicks on the same drawing of an "on" switch both write
  // off instead of flipping it twice.
  auto sw = ui::toggle_switch(std::move(id), on)
                .on_click([core, on, act](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                  w.stop_propagation();
                  with_store(app, core, [&](Store& s) { act(s, on); });
                });
  return ui::setting_row(std::move(title), std::move(description), std::move(sw)).w_full();
}

}  // namespace

int lit_bars(float level) { return static_cast<int>(std::round(20 * std::clamp(level, 0.f, 1.f))); }

// Finds the saved corner's place in kCorners. An unknown or empty name gives 0, so the choice on
// the page has a selected item whatever was saved.
size_t corner_index(std::string_view corner) {
  for (size_t i = 0; i < 4; ++i) {
    if (corner == kCorners[i]) return i;
  }
  return 0;
}

// The overlay's rows are left out in a Wayland session, told by a WAYLAND_DISPLAY that is set and
// not empty. Taking the value as an argument keeps the rule apart from the environment.
bool overlay_section_shown(const char* wayland) { return !wayland || !*wayland; }

std::string ptt_key_label(std::string_view key, bool capturing, bool en) {
  if (capturing) return pick(en, "Aperte uma tecla", "Press a key");
  return texts::key_name(key, texts::lang_of(en));
}

// Gives the line under the meter: how to start when nothing is listening, a call to talk when the
// level is under 0.02, and none once sound arrives. The digest uses the same 0.02, so change both
// together or the hint may stay on screen.
std::optional<std::string> meter_hint(bool active, float level, bool en) {
  if (!active) return pick(en, "Toque em Testar microfone e fale.", "Press Test mic and talk.");
  if (std::clamp(level, 0.f, 1.f) < 0.02f) return pick(en, "Fale para testar.", "Talk to test.");
  return std::nullopt;
}

// --- picker ---

PickerState& picker_state() {
  // One record per thread, shared by the three pickers. It holds a single open id, so opening one
  // list closes another.
  thread_local PickerState s;
  return s;
}

// Closes whichever list is open without notifying and without recording an outside close, so
// drawing again is left to the caller.
void close_device_picker() { picker_state().open.reset(); }

// is_open is what the field showed when it was drawn. A press on the field of an open list counts
// as outside the list and closes it first; if the page is drawn again before the click arrives,
// is_open is already false, and just the time guard stops the list from opening again.
void toggle_picker(std::string_view id, bool is_open, Instant now) {
  PickerState& p = picker_state();
  if (is_open) {
    p.open.reset();
    return;
  }
  if (p.last_outside_close) {
    // With a list closed by a press at 0 ms, a click at 80 ms is ignored and one at 200 ms opens a
    // list. The guard covers any field, not just the one whose list was closed.
    const auto since = now - *p.last_outside_close;
    if (since < kReopenGuard) return;  // also a clock that ran backwards
  }
  p.open = std::string(id);
}

// Gives the row to mark, where row 0 is the system default and device i sits at row i + 1. With
// devices A and B and B saved, the answer is 2. None means that the saved device is not in the
// list, for example because it is unplugged or the first listing has not come back.
std::optional<size_t> chosen_entry(const std::vector<PickerOption>& options, const std::optional<std::string>& selected) {
  if (!selected) return 0;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i].first == *selected) return i + 1;
  }
  return std::nullopt;
}

// An empty value means the system default. The two audio devices go through the Store's own
// setters; the camera is just a preference, so it is written here and needs its own
// mark_prefs_changed().
void choose_device(Store& s, PickerKind kind, std::optional<std::string> value) {
  switch (kind) {
    case PickerKind::input: s.set_voice_input(std::move(value)); break;
    case PickerKind::output: s.set_voice_output(std::move(value)); break;
    case PickerKind::camera:
      s.prefs.camera = std::move(value);
      s.mark_prefs_changed();
      break;
  }
}

// Declared ahead because DevicePicker, which comes first, builds the list.
std::optional<gui::Div> picker_list(const gui::Entity<Core>& core, const std::string& id,
                                    const std::vector<PickerOption>& options, const std::optional<std::string>& selected,
                                    PickerKind kind, const gui::WeakEntity<Shell>& shell, bool en);

gui::Div DevicePicker(const gui::Entity<Core>& core, std::string id, std::string label,
                      const std::vector<PickerOption>& options, const std::optional<std::string>& selected,
                      PickerKind kind, const gui::WeakEntity<Shell>& shell, bool en) {
  const bool open = picker_state().open == id;
  const std::optional<size_t> chosen = chosen_entry(options, selected);
  const std::string system_default = std::string(texts::MainTexts::for_language(en).system_default);
  // Row 0 and a saved device that is not listed both show the system default's name. The
  // preference itself is left alone, so the device's name returns once it is listed again.
  const std::string shown = chosen && *chosen > 0 ? options[*chosen - 1].second : system_default;

  auto field = gui::div()
                   .id("sel-" + id)
                   .w_full()
                   .h(gui::px(42))
                   .px(gui::px(14))
                   .rounded(12)
                   .bg(ui::field_fill)
                   .border_1()
                   .border_color(ui::white_a(open ? 0.28f : 0.10f))
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .gap(gui::px(8))
                   .cursor_pointer()
                   .child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_color(ui::text_primary).child(shown))
                   .child(ui::icon("chevron-down", ui::text_muted, 14))
                   .on_click([id, open, shell](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     w.stop_propagation();
                     // The open flag is not part of the Shell, so changing it draws nothing by
                     // itself. The notify below makes the settings digest be taken again, and that
                     // digest includes the open id.
                     toggle_picker(id, open, app.now());
                     shell.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                   });
  auto anchor = gui::div().relative().w_full().child(std::move(field));
  // The list is painted after the page, over the rows below its field.
  if (auto list = picker_list(core, id, options, selected, kind, shell, en)) {
    // The list starts 46 px down: the field's 42 px plus a 4 px gap. It is placed relative to the
    // anchor, so a change of the field's height must be followed here.
    anchor.child(gui::deferred(
        webview::occluding(gui::AnyElement(std::move(*list).top(gui::px(46)).left(gui::px(0)).right(gui::px(0)))), 1));
  }
  return gui::div().id("picker-" + id).w_full().flex_col().child(ui::field_label(std::move(label))).child(std::move(anchor));
}

std::optional<gui::Div> picker_list(const gui::Entity<Core>& core, const std::string& id,
                                    const std::vector<PickerOption>& options, const std::optional<std::string>& selected,
                                    PickerKind kind, const gui::WeakEntity<Shell>& shell, bool en) {
  // Just the picker whose id is open gets a list; the others return none and add nothing to the
  // page.
  if (picker_state().open != id) return std::nullopt;
  const std::optional<size_t> chosen = chosen_entry(options, selected);
  const std::string system_default = std::string(texts::MainTexts::for_language(en).system_default);
  auto list = gui::div()
                  .id("pop-" + id)
                  .absolute()
                  .max_h(gui::px(240))
                  .overflow_y_scroll()
                  .p(gui::px(5))
                  .rounded(14)
                  .bg(ui::icon_hover_fill)
                  .border_1()
                  .border_color(ui::white_a(0.10f))
                  .shadow(gui::BoxShadow{ui::black_a(0.55f), {0, 24}, 60, 0, false})
                  .flex_col()
                  .on_mouse_down_out([shell](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
                    PickerState& p = picker_state();
                    // With nothing open any more, the press is left alone. Otherwise it would
                    // renew the close time and make the next click on a field be ignored for no
                    // reason.
                    if (!p.open) return;
                    p.open.reset();
                    p.last_outside_close = app.now();
                    shell.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
                  });
  // Runs one step past the devices, because row 0 is the system default and device i - 1 sits at
  // row i. With no devices the list still has that one row.
  for (size_t i = 0; i <= options.size(); ++i) {
    const bool marked = chosen && *chosen == i;
    // Each row keeps its own copy of the value, since the options passed in do not outlive the
    // drawing and the click comes later.
    std::optional<std::string> value = i == 0 ? std::nullopt : std::optional<std::string>(options[i - 1].first);
    auto entry = gui::div()
                     .id(id + "-opt-" + std::to_string(i))
                     .w_full()
                     .flex_none()
                     .h(gui::px(36))
                     .px(gui::px(10))
                     .rounded(10)
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .gap(gui::px(8))
                     .text_size(13.5f)
                     .cursor_pointer()
                     .text_color(marked ? ui::lime : ui::text_primary)
                     .hover([](gui::StyleEdit& s) { s.bg(ui::switch_track_off); })
                     .child(gui::div().flex_1().min_w(gui::px(0)).truncate().child(i == 0 ? system_default
                                                                                          : options[i - 1].second));
    if (marked) entry.child(ui::icon("check", ui::lime, 14));
    list.child(std::move(entry).on_click([core, kind, value, shell](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      w.stop_propagation();
      // Closed before the choice is applied. No outside close is recorded here, so the field can
      // be opened again at once.
      picker_state().open.reset();
      with_store(app, core, [&](Store& s) { choose_device(s, kind, value); });
      // The chosen device may be the one already set: the Store then moves nothing.
      shell.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
    }));
  }
  return list;
}

// --- device lists ---

DeviceLists& device_lists() {
  // Per thread, like the picker's record: the listing's answer has to be stored on the UI thread,
  // or it would fill lists that the page does not read.
  thread_local DeviceLists d;
  return d;
}

// The readers that ask the real system. Audio devices come as plain names, while a camera has an
// id to save and a separate name to show.
DeviceSource device_readers() {
  return {[](const audio::MediaEngine& engine) {
            audio::AudioDeviceList l = engine.list_audio_devices();
            return std::pair{std::move(l.inputs), std::move(l.outputs)};
          },
          [] {
            std::vector<PickerOption> out;
            for (auto& c : video::list_cameras()) out.emplace_back(std::move(c.id), std::move(c.name));
            return out;
          }};
}

DeviceSource& device_source() {
  // Made on first use and returned by reference, so the readers can be replaced by others before a
  // listing starts.
  static DeviceSource s = device_readers();
  return s;
}

bool device_relist_due(Instant now) {
  const DeviceLists& d = device_lists();
  // Due when nothing was listed yet, when the clock is behind the last listing, or when 3 s have
  // passed: after a listing at 10 s, 12.9 s is too early and 13 s is due. The clock check keeps a
  // time set back from blocking new listings until it catches up.
  return !d.listed_at || now < *d.listed_at || now - *d.listed_at >= kRelist;
}

// Starts a listing away from the UI thread and returns true just when this call started one. False
// means that one is still running or that the last is too recent; the page keeps showing the lists
// it has.
bool refresh_device_lists(gui::App& app, const Store& s) {
  DeviceLists& d = device_lists();
  if (d.listing) return false;
  const Instant now = app.now();
  if (!device_relist_due(now)) return false;
  // Both marks are set before the work starts, so a render that comes while it runs does not start
  // a second one. The time is that of the start, not of the answer.
  d.listing = true;
  d.listed_at = now;
  struct Result {
    std::vector<std::string> inputs, outputs;
    std::vector<PickerOption> cameras;
  };
  // Shared by the two closures below: the background one fills it and the later one empties it.
  // Holding it by shared_ptr keeps it alive after this function has returned.
  auto result = std::make_shared<Result>();
  const DeviceSource& src = device_source();
  // The readers are copied out here, so the background work does not touch device_source() while
  // the UI thread may be using it.
  const auto audio = src.audio;
  const auto cameras = src.cameras;
  app.background(
      [result, audio, cameras, engine = s.engine()] {
        auto [in, out] = audio(engine);
        result->inputs = std::move(in);
        result->outputs = std::move(out);
        result->cameras = cameras();
      },
      [result](gui::App& a) {
        // Looked up again instead of captured, which gives the running thread's own record. This
        // closure therefore has to run on the UI thread.
        DeviceLists& lists = device_lists();
        lists.listing = false;
        lists.inputs = std::move(result->inputs);
        lists.outputs = std::move(result->outputs);
        lists.cameras = std::move(result->cameras);
        // The count moves even when the same devices come back, so both settings digests see that
        // an answer arrived.
        ++lists.listings;
        // Without a Core handle the lists are still stored and just the notify is skipped.
        if (auto* h = a.try_global<CoreHandle>()) {
          h->core.update(a, [](Core&, gui::Context<Core>& c) { c.notify(); });
        }
      });
  return true;
}

// --- actions ---

void toggle_mic_test(Store& s, bool shown) {
  // shown is the state the button was drawn with. If the Store already has the wanted state, as
  // after a second click on the same drawing, the engine is not called again.
  const bool want = !shown;
  if (want == s.mic_test) return;
  s.mic_test = want;
  s.engine().set_mic_test(want);
}

void toggle_noise(Store& s) {
  // Reads the current mode, not the drawn one, so two quick clicks do cancel out. Any mode other
  // than Off goes to Off, and switching on again gives Strong, whatever the mode was before.
  s.prefs.noise = s.prefs.noise == Noise::Off ? Noise::Strong : Noise::Off;
  s.engine().shared()->noise_mode.store(static_cast<uint8_t>(s.prefs.noise));
  s.mark_prefs_changed();
}

void toggle_noise_max(Store& s, bool shown) {
  s.prefs.noise_max = !shown;
  // The engine reads its own copy of the setting, so it is stored there as well as in the
  // preferences. Without this the switch would look changed while the sound stayed the same.
  s.engine().shared()->noise_max.store(!shown);
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void choose_input_mode(Store& s, bool ptt) {
  s.prefs.push_to_talk = ptt;
  // The engine's copy is a number: 1 for push to talk, 0 for voice activity.
  s.engine().shared()->ptt_state.store(ptt ? 1 : 0);
  s.mark_prefs_changed();
}

void toggle_echo(Store& s, bool shown) {
  s.prefs.echo_cancel = !shown;
  s.engine().shared()->echo_cancel.store(!shown);
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void toggle_direct_calls(Store& s, bool shown) {
  s.prefs.direct_calls = !shown;
  // The engine gets the answer of direct_calls_allowed() and not the switch itself. It is asked
  // after the preference is written, so that the answer can take the new choice into account.
  s.engine().shared()->direct_requested.store(s.direct_calls_allowed());
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void toggle_mirror(Store& s, bool shown) {
  // Just a preference: nothing is passed to the audio engine, as with the overlay's settings
  // below.
  s.prefs.mirror_camera = !shown;
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void toggle_overlay(Store& s, bool shown) {
  s.prefs.overlay = !shown;
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void choose_overlay_corner(Store& s, size_t index) {
  // An index past the last corner is held at 3, so 7 picks the same corner as 3 and the lookup
  // stays inside the first four names.
  s.prefs.overlay_corner = std::string(kCorners[std::min<size_t>(index, 3)]);
  s.mark_prefs_changed();
  s.play_sfx(18);
}

void choose_overlay_who(Store& s, bool speakers_only) {
  s.prefs.overlay_speakers_only = speakers_only;
  s.mark_prefs_changed();
  s.play_sfx(18);
}

// --- the page ---

gui::AnyElement VoiceInputSettings(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  // Core is read through the view's context at each render. The values drawn below are copied into
  // the click handlers, which run later and must not hold references to the Store.
  const gui::Entity<Core>& core = shell.core();
  const Core& k = core.read(cx.app());
  const Store& st = *k.store;
  const bool en = st.english;
  const auto& t = texts::MainTexts::for_language(en);
  const Prefs& p = st.prefs;
  const gui::WeakEntity<Shell> weak = cx.weak_entity();
  if (refresh_device_lists(cx.app(), st)) {
    // The modal is kept between the notifies it reads: 3 s on, the due relist renders the page
    // again (the digest takes it), so a device plugged in while the page sits open is listed.
    ui::wake_once(cx, "device-relist", device_lists().listed_at->time_since_epoch().count(), kRelist);
  }
  const DeviceLists& lists = device_lists();
  // Audio devices have no separate id, so the name serves as both the saved value and the label.
  // Two devices with the same name cannot be told apart by the saved choice.
  auto named = [](const std::vector<std::string>& names) {
    std::vector<PickerOption> out;
    for (const auto& n : names) out.emplace_back(n, n);
    return out;
  };

  auto page = gui::div().id("pg-voice").flex_col().w_full().gap(gui::px(14)).child(ui::title(std::string(t.voice_2), 22));
  page.child(DevicePicker(core, "in", std::string(t.microphone), named(lists.inputs), p.input_device,
                          PickerKind::input, weak, en));
  page.child(DevicePicker(core, "out", std::string(t.speaker), named(lists.outputs), p.output_device,
                          PickerKind::output, weak, en));

  // Microphone row: icon, meter with its hint, test buttons.
  const audio::MediaSnapshot& media = k.media;
  const float level = std::clamp(media.mic_level, 0.f, 1.f);
  const int lit = lit_bars(media.mic_level);
  const bool in_room = st.in_voice();
  auto bars = gui::div()
                  .id("mic-meter")
                  .w_full()
                  .h(gui::px(30))
                  .px(gui::px(10))
                  .rounded(10)
                  .bg(ui::field_fill)
                  .flex_row()
                  .items_center()
                  .gap(gui::px(3));
  for (int i = 0; i < 20; ++i) {
    const bool on = i < lit;
    bars.child(gui::div()
                   .id("bar-" + std::to_string(i) + (on ? "-on" : ""))
                   .flex_1()
                   .min_w(gui::px(2))
                   .h(gui::px(12))
                   .rounded(2)
                   .bg(on ? (media.speaking ? kGreen : ui::text_faint) : ui::white_a(0.06f)));
  }
  auto meter = gui::div().flex_1().min_w(gui::px(0)).flex_col().gap(gui::px(4)).child(std::move(bars));
  // The meter counts as active in a call or during a test. Otherwise the hint says how to start,
  // whatever the level.
  if (auto hint = meter_hint(in_room || st.mic_test, level, en)) {
    meter.child(gui::div().id("mic-hint").text_size(12.5f).text_color(ui::text_muted).child(*hint));
  }
  const bool error = media.audio_error.has_value();
  auto row = gui::div()
                 .id("mic-row")
                 .w_full()
                 .flex_row()
                 .items_center()
                 .gap(gui::px(10))
                 .child(ui::icon(error ? "mic-off" : "mic", error ? ui::danger : ui::text_muted, 18))
                 .child(std::move(meter));
  // The test button is left out during a call, where the meter is already active.
  if (!in_room) {
    const bool test = st.mic_test;
    row.child(ui::button("mic-test", ui::ButtonKind::Outline,
                         test ? std::string(t.stop_test) : std::string(t.test_microphone))
                  .on_click([core, test](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
                    win.stop_propagation();
                    with_store(app, core, [&](Store& s) { toggle_mic_test(s, test); });
                  }));
  }
  row.child(ui::button("test-sound", ui::ButtonKind::Outline, std::string(t.play_test_sound))
                .on_click([core](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
                  win.stop_propagation();
                  with_store(app, core, [](Store& s) { sfx::play(s.engine(), 5); });
                }));
  auto mic = gui::div().w_full().flex_col().gap(gui::px(6)).child(std::move(row));
  // The error text sits under the row, and the same flag turns the row's icon into a red
  // crossed-out microphone. audio_error is read just inside this check, as it may hold nothing.
  if (error) {
    mic.child(gui::div()
                  .id("mic-error")
                  .text_size(12.5f)
                  .text_color(kErrorText)
                  .child(voice::mic_error_text(texts::MainTexts::for_language(en), *media.audio_error)));
  }
  page.child(std::move(mic));

  // Noise removal.
  const bool noise_on = p.noise != Noise::Off;
  page.child(gui::div()
                 .w_full()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .child(gui::div().text_size(14).text_color(ui::text_primary).child(
                     pick(en, "Remover ruído de fundo", "Remove background noise")))
                 .child(ui::toggle_switch("noise", noise_on)
                            .on_click([core](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
                              win.stop_propagation();
                              with_store(app, core, [](Store& s) { toggle_noise(s); });
                            })));
  // Maximum removal appears just while noise removal is on. Its preference is not cleared when the
  // row goes away, so it comes back as it was.
  if (noise_on) {
    page.child(described_switch(pick(en, "Remoção máxima", "Maximum removal"),
                                pick(en, "Tira também teclado, conversa e TV ao fundo. A voz pode ficar um pouco menos natural.",
                                     "Also removes keyboards, chatter and TV in the background. Your voice may sound a "
                                     "little less natural."),
                                "noise-max", p.noise_max, core, toggle_noise_max));
  }

  // Input mode and the talk key.
  page.child(gui::div().flex_col().gap(gui::px(6)).child(ui::field_label(std::string(t.input_mode))).child(
      gui::div().flex_row().child(segmented_choice(
          "mode", {std::string(t.voice_activity), std::string(t.push_talk)},
          p.push_to_talk ? 1 : 0, [core](size_t i, gui::Window&, gui::App& app) {
            // The index follows the order of the two labels above: 0 is voice activity, 1 is push
            // to talk.
            with_store(app, core, [&](Store& s) { choose_input_mode(s, i == 1); });
          }))));
  if (p.push_to_talk) {
    const bool capturing = shell.ptt_capture;
    page.child(ui::hint_text(std::string(texts::MainTexts::for_language(en).hold_space_bar_while)).id("ptt-hint"));
    auto key = gui::div()
                   .id("ptt-key")
                   .h(gui::px(42))
                   .min_w(gui::px(160))
                   .px(gui::px(14))
                   .rounded(12)
                   .bg(ui::field_fill)
                   .border_1()
                   .border_color(capturing ? ui::lime.alpha(0.6f) : ui::white_a(0.10f))
                   .flex_row()
                   .items_center()
                   .gap(gui::px(8))
                   .cursor_pointer()
                   .child(ui::icon("keyboard", ui::text_muted, 16))
                   .child(gui::div()
                              .id("ptt-key-label")
                              .text_color(capturing ? ui::lime : ui::text_primary)
                              .child(ptt_key_label(p.ptt_key, capturing, en)))
                   .on_click([weak, core, capturing](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
                     win.stop_propagation();
                     weak.update(app, [&](Shell& s, gui::Context<Shell>& c) {
                       // A second click on the key field cancels the capture, since the opposite
                       // of the drawn state is written. Focus moves to the Shell in the same step,
                       // so the next key press is not typed into a text field that had it.
                       s.ptt_capture = !capturing;
                       s.focus.focus(win);
                       c.notify();
                     });
                     // Runs after the Shell's update has ended, as a separate update of Core, and
                     // does not notify: playing the sound changes nothing that this page shows.
                     core.update(app, [](Core& kc, gui::Context<Core>&) { kc.store->play_sfx(3); });
                   });
    page.child(gui::div()
                   .flex_col()
                   .gap(gui::px(6))
                   .child(ui::field_label(pick(en, "Tecla para falar", "Talk key")))
                   .child(gui::div().flex_row().child(std::move(key)))
                   .child(ui::hint_text(pick(en, "Vale com a janela do Tavro Fanu em foco, fora dos campos de texto.",
                                             "Works while the Tavro Fanu window is focused, outside text fields."))));
  }

  page.child(DevicePicker(core, "cam", pick(en, "Câmera", "Camera"), lists.cameras, p.camera, PickerKind::camera, weak,
                          en));
  page.child(described_switch(std::string(t.echo_cancellation),
                              pick(en, "Desligue só com fone de ouvido.", "Turn off only with headphones."), "sw-echo",
                              p.echo_cancel, core, toggle_echo));
  // The direct calls row is drawn just with the developer switch on. Hiding the row does not
  // change the preference.
  if (developer_switch()) {
    page.child(described_switch(
        pick(en, "Chamada direta", "Direct calls"),
        pick(en,
             "Na ligação entre duas pessoas, a voz e o vídeo vão direto de um computador ao outro, com menos atraso. A "
             "outra pessoa vê o seu endereço de IP. Se não der para conectar, a ligação segue pelo servidor.",
             "In a call between two people, voice and video go straight from one computer to the other, with less "
             "delay. The other person sees your IP address. If it can't connect, the call goes through the server."),
        "sw-direct", p.direct_calls, core, toggle_direct_calls));
  }
  page.child(described_switch(pick(en, "Espelhar minha câmera", "Mirror my camera"), std::nullopt, "sw-mirror",
                              p.mirror_camera, core, toggle_mirror));

  if (overlay_section_shown(std::getenv("WAYLAND_DISPLAY"))) {
    page.child(described_switch(pick(en, "Sobreposição de voz", "Voice overlay"),
                                pick(en, "Mostra quem está na call no canto da tela quando um jogo ou outro app está na frente.",
                                     "Shows who's in the call in a corner of your screen while a game or another app is "
                                     "in front."),
                                "sw-overlay", p.overlay, core, toggle_overlay));
    if (p.overlay) {
      // The four labels must stay in the order of kCorners: corner_index turns the saved name into
      // the selected place, and choose_overlay_corner turns the clicked place back into a name.
      page.child(gui::div().flex_col().gap(gui::px(6)).child(ui::field_label(pick(en, "Canto da tela", "Screen corner"))).child(
          gui::div().flex_row().child(segmented_choice(
              "ov-corner",
              {pick(en, "Baixo esq.", "Bottom left"), pick(en, "Baixo dir.", "Bottom right"),
               pick(en, "Cima esq.", "Top left"), pick(en, "Cima dir.", "Top right")},
              corner_index(p.overlay_corner), [core](size_t i, gui::Window&, gui::App& app) {
                with_store(app, core, [&](Store& s) { choose_overlay_corner(s, i); });
              }))));
      page.child(gui::div().flex_col().gap(gui::px(6)).child(ui::field_label(pick(en, "Quem aparece", "Who shows up"))).child(
          gui::div().flex_row().child(segmented_choice(
              "ov-who", {pick(en, "Todos na call", "Everyone"), pick(en, "Só quem fala", "Only who's talking")},
              p.overlay_speakers_only ? 1 : 0, [core](size_t i, gui::Window&, gui::App& app) {
                // Place 1 is "only who's talking", so the comparison gives the bool that the
                // preference stores.
                with_store(app, core, [&](Store& s) { choose_overlay_who(s, i == 1); });
              }))));
    }
  }
  return page;
}

}  // namespace zuna::modals
