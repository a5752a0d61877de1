/*
 * Draws the full-window page shown until the account is ready: a heading on the left, a panel or
 * action buttons, and a slowly settling portrait behind them. AccountEntryPage reads the store at
 * each render and turns a kind number plus the account's restriction into a heading, a body and a
 * step mark. For signing in it hands the panel to SignInCodeView, and for set-up to the function
 * found in entry_slots. Clicks don't touch the page directly: they change the store through
 * with_store, or the Shell through a weak handle, and the next render shows the result. The
 * portrait and the status dot move by paint steps alone, so a render is not needed for each frame.
 */
#include "zuna-app/src/conta/entry.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "gui/src/animation.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/portrait.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/copied.hpp"
#include "zuna-app/src/ui/redraw_after.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"

namespace zuna::conta {

namespace {

using shell::with_store;
constexpr gui::Hsla kErrorDot{0.0065f, 0.9677f, 0.6353f, 1};
constexpr auto kCopiedFor = std::chrono::seconds(2);
// The redraw comes 0.1 s after the mark's end, so it falls after it.
constexpr auto kCopiedRedraw = std::chrono::milliseconds(2100);

// The Portuguese text comes first and the English one second, although the flag asks for English:
// pick(true, a, b) gives b. Swapped arguments would still compile.
std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

// The button comes back without a click handler; callers chain `on_click` and, where needed, the
// width onto the returned element.
gui::Div big_button(std::string id, ui::ButtonKind kind, std::string label) {
  return ui::button(std::move(id), kind, std::move(label))
      .h(gui::px(48))
      .px(gui::px(22))
      .rounded(8)
      .text_size(15)
      .justify_center();
}

// Like big_button, it leaves the click handler to the caller. The icon gets its colour when it is
// made, separately from the text colour that the hover style changes.
gui::Div text_link(std::string id, std::string_view icon, std::string label) {
  return gui::div()
      .id(std::move(id))
      .flex_row()
      .items_center()
      .gap(gui::px(6))
      .cursor_pointer()
      .text_size(14)
      .text_color(ui::white_a(0.78f))
      .hover([](gui::StyleEdit& s) { s.text_color(ui::white_a(0.96f)); })
      .child(ui::icon(icon, ui::white_a(0.78f), 15))
      .child(std::move(label));
}

// The dot's fade is a paint-only motion: its steps repaint the dot and render nothing. One clock
// for every status line, so the dot keeps its beat from the sign-in code to the check after it.
gui::Div status_line(std::string id, std::string text) {
  auto fade = [](gui::Bounds b, gui::Window& w) -> std::optional<gui::Duration> {
    // The clock is looked up by a fixed name, not by the line's own id; that is what makes
    // different status lines share one beat.
    const float p = ui::animation_clock("acc-status", 1200);
    // A triangle wave, taking p as the phase from 0 to 1: p = 0 gives 0.35, p = 0.25 gives 0.675,
    // p = 0.5 gives 1, and p = 1 is back at 0.35. Both ends match, so the dot doesn't jump when
    // the clock wraps.
    ui::paint_faded_dot(w, b, ui::lime, 0.35f + 0.65f * (1.f - std::abs(2 * p - 1)));
    // The returned duration is the wait until the next paint step. This motion has no end, so it
    // never returns an empty value as the settled portrait does.
    return gui::Pulse{}.frame_interval;
  };
  auto dot = ui::motion_canvas(gui::div().size(gui::px(7)), std::move(fade));
  return gui::div()
      .id(std::move(id))
      .flex_row()
      .items_center()
      .gap(gui::px(10))
      .text_size(14)
      .text_color(ui::white_a(0.78f))
      .child(std::move(dot))
      .child(std::move(text));
}

// The start lives in element state under the id, as an animation's does, so the portrait goes
// on settling across renders of the page; the paint reads the clock at each step.
class SettlingPortrait final : public gui::Element {
 public:
  // The paint callback holds the shared Zoom and not `this`, because the element is moved into an
  // AnyElement after construction and a captured `this` would then dangle. Sharing also lets
  // request_layout write the start time where the callback reads it.
  SettlingPortrait(std::string id, gui::ImageSource portrait, PortraitPlace place)
      : id_(std::move(id)), zoom_(std::make_shared<Zoom>(Zoom{std::move(portrait), std::move(place)})) {
    auto paint = [zoom = zoom_](gui::Bounds layer, gui::Window& w) { return zoom->paint(layer, w); };
    canvas_ = ui::motion_canvas(gui::div().id(id_).absolute().inset(gui::px(0)), std::move(paint));
  }

