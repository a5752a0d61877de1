#include "zuna-app/src/pages/rankings.hpp"

#include <cmath>

#include "fmt/format.h"
#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/explorar/ranked.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/pages/widgets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"

namespace zuna::pages {

namespace {

gui::Hsla white_at(float a) { return gui::white().alpha(a); }

template <class F>
void after_frame(Shell& sh, gui::App& app, F f) {
  const gui::Entity<Core> core = sh.core();
  app.defer([core, f](gui::App& a) {
    core.update(a, [&](Core& k, gui::Context<Core>& kc) {
      f(*k.store);
      kc.notify();
    });
  });
}

const ranking::RankingSlot* current_slot(const Store& s) {
  const auto& st = s.ranking_state;
  auto it = st.rankings.find({st.selected_tipo, st.selected_window});
  return it == st.rankings.end() ? nullptr : &it->second;
}

std::string entry_name(const ranking::Entry& e, bool en) {
  if (e.nome && !e.nome->empty()) return *e.nome;
  if (e.titulo && !e.titulo->empty()) return *e.titulo;
  return en ? "Someone" : "Alguém";
}

std::string entry_value(const ranking::Entry& e, const std::string& unit, bool en) {
  const double v = e.valor;
  std::string n = std::floor(v) == v ? texts::group_digits(uint64_t(std::max(v, 0.0)), texts::lang_of(en))
                                     : fmt::format("{:.1f}", v);
  return unit.empty() ? n : n + " " + unit;
}

gui::Div entry_face(const ranking::Entry& e, float size) {
  ui::AvatarSpec spec;
  spec.reference = e.imagem && ui::is_upload_key(*e.imagem) ? *e.imagem : ui::fallback_char(e.sub);
  spec.size = size;
  return ui::avatar(spec);
}

gui::Div podium(const std::vector<ranking::Entry>& top, const std::string& unit, bool wide, bool en) {
  auto box = gui::div().id("rk-podium").flex_row().items_end().justify_center().gap(16).w_full();
  if (!wide) box = gui::div().id("rk-podium").flex_col().gap(12).w_full();
  std::vector<size_t> order;
  if (wide) {
    for (size_t i : {size_t(1), size_t(0), size_t(2)})
      if (i < top.size()) order.push_back(i);
  } else {
    for (size_t i = 0; i < top.size() && i < 3; ++i) order.push_back(i);
  }
  for (size_t i : order) {
    const auto& e = top[i];
    auto col = gui::div()
                   .id("rk-pod-" + std::to_string(e.posicao))
                   .flex_col()
                   .items_center()
                   .gap(10)
                   .p(20)
                   .rounded(22)
                   .bg(ui::hover_fill)
                   .border_1()
                   .border_color(white_at(0.1f))
                   .child(rank_badge(e.posicao, 36))
                   .child(entry_face(e, 64))
                   .child(gui::div().text_size(16).font_weight(600).truncate().child(entry_name(e, en)))
                   .child(gui::div().text_size(13).text_color(ui::text_muted).child(entry_value(e, unit, en)));
    if (wide)
      col.w(240).h(podium_height(e.posicao)).justify_end();
    else
      col.w_full();
    box.child(std::move(col));
  }
  return box;
}

gui::Div entry_row(const ranking::Entry& e, const std::string& unit, bool en) {
  return gui::div()
      .id("rk-row-" + std::to_string(e.posicao))
      .flex_row()
      .items_center()
      .gap(14)
      .py(10)
      .px(14)
      .rounded(14)
      .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.035f)); })
      .child(gui::div().w(28).text_color(ui::text_faint).font_weight(600).child(std::to_string(e.posicao)))
      .child(entry_face(e, 36))
      .child(gui::div().flex_1().min_w(0).truncate().font_weight(500).child(entry_name(e, en)))
      .child(gui::div().text_color(ui::text_muted).child(entry_value(e, unit, en)));
}

gui::AnyElement creators_body(Shell& sh, const Store& s, float width, gui::Context<Shell>& cx) {
  const bool en = s.english;
  auto weak = cx.weak_entity();
  auto col = gui::div().id("rk-creators").flex_col().gap(16).w_full();
  const auto& st = s.ranking_state;
  auto chips = gui::div().id("rk-boards").flex_row().flex_wrap().gap(6);
  std::string unit;
  for (const auto& b : st.boards) {
    const bool sel = b.tipo == st.selected_tipo;
    if (sel) unit = b.unidade;
    const std::string tipo = b.tipo;
    chips.child(ui::chip("rk-b-" + b.tipo, b.titulo, sel).on_click([weak, tipo](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](Shell& shell, gui::Context<Shell>& c) {
        shell.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
          k.store->ranking_state.selected_tipo = tipo;
          ranking::fetch_rankings(*k.store, false);
          kc.notify();
        });
        c.notify();
      });
    }));
  }
  col.child(std::move(chips));
  switch (board_body(s)) {
    case BoardBody::signed_out:
      col.child(info_card(en ? "Sign in to see the leaderboard" : "Entre para ver o ranking",
                          en ? "The boards show people who build on Tavro." : "Os rankings mostram quem constrói na Tavro.")
                    .id("rk-signed-out"));
      break;
    case BoardBody::loading:
      col.child(gui::div().id("rk-loading").text_color(ui::text_muted).child(en ? "Loading…" : "Carregando…"));
      break;
    case BoardBody::failed:
      col.child(info_card(en ? "Couldn't load the leaderboard" : "Não deu para carregar o ranking", "").id("rk-failed"));
      break;
    case BoardBody::unavailable:
      col.child(info_card(en ? "This board isn't available yet" : "Este ranking ainda não está disponível", "").id("rk-unavailable"));
      break;
    case BoardBody::empty:
      col.child(info_card(en ? "Nobody here yet" : "Ninguém por aqui ainda", "").id("rk-empty"));
      break;
    case BoardBody::entries: {
      const auto& entries = current_slot(s)->state.data->entries;
      std::vector<ranking::Entry> top(entries.begin(), entries.begin() + std::min<size_t>(3, entries.size()));
      col.child(podium(top, unit, podium_side_by_side(width), en));
      auto rows = gui::div().id("rk-rows").flex_col();
      for (size_t i = 3; i < entries.size(); ++i) rows.child(entry_row(entries[i], unit, en));
      col.child(std::move(rows));
      break;
    }
  }
  (void)sh;
  return col;
}

