/*
 * Draws the welcome screen, with a name and avatar step and a microphone step, and carries out the
 * actions of its buttons. On each render, screen reads the typed name, picks the step from
 * shell.onboarding_step and layers it over the portrait. The flow's state lives on the Shell,
 * mostly in root.onboarding, while the heard flag is shared with the meter card. A normal finish
 * sets liftoff, which plays the exit while finish_launch waits to set up the account. A voice step
 * opened by jump_to_voice_step has voice_step_pending set and finishes through onboarding_back
 * without setting up an account.
 */
#include "zuna-app/src/onboarding.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/portrait.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/calls.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::onboarding {

using shell::with_store;

namespace {

using gui::px;
using gui::StyleEdit;

constexpr gui::Hsla kGreen{0.39985f, 0.93443f, 0.47843f, 1};
constexpr gui::Hsla kRed{0.00648f, 0.96774f, 0.63529f, 1};

// Strips only spaces, tabs and line ends, and gives an empty string for blank text. That lets
// callers treat a name of spaces as no name.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

void mic_test(Store& s, bool on) {
  // The store's flag mirrors what the engine was last told here, so repeated calls with the same
  // value do not reach the engine.
  if (s.mic_test == on) return;
  s.mic_test = on;
  s.engine().set_mic_test(on);
}

void sync_level_watch(Shell& shell, Cx& cx) { shell.sync_media_watch(cx); }

gui::Div brand_label(std::string text) {
  return gui::div().text_size(11).font_weight(500).text_color(ui::white_a(0.72f)).letter_spacing(0.16f).child(std::move(text));
}

// The name comes in already trimmed from screen and only decides whether the continue button is
// enabled. The field's text stays in the input entity and the chosen avatar in
// shell.avatar_choice, where onboarding_finish reads them.
gui::AnyElement name_step(Shell& shell, const Store& s, gui::Window& w, Cx& cx, const std::string& name) {
  const bool en = s.english;
  const texts::MainTexts& t = texts::MainTexts::for_language(en);
  auto weak = cx.weak_entity();
  auto& ob = shell.root.onboarding;
  // Created on first use and then kept on the shell, so the typed text survives renders and a
  // visit to the voice step. Until then trimmed_name returns an empty string.
  if (!shell.onboarding_name_input) shell.onboarding_name_input = cx.app().new_entity<gui::TextInput>();
  const auto& input = shell.onboarding_name_input;
  const bool focused = input.read(cx.app()).focus_handle().is_focused(w);
  auto field = gui::div()
                   .id("ob-name")
                   .h(px(50))
                   .w_full()
                   .px(px(16))
                   .rounded(6)
                   .text_size(16)
                   .flex_row()
                   .items_center()
                   .bg(gui::Hsla{0.6667f, 0.0476f, 0.0824f, focused ? 0.7f : 0.5f})
                   .border_1()
                   .border_color(ui::white_a(focused ? 0.5f : 0.18f))
                   .child(gui::view(input));
  // Focuses the field 500 ms after the step appears, once per appearance.
  if (!ob.name_focus_scheduled) {
    ob.name_focus_scheduled = true;
    focus_name_later(w, input.read(cx.app()).focus_handle());
  }
  auto picks = gui::div().flex_row().gap(px(10)).mt(px(14));
  for (auto preset : shell::kOnboardingCharacters) {
    const bool chosen = shell.avatar_choice == preset;
    auto b = gui::div()
                 .id("ob-pick-" + std::string(preset))
                 .size(px(44))
                 .rounded_full()
                 .overflow_hidden()
                 .cursor_pointer()
                 .child(ui::art_source(preset, ui::ArtKind::Crop).size(px(44)).cover())
                 .on_click([weak, p = std::string(preset)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                   weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                     sh.avatar_choice = p;
                     with_store(sh, app, [](Store& st) { st.play_sfx(3); });
                     c.notify();
                   });
                 });
    if (chosen)
      b.shadows({gui::BoxShadow{gui::black(), {0, 0}, 0, 2, false}, gui::BoxShadow{gui::white(), {0, 0}, 0, 4, false}});
    picks.child(std::move(b));
  }
  // A blank name disables the button. The click handler goes through onboarding_continue, which
  // leaves the submission to the shell.
  auto next = ui::disabled_if(ui::button("ob-next", ui::ButtonKind::Glass, std::string(t.continue_2)), name.empty())
                  .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    weak.update(app, [](Shell& sh, gui::Context<Shell>& c) {
                      onboarding_continue(sh, c);
                      c.notify();
                    });
                  });
  auto last = gui::div().flex_col().gap(px(14)).mt(px(26)).child(gui::div().flex_row().child(std::move(next)));
  // Offered only when the store holds an imported name. This button loads the existing identity
  // and ignores whatever was typed in the field.
  if (s.imported_name) {
    last.child(gui::div()
                   .text_size(12.5f)
                   .text_color(ui::white_a(0.7f))
                   .child(std::string(en ? "We found your account from the other Tavro Fanu app on this computer."
                                         : "Achamos sua conta do outro app do Tavro Fanu neste computador.")));
    last.child(gui::div().flex_row().child(
        ui::button_owned("ob-electron", ui::ButtonKind::Outline, (en ? "Continue as " : "Continuar como ") + *s.imported_name)
            .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
              weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                with_store(sh, app, [](Store& st) { st.load_identity(); });
                c.notify();
              });
            })));
  }
  return gui::div()
      .id("ob-step-1")
      .flex_col()
      .child(ui::stagger_in("ob1-0", 0,
                            gui::div().flex_col().gap(px(10)).child(brand_label(std::string(t.tavro_fanu_3))).child(ui::display_title(
                                std::string(t.pull_up_chair_3), 54))))
      .child(ui::stagger_in(
          "ob1-1", 1,
          gui::div().mt(px(30)).text_size(16).line_height(25).text_color(ui::white_a(0.84f)).child(t.tavro_community_computer_voice)))
      .child(ui::stagger_in("ob1-2", 2,
                            gui::div()
                                .flex_col()
                                .mt(px(30))
                                .gap(px(10))
                                .child(gui::div().text_size(12).text_color(ui::white_a(0.7f)).child(t.what_should_people_call))
                                .child(std::move(field))
                                .child(std::move(picks))))
      .child(ui::stagger_in("ob1-3", 3, std::move(last)));
}