  // Runs before paint in each frame that lays out the page, and fills in what Zoom::paint needs.
  // The canvas is laid out between enter_element and exit_element, so it sits under this element's
  // id; an early return added here must still leave the element, or the ids of what follows would
  // nest wrongly.
  gui::LayoutId request_layout(gui::Window& w) override {
    auto& start = w.element_state<std::optional<gui::Instant>>(w.enter_element(&id_));
    // Only the first layout under this id sets the start; later renders build a new
    // SettlingPortrait but find the old time here.
    if (!start) start = w.app().now();
    zoom_->start = *start;
    // Read again at each layout, so a changed motion setting takes effect with the next render.
    zoom_->reduced = w.app().reduced_motion();
    const gui::LayoutId lid = canvas_->request_layout(w);
    w.exit_element();
    return lid;
  }
  void prepaint(gui::Window& w, gui::Point origin) override { canvas_->prepaint(w, origin); }
  void paint(gui::Window& w) override { canvas_->paint(w); }

 private:
  // What the paint callback needs between layouts: the picture, the rule that places it, and the
  // two values request_layout refreshes. It lives apart from the element so that paint-only steps
  // can run without a new render.
  struct Zoom {
    gui::ImageSource portrait;
    PortraitPlace place;
    gui::Instant start{};
    bool reduced = false;

    // Paints the portrait for the present moment and returns how long to wait for the next step,
    // or nothing once it has settled, which ends the motion. A missing picture or an empty box
    // skips the drawing but not the timing, so a picture that arrives during the settling is
    // picked up by a later step.
    std::optional<gui::Duration> paint(gui::Bounds layer, gui::Window& w) const {
      constexpr double kSettle = 24;  // seconds
      const double elapsed = std::chrono::duration<double>(w.app().now() - start).count();
      auto box_at = [&](double s) {
        // Progress runs from 0 to 1 over kSettle and stays at 1 afterwards: 12 s gives 0.5, 30 s
        // gives 1. Reduced motion goes straight to 1, the final placement. The curve then eases
        // out, quick at first and slow near the end.
        const float t = reduced ? 1.f : float(std::min(s / kSettle, 1.0));
        return place(layer, gui::ease_cubic_bezier(0, 0, 0.58f, 1, t));
      };
      const bool settled = reduced || elapsed >= kSettle;
      const gui::Bounds dst = box_at(elapsed);
      std::shared_ptr<const QImage> image;
      if (const auto* path = std::get_if<std::string>(&portrait)) {
        image = w.asset_image(*path);
      } else if (const auto& d = std::get<std::shared_ptr<gui::ImageData>>(portrait)) {
        // This pointer shares ownership of the whole ImageData while pointing at the image inside
        // it, so the pixels stay alive as long as the paint call needs them, with no copy made.
        image = std::shared_ptr<const QImage>(d, &d->image);
      }
      if (image && !image->isNull() && !dst.empty()) {
        // Cover: the picture's middle at the box's aspect.
        const float iw = float(image->width()), ih = float(image->height());
        // The larger ratio is used so that the picture fills the box both ways. A 1600 by 900
        // picture in an 1120 by 1120 box gives max(0.7, 1.244), so the source cut is 900 by 900,
        // starting 350 from the left and 0 from the top. The checks above rule out a division by
        // zero.
        const float scale = std::max(dst.size.width / iw, dst.size.height / ih);
        const float sw = dst.size.width / scale, sh = dst.size.height / scale;
        // Its steps may show the renderer's copy for a size within a device pixel, drawn by a
        // cheaper paint: a fresh smooth scale at each new size was most of the gate's CPU. The
        // settled frame comes without it, at its exact pixels.
        w.paint_image(
            {dst, {}, std::move(image), QRectF((iw - sw) / 2, (ih - sh) / 2, sw, sh), 1, false, 0, !settled});
      }
      if (settled) return std::nullopt;
      return next_step(box_at, dst, elapsed, kSettle, w.scale_factor());
    }

