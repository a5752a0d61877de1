/*
 * Builds the explore page: the search and filter row, then grids of official, discoverable and own
 * communities. `explore_digest` tells the page host when the page has to be drawn again, and
 * `ExplorePage` turns the store into an `ExploreModel` whose cards become separate `CardView`
 * entities. Model and card views are kept in the shell's page views between renders, and a card
 * view is reused as long as its `card_digest` holds. Since the store is read untracked, a value
 * that is drawn but left out of the digests would go stale on screen.
 */
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/explorar/card_view.hpp"

#include <algorithm>
#include <cmath>

#include "gui/src/grid.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/anuncios/sponsored.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/explorar/country_picker.hpp"
#include "zuna-app/src/explorar/labels.hpp"
#include "zuna-app/src/explorar/next_event.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/pages/home_calls.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-app/src/store_timer.hpp"
#include "zuna-core/src/store/events_clock.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::explorar {

using shell::with_store;

namespace {

gui::Hsla white_at(float a) { return gui::white().alpha(a); }

// The topic chips in the order they show; their names are the community categories'.
constexpr std::string_view kTopics[] = {"games", "study", "languages", "work", "tech",   "creators",
                                        "art",   "music", "food",      "sports", "friends", "other"};

// Wraps a store action as a click handler: the action runs inside the shell's update, and the
// shell is then notified so the page shows the result. `f` is copied into the handler, so it must
// capture by value whatever it needs at click time.
template <class F>
gui::ClickHandler store_click(gui::WeakEntity<Shell> shell, F f) {
  return [shell, f](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
      with_store(sh, app, f);
      c.notify();
    });
  };
}

const gui::Hsla kCardFill = gui::hsla(0.1667f, 0.032f, 0.122f);

// The search field, made on the first render; each change of its text sets the filter's query.
const gui::Entity<gui::TextInput>& search_input(Shell& sh, const Store& s, gui::Context<Shell>& cx) {
  pages::PageState& ps = sh.pages;
  const std::string placeholder = s.english ? "Search communities" : "Buscar comunidades";
  if (!ps.explore_search) {
    ps.explore_search = cx.app().new_entity<gui::TextInput>();
    // The text is filled from the stored query before the listener below is attached, so this
    // first fill does not come back as a filter change.
    ps.explore_search->update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_placeholder(placeholder, tc);
      t.set_text(s.frames.directory_q, tc);
    });
    // Weak: the Shell owns the input, and a strong handle in its own listener outlives the app.
    const gui::WeakEntity<gui::TextInput> weak_input = ps.explore_search->downgrade();
    // The listener is kept in the page state beside the input it follows. It passes nullopt for
    // topic and country, which leaves both as they were while the user types.
    ps.explore_listener =
        cx.subscribe(*ps.explore_search, [weak_input](Shell& sh2, const gui::TextInputChange&, gui::Context<Shell>& c) {
          auto input = weak_input.upgrade();
          if (!input) return;
          const std::string text = input->read(c.app()).text();
          with_store(sh2, c.app(), [&](Store& st) { st.set_explore_filter(text, std::nullopt, std::nullopt); });
          c.notify();
        });
    ps.explore_lang = s.english;
  } else if (ps.explore_lang != s.english) {
    // A change of language replaces just the placeholder; what the user has typed stays. The
    // language is remembered so that other renders leave the input alone.
    ps.explore_search->update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_placeholder(placeholder, tc);
      tc.notify();
    });
    ps.explore_lang = s.english;
  }
  return *ps.explore_search;
}

// The 1180 px limit and the 40 px side padding are also the numbers `explore_columns` reckons
// with, so they have to change together.
gui::Div centred(gui::Div d) {
  d.w_full().max_w(1180).mx_auto().px(40);
  return d;
}

gui::Div section_heading(std::string text) {
  return centred(gui::div().mt(32).mb(6).text_size(22).line_height(26).font_weight(600).text_color(white_at(0.96f)).child(
      std::move(text)));
}

// The 16 px gap is shared with the discover grid and with `explore_columns`.
gui::Div grid(std::string id, uint32_t cols) {
  return centred(gui::div().id(std::move(id)).grid_cols(int(cols)).gap(16).py(10));
}

// "Clear this field" for `Store::set_explore_filter` (a bare nullopt would mean "leave it").
std::optional<std::optional<std::string>> cleared() { return std::optional<std::optional<std::string>>(std::in_place); }

