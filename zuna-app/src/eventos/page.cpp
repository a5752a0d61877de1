/*
 * Draws the event modal: the event's page when there is an event to show and it isn't being
 * edited, the form otherwise. The page takes what it needs from the store in one render and lays
 * out a cover, detail rows, one main action and, for those who hold the events permission, a host
 * row. Click handlers hold the Shell weakly and carry their ids and flags by value. They change
 * the Shell's form flags or modal and notify, or they write to the store, mostly after a gateway
 * check. The form flags live on the Shell, so they outlast the elements, which are rebuilt on each
 * render.
 */
#include <algorithm>

#include "gui/src/window.hpp"
#include "zuna-app/src/store_timer.hpp"
#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/events.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::eventos {

namespace {

// Shared by the dot and the status text, so the two match.
const gui::Hsla kLive = gui::hsla(143.9f / 360.f, 0.934f, 0.478f);

// Runs `f` on the store only while the gateway is ready; otherwise the notice shows and
// nothing changes.
template <class F>
bool online_or_notice(Shell& sh, gui::App& app, F f) {
  // Turns true only once `f` has run. The handlers on this page drop the result, as the notice
  // already tells the user.
  bool done = false;
  shell::with_store(app, sh.core(), [&](Store& s) {
    if (!comunidade::can_send(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    f(s);
    done = true;
  });
  return done;
}

// Makes a click handler from a callback on the Shell. The callback is stored by value and runs
// long after the render that built it, so it must capture copies of ids and flags, never
// references to the page's locals or to store records.
template <class F>
gui::ClickHandler on_shell(gui::WeakEntity<Shell> weak, F f) {
  return [weak, f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, Cx& cx) { f(sh, w, cx); });
  };
}

// `color` tints the text alone; an icon is lime whatever the text colour is.
gui::Div badge(std::optional<std::string_view> icon, std::string text, gui::Hsla color) {
  auto b = gui::div().flex_row().items_center().gap(gui::px(5)).h(gui::px(22)).px(gui::px(9)).rounded(7)
               .bg(ui::black_a(0.45f)).text_size(11.5f).text_color(color);
  if (icon) b.child(ui::icon(*icon, ui::lime, 11));
  return std::move(b).child(std::move(text));
}

gui::Div live_dot(float size, float glow) {
  return gui::div().size(gui::px(size)).rounded_full().bg(kLive).shadow({kLive.alpha(0.6f), {0, 0}, glow, 0});
}

// The viewer is part of `e.going`, so one is taken off before the "you and others" text: with
// going 3 and `me` set, 2 is passed on. The guard keeps a count of 0 from becoming -1 when `me` is
// set but the count lags behind.
std::string summary(const store::EventInfo& e, bool en) {
  const texts::Lang lang = texts::lang_of(en);
  if (e.me) return texts::going_summary(e.going > 0 ? e.going - 1 : 0, lang);
  if (e.going == 0) return en ? "Nobody's in yet." : "Ninguém marcou ainda.";
  if (en) return std::to_string(e.going) + " going";
  // The Portuguese verb agrees with the number, so one person needs its own form.
  return e.going == 1 ? "1 vai" : std::to_string(e.going) + " vão";
}

}  // namespace

// Hashes the id with 32-bit FNV-1a and takes the remainder, so a community gets the same picture
// on each render with nothing stored. An empty id leaves the start value, whose remainder by 9 is
// 7, "paodeacucar". Reordering or resizing the list gives existing communities other pictures.
std::string_view stock_cover(std::string_view community) {
  static constexpr std::string_view kStock[] = {"amazonia", "arara", "chapada", "copacabana", "lencois",
                                                "onca",     "harpia", "paodeacucar", "cristo"};
  uint32_t h = 2166136261u;
  // Read as unsigned so that bytes above 127 aren't sign-extended into the upper bits of the hash.
  for (unsigned char ch : community) {
    h ^= ch;
    h *= 16777619u;
  }
  // The divisor is the length of `kStock` and has to change along with it.
  return kStock[h % 9];
}

