/*
 * Draws the leaderboard page and works out what each part of it shows. LeaderboardPage reads the
 * store, lays out the tabs and time windows, and hands the body to RankingsPage for communities or
 * to creators_body for people, where board_body decides between a message, a skeleton and the
 * entries. Changes to the store happen in click handlers or in calls deferred past the frame,
 * which then notify so that the next render picks them up. Hover animation reports back through a
 * `ticking` flag passed down by reference. The two digest functions reduce the store and shell
 * state the page draws from to one number each.
 */
#include "zuna-app/src/pages/rankings.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "fmt/format.h"
#include "gui/src/pulse.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/framed.hpp"
#include "zuna-app/src/pages/digest.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/ranking/lookups.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/chatx.hpp"
#include "zuna-core/src/store/feed.hpp"
#include "zuna-core/src/store/frames_util.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::pages {

namespace {

gui::Hsla white_at(float a) { return gui::white().alpha(a); }
const gui::Hsla kAccent = gui::hsla(0.203f, 1.f, 0.6765f);
// The closing slash is part of the prefix test in chosen_github_avatar, so a longer host name that
// merely begins the same way does not match.
constexpr std::string_view kGithubAvatars = "https://avatars.githubusercontent.com/";
// Tone of the cards entry_card builds from the entry itself instead of taking from a known user.
constexpr std::string_view kEntryTone = "#6b6b70";

// Runs `f` on the store after the frame: the render itself changes nothing.
template <class F>
void after_frame(Shell& sh, gui::App& app, F f) {
  // The entity is copied into the deferred call, which runs after this function has returned; `f`
  // is copied too, so it must own whatever it captures.
  const gui::Entity<Core> core = sh.core();
  app.defer([core, f](gui::App& a) {
    core.update(a, [&](Core& k, gui::Context<Core>& kc) {
      f(*k.store);
      kc.notify();
    });
  });
}

// A click that changes the page state and the store, then renders again.
template <class F>
gui::ClickHandler on_page(gui::WeakEntity<Shell> weak, F f) {
  // The Shell is updated outside and the Core inside, so `f` can change page state and store in
  // one step. Both are notified after it, since the page draws from both. `f` runs long after the
  // render that made it and must capture by value.
  return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) {
      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
        f(sh, *k.store, w);
        kc.notify();
      });
      cx.notify();
    });
  };
}

using ranking::account_sub;
using ranking::current_slot;

// The unit shown beside a value on the current board, or an empty string when the store has no
// current board.
std::string current_unit(const Store& s) {
  auto board = s.current_ranking_board(s.english);
  return board ? std::move(board->unidade) : std::string();
}

// An entry's avatar: its chosen GitHub picture through the image cache, else the card's.
gui::AnyElement entry_avatar(float size, uint32_t backdrop, Shell& sh, const ranking::Entry& e, const store::UserCard& card,
                             gui::Context<Shell>& cx) {
  // The GitHub picture is used only when the entry chose one, the cache exists and the cache hands
  // back a picture. Until then this falls through to the card's avatar, so the place is not left
  // blank while loading.
  if (auto url = chosen_github_avatar(e); url && sh.root.avatar_cache.cache) {
    auto photo = images::fetch_and_show(cx.app(), *sh.root.avatar_cache.cache, *url, cx.weak_entity(),
                                        [](Shell& s) -> images::Cache& { return *s.root.avatar_cache.cache; });
    if (photo) {
      return gui::div()
          .id("rk-gh-" + e.sub)
          .size(gui::px(size))
          .rounded_full()
          .overflow_hidden()
          .flex_shrink_0()
          .bg(gui::rgb(backdrop))
          .child(gui::img(gui::ImageSource(std::move(photo))).size_full().cover().rounded_full());
    }
  }
  ui::AvatarSpec spec = card_avatar(card, size, false);
  // Presence is left out of the page, and fold_face leaves it out of the digest; showing it here
  // would need both to change.
  spec.presence = ui::Presence::None;
  spec.ring_color = backdrop;
  return ui::avatar(spec);
}

// The handler keeps its own copy of the entry, so a click still opens the right profile if the
// store has replaced its list since the render.
gui::ClickHandler entry_click(gui::WeakEntity<Shell> weak, ranking::Entry e) {
  return [weak, e = std::move(e)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](Shell& sh, gui::Context<Shell>& cx) { sh.open_person_profile(e, w, cx); });
  };
}

