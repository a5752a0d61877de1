/*
 * Builds the element trees for the gallery page and for the synthetic pages that frame_bench.cpp
 * draws. page() sets the rail beside a scrolling column of section cards, one card per small
 * builder function, while the synthetic_* functions reuse the same rail next to a plain field of
 * tiles. The trees are built anew on every call; what has to outlast a frame (generated pictures,
 * the message list's scroll state, the composer's input) sits in function-local statics made on
 * the first call. One of those statics asks App::current() for an entity, so an App must exist
 * before page() first runs.
 */
#include "gui/gallery/page.hpp"

#include "gui/src/gui.hpp"

#include <cmath>

namespace gallery {
namespace {

using namespace gui;

// The components are fractions from 0 to 1, hue included (a share of the full turn, not degrees).
// kLime, for example, has hue 0.20303, about 73 degrees, and comes out near rgb(219, 255, 90).
const Hsla kInk = hsla(0.16667f, 0.04f, 0.04902f);
const Hsla kRaised = hsla(0.16667f, 0.03226f, 0.12157f);
const Hsla kNearWhite = hsla(0.125f, 0.14286f, 0.94510f);
const Hsla kIdle = hsla(0.125f, 0.04396f, 0.64314f);
const Hsla kPale = hsla(0.66667f, 0.04762f, 0.95882f);
const Hsla kLime = hsla(0.20303f, 1.0f, 0.67647f);
const Hsla kDeepLime = hsla(0.24167f, 1.0f, 0.03922f);
const Hsla kVoice = hsla(0.39985f, 0.93443f, 0.47843f);
const Hsla kRed = hsla(0.00648f, 0.96774f, 0.63529f);

// Computes a small landscape (sky, sun, wavy ground) so the gallery needs no picture files. The
// result depends on the arguments alone; different hues give pictures that can be told apart. The
// cost grows with w * h, which is why callers keep the result in a static.
std::shared_ptr<ImageData> photo(int w, int h, float hue) {
  // The cast comes first so that the product is worked out in size_t rather than int; four bytes
  // per pixel.
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float fx = float(x) / w, fy = float(y) / h;
      // A round glow centred 70 % across and 35 % down: 1 at the centre, falling to about 0.37 at
      // a distance of 0.24 of the picture.
      float sun = std::exp(-((fx - 0.7f) * (fx - 0.7f) + (fy - 0.35f) * (fy - 0.35f)) * 18);
      // fmod wraps the hue back below 1. The three lightness terms add up to at most 1, so no
      // clamp is needed: the top edge starts at 0.70 before the sun's share, and the sun's centre
      // reaches about 0.88.
      Hsla sky = hsla(std::fmod(hue + fy * 0.12f, 1.f), 0.75f, 0.35f + 0.35f * (1 - fy) + 0.3f * sun);
      // Replaces the sky below a wavy horizon that moves between 62 % and 74 % of the height. The
      // hue is shifted almost half a turn for contrast; with hue 0.8 it is 1.25, which wraps to
      // 0.25.
      if (fy > 0.68f + 0.06f * std::sin(fx * 9)) sky = hsla(std::fmod(hue + 0.45f, 1.f), 0.45f, 0.18f + 0.1f * fx);
      Rgba c = sky.to_rgba();
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      // Blue goes first because from_bgra reads the bytes in that order; swapping p[0] and p[2]
      // would exchange red and blue. Alpha is fully opaque throughout.
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    }
  return ImageData::from_bgra(w, h, px);
}

// Takes the bare icon name: "mic" becomes icons/mic.svg, looked up in the app's assets. flex_none
// keeps a crowded row from squeezing the icon below its size.
Svg icon(const std::string& name, float size, Hsla color) {
  return std::move(svg().path("icons/" + name + ".svg").size(size).flex_none().text_color(color));
}

// Returns the Div itself rather than an AnyElement, so that callers can go on chaining content
// below the title. The title is passed in normal case; the style does the uppercasing.
Div section(std::string title) {
  return std::move(div().flex_col().gap(10).p(16).rounded(16).bg(kRaised.alpha(0.6f)).border(1).border_color(white().alpha(0.06f))
      .child(div().text_size(11).font_weight(600).letter_spacing(0.08f).uppercase().text_color(kIdle).child(std::move(title))));
}

// One labelled entry of the rail. Only an unselected tile gets a hover style, since a selected one
// already has its raised background and bright text.
AnyElement rail_tile(const std::string& id, const std::string& icon_name, const std::string& label, bool selected, int count) {
  Div tile = div().id(id).w(64).pt(9).pb(7).rounded(14).relative().flex_col().items_center().gap(4).cursor_pointer();
  Hsla c = selected ? kNearWhite : kIdle;
  // The line height is 1.45 times the text size: 11.5 * 1.45 = 16.675. Change the two together.
  tile.text_color(c).text_size(11.5f).line_height(16.675f).font_weight(500);
  if (selected) tile.bg(kRaised);
  else tile.hover([](StyleEdit& s) { s.bg(white().alpha(0.035f)).text_color(kNearWhite); });
  tile.child(icon(icon_name, 20, c)).child(label);
  // Zero or a negative count draws no badge; 99 is shown as it is and 100 becomes "99+". The 20 px
  // icon is centred in the 64 px tile and so spans 22 to 42, which makes left(34) overlap its
  // right edge. A minimum width equal to the height keeps a single digit in a circle.
  if (count > 0)
    tile.child(div().absolute().top(3).left(34).h(20).min_w(20).px(6).rounded_full().bg(kRed).flex().items_center().justify_center()
                   .text_size(11).font_weight(700).text_color(white()).child(count > 99 ? std::string("99+") : std::to_string(count)));
  return tile;
}

// Lays out the 84 px column shared by the gallery and the synthetic pages, so a change here also
// shifts the benchmark figures.
AnyElement rail() {
  // Generated once and shared by later calls; otherwise each render would compute three pictures
  // again. They are 112 px, twice the 56 px box they are shown in.
  static auto photo1 = photo(112, 112, 0.55f), photo2 = photo(112, 112, 0.02f), photo3 = photo(112, 112, 0.8f);
  Div list = div().id("rail-list").w_full().h_full().overflow_y_scroll().flex_col().items_center().pt(2).pb(18);
  int n = 0;
  for (auto& p : {photo1, photo2, photo3}) {
    // The same string serves as element id and as hover group; group_hover below must name this
    // group for the marker to react when the pointer is anywhere on the entry.
    std::string gid = "guild-" + std::to_string(n);
    Div entry = div().id(gid).group(gid).size(56).relative().mt(3).mb(9).cursor_pointer();
    // Height of the marker at the rail's left edge: 36 for the first entry, 8 for the second, none
    // for the third. top = 28 - h / 2 centres it on the 56 px box, giving 10, 24 and 28; the hover
    // values follow the same sum (20 high, top 18). left(-14) undoes the (84 - 56) / 2 margin that
    // centring leaves.
    float h = n == 0 ? 36 : n == 1 ? 8 : 0;
    entry.child(div().absolute().left(-14).top(28 - h / 2).w(4).h(h).rounded_r(4).bg(kPale)
                    .when(n != 0, [&](Div& d) { d.group_hover(gid, [](StyleEdit& s) { s.h(20).top(18); }); }));
    Div tile_box = div().size(56).rounded(16).overflow_hidden().bg(kRaised);
    // Both shadows have no blur and no offset, so they act as solid outlines 4 px and 2 px wide.
    // kInk is the rail's own colour: where it covers the inner 2 px, the pale ring appears to
    // stand off from the tile.
    if (n == 0) tile_box.shadow({kPale, {0, 0}, 0, 4, false}).shadow({kInk, {0, 0}, 0, 2, false});
    tile_box.child(img(p).size(56).rounded(16).cover());
    // tile_box is moved from here on. The outline and badges that follow belong to entry instead,
    // because tile_box clips its content and the badges hang outside the box with negative
    // offsets.
    entry.child(std::move(tile_box));
    if (n == 1) entry.child(div().absolute().inset(0).rounded(16).border(2).border_color(kVoice));
    if (n == 1)
      entry.child(div().absolute().top(-2).right(-4).size(18).rounded_full().bg(kInk).flex().items_center().justify_center()
                      .child(icon("volume-2", 11, kNearWhite)));
    if (n == 2)
      entry.child(div().absolute().bottom(-3).right(-4).h(20).min_w(20).px(6).rounded_full().bg(kRed).flex().items_center()
                      .justify_center().text_size(11).font_weight(700).text_color(white()).child("7"));
    list.child(std::move(entry));
    ++n;
  }
  // The middle box takes the height left over by the fixed parts. Its min_h(0) lets it become
  // shorter than its content, so rail-list scrolls instead of pushing rail-add and rail-me down.
  // The fade to kInk is added after the list so that it lies over the list's last 24 px.
  return div().id("rail").w(84).h_full().flex_col().items_center().pt(6).pb(14).gap(4).bg(kInk)
      .child(div().id("rail-home").size(64).rounded(16).mb(8).cursor_pointer().flex_col().items_center().justify_center().gap(5)
                 .bg(kPale).text_color(kInk).text_size(11.5f).line_height(16.675f).font_weight(600)
                 .shadow({black().alpha(0.4f), {0, 8}, 24, 0, false}).shadow({black().alpha(0.08f), {0, -2}, 0, 0, true})
                 .child(svg().path("icons/tavro-mark.svg").w(20).h(22).text_color(kInk)).child("Início"))
      .child(rail_tile("rail-dms", "message-circle", "Mensagens", false, 12))
      .child(rail_tile("rail-explore", "compass", "Explorar", true, 0))
      .child(rail_tile("rail-ranking", "trophy", "Ranking", false, 0))
      .child(div().w(28).h(1).my(8).bg(white().alpha(0.1f)))
      .child(div().relative().w_full().flex_1().min_h(0)
                 .child(std::move(list))
                 .child(div().absolute().bottom(0).left(0).right(0).h(24).bg(linear_gradient(180, kInk.alpha(0), kInk))))
      .child(div().id("rail-add").group("rail-add").size(56).rounded(16).border(1).border_dashed().border_color(white().alpha(0.1f))
                 .flex().items_center().justify_center().cursor_pointer()
                 .hover([](StyleEdit& s) { s.border_color(kLime).bg(kLime).rounded(20); })
                 .child(icon("plus", 20, kIdle)))
      .child(div().id("rail-me").mt(8).size(40).rounded_full().relative().child(img(photo3).size(40).rounded_full().cover())
                 .child(div().absolute().right(-2).bottom(-2).size(14).rounded_full().bg(kVoice).border(3).border_color(kInk)));
}

AnyElement buttons() {
  // Shared shape of the buttons; colours, borders and hover styles are chained on by the caller,
  // which is why it returns a Div. relative() is what lets a hover style nudge the button with
  // top(-1).
  auto btn = [](std::string id, std::string label) {
    return std::move(div().id(id).group("btn-" + id).h(40).px(18).rounded(12).flex_row().items_center().justify_center().gap(8)
                         .flex_none().cursor_pointer().relative().text_size(14).font_weight(600).child(std::move(label)));
  };
  static auto backdrop = photo(520, 70, 0.62f);
  // The second row gives the blurred panel something to blur: 14 hard-edged stripes, 242 px with
  // their gaps, over a picture. The blur is a separate absolute layer placed before the label and
  // icon, so these stay sharp on top of it. Its radius of 5 is the panel's 6 less the 1 px border.
  return section("Botões")
      .child(div().flex_row().gap(12).items_center().flex_wrap()
                 .child(btn("primary", "Entrar na sala").bg(kLime).text_color(kDeepLime)
                            .hover([](StyleEdit& s) { s.top(-1).shadow({kLime.alpha(0.22f), {0, 8}, 28, 0, false}); })
                            .shadow({kLime.alpha(0.22f), {0, 8}, 28, 0, false}))
                 .child(btn("light", "Continuar").bg(kPale).text_color(kInk))
                 .child(btn("outline", "Cancelar").border(1).border_color(white().alpha(0.1f)).text_color(kNearWhite))
                 .child(btn("danger", "Excluir").bg(kRed.alpha(0.12f)).text_color(kRed)))
      .child(div().relative().h(70).rounded(12).overflow_hidden().flex_row().items_center().px(16).gap(12)
                 .child(div().absolute().inset(0).child(img(backdrop).size_full().cover()))
                 .child(div().absolute().left(0).top(0).w(300).h_full().flex_row().gap(10).px(10)
                            .children(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, [](int i) {
                              return div().w(8).h_full().bg(i % 2 ? kLime : kPale);
                            }))
                 .child(div().id("glass").h(46).px(22).rounded(6).relative().flex_row().items_center().gap(8)
                            .border(1).border_color(white().alpha(0.12f)).text_size(13).font_weight(500).letter_spacing(0.04f)
                            .child(div().absolute().inset(0).rounded(5).backdrop_blur(14).bg(kInk.alpha(0.45f)))
                            .child(div().relative().text_color(kPale).child("Vidro com desfoque"))
                            .child(div().relative().child(icon("arrow-right", 16, kPale))))
                 .child(div().relative().w(42).h(24).rounded_full().bg(kLime)
                            .child(div().absolute().top(3).left(21).size(18).rounded_full().bg(kDeepLime)))
                 .child(div().relative().w(42).h(24).rounded_full().bg(rgb(0x3a3a38))
                            .child(div().absolute().top(3).left(3).size(18).rounded_full().bg(kPale))));
}

AnyElement boxes() {
  // Gives each sample the same 72 px square; flex_none makes a narrow row wrap instead of
  // shrinking them.
  auto sw = [](Div d) { return std::move(d.size(72).flex_none()); };
  // Each swatch isolates one style or a pair that has to work together, such as uneven border
  // widths with rounded corners. The translucent one holds a child to show how a parent's opacity
  // affects what is inside it.
  return section("Caixas, bordas, sombras e gradientes")
      .child(div().flex_row().flex_wrap().gap(18).p(6)
                 .child(sw(div().bg(kLime).rounded_tl(28).rounded_br(28)))
                 .child(sw(div().bg(kRaised).border_t(4).border_b(1).border_l(8).border_color(kLime).rounded(10)))
                 .child(sw(div().border(2).border_dashed().border_color(kIdle).rounded(16)))
                 .child(sw(div().bg(kPale).rounded(18).shadow({black().alpha(0.6f), {0, 10}, 24, 0, false})
                               .shadow({kLime.alpha(0.5f), {0, 0}, 0, 3, false})))
                 .child(sw(div().bg(kRaised).rounded(18).shadow({black().alpha(0.9f), {0, 4}, 12, 2, true})))
                 .child(sw(div().rounded(18).bg(linear_gradient(135, kLime, rgb(0x1f6feb)))))
                 .child(sw(div().rounded_full().bg(LinearGradient{90, {{kRed, 0}, {kLime, 0.5f}, {rgb(0x5b8cff), 1}}})))
                 .child(sw(div().rounded(14).bg(kLime).opacity(0.4f).child(div().m(12).size(30).bg(kInk).rounded(6))))
                 .child(sw(div().rounded(14).bg(kRaised).flex().items_center().justify_center()
                               .child(icon("refresh-cw", 28, kLime).rotate(45)))));
}

AnyElement texts() {
  const std::string rich = "Olá @maria, a reunião é às 19h — adiada confirmada!";
  std::vector<TextRun> runs;
  // Finds the style range by searching the sentence, so offsets need no hand counting. They are
  // byte offsets in UTF-8: "@maria" starts at 5, not 4, because the accented letter before it
  // takes two bytes. The part must occur in rich, as a miss would yield npos, and the first
  // occurrence wins.
  auto run = [&](std::string_view part) {
    TextRun r;
    r.start = rich.find(part);
    r.length = part.size();
    return r;
  };
  TextRun mention = run("@maria");
  mention.color = kLime;
  mention.weight = 700;
  mention.background = kLime.alpha(0.12f);
  TextRun time = run("19h");
  time.underline = true;
  time.wavy = true;
  time.underline_color = kRed;
  TextRun old = run("adiada");
  old.strikethrough = true;
  old.color = kIdle;
  TextRun ok = run("confirmada");
  ok.italic = true;
  ok.color = kVoice;
  // Listed in the order they appear in the sentence, without overlap; the text between them keeps
  // the style of the enclosing div.
  runs = {mention, time, old, ok};
  // The cut-off samples depend on their fixed 300 px width, since text is shortened only against a
  // bounded width. The heading mixes accents, an emoji and a flag made of two code points, to
  // exercise shaping and font fallback. The last row sets sizes 30, 13 and 20 on one baseline.
  return section("Texto")
      .child(div().text_size(26).font_weight(700).text_color(kNearWhite).child("Ação, coração e pão de queijo 🚀🇧🇷"))
      .child(div().flex_row().gap(14).text_size(15).text_color(kNearWhite)
                 .child(div().font_weight(400).child("Regular 400"))
                 .child(div().font_weight(500).child("Médio 500"))
                 .child(div().font_weight(600).child("Seminegrito 600"))
                 .child(div().font_weight(700).child("Negrito 700"))
                 .child(div().italic().child("Itálico"))
                 .child(div().font_family("Geist Mono").child("mono 0123")))
      .child(div().text_size(12).letter_spacing(0.2f).uppercase().text_color(kIdle).child("espaçamento entre letras"))
      .child(div().text_size(15).text_color(kNearWhite).child(styled_text(rich, runs)))
      .child(div().w(300).truncate().text_color(kPale).child("Uma linha única que é comprida demais e termina em reticências"))
      .child(div().w(300).line_clamp(2).line_height_factor(1.45f).text_size(13).text_color(kIdle)
                 .child("Um parágrafo que ocupa várias linhas é cortado na segunda, com reticências no fim, "
                        "porque a visualização pede no máximo duas linhas aqui neste cartão."))
      .child(div().flex_row().gap(10).items_baseline().text_color(kNearWhite)
                 .child(div().text_size(30).font_weight(700).child("1.250"))
                 .child(div().text_size(13).text_color(kIdle).child("pessoas em voz — alinhadas pela linha de base"))
                 .child(div().text_size(20).text_center().w(120).child("centro")));
}

AnyElement images_and_canvas() {
  static auto p = photo(160, 100, 0.08f);
  // The 160 x 100 picture does not match its boxes, so the fit modes differ visibly: cover scales
  // it to about 122 x 76 and crops the sides, while contain scales it to 76 x 47.5 and leaves bars
  // of kInk above and below.
  return section("Imagens, ícones e canvas")
      .child(div().flex_row().gap(14).items_center()
                 .child(img(p).size(76).rounded(20).cover())
                 .child(div().size(76, 76).bg(kInk).rounded(12).child(img(p).size_full().contain()))
                 .child(img(p).size(76, 52).rounded_tl(24).rounded_br(24).grayscale().cover())
                 .child(div().flex_row().flex_wrap().w(130).gap(8)
                            .child(icon("mic", 18, kLime)).child(icon("headphones", 18, kNearWhite))
                            .child(icon("video", 18, kRed)).child(icon("settings", 18, kIdle))
                            .child(icon("bell", 18, kVoice)).child(icon("hash", 18, kPale))
                            .child(icon("search", 18, kLime)).child(icon("users", 18, kNearWhite))
                            .child(icon("star", 18, rgb(0xffc83d))).child(icon("trophy", 18, rgb(0xffc83d))))
                 .child(canvas([](Bounds, Window&, App&) { return 0; },
                               [](Bounds b, int&, Window& w, App&) {
                                 QPainterPath ring;
                                 // Inset by 6 because the 8 px stroke is centred on the path and
                                 // reaches 4 px outwards, leaving 2 px to the canvas edge.
                                 QRectF r(b.left() + 6, b.top() + 6, b.size.width - 12, b.size.height - 12);
                                 // Qt measures these angles in degrees counter-clockwise from
                                 // three o'clock, so 90 is the top and the negative sweep runs
                                 // clockwise, leaving a gap of 110 degrees. Without arcMoveTo the
                                 // path would begin at the origin and arcTo would add a straight
                                 // line from there.
                                 ring.arcMoveTo(r, 90);
                                 ring.arcTo(r, 90, -250);
                                 // nullopt means no fill; filling an open arc would close it along
                                 // its chord.
                                 w.paint_path({ring, std::nullopt, Stroke{kLime, 8, Qt::RoundCap, Qt::RoundJoin}});
                                 QPainterPath dot;
                                 dot.addEllipse(QPointF(b.center().x, b.center().y), 10, 10);
                                 w.paint_path({dot, kRed, Stroke{kNearWhite, 2}});
                               })
                            .size(76)));
}

AnyElement lists_and_overlays() {
  // A still picture of a menu: the rows have no ids or handlers, and the first one carries its
  // highlight permanently.
  Div menu = div().flex_col().p(6).gap(2).rounded(10).bg(kRaised).border(1).border_color(white().alpha(0.08f))
                 .shadow({black().alpha(0.5f), {0, 12}, 32, 0, false}).text_size(13).text_color(kNearWhite)
                 .child(div().px(10).py(6).rounded(6).bg(white().alpha(0.06f)).child("Copiar link"))
                 .child(div().px(10).py(6).child("Silenciar canal"))
                 .child(div().px(10).py(6).text_color(kRed).child("Sair da comunidade"));
  // Builds just the half-open range [b, e) the list asks for: 3 and 8 give canal-3 to canal-7.
  // Shading goes by the absolute index, not the position in the batch, so the stripes stay with
  // their rows while scrolling.
  auto rows = [](size_t b, size_t e, Window&, App&) {
    std::vector<AnyElement> out;
    for (size_t i = b; i < e; ++i)
      out.push_back(div().h(26).px(10).flex_row().items_center().gap(8).text_size(13)
                        .when(i % 2 == 0, [](Div& d) { d.bg(white().alpha(0.03f)); })
                        .child(icon("hash", 14, kIdle)).child("canal-" + std::to_string(i)));
    return out;
  };
  // item_height(26) has to agree with the h(26) set on each row, as the list is told the height
  // separately; 130 px then shows five rows. The menu's fixed x of 1380 lies within the default
  // 1400 px window but beyond the edge of one at the 640 px minimum.
  return section("Listas e sobreposições")
      .child(div().flex_row().gap(12).h(130)
                 .child(uniform_list("gallery-rows", 10000, rows).item_height(26).flex_1().h_full().rounded(10).overflow_hidden().bg(kInk))
                 .child(div().relative().w(200).h_full().rounded(10).bg(kInk).p(10).text_size(12).text_color(kIdle)
                            .child("Um menu ancorado fica dentro da janela:")
                            .child(deferred(anchored().position({1380, 400}).anchor(Corner::TopRight).edge_margin(8).child(std::move(menu))))));
}

// A variable-height message list pinned to its end above a multi-line composer. The list state
// and the input live as long as the gallery.
AnyElement messages_and_composer() {
  // Scrolling to the end belongs in the one-time initialiser; done on each call it would undo the
  // user's scrolling with every render.
  static ListState state = [] {
    ListState s(300, ListAlignment::Bottom, 200);
    s.scroll_to_end();
    return s;
  }();
  // Created through App::current(), which is dereferenced without a check, so the first call must
  // come after the App is constructed. Keeping the entity preserves the typed text between
  // renders.
  static Entity<TextInput> input = [] {
    auto e = App::current()->new_entity<TextInput>(size_t(1), size_t(4));
    e.update(*App::current(), [](TextInput& in, Context<TextInput>& cx) {
      in.set_colors(kNearWhite, kIdle, kLime.alpha(0.28f), kLime);
      in.set_placeholder("Conversar em #geral", cx);
    });
    return e;
  }();
  // i % 4 adds zero to three extra sentences, so rows differ in height (row 299 gets three), which
  // is what this list is meant to show. min_w(0) lets the text column shrink to the row and wrap
  // instead of widening it.
  auto row = [](size_t i, Window&, App&) -> AnyElement {
    std::string body = "Mensagem " + std::to_string(i);
    for (size_t k = 0; k < i % 4; ++k) body += " — com mais uma frase para quebrar a linha";
    return div().px(10).py(4).flex_row().gap(8).text_size(13)
        .child(div().size(20).rounded_full().bg(i % 3 ? kVoice : kLime).flex_none())
        .child(div().flex_1().min_w(0).child(std::move(body)));
  };
  return section("Mensagens e composição")
      .child(list(state, row).id("gallery-messages").h(180).rounded(10).bg(kInk))
      .child(div().rounded(10).bg(kRaised).px(12).py(8).text_size(14).child(view(input)));
}

// The first cell spans two of four columns, so with the six single cells it fills exactly two
// rows: the wide one, 1 and 2, then 3 to 6.
AnyElement grid() {
  Div g = div().grid_cols(4).gap(8);
  g.child(div().col_span(2).h(36).rounded(10).bg(kLime.alpha(0.2f)).flex().items_center().px(12).text_color(kLime).child("duas colunas"));
  for (int i = 0; i < 6; ++i)
    g.child(div().h(36).rounded(10).bg(kRaised).flex().items_center().justify_center().text_color(kIdle).child(std::to_string(i + 1)));
  return section("Grade").child(std::move(g));
}

}  // namespace

