/*
 * Builds the gallery's element tree out of the kit's builders and runs the small state machine
 * behind its drop zone. page() stacks titled sections, and the section functions build their
 * elements anew on every call, so nothing typed or loaded may live in them. What lasts between
 * frames sits elsewhere: the text inputs in Inputs, the sample upload in the current
 * UploadedImages table, and the chat pictures in a thread_local cache. make_inputs() therefore has
 * to run before the first page() call, and its result must be kept by the caller. For drags,
 * on_drag() records the phase, reveal() turns phase and time into a strength, and with_drop_zone()
 * draws the panel at that strength over the finished page.
 */
#include "page.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "gui/src/window.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/fields.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/welcome_card.hpp"
#include <QPainter>

#include "zuna-app/src/chat/attachment.hpp"
#include "zuna-app/src/enquadrar/editor.hpp"

namespace kit_gallery {

using namespace zuna::ui;
using gui::px;

namespace {

// Both arguments are taken by value and moved on, so a caller hands over its element and must not
// use it afterwards.
gui::Div section(std::string name, gui::AnyElement body) {
  return gui::div().flex_col().gap(px(10)).child(section_label(std::move(name))).child(std::move(body));
}

// Children wrap to a new line when the width runs out, so a section can grow taller without any
// change in its code.
gui::Div row() { return gui::div().flex_row().flex_wrap().items_center().gap(px(10)); }

// Builds two rows with the same kinds and labels; only the ids differ. The second row takes its
// ids from kHoverIds because the screenshot looks those buttons up by id and moves the pointer
// over each. Nothing here draws a hovered state.
gui::AnyElement buttons() {
  // The position in this list is also the ButtonKind value, through the cast in the loop, so the
  // order must follow the enum. With k = 3 the label is "Explorar", the kind is ButtonKind(3) and
  // the hovered id is "hv-3".
  const char* labels[] = {"Entrar", "Continuar", "Cancelar", "Explorar", "Excluir"};
  auto rest = row(), hovered = row();
  // The bound has to match both labels and kHoverIds; a kind added to one of them needs an entry
  // in the other and a new bound.
  for (int k = 0; k < 5; ++k) {
    rest.child(button("bt-" + std::to_string(k), ButtonKind(k), labels[k]));
    hovered.child(button(kHoverIds[k], ButtonKind(k), labels[k]));
  }
  return gui::div().flex_col().gap(px(14)).child(std::move(rest)).child(std::move(hovered));
}

// Shows each builder with differing arguments side by side, for example both values of the flag on
// title_bar_button, square_icon_button and toggle_switch. The switches hold no state: they are
// rebuilt from the literal true or false on every frame.
gui::AnyElement controls() {
  return row()
      .child(icon_button("ib-1", "settings", text_muted, 18))
      .child(icon_button("ib-2", "bell", text_faint, 18))
      .child(icon_button("ib-3", "star", lime, 18))
      .child(title_bar_button("tb-1", "x", false))
      .child(title_bar_button("tb-2", "expand", true))
      .child(square_icon_button("p-call", "phone", false))
      .child(square_icon_button("p-more", "ellipsis", true))
      .child(round_control_button("rc-0", 0, icon("mic", text_primary, 20), "Mic"))
      .child(round_control_button("rc-1", 1, icon("phone-off", danger, 20), "Sair"))
      .child(round_control_button("rc-2", 2, icon("video", on_paper, 20), "Video"))
      .child(channel_icon("", true, text_muted, 16))
      .child(channel_icon("", false, text_muted, 16))
      .child(channel_icon("🎮", false, text_muted, 16))
      .child(toggle_switch("gal-sw-on", true))
      .child(toggle_switch("gal-sw-off", false));
}

// Collects the small rounded pieces in three rows: chips and pills, then badges and tags, then
// swatches, typing dots and entrances. Selected and plain forms stand next to each other so that a
// change in one is easy to compare.
gui::AnyElement chips() {
  auto r1 = row().child(chip("c-1", "Todos", true)).child(chip("c-2", "Jogos", false))
                .child(choice_chip("cc-1", "Semanal", true)).child(choice_chip("cc-2", "Mensal", false))
                .child(pill("Novo", true)).child(pill("Rascunho", false))
                .child(tag("Ao vivo", std::string_view("radio"), true)).child(tag("Música", std::nullopt, false))
                .child(people_limit_pill("pl-1", 12, false)).child(people_limit_pill("pl-2", 0, false));
  auto r2 = row().child(profile_badge("early", false, false, "b-1")).child(profile_badge("host", false, false, "b-2"))
                .child(profile_badge("founder", true, false, "b-3")).child(profile_badge("regular", false, true, "b-4"))
                .child(profile_badge("early", false, true, "b-5"));
  // topic_tags and color_tags give a list of elements, not one container, so each is moved into
  // the row and wraps there like the badges before it.
  for (auto& t : topic_tags({"futebol", "cerrado", "código"})) r2.child(std::move(t));
  for (auto& t : color_tags({{"Moderação", 0x5AB0FF}, {"Artistas", 0xFF7A59}})) r2.child(std::move(t));
  auto r3 = row();
  // A swatch without a colour is passed as nullopt, which keeps "no colour" apart from black, a
  // valid Rgb8 value.
  r3.child(color_swatch("psb-none", std::nullopt, true, "Sem cor"));
  r3.child(color_swatch("psb-lime", Rgb8{0xDB, 0xFF, 0x5A}, false, "Lima"));
  r3.child(color_swatch("psb-coral", Rgb8{0xFF, 0x7A, 0x59}, true, "Coral"));
  r3.child(color_swatch("psb-sky", Rgb8{0x5A, 0xB0, 0xFF}, false, "Céu"));
  // The dots come without a background, so this holder supplies the pill they sit in.
  auto dots = gui::div().flex_row().gap(px(4)).items_center().h(px(22)).px(px(10)).rounded_full().bg(field_fill);
  for (auto& d : typing_dots(0, 3)) dots.child(std::move(d));
  r3.child(std::move(dots));
  r3.child(gui::div().w(px(200)).child(menu_item("mm-react", "smile", "Reações")));
  // The index goes to stagger_in as well as into the id and label: i = 0 gives id "gal-st-0", text
  // "Entrada 1" and the only tag built with true. The ids must differ between entries so that they
  // stay distinct elements.
  for (unsigned i = 0; i < 3; ++i)
    r3.child(stagger_in("gal-st-" + std::to_string(i), i, tag("Entrada " + std::to_string(i + 1), std::nullopt, i == 0)));
  return gui::div().flex_col().gap(px(12)).child(std::move(r1)).child(std::move(r2)).child(std::move(r3));
}

// Mixes live and fixed samples. Fields backed by Inputs follow the real focus of the window, while
// those given literal text show one chosen state, such as the focused e-mail or the age with its
// error line.
gui::AnyElement fields(gui::Window& w, const Inputs& in) {
  const gui::App& app = w.app();
  auto left = gui::div().flex_col().gap(px(4)).w(px(300))
                  .child(outlined_field("Data de nascimento", gui::view(in.birth),
                                        in.birth.read(app).focus_handle().is_focused(w), std::nullopt))
                  .child(outlined_field("E-mail", "ana@exemplo.com", true, std::nullopt))
                  .child(outlined_field("Idade", "9", false, std::string("Você precisa ter 13 anos ou mais.")));
  // The wrapper around the first input carries kFocusedInputId so that the screenshot can ask for
  // its bounds. The click lands 39 px above the wrapper's bottom edge (18 + 21), so anything added
  // below the input inside this wrapper would move the click off the box. The price field's
  // callback ignores the new value, and the next frame passes 3000 again.
  auto mid = gui::div().flex_col().gap(px(6)).w(px(360))
                 .child(gui::div().id(kFocusedInputId).flex_col().child(labeled_input("Nome de exibição", in.name, w.focused_id(), app)))
                 .child(labeled_input("E-mail de contato", in.contact, w.focused_id(), app))
                 .child(setting_row("Sons da interface", std::string("Toca um som ao passar o mouse."),
                                    toggle_switch("gal-sw-row", true)))
                 .child(setting_row_hint("Modo compacto", "Mostra mais itens por tela.", toggle_switch("gal-sw-h", false)))
                 .child(readonly_field("Código do aparelho", "ZN-4F2A-91C7"))
                 .child(ticket_price_field(3000, zuna::texts::Lang::pt, [](gui::App&, uint64_t) {}));
  auto right = gui::div().flex_col().gap(px(10)).w(px(300))
                   .child(title("Sua comunidade", 30))
                   .child(gui::div().flex_row().gap(px(24)).child(labeled_stat("Ouvintes", "1.284", ""))
                              .child(labeled_stat("Em calls", "36", "h")))
                   .child(notice_box("Nenhum evento marcado ainda."))
                   .child(fine_print("Ao continuar você aceita os termos de uso."))
                   .child(disabled_if(button("gal-off", ButtonKind::Light, "Indisponível"), true));
  return gui::div().flex_row().gap(px(28)).items_start().child(std::move(left)).child(std::move(mid)).child(std::move(right));
}

// Translucent pieces need something behind them, so the glass card and the drop panel are each
// laid over a cover picture.
gui::AnyElement surfaces() {
  auto card = glass_card(gui::div().flex_col().gap(px(10)).w(px(240))
                             .child(display_title("Bem-vinda", 30))
                             .child(hint_text("Vidro translúcido com sombra e borda clara."))
                             .child(button("gal-glass", ButtonKind::Glass, "Ver planos")));
  // The scene is the positioned parent for its absolute children and clips them to its rounded
  // corners. The picture is added first and the card second, because later children paint over
  // earlier ones.
  auto scene = gui::div().relative().w(px(560)).h(px(280)).rounded(18).overflow_hidden()
                   .child(cover_image(std::string("art/480/art-party.webp"), gui::Corners::all(18)).absolute().top(px(0)).left(px(0)))
                   .child(gui::div().absolute().top(px(22)).left(px(30)).child(std::move(card.card)));
  // A still sample of the drop zone at full reveal (1). It does not depend on DropDemo, so it
  // shows without any drag.
  auto drop = gui::div().relative().w(px(300)).h(px(280)).rounded(18).overflow_hidden()
                  .child(cover_image(std::string("art/480/art-forest.webp"), gui::Corners::all(18)).absolute().top(px(0)).left(px(0)))
                  .child(drop_zone_panel(true, "Solte para enviar", "PNG, JPEG ou WebP", 1, 14, 0));
  auto canvas_icons = gui::div().flex_col().gap(px(14)).items_center().p(px(16)).rounded(14).bg(field_fill)
                          .child(clock_icon(lime, 24)).child(add_reaction_icon(white_a(0.86f), 24))
                          .child(pin_icon(text_primary, 24)).child(spinner(24));
  return gui::div().flex_row().gap(px(20)).child(std::move(scene)).child(std::move(drop)).child(std::move(canvas_icons));
}

// Shows bundled pictures by asset path at the sizes below. In the round ones the corner radius 28
// is half of the 56 px side, so a new size needs a new radius.
gui::AnyElement art() {
  auto r = row();
  for (const char* t : {"art-beach", "art-city", "art-junina", "art-night", "art-cerrado"})
    r.child(gui::div().w(px(120)).h(px(76)).rounded(10).overflow_hidden()
                .child(cover_image("art/480/" + std::string(t) + ".webp", gui::Corners::all(10))));
  for (const char* p : {"photos/moon.jpg", "photos/moon-dark.jpg"})
    r.child(gui::div().w(px(120)).h(px(76)).rounded(10).overflow_hidden().child(cover_image(std::string(p), gui::Corners::all(10))));
  for (const char* a : {"avatars/128/01.webp", "avatars/128/07.webp", "chars/128/03.webp", "chars/128/12.webp"})
    r.child(gui::div().size(px(56)).rounded_full().overflow_hidden().child(cover_image(std::string(a), gui::Corners::all(28))));
  for (const char* p : {"pets/egg.webp", "pets/egg_open.webp", "pets/house_mar.webp", "pets/house_noite.webp"})
    r.child(gui::img(std::string(p)).size(px(64)));
  return r;
}


// A held upload: a wide picture, red at the left and teal at the right, with a white disc.
const std::string kUploadHex = "5ca1ab1e5ca1ab1e5ca1ab1e5ca1ab1e";
// Nothing in this file puts this id into the upload table, which is what lets the samples show
// their missing and waiting states. Storing a picture under it would remove those samples.
const std::string kMissingHex = "0badc0de0badc0de0badc0de0badc0de";

// Paints the sample picture and stores it under kUploadHex. It runs on every build of the avatars
// section, so it returns at once when the table already holds the id; without that check each
// frame would paint and store a new picture.
void hold_upload() {
  auto& t = UploadedImages::current();
  if (t.holds(kUploadHex)) return;
  auto d = std::make_shared<gui::ImageData>();
  // A QImage made from a size starts with undefined pixels. The two fills below, 120 px wide each,
  // cover the full 240 px, so none of them shows through.
  d->image = QImage(240, 120, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&d->image);
  p.fillRect(0, 0, 120, 120, QColor(0xE0, 0x44, 0x3A));
  p.fillRect(120, 0, 120, 120, QColor(0x1F, 0xA8, 0x9B));
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  // The disc spans x 36 to 84, wholly inside the red half. A crop that moves left or right
  // therefore shows at once, by its colours and by where the disc sits.
  p.drawEllipse(QPointF(60, 60), 24, 24);
  // Painting is closed before the picture goes into the shared table, so no painter is still open
  // on it when a builder reads it.
  p.end();
  t.put(kUploadHex, d);
}

// Centres a sample over a small text that names the case it shows.
gui::Div caption(gui::AnyElement e, std::string text) {
  return gui::div().flex_col().items_center().gap(px(6)).child(std::move(e))
      .child(gui::div().text_size(11).text_color(text_faint).child(std::move(text)));
}

// Walks through the kinds of picture reference (bundled avatar, character, upload, web address and
// none) and then the community tiles, emoji and art crops.
gui::AnyElement avatars() {
  // This has to come before the samples below that refer to kUploadHex, or they would find no
  // picture on the first frame.
  hold_upload();
  auto people = row();
  people.child(caption(avatar({.reference = "avatar:7", .size = 20, .presence = Presence::Online}), "20 online"));
  people.child(caption(avatar({.reference = "char:12", .size = 40, .presence = Presence::Offline}), "40 offline"));
  people.child(caption(avatar({.reference = "avatar:3", .size = 64, .ring = true}), "64 ring"));
  people.child(caption(avatar({.reference = "avatar:3", .size = 80, .presence = Presence::Online}), "80 (512 px)"));
  people.child(caption(avatar({.size = 40, .assistant = true}), "assistant"));
  people.child(caption(avatar({.reference = "file:" + kMissingHex, .size = 40}), "upload missing"));
  people.child(caption(avatar({.reference = "file:" + kUploadHex, .size = 40}), "upload"));
  // Same upload as the sample before it, with an explicit framing, so the pair shows what the
  // framing changes.
  people.child(caption(avatar({.reference = "file:" + kUploadHex, .size = 40, .framing = {0.f, 0.5f, 1.f}}), "framed x 0"));
  people.child(caption(avatar({.reference = "https://x.dev/a.png", .size = 40}), "web address"));
  // This user goes through avatar_sized instead of a hand-written set of options, so the web
  // address is also shown on the path that starts from a user record.
  zuna::records::LiveUser web;
  web.id = "u-41";
  web.photo = "https://x.dev/a.png";
  people.child(caption(avatar(avatar_sized(web, 40)), "sized: web"));
  people.child(caption(avatar_button("u-41", "gallery", avatar_sized(web, 32), {}), "button"));

  auto tiles = row();
  tiles.child(caption(mark_tile(48, 12), "mark"));
  tiles.child(caption(community_tile("", "", 48, 12), "empty id"));
  tiles.child(caption(community_tile("tavro", "", 48, 12), "tavro"));
  tiles.child(caption(community_tile("c1", "onca", 48, 12), "onca"));
  tiles.child(caption(community_tile("c1", "file:" + kMissingHex, 48, 12), "upload missing"));
  // The icon argument is left empty here and a cover is given instead; the next tile does the
  // opposite and adds a framing of its own.
  tiles.child(caption(community_framed_icon("c2", "", "moon", {}, 48, 24), "icon from cover"));
  tiles.child(caption(community_framed_icon("c2", "art-city", "", {0.8f, 0.5f, 2.f}, 48, 12), "icon framed"));
  tiles.child(caption(gui::div().w(px(150)).h(px(60)).relative().child(
                          framed_image(std::string("photos/moon.jpg"), {0.2f, 0.3f, 2.5f}, gui::Corners::all(10), 1)),
                      "framed 0.2 0.3 2.5"));
  tiles.child(caption(custom_emoji(kMissingHex, 32), "emoji waiting"));
  tiles.child(caption(custom_emoji(kUploadHex, 32), "emoji"));
  // The braced list needs all its tuples to have one type. CTAD turns the string literals into
  // const char*, so the three agree; an entry with a std::string in it would not compile.
  for (auto [ref, kind, label] : {std::tuple{"art-beach", ArtKind::Crop, "crop"},
                                  std::tuple{"art-beach", ArtKind::Thumb, "thumb"},
                                  std::tuple{"cover-03", ArtKind::Full, "full"}})
    tiles.child(caption(art_source(ref, kind).w(px(80)).h(px(50)).cover().rounded(8), label));
  return gui::div().flex_col().gap(px(14)).child(std::move(people)).child(std::move(tiles));
}

// Fills in a community that differs only in name, accent, sidebar and cover. The id and icon are
// the same for all samples, so a look that should depend on either cannot be told apart here.
zuna::store::Community sample_community(std::string name, std::string accent, std::string sidebar,
                                        std::string cover) {
  zuna::store::Community c;
  c.id = "jardim";
  c.name = std::move(name);
  c.hosted = true;
  c.accent = std::move(accent);
  c.sidebar = std::move(sidebar);
  c.cover_art = std::move(cover);
  c.icon = "art-forest";
  return c;
}

// Puts two welcome cards, with and without a description, beside the welcome lines and the sidebar
// tints.
gui::AnyElement community_look() {
  auto cards = gui::div().flex_row().gap(px(20)).items_start();
  cards.child(welcome_card(sample_community("Jardim", "mint", "", "onca"),
                           "Um canto para quem planta, troca mudas e conversa sobre o quintal.", false,
                           button("wc-go", ButtonKind::Primary, "Começar"))
                  .w(px(400)));
  cards.child(welcome_card(sample_community("Night Owls", "coral", "", "art-night"), std::nullopt, true,
                           button("wcp-go", ButtonKind::Primary, "Get started"))
                  .w(px(340)));
  zuna::records::LiveUser ana;
  ana.id = "ana";
  ana.photo = "avatar:5";
  // The first line's name occurs in its text, twice, while "Bia" does not occur in the second text
  // at all. Together they cover a name that can be found in the sentence and one that cannot.
  auto side = gui::div().flex_col().gap(px(8))
                  .child(zuna::personaliza::welcome_line(ana, "Ana chegou. Dê as boas-vindas a Ana!", "Ana"))
                  .child(zuna::personaliza::welcome_line(ana, "Alguém novo por aqui", "Bia"));
  auto tints = row();
  // Only the sidebar choice changes between the swatches; accent "lime" and cover "onca" stay
  // fixed, so any difference in colour comes from that choice.
  for (const char* s : {"", "lime", "mint", "sky", "amber", "coral", "sand", "cover"}) {
    uint32_t t = zuna::personaliza::sidebar_tint(sample_community("x", "lime", s, "onca"));
    // sidebar_tint gives a packed number, which packed_rgb turns into a colour. A choice without
    // characters is captioned "carvão", since its own name would leave the caption blank.
    tints.child(caption(gui::div().size(px(44)).rounded(10).border_1().border_color(white_a(0.08f)).bg(packed_rgb(t)),
                        *s ? s : "carvão"));
  }
  side.child(std::move(tints));
  cards.child(std::move(side));
  return cards;
}

// The onboarding and account screens have separate language_chips functions. Both get the same
// options and are shown for each value of the flag, on different backgrounds.
gui::AnyElement first_steps() {
  auto chips = row();
  for (bool en : {false, true}) {
    chips.child(caption(gui::div().flex_row().gap(px(4)).p(px(6)).rounded(20).bg(black_a(0.6f))
                            .children(zuna::onboarding::language_chips(kLanguageOptions, en, {})),
                        en ? "onboarding EN" : "onboarding PT"));
    chips.child(caption(gui::div().flex_row().gap(px(4)).p(px(6)).rounded(20).bg(hover_fill)
                            .children(zuna::conta::language_chips(kLanguageOptions, en, {})),
                        en ? "account EN" : "account PT"));
  }
  for (uint8_t step : {1, 2, 3}) chips.child(caption(step_bars("gal-steps", step), "step " + std::to_string(step)));
  // Draws the bars at a given animation time, 0, so this sample holds the first moment of the
  // change to step 2 while the ones before it may move.
  chips.child(caption(step_bars_frame(gui::div().flex_row().gap(px(6)), 2, 0.f, "gal-t0"), "step 2 at t 0"));
  auto pets = row().children(zuna::pets::visitor_pills({{"Luna"}, {"Tobias"}, {"Mel"}}));
  pets.child(zuna::pets::pill("Visitas de hoje"));
  return gui::div().flex_col().gap(px(14)).child(std::move(chips)).child(std::move(pets));
}
}  // namespace

// Creates the three text inputs once for the life of the page. Calling it again per frame would
// give new entities and lose the typed text and the focus.
Inputs make_inputs(gui::App& app) {
  auto field = [&app](const char* text, const char* placeholder) {
    auto e = app.new_entity<gui::TextInput>();
    // The setters that take a context can only be called inside update(), which supplies it.
    e.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
      t.set_colors(text_primary, text_faint, lime.alpha(0.30f), lime);
      t.set_text(text, cx);
      t.set_placeholder(placeholder, cx);
    });
    return e;
  };
  // The order follows the members of Inputs: name, contact, birth. All three have the same type,
  // so swapped entries would still compile. The contact starts without text, so its placeholder is
  // what shows.
  return {field("Ana Luíza", "Como te chamam"), field("", "voce@exemplo.com"), field("12/08/1999", "dd/mm/aaaa")};
}

