// The communities board of the ranking page: the own community, the podium of the first three,
// the trending projects and the rows after them.
#include <algorithm>
#include <cmath>

#include "fmt/format.h"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/explorar/ranked.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::pages {

namespace {

// Upper bound on the trending list; trending_projects stops as soon as it holds this many.
constexpr size_t kTrending = 6;
const gui::Hsla kAccent = gui::hsla(0.203f, 1.f, 0.6765f);

// Builds the click handler that opens a community. The id is captured by value because the click
// comes after the render that read it from the ranking, and the weak handle keeps the handler from
// owning the Shell. Shell and Core are updated nested, and both are notified so that both redraw
// from the changed store.
gui::ClickHandler open_community(gui::WeakEntity<Shell> weak, std::string id) {
  return [weak, id = std::move(id)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        explorar::open_ranked_community(*k.store, id);
        kc.notify();
      });
      c.notify();
    });
  };
}

// Unlike open_community, this touches no store data: the modal belongs to the Shell, which is
// handed the window and its own context to open it.
gui::ClickHandler open_project(gui::WeakEntity<Shell> weak, std::string id) {
  return [weak, id = std::move(id)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { sh.open_modal(Modal::Project{id}, w, c); });
  };
}

// One of the large cards at the top. Its children are stacked in the order they are added: cover,
// darkening gradient, place badge, then the text, so the gradient must stay between cover and
// text. They are placed absolutely and give the card no size, which is why the height is set here:
// 260 for place 1, 220 for the others.
gui::Div podium_card(const records::RankEntry& e, const Store& s, gui::WeakEntity<Shell> weak) {
  const texts::Lang lang = texts::lang_of(s.english);
  return gui::div()
      .id("rk-c-pod-" + e.id)
      .relative()
      .flex_1()
      .h(gui::px(e.pos == 1 ? 260 : 220))
      .rounded(22)
      .overflow_hidden()
      .cursor_pointer()
      .child(ui::cover_image(gui::ImageSource(ui::portrait_path(podium_cover_art(e.id, e.photo))), gui::Corners::all(22))
                 .absolute()
                 .inset(gui::px(0))
                 .size_full())
      .child(gui::div().absolute().inset(gui::px(0)).bg(
          gui::LinearGradient{180, {{gui::black().alpha(0.f), 0.3f}, {gui::black().alpha(0.8f), 1.f}}}))
      .child(gui::div().absolute().top(gui::px(14)).left(gui::px(14)).child(rank_badge(e.pos, 34)))
      .child(gui::div()
                 .absolute()
                 .left(gui::px(18))
                 .right(gui::px(18))
                 .bottom(gui::px(16))
                 .flex_col()
                 .gap(6)
                 .child(gui::div().text_size(20).font_weight(700).text_color(gui::white().alpha(0.96f)).truncate().child(e.name))
                 .child(ui::stat_number(voice_hours_text(e.secs, s.english), "h", 40))
                 .child(gui::div().text_size(12.5f).text_color(gui::white().alpha(0.75f)).child(texts::members_count(e.members, lang))))
      .on_click(open_community(weak, e.id));
}

// One 48 px row of the board: a leading mark, a name over a line of detail, a figure at the end.
gui::Div board_row(std::string id, gui::AnyElement lead, std::string name, std::string detail, std::string figure,
                   float figure_w, gui::ClickHandler click) {
  // The text column has a minimum width of zero so that it can shrink below its content; without
  // that a long name would push the figure out instead of being truncated. The figure has a fixed
  // width and is aligned to its end, so figures line up from row to row.
  return gui::div()
      .id(std::move(id))
      .flex_row()
      .items_center()
      .h(gui::px(48))
      .px(gui::px(10))
      .gap(14)
      .rounded(12)
      .cursor_pointer()
      .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.035f)); })
      .child(std::move(lead))
      .child(gui::div()
                 .flex_col()
                 .flex_1()
                 .min_w(gui::px(0))
                 .child(gui::div().font_weight(500).text_color(ui::text_primary).truncate().child(std::move(name)))
                 .child(gui::div().text_size(13).text_color(ui::text_muted).truncate().child(std::move(detail))))
      .child(gui::div().w(figure_w).flex_row().justify_end().text_size(15).font_weight(600).text_color(ui::text_primary).child(
          std::move(figure)))
      .on_click(std::move(click));
}