    // Its edges move a few device pixels a second, slower as it settles: the next step comes
    // when one of them has moved a whole device pixel (a step sooner would show the renderer's
    // same copy again), and the settled frame once the time is up.
    template <class BoxAt>
    static gui::Duration next_step(const BoxAt& box_at, const gui::Bounds& now, double elapsed, double total,
                                   float scale) {
      // Tells whether, at time s, at least one edge is a full device pixel from where it was just
      // painted. The scale factor turns layout pixels into device pixels: at a scale of 2, half a
      // layout pixel is enough.
      auto moved = [&](double s) {
        const gui::Bounds b = box_at(s);
        const float most = std::max({std::abs(b.left() - now.left()), std::abs(b.top() - now.top()),
                                     std::abs(b.right() - now.right()), std::abs(b.bottom() - now.bottom())});
        return most * scale >= 1;
      };
      // Bisection over time, keeping `hi` at a moment when an edge has moved enough and `lo` at
      // one when none has. It relies on the placement moving its edges one way only; a placement
      // that went back and forth could make it miss the first such moment.
      double lo = elapsed, hi = total;
      // When even the final placement is less than a pixel away, the search is skipped and `hi`
      // stays at the total, so the next step is the settled frame.
      if (moved(hi)) {
        // Twenty halvings narrow a span of 24 s to about 23 microseconds, well below the
        // millisecond the wait is rounded to.
        for (int i = 0; i < 20; ++i) {
          const double mid = (lo + hi) / 2;
          (moved(mid) ? hi : lo) = mid;
        }
      }
      // Rounded up, since waking early would find the edge not yet moved. The floor of 1 ms keeps
      // a tiny remainder from asking for a step with no wait at all.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(hi - elapsed));
      return std::max(wait, std::chrono::milliseconds(1));
    }
  };

  std::string id_;
  std::shared_ptr<Zoom> zoom_;
  gui::AnyElement canvas_;
};

// Text links show a 1 px line under them while hovered; the line's room is always there, so
// the text does not move.
void underline_on_hover(gui::StyleEdit& s) { s.border_color(ui::white_a(0.96f)); }

}  // namespace

// The id is the key of the stored start time: keep it the same across renders to let the settling
// go on, or change it to start again. `place` gets the layer's bounds and the eased progress from
// 0 to 1, and returns the box to fill.
gui::AnyElement settling_portrait(std::string id, gui::ImageSource portrait, PortraitPlace place) {
  return gui::AnyElement(SettlingPortrait(std::move(id), std::move(portrait), std::move(place)));
}

// The tint is an absolute layer added before the content, so it lies over the glass and under the
// text. The content's wrapper is in normal flow and gives the card its height; the tint only
// follows that size.
gui::Div account_card(gui::AnyElement child) {
  return ui::glass_surface(gui::div().relative().w_full().rounded(18))
      .child(gui::div().absolute().top(gui::px(0)).left(gui::px(0)).size_full().rounded(18).bg(ui::white_a(0.04f)))
      .child(gui::div().relative().w_full().p(gui::px(28)).flex_col().child(std::move(child)));
}

// Takes the viewport width. The 900 limit must match `wide` in AccountEntryPage: from there on the
// title shares the row with the panel, so it starts smaller again. A width of 899 gives 53.9, cut
// to 52; 900 gives 40.5, raised to 44; 1280 gives 57.6.
float entry_title_size(float w) {
  return w >= 900 ? std::clamp(0.045f * w, 44.f, 64.f) : std::clamp(0.06f * w, 36.f, 52.f);
}

// For display only: "ABCD1234" becomes "ABCD-1234", and a code of another length is returned
// unchanged. The copy button uses the raw code, without the dash.
std::string format_user_code(std::string_view code) {
  if (code.size() != 8) return std::string(code);
  return std::string(code.substr(0, 4)) + "-" + std::string(code.substr(4));
}

// A variable in the environment overrides the built-in address, one for each language; a variable
// set to nothing counts as not set. It is read at each call, and the value is copied into the
// returned string.
std::string contact_address(bool en) {
  if (const char* v = std::getenv(en ? "TAVRO_ZUNA_CONTACT_EN" : "TAVRO_ZUNA_CONTACT_PT"); v && *v) return v;
  return en ? "support@tavrofanu.com.br" : "suporte@tavrofanu.com.br";
}

// Builds the mail link for the review button, escaping the subject in two passes. Only the space
// and "ã" are escaped, which covers the two fixed subjects; another accent or a sign such as "&"
// in a new subject needs its own case. The Portuguese one becomes
// "Revis%C3%A3o%20da%20suspens%C3%A3o".
std::string review_mail(bool en) {
  std::string subject = pick(en, "Revisão da suspensão", "Suspension review");
  std::string encoded;
  for (char c : subject) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded.push_back(c);
    }
  }
  std::string out;
  const std::string a_tilde = "\xC3\xA3";
  for (size_t i = 0; i < encoded.size();) {
    // "ã" takes two bytes in UTF-8, so it is matched as a pair here and skipped as a pair; the
    // first pass, which goes byte by byte, copies both through untouched.
    if (encoded.compare(i, a_tilde.size(), a_tilde) == 0) {
      out += "%C3%A3";
      i += a_tilde.size();
    } else {
      out.push_back(encoded[i++]);
    }
  }
  return "mailto:" + contact_address(en) + "?subject=" + out;
}