// Draws one card from its own data; the store is passed along just for `JoinButton`. `self` is the
// card's view, notified on hover, while `weak` is the shell that carries out clicks. `ticking` is
// set when an animation is running, and the caller then has to add a frame ticker.
gui::Div community_card(const Card& c, const CardArgs& a, bool& ticking, gui::WeakEntity<Shell> weak, const Store& s,
                        gui::WeakEntity<CardView> self) {
  const bool en = a.en;
  const std::string key = "x-" + c.id;
  const pages::HoverValue hv = pages::hover_progress(key, 1200);
  // Or-ed in, so an animation already reported by the caller is not lost.
  ticking |= hv.animating;
  const NameSize ns = name_size(c.name);
  auto foot = gui::div().absolute().left(gui::px(24)).right(gui::px(24)).bottom(gui::px(22)).flex_col();
  foot.child(gui::div()
                 .id("x-name-" + c.id)
                 .w_full()
                 .mb(gui::px(8))
                 .text_size(ns.size)
                 .line_height(ns.line)
                 .font_weight(700)
                 .text_color(white_at(0.96f))
                 .line_clamp(2)
                 .child(c.name));
  if (!c.description.empty())
    foot.child(gui::div().w_full().text_size(13.5).line_height(20).text_color(white_at(0.80f)).line_clamp(2).child(c.description));
  auto pills = gui::div().id("x-stats-" + c.id).flex_1().min_w(gui::px(0)).flex_row().flex_wrap().items_center().gap(6);
  for (const auto& t : c.stats) pills.child(pages::glass_pill(t));
  // The owner's name is a filler: it appears when the caller gave one and the card has fewer than
  // two stats.
  if (a.by && c.stats.size() < 2) pills.child(pages::glass_pill(texts::by_name(*a.by, texts::lang_of(en))));
  const std::string id = c.id;
  const bool member = c.member;
  const uint8_t state = c.join;
  gui::AnyElement action;
  // These two buttons have no handler, so a press on them falls through to the card's own click,
  // which opens or joins the community. The buttons made by `JoinButton` act for themselves and
  // stop the press.
  if (state == kNoJoin) {
    action = member ? gui::AnyElement(ui::button("xb-" + id, ui::ButtonKind::Light, std::string(texts::MainTexts::for_language(en).open)).h(40))
                    : gui::AnyElement(ui::button("xb-" + id, ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2))
                                          .h(40)
                                          .child(ui::icon("arrow-right", gui::Hsla{0.2417f, 1, 0.039f, 1}, 15)));
  } else {
    action = JoinButton(weak, id, state, "xb", en, s);  // card.entitled and card.pending are its state
  }
  foot.child(gui::div()
                 .mt(gui::px(12))
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(16)
                 .child(std::move(pills))
                 .child(gui::div().flex_shrink_0().child(std::move(action))));
  // Children are painted in the order they are added: picture, dark gradient, top pills, event
  // chip, then the text and the ring. The gradient has to come before the text to keep it
  // readable. Hovering scales the picture from 1 to 1.05, so half way through it stands at 1.025,
  // clipped by the rounded card.
  auto card = gui::div()
                  .id("x-card-" + id)
                  .relative()
                  .h(340)
                  .rounded(22)
                  .overflow_hidden()
                  .bg(kCardFill)
                  .cursor_pointer()
                  .child(ui::framed_image(ui::art_image(c.cover, ui::ArtKind::Full), c.framing, gui::Corners::all(22),
                                          1.f + 0.05f * hv.value, hv.animating))
                  .child(gui::div().absolute().inset(0).rounded(22).bg(gui::LinearGradient{
                      180, {{gui::black().alpha(0), 0.35f}, {gui::black().alpha(0.78f), 1.f}}}));
  // Takes two grid columns, so the page must set `featured` only when the grid has at least two.
  if (a.featured) card.col_span(2);
  // The category and access pills share one row at the top. When either is present the event chip
  // starts at 58 px to clear that row, otherwise at 16 px.
  const bool top_row = !c.category.empty() || c.access;
  if (top_row) {
    auto row = gui::div().id("x-top-" + id).absolute().top(18).left(18).right(18).flex_row().items_center().justify_between().gap(8);
    if (!c.category.empty()) row.child(pages::glass_pill(c.category));
    if (c.access) row.child(pages::glass_pill(*c.access));
    card.child(std::move(row));
  }
  if (c.next_event) {
    card.child(gui::div()
                   .id("x-event-" + id)
                   .absolute()
                   .top(gui::px(top_row ? 58 : 16))
                   .left(16)
                   .right(16)
                   .child(NextEventChip(weak, id, *c.next_event, a.now, en)));
  }
  card.child(std::move(foot)).child(pages::corner_ring(22));
  // A directory card opens the preview, whatever its join state, and leaves joining to its button.
  // Cards made from community records have no join state: a member enters at once, and a
  // non-member joins with a sound.
  card.on_click([weak, id, member, state](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
      if (state != kNoJoin) {
        sh.open_modal(Modal::CommunityPreview{id}, w, cx);
      } else if (member) {
        with_store(sh, app, [&](Store& st) { st.enter_community(id); });
      } else {
        with_store(sh, app, [&](Store& st) {
          st.play_sfx(3);
          st.join_community(id);
        });
      }
      cx.notify();
    });
  });
  // Records the hover under the key that `hover_progress` reads, then notifies this card's view
  // alone so the zoom starts without redrawing the page.
  card.on_hover([key, self](bool hovered, gui::Window&, gui::App& app) {
    pages::set_hover(key, hovered);
    self.update(app, [](CardView&, gui::Context<CardView>& cx) { cx.notify(); });
  });
  return card;
}

}  // namespace

