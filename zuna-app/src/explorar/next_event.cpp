/*
 * Builds the strip as two nested click targets: the pill, which enters the event's room or flips
 * the RSVP, and the strip around it, which opens the event modal. Both get their handlers from one
 * helper that stops the click, puts the event in the store, runs the store action and then
 * notifies the shell. The time passed in decides between the pills and colours the status text.
 */
#include "zuna-app/src/explorar/next_event.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::explorar {

namespace {

const gui::Hsla kLive = gui::hsla(144.f / 360.f, 0.93f, 0.48f);

// An entry already in the map wins: try_emplace leaves it untouched, so the directory's copy never
// overwrites what the store holds.
void remember(Store& s, const store::EventInfo& e) { s.known_events.try_emplace(e.id, e); }

// Remembers the event, runs `f` on the store, then opens the event modal when asked; the click
// stops at the strip, so the card underneath does not open its preview.
template <class F>
gui::ClickHandler event_action(gui::WeakEntity<Shell> shell, const std::string& community, store::EventInfo e, bool open,
                               F f) {
  // The handler owns copies of the ids and the event because it runs after the caller's references
  // may be gone.
  return [shell, community, e = std::move(e), open, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    // This also keeps a click on the pill from reaching the strip's own handler, which would open
    // the modal.
    w.stop_propagation();
    shell.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
      shell::with_store(app, sh.core(), [&](Store& s) {
        // The event goes in before `f` runs, because the room and RSVP calls pass only ids.
        remember(s, e);
        f(s);
      });
      if (open) sh.open_modal(Modal::Event{community, e.id}, w, cx);
      cx.notify();
    });
  };
}

}  // namespace

gui::AnyElement NextEventChip(gui::WeakEntity<Shell> shell, const std::string& community, const store::EventInfo& e,
                              int64_t now, bool en) {
  // The start is included and the end is not: for 1000 to 2000, the event is live at 1000 and no
  // longer at 2000. A live event without a room keeps the RSVP pill.
  const bool live = e.start_at <= now && now < e.ends_at;
  const texts::Lang lang = texts::lang_of(en);
  gui::Div pill = live && e.link_channel
                      ? eventos::action_pill("xej-" + e.id, std::string(texts::MainTexts::for_language(en).join_2), true, false)
                            .on_click(event_action(shell, community, e, false,
                                                  [community, id = e.id](Store& s) { s.enter_event_room(community, id); }))
                      : eventos::action_pill("xer-" + e.id, en ? "Going" : "Vou", e.me, e.me)
                            .on_click(event_action(shell, community, e, false, [community, id = e.id, going = e.me](Store& s) {
                              // The answer is the opposite of the one drawn: a strip built with
                              // `me` false sends true, whatever the store holds by the time of the
                              // click.
                              s.event_rsvp(community, id, !going);
                            }));
  // The strip is see-through, so an unfilled pill would show the cover's brightest spots
  // behind its label: it gets a solid fill of its own.
  if (!(live && e.link_channel) && !e.me) pill.bg(ui::hover_fill);
  // The zero minimum width lets this column shrink below its text's width, so a long title
  // truncates instead of pushing the pill out.
  auto text = gui::div()
                  .flex_col()
                  .flex_1()
                  .min_w(gui::px(0))
                  .child(gui::div().text_size(10.5f).text_color(gui::white().alpha(0.6f)).child(
                      ui::to_upper(en ? "Next event" : "Próximo evento")))
                  .child(gui::div().text_size(13.5f).font_weight(600).text_color(gui::white().alpha(0.96f)).truncate().child(e.title))
                  .child(gui::div().text_size(12).text_color(live ? kLive : gui::white().alpha(0.75f)).child(
                      texts::event_status(e.start_at, e.ends_at, now, lang)));
  return gui::div()
      .id("xe-" + e.id)
      .w_full()
      .flex_row()
      .items_center()
      .gap(gui::px(10))
      .pt(gui::px(8))
      .pr(gui::px(8))
      .pb(gui::px(8))
      .pl(gui::px(12))
      .rounded(14)
      .bg(gui::black().alpha(0.5f))
      .border_1()
      .border_color(gui::white().alpha(0.12f))
      .cursor_pointer()
      .child(ui::icon("calendar", gui::white().alpha(0.8f), 15))
      .child(std::move(text))
      .child(std::move(pill))
      .on_click(event_action(shell, community, e, true, [](Store&) {}));
}

}  // namespace zuna::explorar