// The mic test's card: a view of its own that follows what it shows of Core (the meter's lit
// bars, whether I talk, a blocked microphone, whether I was heard, the language), so a step of
// the levels renders the card alone and not the root around it.
int lit_bars(const Core& k) {
  // A blocked microphone shows an empty meter, whatever level was last stored.
  if (k.media.audio_error) return 0;
  const float level = std::clamp(k.media.mic_level, 0.f, 1.f);
  // Rounding up lights a bar for even the faintest sound: a level of 0.01 gives ceil(0.24) = 1
  // bar, 0.5 gives 12 and 1 gives 24.
  return std::min(24, int(std::ceil(level * 24)));
}

// Must cover everything MeterView::render reads from Core and the heard flag. A value shown there
// but not added here would leave the card stale when it changes. The bar count is added instead of
// the raw level, so 0.46 and 0.49, both 12 bars, give the same digest.
uint64_t meter_digest(const Core& k) {
  ui::Digest d;
  d.add(lit_bars(k)).add(k.media.speaking).add(k.media.audio_error.has_value());
  d.add(shell::heard_flag()).add(k.store->english);
  return d.h;
}

struct MeterView {
  // Held weakly because the view sits in app state; a strong handle there would keep the Core
  // alive for as long as the slot exists.
  gui::WeakEntity<Core> core;
  gui::Subscription follow;
  // Counts render calls for meter_renders; the drawing does not depend on it.
  uint64_t renders = 0;
  gui::AnyElement render(gui::Window&, gui::Context<MeterView>&) {
    ++renders;
    auto strong = core.upgrade();
    // With its Core gone the card has nothing to read and draws an empty element.
    if (!strong) return gui::div();
    const Core& k = strong->peek();
    const bool en = k.store->english;
    const texts::MainTexts& t = texts::MainTexts::for_language(en);
    const bool error = k.media.audio_error.has_value();
    const bool speaking = k.media.speaking;
    const bool heard = shell::heard_flag();
    const int lit_count = lit_bars(k);
    auto meter = gui::div().w(px(120)).h(px(18)).flex_row().items_center().gap(px(2));
    for (int i = 0; i < 24; ++i) {
      const bool lit = i < lit_count;
      auto bar = gui::div().flex_1().rounded(3);
      // Height and color tell two things apart: the level decides how many bars light up, and
      // detected speech decides whether those are tall and green or short and pale. Noise without
      // speech therefore never turns the meter green.
      if (lit && speaking)
        bar.h(px(18)).bg(kGreen).shadow(gui::BoxShadow{kGreen.alpha(0.5f), {0, 0}, 8, 0, false});
      else if (lit)
        bar.h(px(10)).bg(ui::white_a(0.45f));
      else
        bar.h(px(6)).bg(ui::white_a(0.14f));
      meter.child(std::move(bar));
    }
    // With an error the label stays empty, because voice_step explains the blocked microphone in
    // its hint above the card.
    std::string label = error ? std::string() : heard ? std::string(t.we_hear) : std::string(t.say_something);
    return gui::div()
        .id("ob-meter")
        .h(px(56))
        .mt(px(20))
        .rounded(8)
        .px(px(16))
        .gap(px(12))
        .flex_row()
        .items_center()
        .bg(ui::black_a(0.45f))
        .border_1()
        .border_color(error ? kRed.alpha(0.4f) : ui::white_a(0.16f))
        .child(ui::icon(error ? "mic-off" : "mic", error ? kRed : ui::text_primary, 18))
        .child(std::move(meter))
        .child(gui::div().id("ob-heard").text_size(13).text_color(ui::white_a(0.8f)).child(std::move(label)));
  }
};

