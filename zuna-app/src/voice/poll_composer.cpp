/*
 * Builds the new-poll form from inputs that the Shell owns and from the poll error in the store.
 * Typing changes only the Shell's inputs; "Start poll" reads them through poll_draft at the click
 * and passes the texts to the store. Changes to the form's own fields notify the Shell, while
 * changes to the store go through Core and notify that instead.
 */
#include "zuna-app/src/voice/poll_composer.hpp"

#include <algorithm>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/voice/helpers.hpp"
#include "zuna-app/src/voice/poll_card.hpp"
#include "zuna-core/src/store/aovivo.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::voice {

// All parts scale with `size`, the side of the outer box: at 14 the dot is 7.7 across and its glow
// has a blur of 7. The box does not shrink in a flex row.
gui::Div live_dot(float size) {
  return gui::div().size(size).flex_none().flex().items_center().justify_center()
      .child(gui::div().size(size * 0.55f).rounded_full().bg(gui::rgb(0xDBFF5A))
                 .shadow({gui::rgb(0xDBFF5A).alpha(0.5f), {0, 0}, size * 0.5f, 0}));
}

// Copies the current texts out of the inputs, so the draft stays valid whatever happens to the
// fields later. A missing question input leaves the question empty.
PollDraft poll_draft(Shell& shell, const gui::App& app) {
  const auto& pc = shell.poll_composer;
  PollDraft d;
  if (pc.question_input) d.question = pc.question_input.read(app).text();
  // shown_options may exceed the inputs that exist, so the smaller number bounds the loop. With 2
  // shown out of 4 held, only the first two texts are taken and anything in the hidden fields is
  // left out.
  size_t n = std::min<size_t>(pc.shown_options, pc.option_inputs.size());
  for (size_t i = 0; i < n; ++i) d.options.push_back(pc.option_inputs[i].read(app).text());
  return d;
}

// Uses the same bound on the options as poll_draft, so the fields on screen are exactly the ones
// that get sent.
gui::Div poll_composer(Shell& shell, const Store& s, const std::string& room, gui::WeakEntity<Shell> weak_shell) {
  bool en = s.english;
  const auto& pc = shell.poll_composer;
  size_t shown = std::min<size_t>(pc.shown_options, pc.option_inputs.size());
  auto polls = s.live.live_polls.find(room);
  // The id carries the number of polls the store holds for this room, 0 when the room has no
  // entry, so the element's identity changes when that number does.
  auto options = gui::div().id("poll-in-" + std::to_string(polls == s.live.live_polls.end() ? 0 : polls->second.size()))
      .flex().flex_col().gap(8);
  for (size_t i = 0; i < shown; ++i) options.child(poll_field(pc.option_inputs[i]).id("poll-opt-" + std::to_string(i)));
  auto col = gui::div().id("poll-composer").w(340).flex().flex_col().gap(10)
      .child(gui::div().flex().flex_row().items_center().gap(6).child(live_dot(14))
                 .child(ui::section_label(en ? "New poll" : "Nova enquete")))
      .child(gui::div().text_size(12.5f).text_color(gui::rgb(0xA8A6A0)).child(en ? "Question" : "Pergunta"))
      .child(pc.question_input ? poll_field(pc.question_input).id("poll-q") : gui::div())
      .child(std::move(options));
  // Offered only while some held input is still hidden; when all are shown the row disappears.
  if (shown < pc.option_inputs.size())
    col.child(gui::div().id("poll-more").flex().flex_row().items_center().gap(6).text_size(13)
                  .text_color(gui::rgb(0xA8A6A0)).cursor_pointer()
                  .hover([](gui::StyleEdit& st) { st.text_color(gui::rgb(0xF3F2EF)); })
                  .child(ui::icon("plus", gui::rgb(0xA8A6A0), 13)).child(en ? "Add option" : "Mais uma opção")
                  .on_click([weak_shell](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                    weak_shell.update(a, [](Shell& sh, gui::Context<Shell>& c) {
                      // The number of shown options lives on the Shell, so the Shell is the one
                      // notified here, not Core.
                      sh.poll_composer.add_option();
                      c.notify();
                    });
                  }));
  if (s.live.poll_error)
    col.child(gui::div().id("poll-error").text_size(12.5f).text_color(gui::rgb(0xFC4F48))
                  .child(std::string(texts::poll_error(*s.live.poll_error, texts::lang_of(en)))));
  // Runs `f` on the store and then notifies Core. It captures nothing, so both click handlers can
  // hold their own copy after this function has returned.
  auto in_core = [](Shell& sh, gui::App& a, auto f) {
    sh.core().update(a, [&](Core& k, gui::Context<Core>& kc) {
      f(*k.store);
      kc.notify();
    });
  };
  col.child(gui::div().flex().flex_row().justify_end().gap(8)
                .child(ui::button("poll-cancel", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                           .on_click([weak_shell, in_core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                             weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>&) {
                               in_core(sh, a, [](Store& st) {
                                 // Cancelling closes the form and also clears the error, which
                                 // would otherwise be drawn again at the next opening. The typed
                                 // texts are not touched here.
                                 st.live.poll_composer_open = false;
                                 st.live.poll_error.reset();
                               });
                             });
                           }))
                .child(ui::button("poll-start", ui::ButtonKind::Primary, en ? "Start poll" : "Abrir enquete")
                           .on_click([weak_shell, in_core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                             // The composer stays open: the store closes it once the server
                             // sends the poll back, or shows why it refused the texts.
                             weak_shell.update(a, [&](Shell& sh, gui::Context<Shell>&) {
                               // The draft is read inside the handler, so it holds what the fields
                               // contain at the click and not what they held when the form was
                               // drawn.
                               PollDraft d = poll_draft(sh, a);
                               in_core(sh, a, [&](Store& st) { st.create_poll(d.question, d.options); });
                             });
                           })));
  return floating_card(std::move(col));
}

}  // namespace zuna::voice