// Pictures: the photo and cover framing editors, and chat attachments in each state (the
// gallery's cache is filled by hand and never loads).
gui::AnyElement pictures(gui::Window& w) {
  using zuna::chat::AttachmentMessage;
  using zuna::records::FileInfo;
  // Made on the first call and kept for the thread, so the entries put in below are still there on
  // later frames. It is thread_local and so is not shared with other threads.
  thread_local zuna::images::Cache cache(nullptr, std::make_shared<zuna::FakeClock>(), "/nonexistent",
                                         "https://tavrofanu.com.br");
  const std::string loaded = "https://tavrofanu.com.br/g/loaded.png", loading = "https://tavrofanu.com.br/g/loading.png",
                    failed = "https://tavrofanu.com.br/g/failed.png";
  // The loaded picture stands for all three entries: they are put in together, so finding it means
  // the other two were added as well.
  if (!cache.get(loaded)) {
    QImage img(640, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // This fill covers the whole 640 by 400 image, which starts with undefined pixels; the later
    // shapes go over it.
    p.fillRect(0, 0, 640, 400, QColor(0x2B, 0x6C, 0xB0));
    p.fillRect(0, 260, 640, 140, QColor(0xE8, 0xB9, 0x4A));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(480, 120), 60, 60);
    // QImage shares its pixels on copy, but an image that is still being painted gets copied in
    // full. Ending the painter first lets the assignment below share them.
    p.end();
    auto d = std::make_shared<gui::ImageData>();
    d->image = img;
    // The size given here must agree with the QImage above, as the entry states it separately from
    // the pixels.
    cache.insert(loaded, zuna::images::Ready{640, 400, d});
    cache.insert(loading, zuna::images::Loading{});
    // The time of failure is read from the cache's own clock, so that it can be compared with
    // later readings of the same clock.
    cache.insert(failed, zuna::images::Failed{false, 1, cache.clock().now()});
  }
  gui::App& app = w.app();
  auto none = [](gui::App&, std::string, zuna::images::Entry) {};
  // Draws a 360 px track with a filled part of 360 * p, so p = 0.25 fills 90 px. p is expected in
  // 0 to 1, as it is not clamped here.
  auto bar = [](const std::string& id, float p) -> gui::AnyElement {
    return gui::div().id("bar-" + id).w(360).h(4).rounded_full().bg(gui::Hsla{0, 0, 1, 0.1f})
        .child(gui::div().h_full().w(360 * p).rounded_full().bg(lime));
  };
  // Gives every sample the same cache, callback and bar, so the samples differ only in their
  // message and file.
  auto attachment = [&](AttachmentMessage m, FileInfo f) {
    return zuna::chat::ChatAttachmentView(app, {m, f, false, cache, none, bar});
  };
  const AttachmentMessage plain{"g", false, std::nullopt, std::nullopt};
  const gui::ImageSource photo = std::string("photos/amazonia.jpg");
  auto editors = row().items_start().gap(px(28))
      .child(zuna::enquadrar::FramingEditor(app, zuna::enquadrar::profile_photo_editor(photo, {0.4f, 0.5f, 1.4f}, false)))
      .child(zuna::enquadrar::FramingEditor(app, zuna::enquadrar::profile_cover_editor(photo, {0.5f, 0.5f, 1}, false)));
  // The first three files differ only in name and address, and the address selects the loaded,
  // loading or failed entry of the cache. The PDF has no address and a message of its own with the
  // fraction 0.453.
  auto files = row().items_start().gap(px(16))
      .child(attachment(plain, {{}, "praia.png", 180'000, "image/png", loaded}))
      .child(attachment(plain, {{}, "a.png", 180'000, "image/png", loading}))
      .child(attachment(plain, {{}, "b.png", 180'000, "image/png", failed}))
      .child(attachment(plain, {{}, "clipe.mp4", 4'200'000, "video/mp4", "https://tavrofanu.com.br/g/clipe.mp4"}))
      .child(attachment(plain, {{}, "recado.ogg", 320'000, "audio/ogg", "https://tavrofanu.com.br/g/recado.ogg"}))
      .child(attachment({"u", true, 0.453f, std::nullopt}, {{}, "relatorio.pdf", 1'500'000, "application/pdf", std::nullopt}));
  return gui::div().flex_col().gap(px(18)).child(std::move(editors)).child(std::move(files));
}

// Puts the sections in a single column. Nothing here scrolls, and main opens the window at the
// fixed kHeight, so sections that make the page taller than that need a larger kHeight to appear
// in the screenshot.
gui::AnyElement page(gui::Window& w, const Inputs& inputs) {
  return gui::div().size_full().bg(on_paper).text_color(text_primary).font_family("Geist").p(px(28)).flex_col()
      .gap(px(22))
      .child(title("Kit de interface", 28))
      .child(section("Botões", buttons()))
      .child(section("Controles", controls()))
      .child(section("Chips e selos", chips()))
      .child(section("Campos", fields(w, inputs)))
      .child(section("Superfícies", surfaces()))
      .child(section("Arte", art()))
      .child(section("Avatares e imagens", avatars()))
      .child(section("Aparência da comunidade", community_look()))
      .child(section("Primeiros passos e listas", first_steps()))
      .child(section("Imagens", pictures(w)));
}

// Enter and Move lead to Dragging from any phase, so a drag that comes back during the fade shows
// the full zone again. Any other event closes the zone, but only from Dragging: a second end event
// returns false and does not restart the fade or ask for another refresh.
bool DropDemo::on_drag(const gui::ExternalDragEvent& e, gui::Instant now) {
  if (e.kind == gui::ExternalDragEvent::Enter || e.kind == gui::ExternalDragEvent::Move) {
    phase = Phase::Dragging;
    return false;
  }
  if (phase != Phase::Dragging) return false;
  phase = Phase::Closing;
  since = now;
  return true;
}

// Gives 1 while dragging and then falls in a straight line: 35 ms after the end it is 1 - 35/140 =
// 0.75. From 140 ms on it returns nullopt. The call also changes state, as it moves a finished
// closing phase to Idle, so code that tests phase for another frame should do so after it.
std::optional<float> DropDemo::reveal(gui::Instant now) {
  constexpr auto kClosing = std::chrono::milliseconds(140);
  if (phase == Phase::Dragging) return 1.f;
  // Both durations are converted to float before dividing, since durations with whole-number
  // counts would divide to a whole number and the fade would not show.
  if (phase == Phase::Closing && now - since < kClosing)
    return 1.f - std::chrono::duration<float>(now - since) / std::chrono::duration<float>(kClosing);
  phase = Phase::Idle;
  return std::nullopt;
}

// The panel is added after the content so that it paints on top. When reveal is empty the page is
// still wrapped in the same full-size parent, so its layout does not change when a drag begins.
gui::AnyElement with_drop_zone(gui::AnyElement content, std::optional<float> reveal) {
  auto d = gui::div().relative().size_full().child(std::move(content));
  if (reveal) d.child(drop_zone_panel(true, "Solte para enviar", "Arraste arquivos da área de trabalho", *reveal, 14, 0));
  return d;
}

}  // namespace kit_gallery
