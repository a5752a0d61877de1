/*
 * Assembles a community's welcome card: a banner with cover, fade and icon above a column with the
 * title, an optional description and the caller's action element. The banner's layers are stacked
 * by the order in which they are added, and the fade ends in the card's own fill so that the cover
 * runs into the text area without an edge.
 */
#include "zuna-app/src/ui/welcome_card.hpp"

#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"

namespace zuna::ui {

// The title ends in a full stop already, so the check inside title() adds no second one.
std::string welcome_title(std::string_view name, bool english) {
  return std::string(english ? "Good to see you in " : "Que bom te ver em ") + std::string(name) +
         ".";
}

gui::Div welcome_card(const store::Community& c, std::optional<std::string> description,
                      bool english, gui::AnyElement action) {
  const gui::Hsla fill = packed_rgb(kWelcomeCardFill);
  const gui::Hsla ring = packed_rgb(store::accent_color(c.accent));

  // The card's radius of 18 less its 1 px border gives 17, so the cover follows the inner edge.
  gui::Corners top{17, 17, 0, 0};
  auto cover = framed_image(art_image(c.cover_art, ArtKind::Full), c.coverFrame, top, 1.f);
  // Clear over the first fifth, then rising to the solid fill at the end.
  auto fade = gui::div().absolute().inset(gui::px(0)).rounded_tl(17).rounded_tr(17)
                  .bg(gui::LinearGradient{180, {{fill.alpha(0), 0.2f}, {fill, 1.f}}});
  auto icon_ref = store::community_image_ref(c);
  // The padding shows the card's fill as a thin gap between the accent ring and the picture.
  auto icon = gui::div().absolute().left(gui::px(20)).bottom(gui::px(8)).size(gui::px(48))
                  .rounded_full().p(gui::px(2)).bg(fill).border(2).border_color(ring)
                  .child(gui::div().relative().size_full().child(framed_image(
                      art_image(icon_ref, icon_art_kind(c.iconFrame)), c.iconFrame,
                      gui::Corners::all(22), 1.f)));
  auto banner = gui::div().relative().h(gui::px(110)).w_full().child(std::move(cover))
                    .child(std::move(fade)).child(std::move(icon));

  auto texts = gui::div().flex_col().gap(gui::px(8)).pt(gui::px(6)).pr(gui::px(20))
                   .pb(gui::px(18)).pl(gui::px(20))
                   .child(title(welcome_title(c.name, english), 20).id("welcome-title"));
  // An empty description still adds its element; pass nullopt to leave it out.
  if (description)
    texts.child(gui::div().id("welcome-text").text_size(14).line_height(21)
                    .text_color(text_muted).child(std::move(*description)));
  texts.child(gui::div().id("welcome-action").mt(gui::px(6)).child(std::move(action)));

  return gui::div().flex_col().rounded(18).bg(fill).border(1).border_color(white_a(0.14f)).overflow_hidden()
      .child(std::move(banner)).child(std::move(texts));
}

}  // namespace zuna::ui