// Text colour and font are set once at the root for the sections to inherit. The right column is
// fixed at 520 px and the left takes the rest: in a 1400 px window, 1400 - 84 - 40 - 520 - 16 =
// 740. The text card runs the full width below both.
AnyElement page() {
  return div().id("gallery").size_full().flex_row().bg(rgb(0x121211)).text_color(kNearWhite).font_family("Geist")
      .child(rail())
      .child(div().flex_1().min_w(0).h_full().overflow_y_scroll().id("content").p(20).flex_col().gap(16)
                 .child(div().flex_row().gap(16).child(div().flex_1().min_w(0).flex_col().gap(16).child(buttons()).child(boxes()))
                            .child(div().w(520).flex_col().gap(16).child(images_and_canvas()).child(grid()).child(lists_and_overlays()).child(messages_and_composer())))
                 .child(texts()));
}

// The same base style as page(), left without children so that the benchmark can fill it with
// separate views as well as with plain elements.
Div synthetic_root() { return div().size_full().flex_row().bg(rgb(0x121211)).text_color(kNearWhite).font_family("Geist"); }

// Makes the rail reachable from outside the unnamed namespace, so that a benchmark view can hold
// it on its own.
AnyElement synthetic_rail() { return rail(); }

// Everything in a single tree with no nested views, so a render rebuilds both the rail and the
// tiles.
AnyElement synthetic_page(int tiles) { return synthetic_root().child(rail()).child(synthetic_tiles(tiles)); }

