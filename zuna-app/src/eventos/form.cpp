/*
 * Builds the form for creating or editing a community event as an element tree, drawn from the
 * store and the shell's `event_form`. Building only reads that state. Changes come later, from
 * click handlers that hold a weak handle to the shell: chips and cover tiles edit the form through
 * `on_form`, the steppers through `step_schedule`, and the last button passes the community and
 * event ids to `save`. `TicketedEventWindow` supplies an optional block that `EventForm` places
 * near the end. A new choice therefore needs both a test of the current value to mark it as chosen
 * and a handler that writes it.
 */
#include "gui/src/window.hpp"
#include "zuna-app/src/eventos/save.hpp"
#include "zuna-app/src/eventos/schedule.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/fields.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::eventos {

namespace {

// A form change: the edit, the message cleared, interface sound 3, a redraw.
template <class F>
gui::ClickHandler on_form(gui::WeakEntity<Shell> weak, F f) {
  // The handler runs long after the build function has returned, so it owns `f`, and `f` must
  // capture by value. The edit gets the live form, not the const reference the builder read. The
  // message is dropped because it was about the values before this edit.
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, Cx& cx) {
      f(sh.event_form);
      sh.controls.event_form_error.reset();
      cx.notify();
      shell::with_store(cx.app(), sh.core(), [](Store& s) { ui::ask_sfx(s, 3); });
    });
  };
}

gui::Div chip(std::string id, std::string label, bool chosen, gui::ClickHandler click) {
  return ui::choice_chip(std::move(id), std::move(label), chosen).on_click(std::move(click));
}

gui::Div chip_row() { return gui::div().flex_row().flex_wrap().gap(gui::px(6)).w_full(); }

// A small muted caption over a control, used for the parts inside the ticket block; `section`
// gives the form's main parts their field label.
gui::Div group(std::string label, gui::AnyElement control) {
  return gui::div().flex_col().w_full()
      .child(gui::div().text_size(12.5f).text_color(ui::text_muted).mb(gui::px(6)).child(std::move(label)))
      .child(std::move(control));
}

gui::Div section(std::string label, gui::AnyElement body) {
  return gui::div().flex_col().gap(gui::px(8)).w_full().child(ui::field_label(std::move(label))).child(std::move(body));
}

// The picture sits in an absolute inner layer that clips it to the rounded corners. The clipping
// is kept off the outer tile, which carries the ring of a chosen cover outside its edge.
gui::Div cover_tile(std::string id, gui::Img picture, bool chosen, gui::ClickHandler click) {
  picture.size_full().cover();
  auto tile = gui::div().id(std::move(id)).relative().h(gui::px(54)).rounded(10).cursor_pointer()
                  .child(gui::div().absolute().inset(gui::px(0)).rounded(10).overflow_hidden()
                             .child(std::move(picture)));
  // Two shadows without offset, of sizes 2 and 4, make a double ring: the dark one next to the
  // tile and lime showing in the 2 px beyond it.
  if (chosen) {
    tile.shadow({ui::packed_rgb(0x20201e), {0, 0}, 0, 2}).shadow({ui::lime, {0, 0}, 0, 4});
  }
  return std::move(tile).on_click(std::move(click));
}

}  // namespace

// Draws a label between two arrows and keeps no value of its own: the caller passes the text
// already formatted, and each arrow only names the `ScheduleStep` to apply. The button ids come
// from `id`, so "evf-day" gives "evf-day-m" and "evf-day-p", and two steppers need different ids.
// The clicks bypass `on_form`, so what follows a step, beyond the step itself, is up to
// `step_schedule`.
gui::Div stepper(std::string id, std::string label, ScheduleStep back, ScheduleStep forward, gui::WeakEntity<Shell> shell) {
  auto step = [shell](ScheduleStep st) -> gui::ClickHandler {
    return [shell, st](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      shell.update(app, [&](Shell& sh, Cx& cx) { step_schedule(sh, cx, st); });
    };
  };
  return gui::div().id(id).flex_row().items_center().h(gui::px(42)).rounded(12).bg(ui::field_fill).border_1()
      .border_color(ui::white_a(0.10f)).px(gui::px(4))
      .child(ui::icon_button(id + "-m", "chevron-left", ui::text_muted, 16).on_click(step(back)))
      .child(gui::div().min_w(gui::px(120)).flex_1().flex().justify_center().text_size(14)
                 .text_color(ui::text_primary).child(std::move(label)))
      .child(ui::icon_button(id + "-p", "chevron-right", ui::text_muted, 16).on_click(step(forward)));
}

