// What comes to the user's attention over the pages: the what's-new card, the incoming call
// card with its ringing pulse, and the notice toast with its one button.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include <algorithm>
#include <cmath>

#include "gui/src/entrance.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/notices.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {

using namespace overlay_parts;

// --- what's new ---

std::optional<gui::AnyElement> whats_new_card(Shell& shell, gui::Context<Shell>& cx) {
  if (shell.modal) return std::nullopt;
  const auto version = novidades::check_whats_new();
  if (!version) return std::nullopt;
  const novidades::Note* note = novidades::note(*version);
  if (!note) return std::nullopt;
  const bool en = store_of(shell, cx.app()).english;
  gui::Div notes = gui::div().id("wn-notes").mt(px(12)).flex_col().gap(px(10));
  for (std::string_view n : en ? note->en : note->pt) {
    notes.child(gui::div()
                    .flex()
                    .items_start()
                    .gap(px(12))
                    .child(gui::div().size(px(6)).mt(px(7)).rounded_full().bg(kLime).flex_none())
                    .child(gui::div().flex_1().min_w(px(0)).text_size(14).line_height(21).text_color(kMuted).child(std::string(n))));
  }
  auto core = shell.core();
  gui::Div card = ui::glass_surface(gui::div().id("wn-card").w(px(360)).p(px(18)).rounded(18).flex_col())
                      .child(ui::title(en ? "What's new in Tavro Fanu." : "Novidades na Fanu.", 18))
                      .child(std::move(notes))
                      .child(action_row(18).child(
                          ui::button("wn-ok", ui::ButtonKind::Light, std::string(texts::AccountTexts::for_language(en).got))
                              .h(px(34))
                              .px(px(16))
                              .text_size(13)
                              .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                with_store(a, core, [](Store& s) {
                                  novidades::acknowledge();
                                  novidades::mark_seen();
                                  s.play_sfx(16);
                                });
                              })));
  return gui::AnyElement(gui::div().absolute().right(px(18)).bottom(px(18)).child(std::move(card)));
}

// --- incoming call ---

namespace {

gui::Div call_round_button(std::string id, std::string_view icon, gui::Hsla fill, bool on_green, std::string tip) {
  return ui::tooltip(gui::div()
                         .id(std::move(id))
                         .size(px(44))
                         .rounded(9999)
                         .bg(fill)
                         .flex()
                         .items_center()
                         .justify_center()
                         .cursor_pointer()
                         .hover([](gui::StyleEdit& s) { s.opacity(0.9f); })
                         .child(ui::icon(icon, on_green ? gui::rgb(0x03230f) : gui::white(), 19)),
                     tip);
}

// The card's and the toast's entrance on the standard curve. Past 99 % of the eased way (62 % of
// its time) each frame would change the card by under a level of opacity and a tenth of a pixel,
// yet cost a full render of it and its shadow: the entrance ends there.
ui::Animation settling_entrance(gui::Duration d) {
  static const float settled = [] {
    float lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
      const float m = (lo + hi) / 2;
      (ui::ease_cubic_bezier(ui::kStandardCurve, m) < 0.99f ? lo : hi) = m;
    }
    return hi;
  }();
  ui::Animation a = ui::one_shot(std::chrono::duration_cast<gui::Duration>(d * settled));
  a.easing = [ease = std::move(a.easing)](float t) { return t >= 1 ? 1.f : ease(t * settled); };
  return a;
}

// The card's and the toast's entrance: a paint-only motion (gui::entrance), so its steps repaint
// the card's pixels without rendering the alerts' view or the root. It comes down 8 px to its
// place by whole device pixels (between pixels the card needed new coverage for its rounded
// fills, a new copy of its avatar and its shadows' slow clipped path at each place).
gui::AnyElement alert_entrance(gui::Div card, std::string id) {
  ui::Animation a = settling_entrance(std::chrono::milliseconds(240));
  return gui::entrance(std::move(card), std::move(id), {a.duration, std::move(a.easing), -8});
}

constexpr float kRingAvatar = 52, kRingGrowth = 18;
constexpr uint64_t kRingPulseMs = 2000;
constexpr auto kRingFrame = std::chrono::milliseconds(80);

// The ring's side at pulse phase p, in device pixels: even, so it grows by a whole pixel on each
// edge around a centre on the pixel grid.
int ring_side_px(float phase, float scale) {
  const float t = ui::ease_cubic_bezier(ui::kStandardCurve, phase);
  return 2 * int(std::lround((kRingAvatar + kRingGrowth * t) * scale / 2));
}

// The ring's look at pulse phase p, and how long from p until it next changes.
struct RingStep {
  float side = 0, alpha = 0;
  gui::Duration next{};
};

