/*
 * Draws the form that saves a creation as an app, or, while the store holds a `last_draft`, the
 * buttons that try that draft in the room and send it for review. The age and people choices live
 * in `sh.apps_ui` and the texts in the shared inputs, so they outlast the elements, which are
 * built anew at each render. Click handlers write those choices and notify, or hand the finished
 * values to the store. The store decides at the next render which of the two halves is drawn.
 */
#include "zuna-app/src/apps/submit_form.hpp"

#include <QString>

#include "zuna-app/src/apps/clicks.hpp"
#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/elements.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/endpoints.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/refusals.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::apps {

using gui::px;
using Cx = gui::Context<Shell>;

namespace {

// 0 stands for no age limit and is drawn as "Livre"; the others are drawn with a plus, as in
// "12+". The position in this list becomes the chip's element id, and the loop that draws the
// chips has the length 4 written out, so a change of length must be made there too.
constexpr uint32_t kAges[] = {0, 12, 16, 18};

gui::Div form_button(std::string id, ui::ButtonKind kind, std::string label) {
  return ui::button(std::move(id), kind, std::move(label)).h(px(32)).px(px(12)).text_size(13).rounded(10);
}

// Goes through QString so that Unicode white space at both ends is cut, not just ASCII blanks;
// spaces inside the text stay. "  Meu app " gives "Meu app", and a text of blanks gives an empty
// string.
std::string trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

gui::Div label(std::string text) {
  return gui::div().text_size(12.5f).font_weight(500).text_color(ui::text_muted).child(std::move(text));
}

}  // namespace

// Counts the bytes that begin a character, which are those not of the form 10xxxxxx, and stops at
// the first byte of character `max` + 1, so a multi-byte character is not split. With "ação" and
// 2, `a` and the two bytes of `ç` are passed, the loop breaks at byte 3 and the result is "aç".
// Shorter text comes back whole. A combining mark counts as a character of its own.
std::string first_chars(std::string_view s, size_t max) {
  size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == max) break;
      ++n;
    }
  }
  return std::string(s.substr(0, i));
}