// Chooses font size and line height by the length in characters. UTF-8 continuation bytes are
// skipped, so "São Paulo" counts as 9 although it takes 10 bytes. Names of up to 16 characters get
// 30/36, 17 to 34 get 27/32, and longer ones 24/29.
NameSize name_size(std::string_view name) {
  size_t n = 0;
  for (unsigned char ch : name) n += (ch & 0xC0) != 0x80;
  if (n < 17) return {30, 36};
  if (n < 35) return {27, 32};
  return {24, 29};
}

// The 80 px are the side padding, and one 16 px gap is added back so that each column can be
// counted together with its gap. A width of 1440 is clamped to 1180, and 1116 / 346 gives 3
// columns; a width of 800 leaves 715, and 651 / 346 gives 1. The upper clamp means a wider window
// never gets more than 3.
uint32_t explore_columns(float width) {
  const float usable = std::clamp(width - 85.f, 320.f, 1180.f);
  const float cols = std::floor((usable - 80.f + 16.f) / 346.f);
  // At the lower clamp of 320 the division gives 0, and a grid needs at least one column.
  return cols < 1 ? 1 : uint32_t(std::min(cols, 65535.f));
}

// Maps a directory entry to the number `JoinButton` switches on. Membership is tested first, so a
// joined paid community gives 0 and not 5. A community joined by request gives 3 when either the
// entry or the local set of requests says one was made, otherwise 2. An access value not listed
// here counts as open and gives 1.
uint8_t join_state(const Store& s, const records::RelayCommunity& e) {
  if (e.joined.value_or(false)) return 0;
  if (e.access == "paid") return 5;
  if (e.access == "invite") return 4;
  if (e.access == "request")
    return e.requested.value_or(false) || s.frames.join_requests.contains(e.id) ? 3 : 2;
  return 1;
}

