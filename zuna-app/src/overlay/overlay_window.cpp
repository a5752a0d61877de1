/*
 * Keeps one X11 overlay window in step with the voice room. `sync` compares what the store asks
 * for with the app's `State`, records the differences as flags and defers a single
 * `open_voice_overlay`, which takes the flags and does the window work outside the caller. Native
 * show, hide and pass-through requests get only a copy of the window id and run in the background.
 * Once `disabled` is set, `sync` no longer wants the overlay, so a refusal holds for as long as
 * that `State` lives.
 */
#include "zuna-app/src/overlay/overlay_window.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "gui/src/window_hints.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-base/src/log.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::overlay {

namespace {

records::LiveUser live_user(const store::UserCard& c) {
  records::LiveUser u = ui::live_user(c);
  u.building = c.building.value_or("");
  return u;
}

// What the overlay compares to decide that its view needs the new rows.
bool same_row(const SpeakerRow& a, const SpeakerRow& b) {
  // A change in another field of the user alone doesn't refresh the view; it arrives with the next
  // difference in these.
  return a.user.id == b.user.id && a.user.name == b.user.name && a.user.photo == b.user.photo &&
         a.speaking == b.speaking && a.muted == b.muted && a.deafened == b.deafened;
}

bool same_rows(const std::vector<SpeakerRow>& a, const std::vector<SpeakerRow>& b) {
  return std::ranges::equal(a, b, same_row);
}

std::optional<gui::App::Display> primary_display(const gui::App& app) {
  for (const auto& d : app.displays())
    if (d.primary) return d;
  return std::nullopt;
}

// The task gets copies of the function and the id, so it doesn't touch `State` off the UI thread.
// An empty function is skipped.
void start_native(gui::App& app, const std::function<void(uint32_t)>& op, uint32_t window) {
  if (op) app.background([op, window] { op(window); });
}

}  // namespace

State* state(gui::App& app) { return app.try_global<State>(); }

NativeOps& native_ops() {
  static NativeOps ops{[](gui::Window& w) { return w.native_x11_id(); }, x11_pass_through, x11_show, x11_hide,
                       x11_composited};
  return ops;
}

bool wayland_display_set() {
  const char* v = std::getenv("WAYLAND_DISPLAY");
  return v && *v;
}