std::string web_app_address() { return endpoints::base_url(); }

// Picks the message and the button for the sign-in card. An error from the current attempt wins
// over the session's code: with "expired" and "conta_apagada" together, the card speaks of the
// expired code. Both sets of codes are matched by exact text.
SignInChoice sign_in_choice(const std::optional<std::string>& err, const std::optional<std::string>& session_code,
                            bool en) {
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const std::string again(t.get_new_code);
  const std::string tavro(t.sign_tavro);
  using K = ui::ButtonKind;
  if (err) {
    if (*err == "denied")
      return {std::string(t.connection_was_declined_browser), again, K::Light};
    if (*err == "expired") return {std::string(t.code_expired_ask_new), again, K::Light};
    if (*err == "too_many")
      return {std::string(t.too_many_tries_row), tavro, K::Primary};
    if (*err == "unavailable")
      return {std::string(t.couldnt_sign_tavro_right), tavro, K::Primary};
    // The fallback for an error code not named above, so a new code still gets a message and a way
    // to retry.
    return {std::string(t.couldnt_reach_tavro_right), std::string(t.try_again), K::Light};
  }
  // Comparing an empty optional with text is simply false, so no separate check is needed. Without
  // an error or a known code, the result has no message and just the plain sign-in button.
  if (session_code == "conta_apagada")
    return {std::string(t.account_was_deleted_tavro), tavro, K::Primary};
  if (session_code == "email_nao_verificado")
    return {std::string(t.confirm_email_tavro_before), tavro, K::Primary};
  return {std::nullopt, tavro, K::Primary};
}

bool code_copied(const std::optional<Instant>& at, Instant now) { return ui::copied_within(at, now, kCopiedFor); }

// Brings the sign-in card back to its button: without `user_code` SignInCodeView leaves the code
// view, and with `signing_in` false the button can be pressed. The attempt number moves on, so
// work that remembers the old number no longer matches it. The account notice is left alone, so
// its message may show again.
void cancel_sign_in(account::AccountState& s) {
  s.device_login.reset();
  ++s.sign_in_attempt;
  s.user_code.reset();
  s.verification_uri.reset();
  s.sign_in_error.reset();
  s.signing_in = false;
}

// One table for the whole process, made on first use, so filling a slot doesn't depend on the
// order in which static objects are set up. AccountEntryPage reads it at each render; with the
// set-up slot empty, that page shows its heading without a panel.
EntrySlots& entry_slots() {
  static EntrySlots s;
  return s;
}