// Makes the action for one join state; `prefix` keeps the element ids apart when the same
// community's button is drawn in more than one place. Each handler stops the press first, because
// the button may sit on a card that reacts to clicks itself.
gui::AnyElement JoinButton(gui::WeakEntity<Shell> shell, const std::string& id, uint8_t state, const std::string& prefix,
                           bool en, const Store& s) {
  const std::string eid = prefix + "-" + id;
  auto stop = [](gui::Window& w) { w.stop_propagation(); };
  auto arrow = [](gui::Div b) {
    b.child(ui::icon("arrow-right", gui::Hsla{0.2417f, 1, 0.039f, 1}, 15));
    return b;
  };
  switch (state) {
    case 0:
      return ui::button(eid, ui::ButtonKind::Light, std::string(texts::MainTexts::for_language(en).open))
          .h(40)
          .on_click([shell, id, stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            stop(w);
            shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
              // The button can also stand inside a modal, so whatever modal is open is closed
              // before the community is entered.
              sh.modal.reset();
              with_store(sh, app, [&](Store& st) { st.enter_community(id); });
              c.notify();
            });
          });
    case 1:
      return arrow(ui::button(eid, ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).join_2)).h(40))
          .on_click([shell, id, stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            stop(w);
            shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
              sh.modal.reset();
              with_store(sh, app, [&](Store& st) {
                st.play_sfx(3);
                st.join_community(id);
              });
              c.notify();
            });
          });
    case 2:
      return ui::button(eid, ui::ButtonKind::Primary, en ? "Ask to join" : "Pedir para entrar")
          .h(40)
          .on_click([shell, id, stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            stop(w);
            shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
              // No modal is closed here: the user stays where they are, and the redraw can show
              // the request as sent.
              with_store(sh, app, [&](Store& st) { st.request_to_join(id); });
              c.notify();
            });
          });
    case 3:
      // Not a button but a label. It still swallows the press, which would otherwise reach the
      // card below and open its preview.
      return gui::div()
          .id(eid)
          .flex_row()
          .items_center()
          .gap(8)
          .h(40)
          .px(16)
          .rounded(12)
          .bg(gui::black().alpha(0.35f))
          .border_1()
          .border_color(white_at(0.16f))
          .child(ui::icon("check", ui::lime, 15))
          .child(gui::div().text_size(14).font_weight(500).text_color(white_at(0.86f)).child(std::string(texts::AccountTexts::for_language(en).request_sent)))
          .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
    case 4:
      return ui::button(eid, ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).i_have_invite))
          .h(40)
          .bg(gui::black().alpha(0.35f))
          .on_click([shell, stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
            stop(w);
            shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
              // The true flag asks for the joining side of the dialog, the same one the invite
              // button at the foot of the page opens.
              sh.open_modal(Modal(Modal::JoinOrCreate{true}), w, c);
              c.notify();
            });
          });
    case 5: {
      const auto& market = s.account_io.market;
      // An entitlement counts only when both its kind and its community match, so a subscription
      // to another community does not unlock this one.
      const bool entitled = std::any_of(market.entitlements.begin(), market.entitlements.end(),
                                        [&](const auto& e) { return e.kind == "community_sub" && e.ref == id; });
      const bool pending = market.pending_checkout && market.pending_checkout->first == "community_sub" &&
                           market.pending_checkout->second == id;
      auto b = arrow(ui::button(eid, ui::ButtonKind::Primary, entitled ? std::string(texts::MainTexts::for_language(en).join_2) : std::string(en ? "Subscribe" : "Assinar"))
                         .h(40));
      // While this community's checkout is pending the handler does nothing but stop the press, so
      // a second checkout cannot be started from here. A checkout for another community leaves the
      // button active.
      if (!pending) {
        b.on_click([shell, id, stop](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
          stop(w);
          shell.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
            with_store(sh, app, [&](Store& st) {
              // Read again: the entitlement may have arrived since the render.
              const auto& ents = st.account_io.market.entitlements;
              const bool now_entitled = std::any_of(ents.begin(), ents.end(), [&](const auto& e) {
                return e.kind == "community_sub" && e.ref == id;
              });
              // With the entitlement already held there is nothing to buy, and the press joins
              // directly.
              if (now_entitled) {
                st.play_sfx(3);
                st.join_community(id);
              } else {
                store::checkout(st, "community_sub", id);
              }
            });
            c.notify();
          });
        });
      } else {
        b.on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
      }
      return ui::disabled_if(std::move(b), pending);
    }
    // Other values, such as a card without a join state, get an empty element.
    default:
      return gui::div();
  }
}