// The app's meter view, made again for another Core (each program's own).
struct MeterSlot {
  std::optional<gui::Entity<MeterView>> view;
  gui::EntityId core = 0;
};

gui::Entity<MeterView> meter_view(const gui::Entity<Core>& core, gui::App& app) {
  MeterSlot& slot = ui::app_state<MeterSlot>();
  // The same Core gets the same view back on each render, which keeps its subscription and render
  // count. A different Core id falls through and replaces the view, since the old one follows the
  // old Core.
  if (slot.view && slot.core == core.id()) return *slot.view;
  auto view = app.new_entity<MeterView>();
  view.update(app, [&](MeterView& m, gui::Context<MeterView>& cx) {
    m.core = core.downgrade();
    // The heard latch follows the levels here: the root no longer renders for a step of them.
    m.follow = ui::follow_store(cx, core, [](MeterView&, const Core& k) {
      // Runs before the digest is taken, so a level that sets the heard flag changes the digest in
      // the same pass and the label switches at once.
      observe_level(k.media.mic_level, k.media.speaking);
      return meter_digest(k);
    });
  });
  slot.view = view;
  slot.core = core.id();
  return view;
}

gui::AnyElement voice_step(Shell& shell, const Core& k, Cx& cx, const std::string& name) {
  const Store& s = *k.store;
  const bool en = s.english;
  const texts::MainTexts& t = texts::MainTexts::for_language(en);
  const auto lang = en ? texts::Lang::en : texts::Lang::pt;
  auto weak = cx.weak_entity();
  const bool error = k.media.audio_error.has_value();
  // Only the card is a separate view; the hint and buttons below belong to the root and change
  // when the root renders.
  auto card = gui::AnyElement(gui::view(meter_view(shell.core(), cx.app())));

  // The same button serves both ways into this step; onboarding_finish checks voice_step_pending
  // to tell them apart. It stays enabled when the microphone is blocked, so an error does not hold
  // the user here.
  auto go = ui::button("ob-go", ui::ButtonKind::Primary, std::string(t.join_tavro_fanu))
                .h(px(48))
                .px(px(22))
                .rounded(8)
                .text_size(15)
                .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                  weak.update(app, [](Shell& sh, gui::Context<Shell>& c) {
                    onboarding_finish(sh, c);
                    c.notify();
                  });
                });
  auto last = gui::div().flex_row().items_center().gap(px(22)).mt(px(26)).child(std::move(go));
  // The back link is left out when the step was opened by jump_to_voice_step, as no name step came
  // before it.
  if (!shell.root.onboarding.voice_step_pending) {
    last.child(gui::div()
                   .id("ob-back")
                   .flex_row()
                   .items_center()
                   .gap(px(6))
                   .text_size(13)
                   .text_color(ui::white_a(0.7f))
                   .cursor_pointer()
                   .child(ui::icon("arrow-left", ui::white_a(0.7f), 14))
                   .child(t.back)
                   .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     weak.update(app, [](Shell& sh, gui::Context<Shell>& c) {
                       onboarding_back(sh, c, false);
                       c.notify();
                     });
                   }));
  }
  // An error replaces the hint that addresses the user by name; the text's color turns red by the
  // same test.
  std::string hint = error ? std::string(t.microphone_blocked_can_join)
                           : texts::mic_test_hint(name, lang);
  return gui::div()
      .id("ob-step-2")
      .flex_col()
      .child(ui::stagger_in("ob2-0", 0,
                            gui::div().flex_col().gap(px(10)).child(brand_label(std::string(t.voice_3))).child(
                                ui::display_title(std::string(t.check_mic), 54))))
      .child(ui::stagger_in("ob2-1", 1,
                            gui::div()
                                .id("ob-hint")
                                .mt(px(30))
                                .text_size(16)
                                .line_height(25)
                                .text_color(error ? kRed : ui::white_a(0.84f))
                                .child(std::move(hint))))
      .child(ui::stagger_in("ob2-2", 2, std::move(card)))
      .child(ui::stagger_in("ob2-3", 3, std::move(last)));
}

