/*
 * Builds the language switch for two screens and the three-bar step indicator. Both
 * `language_chips` variants start from `chip_base`, which supplies the shape, label and click, and
 * then add only their own id prefix and colours. A click runs `apply_language_choice`, which
 * writes to the store inside a `core` update; the chips hold no selection themselves and take it
 * from `english` at the next build.
 */
#include "zuna-app/src/ui/language_chips.hpp"

#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"

namespace zuna::ui {

// Every interface sound goes through `Store::play_sfx` (the path the "sfx" frame takes too), so
// `store::sfx_requests` sees the shell's, the overlays' and the store's own sounds alike.
bool ask_sfx(Store& store, uint8_t kind) { return store.play_sfx(kind); }

// Code 1 selects English and every other code counts as Portuguese. The language is stored before
// `notify`, so the render that follows reads the new value. The result of `ask_sfx` is dropped:
// the switch goes ahead whether or not the sound is played.
void apply_language_choice(gui::App& app, const gui::WeakEntity<Core>& core, uint8_t code) {
  core.update(app, [code](Core& c, gui::Context<Core>& cx) {
    c.store->set_language(code == 1);
    ask_sfx(*c.store, 18);
    cx.notify();
  });
}

// Only the bar equal to `step` depends on `t`: it goes from 22 px at 0.25 alpha to 34 px at full
// alpha, so t = 0.5 gives 28 px and 0.625. Earlier bars stay at 0.6 and later ones at 0.25. Step 0
// therefore highlights no bar, and a step above 3 shows all three as passed.
gui::Div step_bars_frame(gui::Div row, uint8_t step, float t, const std::string& id) {
  for (uint8_t i = 1; i <= 3; ++i) {
    float w = 22, a = 0.25f;
    if (i == step) {
      w = 22 + 12 * t;
      a = 0.25f + 0.75f * t;
    } else if (i < step) {
      a = 0.6f;
    }
    row.child(gui::div().id(id + "-bar-" + std::to_string(i)).w(gui::px(w)).h(gui::px(3))
                  .rounded(9).bg(white_a(a)));
  }
  return row;
}

gui::AnyElement step_bars(std::string prefix, uint8_t step) {
  std::string id = prefix + "-" + std::to_string(step);
  auto row = gui::div().id(id).flex_row().gap(gui::px(6));
  return gui::with_animation(std::move(row), id, one_shot(std::chrono::milliseconds(300)),
                             [step, id](gui::Div d, float t) {
                               return step_bars_frame(std::move(d), step, t, id);
                             });
}

namespace {

gui::Div chip_base(std::string id, const LanguageOption& o, gui::WeakEntity<Core> core) {
  // Copied out because the click handler runs long after the reference `o` may have ended.
  uint8_t code = o.code;
  return gui::div().id(std::move(id)).py(gui::px(5)).px(gui::px(12)).rounded_full().text_size(12)
      .font_weight(600).cursor_pointer().child(std::string(o.label))
      .on_click([core = std::move(core), code](const gui::ClickEvent&, gui::Window&,
                                               gui::App& app) {
        apply_language_choice(app, core, code);
      });
}

}  // namespace

}  // namespace zuna::ui

namespace zuna::onboarding {

std::vector<gui::AnyElement> language_chips(std::span<const ui::LanguageOption> options,
                                            bool english, gui::WeakEntity<Core> core) {
  std::vector<gui::AnyElement> out;
  for (const auto& o : options) {
    // Maps the flag onto the option codes, so an option with a code other than 0 or 1 is never
    // shown as selected.
    bool selected = o.code == (english ? 1 : 0);
    auto chip = ui::chip_base(std::string("ob-lang-") + o.label, o, core);
    if (selected)
      chip.bg(gui::white()).text_color(gui::black());
    else
      chip.text_color(ui::white_a(0.7f));
    out.emplace_back(std::move(chip));
  }
  return out;
}

}  // namespace zuna::onboarding

namespace zuna::conta {

std::vector<gui::AnyElement> language_chips(std::span<const ui::LanguageOption> options,
                                            bool english, gui::WeakEntity<Core> core) {
  std::vector<gui::AnyElement> out;
  for (const auto& o : options) {
    bool selected = o.code == (english ? 1 : 0);
    auto chip = ui::chip_base(std::string("acc-lang-") + o.label, o, core);
    if (selected)
      chip.bg(ui::paper).text_color(ui::on_paper);
    else
      chip.text_color(ui::white_a(0.78f))
          .hover([](gui::StyleEdit& s) { s.text_color(ui::white_a(0.96f)); });
    out.emplace_back(std::move(chip));
  }
  return out;
}

}  // namespace zuna::conta