// Draws one of the top entries as a photo card with the text laid over it. The height is fixed by
// podium_height because the children are placed absolutely and add none. The hover progress is
// read before the card is built, as the photo's zoom depends on it.
gui::Div podium_card(Shell& sh, const Store& s, const ranking::Entry& e, size_t index, bool wide, const std::string& unit,
                     const std::string& me, bool& ticking, gui::Context<Shell>& cx) {
  const bool en = s.english;
  const bool first = e.posicao == 1;
  // Person and place together make the id: "a1" in second place gives "rkp-a1-2". Two entries of
  // one person at different places thus stay apart.
  const std::string tail = e.sub + "-" + std::to_string(e.posicao);
  const std::string hover_id = "rkp-" + tail;
  // Must be the same key that is given to hover_listener at the end, or the zoom would never see
  // the pointer.
  const HoverValue hv = hover_progress(hover_id, 1200);
  // Added with "or" so that one moving card is enough to keep frames coming, and a still card
  // drawn later does not clear the flag.
  ticking |= hv.animating;
  const store::UserCard card = entry_card(s, e);
  // The empty test keeps an unknown account from matching an entry whose id is empty.
  const bool own = !me.empty() && me == e.sub;
  auto card_box = gui::div()
                      .id(hover_id)
                      .relative()
                      .h(gui::px(podium_height(e.posicao, wide)))
                      .rounded(22)
                      .overflow_hidden()
                      .bg(ui::hover_fill)
                      .border_1()
                      .border_color(own ? kAccent.alpha(0.6f) : white_at(0.1f))
                      .cursor_pointer();
  if (wide) card_box.flex_1();
  // Prefers the entry's own image and falls back to the icon. An empty image string counts as
  // missing; the icon may be missing or empty as well, which is why the text is tested again
  // below.
  const std::optional<std::string>& picture = e.imagem && !e.imagem->empty() ? e.imagem : e.icone_url;
  // Without a picture (or while it loads) the card shows a stock photo, never a bare fill.
  const std::string_view stock = ui::upload_fallback_photo(e.sub);
  // Grows the photo by up to five percent: a hover value of 0.5 gives a zoom of 1.025. The card
  // clips its overflow, so its outline stays the same.
  const float zoom = 1.f + 0.05f * hv.value;
  card_box.child(gui::div().absolute().inset(gui::px(0)).child(
      picture && !picture->empty() && sh.root.avatar_cache.cache
          ? images::framed_photo(cx.app(), *sh.root.avatar_cache.cache, picture, cx.weak_entity(),
                                 [](Shell& s2) -> images::Cache& { return *s2.root.avatar_cache.cache; }, stock, zoom,
                                 gui::Corners::all(22))
          : images::framed_photo(nullptr, stock, zoom, gui::Corners::all(22))));
  // Added after the photo and before the text, so it darkens the one and not the other.
  card_box.child(gui::div().absolute().inset(gui::px(0)).bg(
      gui::LinearGradient{180, {{gui::black().alpha(0.1f), 0.f}, {gui::black().alpha(0.85f), 1.f}}}));
  auto top = gui::div()
                 .absolute()
                 .top(gui::px(16))
                 .left(gui::px(16))
                 .right(gui::px(16))
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .child(rank_badge(e.posicao, first ? 46 : 40));
  if (const std::string label = creation_label(e); !label.empty()) top.child(glass_pill_capped(label));
  auto name = gui::div().flex_row().items_center().gap(8).child(
      gui::div().text_size(first ? 26 : 22).font_weight(700).text_color(white_at(0.96f)).truncate().child(card.name));
  if (own) name.child(glass_pill_capped(std::string(texts::MainTexts::for_language(en).you)));
  auto foot = gui::div()
                  .absolute()
                  .left(gui::px(18))
                  .right(gui::px(18))
                  .bottom(gui::px(18))
                  .flex_col()
                  .gap(8)
                  .child(entry_avatar(first ? 64 : 54, 0x20201e, sh, e, card, cx))
                  .child(std::move(name))
                  .child(stat_figure(texts::compact_count(e.valor, "", texts::lang_of(en)), unit, first ? 56 : 40));
  // A current value of zero is treated like a missing one and gets no line.
  if (e.atual && *e.atual)
    foot.child(gui::div().text_size(13).text_color(white_at(0.72f)).child(
        std::string(en ? "now: " : "agora: ") + std::to_string(*e.atual)));
  card_box.child(std::move(top)).child(std::move(foot)).on_click(entry_click(cx.weak_entity(), e));
  auto wrapped = gui::div().id("rk-pod-" + tail).w_full();
  if (wide) wrapped.flex_1();
  // The entrance wrapper sizes to its content, which is all absolutely placed: the card keeps
  // its own width without it.
  (void)index;
  card_box.w_full();
  wrapped.child(hover_listener(std::move(card_box), hover_id));
  return wrapped;
}

