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

namespace kit_gallery {

using namespace zuna::ui;
using gui::px;

namespace {

gui::Div section(std::string name, gui::AnyElement body) {
  return gui::div().flex_col().gap(px(10)).child(section_label(std::move(name))).child(std::move(body));
}

gui::Div row() { return gui::div().flex_row().flex_wrap().items_center().gap(px(10)); }

gui::AnyElement buttons() {
  const char* labels[] = {"Entrar", "Continuar", "Cancelar", "Explorar", "Excluir"};
  auto rest = row(), hovered = row();
  for (int k = 0; k < 5; ++k) {
    rest.child(button("bt-" + std::to_string(k), ButtonKind(k), labels[k]));
    hovered.child(button(kHoverIds[k], ButtonKind(k), labels[k]));
  }
  return gui::div().flex_col().gap(px(14)).child(std::move(rest)).child(std::move(hovered));
}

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

gui::AnyElement chips() {
  auto r1 = row().child(chip("c-1", "Todos", true)).child(chip("c-2", "Jogos", false))
                .child(choice_chip("cc-1", "Semanal", true)).child(choice_chip("cc-2", "Mensal", false))
                .child(pill("Novo", true)).child(pill("Rascunho", false))
                .child(tag("Ao vivo", std::string_view("radio"), true)).child(tag("Música", std::nullopt, false))
                .child(people_limit_pill("pl-1", 12, false)).child(people_limit_pill("pl-2", 0, false));
  auto r2 = row().child(profile_badge("early", false, false, "b-1")).child(profile_badge("host", false, false, "b-2"))
                .child(profile_badge("founder", true, false, "b-3")).child(profile_badge("regular", false, true, "b-4"))
                .child(profile_badge("early", false, true, "b-5"));
  for (auto& t : topic_tags({"futebol", "cerrado", "código"})) r2.child(std::move(t));
  for (auto& t : color_tags({{"Moderação", 0x5AB0FF}, {"Artistas", 0xFF7A59}})) r2.child(std::move(t));
  auto r3 = row();
  r3.child(color_swatch("psb-none", std::nullopt, true, "Sem cor"));
  r3.child(color_swatch("psb-lime", Rgb8{0xDB, 0xFF, 0x5A}, false, "Lima"));
  r3.child(color_swatch("psb-coral", Rgb8{0xFF, 0x7A, 0x59}, true, "Coral"));
  r3.child(color_swatch("psb-sky", Rgb8{0x5A, 0xB0, 0xFF}, false, "Céu"));
  auto dots = gui::div().flex_row().gap(px(4)).items_center().h(px(22)).px(px(10)).rounded_full().bg(field_fill);
  for (auto& d : typing_dots(0, 3)) dots.child(std::move(d));
  r3.child(std::move(dots));
  r3.child(gui::div().w(px(200)).child(menu_item("mm-react", "smile", "Reações")));
  for (unsigned i = 0; i < 3; ++i)
    r3.child(stagger_in("gal-st-" + std::to_string(i), i, tag("Entrada " + std::to_string(i + 1), std::nullopt, i == 0)));
  return gui::div().flex_col().gap(px(12)).child(std::move(r1)).child(std::move(r2)).child(std::move(r3));
}

gui::AnyElement fields(gui::Window& w, const Inputs& in) {
  const gui::App& app = w.app();
  auto left = gui::div().flex_col().gap(px(4)).w(px(300))
                  .child(outlined_field("Data de nascimento", gui::view(in.birth),
                                        in.birth.read(app).focus_handle().is_focused(w), std::nullopt))
                  .child(outlined_field("E-mail", "ana@exemplo.com", true, std::nullopt))
                  .child(outlined_field("Idade", "9", false, std::string("Você precisa ter 13 anos ou mais.")));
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

gui::AnyElement surfaces() {
  auto card = glass_card(gui::div().flex_col().gap(px(10)).w(px(240))
                             .child(display_title("Bem-vinda", 30))
                             .child(hint_text("Vidro translúcido com sombra e borda clara."))
                             .child(button("gal-glass", ButtonKind::Glass, "Ver planos")));
  auto scene = gui::div().relative().w(px(560)).h(px(280)).rounded(18).overflow_hidden()
                   .child(cover_image(std::string("art/480/art-party.webp"), gui::Corners::all(18)).absolute().top(px(0)).left(px(0)))
                   .child(gui::div().absolute().top(px(22)).left(px(30)).child(std::move(card.card)));
  auto drop = gui::div().relative().w(px(300)).h(px(280)).rounded(18).overflow_hidden()
                  .child(cover_image(std::string("art/480/art-forest.webp"), gui::Corners::all(18)).absolute().top(px(0)).left(px(0)))
                  .child(drop_zone_panel(true, "Solte para enviar", "PNG, JPEG ou WebP", 1, 14, 0));
  auto canvas_icons = gui::div().flex_col().gap(px(14)).items_center().p(px(16)).rounded(14).bg(field_fill)
                          .child(clock_icon(lime, 24)).child(add_reaction_icon(white_a(0.86f), 24))
                          .child(pin_icon(text_primary, 24)).child(spinner(24));
  return gui::div().flex_row().gap(px(20)).child(std::move(scene)).child(std::move(drop)).child(std::move(canvas_icons));
}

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

}  // namespace

Inputs make_inputs(gui::App& app) {
  auto field = [&app](const char* text, const char* placeholder) {
    auto e = app.new_entity<gui::TextInput>();
    e.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) {
      t.set_colors(text_primary, text_faint, lime.alpha(0.30f), lime);
      t.set_text(text, cx);
      t.set_placeholder(placeholder, cx);
    });
    return e;
  };
  return {field("Ana Luíza", "Como te chamam"), field("", "voce@exemplo.com"), field("12/08/1999", "dd/mm/aaaa")};
}

gui::AnyElement page(gui::Window& w, const Inputs& inputs) {
  return gui::div().size_full().bg(on_paper).text_color(text_primary).font_family("Geist").p(px(28)).flex_col()
      .gap(px(22))
      .child(title("Kit de interface", 28))
      .child(section("Botões", buttons()))
      .child(section("Controles", controls()))
      .child(section("Chips e selos", chips()))
      .child(section("Campos", fields(w, inputs)))
      .child(section("Superfícies", surfaces()))
      .child(section("Arte", art()));
}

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

std::optional<float> DropDemo::reveal(gui::Instant now) {
  constexpr auto kClosing = std::chrono::milliseconds(140);
  if (phase == Phase::Dragging) return 1.f;
  if (phase == Phase::Closing && now - since < kClosing)
    return 1.f - std::chrono::duration<float>(now - since) / std::chrono::duration<float>(kClosing);
  phase = Phase::Idle;
  return std::nullopt;
}

gui::AnyElement with_drop_zone(gui::AnyElement content, std::optional<float> reveal) {
  auto d = gui::div().relative().size_full().child(std::move(content));
  if (reveal) d.child(drop_zone_panel(true, "Solte para enviar", "Arraste arquivos da área de trabalho", *reveal, 14, 0));
  return d;
}

}  // namespace kit_gallery