namespace {

// Turns the store into the cards of the three grids. Nothing here depends on the window or on
// hovering, so the page can keep the result until its digest moves.
ExploreModel explore_model(const Store& s) {
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  const auto& f = s.frames;
  ExploreModel out;
  auto& [discover, own, official] = out;
  std::set<std::string> mine;
  for (const auto& c : s.communities) mine.insert(c.id);
  std::map<std::string, store::EventInfo> events;
  // Keyed by community, so a card shows a single event; if the list names a community twice, the
  // later entry replaces the earlier.
  for (auto& [community, e] : upcoming_events(s)) events.insert_or_assign(community, std::move(e));
  for (const auto& e : f.directory) {
    // Both tests are needed to keep joined communities out of the discover grid: the local list
    // and the directory's own flag come from different sources. The own grid shows them instead.
    if (mine.contains(e.id) || e.joined.value_or(false)) continue;
    Card c;
    c.id = e.id;
    c.name = e.name;
    c.description = e.tagline;
    c.cover = store::cover_art_for(e.id, e.photo);
    c.stats = live_calls_label(e, lang);
    c.category = category_and_country_line(e, lang);
    c.framing = e.coverFrame;
    c.access = std::string(texts::access_mode(e.access, lang).title);
    c.join = join_state(s, e);
    // The event is moved out, as the map is local and thrown away at the end.
    if (auto it = events.find(e.id); it != events.end()) c.next_event = std::move(it->second);
    discover.push_back(std::move(c));
  }
  // Shared by the official and own grids. It sets no category, access, event or join state, so
  // these cards skip the top pills and use the plain open or join button. The owner is noted for
  // members' cards only, and a missing member label simply leaves the stats empty.
  auto record_card = [&](const store::Community& m, bool member) {
    Card c;
    c.id = m.id;
    c.name = store::builders_display_name(m.id, m.name, en);
    c.description = en ? m.description.en : m.description.pt;
    c.cover = m.cover_art;
    c.framing = m.coverFrame;
    if (auto label = members_label(s.member_count(m), lang)) c.stats.push_back(std::move(*label));
    if (member && !m.owner.empty()) c.owner = m.owner;
    c.member = member;
    return c;
  };
  for (const auto& m : s.missing_official_communities()) official.push_back(record_card(m, false));
  for (const auto& m : s.communities) own.push_back(record_card(m, true));
  // `JoinButton` reads the market state for itself; the copies exist for `card_digest`, so that a
  // new entitlement or a pending checkout makes a new card view. Other join states do not depend
  // on the market and keep the defaults.
  for (auto& c : discover) {
    if (c.join != 5) continue;
    const auto& market = s.account_io.market;
    c.entitled = std::any_of(market.entitlements.begin(), market.entitlements.end(),
                             [&](const auto& e) { return e.kind == "community_sub" && e.ref == c.id; });
    c.pending = market.pending_checkout && market.pending_checkout->first == "community_sub" &&
                market.pending_checkout->second == c.id;
  }
  return out;
}

// Everything a card shows; the next event's line by the time it is drawn at.
// `until` comes down to the server time the event's line next reads differently.
uint64_t card_digest(const Card& c, const CardArgs& a, int64_t now, int64_t& until) {
  ui::Digest d;
  d.add(c.id).add(c.name).add(c.description).add(c.cover).add(c.category).add(c.member).add(c.join);
  // The number of stats goes in ahead of the stats, so lists of different lengths stay distinct
  // from the fields that follow.
  d.add(c.entitled).add(c.pending).add(c.stats.size());
  for (const auto& t : c.stats) d.add(t);
  pages::fold(d, c.owner);
  pages::fold(d, c.access);
  pages::fold(d, c.framing);
  d.add(a.featured).add(a.en);
  pages::fold(d, a.by);
  d.add(c.next_event.has_value());
  if (const auto& e = c.next_event) {
    d.add(e->id).add(e->title).add(e->me).add(e->start_at).add(e->ends_at);
    pages::fold(d, e->link_channel);
    // The time itself stays out of the digest. What it leads to goes in, the live flag and the
    // status text, so the card is replaced when its wording changes and not at each tick.
    d.add(e->start_at <= now && now < e->ends_at);
    d.add(texts::event_status(e->start_at, e->ends_at, now, texts::lang_of(a.en)));
    // Keeps the smaller value, so one variable passed through a run of calls ends up with the
    // earliest change among all those cards. A card without an event leaves it untouched.
    until = std::min(until, store::event_status_changes_at(e->start_at, e->ends_at, now));
  }
  return d.h;
}

}  // namespace

gui::AnyElement CardView::render(gui::Window&, gui::Context<CardView>& cx) {
  ++renders;
  auto k = core.upgrade();
  // The core is held weakly and may already be gone, in which case the card draws as an empty
  // element.
  if (!k) return gui::div();
  // Untracked: the page makes a new view when what the card shows changed.
  const Store& s = *k->peek().store;
  // A kept view still has the time from when it was made. The copy takes the current server time
  // instead, so a redraw on hover shows the right event line.
  CardArgs a = args;
  a.now = s.server_now_ms();
  bool ticking = false;
  gui::Div el = community_card(card, a, ticking, shell, s, cx.weak_entity());
  // Reports the event times on screen to the events clock, and wakes the store timer when the
  // clock asks for it.
  if (const auto& e = card.next_event; e && store::note_event_shown(s, e->start_at, e->ends_at, a.now))
    wake_store_timer(cx.app());
  // The ticker is added from the `ticking` flag and has the card's id in its name, so the zoom of
  // one card does not share a ticker with another.
  if (auto t = ui::frame_ticker("xc-tick-" + card.id, ticking)) el.child(std::move(*t));
  return el;
}