// Lays out the top cards side by side or stacked. Both the direction and the order come from the
// same width test in podium_side_by_side, so they cannot disagree.
gui::Div podium(Shell& sh, const Store& s, const std::vector<ranking::Entry>& entries, const std::string& unit,
                const std::string& me, float width, bool& ticking, gui::Context<Shell>& cx) {
  const bool wide = podium_side_by_side(width);
  // In the wide layout the lower edges are aligned, so the 360 px first card rises above the 312
  // px ones beside it.
  auto box = wide ? gui::div().id("rk-podium").flex_row().items_end().gap(16).w_full()
                  : gui::div().id("rk-podium").flex_col().gap(12).w_full();
  // These are indexes into `entries`, not places.
  const auto order = podium_order(entries, width);
  for (size_t i = 0; i < order.size(); ++i)
    box.child(podium_card(sh, s, entries[order[i]], i, wide, unit, me, ticking, cx));
  return box;
}

// One line for an entry below the podium. The text column may shrink to zero so that long names
// are cut instead of pushing the value out.
gui::Div entry_row(Shell& sh, const Store& s, const ranking::Entry& e, const std::string& unit, const std::string& me,
                   gui::Context<Shell>& cx) {
  const bool en = s.english;
  const bool own = !me.empty() && me == e.sub;
  const store::UserCard card = entry_card(s, e);
  auto who = gui::div().flex_row().items_center().gap(8).child(
      gui::div().font_weight(600).text_color(ui::text_primary).truncate().child(card.name));
  if (own) who.child(ui::tag(std::string(texts::MainTexts::for_language(en).you), std::nullopt, true));
  auto col = gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(2).child(std::move(who));
  // An entry without a label gets no second line, and the row is then lower.
  if (const std::string label = creation_label(e); !label.empty()) {
    col.child(gui::div()
                  .flex_row()
                  .items_center()
                  .gap(6)
                  .text_size(13)
                  .text_color(ui::text_muted)
                  .child(ui::icon(e.app_id ? "layout-grid" : "globe", ui::text_muted, 13))
                  .child(gui::div().truncate().child(label)));
  }
  auto row = gui::div()
                 .id("rkr-" + std::to_string(e.posicao) + "-" + e.sub)
                 .flex_row()
                 .items_center()
                 .gap(14)
                 .py(10)
                 .px(14)
                 .rounded(14)
                 .cursor_pointer()
                 .child(gui::div().w(28).text_color(ui::text_faint).font_weight(600).child(std::to_string(e.posicao)))
                 .child(entry_avatar(40, 0x151514, sh, e, card, cx))
                 .child(std::move(col))
                 .child(gui::div().text_color(ui::text_muted).font_weight(600).child(ranking_value_text(e, unit, en)))
                 .on_click(entry_click(cx.weak_entity(), e));
  // The own row has a fixed tint and border and takes no hover fill, which would replace the tint.
  if (own)
    row.bg(kAccent.alpha(0.08f)).border_1().border_color(kAccent.alpha(0.35f));
  else
    row.hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.035f)); });
  return row;
}

// A loading placeholder's fade: a paint-only motion, so its steps repaint the placeholder and
// the page around it is kept.
gui::AnyElement skeleton_pulse(gui::Div el, std::string id) {
  // One full wave per cycle, from 1 down to 0.45 and back: phase 0 gives 1, phase 0.25 gives
  // 0.725, phase 0.5 gives 0.45. It ends where it began, so the loop shows no jump.
  const auto fade = [](float phase) { return 1.f - 0.55f * (0.5f - 0.5f * std::cos(2.f * float(M_PI) * phase)); };
  return gui::pulse(std::move(el), std::move(id), {std::chrono::milliseconds(1400), fade});
}

// The id is made from the height, cut to a whole number, so blocks shown together need different
// heights to keep their ids and pulses apart.
gui::AnyElement skeleton_block(float height) {
  const std::string key = "rk-sk-" + std::to_string(int(height));
  return skeleton_pulse(gui::div().id(key).flex_1().h(gui::px(height)).rounded(22).bg(white_at(0.05f)), key + "-pulse");
}