// A row for a community below the podium. The place number has a fixed 28 px box so that covers
// stay aligned whether the place has one digit or two. The cover comes straight from
// cover_art_for, without the stock photo step the podium uses.
gui::Div community_row(const records::RankEntry& e, const Store& s, gui::WeakEntity<Shell> weak) {
  auto thumb = ui::art_source(store::cover_art_for(e.id, e.photo), ui::ArtKind::Thumb);
  thumb.size_full().cover();
  auto lead = gui::div()
                  .flex_row()
                  .items_center()
                  .gap(14)
                  .child(gui::div().w(28).text_size(15).text_color(ui::text_faint).child(std::to_string(e.pos)))
                  .child(gui::div().size(gui::px(32)).rounded(8).overflow_hidden().flex_shrink_0().child(std::move(thumb)));
  return board_row("rk-c-row-" + e.id, std::move(lead), e.name, texts::members_count(e.members, texts::lang_of(s.english)),
                   voice_hours_text(e.secs, s.english) + " h", 72, open_community(weak, e.id));
}

// Shares board_row with the communities, but the figure is a count of people with its word, so it
// gets 96 px where the hours get 72. The click opens the project, not the community named in the
// detail line.
gui::Div project_row(const TrendingProject& p, bool en, gui::WeakEntity<Shell> weak) {
  return board_row("rk-pj-" + p.id, ui::icon("layout-grid", ui::text_muted, 16), p.name, (en ? "in " : "em ") + p.community,
                   texts::people_count(p.score, texts::lang_of(en)), 96, open_project(weak, p.id));
}

}  // namespace

// Turns seconds into the hours shown, without the unit, which callers add. Below ten hours one
// decimal is kept: 5400 s is 1.5 h and reads "1.5" in English and "1,5" in Portuguese. From ten
// hours on it is a whole number.
std::string voice_hours_text(int64_t secs, bool en) {
  const double h = double(secs) / 3600.0;
  if (std::fabs(h) < 10) {
    std::string n = fmt::format("{:.1f}", h);
    // fmt writes a point here whatever the system locale, so the Portuguese comma is put in by
    // hand.
    if (!en) std::replace(n.begin(), n.end(), '.', ',');
    return n;
  }
  // std::round takes halves away from zero: 45000 s is 12.5 h and reads "13".
  return fmt::format("{}", int64_t(std::round(h)));
}

// Collects the top project of each community that has one, in the order of the ranking and not by
// project score. If the first community has none and the next two do, the list starts with the
// second community's project.
std::vector<TrendingProject> trending_projects(const store::CommunityRanking& r) {
  std::vector<TrendingProject> out;
  for (const auto& e : r.items) {
    if (out.size() == kTrending) break;
    if (!e.topProject) continue;
    // The third value is the community's name, which project_row shows after "in" or "em".
    out.push_back({e.topProject->id, e.topProject->name, e.name, e.topProject->score});
  }
  return out;
}

// Picks the cover for a podium card. An upload key is not used as a picture path: it is swapped
// for a stock photo chosen from the text after its first five characters, so the same key gives
// the same photo. The result is copied into a string because the view into `art` must not outlive
// this call.
std::string podium_cover_art(const std::string& id, const std::string& photo) {
  std::string art = store::cover_art_for(id, photo);
  if (ui::is_upload_key(art)) return std::string(ui::upload_fallback_photo(std::string_view(art).substr(5)));
  return art;
}

