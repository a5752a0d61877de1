/*
 * Draws sponsored items for the wall and for the explore grid, and reports clicks on them. The
 * cards are rebuilt from the item on each call and keep no state of their own; the explore card's
 * hover progress is held elsewhere under the card's id. A click handler copies the item's token
 * and passes it through the weak Core handle to the Store. On the wall card only the button
 * reports, while on the explore card the whole surface does, so its button must stop the click
 * from travelling further.
 */
#include "zuna-app/src/anuncios/sponsored.hpp"

#include "gui/src/window.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pages/hover.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-core/src/store/readers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/ads.hpp"

namespace zuna::anuncios {

namespace {

using gui::px;

// Hue is given as a fraction of a full turn, so 60 degrees is written 60/360. The fill is opaque
// and forms the ground under the picture.
constexpr gui::Hsla kCardFill{60.f / 360.f, 0.032f, 0.122f, 1.f};

// The click is identified by the item's token, while element ids use the campaign. The notify
// tells whoever observes the Core that the Store was touched.
void report_click(const gui::WeakEntity<Core>& core, const std::string& token, gui::App& app) {
  core.update(app, [&](Core& k, gui::Context<Core>& kc) {
    k.store->click_ad(token);
    kc.notify();
  });
}

// The handler holds a copy of the token because `item` is a reference that may be gone when the
// click comes. Stopping propagation keeps an element around the card from treating the same click
// as its own.
gui::Div cta_button(const store::SponsoredItem& item, bool en, gui::WeakEntity<Core> core) {
  return ui::button("mad-b-" + item.campaign, ui::ButtonKind::Primary,
                    std::string(texts::ad_cta_label(item.cta, texts::lang_of(en))))
      .h(px(38)).gap(px(6)).flex_shrink_0().self_end()
      .child(ui::icon("arrow-right", ui::on_lime, 15))
      .on_click([core, token = item.token](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        w.stop_propagation();
        report_click(core, token, app);
      });
}

// `framed` only decides whether the tag is placed here: the framed card already lays it over the
// picture, and a second one would repeat it. The zero minimum width lets long text shrink and
// wrap, leaving the button its full size.
gui::Div text_column(const store::SponsoredItem& item, bool en, bool framed) {
  auto top = gui::div().flex_row().items_center().gap(px(8));
  if (!framed) top.child(sponsored_tag(en ? "Sponsored" : "Patrocinado"));
  top.child(gui::div().text_size(12).text_color(ui::white_a(0.78f)).child(item.destName));
  auto col = gui::div().flex_col().gap(px(6)).flex_1().flex_shrink().min_w(px(0)).child(std::move(top))
                 .child(gui::div().id("mad-t-" + item.campaign).max_w(px(420)).text_size(22).line_height(27)
                            .font_weight(700).text_color(ui::white_a(0.97f)).line_clamp(2).child(item.title));
  // An empty text adds no element, since even an empty one would take another 6 px gap.
  if (!item.text.empty()) {
    col.child(gui::div().max_w(px(420)).text_size(13.5f).line_height(19).text_color(ui::white_a(0.80f)).line_clamp(2)
                  .child(item.text));
  }
  return col;
}

gui::Div content_row(const store::SponsoredItem& item, bool en, bool framed, gui::WeakEntity<Core> core) {
  return gui::div().flex_row().items_end().justify_between().gap(px(18)).w_full()
      .child(text_column(item, en, framed)).child(cta_button(item, en, core));
}

}  // namespace

// The blur's radius follows from the pill's size: a 15 px line plus 3 px of padding above and
// below is 21, and half of that is 10.5. Change the three together. The text sits in its own
// positioned child after the blur so that it is painted over it.
gui::Div sponsored_tag(std::string text) {
  return gui::div().relative().flex_none().py(px(3)).px(px(9)).rounded_full().bg(gui::Hsla{0, 0, 0, 0.5f}).border_1()
      .border_color(ui::white_a(0.22f))
      .child(ui::backdrop_blur(gui::Corners::all(10.5f), 8))
      .child(gui::div().relative().text_size(11.5f).line_height(15).font_weight(600).text_color(gui::Hsla{0, 0, 1, 1})
                 .whitespace_nowrap().child(std::move(text)));
}

// Without `framed`, the card is a fixed 196 px banner whose picture fills it, and a dark gradient
// lies between picture and text, strongest on the left where the text is. With it, the card's
// height follows its content and the text stands below the picture on the plain fill.
gui::Div SponsoredCard(const store::SponsoredItem& item, bool en, bool framed, gui::WeakEntity<Core> core) {
  const std::string id = "mad-" + item.campaign;
  if (!framed) {
    auto pic = ui::art_source(item.image, ui::ArtKind::Full);
    pic.size_full().cover().rounded(20);
    return gui::div().id(id).relative().w_full().h(px(196)).rounded(20).overflow_hidden().bg(kCardFill)
        .child(gui::div().absolute().inset(px(0)).child(std::move(pic)))
        .child(gui::div().absolute().inset(px(0)).rounded(20)
                   .bg(gui::linear_gradient(90, gui::Hsla{0, 0, 0, 0.8f}, gui::Hsla{0, 0, 0, 0.1f})))
        .child(gui::div().absolute().left(px(24)).right(px(24)).bottom(px(20)).child(content_row(item, en, false, core)));
  }
  auto pic = ui::art_source(item.image, ui::ArtKind::Full);
  // The radius is 19 rather than 20 because the picture lies inside the card's 1 px border. This
  // card does not clip its children, so the picture has to round its own top corners.
  pic.w_full().h(px(130)).cover().rounded_t(19);
  return gui::div().id(id).relative().flex_col().w_full().rounded(20).bg(kCardFill).border_1()
      .border_color(ui::white_a(0.14f))
      .child(std::move(pic))
      .child(gui::div().absolute().top(px(12)).left(px(12)).child(sponsored_tag(en ? "Sponsored" : "Patrocinado")))
      .child(gui::div().py(px(16)).px(px(20)).child(content_row(item, en, true, core)));
}

// The same key names the element, reads the hover progress and registers the listener at the end;
// if they differed, the pointer would drive another entry and the cover would not grow.
gui::Div ExploreSponsoredCard(const store::SponsoredItem& item, bool en, gui::WeakEntity<Core> core, bool& ticking) {
  const std::string key = "xad-" + item.campaign;
  const pages::HoverValue hv = pages::hover_progress(key, 1200);
  // Or-ed in rather than assigned, so a card at rest does not clear the flag another card has set.
  // The caller has to start it at false.
  ticking |= hv.animating;
  // Community is the fallback: a kind other than the three named, including an empty one, gets
  // that label.
  const std::string kind = item.destKind == "url"       ? (en ? "Website" : "Site")
                           : item.destKind == "project" ? (en ? "Project" : "Projeto")
                           : item.destKind == "event"   ? (en ? "Event" : "Evento")
                                                        : (en ? "Community" : "Comunidade");
  auto button = ui::button("xad-b-" + item.campaign, ui::ButtonKind::Primary,
                           std::string(texts::ad_cta_label(item.cta, texts::lang_of(en))))
                    .h(px(40)).gap(px(6)).flex_shrink_0()
                    .child(ui::icon("arrow-right", ui::on_lime, 15))
                    .on_click([core, token = item.token](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      // The card around this button reports clicks too, so without this one press
                      // would be reported twice.
                      w.stop_propagation();
                      report_click(core, token, app);
                    });
  auto bottom = gui::div().absolute().left(px(24)).right(px(24)).bottom(px(22)).flex_col()
                    .child(gui::div().text_size(26).line_height(31).font_weight(700).text_color(ui::white_a(0.96f))
                               .line_clamp(2).mb(px(6)).child(item.title));
  if (!item.text.empty()) {
    bottom.child(gui::div().text_size(13.5f).line_height(20).text_color(ui::white_a(0.80f)).line_clamp(2).child(item.text));
  }
  bottom.child(gui::div().flex_row().items_center().justify_between().gap(px(16)).mt(px(12))
                   .child(gui::div().min_w(px(0)).truncate().text_size(12.5f).text_color(ui::white_a(0.72f)).child(item.destName))
                   .child(std::move(button)));
  // Children are painted in order: picture, gradient, tag row, then text. The gradient covers the
  // lower 65%, 221 of the 340 px, and darkens downwards behind the text. The cover's scale runs
  // from 1 at rest through 1.025 halfway to 1.05 under the pointer, and the card clips what grows
  // past its edges.
  auto card = gui::div().id(key).relative().w_full().h(px(340)).rounded(22).overflow_hidden().bg(kCardFill)
      .cursor_pointer()
      .child(ui::framed_image(ui::art_image(item.image, ui::ArtKind::Full), json::Framing{}, gui::Corners::all(22),
                              1.f + 0.05f * hv.value, hv.animating))
      .child(gui::div().absolute().left(px(0)).right(px(0)).bottom(px(0)).h(gui::pct(65))
                 .bg(gui::linear_gradient(180, gui::Hsla{0, 0, 0, 0}, gui::Hsla{0, 0, 0, 0.8f})))
      .child(gui::div().absolute().top(px(18)).left(px(18)).right(px(18)).flex_row().items_center().justify_between()
                 .gap(px(8)).child(sponsored_tag(en ? "Sponsored" : "Patrocinado"))
                 .child(gui::div().text_size(12).text_color(ui::white_a(0.80f)).child(kind)))
      .child(std::move(bottom))
      .child(pages::corner_ring(22))
      .on_click([core, token = item.token](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        report_click(core, token, app);
      });
  return pages::hover_listener(std::move(card), key);
}

}  // namespace zuna::anuncios
