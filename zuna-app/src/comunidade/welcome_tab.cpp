/*
 * Draws the settings tab where a community's welcome text, rules, channels and arrival message are
 * edited, and holds the small text rules behind it. CommunityWelcomeTab rebuilds the element tree
 * from the stored community and the live text of the inputs, so the counter and the previews
 * follow typing. Switches and chips keep no state of their own: their handlers go through a weak
 * Shell handle to apply_settings_change or pick_channel_setting, and a later draw shows what was
 * stored. The welcome and rules inputs must already exist in shell.community_settings, while
 * ensure_join_text_input makes the arrival input before the tab reads it.
 */
#include "zuna-app/src/comunidade/welcome_tab.hpp"

#include <boost/json/object.hpp>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/shell/input_listener.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/personaliza.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/welcome_card.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/community.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::comunidade {

namespace {

using Cx = gui::Context<Shell>;

const gui::Hsla kField = ui::packed_rgb(0x191918);
// The hue is a fraction of a full turn, so 45 degrees is written as 45 / 360 = 0.125.
constexpr gui::Hsla kCounterGrey{45.f / 360.f, 0.036f, 0.439f, 1};
constexpr gui::Hsla kCounterRed{2.3f / 360.f, 0.968f, 0.635f, 1};

std::string pick(bool en, const char* pt, const char* eng) { return en ? eng : pt; }

// Replaces in place, left to right. The search resumes after the inserted text, so a `to` that
// contains `from` isn't expanded again. `from` must not be empty: an empty pattern is found at
// every position and the loop would not end.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// The welcome (0) and rules (1) texts: a label over the input's box, whose border brightens
// while the input has the focus.
struct TextField {
  const char *label_pt, *label_en, *id;
};
constexpr TextField kTextFields[] = {{"Mensagem de boas-vindas", "Welcome message", "cs-welcome"},
                                     {"Regras", "Rules", "cs-rules"}};

// `which` indexes kTextFields unchecked, so it must be 0 or 1 and stand for the same text as `in`.
// The 96 px height is a minimum, which lets the box grow with a longer text.
void add_text_field(gui::Div& col, const Input& in, size_t which, bool focused, bool en) {
  const TextField& f = kTextFields[which];
  col.child(ui::field_label(pick(en, f.label_pt, f.label_en)))
      .child(gui::div().id(f.id).w_full().min_h(gui::px(96)).px(gui::px(12)).py(gui::px(10)).rounded(12).bg(kField)
                 .border_1().border_color(ui::white_a(focused ? 0.28f : 0.10f)).flex_col().justify_center().text_size(14)
                 .text_color(ui::text_primary).child(gui::view(in)));
}

// The click handler is left to the caller, which adds it to the returned element.
gui::Div channel_chip(std::string id, std::string label, bool selected) {
  auto c = gui::div().id(std::move(id)).h(gui::px(30)).px(gui::px(11)).rounded_full().flex().items_center().text_size(12.5f)
               .cursor_pointer();
  if (selected) {
    c.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
  } else {
    c.bg(kField).border_1().border_color(ui::white_a(0.06f)).text_color(ui::text_muted)
        .hover([](gui::StyleEdit& e) { e.text_color(ui::text_primary); });
  }
  return std::move(c).child(std::move(label));
}

// The selected chip sends too: nothing compares it with the stored value.
gui::Div channel_choice_row(gui::WeakEntity<Shell> weak, const std::vector<ui::Option>& options, const std::string& prefix,
                            const std::string& key, const std::optional<std::string>& stored, std::string none_label) {
  auto row = gui::div().id(prefix + "-row").flex_row().flex_wrap().gap(gui::px(6));
  // The handler gets its own copies of the weak handle, the key and the value, because the click
  // comes after this function has returned and its reference parameters may be gone.
  auto on_pick = [&](std::optional<std::string> value) {
    return [weak, key, value = std::move(value)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      w.stop_propagation();
      weak.update(app, [&](Shell& sh, Cx& cx) { pick_channel_setting(sh, cx, key, value, false); });
    };
  };
  // The first chip stands for no stored channel: it sends nullopt and is selected when nothing is
  // stored. A stored id that matches none of the options leaves the whole row unselected.
  row.child(channel_chip(prefix + "-", std::move(none_label), !stored).on_click(on_pick(std::nullopt)));
  for (const auto& [id, label] : options) {
    row.child(channel_chip(prefix + "-" + id, label, stored && *stored == id).on_click(on_pick(id)));
  }
  return row;
}

}  // namespace