// Returns nothing while `ticket_selling_open` is false for the community, and the form then has no
// ticket section at all. In `ticket`, slot 0 is the on/off flag, slot 1 the minutes before at
// which the room opens and slot 2 the minutes after at which it closes: {1, 15, 30} is a paid
// ticket, opening 15 minutes before and closing 30 after.
std::optional<gui::AnyElement> TicketedEventWindow(Shell& shell, const std::string& community, gui::Window&,
                                                   Cx& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  if (!ticket_selling_open(st, community)) return std::nullopt;
  const bool en = st.english;
  const texts::Lang lang = en ? texts::Lang::en : texts::Lang::pt;
  const EventFormState& f = shell.event_form;
  auto weak = cx.weak_entity();
  const bool on = f.ticket[0] != 0;
  auto col = gui::div().flex_col().gap(gui::px(10)).w_full();
  // Choosing no ticket zeroes all three slots but leaves `price_cents` alone, so going back to a
  // paid ticket restores the 15 and 30 minute defaults together with the price typed earlier.
  col.child(gui::div().flex_row().gap(gui::px(6))
                .child(chip("evf-tk-none", en ? "No ticket" : "Sem ingresso", !on,
                            on_form(weak, [](EventFormState& s) { s.ticket = {}; })))
                .child(chip("evf-tk-paid", en ? "Paid ticket" : "Com ingresso pago", on,
                            on_form(weak, [](EventFormState& s) {
                              // The defaults are set only when the ticket was off. A second click
                              // on the chosen chip would otherwise undo the picked times, turning
                              // {1, 5, 10} back into {1, 15, 30}.
                              if (!s.ticket[0]) s.ticket = {1, 15, 30};
                            }))));
  if (on) {
    // The form holds the price signed and the field takes it unsigned. Without the clamp, -1 would
    // turn into 18446744073709551615 cents.
    const auto price = static_cast<uint64_t>(std::max<int64_t>(f.price_cents, 0));
    col.child(group(en ? "Ticket price" : "Preço do ingresso",
                    ui::ticket_price_field(price, lang, weak, [](Shell& s, uint64_t cents) {
                      // The price comes back through the field's own callback, so it has to clear
                      // the error message itself, as `on_form` does for the chips.
                      s.event_form.price_cents = static_cast<int64_t>(cents);
                      s.controls.event_form_error.reset();
                    })));
    auto opens = chip_row();
    // A chip is marked only on an exact match. A stored value that is not in the list marks none,
    // and it stays in the form until a chip is clicked.
    for (int64_t n : kOpensBefore) {
      opens.child(chip("evf-tkb-" + std::to_string(n), texts::minutes_before(n, lang),
                       static_cast<int64_t>(f.ticket[1]) == n,
                       on_form(weak, [n](EventFormState& s) { s.ticket[1] = static_cast<uint64_t>(n); })));
    }
    col.child(group(en ? "Room opens" : "A sala abre", std::move(opens)));
    auto closes = chip_row();
    for (int64_t n : kClosesAfter) {
      closes.child(chip("evf-tka-" + std::to_string(n), texts::minutes_after(n, lang),
                        static_cast<int64_t>(f.ticket[2]) == n,
                        on_form(weak, [n](EventFormState& s) { s.ticket[2] = static_cast<uint64_t>(n); })));
    }
    col.child(group(en ? "Room closes" : "A sala fecha", std::move(closes)));
    // A paid ticket can be chosen before a room is, so the hint asks for the room first and
    // explains the entry rules once there is one.
    col.child(ui::hint_text(
        f.room ? (en ? "During the window only ticket holders join the room, plus you, admins and moderators. Live "
                       "only: there's no replay yet."
                     : "Na janela, só quem tem ingresso entra na sala, além de você, admins e moderadores. Só ao "
                       "vivo: ainda não há reprise.")
               : (en ? "Pick a room for the ticketed event." : "Escolha uma sala para o evento com ingresso.")));
  }
  return gui::AnyElement(gui::div().id("evf-ticket").flex_col().gap(gui::px(8)).w_full().mb(gui::px(18))
                             .child(ui::field_label(en ? "Ticket" : "Ingresso")).child(std::move(col)));
}