// The own position card.
gui::Div own_position(const Store& s, const std::optional<ranking::Entry>& own, bool appear, bool minor,
                      const std::string& unit, gui::WeakEntity<Shell> weak) {
  // Draws the signed-in person's own line between the podium and the rows. own_state picks the
  // case, which sets the badge, the text and, for the hidden and absent cases, a button that leads
  // on.
  const bool en = s.english;
  const OwnState state = own_state(minor, appear, own.has_value());
  auto badge = gui::div().w(56).flex_row().justify_center().flex_shrink_0();
  std::string text;
  std::optional<gui::Div> button;
  switch (state) {
    case OwnState::minor:
      badge.child(ui::icon("lock", ui::text_muted, 20));
      text = en ? "People under 18 are not shown on public leaderboards." : "Menores de 18 anos não aparecem em rankings públicos.";
      break;
    case OwnState::hidden:
      badge.child(ui::icon("trophy", ui::text_muted, 20));
      text = en ? "You chose not to appear on leaderboards." : "Você escolheu não aparecer nos rankings.";
      button = ui::button("rk-show", ui::ButtonKind::Primary, en ? "Show me" : "Aparecer")
                   .h(36)
                   .on_click(on_page(weak, [](Shell&, Store& st, gui::Window&) { ranking::set_pref(st, "aparecer_nos_rankings", true); }));
      break;
    case OwnState::absent:
      badge.child(ui::icon("trophy", ui::text_muted, 20));
      text = en ? "You are not on this leaderboard yet." : "Você ainda não entrou neste ranking.";
      button = ui::button("rk-create2", ui::ButtonKind::Outline, en ? "Create on Tavro" : "Criar na Tavro")
                   .h(36)
                   .on_click(on_page(weak, [](Shell&, Store& st, gui::Window&) { ranking::open_build_page(st); }));
      break;
    case OwnState::placed:
      // Reading `own` is allowed here because own_state gives `placed` only when there is an
      // entry; the value at the end of the row relies on the same rule.
      badge.child(gui::div().text_size(22).font_weight(700).text_color(ui::text_primary).child(std::to_string(own->posicao)));
      text = texts::MainTexts::for_language(en).you;
      break;
  }
  // The picture is the one of the local user, not the one resolved from the ranking entry, so it
  // is there in the states without an entry too.
  ui::AvatarSpec spec = card_avatar(s.user(s.my_id()), 44, false);
  spec.presence = ui::Presence::None;
  auto row = gui::div()
                 .id("rk-me")
                 .flex_row()
                 .items_center()
                 .gap(14)
                 .py(14)
                 .px(18)
                 .rounded(18)
                 .border_1()
                 .border_color(state == OwnState::placed ? kAccent : white_at(0.10f))
                 .child(std::move(badge))
                 .child(ui::avatar(spec))
                 .child(gui::div()
                            .flex_col()
                            .flex_1()
                            .min_w(gui::px(0))
                            .child(ui::section_label(en ? "Your position" : "Sua posição"))
                            .child(gui::div().id("rk-me-text").text_size(14.5f).font_weight(600).text_color(ui::text_primary).child(text)));
  if (state == OwnState::placed)
    row.child(gui::div().text_size(15).font_weight(600).text_color(ui::text_primary).child(ranking_value_text(*own, unit, en)));
  if (button) row.child(std::move(*button));
  return row;
}

gui::AnyElement empty_state(std::string title, std::string body, const char* id) {
  return info_card(std::move(title), std::move(body)).id(id);
}

// Passes true to fetch_rankings, where the tab and window chips pass false.
gui::Div retry_button(gui::WeakEntity<Shell> weak, bool en) {
  return ui::button("rk-retry", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).try_again))
      .on_click(on_page(weak, [](Shell&, Store& st, gui::Window&) { ranking::fetch_rankings(st, true); }));
}

// Draws the board of people. Messages and skeletons need nothing but the language; the entries
// case alone reads the ranking itself.
gui::AnyElement creators_body(Shell& sh, const Store& s, float width, bool& ticking, gui::Context<Shell>& cx) {
  const bool en = s.english;
  auto weak = cx.weak_entity();
  auto col = gui::div().id("rk-creators").flex_col().gap(16).w_full();
  const std::string sign_in = en ? "Sign in with your Tavro account to see the leaderboard."
                                 : "Entre com a sua conta Tavro para ver o ranking.";
  // Being signed out and being refused for want of a login show the same sentence, under different
  // ids.
  switch (board_body(s)) {
    case BoardBody::signed_out: col.child(empty_state(sign_in, "", "rk-signed-out")); break;
    case BoardBody::login: col.child(empty_state(sign_in, "", "rk-login")); break;
    // A board that loaded but is marked as not available looks the same as one still loading.
    case BoardBody::loading:
    case BoardBody::unavailable: col.child(ranking_skeleton()); break;
    case BoardBody::closed:
      col.child(empty_state(en ? "The leaderboard is not open yet. Try again later." : "O ranking ainda não abriu. Tente de novo mais tarde.",
                            "", "rk-closed"))
          .child(gui::div().flex_row().child(retry_button(weak, en)));
      break;
    case BoardBody::failed:
      col.child(empty_state(en ? "Could not load right now. Check your connection." : "Não deu para carregar agora. Confira a internet.",
                            "", "rk-failed"))
          .child(gui::div().flex_row().child(retry_button(weak, en)));
      break;
    case BoardBody::empty:
      col.child(empty_state(en ? "Nobody here yet." : "Ninguém por aqui ainda.",
                            en ? "Publish something on Tavro and be the first one on this board."
                               : "Publique algo na Tavro e seja a primeira pessoa deste quadro.",
                            "rk-empty"))
          .child(gui::div().flex_row().child(
              ui::button("rk-create", ui::ButtonKind::Primary, en ? "Create on Tavro" : "Criar na Tavro")
                  .on_click(on_page(weak, [](Shell&, Store& st, gui::Window&) { ranking::open_build_page(st); }))));
      break;
    case BoardBody::entries: {
      // Read without a check because board_body returns `entries` only after it has seen data with
      // at least one entry. The reference points into the store and is used within this render
      // only.
      const auto& entries = *s.current_ranking_result();
      const std::string unit = current_unit(s);
      const std::string me = account_sub(s);
      col.child(podium(sh, s, entries, unit, me, width, ticking, cx));
      // Without an account id there is nothing to search for, and the own line is drawn as having
      // no entry.
      col.child(own_position(s, me.empty() ? std::nullopt : find_entry(entries, me), appear_flag(s), minor_flag(s), unit, weak));
      auto rows = gui::div().id("rk-rows").flex_col();
      bool any = false;
      for (const auto& e : entries) {
        // The podium has these already. The limit must match the one in podium_order, or an entry
        // could show up twice or drop out between the two. It tests the place and not the index,
        // so the list need not start at first place.
        if (e.posicao < 4) continue;
        rows.child(entry_row(sh, s, e, unit, me, cx));
        any = true;
      }
      // The block is added only if it has rows, since an empty one would still take up the
      // column's gap.
      if (any) col.child(std::move(rows));
      break;
    }
  }
  return col;
}

}  // namespace

