/*
 * Draws a community's events block for the channel list: a header, then up to three upcoming
 * events, each with a join or a going pill. The block reads the Store without tracking it, so
 * `events_block_digest` has to fold in whatever the block shows, or a change would stay undrawn.
 * Clicks come back through a weak Shell handle and either open the event modal or act on the
 * Store. `install_event_views` hands the block, its digest and the modal's drawing function to the
 * tables that call them.
 */
#include <cctype>

#include "gui/src/window.hpp"
#include "zuna-app/src/store_timer.hpp"
#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::eventos {

namespace {

// The hue is a fraction of a full turn, so 143.9 degrees is written as about 0.4, a green. The
// live dot, its glow and the live label share it.
const gui::Hsla kLive = gui::hsla(143.9f / 360.f, 0.934f, 0.478f);

// With no event id the modal is opened for a new event, as the plus button and the empty row do; a
// row passes its own id.
void open_event(Shell& sh, gui::Window& w, Cx& cx, const std::string& community, std::optional<std::string> event) {
  sh.open_modal(Modal::Event{community, std::move(event)}, w, cx);
}

// A number keeps the word after it on its line ("1 h 3 min" breaks only between "h" and "3"):
// the card's narrow column wrapped a lone "min" onto a line of its own.
std::string numbers_keep_their_units(const std::string& text) {
  std::string out;
  // A no-break space takes two bytes in UTF-8 where the plain space took one, so the four spare
  // bytes cover four replacements before the string has to grow.
  out.reserve(text.size() + 4);
  for (size_t i = 0; i < text.size(); ++i) {
    // In "1 h 3 min" the spaces after 1 and after 3 are replaced, while the one between "h" and
    // "3" stays breakable. The index checks come before the neighbours are read, so a space at
    // either end is copied as it is. The casts matter because the character tests are undefined
    // for the negative values that UTF-8 bytes can give.
    const bool between = text[i] == ' ' && i > 0 && i + 1 < text.size() &&
                         std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                         std::isalpha(static_cast<unsigned char>(text[i + 1]));
    if (between) out += "\xc2\xa0";  // no-break space
    else out += text[i];
  }
  return out;
}

}  // namespace

// Returns the pill without a click handler; the caller attaches one to suit what the pill does.
// The check icon has the colour meant for the lime fill, so `check` goes together with `primary`,
// as the going pill does by passing the same flag for both.
gui::Div action_pill(std::string id, std::string label, bool primary, bool check) {
  auto pill = gui::div().id(std::move(id)).flex_row().items_center().gap(gui::px(5)).h(gui::px(28)).px(gui::px(11))
                  .rounded(9).text_size(12.5f).font_weight(600).cursor_pointer().flex_shrink_0();
  if (primary) {
    pill.bg(ui::lime).text_color(ui::on_lime);
  } else {
    pill.border_1().border_color(ui::white_a(0.10f)).text_color(ui::text_primary)
        .hover([](gui::StyleEdit& e) { e.bg(ui::icon_hover_fill); });
  }
  if (check) pill.child(ui::icon("check", ui::on_lime, 12));
  return std::move(pill).child(std::move(label));
}