// Counts decoded code points, not bytes: decode_at moves `i` past the one it reads, which is also
// what ends the loop. The comparison comes before the subtraction because size_t would wrap: 503
// characters give 0, not a huge number.
size_t welcome_remaining(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    texts::decode_at(text, i);
    ++n;
  }
  return n >= kWelcomeMax ? 0 : kWelcomeMax - n;
}

// "Oi {nome}!" with the name Bia gives "Oi Bia!". Whitespace alone counts as blank, but a text
// with something in it keeps its outer spaces here, whereas join_text_to_save trims them.
std::string join_preview_text(std::string_view typed, std::string_view name, bool en) {
  if (texts::trim_white_space(typed).empty()) return texts::member_joined(name, texts::lang_of(en));
  std::string out(typed);
  replace_all(out, "{nome}", name);
  replace_all(out, "{name}", name);
  return out;
}

// Trimming comes first, so leading spaces don't use up the 200 characters. The cut comes after it
// and can still leave a space at the end.
std::string join_text_to_save(std::string_view typed) {
  return std::string(account::first_chars(texts::trim_white_space(typed), kJoinTextMax));
}

// Called on every draw of the tab, so the early return matters: without it a redraw would replace
// the input, lose unsaved typing and add one more subscription. `c` fills the input only when it
// is made, so join_text_input has to be cleared before another community is shown, or the former
// text stays.
void ensure_join_text_input(Shell& shell, const store::Community& c, Cx& cx) {
  if (shell.join_text_input) return;
  const bool en = shell.core().read(cx.app()).store->english;
  Input in = ui::text_input(en ? "{name} just joined. Welcome!" : "{nome} chegou. Boas-vindas!", cx.app());
  in.update(cx.app(), [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text(c.joinText, tc); });
  shell.community_settings.subscriptions.push_back(shell::on_input(in, cx, [](Shell& s, InputEvent ev, Cx& c2) {
    // Turns the listener's event codes into the typed events that personaliza::on_join_text_event
    // takes; nothing is saved here directly.
    switch (ev) {
      case InputEvent::change: personaliza::on_join_text_event(s, c2, gui::TextInputChange{}); break;
      case InputEvent::enter: personaliza::on_join_text_event(s, c2, gui::TextInputEnter{}); break;
      case InputEvent::focus: personaliza::on_join_text_event(s, c2, gui::TextInputFocus{}); break;
      case InputEvent::blur: personaliza::on_join_text_event(s, c2, gui::TextInputBlur{}); break;
    }
    c2.notify();  // the counter and the preview read the live text
  }));
  shell.join_text_input = std::move(in);
}