RingStep ring_step(float phase, float scale) {
  const float s = std::max(scale, 0.01f);
  const int side_px = ring_side_px(phase, s);
  RingStep r;
  r.side = float(side_px) / s;
  // The fade follows the side, not the clock: between two sides the ring's pixels stay put.
  const float grown = std::clamp((r.side - kRingAvatar) / kRingGrowth, 0.f, 1.f);
  r.alpha = 0.55f * (1 - grown);
  // The next side: the eased way's next half step of a device pixel on each edge, found on the
  // (rising) curve by halving; past the last side, the pulse's wrap.
  const float next_t = ((float(side_px / 2) + 0.5f) * 2 / s - kRingAvatar) / kRingGrowth;
  float next = 1;
  if (next_t < 1) {
    float lo = phase, hi = 1;
    for (int i = 0; i < 24; ++i) {
      const float m = (lo + hi) / 2;
      (ring_side_px(m, s) != side_px ? hi : lo) = m;
    }
    next = hi;
  }
  r.next = std::chrono::duration_cast<gui::Duration>(
      std::chrono::microseconds(int64_t(std::ceil((next - phase) * kRingPulseMs * 1000)) + 1000));
  return r;
}

// The ring that pulses out of a ringing caller's avatar (52 px, growing to 70 px and fading
// every 2 s). A paint-only motion (ui::motion_canvas), and one that steps only when its pixels
// change: its side steps by a device pixel on each edge and its fade goes with the side, so a
// pulse is ten looks, asked for at most every 80 ms (the eased start passes several sides in
// one). Its steps repaint the ring alone and render nothing, the card's view kept around them.
// Each look repeats every pulse, and the renderer draws it from its kept coverage.
gui::AnyElement ringing_pulse() {
  auto paint = [](gui::Bounds b, gui::Window& w) -> std::optional<gui::Duration> {
    const float s = std::max(w.scale_factor(), 0.01f);
    const RingStep r = ring_step(ui::animation_clock("in-pulse", kRingPulseMs), s);
    const gui::Point c{std::round((b.origin.x + b.size.width / 2) * s) / s,
                       std::round((b.origin.y + b.size.height / 2) * s) / s};
    w.paint_quad({{{c.x - r.side / 2, c.y - r.side / 2}, {r.side, r.side}}, gui::Corners::all(r.side / 2),
                  std::nullopt, gui::Edges<float>::all(2), gui::rgb(0x08ec63).alpha(r.alpha), false});
    return std::max<gui::Duration>(r.next, kRingFrame);
  };
  auto ring = ui::motion_canvas(gui::div().size_full(), std::move(paint));
  return gui::div()
      .id("in-pulse")
      .absolute()
      .top(px(-kRingGrowth / 2))
      .left(px(-kRingGrowth / 2))
      .size(px(kRingAvatar + kRingGrowth))
      .child(std::move(ring));
}

}  // namespace

void answer_with_video(Store& s) {
  s.accept_call();
  if (!s.call || !s.voice_session) return;
  if (s.engine().snapshot().audio_error) return;
  if (!s.voice_session->video) s.toggle_camera();
}

std::optional<gui::AnyElement> incoming_call_card(Shell& shell, gui::Context<Shell>&) {
  // Untracked: the card is drawn by a view that follows what it shows (shell/regions.hpp).
  const Store& st = *shell.core().peek().store;
  if (!st.call || st.call->outgoing || st.call->answered) return std::nullopt;
  const store::CallRecord& call = *st.call;
  const bool en = st.english;
  const store::UserCard caller = st.user(call.peer);
  auto core = shell.core();
  gui::Div avatar_block = gui::div()
                              .relative()
                              .size(px(52))
                              .flex_none()
                              .child(ringing_pulse())
                              .child(ui::avatar(ui::card_avatar(caller, 52)));
  gui::Div card = gui::div()
                      .id("in-card")
                      .w(px(360))
                      .p(px(14))
                      .rounded(18)
                      .bg(gui::rgb(0x161618).alpha(0.72f))
                      .border_1()
                      .border_color(gui::white().alpha(0.14f))
                      .shadows({{gui::black().alpha(0.38f), {0, 24}, 64},
                                {gui::black().alpha(0.20f), {0, 2}, 6},
                                {gui::white().alpha(0.08f), {0, 1}, 0, 0, true}})
                      .flex()
                      .items_center()
                      .gap(px(12))
                      .child(std::move(avatar_block))
                      .child(gui::div()
                                 .flex_col()
                                 .flex_grow()
                                 .min_w(px(0))
                                 .gap(px(2))
                                 .child(gui::div().id("in-name").text_size(17).font_weight(700).text_color(gui::white().alpha(0.96f)).truncate().child(caller.name))
                                 .child(gui::div().id("in-sub").text_size(13).text_color(gui::white().alpha(0.78f)).child(
                                     call.video ? (en ? "wants to video call" : "quer falar por vídeo")
                                                : (en ? "is calling you" : "está te ligando"))));
  card.child(call_round_button("call-decline", "phone-off", gui::rgb(0xfc4f48), false,
                                   std::string(texts::MainTexts::for_language(en).decline_2))
                 .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_store(a, core, [](Store& s) { s.decline_call(); });
                 }));
  if (call.video) {
    card.child(call_round_button("call-accept-video", "video", gui::rgb(0x08ec63), true, en ? "Answer with video" : "Atender com vídeo")
                   .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     with_store(a, core, [](Store& s) { answer_with_video(s); });
                   }));
  }
  card.child(call_round_button("call-accept", "phone", gui::rgb(0x08ec63), true, std::string(texts::MainTexts::for_language(en).answer))
                 .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_store(a, core, [](Store& s) { s.accept_call(); });
                 }));
  return gui::AnyElement(
      gui::div().id("incoming").absolute().top(px(16)).right(px(18)).child(alert_entrance(std::move(card), "incoming-in")));
}