std::optional<gui::AnyElement> CommunityEventsTab(Shell& shell, const std::string& community, gui::Window&,
                                                  Cx& cx) {
  // Drawn in the channel list, whose view follows a digest (`events_block_digest`).
  const Store& st = *shell.core().peek().store;
  const store::Community* c = st.community(community);
  if (!c) return std::nullopt;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  // One reading of the server clock serves the list, the live test and the status labels, so they
  // cannot disagree within a render.
  const int64_t now = st.server_now_ms();
  const auto upcoming = st.community_upcoming_events(community, now);
  const std::string me = st.me ? st.me->id : std::string();
  const bool can_schedule = c->has_permission(me, "events");
  // The block vanishes when it has nothing to list and the user may not add anything. Past this
  // line an empty list therefore implies the permission, which is why the empty row below can
  // offer scheduling without asking again.
  if (upcoming.empty() && !can_schedule) return std::nullopt;
  const std::string fallback = store::cover_art_for(c->id, c->cover_art);
  // The click handlers live in the element tree, so they hold the Shell weakly and copy the
  // community id instead of keeping references into this call.
  auto weak = cx.weak_entity();

  auto header = gui::div().flex_row().items_center().justify_between().w_full()
                    .child(gui::div().text_size(11).font_weight(500).text_color(ui::text_faint)
                               .child(ui::to_upper(en ? "Events" : "Eventos")));
  if (can_schedule) {
    header.child(ui::tooltip(gui::div().id("ev-add").size(gui::px(20)).rounded(6).flex().items_center().justify_center()
                                 .cursor_pointer().hover([](gui::StyleEdit& e) { e.bg(ui::hover_fill); })
                                 .child(ui::icon("plus", ui::text_faint, 14))
                                 .on_click([weak, community](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                   weak.update(app, [&](Shell& sh, Cx& c2) { open_event(sh, w, c2, community, std::nullopt); });
                                 }),
                             en ? "New event" : "Novo evento"));
  }
  auto col = gui::div().id("ev-tab").flex_col().gap(gui::px(6)).w_full().child(std::move(header));
  if (upcoming.empty()) {
    col.child(gui::div().id("ev-schedule").flex_row().items_center().gap(gui::px(10)).h(gui::px(36)).px(gui::px(10))
                  .rounded(10).cursor_pointer().text_size(13.5f).text_color(ui::text_muted)
                  .hover([](gui::StyleEdit& e) { e.bg(ui::white_a(0.04f)).text_color(ui::text_primary); })
                  .child(ui::icon("calendar-plus", ui::text_faint, 16))
                  .child(en ? "Schedule an event" : "Marcar um evento")
                  .on_click([weak, community](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                    weak.update(app, [&](Shell& sh, Cx& c2) { open_event(sh, w, c2, community, std::nullopt); });
                  }));
    return gui::AnyElement(std::move(col));
  }
  // The digest loop stops at the same three events; raising one limit without the other would
  // leave drawn rows that no digest follows.
  for (size_t i = 0; i < upcoming.size() && i < 3; ++i) {
    const store::EventInfo& e = upcoming[i];
    // The start belongs to the live span and the end does not: an event from 1000 to 2000 is live
    // at 1000 and no longer live at 2000.
    const bool live = e.start_at <= now && now < e.ends_at;
    const std::string label = numbers_keep_their_units(texts::event_status(e.start_at, e.ends_at, now, lang));
    // Tells the events clock which times are on screen. When it answers true the store timer is
    // woken, since the label just drawn changes with time and not with user action.
    if (store::note_event_shown(st, e.start_at, e.ends_at, now)) wake_store_timer(cx.app());
    auto line = gui::div().flex_row().items_center().gap(gui::px(5)).text_size(12);
    if (live) {
      line.child(gui::div().size(gui::px(6)).rounded_full().bg(kLive).shadow({kLive.alpha(0.6f), {0, 0}, 8, 0}))
          .child(gui::div().text_color(kLive).child(label));
    } else {
      line.child(gui::div().text_color(ui::text_muted).child(label));
    }
    // Joining takes both a running event and a linked channel. A live event without a channel
    // keeps the going pill.
    const bool join = live && e.link_channel.has_value();
    gui::Div pill = join ? action_pill("evj-" + e.id, std::string(texts::MainTexts::for_language(en).join_2), true, false)
                         : action_pill("evr-" + e.id, en ? "Going" : "Vou", e.me, e.me);
    if (join) {
      pill.on_click([weak, community, id = e.id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        // The pill sits inside a row that has its own click handler, so without this the press
        // would open the event modal as well.
        w.stop_propagation();
        weak.update(app, [&](Shell& sh, Cx& c2) {
          shell::with_store(c2.app(), sh.core(), [&](Store& s) { s.enter_event_room(community, id); });
        });
      });
    } else {
      // `going` is the mark as drawn, and the click sends its opposite: a row showing the check
      // sends false. The digest includes the mark, so a changed answer redraws the row with a
      // fresh capture.
      pill.on_click([weak, community, id = e.id, going = e.me](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        w.stop_propagation();
        weak.update(app, [&](Shell& sh, Cx& c2) {
          shell::with_store(c2.app(), sh.core(), [&](Store& s) {
            // The connection is tested at the click and not at the render, as it may have dropped
            // in between. The early return keeps the RSVP from being made at all.
            if (!comunidade::can_send(s)) {
              store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
              return;
            }
            s.event_rsvp(community, id, !going);
          });
        });
      });
    }
    // The event's own cover wins; the community's art, worked out once before the loop, fills in
    // for events that have none.
    auto picture = ui::art_source(e.cover.empty() ? std::string_view(fallback) : std::string_view(e.cover),
                                  ui::ArtKind::Thumb);
    picture.size_full().cover();
    // The border is there on ordinary rows too, fully transparent, so a featured row gets its lime
    // outline without its content shifting by a pixel. The id is copied into the handler because
    // the event list ends with this call.
    col.child(gui::div().id("ev-" + e.id).flex_row().items_center().gap(gui::px(10)).p(gui::px(8)).rounded(12)
                  .bg(ui::white_a(0.03f)).border_1()
                  .border_color(e.featured ? ui::lime.alpha(0.35f) : ui::white_a(0))
                  .cursor_pointer().hover([](gui::StyleEdit& s) { s.bg(ui::white_a(0.06f)); })
                  .child(gui::div().size(gui::px(40)).rounded(9).overflow_hidden().flex_shrink_0().child(std::move(picture)))
                  .child(gui::div().flex_col().gap(gui::px(2)).flex_1().min_w(gui::px(0))
                             .child(gui::div().text_size(13.5f).font_weight(600).text_color(ui::text_primary).truncate()
                                        .child(e.title))
                             .child(std::move(line)))
                  .child(std::move(pill))
                  .on_click([weak, community, id = e.id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                    weak.update(app, [&](Shell& sh, Cx& c2) { open_event(sh, w, c2, community, id); });
                  }));
  }
  return gui::AnyElement(std::move(col));
}

