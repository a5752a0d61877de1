/*
 * Draws one user's shared screen and wires its controls to the state behind them. Each render asks
 * the video engine for a layer that suits the drawn width, reads the latest remote frame, and
 * picks between picture, spinner and retry from that frame and a wait start time kept in the voice
 * UI state. The click handlers change that state first and then notify Core, so that the next
 * render reads the new values. Stream volume goes through Core's store instead, where the engine
 * and the preferences get the same number.
 */
#include "zuna-app/src/voice/viewer.hpp"

#include <algorithm>
#include <cmath>

#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/ambience.hpp"
#include "zuna-app/src/voice/state.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

namespace {

gui::Hsla hex(uint32_t c, float a = 1) { return gui::rgb(c).alpha(a); }

// Ends a click: plays the sound effect when `sound` is nonzero and notifies Core. The voice UI
// state is changed without going through Core, so callers change it first and rely on this notify
// for the redraw.
void with_core(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t sound) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    if (sound) k.store->play_sfx(sound);
    cx.notify();
  });
}

gui::Div bar_button(std::string id, std::string_view icon, std::string_view tip) {
  return ui::tooltip(gui::div().id(std::move(id)).size(30).rounded(10).flex().items_center().justify_center()
                         .cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(ui::white_a(0.12f)); })
                         .child(ui::icon(icon, hex(0xF3F2EF), 16)),
                     tip);
}

}  // namespace

void set_stream_volume(gui::App& app, const gui::Entity<Core>& core, const std::string& user, float ratio) {
  // std::clamp hands a NaN back unchanged, so NaN is turned into 0 before it can reach the engine
  // or the preferences. A ratio of 0.5 gives 0.75, and 1 gives the full 1.5.
  float v = std::clamp(std::clamp(std::isnan(ratio) ? 0.f : ratio, 0.f, 1.f) * kMaxStreamVolume, 0.f, kMaxStreamVolume);
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    k.store->engine().set_stream_volume(user, v);
    // What is stored is the scaled volume, not the slider's ratio; the viewer divides by
    // kMaxStreamVolume to place the slider again.
    k.store->prefs.stream_volumes[user] = v;
    k.store->mark_prefs_changed();
    cx.notify();
  });
}

gui::Div live_badge(bool english) {
  // flex_none keeps the badge at full width in a narrow bar, where the truncating name gives way
  // instead.
  return gui::div().flex_none().px(7).pt(2).pb(2).rounded(6).bg(hex(0xFC4F48)).text_size(11).font_weight(700)
      .text_color(gui::white()).child(std::string(texts::MainTexts::for_language(english).live));
}

std::optional<gui::AnyElement> screen_tile(const Store& s, std::string_view user, float width) {
  // The layer is requested before the frame is looked up, so the request goes out even while there
  // is nothing to draw.
  video::request_tile_layer(s.engine(), user, video::VideoSource::screen, width);
  auto frame = s.engine().shared()->video.remote_frame(std::string(user), video::VideoSource::screen);
  if (!frame) return std::nullopt;
  return gui::AnyElement(
      gui::img(video::video_tile(user, video::VideoSource::screen, frame, false)).size_full().contain());
}