// Draws the board for one period, "week" or "month", the key under which the store keeps it. There
// are three outcomes: a skeleton while no ranking is stored for the period, a card when the stored
// one is empty, and otherwise the full column.
gui::AnyElement RankingsPage(Shell& sh, const std::string& period, gui::Window&, gui::Context<Shell>& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  auto weak = cx.weak_entity();
  auto it = s.feed.community_rankings.find(period);
  if (it == s.feed.community_rankings.end()) {
    // While a request is running, further renders only show the skeleton and queue nothing.
    if (!s.feed.ranking_in_flight) {
      // Asked after the frame: the render changes nothing in the store.
      cx.app().defer([core = sh.core(), period](gui::App& a) {
        core.update(a, [&](Core& k, gui::Context<Core>& kc) {
          // Tested again because the store may have changed between the render and this deferred
          // call, for instance when two renders each queued one.
          if (!k.store->feed.ranking_in_flight && !k.store->feed.community_rankings.contains(period))
            k.store->request_community_ranking(period);
          kc.notify();
        });
      });
    }
    return ranking_skeleton();
  }
  // A reference into the store, good for this render only; the click handlers below copy the ids
  // they need.
  const store::CommunityRanking& r = it->second;
  if (r.items.empty()) {
    return info_card(en ? "No public community with voice in this period yet."
                        : "Nenhuma comunidade pública com voz nesse período ainda.",
                     en ? "Hop into a room with your crew: it counts from three members."
                        : "Entra numa sala com a turma: conta a partir de três membros.")
        .id("rk-c-empty");
  }
  auto col = gui::div().id("rk-communities").flex_col().gap(22).w_full();
  // An own community without an id cannot be opened or looked up, so it gets no card.
  if (r.mine && !r.mine->id.empty()) {
    std::string name;
    // The name is looked up in the ranked list by id. It stays empty when the own community is not
    // among the listed ones, and the card then shows its label and place alone.
    for (const auto& e : r.items)
      if (e.id == r.mine->id) {
        name = e.name;
        break;
      }
    col.child(gui::div()
                  .id("rk-c-mine")
                  .flex_row()
                  .items_center()
                  .h(gui::px(64))
                  .px(gui::px(18))
                  .gap(14)
                  .rounded(16)
                  .border_1()
                  .border_color(kAccent)
                  .cursor_pointer()
                  .child(ui::section_label((en ? "Your community · #" : "Sua comunidade · #") + std::to_string(r.mine->pos)))
                  .child(gui::div().flex_1().min_w(gui::px(0)).font_weight(600).text_color(ui::text_primary).truncate().child(name))
                  .on_click(open_community(weak, r.mine->id)));
  }
  auto podium = gui::div().id("rk-c-podium").flex_row().items_end().gap(16).w_full();
  // The bound keeps a list of one or two communities from being read past its end. Cards follow
  // the list's order, and items_end lines up their lower edges so the taller first card stands
  // out.
  for (size_t i = 0; i < std::min<size_t>(3, r.items.size()); ++i) podium.child(podium_card(r.items[i], s, weak));
  col.child(std::move(podium));
  if (const auto trending = trending_projects(r); !trending.empty()) {
    auto rows = gui::div().flex_col().gap(2);
    for (const auto& p : trending) rows.child(project_row(p, en, weak));
    col.child(gui::div()
                  .id("rk-trending")
                  .flex_col()
                  .gap(8)
                  .child(ui::section_label(en ? "Trending projects in communities" : "Projetos em alta nas comunidades"))
                  .child(std::move(rows))
                  .child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(
                      en ? "Different adults who applauded in the last 7 days."
                         : "Pessoas adultas diferentes que aplaudiram nos últimos 7 dias.")));
  }
  // Starts where the podium stopped, so no community is shown twice; with three or fewer there is
  // no block at all.
  if (r.items.size() > 3) {
    auto rows = gui::div().id("rk-c-rows").flex_col();
    for (size_t i = 3; i < r.items.size(); ++i) rows.child(community_row(r.items[i], s, weak));
    col.child(std::move(rows));
  }
  col.child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(
      en ? "Voice hours in the community's rooms. Past 10h per person a day counts half."
         : "Horas em voz nas salas da comunidade. Acima de 10 h por pessoa no dia conta metade."));
  return col;
}

}  // namespace zuna::pages