// Follows the same steps as `CommunityEventsTab`, so a new value shown there needs a matching
// entry here. An unknown community adds only the false flag, which lets the block appear once the
// community is known.
uint64_t events_block_digest(const Store& st, const std::string& community) {
  ui::Digest d;
  const store::Community* c = st.community(community);
  d.add(c != nullptr);
  if (!c) return d.h;
  const texts::Lang lang = texts::lang_of(st.english);
  const int64_t now = st.server_now_ms();
  const auto upcoming = st.community_upcoming_events(community, now);
  const std::string me = st.me ? st.me->id : std::string();
  // The full number of upcoming events goes in, not just the three drawn, because the empty and
  // filled layouts depend on it.
  d.add(st.english).add(c->has_permission(me, "events")).add(upcoming.size());
  d.add(store::cover_art_for(c->id, c->cover_art));
  for (size_t i = 0; i < upcoming.size() && i < 3; ++i) {
    const store::EventInfo& e = upcoming[i];
    // The live flag and the label go in place of the time itself. Adding `now` would move the
    // digest at each reading and redraw the block for nothing.
    d.add(e.id).add(e.title).add(e.cover).add(e.featured).add(e.me).add(e.start_at <= now && now < e.ends_at);
    // `value_or` alone would make a missing channel look like an empty one, so its presence is
    // added separately; the join pill depends on it.
    d.add(e.link_channel.value_or("")).add(e.link_channel.has_value());
    d.add(texts::event_status(e.start_at, e.ends_at, now, lang));
  }
  return d.h;
}

// Has to run before the modal layer or the community view looks up these entries.
void install_event_views() {
  modals::kind_table()[static_cast<size_t>(ModalKind::event)] =
      [](Shell& s, const Modal& m, gui::Window& w, Cx& cx, float budget) -> gui::AnyElement {
    // The entry is stored under `ModalKind::event` and must be called with a modal holding
    // `Modal::Event`, as the pointer is used directly.
    const auto* e = m.as<Modal::Event>();
    return EventModal(s, e->community, e->event, budget, w, cx);
  };
  comunidade::view_slots().events_block = [](Shell& s, const std::string& community, gui::Window& w, Cx& cx) {
    return CommunityEventsTab(s, community, w, cx);
  };
  comunidade::view_slots().events_digest = events_block_digest;
}

}  // namespace zuna::eventos