// The text column grows to fill the row, and its zero minimum width lets it shrink below its
// content, so a long line doesn't force the row wider than the modal.
gui::Div info_row(std::string_view icon, std::string first, std::optional<std::string> second) {
  auto text = gui::div().flex_col().gap(gui::px(2)).flex_1().min_w(gui::px(0))
                  .child(gui::div().text_size(14).text_color(ui::text_primary).child(std::move(first)));
  if (second) text.child(gui::div().text_size(12.5f).text_color(ui::text_faint).child(std::move(*second)));
  return gui::div().flex_row().items_start().gap(gui::px(12)).py(gui::px(7)).w_full()
      .child(gui::div().pt(gui::px(2)).child(ui::icon(icon, ui::text_muted, 16)))
      .child(std::move(text));
}

// Works for members and visitors alike: what a visitor can't have (permissions, role, room list)
// keeps its default, and the sections below test those values rather than membership.
gui::AnyElement EventPage(Shell& shell, const std::string& community, const std::string& event, gui::Window&,
                          Cx& cx) {
  const Store& st = *shell.core().read(cx.app()).store;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  auto it = st.known_events.find(event);
  if (it == st.known_events.end()) {
    // The references taken below need a held record, so an event the store doesn't have ends here
    // with a bare title.
    return gui::AnyElement(gui::div().id("evd").p(gui::px(32)).child(ui::title(en ? "Ended" : "Terminou", 22)));
  }
  const store::EventInfo& e = it->second;
  // Read once, so the live flag, the status and the date judge the same instant. Two readings
  // could fall on either side of `start_at` and put a Join button beside a status that says the
  // event hasn't begun.
  const int64_t now = st.server_now_ms();
  const bool started = now >= e.start_at;
  // The start counts as live and the end doesn't: from 1000 to 5000, both 1000 and 4999 are live
  // and 5000 is not.
  const bool live = started && now < e.ends_at;
  const std::string status = texts::event_status(e.start_at, e.ends_at, now, lang);
  // Tells the events clock that this event is on screen, so the status text's next step brings a
  // notify. The store timer is woken when the call asks for it; otherwise the text could stay
  // stale until something else caused a render.
  if (store::note_event_shown(st, e.start_at, e.ends_at, now)) wake_store_timer(cx.app());
  // Empty when the store has no user; the role lookups and the face filter then work with an empty
  // id.
  const std::string me = st.me ? st.me->id : std::string();

  bool member = false, can_manage = false, staff = false;
  // Filled in both branches, but used only when the event has no cover of its own.
  std::string cover_art;
  std::vector<ui::Option> rooms;
  // Membership here means that the store holds the community.
  if (const store::Community* c = st.community(community)) {
    member = true;
    can_manage = c->has_permission(me, "events");
    // Moderators and higher roles get no buy button below.
    staff = c->role_of(me) >= store::RoleLevel::moderator;
    cover_art = store::cover_art_for(c->id, c->cover_art);
    rooms = ui::room_options(en, *c);
  } else {
    // A visitor's community may still be listed in the directory, which gives its photo; if it
    // isn't there, the stock picture stands in.
    auto d = std::find_if(st.frames.directory.begin(), st.frames.directory.end(),
                          [&](const records::RelayCommunity& r) { return r.id == community; });
    cover_art = d != st.frames.directory.end() ? store::cover_art_for(d->id, d->photo)
                                               : std::string(stock_cover(community));
  }
  const auto& market = st.account_io.market;
  const bool has_ticket = std::any_of(market.entitlements.begin(), market.entitlements.end(), [&](const auto& en_) {
    return en_.kind == "event_ticket" && en_.ref == event;
  });
  // The key holds both kind and event id, so a checkout for another event doesn't disable this
  // page's button.
  const bool ticket_pending = market.busy == "event_ticket:" + event;
  auto weak = cx.weak_entity();
  const bool has_room = e.link_channel.has_value();

  // Ticket block.
  std::optional<std::string> ticket_line;
  std::optional<gui::Div> ticket_button;
  // There are three outcomes: a ticket holder sees the opening times and a note, staff see the
  // times alone, and the rest also get a buy button. That button takes the main action's place
  // further down.
  if (e.ticket) {
    const std::string opens = texts::ticket_room_opens(e.ticket->before, e.ticket->after, lang);
    if (has_ticket) {
      ticket_line = opens + " " + (en ? "You have a ticket" : "Você tem ingresso") + ".";
    } else {
      ticket_line = opens;
      if (!staff) {
        // Without a price the label falls back to wording that names no amount.
        const std::string label = e.price_cents ? texts::buy_ticket(*e.price_cents, lang)
                                                : std::string(en ? "Get a ticket" : "Comprar ingresso");
        auto b = ui::button("pg-ticket-" + event, ui::ButtonKind::Primary, label);
        // While the checkout is pending the button gets no handler at all, besides looking
        // disabled, so a second press can't start another one.
        if (!ticket_pending) {
          b.on_click(on_shell(weak, [event](Shell& sh, gui::Window&, Cx& c) {
            online_or_notice(sh, c.app(), [&](Store& s) { store::checkout(s, "event_ticket", event); });
          }));
        }
        ticket_button = ui::disabled_if(std::move(b), ticket_pending);
      }
    }
  }

  // Cover.
  auto picture = ui::art_source(e.cover.empty() ? std::string_view(cover_art) : std::string_view(e.cover),
                                ui::ArtKind::Full);
  picture.size_full().cover();
  auto badges = gui::div().flex_row().gap(gui::px(6));
  if (e.featured) badges.child(badge("star", en ? "Featured" : "Em destaque", ui::lime));
  if (e.ticket) badges.child(badge("key-round", en ? "Ticketed" : "Com ingresso", ui::white_a(0.92f)));
  badges.child(badge(std::nullopt,
                     e.is_public ? (en ? "Open to visitors" : "Aberto a visitantes") : (en ? "Members only" : "Só membros"),
                     ui::white_a(0.85f)));
  auto status_row = gui::div().id("evd-status").flex_row().items_center().gap(gui::px(6));
  if (live) status_row.child(live_dot(7, 10));
  status_row.child(gui::div().text_size(13.5f).text_color(live ? kLive : ui::white_a(0.85f)).child(status));
  // Stays almost clear over the top fifth, then darkens to 0.78 at the bottom, where the title and
  // status sit, so light text stays readable on a bright picture.
  gui::LinearGradient shade{180, {{ui::black_a(0.05f), 0}, {ui::black_a(0.05f), 0.2f}, {ui::black_a(0.78f), 1}}};
  // The layers go in painting order: picture, shade, then text. Moving the shade to the end would
  // dim the title and badges too.
  auto cover = gui::div().id("evd-cover").relative().w_full().h(gui::px(210)).rounded_t(23).overflow_hidden()
                   .child(gui::div().absolute().inset(gui::px(0)).child(std::move(picture)))
                   .child(gui::div().absolute().inset(gui::px(0)).bg(shade))
                   .child(gui::div().absolute().left(gui::px(24)).right(gui::px(24)).bottom(gui::px(20)).flex_col()
                              .gap(gui::px(8)).child(std::move(badges))
                              .child(gui::div().text_size(28).font_weight(700).line_height(32)
                                         .text_color(ui::white_a(0.97f)).child(e.title))
                              .child(std::move(status_row)));

  // Body.
  auto body = gui::div().flex_col().w_full().pt(gui::px(16)).pb(gui::px(24)).px(gui::px(24));
  const std::string when = texts::date_time(e.start_at, now, lang) + " · " + duration_label(e.duration);
  std::optional<std::string> zone_line;
  // Compared with the device's offset at the event's start, not today's, so a daylight-saving
  // change between now and then is taken into account. An event at -180 seen on a device at -240
  // gets the second line; with equal offsets it would only repeat the first.
  if (e.tz_offset != texts::utc_offset_minutes(e.start_at)) {
    zone_line = texts::scheduled_for(texts::clock_time(e.start_at, static_cast<int32_t>(e.tz_offset), lang),
                                     texts::gmt_label(static_cast<int32_t>(e.tz_offset)), lang);
  }
  body.child(info_row("calendar", when, zone_line).id("evd-when"));
  if (has_room) {
    // Any kind but "live" is shown as a hangout; `build_event` writes either "live" or "voice".
    const bool live_kind = e.link_kind == "live";
    std::string room_name;
    for (const auto& [id, label] : rooms) {
      if (id == *e.link_channel) room_name = label;
    }
    const std::string kind_label = live_kind ? (en ? "Live" : "Ao vivo") : (en ? "Hangout" : "Conversa");
    body.child(info_row(live_kind ? "radio" : "volume-2",
                        kind_label + " · " + (en ? "In " : "Na sala ") + room_name, std::nullopt)
                   .id("evd-room"));
  }
  if (ticket_line) body.child(info_row("key-round", *ticket_line, std::nullopt).id("evd-ticket"));
  if (!e.description.empty()) {
    body.child(gui::div().mt(gui::px(10)).text_size(14.5f).line_height(21).text_color(ui::text_muted)
                   .child(e.description));
  }

  // Main action, faces and summary.
  gui::Div action = gui::div();
  // The order matters. An unsold ticket comes first, so a non-staff viewer without one is offered
  // neither Join nor Going; once the entitlement arrives the button is gone and the next cases
  // apply. Join needs a running event with a room, and all else falls to the attendance toggle.
  if (ticket_button) {
    action = std::move(*ticket_button);
  } else if (live && has_room) {
    action = ui::button("evd-join", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2))
                 .child(ui::icon("arrow-right", ui::on_lime, 15))
                 .on_click(on_shell(weak, [community, event](Shell& sh, gui::Window&, Cx& c) {
                   // Closes the modal first, so the room isn't entered behind it.
                   sh.modal.reset();
                   shell::with_store(c.app(), sh.core(), [&](Store& s) { s.enter_event_room(community, event); });
                   c.notify();
                 }));
  } else {
    // Copied at render time, so a click sends the opposite of what the button showed, even if the
    // record has changed since.
    const bool going = e.me;
    action = (going ? ui::button("evd-rsvp", ui::ButtonKind::Outline, en ? "Going" : "Vou").child(ui::icon("check", ui::lime, 15))
                    : ui::button("evd-rsvp", ui::ButtonKind::Primary, en ? "Going" : "Vou"))
                 .on_click(on_shell(weak, [community, event, going](Shell& sh, gui::Window&, Cx& c) {
                   online_or_notice(sh, c.app(), [&](Store& s) { s.event_rsvp(community, event, !going); });
                 }));
  }
  auto faces = gui::div().id("evd-faces").flex_row().items_center();
  // Counts faces drawn, not faces visited: when the viewer is among the first five, a sixth entry
  // can still fill the row. The viewer is left out because the summary already speaks of them.
  size_t shown = 0;
  for (const auto& face : e.faces) {
    if (shown == 5) break;
    if (face.id == me) continue;
    const store::UserCard card = st.user(face.id);
    records::LiveUser u;
    u.id = face.id;
    // The name prefers the store's card and falls back to the event's copy; the photo goes the
    // other way round.
    u.name = card.name.empty() ? face.name : card.name;
    u.photo = !face.photo.empty() ? face.photo : card.photo.value_or(std::string());
    auto frame = gui::div().id("evd-face-" + face.id).rounded_full().border(2).border_color(ui::packed_rgb(0x20201e))
                     .child(ui::avatar(ui::avatar_sized(u, 28)));
    // From the second face on, each one overlaps the one before it by 8 pixels.
    if (shown > 0) frame.ml(gui::px(-8));
    faces.child(std::move(frame));
    ++shown;
  }
  body.child(gui::div().flex_row().items_center().gap(gui::px(12)).mt(gui::px(18)).w_full()
                 .child(std::move(action)).child(std::move(faces))
                 .child(gui::div().id("evd-summary").text_size(13).text_color(ui::text_muted).child(summary(e, en))));
  if (!live && has_room) {
    body.child(gui::div().mt(gui::px(10)).child(ui::hint_text(
        member ? (en ? "The Join button shows up when it starts." : "O botão Entrar aparece quando começar.")
               : (en ? "Join opens the community and the event room." : "Entrar abre a comunidade e a sala do evento."))));
  }

  if (can_manage) {
    // `transient_flag` is the pending cancel question: while it is set, the confirmation box
    // replaces the whole host row, so editing or featuring can't be started halfway through.
    if (!shell.event_form.transient_flag) {
      auto edit = ui::button("evd-edit", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).edit))
                      .h(gui::px(34)).child(ui::icon("pencil", ui::text_muted, 13))
                      .on_click(on_shell(weak, [](Shell& sh, gui::Window&, Cx& c) {
                        // On the next render `EventModal` picks the form because of this flag. The
                        // old error is dropped so the form doesn't open with a message from an
                        // earlier attempt.
                        sh.event_form.editing = true;
                        sh.controls.event_form_error.reset();
                        c.notify();
                      }));
      const bool featured = e.featured;
      auto feature = ui::button("evd-feature", ui::ButtonKind::Outline,
                                featured ? (en ? "Unfeature" : "Tirar destaque") : (en ? "Feature" : "Destacar"))
                         .h(gui::px(34)).child(ui::icon("star", featured ? ui::lime : ui::text_muted, 13))
                         .on_click(on_shell(weak, [community, event, featured](Shell& sh, gui::Window&, Cx& c) {
                           online_or_notice(sh, c.app(), [&](Store& s) {
                             // Passing no event clears the community's featured one; passing this
                             // event's id sets it.
                             s.feature_event(community, featured ? std::nullopt : std::optional<std::string_view>(event));
                           });
                         }));
      auto cancel = ui::button("evd-cancel", ui::ButtonKind::Danger, en ? "Cancel event" : "Cancelar evento")
                        .h(gui::px(34)).on_click(on_shell(weak, [](Shell& sh, gui::Window&, Cx& c) {
                          // Only asks the question; nothing reaches the store until the second
                          // button is pressed.
                          sh.event_form.transient_flag = true;
                          c.notify();
                        }));
      // The empty growing element pushes the cancel button to the far end, away from the two
      // harmless ones.
      body.child(gui::div().id("evd-host").flex_row().items_center().gap(gui::px(8)).mt(gui::px(18)).pt(gui::px(16))
                     .border_t(1).border_color(ui::white_a(0.14f)).w_full()
                     .child(std::move(edit)).child(std::move(feature)).child(gui::div().flex_1())
                     .child(std::move(cancel)));
    } else {
      auto keep = ui::button("evd-keep", ui::ButtonKind::Outline, en ? "Keep it" : "Manter")
                      .h(gui::px(34)).on_click(on_shell(weak, [](Shell& sh, gui::Window&, Cx& c) {
                        sh.event_form.transient_flag = false;
                        c.notify();
                      }));
      auto go = ui::button("evd-cancel-go", ui::ButtonKind::Danger, en ? "Cancel event" : "Cancelar evento")
                    .h(gui::px(34)).bg(ui::danger).text_color(gui::white())
                    .on_click(on_shell(weak, [community, event](Shell& sh, gui::Window&, Cx& c) {
                      // The question is withdrawn along with the modal, so a page opened later
                      // doesn't start on the confirmation. These Shell changes happen whether or
                      // not the gateway is ready; the store call after them is the part that
                      // depends on it.
                      sh.event_form.transient_flag = false;
                      sh.modal.reset();
                      c.notify();
                      online_or_notice(sh, c.app(), [&](Store& s) { s.cancel_event(community, event); });
                    }));
      body.child(gui::div().id("evd-confirm").flex_col().gap(gui::px(12)).mt(gui::px(18)).p(gui::px(14)).rounded(14)
                     .bg(ui::danger.alpha(0.08f)).border_1().border_color(ui::danger.alpha(0.25f)).w_full()
                     .child(gui::div().text_size(13.5f).line_height(19).text_color(ui::text_primary)
                                .child(en ? "Cancel it? Everyone going gets a notice."
                                          : "Cancelar mesmo? Quem marcou Vou recebe um aviso."))
                     .child(gui::div().flex_row().gap(gui::px(8)).child(std::move(keep)).child(std::move(go))));
    }
  }
  return gui::AnyElement(gui::div().id("evd").flex_col().w_full().child(std::move(cover)).child(std::move(body)));
}

// Chooses the face on each render from two things: whether there is an event to show and whether
// the form is in editing mode. The form receives the event id too, which tells an edit from a
// creation.
gui::AnyElement EventModal(Shell& shell, const std::string& community, const std::optional<std::string>& event,
                           float max_height, gui::Window& w, Cx& cx) {
  std::optional<std::string> shown = event;
  if (!shown) {
    // An event this form just created becomes the modal's own.
    shell.follow_created_event(cx);
    // Read again after the follow-up call, since that call may have given the modal an event or
    // left none open. With no id found, the creation form stays.
    if (const auto* m = shell.modal ? shell.modal->as<Modal::Event>() : nullptr) shown = m->event;
  }
  gui::AnyElement content = shown && !shell.event_form.editing ? EventPage(shell, community, *shown, w, cx)
                                                               : EventForm(shell, community, shown, w, cx);
  // The outer box caps the height and scrolls; the inner one refuses to shrink, so tall content
  // keeps its natural height and overflows rather than being squeezed.
  return gui::AnyElement(gui::div().id("ev-modal").flex_col().w_full().max_h(gui::px(max_height)).overflow_y_scroll()
                             .child(gui::div().flex_none().w_full().child(std::move(content))));
}

}  // namespace zuna::eventos