// Has two faces, chosen by whether the store holds a user code: the code with its waiting line, or
// the sign-in button with a message if there is one. The references into the store serve this
// render only; the click handlers outlive it, so they capture the core handle and copies of the
// values they need.
gui::AnyElement SignInCodeView(Shell& shell, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  const account::AccountState& a = st.account;
  auto col = gui::div().id("si-card").flex_col().w_full();

  if (a.user_code) {
    const bool copied = code_copied(shell.account_forms.code_copied_at, cx.app().now());
    auto hint = gui::div().mb(gui::px(6)).flex_row().items_center().gap(gui::px(6)).text_size(12.5f).font_weight(500);
    if (copied) {
      hint.id("si-copied").text_color(ui::lime).child(ui::icon("check", ui::lime, 14)).child(t.copied);
    } else {
      hint.text_color(ui::white_a(0.58f))
          .group_hover("si-code", [](gui::StyleEdit& s) { s.text_color(ui::white_a(0.96f)); })
          .child(ui::icon("copy", ui::white_a(0.58f), 14));
    }
    auto code = gui::div()
                    .id("si-code")
                    .mt(gui::px(18))
                    .mb(gui::px(20))
                    .flex_row()
                    .items_end()
                    .gap(gui::px(12))
                    .cursor_pointer()
                    .child(gui::div()
                               .id("si-code-text")
                               .text_size(48)
                               .line_height(48)
                               .font_weight(700)
                               .letter_spacing(0.06f)
                               .text_color(ui::white_a(0.96f))
                               .child(format_user_code(*a.user_code)))
                    .child(std::move(hint))
                    .on_click([weak = cx.weak_entity(), core, raw = *a.user_code](const gui::ClickEvent&, gui::Window& w,
                                                                                  gui::App& app) {
                      w.stop_propagation();
                      // The clipboard gets the code as the store holds it, not the dashed text on
                      // screen.
                      app.write_clipboard(raw);
                      // The weak handle doesn't keep the Shell alive from inside its own element
                      // tree. The time of the copy is kept there and not in the handler, since the
                      // next render has to read it to show the mark.
                      weak.update(app, [&](Shell& s, gui::Context<Shell>& c) {
                        s.account_forms.code_copied_at = app.now();
                        c.notify();
                      });
                      with_store(app, core, [](Store& s) { ui::ask_sfx(s, 3); });
                      // The notify above makes the mark appear; this later redraw makes it go
                      // away, because time passing does not render the page by itself.
                      ui::redraw_after(weak, app, kCopiedRedraw);
                    });
    col.child(gui::div()
                  .text_size(15)
                  .line_height(22)
                  .text_color(ui::white_a(0.78f))
                  .child(t.type_code_page_opened))
        .child(ui::tooltip(std::move(code), copied ? std::string(t.copied) : std::string(mt.copy)))
        .child(status_line("si-wait", std::string(t.waiting_confirm)))
        .child(gui::div()
                   .mt(gui::px(24))
                   .flex_row()
                   .gap(gui::px(18))
                   .child(text_link("si-reopen", "external-link", std::string(t.open_browser_again))
                              .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                w.stop_propagation();
                                with_store(app, core, [](Store& s) {
                                  // The address can be gone by the time of the click, for example
                                  // after a cancel. It is copied out before the call, so the call
                                  // doesn't depend on a reference into the account state.
                                  if (!s.account.verification_uri) return;
                                  const std::string url = *s.account.verification_uri;
                                  store::with_account(s, [&](auto&, auto& h) { h.open_external_url(url); });
                                });
                              }))
                   .child(text_link("si-cancel", "arrow-left", std::string(mt.cancel))
                              .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                w.stop_propagation();
                                with_store(app, core, [](Store& s) { cancel_sign_in(s.account); });
                              })));
    return account_card(std::move(col));
  }

  // The code of the last account notice, if there is one, such as that of a deleted account;
  // sign_in_choice uses it only when there is no sign-in error.
  const std::optional<std::string> code =
      a.account_notice ? std::optional<std::string>(a.account_notice->code) : std::nullopt;
  const SignInChoice choice = sign_in_choice(a.sign_in_error, code, en);
  if (choice.message) {
    col.child(gui::div()
                  .id("si-msg")
                  .mb(gui::px(18))
                  .flex_row()
                  .items_start()
                  .gap(gui::px(10))
                  .child(gui::div().flex_none().mt(gui::px(6)).size(gui::px(7)).rounded_full().bg(kErrorDot))
                  .child(gui::div().text_size(14).line_height(21).text_color(ui::white_a(0.96f)).child(*choice.message)));
  }
  if (st.imported_name) {
    col.child(gui::div()
                  .id("si-earlier")
                  .mb(gui::px(14))
                  .text_size(13)
                  .text_color(ui::white_a(0.78f))
                  .child(pick(en, "Achamos sua conta do outro app do Tavro Fanu neste computador.",
                              "We found your account from the other Tavro Fanu app on this computer.") +
                         " (" + *st.imported_name + ")"));
  }
  auto cta = big_button("si-cta", choice.kind, choice.label)
                 .w_full()
                 .on_click([core](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                   w.stop_propagation();
                   with_store(app, core, [](Store& s) {
                     store::with_account(s, [](auto& st2, auto& h) { account::start_sign_in(st2, h); });
                   });
                 });
  // Between the click and the arrival of the code the card still shows this button; disabling it
  // while `signing_in` is set keeps a second click from starting another attempt.
  col.child(ui::disabled_if(std::move(cta), a.signing_in).w_full());
  col.child(gui::div()
                .mt(gui::px(22))
                .w_full()
                .flex_row()
                .justify_center()
                .gap(gui::px(6))
                .text_size(13.5f)
                .text_color(ui::white_a(0.58f))
                .child(t.no_account_yet)
                .child(gui::div()
                           .id("si-create")
                           .text_color(ui::white_a(0.96f))
                           .cursor_pointer()
                           .border_b(1)
                           .border_color(ui::white_a(0))
                           .hover(underline_on_hover)
                           .child(t.create_account)
                           .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                             w.stop_propagation();
                             app.open_url(web_app_address());
                           })));
  return account_card(std::move(col));
}