// The two bars of the name and voice steps: the current one grows from 22 to 34 px and from
// 25 % to full opacity over 300 ms, the other shrinks back.
gui::AnyElement two_step_bars(uint8_t step) {
  // The step is part of the id, so each step has an animation of its own and a change of step
  // plays the growth from its start.
  const std::string id = "ob-steps-" + std::to_string(step);
  return gui::with_animation(gui::div().id(id).flex_row().gap(px(6)), id,
                             gui::Animation{std::chrono::milliseconds(300), false, gui::cubic_bezier(0.16f, 1, 0.3f, 1)},
                             [step, id](gui::Div d, float t) {
                               for (uint8_t i = 1; i <= 2; ++i) {
                                 const bool current = i == step;
                                 // The two widths add up to 56 px at any t, for example 28 + 28 at
                                 // t = 0.5, so the row keeps its length while one bar grows and
                                 // the other shrinks.
                                 const float w = current ? 22 + 12 * t : 34 - 12 * t;
                                 const float a = current ? 0.25f + 0.75f * t : 1 - 0.75f * t;
                                 d.child(gui::div().id(id + "-bar-" + std::to_string(i)).w(px(w)).h(px(3)).rounded(9).bg(
                                     ui::white_a(a)));
                               }
                               return d;
                             });
}

}  // namespace

bool shows(const Shell& shell, const Store& s) {
  // Having no identity is the plain case. The other two keep the screen up although s.me may
  // already be set: the exit is still playing, or the voice step was opened for an existing
  // identity.
  return !s.me || shell.root.onboarding.liftoff || shell.root.onboarding.voice_step_pending;
}

std::string trimmed_name(const Shell& shell, const gui::App& app) {
  const auto& in = shell.onboarding_name_input;
  return in ? trim(in.read(app).text()) : std::string();
}

// Gives 0 before the card is first made, and starts again from 0 when meter_view replaces the view
// for another Core.
uint64_t meter_renders() {
  const MeterSlot& slot = ui::app_state<MeterSlot>();
  return slot.view ? slot.view->peek().renders : 0;
}

void observe_level(float level, bool speaking) {
  // A latch: it sets the flag and never clears it, so the "heard" label stays after the user falls
  // silent. It takes both detected speech and a level strictly above 0.25; a loud noise alone does
  // not count. Clearing is left to the functions that leave or open the voice step.
  if (std::clamp(level, 0.f, 1.f) > 0.25f && speaking) shell::heard_flag() = true;
}

void onboarding_continue(Shell& shell, Cx& cx) { shell.submit_onboarding_name(cx); }

// Leaves the voice step in both directions. With finished false it is the back link; with finished
// true it ends a voice step opened by jump_to_voice_step, and clearing voice_step_pending is what
// lets shows() turn false once s.me is set.
void onboarding_back(Shell& shell, Cx& cx, bool finished) {
  auto& ob = shell.root.onboarding;
  shell.onboarding_step = 1;
  ob.voice_step_pending = false;
  shell.mic_test_flag = false;
  // Going back clears the latch, so the next visit asks the user to speak again.
  if (!finished) shell::heard_flag() = false;
  with_store(shell, cx.app(), [&](Store& s) {
    mic_test(s, false);
    s.play_sfx(finished ? 24 : 16);
  });
  // Comes last because the media watch is worked out from the state cleared above; syncing earlier
  // would still see the mic test as wanted.
  sync_level_watch(shell, cx);
}

