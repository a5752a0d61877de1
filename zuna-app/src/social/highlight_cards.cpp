/*
 * Builds the lower part of a profile from the cached card in the store: a badge row, one highlight
 * and a grid of communities, each held as an optional part and stacked only if it has something to
 * show. What to draw is settled apart from the drawing: one function picks the cover, another the
 * button's label or its absence, and the render asks both. Click handlers capture copies of ids
 * and flags, not the card, and reach the shell through a weak handle. Joining and entering share
 * one helper, which empties the modal slot and then changes the store inside a core update.
 */
#include "zuna-app/src/social/highlight_cards.hpp"

#include <fmt/format.h>

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/links.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/perfil_cards.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::social {
namespace {

using shell::on_shell_notified;

const gui::Hsla kCard = gui::rgb(0x191918);
const gui::Hsla kBorder = gui::white().alpha(0.06f);
const gui::Hsla kText = gui::rgb(0xf3f2ef);
const gui::Hsla kGrey = gui::rgb(0xa8a6a0);
const gui::Hsla kDim = gui::rgb(0x74726c);

// A kind other than the two tested falls through to "Link", which reads the same in both
// languages, so an unknown kind still gets a label.
std::string kind_label(std::string_view kind, bool en) {
  if (kind == "community") return en ? "Community" : "Comunidade";
  if (kind == "project") return en ? "Project" : "Projeto";
  return "Link";
}

// Empties the modal slot without the closing sound, then enters or joins.
void enter_or_join(Shell& shell, gui::Context<Shell>& cx, const std::string& id, bool joined) {
  shell.modal.reset();
  shell.core().update(cx.app(), [&](Core& k, gui::Context<Core>& kc) {
    // The flag was captured when the button was drawn, so it tells the membership shown to the
    // user, not one looked up at the click.
    if (joined) {
      k.store->enter_community(id);
    } else {
      ui::ask_sfx(*k.store, 3);
      k.store->join_community(id);
    }
    kc.notify();
  });
}

}  // namespace

// Three sources in order: a community's own art, then a cover that is built-in art or a file
// reference, then art chosen from a seed. The seed is the link if there is one, else the card's
// id: a project "p7" with no url and a cover of neither sort is seeded with "p7".
std::string highlight_cover_ref(const store::HighlightCard& h) {
  if (!h.community.id.empty()) return store::cover_art_for(h.community.id, h.community.photo);
  if (store::is_builtin_art(h.cover) || store::file_ref(h.cover)) return h.cover;
  const std::string seed = h.url && !h.url->empty() ? *h.url : h.id;
  return std::string(store::highlight_cover(seed));
}

// Settles first whether there is something to do, then what to call it. A link needs a non-empty
// url and a project a non-empty id; a community is offered to visitors, but on the viewer's own
// card only when joined. An unknown kind leaves `offered` false and gets no label.
std::optional<std::string> highlight_action(const store::HighlightCard& h, bool self, bool en) {
  const bool joined = h.community.joined;
  bool offered = false;
  if (h.kind == "link") offered = h.url && !h.url->empty();
  else if (h.kind == "project") offered = !h.id.empty();
  else if (h.kind == "community") offered = !self || joined;
  if (!offered) return std::nullopt;
  // Membership outranks `cta` here: a community card with "join" reads "Join" to an outsider and
  // the open label to a member.
  if (h.kind == "community" && joined) return std::string(texts::MainTexts::for_language(en).open);
  if (h.cta == "join") return en ? "Join" : "Participar";
  if (h.cta == "buy") return en ? "Buy" : "Comprar";
  if (h.cta == "subscribe") return en ? "Subscribe" : "Assinar";
  // An empty or unknown `cta` ends here, so an offered action is never left without a label.
  return en ? "Learn more" : "Conhecer";
}

// Works from plain values because the click comes after the render that read the card. The kind is
// matched again, and an unknown one does nothing.
void press_highlight_cta(Shell& shell, gui::Window& w, gui::Context<Shell>& cx, const std::string& kind,
                         const std::string& id, const std::optional<std::string>& url, bool joined) {
  if (kind == "community") {
    enter_or_join(shell, cx, id, joined);
  } else if (kind == "project") {
    shell.open_modal(Modal::Project{id}, w, cx);
  } else if (kind == "link") {
    // The label asks only for a non-empty url, while opening also needs is_secure_link to accept
    // it; a refused link makes the press do nothing.
    if (url && ui::is_secure_link(*url)) cx.app().open_url(*url);
  }
}

void open_profile_community(Shell& shell, gui::Context<Shell>& cx, const std::string& id, bool joined) {
  enter_or_join(shell, cx, id, joined);
}

std::optional<gui::AnyElement> HighlightCards(const gui::Entity<Core>& core, std::string_view user,
                                              gui::Context<Shell>& cx) {
  const Store& st = *core.read(cx.app()).store;
  const store::ProfileCard* card = st.profile_of_cached(user);
  // No cached card, a hidden one and a limited one all give no block, so the caller adds neither
  // child nor margin.
  if (!card || card->hidden || card->limited) return std::nullopt;
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  auto weak = cx.weak_entity();

  std::optional<gui::Div> highlight;
  if (const auto& h = card->highlight) {
    // A missing target replaces the whole card with a text notice that has no cover and no button,
    // so neither the cover nor the action is asked for.
    if (h->missing) {
      auto notice = gui::div().id("hl-notice").flex_col().gap(gui::px(4)).p(gui::px(14)).rounded(14).bg(kCard)
                        .border_1().border_color(kBorder)
                        .child(ui::section_label(fmt::format("{} · {}", en ? "Highlight" : "Destaque",
                                                             kind_label(h->kind, en))));
      if (!h->title.empty())
        notice.child(gui::div().text_size(14).font_weight(600).text_color(kText).child(h->title));
      notice.child(gui::div().text_size(13).text_color(kGrey)
                       .child(std::string(en ? "This highlight is not showing to others right now."
                                             : "Este destaque não aparece para os outros agora.")));
      highlight = std::move(notice);
    } else {
      // A community shows its member count and a card with a url its address; with neither, the
      // line is left out.
      std::optional<std::string> subtitle;
      if (!h->community.id.empty()) subtitle = texts::members_count(h->community.members, lang);
      else if (h->url && !h->url->empty()) subtitle = ui::display_url(*h->url);
      // The zero minimum width lets this column shrink below its text's natural width, so a long
      // title is cut short instead of pushing the button out of the row.
      auto text = gui::div().flex_col().flex_1().min_w(gui::px(0)).gap(gui::px(4))
                      .child(ui::section_label(en ? "Highlight" : "Destaque"))
                      .child(gui::div().id("hl-title").text_size(20).font_weight(700).line_height(25)
                                 .text_color(kText).truncate().child(h->title));
      if (!h->text.empty())
        text.child(gui::div().text_size(13.5f).line_height(19).text_color(kGrey).line_clamp(2).child(h->text));
      if (subtitle) text.child(gui::div().id("hl-sub").text_size(12).text_color(kDim).child(*subtitle));
      auto body = gui::div().flex_row().items_end().justify_between().gap(gui::px(14)).p(gui::px(16))
                      .child(std::move(text));
      if (auto label = highlight_action(*h, card->self, en)) {
        body.child(gui::div().flex_none().child(
            ui::button("hl-cta", ui::ButtonKind::Primary, *label).h(gui::px(38)).px(gui::px(16)).gap(gui::px(8))
                .child(ui::icon(h->kind == "link" ? "external-link" : "arrow-right", gui::rgb(0x0b1400), 14))
                .on_click(on_shell_notified(weak, [kind = h->kind, id = h->id, url = h->url, joined = h->community.joined](
                                             Shell& s, gui::Window& w, gui::Context<Shell>& c) {
                  press_highlight_cta(s, w, c, kind, id, url, joined);
                }))));
      }
      // The cover's top corners use 19, one less than the card's 20, to follow the inner edge of
      // the one-pixel border.
      highlight = gui::div().id("hl-card").flex_col().rounded(20).overflow_hidden().bg(kCard).border_1()
                      .border_color(kBorder)
                      .child(gui::div().id("hl-cover").relative().w_full().h(gui::px(150)).overflow_hidden()
                                 .rounded_t(19)
                                 .child(ui::art_source(highlight_cover_ref(*h), ui::ArtKind::Full).size_full()
                                            .cover()))
                      .child(std::move(body));
    }
  }

  std::optional<gui::Div> badges;
  if (!card->earned.empty()) {
    auto row = gui::div().flex_row().flex_wrap().gap(gui::px(6));
    for (const std::string& key : card->earned)
      row.child(ui::profile_badge(key, en, false, fmt::format("pb-{}-{}", card->id, key)));
    badges = gui::div().id("p-badges").flex_col().gap(gui::px(10))
                 .child(ui::section_label(en ? "Badges" : "Selos")).child(std::move(row));
  }

  std::optional<gui::Div> communities;
  // The switch for the whole section is consulted only on the viewer's own card.
  if (!(card->self && card->communities_off)) {
    auto grid = gui::div().grid().grid_cols(2).gap(gui::px(8));
    size_t shown = 0;
    for (const store::CommunityCard& c : card->communities) {
      // The cap counts drawn chips, not entries read, because hidden ones are skipped before the
      // count grows. On the viewer's own card with eight communities and the second hidden,
      // entries 1 and 3 to 7 are drawn.
      if (shown == 6) break;
      if (card->self && c.hidden) continue;
      ++shown;
      grid.child(gui::div().id(fmt::format("pc-{}", c.id)).flex_row().items_center().gap(gui::px(10)).p(gui::px(8))
                     .rounded(14).bg(kCard).border_1().border_color(kBorder).cursor_pointer()
                     .hover([](gui::StyleEdit& s) { s.border_color(gui::rgb(0xdbff5a).alpha(0.4f)); })
                     .child(ui::community_framed_icon(c.id, c.icon, c.photo, c.icon_frame, 40, 11))
                     .child(gui::div().flex_col().flex_1().min_w(gui::px(0))
                                .child(gui::div().text_size(13.5f).font_weight(600).text_color(kText).truncate()
                                           .child(c.name))
                                .child(gui::div().text_size(12).text_color(kDim)
                                           .child(texts::members_count(c.members, lang))))
                     .on_click(on_shell_notified(weak, [id = c.id, joined = c.joined](Shell& s, gui::Window&,
                                                                             gui::Context<Shell>& cx2) {
                       open_profile_community(s, cx2, id, joined);
                     })));
    }
    // With no chip drawn the part stays empty, so its heading does not stand alone.
    if (shown > 0)
      communities = gui::div().id("p-communities").flex_col().gap(gui::px(10))
                        .child(ui::section_label(en ? "Communities" : "Comunidades")).child(std::move(grid));
  }

  if (!highlight && !badges && !communities) return std::nullopt;
  auto col = gui::div().id("p-cards").flex_col().gap(gui::px(18)).mt(gui::px(18));
  // The order on screen is set here, not by the order of building: badges come before the
  // highlight although they are made after it.
  if (badges) col.child(std::move(*badges));
  if (highlight) col.child(std::move(*highlight));
  if (communities) col.child(std::move(*communities));
  return col;
}

}  // namespace zuna::social