// The kinds are 0 for checking, 1 for signing in, 2 for denied and 3 for set-up. Kinds 0, 1 and 3
// put their controls in a separate panel, while the denied page and the under-13 form of kind 1
// add theirs below the heading and leave the panel empty. The prefix and page names in Head go
// into the element ids, so state kept under an id isn't carried from one kind to another.
gui::AnyElement AccountEntryPage(Shell& shell, uint8_t kind, gui::Window& w, gui::Context<Shell>& cx) {
  const gui::Entity<Core>& core = shell.core();
  const Store& st = *core.read(cx.app()).store;
  const bool en = st.english;
  const texts::AccountTexts& t = texts::AccountTexts::for_language(en);
  const texts::MainTexts& mt = texts::MainTexts::for_language(en);
  const float width = w.viewport_size().width;
  const bool wide = width >= 900;
  const auto& r = st.account.restriction;
  const std::string code = r ? r->code : std::string();
  // The age restriction replaces the sign-in page instead of having a kind of its own; several
  // choices below therefore test `under13` as well as the kind.
  const bool under13 = kind == 1 && code == "menor_de_13";
  // A denied account with no restriction record is treated as banned; a record with a code other
  // than "banned" makes it a suspension.
  const bool banned = kind == 2 && (!r || code == "banned");

  struct Head {
    std::string prefix, page, kicker, title;
    std::optional<std::string> subtitle;
  };
  Head h;
  switch (kind) {
    case 0: h = {"chk", "checking", std::string(t.tavro_fanu), std::string(t.pull_up_chair), std::nullopt}; break;
    case 1:
      h = under13 ? Head{"u13", "u13", std::string(t.tavro_fanu), std::string(t.come_back_when_turn),
                         std::string(t.tavro_fanu_people_13)}
                  : Head{"si", "signin", std::string(t.tavro_fanu), std::string(t.pull_up_chair),
                         pick(en, "Entre com a sua conta Tavro; seus projetos vêm junto.",
                              "Sign in with your Tavro account; your projects come along.")};
      break;
    case 2:
      h = {"dn", "denied", std::string(t.tavro_fanu), banned ? std::string(t.account_banned) : std::string(t.account_suspended),
           std::nullopt};
      break;
    default:
      h = {"su", "setup", std::string(t.tavro_account), std::string(t.how_show_up),
           std::nullopt};
      break;
  }
  const float title_size = entry_title_size(width);

  // The numbers given to stagger_in set the order of entrance: kicker 0, title 1, subtitle 2. The
  // panel further down also takes 2, and the buttons of the pages without a panel take 3.
  auto heading = gui::div().id(h.prefix + "-head").flex_col().gap(gui::px(12));
  heading.child(ui::stagger_in(h.prefix + "-kicker", 0, ui::section_label(h.kicker).id(h.prefix + "-kicker-text")));
  heading.child(ui::stagger_in(h.prefix + "-title", 1,
                               ui::display_title(h.title, title_size).id(h.prefix + "-title-text")));
  if (h.subtitle) {
    heading.child(ui::stagger_in(h.prefix + "-sub", 2,
                                 gui::div().text_size(17).line_height(25.5f).text_color(ui::white_a(0.78f)).child(*h.subtitle)));
  }
  // A basis of 0 and a minimum width of 0 let this column shrink below its text's natural width,
  // so long text wraps instead of pushing the panel out.
  auto copy = gui::div().flex_1().flex_basis(gui::px(0)).min_w(gui::px(0)).max_w(gui::px(620)).flex_col().child(std::move(heading));

  std::optional<gui::AnyElement> panel;
  const auto weak = cx.weak_entity();
  if (kind == 0) {
    const bool offline = st.account.account_notice && st.account.account_notice->code == "offline";
    panel = gui::AnyElement(account_card(gui::div().flex_col().child(status_line(
        "chk-status", offline ? std::string(t.cant_reach_tavro_trying)
                                        : std::string(t.checking_account)))));
  } else if (kind == 1 && !under13) {
    panel = SignInCodeView(shell, cx);
  } else if (kind == 3) {
    if (const auto& f = entry_slots().setup) panel = f(shell, w, cx);
  } else if (under13) {
    copy.child(ui::stagger_in("u13-b", 3, gui::div().mt(gui::px(40)).flex_row().child(
                                              big_button("u13-close", ui::ButtonKind::Light, std::string(mt.close))
                                                  .on_click([](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.quit(); }))));
  } else if (kind == 2) {
    const texts::Lang lang = texts::lang_of(en);
    std::optional<std::string> date;
    if (r && r->until) {
      std::string d = texts::local_datetime_from_ms(*r->until, lang);
      // The formatter may return an empty text; the date then counts as absent, and the sentence
      // is asked for without one and not with a gap.
      if (!d.empty()) date = std::move(d);
    }
    std::string sentence;
    // A ban has a fixed sentence and ignores date and reason. A suspension uses the wording with
    // the reason when the record has one, and otherwise the wording that takes only the optional
    // date.
    if (banned) {
      sentence = std::string(t.account_was_banned_from);
    } else if (r && r->motivo) {
      sentence = texts::suspended_notice(date ? std::optional<std::string_view>(*date) : std::nullopt, *r->motivo, lang);
    } else {
      sentence = texts::suspended_until(date ? std::optional<std::string_view>(*date) : std::nullopt, lang);
    }
    auto body = gui::div().flex_col().mt(gui::px(16)).max_w(gui::px(520)).child(
        gui::div().id("dn-text").text_size(17).line_height(25.5f).text_color(ui::white_a(0.78f)).child(sentence));
    // A banned account gets the plain contact address as a link, while a suspended one gets the
    // review button below, whose mail has its subject filled in. Signing out is offered to both.
    if (banned) {
      const std::string mail = "mailto:" + contact_address(en);
      body.child(gui::div()
                     .id("dn-mail")
                     .mt(gui::px(4))
                     .self_start()
                     .text_color(ui::white_a(0.96f))
                     .cursor_pointer()
                     .border_b(1)
                     .border_color(ui::white_a(0))
                     .hover(underline_on_hover)
                     .child(contact_address(en))
                     .on_click([mail](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.open_url(mail); }));
    }
    copy.child(ui::stagger_in("dn-b", 2, std::move(body)));
    auto actions = gui::div().mt(gui::px(40)).flex_row().items_center().gap(gui::px(20));
    if (!banned) {
      actions.child(big_button("dn-review", ui::ButtonKind::Light, std::string(t.ask_review))
                        .on_click([mail = review_mail(en)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                          app.open_url(mail);
                        }));
    }
    actions.child(text_link("dn-out", "log-out", std::string(t.sign_out))
                      .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        with_store(app, core, [](Store& s) {
                          store::with_account(s, [](auto& st2, auto& h2) { account::sign_out(st2, h2); });
                        });
                      }));
    copy.child(ui::stagger_in("dn-a", 3, std::move(actions)));
  }

  auto content = gui::div()
                     .id("acc-copy-" + h.page)
                     .absolute()
                     .top(gui::px(56))
                     .bottom(gui::px(56))
                     .left(gui::relative(0.07f))
                     .right(gui::relative(0.07f))
                     .overflow_y_scroll()
                     .flex();
  // Side by side, the panel takes 420 and the gap 56. At a width of 900 the 7 % margins leave 774,
  // so the text column gets 298; at 1280 it would get about 625 and stops at its limit of 620.
  if (wide) {
    content.flex_row().items_center().justify_between().gap(gui::px(56));
  } else {
    content.flex_col().justify_center().gap(gui::px(32));
  }
  content.child(std::move(copy));
  // The panel's width is fixed but capped at that of its container, so a window too narrow for 440
  // shrinks it instead of cutting it off.
  if (panel) {
    content.child(ui::stagger_in(h.page + "-p-in", 2,
                                 gui::div()
                                     .id(h.page + "-p")
                                     .flex_none()
                                     .w(gui::px(wide ? 420 : 440))
                                     .max_w(gui::relative(1))
                                     .flex_col()
                                     .child(std::move(*panel))));
  }

  // The portrait settles from 112 % to 102 % of the page, centred.
  auto portrait_layer = settling_portrait("acc-kb", shell::OnboardingPortrait(shell, cx), [](gui::Bounds b, float e) {
    // On a page 1000 wide, e = 0 gives a box 1120 wide starting at -60, and e = 1 gives 1020
    // starting at -10. The scale stays above 1, so the picture covers the page throughout and no
    // edge shows.
    const float sc = 1.12f - 0.10f * e;
    const float inset = (1 - sc) / 2;
    return gui::Bounds{{b.origin.x + inset * b.size.width, b.origin.y + inset * b.size.height},
                       {sc * b.size.width, sc * b.size.height}};
  });
  // The order of the children is the order of the layers: portrait, two dark gradients that keep
  // the text readable, drag strip, then the content. The hidden overflow cuts off the part of the
  // portrait that reaches past the page. The strip is 44 high and the content starts at 56, so
  // dragging the window doesn't compete with the content's clicks.
  auto page = gui::div()
                  .id("acc-onboard")
                  .size_full()
                  .relative()
                  .overflow_hidden()
                  .bg(gui::Hsla{0.1667f, 0.04f, 0.049f, 1})
                  .child(std::move(portrait_layer))
                  .child(gui::div().absolute().inset(gui::px(0)).bg(gui::LinearGradient{
                      180, {{gui::black().alpha(0.10f), 0}, {gui::black().alpha(0.55f), 1}}}))
                  .child(gui::div().absolute().inset(gui::px(0)).bg(gui::LinearGradient{
                      90, {{gui::black().alpha(0.55f), 0}, {gui::black().alpha(0.f), 0.6f}}}))
                  .child(gui::div()
                             .id("acc-drag")
                             .absolute()
                             .top(gui::px(0))
                             .left(gui::px(0))
                             .right(gui::px(0))
                             .h(gui::px(44))
                             .on_mouse_down(gui::MouseButton::Left,
                                            [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) {
                                              win.start_system_move();
                                            }));
  // Checking and signing in count as the first step and set-up as the second. The denied and
  // under-13 pages lead to no next step, so they show no bars.
  if (kind != 2 && !under13) {
    page.child(gui::div().absolute().top(gui::px(18)).left(gui::px(0)).right(gui::px(0)).flex_row().justify_center().child(
        ui::step_bars("acc-steps", kind == 3 ? 2 : 1)));
  }
  page.child(std::move(content));
  page.child(gui::div()
                 .absolute()
                 .top(gui::px(22))
                 .right(gui::px(32))
                 .flex_row()
                 .items_center()
                 .gap(gui::px(10))
                 .text_size(13)
                 .font_weight(700)
                 .text_color(ui::white_a(0.96f))
                 .child(gui::svg().path("icons/tavro-mark.svg").w(gui::px(18)).h(gui::px(19)).flex_none().text_color(
                     ui::white_a(0.96f)))
                 .child(gui::div().letter_spacing(0.16f).child(std::string("TAVRO"))));
  // The blur is the first child, so it lies behind the chips added in the loop below.
  auto chips = gui::div()
                   .id("acc-lang")
                   .absolute()
                   .right(gui::px(28))
                   .bottom(gui::px(24))
                   .flex_row()
                   .p(gui::px(4))
                   .gap(gui::px(4))
                   .rounded_full()
                   .bg(gui::black().alpha(0.35f))
                   .border_1()
                   .border_color(ui::white_a(0.14f))
                   .child(ui::backdrop_blur(gui::Corners::all(16), 10));
  // The chips get a weak handle to the core, so they don't keep it alive. The page's texts are
  // picked from the store's language at each render, so a new choice shows with the next one.
  for (auto& c : conta::language_chips(ui::kLanguageOptions, en, core.downgrade())) chips.child(std::move(c));
  page.child(std::move(chips));
  (void)weak;
  return page;
}

}  // namespace zuna::conta