void onboarding_finish(Shell& shell, Cx& cx) {
  auto& ob = shell.root.onboarding;
  // Must be tested before the name: in this mode the user already has an identity and the name
  // field may never have been created, so the empty-name check below would make the button do
  // nothing.
  if (ob.voice_step_pending) {
    onboarding_back(shell, cx, true);
    return;
  }
  std::string name = trimmed_name(shell, cx.app());
  // A running liftoff ignores further clicks, as the buttons remain on screen during the exit and
  // a second click would schedule a second account setup.
  if (name.empty() || ob.liftoff) return;
  // Setting the start time is what begins the exit: screen derives the zoom and the fade from it,
  // and shows() stays true until finish_launch resets it.
  ob.liftoff = cx.app().now();
  with_store(shell, cx.app(), [](Store& s) {
    mic_test(s, false);
    s.play_sfx(24);
  });
  finish_launch(cx.weak_entity(), cx.app(), std::move(name), shell.avatar_choice);
}

void finish_launch(gui::WeakEntity<Shell> shell, gui::App& app, std::string name, std::string avatar) {
  // The name and avatar are moved into the closure because it runs after kIdentityAfter, when the
  // caller's strings are gone. The shell is held weakly for the same wait.
  app.after(kIdentityAfter, [weak = std::move(shell), name = std::move(name), photo = std::move(avatar)](gui::App& a) {
    weak.update(a, [&](Shell& sh, gui::Context<Shell>& c) {
      // The account is set up before liftoff is cleared. From then on shows() depends on s.me, so
      // if no identity resulted, the screen comes back at the name step instead of staying faded
      // out.
      with_store(sh, a, [&](Store& s) { s.setup_account(name, photo, std::nullopt); });
      sh.root.onboarding.liftoff.reset();
      sh.onboarding_step = 1;
      shell::heard_flag() = false;
      sync_level_watch(sh, c);
      c.notify();
    });
  }).detach();
}

void focus_name_later(gui::Window& w, gui::FocusHandle name_field) {
  // The pointer serves only as an identity to compare with the open windows and is never
  // dereferenced, since the window may be destroyed before the timer fires.
  const gui::Window* target = &w;
  w.app().after(kFocusNameAfter, [target, h = std::move(name_field)](gui::App& a) {
    // A window that closed meanwhile is no longer listed: nothing to focus.
    for (const auto& win : a.windows())
      if (win.get() == target) h.focus(*win);
  }).detach();
}

// Opens the voice step directly for someone who already has an identity. The pending flag keeps
// shows() true, hides the back link, changes the step bars and sends the finish button through
// onboarding_back. The caller passes the store it already holds, so with_store is not used here.
void jump_to_voice_step(Shell& shell, Store& s) {
  mic_test(s, true);
  // With an identity already taken, only this flag keeps the meter's media watch wanted.
  shell.mic_test_flag = true;
  shell.root.onboarding.voice_step_pending = true;
  shell.onboarding_step = 2;
  shell::heard_flag() = false;  // as the step reached by name starts
}