Rows overlay_rows(const Store& s, const std::vector<audio::PeerLevel>& speakers) {
  Rows out;
  const auto room = s.voice_room();
  if (!room) return out;
  const std::string me = s.me ? s.me->id : std::string();
  auto store_speaking = [&](const std::string& id) -> std::optional<bool> {
    auto it = s.frames.speaking.find(id);
    if (it == s.frames.speaking.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& [id, flags] : s.room_participants(*room)) {
    bool speaking = false;
    // Our own state comes from the store alone; others come from the speaker list first and from
    // the store when the list lacks them.
    if (id == me) {
      speaking = store_speaking(id).value_or(false);
    } else if (auto p = std::ranges::find(speakers, id, &audio::PeerLevel::user); p != speakers.end()) {
      speaking = p->talking;
    } else {
      speaking = store_speaking(id).value_or(false);
    }
    SpeakerRow r{live_user(s.user(id)), speaking && !flags.muted && !flags.deafened, flags.muted, flags.deafened};
    // Filtered before the cap, so `hidden` counts only people who would have been listed.
    if (s.prefs.overlay_speakers_only && !r.speaking) continue;
    out.rows.push_back(std::move(r));
  }
  if (out.rows.size() > kMostRows) {
    // The last of the 8 places goes to the "+N" line: 10 rows leave 7 and `hidden` 3, while
    // exactly 8 all stay. Speakers move to the front first so the cut falls on silent people
    // before them, and the stable partition keeps the room's order within both groups.
    std::ranges::stable_partition(out.rows, &SpeakerRow::speaking);
    out.hidden = out.rows.size() - (kMostRows - 1);
    out.rows.resize(kMostRows - 1);
  }
  return out;
}

// On a 1920 by 1080 display at 0, 0 the bottom-right corner gives x = 1920 - 240 - 18 = 1662 and y
// = 1080 - 302 - 18 = 760.
gui::Bounds overlay_geometry(uint8_t corner, const std::optional<gui::App::Display>& d) {
  if (!d) return {{kMargin, kMargin}, {kWidth, kHeight}};
  const bool left = corner == 0 || corner == 2, bottom = corner == 0 || corner == 1;
  const float x = left ? d->x + kMargin : d->x + d->width - kWidth - kMargin;
  const float y = bottom ? d->y + d->height - kHeight - kMargin : d->y + kMargin;
  return {{x, y}, {kWidth, kHeight}};
}

void sync(const Store& s, const std::vector<audio::PeerLevel>& speakers, gui::App& app) {
  State* st = state(app);
  if (!s.in_voice()) {
    // Outside voice there is still work while a window is open or wanted: going on makes `wanted`
    // false, and the deferred call closes the window.
    if (!st || (!st->window && !st->wanted)) return;
  } else if (!st) {
    app.set_global(State{});
    st = state(app);
  }
  const bool wanted = s.in_voice() && !st->disabled && s.prefs.overlay && !wayland_display_set();
  const uint8_t corner = corner_of(s.prefs.overlay_corner);
  const bool reduce = s.prefs.reduce_motion || app.reduced_motion();
  Rows rows = wanted ? overlay_rows(s, speakers) : Rows{};
  // No rows, or our own window focused and seen, hides the overlay without closing it.
  const bool show = !rows.rows.empty() && !(s.window_focused && s.window_seen);

  bool visibility = false;
  if (wanted != st->wanted || show != st->show_rows) {
    st->wanted = wanted;
    st->show_rows = show;
    visibility = true;
  }
  // Compared before the block below overwrites `st->corner`.
  if (corner != st->corner) st->geometry_dirty = true;
  if (reduce != st->reduce_motion || corner != st->corner || rows.hidden != st->hidden ||
      !same_rows(rows.rows, st->rows)) {
    st->rows = std::move(rows.rows);
    st->hidden = rows.hidden;
    st->reduce_motion = reduce;
    st->corner = corner;
    st->rows_changed = true;
  }
  // A dirty geometry makes the deferred call map and raise the window again even though nothing
  // else changed. The first pass after opening finds no `refresh_at` and does so at once.
  if (st->show_rows && st->mapped) {
    const gui::Instant now = app.now();
    if (!st->refresh_at || now >= *st->refresh_at) {
      st->refresh_at = now + std::chrono::seconds(2);
      st->geometry_dirty = true;
    }
  }
  // The flags collect until the deferred call runs, so several syncs in between cost one call.
  if ((visibility || st->rows_changed || st->geometry_dirty) && !st->apply_scheduled) {
    st->apply_scheduled = true;
    app.defer(open_voice_overlay);
  }
}

namespace {
// Ours only while the app still holds it and its root is the overlay's view: a window the app
// opens later can take a released one's address.
bool still_open(gui::App& app, const State& st) {
  // Only the address is compared until a live window matches, so a dangling `st.window` isn't
  // read.
  return st.window && std::ranges::any_of(app.windows(), [&](const auto& w) {
           return w.get() == st.window && w->template root_is<OverlayView>();
         });
}

void forget_window(State& st) {
  st.window = nullptr;
  st.view.reset();
  st.x11_window.reset();
  st.mapped = false;
  st.window_corner.reset();
}
}  // namespace

void close_window(gui::App& app) {
  State* st = state(app);
  if (!st) return;
  if (still_open(app, *st)) app.close_window(*st->window);
  forget_window(*st);
}

void open_voice_overlay(gui::App& app) {
  State* st = state(app);
  if (!st) return;
  // Cleared before any return, otherwise `sync` would never schedule again.
  st->apply_scheduled = false;
  const bool wanted = st->wanted, show = st->show_rows;
  const bool rows_changed = std::exchange(st->rows_changed, false);
  const bool geometry_dirty = std::exchange(st->geometry_dirty, false);
  if (st->window && !still_open(app, *st)) {
    // Gone without our close (the window manager closed it), its native window with it:
    // nothing may reach either; the next change opens a new one.
    forget_window(*st);
    return;
  }

  // A new corner closes the window here and opens another further down in the same call.
  if (st->window && (!wanted || st->window_corner != st->corner)) close_window(app);
  if (!wanted) return;

  if (!st->window) {
    // Asked once a run, whatever the answer: each join or corner change opens a new window, and
    // the question is a round trip to the server. A refusal turns the overlay off for the run.
    if (!st->composited) {
      const auto& composited = native_ops().composited;
      st->composited = !composited || composited();
    }
    if (!*st->composited) {
      log::info(kLogTarget, "sobreposição de voz desligada: sem compositor, a janela transparente sairia preta");
      st->disabled = true;
      return;
    }
    gui::WindowOptions o;
    o.title = "Tavro Fanu";
    o.app_id = "ai.melvaro.zuna";
    o.bounds = overlay_geometry(st->corner, primary_display(app));
    o.client_decorations = true;
    o.transparent = true;
    o.focus = false;
    o.show = true;
    o.background = gui::transparent();
    OverlayView v;
    v.speakers = st->rows;
    v.hidden = st->hidden;
    v.corner = st->corner;
    v.reduce_motion = st->reduce_motion;
    auto view = app.new_entity<OverlayView>(std::move(v));
    gui::Window* w = nullptr;
    try {
      w = &app.open_window(o, [view](gui::Window&, gui::App&) { return gui::AnyView(view); });
    } catch (const std::exception& e) {
      log::warn_fields(kLogTarget, "a sobreposição de voz não abriu", {{"error", e.what()}});
      st->disabled = true;
      return;
    }
    gui::fix_window_in_place(*w);
    const auto native = native_ops().window_id(*w);
    if (!native) {
      log::info(kLogTarget, "sobreposição de voz indisponível nesta sessão (Wayland ou sem janela nativa)");
      app.close_window(*w);
      st->disabled = true;
      return;
    }
    st->window = w;
    st->view = view;
    st->x11_window = uint32_t(*native);
    st->window_corner = st->corner;
    // The window opens mapped, so when nothing is to be shown the last step unmaps it in this same
    // call.
    st->mapped = true;
    st->refresh_at.reset();
    start_native(app, native_ops().pass_through, *st->x11_window);
  } else if (rows_changed) {
    st->view->update(app, [&](OverlayView& v, gui::Context<OverlayView>& cx) {
      v.speakers = st->rows;
      v.hidden = st->hidden;
      v.corner = st->corner;
      v.reduce_motion = st->reduce_motion;
      cx.notify();
    });
  }
  if (show && (!st->mapped || geometry_dirty)) {
    start_native(app, native_ops().show, *st->x11_window);
    st->mapped = true;
  } else if (!show && st->mapped) {
    start_native(app, native_ops().hide, *st->x11_window);
    st->mapped = false;
  }
}

}  // namespace zuna::overlay