// --- toasts ---

std::optional<ToastAction> toast_action(const store::Notice& n, bool en) {
  const store::NoticeButton button = store::notice_button(n);
  switch (button) {
    case store::NoticeButton::none: return std::nullopt;
    // The action's own label is the overlay's.
    case store::NoticeButton::action: return ToastAction{std::string(texts::MainTexts::for_language(en).open), false};
    case store::NoticeButton::download: return ToastAction{std::string(store::notice_button_label(button, en)), false};
    default: return ToastAction{std::string(store::notice_button_label(button, en)), true};
  }
}

std::optional<gui::AnyElement> notice_toast(Shell& shell, gui::Context<Shell>&) {
  // Untracked, as the call card.
  const Store& st = *shell.core().peek().store;
  if (st.notices.queue().empty()) return std::nullopt;
  const store::Notice& n = st.notices.queue().front();
  const bool en = st.english;
  const uint64_t id = n.id;
  const std::string sid = std::to_string(id);
  auto core = shell.core();
  gui::Div texts = gui::div().flex_col().child(
      gui::div().id("toast-title-" + sid).text_size(14).font_weight(600).text_color(gui::white().alpha(0.96f)).child(n.title));
  if (!n.body.empty()) {
    texts.child(gui::div()
                    .id("toast-body-" + sid)
                    .mt(px(2))
                    .text_size(13)
                    .line_height(18)
                    .line_clamp(3)
                    .text_color(gui::white().alpha(0.78f))
                    .child(n.body));
  }
  gui::Div card = gui::div()
                      .id("toast-" + sid)
                      .relative()
                      .py(px(14))
                      .pr(px(40))
                      .pl(px(16))
                      .rounded(18)
                      .bg(gui::rgb(0x151413).alpha(0.72f))
                      .border_1()
                      .border_color(n.error ? gui::rgb(0xfc4f48).alpha(0.45f) : gui::white().alpha(0.14f))
                      .shadows({{gui::black().alpha(0.28f), {0, 8}, 24}, {gui::white().alpha(0.08f), {0, 1}, 0, 0, true}})
                      .on_hover([core, id](bool in, gui::Window&, gui::App& a) {
                        with_store(a, core, [&](Store& s) { s.notice_hover(id, in); });
                      })
                      .child(std::move(texts));
  if (auto act = toast_action(n, en)) {
    auto button = ui::button("toast-act-" + sid, act->lime ? ui::ButtonKind::Primary : ui::ButtonKind::Light, act->label)
                      .h(px(32))
                      .px(px(14))
                      .text_size(13)
                      .rounded(8)
                      .on_click([core, id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        std::optional<store::Notice> copy;
                        for (const auto& q : core.read(a).store->notices.queue()) {
                          if (q.id == id) copy = q;
                        }
                        if (!copy) return;
                        if (copy->update_ready) {
                          with_store(a, core, [id](Store& s) { s.dismiss_notice(id); });
                          atualizar::restart_action_deferred(a);
                          return;
                        }
                        // Only a secure page opens from a notice.
                        if (copy->link && account::secure_page_allowed(*copy->link)) {
                          a.open_url(*copy->link);
                        }
                        with_store(a, core, [&](Store& s) {
                          s.dismiss_notice(id);
                          if (copy->app_channel) s.join_app(*copy->app_channel);
                          if (copy->action && copy->action->kind == "chat") {
                            if (copy->action->target.starts_with("dm:")) {
                              s.open_chat(place::Dm{copy->action->target.substr(3)});
                            }
                          } else if (copy->action && copy->action->kind == "channel") {
                            const auto& t = copy->action->target;
                            const auto slash = t.find('/');
                            s.open_chat(place::Channel{slash == std::string::npos ? t : t.substr(0, slash), t});
                          }
                          if (copy->channel) s.join_voice(*copy->channel);
                        });
                      });
    card.child(gui::div().mt(px(10)).flex().child(std::move(button)));
  }
  card.child(ui::close_button(
      ui::icon_button("toast-x-" + sid, "x", gui::white().alpha(0.58f), 14).absolute().top(px(8)).right(px(8)).size(px(26)),
      en, [core, id](gui::Window&, gui::App& a) { with_store(a, core, [id](Store& s) { s.dismiss_notice(id); }); }));
  auto in = alert_entrance(std::move(card), "toast-in-" + sid);
  // At 56 px the toast lay over a ringing call card (16 px from the top, 82 px high) and its
  // close button over the card's decline button: while the card shows, the toast sits below it.
  const bool ringing = st.call && !st.call->outgoing && !st.call->answered;
  return gui::AnyElement(gui::div().absolute().top(px(ringing ? 110 : 56)).right(px(18)).w(px(340)).child(std::move(in)));
}

}  // namespace zuna