gui::AnyElement screen(Shell& shell, const Core& k, gui::Window& w, Cx& cx) {
  const Store& s = *k.store;
  const bool en = s.english;
  auto& ob = shell.root.onboarding;
  // Read anew on each render and handed to both steps, so the continue button and the microphone
  // hint agree on the same trimmed text.
  const std::string name = trimmed_name(shell, cx.app());
  if (shell.onboarding_step != 1) {
    // Samples the level on root renders as well as in the card's subscription; as the flag only
    // latches, seeing the same level twice does no harm.
    observe_level(k.media.mic_level, k.media.speaking);
    ob.name_focus_scheduled = false;
  }

  float p = 0;
  if (ob.liftoff) {
    const float ms = std::chrono::duration<float, std::milli>(cx.app().now() - *ob.liftoff).count();
    // Exit progress from 0 to 1, eased. The cap at 1 holds the final state if the account setup
    // comes later than kLiftoff.
    p = ui::ease_cubic_bezier({0.2f, 0.8f, 0.2f, 1.f}, std::min(ms / float(kLiftoff.count()), 1.f));
    // Asks for another frame while liftoff is set, because the background zoom is computed from
    // the clock here and needs fresh renders to move.
    w.request_animation_frame();
  }
  const gui::Size view = w.viewport_size();
  const gui::ImageSource portrait = shell::OnboardingPortrait(shell, cx);
  auto background =
      conta::settling_portrait("ob-kb", portrait, [p, view](gui::Bounds b, float e) {
        // Two zooms multiplied: the settling one goes from 1.12 to 1.02 as e runs from 0 to 1, and
        // the exit adds up to 6 %, ending at 1.06 * 1.02 = 1.0812. The scale stays above 1, so the
        // portrait covers the window's edges throughout.
        const float sc = (1 + 0.06f * p) * (1.12f - 0.1f * e);
        // Moving the origin by half of the added size keeps the zoom centered: at a scale of 1.02
        // and a width of 1000, the picture is 1020 wide and starts 10 px further left.
        return gui::Bounds{{b.origin.x + (sc - 1) * -0.5f * view.width, b.origin.y + (sc - 1) * -0.5f * view.height},
                           {view.width * sc, view.height * sc}};
      });
  auto shade = gui::div().absolute().inset(px(0)).bg(gui::LinearGradient{
      90, {{ui::black_a(0.82f), 0}, {ui::black_a(0.55f), 0.5f}, {ui::black_a(0.1f), 1}}});

  auto weak = cx.weak_entity();
  // Added to the content last, so this strip lies over the other layers in the top 44 px. Controls
  // that must take clicks belong below it.
  auto drag = gui::div().id("ob-drag").absolute().top(px(0)).left(px(0)).right(px(0)).h(px(44)).on_mouse_down(
      gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.start_system_move(); });
  auto brand = gui::div()
                   .absolute()
                   .top(px(22))
                   .right(px(32))
                   .flex_row()
                   .items_center()
                   .gap(px(8))
                   .child(gui::svg().path("icons/tavro-mark.svg").w(px(16)).h(px(18)).text_color(ui::white_a(0.9f)))
                   .child(gui::div().text_size(13).font_weight(700).letter_spacing(0.16f).text_color(ui::white_a(0.9f)).child(
                       std::string("TAVRO")));
  auto chips = gui::div().absolute().bottom(px(24)).right(px(28)).p(px(4)).rounded_full().bg(ui::black_a(0.35f)).flex_row();
  for (auto& c : language_chips(ui::kLanguageOptions, en, shell.core().downgrade())) chips.child(std::move(c));

  // A voice step opened for an existing identity shows the shared step bars; the normal flow shows
  // its own two. Any step other than 1 counts as the second.
  gui::AnyElement steps = ob.voice_step_pending ? ui::step_bars("ob-steps-acc", 3) : two_step_bars(shell.onboarding_step == 1 ? 1 : 2);
  auto column = gui::div()
                    .absolute()
                    .left(gui::pct(7))
                    .top(px(0))
                    .bottom(px(0))
                    .w(gui::pct(42))
                    .max_w(px(520))
                    .flex_col()
                    .justify_center()
                    .child(gui::div().mb(px(28)).child(std::move(steps)))
                    .child(shell.onboarding_step == 1 ? name_step(shell, s, w, cx, name) : voice_step(shell, k, cx, name));

  auto content = gui::div()
                     .id("onboard")
                     .relative()
                     .size_full()
                     .overflow_hidden()
                     .child(std::move(background))
                     .child(std::move(shade))
                     .child(std::move(column))
                     .child(std::move(brand))
                     .child(std::move(chips))
                     .child(std::move(drag));
  (void)weak;
  // Outside the exit the content is returned without the fade, at full opacity.
  if (!ob.liftoff) return content;
  // Uses the same duration and curve as p above, so the fade and the background zoom advance
  // together.
  return gui::with_animation(std::move(content), "ob-liftoff",
                             gui::Animation{kLiftoff, false, gui::cubic_bezier(0.2f, 0.8f, 0.2f, 1)},
                             [](gui::Div d, float t) { return std::move(d).opacity(1 - t); });
}

}  // namespace zuna::onboarding