// Stands in for the board while it loads, on both the people and the communities page. The heights
// 312, 360 and 311 follow the wide podium, with first place in the middle. The last is one pixel
// short because skeleton_block builds its id from the height, and two blocks of 312 would share
// one.
gui::AnyElement ranking_skeleton() {
  return gui::div()
      .id("rk-skeleton")
      .flex_col()
      .gap(22)
      .w_full()
      .child(gui::div().flex_row().items_end().gap(16).w_full().child(skeleton_block(312)).child(skeleton_block(360)).child(
          skeleton_block(311)))
      .child(skeleton_pulse(gui::div().id("rk-sk-me").h(gui::px(76)).rounded(18).bg(white_at(0.05f)), "rk-sk-me-pulse"));
}

// The store's list: a board the server withdrew in any time window is gone from every tab.
std::vector<ranking::Board> visible_boards(const Store& s) { return s.ranking_boards(s.english); }

// Gives known kinds of board a name in the page's language. A kind not listed here falls back to
// the board's own title, so a new one still gets a readable tab.
std::string tab_label(const ranking::Board& b, bool en) {
  if (b.tipo == "apps") return "Apps";
  if (b.tipo == "visitas") return en ? "Visits" : "Visitas";
  if (b.tipo == "projetos") return en ? "Projects" : "Projetos";
  if (b.tipo == "sequencia") return en ? "Day streak" : "Dias seguidos";
  if (b.tipo == "publicados") return en ? "Published" : "Publicados";
  return b.titulo;
}

// Decides what the body shows; the first test that holds wins. Sign-in comes first, and a
// signed-in person with no slot for the current choice counts as loading.
BoardBody board_body(const Store& s) {
  if (!ranking::signed_in(s)) return BoardBody::signed_out;
  const auto* slot = current_slot(s);
  if (!slot) return BoardBody::loading;
  const auto& state = slot->state;
  // A failure after a loaded board keeps the board on screen.
  if (!state.data) {
    // Tested before the reason, so a fetch that is running again shows the skeleton even if a
    // reason from an earlier failure is still stored.
    if (state.load == ranking::Load::Loading) return BoardBody::loading;
    if (state.reason == "login") return BoardBody::login;
    if (state.reason == "closed") return BoardBody::closed;
    return BoardBody::failed;
  }
  // Tested before the list, so a board that is not available and has no entries counts as
  // unavailable and does not invite the person to be the first on it.
  if (!state.data->disponivel) return BoardBody::unavailable;
  if (state.data->entries.empty()) return BoardBody::empty;
  return BoardBody::entries;
}

// Leans towards treating the person as a minor. A preference that may not be changed settles it at
// once; one that may be changed proves nothing, and the account still decides.
bool minor_flag(const Store& s) {
  if (const auto& p = s.ranking_state.pref) {
    if (!p->pode_mudar) return true;
  }
  const auto& acc = s.account.account;
  // A missing account, or an age that is anything but "adult", gives true.
  return !acc || acc->minor || acc->age != "adult";
}