gui::AnyElement communities_body(const Store& s, gui::WeakEntity<Shell> weak) {
  const bool en = s.english;
  auto col = gui::div().id("rk-communities").flex_col().w_full();
  auto it = s.feed.community_rankings.find("week");
  if (it == s.feed.community_rankings.end()) {
    col.child(gui::div().id("rk-c-loading").text_color(ui::text_muted).child(en ? "Loading…" : "Carregando…"));
    return col;
  }
  if (it->second.items.empty()) {
    col.child(info_card(en ? "Nobody here yet" : "Ninguém por aqui ainda", "").id("rk-c-empty"));
    return col;
  }
  for (const auto& e : it->second.items) {
    const std::string id = e.id;
    col.child(gui::div()
                  .id("rk-c-row-" + id)
                  .flex_row()
                  .items_center()
                  .gap(14)
                  .py(10)
                  .px(14)
                  .rounded(14)
                  .cursor_pointer()
                  .hover([](gui::StyleEdit& st) { st.bg(gui::white().alpha(0.035f)); })
                  .on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
                      sh.core().update(app, [&](Core& k, gui::Context<Core>& kc) {
                        explorar::open_ranked_community(*k.store, id);
                        kc.notify();
                      });
                      c.notify();
                    });
                  })
                  .child(rank_badge(e.pos, 32))
                  .child(ui::community_tile(e.id, e.photo, 40, 12))
                  .child(gui::div().flex_1().min_w(0).truncate().font_weight(600).child(e.name))
                  .child(gui::div().text_color(ui::text_muted).child(voice_hours_text(e.secs, en))));
  }
  return col;
}

}  // namespace

BoardBody board_body(const Store& s) {
  if (!ranking::signed_in(s)) return BoardBody::signed_out;
  const auto* slot = current_slot(s);
  if (!slot || slot->state.load == ranking::Load::Loading) return BoardBody::loading;
  if (slot->state.load != ranking::Load::Loaded || !slot->state.data) return BoardBody::failed;
  if (!slot->state.data->disponivel) return BoardBody::unavailable;
  if (slot->state.data->entries.empty()) return BoardBody::empty;
  return BoardBody::entries;
}

bool podium_side_by_side(float width) { return width >= 980; }

float podium_height(uint32_t position) {
  switch (position) {
    case 1: return 300;
    case 2: return 260;
    default: return 230;
  }
}

std::string voice_hours_text(int64_t secs, bool en) {
  const double h = double(std::max<int64_t>(secs, 0)) / 3600.0;
  std::string n;
  if (secs >= 36'000) {
    n = texts::group_digits(uint64_t(h), texts::lang_of(en));
  } else {
    n = fmt::format("{:.1f}", std::floor(h * 10) / 10);
    if (!en) std::replace(n.begin(), n.end(), '.', ',');
  }
  return n + (en ? " h in voice" : " h em voz");
}

gui::AnyElement RankingsPage(Shell& sh, gui::Window& w, gui::Context<Shell>& cx) {
  const Store& s = *sh.core().read(cx.app()).store;
  const bool en = s.english;
  auto weak = cx.weak_entity();
  const bool communities = sh.pages.ranking_communities;
  if (!communities) {
    after_frame(sh, cx.app(), [](Store& st) { ranking::fetch_rankings(st, false); });
  } else if (!s.feed.community_rankings.contains("week") && !s.feed.ranking_in_flight) {
    after_frame(sh, cx.app(), [](Store& st) { st.request_community_ranking("week"); });
  }
  auto tab = [&](std::string id, std::string label, bool on, bool value) {
    return ui::chip(std::move(id), std::move(label), on).on_click([weak, value](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](Shell& shell, gui::Context<Shell>& c) {
        shell.pages.ranking_communities = value;
        c.notify();
      });
    });
  };
  auto head = gui::div()
                  .flex_col()
                  .gap(14)
                  .child(gui::div().text_size(44).line_height(46).font_weight(700).text_color(white_at(0.96f)).child(
                      en ? "Leaderboard." : "Ranking."))
                  .child(gui::div()
                             .id("rk-tabs")
                             .flex_row()
                             .gap(6)
                             .child(tab("rk-tab-creators", en ? "Creators" : "Criadores", !communities, false))
                             .child(tab("rk-tab-communities", en ? "Communities" : "Comunidades", communities, true)));
  auto body = communities ? communities_body(s, weak) : creators_body(sh, s, w.viewport_size().width - 85, cx);
  return gui::div()
      .id("ranking")
      .size_full()
      .overflow_y_scroll()
      .child(gui::div()
                 .flex_col()
                 .gap(24)
                 .w_full()
                 .max_w(1180)
                 .mx_auto()
                 .px(40)
                 .pt(44)
                 .pb(60)
                 .child(std::move(head))
                 .child(std::move(body)));
}

}  // namespace zuna::pages