// Folds in everything the page shows and returns the server time at which some event line will
// next read differently, or INT64_MAX when no card has an event. The caller needs that time
// because such a change comes with no change in the store.
int64_t explore_digest(const Store& s, ui::Digest& d) {
  const auto& f = s.frames;
  d.add(s.english).add(f.directory_q).add(f.directory_loaded);
  pages::fold(d, f.directory_topic);
  pages::fold(d, f.directory_country);
  d.add(s.sponsored.has_value());
  if (const auto& ad = s.sponsored)
    d.add(ad->token).add(ad->campaign).add(ad->title).add(ad->text).add(ad->cta).add(ad->image).add(ad->destKind).add(
        ad->destName).add(ad->slot);
  const ExploreModel m = explore_model(s);
  const int64_t now = s.server_now_ms();
  int64_t until = INT64_MAX;
  for (const auto* list : {&m.discover, &m.own, &m.official}) {
    // Each list's length goes in before its cards, so a community moving from one grid to the next
    // changes the digest even if its card looks the same.
    d.add(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
      const Card& c = (*list)[i];
      // The arguments the page gives the card, but for the grid's column count (a resize
      // renders the page anyway).
      CardArgs a{false, std::nullopt, s.english, now};
      // Own cards get the same owner name as on the page, and the first is marked featured when
      // there are at least two. The digest has no window and so cannot test the columns.
      if (list == &m.own) a = CardArgs{i == 0 && list->size() >= 2, owner_name(s, c.owner), s.english, now};
      d.add(card_digest(c, a, now, until));
    }
  }
  return until;
}