// A stored preference wins; without one, adults appear and minors do not. For a minor the answer
// has no effect on the own line, because own_state looks at the minor flag first.
bool appear_flag(const Store& s) {
  if (const auto& p = s.ranking_state.pref) return p->aparecer_nos_rankings;
  return !minor_flag(s);
}

// The limit is inclusive: 980 is side by side, 979 is stacked. The page passes the window's width
// here, not that of the content column.
bool podium_side_by_side(float width) { return width >= 980; }

// Returns the indexes of the entries placed below fourth in the order they are drawn. With places
// 1, 2, 3, 4 the stacked order is 0, 1, 2, while the wide one is 1, 0, 2, which puts the winner in
// the middle.
std::vector<size_t> podium_order(const std::vector<ranking::Entry>& entries, float width) {
  std::vector<size_t> top;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].posicao < 4) top.push_back(i);
  if (!podium_side_by_side(width)) return top;
  std::vector<size_t> out;
  // The size test covers short lists: two top entries give 1, 0 and a single one gives just 0.
  for (size_t i : {size_t(1), size_t(0), size_t(2)})
    if (i < top.size()) out.push_back(top[i]);
  return out;
}

// Stacked cards share one height; place makes a difference only side by side, with 360 for the
// first and 312 for the others.
float podium_height(uint32_t position, bool wide) {
  if (!wide) return 260;
  return position == 1 ? 360 : 312;
}

// Returns a copy of the first entry with this id. An empty id finds nothing, even if an entry's
// own id is empty.
std::optional<ranking::Entry> find_entry(const std::vector<ranking::Entry>& entries, const std::string& id) {
  if (id.empty()) return std::nullopt;
  for (const auto& e : entries)
    if (e.sub == id) return e;
  return std::nullopt;
}

// Works out the name and picture an entry is shown with. A profile the person chose for the
// ranking comes first, then the card of a present user, then the local user's own card, and last a
// card made from the entry alone, without a photo.
store::UserCard entry_card(const Store& s, const ranking::Entry& e) {
  const std::string key = e.zuna_id && !e.zuna_id->empty() ? *e.zuna_id : e.sub;
  // Builds a card from the entry. The name falls back to the one the store gives for this key when
  // the entry has none.
  auto own_card = [&](std::optional<std::string> photo) {
    store::UserCard c;
    c.id = key;
    c.name = e.nome && !e.nome->empty() ? *e.nome : s.user(key).name;
    c.photo = std::move(photo);
    c.tone = std::string(kEntryTone);
    return c;
  };
  if (e.escolhido) {
    std::optional<std::string> photo;
    // Web addresses are left out of the card's photo; a chosen GitHub picture reaches the page
    // through entry_avatar instead.
    if (e.avatar && !e.avatar->empty() && !e.avatar->starts_with("http")) photo = *e.avatar;
    return own_card(std::move(photo));
  }
  if (s.is_present(key)) return s.user(key);
  // Catches the local person when the key is not that of a present user: the account id is
  // compared with the entry's, and the card is then read under the local id.
  if (const std::string sub = account_sub(s); !sub.empty() && sub == e.sub) return s.user(s.my_id());
  return own_card(std::nullopt);
}

// Gives the picture address only for an entry with a chosen profile and only when it starts with
// the GitHub avatar prefix; for others the avatar comes from the card.
std::optional<std::string> chosen_github_avatar(const ranking::Entry& e) {
  if (!e.escolhido || !e.avatar_url) return std::nullopt;
  const std::string& url = *e.avatar_url;
  if (url.size() <= kGithubAvatars.size() - 1 || !url.starts_with(kGithubAvatars)) return std::nullopt;
  return url;
}

// An empty result means there is no label, and callers then leave out the pill or line.
std::string creation_label(const ranking::Entry& e) { return store::link_host_label(e.titulo, e.url).value_or(""); }

// Adds the current value to the total when there is one: a current value of 3 appends " · now: 3"
// in English, while zero or none appends nothing.
std::string ranking_value_text(const ranking::Entry& e, const std::string& unit, bool en) {
  std::string v = texts::compact_count(e.valor, unit, texts::lang_of(en));
  if (e.atual && *e.atual) v += std::string(" · ") + (en ? "now: " : "agora: ") + std::to_string(*e.atual);
  return v;
}

// The order of the tests is the rule: a minor is reported as such even with an entry on the board,
// and someone who chose to be hidden is too. Only then does the entry count.
OwnState own_state(bool minor, bool appear, bool has_entry) {
  if (minor) return OwnState::minor;
  if (!appear) return OwnState::hidden;
  return has_entry ? OwnState::placed : OwnState::absent;
}

