/*
 * Shows the room's ambience levels as sliders and feeds edits back to the room. ambience_rows
 * takes the mix to show from ambience_shown_mix, builds one row per layer, and gives each slider a
 * setter that hands the new value and that mix to set_ambience_layer_volume. The pending edit
 * lives in the voice UI state, and rendering is also what sends it: a render that finds it settled
 * sends it, and an earlier one schedules another render.
 */
#include "zuna-app/src/voice/ambience.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "zuna-app/src/voice/controls.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/radio.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna::voice {

// The levels are worked out for the server's current time, not the local clock.
AmbienceMix room_ambience_mix(const Store& s) {
  auto room = store::current_voice_room(s);
  if (!room) return {};
  auto it = s.frames.rooms.find(*room);
  if (it == s.frames.rooms.end()) return {};
  return radio::room_ambient_levels(it->second, s.server_now_ms());
}

// Clamps first, then rounds in double: 0.125 becomes 12.5, then 13, then 0.13.
float round_volume(float v) { return float(std::round(double(std::clamp(v, 0.f, 1.f)) * 100.0) / 100.0); }

AmbienceMix ambience_shown_mix(gui::App& app, const gui::Entity<Core>& core, const TickerTarget& view) {
  const Store& s = *core.read(app).store;
  if (with_voice_ui([](VoiceUiState& v) { return v.pending_ambience_mix.has_value(); })) {
    std::optional<AmbienceMix> sent;
    core.update(app, [&](Core& k, gui::Context<Core>& cx) {
      sent = send_settled_ambience(*k.store, app.now());
      if (sent) cx.notify();
    });
    // The sent mix is shown directly, since the room's state may not carry it yet and the sliders
    // would jump back.
    if (sent) return std::move(*sent);
    // Read again because the send step can drop the pending mix without sending it, as after a
    // room switch; the room's own mix is shown then.
    auto pending = with_voice_ui([](VoiceUiState& v) {
      return v.pending_ambience_mix ? std::optional(v.pending_ambience_mix->mix) : std::nullopt;
    });
    if (pending) {
      // Once the slider rests, no input may cause another render, and the pending mix would stay
      // unsent without this timer.
      app.after(kAmbienceRedraw, [view](gui::App& a) { view(a, true); }).detach();
      return std::move(*pending);
    }
  }
  return room_ambience_mix(s);
}

// The canvas writes the laid-out bounds into a shared box that both mouse handlers read, so
// positions are mapped with the latest layout. The 16 px knob is shifted left by 8 to centre it on
// the value.
gui::Div panel_slider(std::string id, float value, std::function<void(gui::App&, float)> setter) {
  // NaN is replaced first because clamp would let it through.
  float v = std::clamp(std::isnan(value) ? 0.f : value, 0.f, 1.f);
  auto bounds = std::make_shared<gui::Bounds>();
  // With the origin at 100 and a width of 200, a pointer at 150 gives 0.25. The minimum width of 1
  // avoids dividing by zero before the first layout.
  auto map = [bounds](gui::Point p) {
    return std::clamp((p.x - bounds->origin.x) / std::max(bounds->size.width, 1.f), 0.f, 1.f);
  };
  // A drag that leaves the slider's box sets nothing until it comes back with the button still
  // held.
  auto inside = [bounds](gui::Point p) {
    return p.x >= bounds->origin.x && p.x < bounds->origin.x + bounds->size.width && p.y >= bounds->origin.y &&
           p.y < bounds->origin.y + bounds->size.height;
  };
  auto shared = std::make_shared<std::function<void(gui::App&, float)>>(std::move(setter));
  return gui::div().id(std::move(id)).relative().w_full().h(20).flex().flex_row().items_center().cursor_pointer()
      .on_mouse_down(gui::MouseButton::Left,
                     [shared, map, inside](const gui::MouseDownEvent& e, gui::Window&, gui::App& app) {
                       if (inside(e.position)) (*shared)(app, map(e.position));
                     })
      .on_mouse_move([shared, map, inside](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
        if (e.pressed_button == gui::MouseButton::Left && inside(e.position)) (*shared)(app, map(e.position));
      })
      // Still: it only notes its bounds for the handlers, which a kept view keeps where they were.
      .child(gui::canvas([bounds](gui::Bounds b, gui::Window&, gui::App&) { *bounds = b; return 0; },
                         [](gui::Bounds, int&, gui::Window&, gui::App&) {})
                 .still().absolute().inset(0))
      .child(gui::div().w_full().h(4).rounded_full().bg(gui::rgb(0x32322F))
                 .child(gui::div().h_full().w(gui::relative(v)).rounded_full().bg(gui::rgb(0xDBFF5A))))
      .child(gui::div().absolute().left(gui::relative(v)).ml(-8).size(16).rounded_full().bg(gui::rgb(0xF4F4F5))
                 .shadow({gui::hsla(0, 0, 0, 0.5f), {0, 2}, 8, 0, false}));
}

gui::Div panel_row(std::string label, gui::AnyElement control) {
  return gui::div().w_full().flex().flex_row().items_center().gap(12).pt(4).pb(4)
      .child(gui::div().w(110).flex_none().text_size(13).text_color(gui::rgb(0xA8A6A0)).child(std::move(label)))
      .child(gui::div().flex_1().flex_basis(0).child(std::move(control)));
}

gui::Div ambience_rows(gui::App& app, const gui::Entity<Core>& core, TickerTarget view) {
  AmbienceMix shown = ambience_shown_mix(app, core, view);
  auto lang = texts::lang_of(core.read(app).store->english);
  auto rows = gui::div().w_full().flex().flex_col();
  for (std::string_view k : radio::kLayers) {
    std::string key(k);
    // Looked up with find because indexing would add missing layers to the mix that the setters
    // capture and pass on; a missing layer just shows 0.
    auto it = shown.find(key);
    float value = it == shown.end() ? 0.f : it->second;
    rows.child(panel_row(std::string(texts::ambience_name(key, lang)),
                         panel_slider("amb-" + key, value,
                                      [core, view, key, shown](gui::App& a, float v) {
                                        set_ambience_layer_volume(a, core, view, key, v, shown);
                                      })));
  }
  return rows;
}

}  // namespace zuna::voice