// Assembles the page from top to bottom. Sections come and go with the filters: while one is set,
// the official and own grids are hidden and the discover grid serves as the result list.
gui::AnyElement ExplorePage(Shell& sh, gui::Window& w, gui::Context<Shell>& cx) {
  // Untracked: the page host follows explore_digest.
  const Store& s = *sh.core().peek().store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  auto weak = cx.weak_entity();
  const auto& f = s.frames;
  // The query counts as a filter when it is not empty; topic and country count by being present.
  const bool filtered = !f.directory_q.empty() || f.directory_topic || f.directory_country;
  const auto& input = search_input(sh, s, cx);
  const uint32_t cols = explore_columns(w.viewport_size().width);
  const int64_t now = s.server_now_ms();

  // Filters.
  auto search = gui::div()
                    .id("xp-search")
                    .flex_row()
                    .items_center()
                    .w(300)
                    .h(40)
                    .rounded(12)
                    .border_1()
                    .border_color(white_at(0.06f))
                    .bg(ui::field_fill)
                    .px(12)
                    .gap(8)
                    .child(ui::icon("search", ui::text_faint, 16))
                    .child(gui::div().flex_1().min_w(0).child(gui::AnyView(input)));
  const std::string country_label = f.directory_country ? std::string(texts::country_name(*f.directory_country, lang))
                                                        : std::string(en ? "All countries" : "Todos os países");
  auto country_chip = ui::chip("xp-country", country_label, f.directory_country.has_value())
                          .child(ui::icon("chevron-down", ui::text_muted, 13))
                          .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                            weak.update(app, [](Shell& s2, gui::Context<Shell>& c) {
                              toggle_country_picker(s2, kExplorePicker);
                              c.notify();
                            });
                          });
  // The relative box is what the picker's absolute offsets refer to, so the chip and the picker
  // must both be its children.
  auto country = gui::div().relative().child(std::move(country_chip));
  if (sh.pages.country_picker == kExplorePicker)
    country.child(CountryPicker(sh, "xpc", f.directory_country, true, kExplorePicker, w, cx));
  auto row_one = gui::div().flex_row().items_center().justify_center().gap(10).child(std::move(search)).child(std::move(country));
  if (filtered) {
    row_one.child(ui::button("xp-clear", ui::ButtonKind::Outline, en ? "Clear filters" : "Limpar filtros")
                      .h(34)
                      .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                        weak.update(app, [&](Shell& s2, gui::Context<Shell>& c) {
                          // The input keeps its own text apart from the stored query, so both have
                          // to be emptied; clearing the store alone would leave the old words in
                          // the field.
                          if (auto& in = s2.pages.explore_search) {
                            in->update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
                          }
                          s2.pages.country_picker = 0;
                          with_store(s2, app, [](Store& st) {
                            // The query is cleared with an empty string, while topic and country
                            // need `cleared()`, since a nullopt would leave them set.
                            st.set_explore_filter("", cleared(), cleared());
                          });
                          c.notify();
                        });
                      }));
  }
  auto topics = gui::div().id("xp-topics").flex_row().flex_wrap().gap(6).mt(12);
  topics.child(ui::chip("xpt-all", en ? "All topics" : "Todos os temas", !f.directory_topic)
                   .on_click(store_click(weak, [](Store& st) {
                     st.set_explore_filter(std::nullopt, cleared(), std::nullopt);
                   })));
  for (const std::string_view t : kTopics) {
    const std::string key(t);
    const bool selected = f.directory_topic && *f.directory_topic == key;
    topics.child(ui::chip("xpt-" + key, std::string(texts::community_category_label(t, texts::lang_of(en))), selected)
                     .on_click(store_click(weak, [key, selected](Store& st) {
                       st.play_sfx(3);
                       // Pressing the selected topic again takes it off: the inner optional is
                       // then empty, which clears the field. With "music" selected, pressing "art"
                       // replaces it, as one topic is held at a time.
                       st.set_explore_filter(std::nullopt,
                                             std::optional<std::optional<std::string>>(
                                                 selected ? std::nullopt : std::optional<std::string>(key)),
                                             std::nullopt);
                     })));
  }
  auto filters = centred(gui::div().relative().flex_col().child(std::move(row_one)).child(std::move(topics)));

  auto& views = shell::page_views(sh, cx);
  // The cards are worked out again only when what the page shows moved (a hover, a resize or
  // the search field render it with the same store).
  if (!views.explore_model || !views.stamp || views.explore_model_stamp != *views.stamp) {
    views.explore_model = std::make_shared<const ExploreModel>(explore_model(s));
    views.explore_model_stamp = views.stamp.value_or(0);
  }
  // This shared handle keeps the model alive for the discover grid, whose cells are made after
  // this function returns and possibly after the cache has dropped it.
  const std::shared_ptr<const ExploreModel> model = views.explore_model;
  // Without a stamp a later render could not tell whether the model still holds, so it is not
  // kept.
  if (!views.stamp) views.explore_model.reset();
  const auto& [discover, own, official] = *model;
  // The cards of the last render, kept while their data holds. The discover grid builds its
  // cells while the frame is laid out, after this render, so they are looked up from there too.
  auto previous = std::make_shared<std::unordered_map<std::string, gui::Entity<CardView>>>(std::move(views.explore_cards));
  // A moved-from map is valid but its content is unspecified, so it is emptied before the cards of
  // this render are recorded in it.
  views.explore_cards.clear();
  const std::weak_ptr<shell::PageViews> views_weak = sh.page_views;
  const gui::WeakEntity<Core> core = sh.core().downgrade();
  // Finds or makes the view of one card. The captures are copies or weak handles because the
  // discover grid calls this during layout, when the locals of the render are gone.
  auto card_view = [previous, views_weak, weak, core, now](gui::App& app, const Card& c, const CardArgs& a) {
    int64_t until = INT64_MAX;
    const uint64_t d = card_digest(c, a, now, until);
    auto it = previous->find(c.id);
    // An unchanged digest reuses the old view, and a changed one gets a new entity with the new
    // data, which is how a card's data can stay fixed for the life of its view. `until` is not
    // needed here; the digest of the whole page reports it.
    gui::Entity<CardView> v = it != previous->end() && it->second.peek().digest == d ? it->second
                                                                                      : app.new_entity<CardView>(c, a, d, weak, core);
    // The page views may have gone by the time a cell is laid out. The card is still drawn then,
    // just not remembered.
    if (auto vs = views_weak.lock()) vs->explore_cards.insert_or_assign(c.id, v);
    return gui::AnyElement(gui::view(v));
  };
  auto root = gui::div().id("explore").size_full().overflow_y_scroll().flex_col().pb(60);
  root.child(centred(gui::div().flex_col().pt(44).pb(18))
                 .child(ui::stagger_in("xh-1", 0, gui::div().text_size(44).line_height(46).font_weight(700).text_color(white_at(0.96f)).child(
                                                     std::string(texts::MainTexts::for_language(en).communities))))
                 .child(ui::stagger_in("xh-2", 1, gui::div().text_size(17).text_color(ui::text_muted).child(
                                                     std::string(texts::MainTexts::for_language(en).find_people_into_same)))));
  root.child(std::move(filters));
  const CardArgs plain{false, std::nullopt, en, now};
  if (!official.empty() && !filtered) {
    root.child(section_heading(en ? "Start here." : "Comece por aqui."));
    auto g = grid("xp-official", cols);
    for (const auto& c : official) g.child(card_view(cx.app(), c, plain));
    root.child(std::move(g));
  }
  if (!discover.empty()) {
    root.child(section_heading(filtered ? (en ? "Found." : "Encontradas.") : (en ? "To discover." : "Para conhecer.")));
    // The sponsored card takes one cell of the grid, at its slot or after the last card if the
    // slot lies beyond. With 10 cards, slot 3 stays 3 and slot 20 becomes 10. Without an advert
    // the position is SIZE_MAX, which no cell index reaches.
    const size_t ad_at = s.sponsored ? std::min<size_t>(s.sponsored->slot, discover.size()) : SIZE_MAX;
    auto cell = [model, ad = s.sponsored, ad_at, en, plain, card_view, core](size_t i, gui::Window&, gui::App& app) -> gui::AnyElement {
      if (i == ad_at) {
        bool ticking = false;
        gui::Div card = anuncios::ExploreSponsoredCard(*ad, en, core, ticking);
        if (auto t = ui::frame_ticker("xad-tick", ticking)) card.child(std::move(*t));
        return card;
      }
      // Cells after the advert are shifted by one. With the advert in cell 3, cell 2 draws card 2
      // and cell 4 draws card 3. With no advert the index is used as it is.
      return card_view(app, model->discover[i > ad_at ? i - 1 : i], plain);
    };
    // What above the grid moves it without a resize: the official row and the filter popup.
    ui::Digest above;
    // These values change what stands above the grid or how it is laid out, so together they form
    // its key.
    above.add(filtered).add(en).add(cols).add(official.size()).add(sh.pages.country_picker);
    // Every card (and the sponsored one) is 340 px high.
    auto g = gui::virtual_grid("xp-discover", "explore", discover.size() + (ad_at != SIZE_MAX), std::move(cell))
                 .columns(cols)
                 .row_height(340)
                 .cell_gap(16)
                 .overscan(170)
                 .key(above.h);
    // Repeats the measures of `centred`, so the cells line up with the section headings and the
    // other grids.
    g.w_full().max_w(1180).mx_auto().px(40).py(10);
    root.child(std::move(g));
  } else if (f.directory_loaded && filtered) {
    // Shown once the directory has loaded, so a search still on its way is not reported as having
    // no results. Without filters an empty directory shows no section here.
    root.child(section_heading(en ? "Found." : "Encontradas."));
    root.child(centred(gui::div().id("xp-nothing").py(18).text_size(14).text_color(ui::text_muted).child(
        en ? "Nothing matches these filters. Try another topic, country or word."
           : "Nada com esses filtros. Tente outro tema, país ou palavra.")));
  }
  if (!filtered) {
    root.child(section_heading(std::string(texts::MainTexts::for_language(en).communities_2)));
    auto g = grid("xp-mine", cols);
    for (size_t i = 0; i < own.size(); ++i) {
      // The first own card is made double width only when there are two columns to span and a
      // second card to stand beside it. With 3 columns and 4 communities it takes 2 columns and
      // the next card fills the row.
      const CardArgs a{i == 0 && cols >= 2 && own.size() >= 2, owner_name(s, own[i].owner), en, now};
      g.child(card_view(cx.app(), own[i], a));
    }
    root.child(std::move(g));
    // Makes the click handlers for both buttons below: false opens the dialog on creating a
    // community, true on joining one.
    auto open_dialog = [weak](bool join) {
      return [weak, join](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Shell& sh2, gui::Context<Shell>& c) {
          sh2.open_modal(Modal(Modal::JoinOrCreate{join}), w, c);
          c.notify();
        });
      };
    };
    root.child(centred(gui::div().flex_row().gap(10).mt(8))
                   .child(ui::button("x-create", ui::ButtonKind::Light, std::string(texts::MainTexts::for_language(en).start_own))
                              .child(ui::icon("plus", ui::on_lime, 15))
                              .on_click(open_dialog(false)))
                   .child(ui::button("x-invite", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).i_have_invite))
                              .on_click(open_dialog(true))));
  }
  return root;
}

}  // namespace zuna::explorar