gui::Div CommunityWelcomeTab(Shell& shell, const store::Community& c, gui::Window& w, Cx& cx) {
  // Must come before the arrival block at the end, which dereferences shell.join_text_input
  // without a test. It runs even while joinMsg is off.
  ensure_join_text_input(shell, c, cx);
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  auto& f = shell.community_settings;
  auto weak = cx.weak_entity();
  const uint64_t focus = w.focused_id();
  auto focused = [&](const Input& in) { return focus != 0 && focus == in.read(cx.app()).focus_handle().id(); };
  const std::string welcome = f.welcome_text_inputs[0].read(cx.app()).text();
  const std::string rules = f.welcome_text_inputs[1].read(cx.app()).text();

  auto col = gui::div().flex_col().gap(gui::px(10)).w_full();
  add_text_field(col, f.welcome_text_inputs[0], 0, focused(f.welcome_text_inputs[0]), en);
  const size_t left = welcome_remaining(welcome);
  // The 14 px box is added even when it holds no number, so the fields below don't shift when the
  // count appears. With 455 characters typed, 45 are left and show in grey; with 481, 19 are left
  // and show in red.
  auto counter = gui::div().id("cs-welcome-count").h(gui::px(14)).text_size(12).text_color(left < 20 ? kCounterRed : kCounterGrey);
  if (left <= 50) counter.child(std::to_string(left));
  col.child(std::move(counter));
  add_text_field(col, f.welcome_text_inputs[1], 1, focused(f.welcome_text_inputs[1]), en);

  const bool blank_rules = texts::trim_white_space(rules).empty();
  auto accept = ui::toggle_switch("cs-rules-acc", c.rulesAccept);
  // Blank rules block switching the acceptance on, but not off: if rulesAccept is already set,
  // clearing the rules leaves the switch clickable. The test uses the live text of the input, not
  // the stored rules.
  const bool accept_off = blank_rules && !c.rulesAccept;
  if (!accept_off) {
    // The id and the value are copied because `c` is a reference lent for this draw. The patch
    // sends the opposite of what was drawn and doesn't read the value again at the click.
    accept.on_click([weak, id = c.id, on = c.rulesAccept](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
      win.stop_propagation();
      weak.update(app, [&](Shell& sh, Cx& c2) {
        boost::json::object patch;
        patch["rulesAccept"] = !on;
        apply_settings_change(sh, c2, id, patch);
      });
    });
  }
  col.child(ui::setting_row(pick(en, "Aceitar as regras antes de escrever", "Accept the rules before posting"),
                            pick(en,
                                 "Quem entra vê as regras no lugar do campo de mensagem até aceitar. Se você mudar as "
                                 "regras, todo mundo aceita de novo.",
                                 "New members see the rules instead of the message box until they accept. If you change "
                                 "the rules, everyone accepts again."),
                            gui::AnyElement(ui::disabled_if(std::move(accept), accept_off))));

  const auto options = ui::text_channel_options(en, c);
  col.child(ui::field_label(pick(en, "Canal de regras", "Rules channel")))
      .child(channel_choice_row(weak, options, "cs-rules", "rulesChannel", c.rulesChannel, pick(en, "Nenhum", "None")));
  col.child(ui::field_label(pick(en, "Canal de chegada", "Landing channel")))
      .child(channel_choice_row(weak, options, "cs-land", "landing", c.landing, pick(en, "Primeiro canal", "First channel")));

  col.child(ui::field_label(pick(en, "Como quem chega vê", "What newcomers see")));
  auto actions = gui::div().flex_row().gap(gui::px(8));
  // The channel has to exist as well as be set: a stored id with no matching channel draws the
  // card without this button. The preview buttons get no click handler here; they only show what a
  // newcomer sees.
  if (c.rulesChannel && c.find_channel(*c.rulesChannel)) {
    actions.child(ui::button("wcp-rules", ui::ButtonKind::Outline, pick(en, "Ler as regras", "Read the rules")).h(gui::px(36)));
  }
  actions.child(ui::button("wcp-go", ui::ButtonKind::Primary, pick(en, "Começar", "Get started")).h(gui::px(36)));
  // A blank text is passed as nullopt, which leaves the wording to welcome_card. Otherwise the
  // typed text goes in untrimmed.
  col.child(gui::div().id("cs-welcome-preview").w_full().child(ui::welcome_card(
      c, texts::trim_white_space(welcome).empty() ? std::nullopt : std::optional<std::string>(welcome), en,
      gui::AnyElement(std::move(actions)))));

  auto on = ui::toggle_switch("pj-on", c.joinMsg)
                .on_click([weak, id = c.id, v = c.joinMsg](const gui::ClickEvent&, gui::Window& win, gui::App& app) {
                  win.stop_propagation();
                  weak.update(app, [&](Shell& sh, Cx& c2) {
                    boost::json::object patch;
                    patch["joinMsg"] = !v;
                    apply_settings_change(sh, c2, id, patch);
                  });
                });
  col.child(ui::setting_row(pick(en, "Mensagem de chegada", "Arrival message"),
                            pick(en,
                                 "Quando alguém entra, uma mensagem aparece no canal de chegada. Contas de menores de "
                                 "idade não ganham.",
                                 "When someone joins, a message shows up in the landing channel. Accounts of minors "
                                 "don't get one."),
                            gui::AnyElement(std::move(on)))
                .mt(gui::px(8)));
  // The input and its preview follow the stored joinMsg, so after a click on the switch they
  // appear or vanish when the new value is stored and the tab is drawn again.
  if (c.joinMsg) {
    const Input& in = *shell.join_text_input;
    records::LiveUser sample;
    sample.id = "sample";
    sample.name = std::string(kSampleName);
    sample.photo = "avatar:07";
    col.child(gui::div().id("pj-text").w_full().h(gui::px(40)).px(gui::px(12)).rounded(12).bg(kField).border_1()
                  .border_color(ui::white_a(focused(in) ? 0.28f : 0.10f)).flex().items_center().text_size(14)
                  .text_color(ui::text_primary).child(gui::view(in)))
        .child(ui::hint_text(pick(en, "Use {nome} onde vai o nome de quem entrou. Vazio, vale a frase padrão.",
                                  "Use {name} where the new member's name goes. Leave it empty for the default.")))
        .child(ui::field_label(pick(en, "Prévia", "Preview")))
        .child(gui::div().id("pj-preview").w_full().child(personaliza::welcome_line(
            sample, join_preview_text(in.read(cx.app()).text(), kSampleName, en), kSampleName)));
  }
  return col;
}

}  // namespace zuna::comunidade
