/*
 * Turns the view's public fields into a column of pills and picks one opacity for the whole
 * column. Each render works out whether somebody is speaking, neither muted nor deafened, passes
 * that and the frame's time to `fade`, and wraps the tree in the animation it names, or sets a
 * fixed opacity when it names none. The memory between frames is the last speaking state and the
 * start of the running transition, so `fade` has to be called in time order, once per render.
 */
#include "zuna-app/src/overlay/overlay_view.hpp"

#include "gui/src/animation.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::overlay {

namespace {

using gui::px;

constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};

gui::Div row(const SpeakerRow& r) {
  // Muted and deafened win over speaking, the same test `render` uses for the whole overlay, so a
  // lit pill and the full brightness go together.
  const bool speaking = r.speaking && !r.muted && !r.deafened;
  ui::AvatarSpec spec = ui::avatar_sized(r.user, 20);
  auto pill = gui::div()
                  .id("ov-row-" + r.user.id)
                  .h(px(30))
                  .max_w(px(240))
                  .rounded_full()
                  .pl(px(4))
                  .pr(px(11))
                  .gap(px(8))
                  .flex_row()
                  .items_center()
                  .bg(ui::black_a(speaking ? 0.84f : 0.74f))
                  .border_1()
                  .border_color(speaking ? kGreen.alpha(0.55f) : ui::white_a(0.12f))
                  .child(ui::avatar(spec))
                  .child(gui::div()
                             .max_w(px(170))
                             .truncate()
                             .text_size(13)
                             .line_height(16)
                             .font_weight(speaking ? 600 : 500)
                             .text_color(ui::white_a(speaking ? 1.f : 0.8f))
                             .child(r.user.name));
  // One icon at most: somebody both deafened and muted gets only the headphone.
  if (r.deafened)
    pill.child(gui::div().id("ov-deaf-" + r.user.id).child(ui::icon("headphone-off", ui::danger, 13)));
  else if (r.muted)
    pill.child(gui::div().id("ov-mute-" + r.user.id).child(ui::icon("mic-off", ui::danger, 13)));
  return pill;
}

}  // namespace

uint8_t corner_of(std::string_view s) {
  if (s == "br") return 1;
  if (s == "tl") return 2;
  if (s == "tr") return 3;
  return 0;
}

// The first call only records the state, so a new window appears at its target without animating.
// Later a change stores `now`, and the animation is named for as long as the duration of the
// current direction lasts: silence starting at 1000 ms gives "ov-off" up to 1419 ms and nothing
// from 1420 ms on.
Fade OverlayView::fade(bool any, gui::Instant now) {
  Fade f;
  f.target = any ? 1.f : 0.7f;
  const uint8_t state = any ? 1 : 0;
  if (last_speaking_ != 2 && last_speaking_ != state) {
    transition_ = reduce_motion ? std::nullopt : std::optional<gui::Instant>(now);
  }
  last_speaking_ = state;
  f.duration = std::chrono::milliseconds(any ? 140 : 420);
  if (transition_ && now - *transition_ < f.duration) {
    f.animation = any ? "ov-on" : "ov-off";
  } else {
    transition_.reset();
  }
  return f;
}

gui::AnyElement OverlayView::render(gui::Window&, gui::Context<OverlayView>& cx) {
  bool any = false;
  for (const auto& r : speakers) any = any || (r.speaking && !r.muted && !r.deafened);
  const Fade f = fade(any, cx.app().now());
  const bool bottom = corner == 0 || corner == 1;
  const bool left = corner == 0 || corner == 2;
  auto rows = gui::div().flex_col().gap(px(4));
  if (left)
    rows.items_start();
  else
    rows.items_end();
  for (const auto& r : speakers) rows.child(row(r));
  if (hidden > 0)
    rows.child(gui::div()
                   .id("ov-more")
                   .h(px(30))
                   .rounded_full()
                   .px(px(10))
                   .flex_row()
                   .items_center()
                   .bg(ui::black_a(0.74f))
                   .border_1()
                   .border_color(ui::white_a(0.12f))
                   .text_size(12.5f)
                   .font_weight(600)
                   .text_color(ui::white_a(0.82f))
                   .child("+" + std::to_string(hidden)));
  auto root = gui::div().id("overlay").size_full().flex_col().font_family("Geist").text_color(ui::text_primary).child(std::move(rows));
  if (bottom)
    root.justify_end();
  else
    root.justify_start();
  if (!f.animation) return std::move(root.opacity(f.target));
  // Both formulas end on the target of `fade`, 1 or 0.7, so the first frame without animation
  // doesn't jump.
  const bool on = *f.animation == "ov-on";
  // The remaining part of the change, from where the transition started.
  return gui::with_animation(std::move(root), *f.animation, gui::Animation{f.duration, false, gui::linear},
                             [on](gui::Div d, float t) { return std::move(d).opacity(on ? 0.7f + 0.3f * t : 1.f - 0.3f * t); });
}

}  // namespace zuna::overlay