gui::Div screen_share_viewer(gui::Window&, gui::App& app, const gui::Entity<Core>& core,
                             const std::string& user, float width, float height,
                             const std::function<gui::AnyElement()>& picture) {
  // This reference is borrowed for the call only. The handlers below run later, so they capture a
  // handle to Core and a copy of the user id, not `s`.
  const Store& s = *core.read(app).store;
  bool en = s.english;
  std::string name = s.user(user).name;
  video::request_tile_layer(s.engine(), user, video::VideoSource::screen, width);
  const auto frame = s.engine().shared()->video.remote_frame(user, video::VideoSource::screen);
  std::shared_ptr<gui::ImageData> image;
  // When the caller supplies `picture`, the frame only tells that something has arrived, and no
  // tile is built here.
  if (frame && !picture) image = video::video_tile(user, video::VideoSource::screen, frame, false);
  auto it = s.prefs.stream_volumes.find(user);
  // A user with no stored volume counts as 1, which puts the slider at 1 / 1.5, about two thirds
  // of the track.
  float volume = it == s.prefs.stream_volumes.end() ? 1.f : it->second;
  float p = std::clamp(volume / kMaxStreamVolume, 0.f, 1.f);
  gui::Instant now = app.now();
  // A frame clears the start time, so if frames go missing later a full new wait begins instead of
  // an immediate retry prompt.
  bool timed_out = with_voice_ui([&](VoiceUiState& v) {
    if (frame) {
      v.screen_wait_started.erase(user);
      return false;
    }
    // try_emplace keeps the time of the first render without a frame; overwriting it on each
    // render would stop the wait from ever ending. With a start at 10 s, the spinner still shows
    // at exactly 16 s and the retry comes after that.
    auto [w, inserted] = v.screen_wait_started.try_emplace(user, now);
    return now - w->second > kScreenWait;
  });
  auto weak = core.downgrade();
  std::string group = "st-" + user;

  gui::AnyElement content;
  // The order matters: a picture wins over waiting. If a frame exists but its tile came back null,
  // the spinner shows, because `timed_out` is false whenever there is a frame.
  if (frame && picture) {
    content = picture();
  } else if (image) {
    content = gui::img(image).size_full().rounded(17).contain();
  } else if (!timed_out) {
    content = ui::spinner_view("st-spin-" + user, 22);
  } else {
    content = gui::div().id("st-wait-" + user).flex().flex_col().items_center().gap(14)
        .child(gui::div().text_size(15).text_color(ui::white_a(0.86f))
                   .child(en ? name + "'s screen hasn't arrived yet" : "A tela de " + name + " ainda não chegou"))
        .child(ui::button("st-retry-" + user, ui::ButtonKind::Light, std::string(texts::AccountTexts::for_language(en).try_again))
                   .h(36).px(16).text_size(13.5f)
                   .on_click([weak, user](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     if (!weak.upgrade()) return;
                     // Plain assignment, because the expired entry is still in the map and has to
                     // be replaced for the spinner to return with a fresh wait.
                     with_voice_ui([&](VoiceUiState& v) { v.screen_wait_started[user] = a.now(); });
                     weak.update(a, [&](Core& k, gui::Context<Core>& cx) {
                       // Watching is switched off and then on again, so the retry asks for the
                       // stream anew; the reverse order would end with it unwatched.
                       k.store->watch_stream(user, false);
                       k.store->watch_stream(user, true);
                       cx.notify();
                     });
                   }));
  }

  auto slider = panel_slider("st-sl-" + user, p, [core, user](gui::App& a, float ratio) {
    set_stream_volume(a, core, user, ratio);
  });
  auto volume_group = ui::tooltip(gui::div().id("st-vol-" + user).flex().flex_row().items_center().gap(6)
                                      .text_color(hex(0xA8A6A0))
                                      .child(ui::icon("volume-2", hex(0xA8A6A0), 15))
                                      .child(gui::div().w(90).child(std::move(slider))),
                                  en ? "Stream volume" : "Volume da transmissão");
  auto pip = bar_button("st-pip-" + user, "picture-in-picture-2", en ? "Picture in picture" : "Janela flutuante")
      .on_click([weak, user](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        // With Core gone the click does nothing, so the voice UI state is not changed without a
        // notify to follow.
        if (!weak.upgrade()) return;
        with_voice_ui([&](VoiceUiState& v) { v.pip_user = user; });
        with_core(a, weak, 3);
      });
  auto full = bar_button("st-full-" + user, "expand", en ? "Full screen" : "Tela cheia")
      .on_click([weak, user](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        if (!weak.upgrade()) return;
        with_voice_ui([&](VoiceUiState& v) { v.theater_user = user; });
        // The call is a toggle, so the state is checked first: in a window that is already full
        // screen it would leave that mode.
        if (w.state() != gui::WindowState::Fullscreen) w.toggle_fullscreen();
        with_core(a, weak, 15);
      });
  // The bar is laid out at all times and only its opacity changes on hover. The hover follows the
  // group named after the user, so pointing at one viewer does not reveal the bar of another.
  auto bar = gui::div().id("st-bar-" + user).absolute().left(10).right(10).bottom(10).flex().flex_row()
      .items_center().gap(8).pt(6).pr(6).pb(6).pl(10).rounded(14).bg(ui::black_a(0.55f)).text_size(13)
      .font_weight(500).text_color(hex(0xF3F2EF)).opacity(0)
      .group_hover(group, [](gui::StyleEdit& st) { st.opacity(1); })
      .child(live_badge(en))
      .child(gui::div().min_w(0).whitespace_nowrap().truncate()
                 .child(name + (en ? " is sharing their screen" : " está mostrando a tela")))
      .child(gui::div().flex_grow().flex_shrink().flex_basis(0))
      .child(std::move(volume_group))
      .child(gui::div().flex().flex_row().items_center().gap(2).child(std::move(pip)).child(std::move(full)));
  auto stop = gui::div().id("st-stop-" + user).absolute().top(10).right(10).h(30).pl(10).pr(12).rounded_full()
      .bg(ui::black_a(0.55f)).hover([](gui::StyleEdit& st) { st.bg(ui::black_a(0.75f)); }).border_1()
      .border_color(ui::white_a(0.14f)).flex().flex_row().items_center().gap(6).text_size(12.5f).font_weight(500)
      .text_color(ui::white_a(0.96f)).cursor_pointer()
      .child(ui::icon("x", ui::white_a(0.96f), 13))
      .child(en ? "Stop watching" : "Parar de assistir")
      .on_click([weak, user](const gui::ClickEvent&, gui::Window&, gui::App& a) {
        if (!weak.upgrade()) return;
        with_voice_ui([&](VoiceUiState& v) {
          std::erase(v.watched_screens, user);
          // Dropping the start time along with the watch entry gives a later watch of the same
          // user its full wait, not the remains of this one.
          v.screen_wait_started.erase(user);
        });
        with_core(a, weak, 16);
      });
  // The root must carry the same `group` name as the bar's group_hover, and relative() makes it
  // the box that the absolute bar and stop button are placed in.
  return gui::div().id("screen-" + user).group(group).relative().w(width).h(height).flex_none().rounded(18)
      .overflow_hidden().bg(gui::black()).border_1().border_color(ui::white_a(0.10f)).flex().items_center()
      .justify_center().child(std::move(content)).child(std::move(bar)).child(std::move(stop));
}

}  // namespace zuna::voice
