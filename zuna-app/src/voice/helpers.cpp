/*
 * Stateless builders for the voice room page: each call turns its arguments into a fresh element,
 * gradient or message, so callers pass the current progress, input or error kind on every render.
 */
#include "zuna-app/src/voice/helpers.hpp"

#include <algorithm>

#include "zuna-app/src/ui/palette.hpp"

namespace zuna::voice {

gui::Div panel_slide_in(gui::Div el, float t) {
  // At t = 0.25 the panel has opacity 0.25 and sits 15 px right; at t = 1 both effects are gone.
  return std::move(el).relative().opacity(t).left((1 - t) * 20);
}

gui::Div poll_field(const gui::Entity<gui::TextInput>& input) {
  return gui::div().flex().flex_row().items_center().h(38).pl(10).pr(10).rounded(8).border_1()
      .border_color(ui::white_a(0.12f)).bg(gui::hsla(0, 0, 1, 0.05f)).text_size(13.5f)
      .child(gui::view(input));
}

gui::LinearGradient edge_shade(uint32_t rgb, float angle_deg, float start_alpha, float end_alpha) {
  // The mask drops anything above 24 bits, so 0xFFDBFF5A gives the same colour as 0xDBFF5A;
  // opacity comes from the two alphas alone.
  gui::Hsla c = gui::rgb(rgb & 0xFFFFFF);
  return gui::linear_gradient(angle_deg, c.alpha(start_alpha), c.alpha(end_alpha));
}

std::string mic_error_text(const texts::MainTexts& t, std::string_view kind) {
  bool en = t.english;
  if (kind == "busy")
    return en ? "The microphone is in use by another app. Close it and try again."
              : "O microfone está em uso por outro app. Feche o outro app e tente de novo.";
  if (kind == "format")
    return en ? "This microphone uses a format Tavro Fanu can't open. Pick another one in voice settings."
              : "Este microfone usa um formato que o Tavro Fanu não abre. Escolha outro nos ajustes de voz.";
  if (kind == "not_found")
    return en ? "No microphone found. Plug one in and pick it in voice settings."
              : "Nenhum microfone encontrado. Conecte um e escolha nos ajustes de voz.";
  if (kind == "permission") return std::string(t.microphone_blocked_allow_system);
  // A kind matched by none of the cases above ends here, so an unfamiliar one still gives a
  // readable message.
  return en ? "Couldn't open the microphone. You can still hear the room."
            : "Não deu para abrir o microfone. Você continua ouvindo a sala.";
}

}  // namespace zuna::voice