// Content is a pure function of the tile count, so repeated frames are identical. Zero or a
// negative count gives an empty panel. With 300 tiles the rows come to 1432 px, more than a 900 px
// window; overflow_hidden clips the rest, though those tiles are still built.
AnyElement synthetic_tiles(int tiles) {
  Div content = div().flex_1().min_w(0).h_full().flex_col().p(16).gap(8).overflow_hidden();
  int per_row = 10;
  for (int r = 0; r * per_row < tiles; ++r) {
    // flex_none holds rows at 40 px; otherwise a tall stack would be squashed to fit the panel
    // instead of running past it.
    Div row = div().flex_row().gap(8).h(40).flex_none();
    // The second condition cuts the last row short: 25 tiles make rows of 10, 10 and 5, and the
    // last five stretch to share the full width.
    for (int c = 0; c < per_row && r * per_row + c < tiles; ++c) {
      int i = r * per_row + c;
      // The divisors 7, 5 and 3 spread the costlier styles unevenly: of 300 tiles, 43 have a
      // shadow, 60 a border and 100 the kVoice dot, with some, such as 0 and 35, having both
      // shadow and border.
      row.child(div().flex_1().min_w(0).rounded(8).bg(kRaised).px(8).flex_row().items_center().gap(6)
                    .when(i % 7 == 0, [](Div& d) { d.shadow({black().alpha(0.4f), {0, 4}, 12, 0, false}); })
                    .when(i % 5 == 0, [](Div& d) { d.border(1).border_color(white().alpha(0.1f)); })
                    .child(div().size(16).rounded_full().bg(i % 3 ? kLime : kVoice).flex_none())
                    .child(div().flex_1().min_w(0).truncate().text_size(13).child("Item " + std::to_string(i) + " da lista")));
    }
    content.child(std::move(row));
  }
  return content;
}

}  // namespace gallery