// Folds what the page takes from outside the store: the chosen tab and window, and the change
// counts of both picture sources, so a picture that arrives later changes the result although the
// store did not.
uint64_t rankings_shell_digest(const Shell& sh) {
  ui::Digest d;
  d.add(sh.pages.ranking_communities).add(sh.pages.ranking_month);
  const images::Cache* cache = sh.root.avatar_cache.cache.get();
  d.add(cache != nullptr);
  if (cache) d.add(cache->picture_changes());
  d.add(ui::UploadedImages::current().picture_changes());
  return d.h;
}

namespace {

// The fields of a card an entry's avatar and name show (not its presence: the page shows none).
void fold_face(ui::Digest& d, const store::UserCard& c) {
  d.add(c.id).add(c.name).add(c.tone);
  fold(d, c.photo);
  fold(d, c.frame);
}

// Folds an entry field by field. The value goes in by its exact bits, so even a change too small
// to alter the displayed text gives a different input.
void fold_entry(ui::Digest& d, const ranking::Entry& e) {
  d.add(e.posicao).add(e.sub).add(std::bit_cast<uint64_t>(e.valor)).add(e.escolhido);
  for (const auto* o : {&e.zuna_id, &e.nome, &e.url, &e.imagem, &e.app_id, &e.titulo, &e.icone_url, &e.avatar, &e.avatar_url})
    fold(d, *o);
  // Presence is folded beside the value, so a missing number (false, 0) differs from a stored zero
  // (true, 0).
  for (const auto* o : {&e.atual, &e.pessoas}) d.add(o->has_value()).add(o->value_or(0));
}

}  // namespace

// Follows the same branches as the drawing code and stops where that draws no more. Something
// newly read from the store by the page has to be folded here as well, or a change to it would
// leave the digest as it was.
uint64_t rankings_digest(const Store& s, bool communities, bool month) {
  ui::Digest d;
  d.add(s.english).add(communities).add(month);
  const auto& st = s.ranking_state;
  const auto boards = visible_boards(s);
  // List lengths go in before the items, so the boundary between one list and what follows is part
  // of the result.
  d.add(boards.size());
  for (const auto& b : boards) d.add(b.tipo).add(b.titulo);
  d.add(st.selected_tipo).add(uint8_t(st.selected_window));
  if (communities) {
    const auto it = s.feed.community_rankings.find(month ? "month" : "week");
    d.add(it != s.feed.community_rankings.end()).add(s.feed.ranking_in_flight.has_value());
    // Without a stored ranking the page shows the skeleton, so there is nothing further to fold.
    if (it == s.feed.community_rankings.end()) return d.h;
    const store::CommunityRanking& r = it->second;
    d.add(r.items.size());
    for (const auto& e : r.items) {
      d.add(e.pos).add(e.id).add(e.name).add(e.photo).add(e.members).add(e.secs).add(e.topProject.has_value());
      if (e.topProject) d.add(e.topProject->id).add(e.topProject->name).add(e.topProject->score);
    }
    d.add(r.mine.has_value());
    if (r.mine) d.add(r.mine->id).add(r.mine->pos);
    return d.h;
  }
  const BoardBody body = board_body(s);
  d.add(uint8_t(body));
  // The other bodies are fixed texts or skeletons that depend on the language alone, which is
  // folded at the top.
  if (body != BoardBody::entries) return d.h;
  const std::string me = account_sub(s);
  d.add(current_unit(s)).add(me).add(appear_flag(s)).add(minor_flag(s));
  // The local user's face is drawn in the own line even when that person has no entry.
  fold_face(d, s.user(s.my_id()));
  const auto& entries = *s.current_ranking_result();
  d.add(entries.size());
  for (const auto& e : entries) {
    fold_entry(d, e);
    // The resolved card is folded besides the raw entry, because a user's name or photo in the
    // store can change while the entry stays the same.
    fold_face(d, entry_card(s, e));
  }
  return d.h;
}