gui::AnyElement AppSubmitForm(Shell& sh, const std::string& build, std::string_view title, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  auto inputs = AppFormInputs(sh, w, cx);
  auto& ui_state = sh.apps_ui;
  const bool has_draft = sh.core().read(app).store->apps.last_draft.has_value();
  // The key makes this run once for each change of creation. Without the comparison every render
  // would put the title back over the name being typed. While a draft exists the key and the name
  // are left alone.
  if (!has_draft && ui_state.form_key != build) {
    // A new creation: its title becomes the name; the age and people choices carry over.
    ui_state.form_key = build;
    inputs[1].update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
      t.set_text(first_chars(title, kDefaultNameChars), tc);
    });
  }
  const Store& s = *sh.core().read(app).store;
  const bool en = s.english;
  auto col = gui::div().id("sd-form").flex_col().w_full().gap(px(12)).mt(px(14));

  // The draft half returns early, so the inputs are not drawn beside it. Both handlers copy the
  // draft's pair, because they run after this render, when the store's value may have changed.
  if (const auto& draft = s.apps.last_draft) {
    col.child(ui::hint_text(pick(en, "App salvo como rascunho. Teste na sala antes de enviar para revisão.",
                                 "App saved as a draft. Try it in the room before sending it for review."))
                  .id("sd-draft"));
    const bool in_room = s.voice_room().has_value();
    auto try_button = form_button("sd-try", ui::ButtonKind::Outline, pick(en, "Testar na sala", "Try in the room"))
                          .on_click(on_store(cx, [d = *draft](Store& st) { st.start_app_in_room(d.first, d.second); }));
    // A disabled button does not say why by itself, so the reason is added as a tooltip when no
    // voice room is joined.
    if (!in_room)
      try_button = ui::tooltip_owned(std::move(try_button), pick(en, "Entre numa sala de voz para abrir um app com a turma.",
                                                                 "Join a voice room to open an app with everyone."));
    // No text means the account may publish. A text disables the send button and is shown twice,
    // as its tooltip and as a line under the buttons, while trying the app in the room stays
    // possible.
    const std::optional<std::string> gate = texts::app_publish_error_text(s.apps.account, en);
    auto send = form_button("sd-submit", ui::ButtonKind::Primary, pick(en, "Enviar para revisão", "Send for review"))
                    .on_click(on_store(cx, [d = *draft](Store& st) { st.submit_app(d.first, d.second); }));
    if (gate) send = ui::tooltip_owned(std::move(send), *gate);
    col.child(gui::div().flex_row().flex_wrap().gap(px(8))
                  .child(ui::disabled_if(std::move(try_button), !in_room))
                  .child(ui::disabled_if(std::move(send), gate.has_value())));
    if (gate) col.child(ui::hint_text(*gate).id("sd-gate"));
    return col;
  }

  const std::optional<uint64_t> focused = w.focused_id();
  col.child(ui::labeled_input(pick(en, "Nome do app", "App name"), inputs[1], focused, app).mb(px(0)));
  col.child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).description), inputs[2], focused, app).mb(px(0)));

  auto ages = gui::div().flex_row().flex_wrap().gap(px(6));
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t v = kAges[i];
    const bool sel = v == ui_state.form_min_age;
    // `v` is captured by value in the handler below, since the loop variable is gone by the time
    // of a click.
    ages.child(gui::div().id("sd-age-" + std::to_string(i)).h(px(30)).px(px(12)).rounded(15).flex_row().items_center()
                   .cursor_pointer().text_size(13)
                   .bg(sel ? gui::hsla(0.125f, 0.14f, 0.94f) : gui::hsla(0.167f, 0.03f, 0.10f))
                   .text_color(sel ? gui::hsla(0.167f, 0.05f, 0.08f) : ui::text_muted)
                   .border_1().border_color(ui::white_a(sel ? 0.f : 0.08f))
                   .child(v == 0 ? pick(en, "Livre", "Everyone") : std::to_string(v) + "+")
                   .on_click(on_shell(cx, [v](Shell& sh2, gui::Window&, Cx& c) {
                     sh2.apps_ui.form_min_age = v;
                     c.notify();
                   })));
  }
  col.child(gui::div().flex_col().gap(px(6)).child(label(pick(en, "Faixa de idade", "Age rating"))).child(std::move(ages)));

  // The limits live in the function passed as `move`, not here. The handler applies it to the
  // value held at the click rather than the one drawn, so two clicks before a render both count: 8
  // becomes 10. At the ends the value stays put, as 25 + 1 is cut back to 25 and 1 - 1 is raised
  // to 1.
  auto step = [&](std::string id, std::string_view icon, uint32_t (*move)(uint32_t)) {
    return ui::icon_button(std::move(id), icon, ui::text_primary, 18).on_click(on_shell(cx, [move](Shell& sh2, gui::Window&, Cx& c) {
      sh2.apps_ui.form_max_people = move(sh2.apps_ui.form_max_people);
      c.notify();
    }));
  };
  col.child(gui::div().flex_col().gap(px(6)).child(label(pick(en, "Máximo de pessoas", "Max people")))
                .child(gui::div().flex_row().items_center().gap(px(10))
                           .child(step("mx-minus", "arrow-down", people_less))
                           .child(gui::div().id("mx-value").min_w(px(24)).text_size(15).font_weight(600)
                                      .text_color(ui::text_primary).flex_row().justify_center()
                                      .child(std::to_string(ui_state.form_max_people)))
                           .child(step("mx-plus", "arrow-up", people_more))));

  // Saving needs a name that is more than white space, and waits while a "draft" request is in
  // flight so that a second click does not send the draft twice.
  const bool blocked = trimmed(inputs[1].read(app).text()).empty() || s.apps.in_flight.contains("draft");
  // The handler holds the input entities, not their texts, and reads and trims them at the click,
  // so it saves what is in the fields then.
  auto save = form_button("sd-save", ui::ButtonKind::Primary, pick(en, "Salvar como app", "Save as app"))
                  .on_click(on_shell(cx, [build, name = inputs[1], desc = inputs[2]](Shell& sh2, gui::Window&, Cx& c) {
                    const std::string n = trimmed(name.read(c.app()).text());
                    const std::string d = trimmed(desc.read(c.app()).text());
                    const uint32_t age = sh2.apps_ui.form_min_age, people = sh2.apps_ui.form_max_people;
                    shell::with_store(c.app(), sh2.core(), [&](Store& st) { st.save_app_draft(n, d, build, age, people); });
                  }));
  col.child(gui::div().flex_row().child(ui::disabled_if(std::move(save), blocked)));
  return col;
}

// The picture is laid absolutely inside a clipped box of fixed size, so its own dimensions cannot
// stretch the row, and `flex_none` keeps the box from shrinking beside long text.
gui::AnyElement creation_card_thumb(Shell& sh, std::string_view id, Cx& cx) {
  const std::string url = endpoints::base_url() + "/api/cartao/" + std::string(id);
  return gui::div().relative().flex_none().w(px(68)).h(px(36)).rounded(8).overflow_hidden()
      .child(gui::div().absolute().inset(px(0)).child(cover_image(sh, id, url, 8, json::Framing{}, cx)));
}

}  // namespace zuna::apps
