/*
 * Draws the room's music panel from the Store and turns its clicks and slider moves into Store
 * changes. Each render parses the current room's frame into a `RadioState`, which decides the lit
 * row and its caption; nothing is cached here. Handlers hold Core weakly and reach the Store
 * through `with_store`. A track click goes through `set_radio`, while the sliders and the switch
 * go through their own setters. In page.cpp, `fold_open_parts` digests the Store values shown
 * here, so a newly shown one must be added there or a kept page stays stale.
 */
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/voice/music_panel.hpp"

#include <array>

#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::voice {

using shell::with_store;

namespace {

// The views point at string literals, so they stay valid for the whole run. `key` is matched
// against the room frame's "track" and sent back by a click; the title is shared by both
// languages, and `pt` and `en` are the subtitles.
struct Track {
  std::string_view key, title, pt, en;
};
// Array order is row order. Keys must stay distinct, since they also form the row ids and decide
// which row is lit.
constexpr std::array<Track, 4> kTracks{{{"orbita", "Órbita baixa", "Ambiente para foco", "Ambient for focus"},
                                        {"bossa", "Bossa de madrugada", "Bossa lo-fi", "Lo-fi bossa"},
                                        {"garoa", "Garoa", "Batida lo-fi", "Lo-fi beat"},
                                        {"alcantara", "Alcântara", "Piano e cordas", "Piano and strings"}}};
constexpr uint32_t kLime = 0xDBFF5A;

gui::Div section_label(std::string_view text) {
  std::string upper;
  // Only ASCII a to z is raised ('a', 97, becomes 'A', 65). The bytes of an accented UTF-8 letter
  // fall outside that range and pass through whole, so such a letter keeps its case.
  for (char c : text) upper += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return gui::div().mt(18).mb(8).text_size(11).font_weight(600).text_color(gui::rgb(0x74726C)).letter_spacing(0.14f)
      .child(std::move(upper));
}

}  // namespace

RadioState room_radio_state(const Store& s) {
  RadioState r;
  auto room = store::current_voice_room(s);
  if (!room) return r;
  auto it = s.frames.rooms.find(*room);
  // A room without a frame, or with one that is not an object, reads as silent, like being in no
  // room.
  if (it == s.frames.rooms.end() || !it->second.is_object()) return r;
  const auto* radio = it->second.as_object().if_contains("radio");
  if (!radio || !radio->is_object()) return r;
  const auto& o = radio->as_object();
  const auto* playing = o.if_contains("playing");
  // Only an explicit false counts as stopped: a missing or non-boolean "playing" still lets the
  // track through.
  bool plays = !(playing && playing->is_bool() && !playing->as_bool());
  if (const auto* t = o.if_contains("track"); plays && t && t->is_string()) r.track = std::string(t->as_string());
  // `by` is filled even when nothing plays; `track_caption` ignores it then, because an empty
  // `track` equals no key.
  if (const auto* by = o.if_contains("by"); by && by->is_string()) r.by = s.user(std::string(by->as_string())).name;
  return r;
}

std::string track_caption(std::string_view key, const RadioState& radio, bool en) {
  for (const auto& t : kTracks) {
    if (t.key != key) continue;
    if (radio.track == key && radio.by) return *radio.by + (en ? " put on " : " colocou ") + std::string(t.title);
    return std::string(en ? t.en : t.pt);
  }
  // A key outside the table gives an empty caption.
  return {};
}

// Negating the drawn value rather than the stored one means two clicks handled before a redraw
// both give the same result. The preference and the engine's own flag are set together, so
// playback follows at once: shown true makes both false.
void toggle_duck(Store& store, bool shown) {
  store.prefs.duck = !shown;
  store.engine().shared()->music.lock()->duck = !shown;
  store.mark_prefs_changed();
}

gui::Div room_music_panel(gui::App& app, const gui::Entity<Core>& core, TickerTarget view) {
  const Store& s = *core.read(app).store;
  bool en = s.english;
  // The handlers outlive this call inside the element tree; a weak handle keeps them from holding
  // Core alive.
  auto weak = core.downgrade();
  RadioState radio = room_radio_state(s);
  auto col = gui::div().flex().flex_col().gap(8)
      .child(gui::div().mb(6).text_size(13).line_height(19).text_color(gui::rgb(0x74726C))
                 .child(en ? "Plays the same, at the same spot, for everyone in the room."
                           : "Toca igual, no mesmo ponto, para todo mundo da sala."));
  for (const auto& t : kTracks) {
    // At most one row is lit, and none when the radio is stopped or plays a key outside the table.
    bool on = radio.track == t.key;
    col.child(gui::div().id("tk-" + std::string(t.key)).flex().flex_row().items_center().gap(12).p(10).rounded(14)
                  .border_1().cursor_pointer()
                  .bg(on ? gui::rgb(kLime).alpha(0.10f) : gui::rgb(0x191918))
                  .border_color(on ? gui::rgb(kLime).alpha(0.45f) : ui::white_a(0.06f))
                  .hover([](gui::StyleEdit& st) { st.border_color(gui::rgb(kLime).alpha(0.40f)); })
                  .child(gui::div().size(34).flex_none().rounded(10).flex().items_center().justify_center()
                             .bg(on ? gui::rgb(kLime) : gui::rgb(0x282826))
                             .child(ui::icon("music-2", on ? gui::rgb(0x0B0B0C) : gui::rgb(0xA8A6A0), 15)))
                  .child(gui::div().flex().flex_col().min_w(0)
                             .child(gui::div().text_size(14).font_weight(600).text_color(gui::rgb(0xF3F2EF))
                                        .child(std::string(t.title)))
                             .child(gui::div().text_size(12).text_color(gui::rgb(0x74726C)).truncate()
                                        .child(track_caption(t.key, radio, en))))
                  .on_click([weak, key = std::string(t.key), on](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                    // The row drawn as playing stops the radio; any other switches to it.
                    with_store(a, weak, [&](Store& st) {
                      // `on` is the state at drawing time: a click on the lit "garoa" row sends no
                      // track, while one on the unlit row sends "garoa".
                      st.set_radio(on ? std::nullopt : std::optional<std::string>(key));
                    });
                  }));
  }
  col.child(section_label(en ? "Ambience" : "Ambiente"));
  col.child(ambience_rows(app, core, std::move(view)));
  col.child(section_label("Volume"));
  col.child(panel_row(en ? "Music volume" : "Volume da música",
                      panel_slider("vol-music", s.prefs.music_volume, [weak](gui::App& a, float v) {
                        with_store(a, weak, [v](Store& st) { set_music_volume(st, v); });
                      })));
  col.child(panel_row(en ? "Ambience volume" : "Volume do ambiente",
                      panel_slider("vol-amb", s.prefs.ambient_volume, [weak](gui::App& a, float v) {
                        with_store(a, weak, [v](Store& st) { set_ambience_volume(st, v); });
                      })));
  // Copied out so the click handler keeps the value this render drew, which `toggle_duck` expects.
  bool duck = s.prefs.duck;
  col.child(gui::div().mt(8).flex().flex_row().items_center().justify_between().gap(12)
                .child(gui::div().text_size(13).text_color(gui::rgb(0xA8A6A0))
                           .child(en ? "Lower music and screens when someone talks"
                                     : "Abaixar música e telas quando alguém fala"))
                .child(ui::toggle_switch("duck", duck)
                           .on_click([weak, duck](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                             with_store(a, weak, [duck](Store& st) { toggle_duck(st, duck); });
                           })));
  return col;
}

}  // namespace zuna::voice