gui::AnyElement LeaderboardPage(Shell& sh, gui::Window& w, gui::Context<Shell>& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  auto weak = cx.weak_entity();
  const auto& st = s.ranking_state;
  const auto boards = visible_boards(s);
  // Keep the current board one of the tabs; the change and its request run after the frame.
  if (!boards.empty() && std::none_of(boards.begin(), boards.end(), [&](const auto& b) { return b.tipo == st.selected_tipo; })) {
    // The new choice is captured by value, as `boards` is gone when the deferred call runs. It is
    // stored before fetch_rankings, which is handed only the store. This frame still draws with
    // the old choice.
    after_frame(sh, cx.app(), [first = boards.front().tipo](Store& store) {
      store.ranking_state.selected_tipo = first;
      ranking::fetch_rankings(store, false);
    });
  }
  const bool communities = sh.pages.ranking_communities;
  const bool month = sh.pages.ranking_month;
  // The communities tab is a page flag and not a stored board kind, so the people's board chosen
  // earlier is remembered while it is open.
  const std::string selected = communities ? std::string("comunidades") : st.selected_tipo;

  auto tabs = gui::div().id("rk-board").flex_row().flex_wrap().gap(6);
  std::vector<std::pair<std::string, std::string>> tab_list;
  for (const auto& b : boards) tab_list.emplace_back(b.tipo, tab_label(b, en));
  // Added after the store's boards and whatever their number, so this tab is there even when the
  // list is empty.
  tab_list.emplace_back("comunidades", en ? "Communities" : "Comunidades");
  for (size_t i = 0; i < tab_list.size(); ++i) {
    // Copied for the click handler, since `tab_list` ends with this render.
    const std::string kind = tab_list[i].first;
    tabs.child(ui::chip("rk-board-" + std::to_string(i), tab_list[i].second, kind == selected)
                   .on_click(on_page(weak, [kind](Shell& shell, Store& store, gui::Window&) {
                     // Opening communities asks for the window last chosen there; `selected_tipo`
                     // is left alone. The other branch clears the flag first, or the communities
                     // body would go on covering the chosen board.
                     if (kind == "comunidades") {
                       shell.pages.ranking_communities = true;
                       store.play_sfx(3);
                       store.request_community_ranking(shell.pages.ranking_month ? "month" : "week");
                     } else {
                       shell.pages.ranking_communities = false;
                       store.ranking_state.selected_tipo = kind;
                       ranking::fetch_rankings(store, false);
                     }
                   })));
  }
  auto windows = gui::div().flex_row().gap(6);
  if (communities) {
    windows.id("rk-cwin");
    const std::pair<const char*, std::string_view> opts[] = {{"week", en ? "Week" : "Semana"},
                                                             {"month", texts::AccountTexts::for_language(en).month}};
    for (size_t i = 0; i < 2; ++i) {
      const std::string value = opts[i].first;
      // True when chip and page agree: with the month off, "week" gives false == false and is the
      // one marked.
      windows.child(ui::chip("rk-cwin-" + std::to_string(i), std::string(opts[i].second),
                             (value == "month") == month)
                        .on_click(on_page(weak, [value](Shell& shell, Store& store, gui::Window&) {
                          shell.pages.ranking_month = value == "month";
                          store.play_sfx(3);
                          store.request_community_ranking(value);
                        })));
    }
  } else {
    windows.id("rk-win");
    const std::string_view opts[] = {en ? "Week" : "Semana", texts::AccountTexts::for_language(en).month,
                                     en ? "All time" : "Sempre"};
    for (size_t i = 0; i < 3; ++i) {
      // The loop index becomes the window value, so the labels above must stay in the order of the
      // enum.
      const auto win = ranking::RankingWindow(i);
      windows.child(ui::chip("rk-win-" + std::to_string(i), std::string(opts[i]), st.selected_window == win)
                        .on_click(on_page(weak, [win](Shell&, Store& store, gui::Window&) {
                          store.ranking_state.selected_window = win;
                          ranking::fetch_rankings(store, false);
                        })));
    }
  }
  // Set by podium cards that are still easing; the communities body does not touch it.
  bool ticking = false;
  auto body = communities ? RankingsPage(sh, month ? "month" : "week", w, cx)
                          : creators_body(sh, s, w.viewport_size().width, ticking, cx);
  auto page = gui::div()
                  .flex_col()
                  .gap(24)
                  .w_full()
                  .max_w(1180)
                  .mx_auto()
                  .px(40)
                  .pt(44)
                  .pb(60)
                  .child(ui::stagger_in("rk-1", 0,
                                        gui::div().text_size(44).line_height(46).font_weight(700).text_color(white_at(0.96f)).child(
                                            "Ranking.")))
                  .child(ui::stagger_in("rk-2", 1,
                                        gui::div().text_size(17).text_color(ui::text_muted).child(
                                            communities ? (en ? "Voice hours in each public community's rooms."
                                                              : "Horas em voz nas salas de cada comunidade pública.")
                                                        : (en ? "Who published the most on Tavro and got seen. Only live work counts."
                                                              : "Quem mais publicou na Tavro e foi visto. Só conta o que já está no ar."))))
                  .child(gui::div().flex_row().flex_wrap().items_center().justify_between().gap(12).child(std::move(tabs)).child(
                      std::move(windows)))
                  .child(std::move(body));
  auto root = gui::div().id("ranking").size_full().overflow_y_scroll().child(std::move(page));
  // Decided after the body is built, because only then is it known whether a card is still moving.
  // The ticker keeps redrawing the page until the hover settles.
  if (auto t = ui::frame_ticker("ranking-tick", ticking)) root.child(std::move(*t));
  return root;
}

}  // namespace zuna::pages