// `event` is empty for a new event and holds the id when one is edited; it decides the title, the
// Back button and the save label, and goes on to `save`. If the store does not have the community,
// the result is an empty element, because the cover, the rooms and the visibility part all read
// from it.
gui::AnyElement EventForm(Shell& shell, const std::string& community, const std::optional<std::string>& event,
                          gui::Window& w, Cx& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const store::Community* c = st.community(community);
  if (!c) return gui::AnyElement(gui::div());
  const bool en = st.english;
  const EventFormState& f = shell.event_form;
  auto weak = cx.weak_entity();
  // The clock is read once, so the day names, the timer for the next day and the device's offset
  // all refer to the same moment.
  const int64_t now_ms = st.clock().wall_ms();
  auto col = gui::div().id("evf").flex_col().gap(gui::px(18)).w_full().px(gui::px(28)).py(gui::px(26));
  col.child(ui::title(event ? (en ? "Edit event." : "Editar evento.") : (en ? "New event." : "Novo evento."), 22));

  // Covers: the community's own, then the fixed arts, five to a row.
  auto grid = gui::div().grid().grid_cols(5).gap(gui::px(8)).w_full();
  // An empty `cover` means the community's own picture, so this tile clears the string instead of
  // storing an art name.
  grid.child(ui::tooltip(cover_tile("evc-community",
                                    ui::art_source(store::cover_art_for(c->id, c->cover_art), ui::ArtKind::Thumb),
                                    f.cover.empty(), on_form(weak, [](EventFormState& s) { s.cover.clear(); })),
                         en ? "Community cover" : "Capa da comunidade"));
  for (std::string_view art : kCoverArts) {
    grid.child(cover_tile("evc-" + std::string(art), ui::art_source(art, ui::ArtKind::Thumb), f.cover == art,
                          on_form(weak, [a = std::string(art)](EventFormState& s) { s.cover = a; })));
  }
  col.child(section(std::string(texts::MainTexts::for_language(en).cover), std::move(grid)));

  col.child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).name_2), f.title_input, w.focused_id(), cx.app()).id("evf-name"));
  // This box is built by hand around the text view, so its focus is looked up here to brighten the
  // border from 0.10 to 0.28; `labeled_input` above gets the focused id instead.
  const bool about_focused = f.description_input.read(cx.app()).focus_handle().is_focused(w);
  col.child(section(en ? "About" : "Sobre",
                    gui::div().id("evf-about").w_full().rounded(12).bg(ui::field_fill).border_1()
                        .border_color(ui::white_a(about_focused ? 0.28f : 0.10f)).px(gui::px(14)).py(gui::px(10))
                        .text_size(14).text_color(ui::text_primary).child(gui::AnyElement(gui::view(f.description_input)))));

  // When: the steppers count from today in the chosen zone.
  const auto zone = chosen_zone(f);
  // The day names count from today and the modal is kept between the notifies it reads: a
  // notify when the zone's day turns (a few ms past it), where the digest's labels move.
  if (const std::optional<int64_t> next_day = fixed_zone_next_day(zone, now_ms))
    ui::wake_once(cx, "event-form-day", *next_day, std::chrono::milliseconds(*next_day - now_ms + 5));
  else
    ui::wake_at_local_midnight(cx, "event-form-day", now_ms, st.clock_handle());
  auto when = gui::div().flex_col().gap(gui::px(8)).w_full();
  // `day_offset` is a distance from today in the chosen zone, not a date. At 02:00 UTC, offset 0
  // is one date at UTC and the day before at -180 minutes, so a change of zone can rename the day
  // while the offset stays the same.
  when.child(gui::div().flex_row().gap(gui::px(8)).w_full()
                 .child(stepper("evf-day", day_label(f.day_offset, zone, now_ms, en), ScheduleStep::day_previous,
                                ScheduleStep::day_next, weak).flex_1())
                 .child(stepper("evf-time", time_label(static_cast<int64_t>(f.start_minute), en),
                                ScheduleStep::time_previous, ScheduleStep::time_next, weak).flex_1()));
  // Offsets are in minutes. The device's own is already on the local chip, so the loop skips it:
  // on a device at -180, the -180 chip is left out.
  const int32_t device = texts::utc_offset_minutes(now_ms);
  auto zones = chip_row();
  zones.child(chip("evf-tz-local",
                   (en ? "Your time zone (" : "Seu fuso (") + texts::gmt_label(device) + ")", !zone,
                   on_form(weak, [](EventFormState& s) { s.zone_mode = 0; })));
  for (int64_t z : kZones) {
    if (z == device) continue;
    zones.child(chip("evf-tz-" + std::to_string(z), texts::gmt_label(static_cast<int32_t>(z)), zone == z,
                     on_form(weak, [z](EventFormState& s) {
                       // A fixed zone needs both fields. The local chip sets only `zone_mode` to 0
                       // and leaves the last `zone_offset` behind, so the offset means something
                       // only together with the mode.
                       s.zone_mode = 1;
                       s.zone_offset = z;
                     })));
  }
  when.child(std::move(zones));
  col.child(section(en ? "When" : "Quando", std::move(when)));

  auto durations = chip_row();
  for (int64_t m : kDurations) {
    durations.child(chip("evf-dur-" + std::to_string(m), duration_label(m), f.duration == m,
                         on_form(weak, [m](EventFormState& s) { s.duration = m; })));
  }
  col.child(section(en ? "Duration" : "Duração", std::move(durations)));

  auto rooms = chip_row();
  rooms.child(chip("evf-room-none", en ? "No room" : "Sem sala", !f.room,
                   on_form(weak, [](EventFormState& s) { s.room.reset(); })));
  for (const auto& [id, label] : ui::room_options(en, *c)) {
    rooms.child(chip("evf-room-" + id, label, f.room == id, on_form(weak, [id](EventFormState& s) { s.room = id; })));
  }
  col.child(section(en ? "Where" : "Onde", std::move(rooms)));
  // The format is offered only with a room. Removing the room leaves `live` as it was, so choosing
  // another one brings back the earlier format.
  if (f.room) {
    col.child(section(en ? "Format" : "Formato",
                      chip_row()
                          .child(chip("evf-kind-voice", en ? "Hangout" : "Conversa", !f.live,
                                      on_form(weak, [](EventFormState& s) { s.live = false; })))
                          .child(chip("evf-kind-live", en ? "Live" : "Ao vivo", f.live,
                                      on_form(weak, [](EventFormState& s) { s.live = true; })))));
  }
  // A private community gets a plain statement in place of the chips. This branch only draws:
  // `is_public` in the form keeps its value.
  if (!c->is_public) {
    col.child(section(en ? "Who can see it" : "Quem pode ver",
                      ui::hint_text(en ? "The community is private: only members see it."
                                       : "A comunidade é privada: só membros veem.")));
  } else {
    auto who = gui::div().flex_col().gap(gui::px(8)).w_full();
    who.child(chip_row()
                  .child(chip("evf-who-m", en ? "Members only" : "Só membros", !f.is_public,
                              on_form(weak, [](EventFormState& s) { s.is_public = false; })))
                  .child(chip("evf-who-p", en ? "Open to visitors" : "Aberto a visitantes", f.is_public,
                              on_form(weak, [](EventFormState& s) { s.is_public = true; }))));
    if (f.is_public) {
      who.child(ui::hint_text(en ? "Non-members see it in Explore and can mark Going."
                                 : "Quem não é membro vê no Explorar e pode marcar Vou."));
    }
    col.child(section(en ? "Who can see it" : "Quem pode ver", std::move(who)));
  }
  if (auto ticket = TicketedEventWindow(shell, community, w, cx)) col.child(std::move(*ticket));
  if (const auto& err = shell.controls.event_form_error) {
    col.child(gui::div().id("evf-error").text_size(13).text_color(ui::danger).child(*err));
  }
  auto buttons = gui::div().flex_row().gap(gui::px(8)).justify_end().w_full();
  // Back exists only for an event that is being edited. It drops the `editing` flag and nothing
  // else, so the edited values remain in `event_form`.
  if (event) {
    buttons.child(ui::button("evf-back", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).back))
                      .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        weak.update(app, [](Shell& s, Cx& c) {
                          s.event_form.editing = false;
                          c.notify();
                        });
                      }));
  }
  // The ids are captured by value because the parameters are references that may be gone by the
  // time of the click. An empty `event` tells `save` that this is a new one.
  buttons.child(ui::button("evf-save", ui::ButtonKind::Primary,
                           event ? std::string(texts::MainTexts::for_language(en).save) : (en ? "Create event" : "Criar evento"))
                    .on_click([weak, community, event](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                      weak.update(app, [&](Shell& s, Cx& c) { save(s, c, community, event); });
                    }));
  col.child(std::move(buttons));
  return gui::AnyElement(std::move(col));
}

}  // namespace zuna::eventos
