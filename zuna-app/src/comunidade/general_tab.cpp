/*
 * Builds the general page of a community's settings from the store's record. Most controls follow
 * one path: a click makes a JSON patch with a single key, apply_settings_change takes it, and a
 * later build draws what the record then holds. Pictures take another path, from the chooser
 * through preparation to the store's upload slot. What the record does not hold lives outside the
 * element tree: open pickers in general_tab_state, the active framing target in enquadrar, and
 * typed text in the shell's inputs, which must be seeded before they are drawn.
 */
#include "zuna-app/src/comunidade/general_tab.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/actions.hpp"
#include "zuna-app/src/enquadrar/editor.hpp"
#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/shell/shell_click.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/labels.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::comunidade {

namespace {

using Cx = gui::Context<Shell>;

// These strings are both the swatches in drawing order and the exact values sent and compared as
// the accent, so altering one changes what is stored.
constexpr std::string_view kAccents[] = {"lime", "mint", "sky", "amber", "coral", "sand"};
// Portuguese comes first and English second, the reverse of the inline conditionals in this code;
// swapped arguments would still compile.
std::string pick(bool en, const char* pt, const char* eng) { return en ? eng : pt; }

using shell::on_shell;

// Splits 0xRRGGBB into bytes, and the casts drop anything above: 0x191918 gives 0x19, 0x19, 0x18.
// The optional return type lets the sidebar swatches choose between this and no color in one
// expression.
std::optional<ui::Rgb8> rgb8(uint32_t v) { return ui::Rgb8{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The selection ring of the swatches and tiles: a dark gap inside a ring reaching 4 px out.
gui::Div ringed(gui::Div tile, bool selected, gui::Hsla ring) {
  // The gap covers the inner 2 px of the 4 px ring, which leaves a visible band 2 px wide. Both
  // shadows are needed: without the second, the ring would touch the tile.
  if (selected) tile.shadow({ring, {}, 0, 4}).shadow({gui::rgb(0x151514), {}, 0, 2});
  return tile;
}

// A two-option switch: ids "{id}-0" and "{id}-1"; the option whose value is `current` drawn as
// a near-white pill.
template <class F>
gui::Div segments(gui::WeakEntity<Shell> weak, const std::string& id, std::array<std::pair<std::string, uint8_t>, 2> options,
                  uint8_t current, F on_pick) {
  auto row = gui::div().id(id).flex_row().p(gui::px(4)).gap(gui::px(2)).rounded(12).bg(ui::packed_rgb(0x191918))
                 .border_1().border_color(ui::white_a(0.06f));
  for (size_t i = 0; i < options.size(); ++i) {
    const auto& [label, value] = options[i];
    auto seg = gui::div().id(fmt::format("{}-{}", id, i)).h(gui::px(30)).px(gui::px(14)).rounded(9).flex().items_center()
                   .text_size(13.5f).font_weight(500).cursor_pointer();
    // A current value that matches neither option leaves both without the pill.
    if (value == current) {
      seg.bg(ui::packed_rgb(0xf4f4f5)).text_color(ui::packed_rgb(0x0d0d0c));
    } else {
      seg.text_color(ui::text_muted);
    }
    // The selected option keeps its handler too, so clicking it calls on_pick again with the same
    // value. Each option stores its own copy of on_pick, which therefore has to be copyable.
    seg.on_click(on_shell(weak, [on_pick, value](Shell& sh, Cx& cx) { on_pick(sh, cx, value); }));
    row.child(std::move(seg).child(label));
  }
  return row;
}

// The cover's full picture, the icon's picture for its framing.
gui::ImageSource cover_picture(const store::Community& c) { return ui::art_image(c.cover_art, ui::ArtKind::Full); }

// True when the stored icon is also the reference that community_image_ref picks for display. A
// stored icon that gets replaced by another picture there must not ring its tile.
bool usable_icon(const store::Community& c) { return !c.icon.empty() && store::community_image_ref(c) == c.icon; }

}  // namespace

// Handlers write straight through this reference. Another thread calling it would get a separate
// state, and its changes would not show in the tab.
GeneralTabState& general_tab_state() {
  static thread_local GeneralTabState state;
  return state;
}

// Leaves icon_family alone, so the icon picker reopens on the family last used.
void reset_general_pickers(const store::Community* c) {
  auto& g = general_tab_state();
  g.cover_picker_open = false;
  g.icon_picker_open = false;
  const auto& photos = modals::cover_photos();
  // Tab 0 is chosen when the cover is one of the photos. Anything else gives tab 1: an
  // illustration, an uploaded picture, or no community at all.
  modals::settings_cover_tab() = !c || std::find(photos.begin(), photos.end(), c->cover_art) == photos.end() ? 1 : 0;
}

// Family 1 gives the characters; any other value gives the covers, photos first and then
// illustrations.
std::vector<std::string> icon_choices(uint8_t family) {
  std::vector<std::string> out;
  if (family == 1) {
    for (int n = 1; n <= 32; ++n) {
      // Skips three of the 32 numbers, leaving 29. The number is padded to two digits, so the
      // first entry is "char:02".
      if (n != 1 && n != 18 && n != 28) out.push_back(fmt::format("char:{:02}", n));
    }
    return out;
  }
  for (auto p : modals::cover_photos()) out.emplace_back(p);
  for (auto a : modals::cover_illustrations()) out.emplace_back(a);
  return out;
}

// Separate from the chooser of the emoji tab, so replacing one leaves the other as it was.
images::Chooser& image_chooser() {
  static images::Chooser chooser = images::default_chooser();
  return chooser;
}

void pick_community_image(gui::App& app, gui::WeakEntity<Shell> shell, const std::filesystem::path& data_dir,
                          std::string community, std::string kind) {
  // One value feeds both the preparation and the file path, so the two agree on the kind.
  const images::PickKind pk{images::UploadUse::CommunityImage, kind};
  images::pick_and_prepare<Shell>(
      app, std::move(shell), pk, images::prepared_path(data_dir, pk),
      [community = std::move(community), kind](Shell& sh, Cx& cx, const std::filesystem::path& path) {
        // An upload started since the click keeps the slot: the store refuses this pick and
        // removes its file, as it removes every prepared file once its upload ends.
        shell::with_store(cx.app(), sh.core(),
                          [&](Store& s) { s.upload_community_image(community, kind, path.string()); });
        // Comes after the store call, so the build it asks for can already see the upload slot as
        // that call left it.
        cx.notify();
      },
      image_chooser());
}

// The uploading argument names the field being sent for this community, or is empty when there is
// none. With "cover" running, the cover button changes its label, while the icon button keeps its
// label but is dimmed as well.
gui::Div upload_photo_button(gui::WeakEntity<Shell> shell, const std::filesystem::path& data_dir,
                             const std::string& community, const std::string& kind,
                             const std::optional<std::string>& uploading, bool en) {
  const bool this_kind = uploading && *uploading == kind;
  auto b = ui::button("cs-up-" + kind, ui::ButtonKind::Outline,
                      this_kind ? pick(en, "Enviando…", "Uploading…") : pick(en, "Enviar foto", "Upload photo"))
               .h(gui::px(34)).gap(gui::px(6));
  b.child(ui::icon("image", ui::text_muted, 14));
  // Returning before the handler is attached is what makes the button inert; the opacity and
  // cursor only show it.
  if (uploading) {
    b.opacity(0.6f).cursor(gui::Cursor::Arrow);
    return b;
  }
  // Uses a plain click handler instead of on_shell, because the chooser must not be opened while
  // the Shell is being updated. The captures are copies, since the arguments here are references
  // that may be gone by the time of the click.
  b.on_click([shell, data_dir, community, kind](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    // Keeps the same click from also acting on the elements around the button.
    w.stop_propagation();
    pick_community_image(app, shell, data_dir, community, kind);
  });
  return b;
}

namespace {

// Stacks the cover view, its two buttons and, when open, the framing editor and the picker. The
// view uses the full picture with the stored frame, the same pair the editor receives.
gui::Div cover_section(Shell& shell, const Store& s, const store::Community& c, Cx& cx) {
  const bool en = s.english;
  auto weak = cx.weak_entity();
  const enquadrar::FramingTarget target = enquadrar::CommunityCover{c.id};
  const bool framing = enquadrar::is_active_target(target);
  auto col = gui::div().id("cs-cover-sec").flex_col().gap(gui::px(10)).w_full();
  col.child(gui::div().id("cs-cover-view").relative().w_full().h(gui::px(150)).flex_none().rounded(14).overflow_hidden()
                .bg(ui::packed_rgb(0x191918))
                .child(ui::framed_image(cover_picture(c), c.coverFrame, gui::Corners::all(14), 1.f)));
  auto buttons = gui::div().flex_row().gap(gui::px(8));
  buttons.child(ui::button("cs-cover-frame", ui::ButtonKind::Outline,
                           framing ? pick(en, "Pronto", "Done") : pick(en, "Enquadrar", "Adjust framing"))
                    .h(gui::px(34))
                    .on_click(on_shell(weak, [target](Shell&, Cx& c2) {
                      // Both labels of the button run this same call with the same target, so
                      // whether framing starts or ends is decided in set_active_target and not
                      // here.
                      enquadrar::set_active_target(target);
                      // Framing and picking a cover are kept apart: starting on the frame closes
                      // the cover's picker.
                      general_tab_state().cover_picker_open = false;
                      c2.notify();
                    })));
  buttons.child(ui::button("cs-cover", ui::ButtonKind::Outline, pick(en, "Trocar capa", "Change cover"))
                    .h(gui::px(34))
                    .on_click(on_shell(weak, [open = general_tab_state().cover_picker_open](Shell&, Cx& c2) {
                      // The value of open was captured when the button was built, so two clicks
                      // before the next build both write the same state instead of cancelling out.
                      // Built while closed, it holds false and the click writes true.
                      general_tab_state().cover_picker_open = !open;
                      // Opening one picker closes the other, so at most one of the two long grids
                      // is on the page.
                      general_tab_state().icon_picker_open = false;
                      c2.notify();
                    })));
  col.child(std::move(buttons));
  if (framing) {
    std::vector<enquadrar::Preview> previews{{pick(en, "Cartão no Explorar", "Explore card"), 104, 102, 12},
                                             {pick(en, "Topo da comunidade", "Community header"), 120, 73, 10}};
    col.child(enquadrar::FramingEditor(
        cx.app(), enquadrar::community_cover_editor(c.id, cover_picture(c), c.coverFrame, en, std::move(previews))));
  }
  if (general_tab_state().cover_picker_open) {
    const auto& slot = s.uploads.community_upload;
    // Another community's upload leaves this empty, so the button stays clickable and the store
    // settles the conflict. An emoji upload of this community gives "emoji", which matches neither
    // photo button: both become inert and keep their usual label.
    const std::optional<std::string> uploading =
        slot && slot->community == c.id ? std::optional<std::string>(slot->field) : std::nullopt;
    col.child(modals::CoverPicker(shell, modals::settings_cover_tab(), c.cover_art, c.id, false, true, cx));
    col.child(gui::div().flex_row().child(upload_photo_button(weak, s.data_dir, c.id, "cover", uploading, en)));
  }
  return col;
}

// Draws the preview row, then the framing editor, then the picker with its family switch, grid and
// upload button. The editor does not depend on the picker being open.
gui::Div icon_section(Shell&, const Store& s, const store::Community& c, Cx& cx) {
  const bool en = s.english;
  auto weak = cx.weak_entity();
  auto& ui_state = general_tab_state();
  const enquadrar::FramingTarget target = enquadrar::CommunityIcon{c.id};
  const bool framing = enquadrar::is_active_target(target);
  const std::string ref = store::community_image_ref(c);
  // With the default framing the ready crop is enough. A changed frame may show parts outside that
  // crop, so the full picture is needed.
  const bool plain = ui::is_default_framing(c.iconFrame);
  // The border takes the accent color, so an accent change shows here too; the padding leaves a
  // gap between it and the picture.
  auto preview = gui::div().id("cs-icon-view").relative().size(gui::px(48)).flex_none().rounded_full().p(gui::px(2))
                     .border(2).border_color(ui::packed_rgb(store::accent_color(c.accent)))
                     .child(gui::div().relative().size_full().rounded_full().overflow_hidden()
                                .child(ui::framed_image(ui::art_image(ref, plain ? ui::ArtKind::Crop : ui::ArtKind::Full),
                                                        c.iconFrame, gui::Corners::all(22), 1.f)));
  auto controls = gui::div().flex_row().items_center().gap(gui::px(8)).child(std::move(preview));
  controls.child(ui::button("cs-icon-frame", ui::ButtonKind::Outline,
                            framing ? pick(en, "Pronto", "Done") : pick(en, "Enquadrar", "Adjust framing"))
                     .h(gui::px(34))
                     .on_click(on_shell(weak, [target](Shell&, Cx& c2) {
                       enquadrar::set_active_target(target);
                       general_tab_state().icon_picker_open = false;
                       c2.notify();
                     })));
  controls.child(ui::button("cs-icon", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).change))
                     .h(gui::px(34))
                     .on_click(on_shell(weak, [open = ui_state.icon_picker_open](Shell&, Cx& c2) {
                       general_tab_state().icon_picker_open = !open;
                       general_tab_state().cover_picker_open = false;
                       c2.notify();
                     })));
  auto col = gui::div().id("cs-icon-sec").flex_col().gap(gui::px(10)).w_full();
  col.child(ui::setting_row(pick(en, "Ícone", "Icon"),
                            pick(en, "Aparece no trilho, ao lado das outras comunidades.",
                                 "Shows on the rail, next to your other communities."),
                            gui::AnyElement(std::move(controls))));
  if (framing) {
    // Takes the full picture even when the preview above uses the crop, since framing works on the
    // whole image.
    col.child(enquadrar::FramingEditor(
        cx.app(), enquadrar::community_icon_editor(c.id, ui::art_image(ref, ui::ArtKind::Full), c.iconFrame, en)));
  }
  // With the picker closed, the tiles and their labels are not built at all.
  if (!ui_state.icon_picker_open) return col;

  const uint8_t family = ui_state.icon_family;
  // Option values are not positions here: the first segment, "ic-fam-0", carries family 1.
  // Switching changes which tiles show and sends nothing.
  auto fam = segments(weak, "ic-fam", {{{pick(en, "Personagens", "Characters"), 1}, {pick(en, "Capas", "Covers"), 0}}},
                      family, [](Shell&, Cx& c2, uint8_t v) {
                        general_tab_state().icon_family = v;
                        c2.notify();
                      });
  const bool icon_ok = usable_icon(c);
  // The returned handler owns copies of the id and the value, because it outlives this function's
  // locals. An empty value is meaningful: it makes the icon follow the cover.
  auto send_icon = [&](std::string value) {
    return on_shell(weak, [id = c.id, value = std::move(value)](Shell& sh, Cx& c2) {
      boost::json::object patch;
      patch["icon"] = value;
      apply_settings_change(sh, c2, id, patch);
    });
  };
  auto tile = [&](std::string id, gui::ImageSource path, bool selected) {
    auto t = gui::div().id(std::move(id)).w_full().aspect_ratio(1.f).rounded_full().overflow_hidden().cursor_pointer()
                 .hover([](gui::StyleEdit& e) { e.opacity(0.85f); })
                 .child(gui::img(std::move(path)).size_full().cover());
    return ringed(std::move(t), selected, ui::lime);
  };
  // Counting the cover tile, characters make 30 tiles, three full rows of 8 and one of 6. The
  // covers make 29, four rows of 7 and one left over.
  auto grid = gui::div().id("ic-grid").grid().grid_cols(family == 1 ? 8 : 7).gap(gui::px(8)).w_full();
  // Ringed when no icon is stored, not when the stored one cannot be used. A stored icon that is
  // unusable or was uploaded therefore rings no tile in either family.
  grid.child(ui::tooltip_owned(tile("ic-cover", ui::art_image(c.cover_art, ui::ArtKind::Crop), c.icon.empty()).on_click(send_icon("")),
                               pick(en, "Igual à capa", "Same as cover")));
  for (const std::string& value : icon_choices(family)) {
    gui::Div t = tile("ic-" + value, gui::ImageSource(ui::art_crop_path(value)), icon_ok && c.icon == value).on_click(send_icon(value));
    std::string label;
    // Character names are kept under avatar references, so "char:02" is parsed to 2 and looked up
    // as "avatar:02". Other values are covers and use the community art labels.
    if (auto n = store::parse_char_ref(value)) {
      label = modals::avatar_tile_name(fmt::format("avatar:{:02}", *n), en);
    } else {
      label = std::string(texts::community_art_label(value, texts::lang_of(en)));
    }
    // An empty label gives a bare tile rather than an empty tooltip.
    grid.child(label.empty() ? std::move(t) : ui::tooltip_owned(std::move(t), std::move(label)));
  }
  const auto& slot = s.uploads.community_upload;
  const std::optional<std::string> uploading =
      slot && slot->community == c.id ? std::optional<std::string>(slot->field) : std::nullopt;
  col.child(gui::div().id("ic-picker").flex_col().gap(gui::px(10)).w_full()
                .child(gui::div().flex_row().child(std::move(fam)))
                .child(std::move(grid))
                .child(gui::div().flex_row().child(upload_photo_button(weak, s.data_dir, c.id, "icon", uploading, en))));
  return col;
}

// The name and description inputs are filled from the record once per opening of the tab
// (`Shell::modal_openings`) and community; in between, typing is never overwritten.
void seed_inputs(Shell& shell, const store::Community& c, gui::App& app, bool en) {
  // As the key holds no text, a name or description changed elsewhere while the tab stays open
  // does not reach the inputs until the next opening.
  auto seed = std::make_pair(c.id, shell.modal_openings);
  if (shell.community_ui.general_filled == seed) return;
  shell.community_ui.general_filled = std::move(seed);
  shell.community_about_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(c.tagline, tc);
    // Set together with the text, so a language change reaches this placeholder at the next fill.
    t.set_placeholder(std::string(texts::MainTexts::for_language(en).friends_who_game_together), tc);
    tc.notify();
  });
  shell.name_input.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(c.name, tc);
    tc.notify();
  });
}

}  // namespace

// Builds every row from the record passed in, so a switch or swatch shows the stored value and not
// the last click. Handlers capture the community's id and look nothing up through the reference,
// which may not outlive this call.
gui::Div CommunityGeneralTab(Shell& shell, const store::Community& c, gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const texts::Lang lang = texts::lang_of(en);
  auto weak = cx.weak_entity();
  auto col = gui::div().flex_col().gap(gui::px(16)).w_full();
  col.child(cover_section(shell, s, c, cx));
  col.child(icon_section(shell, s, c, cx));
  // Must come before the two inputs are drawn below, or the first build after an opening would
  // show the text they held before.
  seed_inputs(shell, c, cx.app(), en);
  // An id of zero means nothing has focus, and it becomes an empty optional so that it cannot be
  // taken for a real input's id.
  const std::optional<uint64_t> focused = w.focused_id() ? std::optional<uint64_t>(w.focused_id()) : std::nullopt;
  col.child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).community_name), shell.name_input, focused, cx.app())
                .id("cs-name"));
  col.child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).description), shell.community_about_input, focused, cx.app())
                .id("cs-about"));

  // Each patch carries a single key, so one change does not resend the other settings with values
  // that may be out of date. The handler copies the value into the patch instead of moving it,
  // because the same handler can be clicked more than once.
  auto send = [&](std::string key, boost::json::value v) {
    return on_shell(weak, [id = c.id, key = std::move(key), v = std::move(v)](Shell& sh, Cx& c2) {
      boost::json::object patch;
      patch[key] = v;
      apply_settings_change(sh, c2, id, patch);
    });
  };

  // The selected accent still sends: the server may hold another spelling of it.
  auto accents = gui::div().id("cs-accents").flex_row().flex_wrap().gap(gui::px(8));
  for (auto a : kAccents) {
    accents.child(ui::color_swatch("acc-" + std::string(a), rgb8(store::accent_color(a)), c.accent == a,
                                   texts::accent_color_name(a, lang))
                      .on_click(send("accent", boost::json::value(std::string(a)))));
  }
  col.child(ui::setting_row(pick(en, "Cor", "Color"),
                            pick(en, "Pinta o anel do ícone e a marca do canal aberto.",
                                 "Colors the icon ring and the open channel marker."),
                            gui::AnyElement(std::move(accents))));

  // Any stored value other than "mentions", an empty one included, is shown as all messages.
  const uint8_t notify = c.notify == "mentions" ? 1 : 0;
  col.child(ui::setting_row(
      pick(en, "Avisos de mensagens", "Message alerts"),
      pick(en, "O padrão de quem entra. Cada pessoa muda o dela no menu da capa.",
           "The default for new members. Everyone can change theirs from the cover menu."),
      gui::AnyElement(segments(weak, "cs-notify", {{{pick(en, "Todas", "All"), 0}, {pick(en, "Só menções", "Mentions only"), 1}}},
                               notify, [id = c.id](Shell& sh, Cx& c2, uint8_t v) {
                                 boost::json::object patch;
                                 // The inverse of the mapping above: 1 becomes "mentions" and 0
                                 // becomes "all". The two must change together.
                                 patch["notify"] = v == 1 ? "mentions" : "all";
                                 apply_settings_change(sh, c2, id, patch);
                               }))));
  // The value to send is fixed at build time as the opposite of the record. Two quick clicks on a
  // switch drawn as off both send true, rather than true and then false.
  col.child(ui::setting_row(pick(en, "@Tavro nesta comunidade", "@Tavro in this community"),
                            pick(en, "Qualquer membro chama o @Tavro numa conversa.", "Any member can call @Tavro in a chat."),
                            gui::AnyElement(ui::toggle_switch("cs-ai", c.ai).on_click(send("ai", !c.ai)))));

  // The empty string is a real choice, the plain charcoal background. The "cover" choice is not in
  // this list because it is drawn from a picture instead of a color.
  static constexpr std::string_view kTints[] = {"", "lime", "mint", "sky", "amber", "coral", "sand"};
  auto tints = gui::div().id("cs-tints").flex_row().flex_wrap().items_center().gap(gui::px(8));
  for (auto t : kTints) {
    const bool selected = c.sidebar == t;
    const std::string label(t.empty() ? (en ? "Charcoal" : "Carvão") : texts::accent_color_name(t, lang));
    // The charcoal choice has no accent color to look up, so it passes no color and leaves the
    // drawing to the swatch.
    auto sw = ui::color_swatch("psb-" + std::string(t), t.empty() ? std::nullopt : rgb8(store::accent_color(t)), selected, label);
    // Unlike the accents, the tint in use gets no handler, so clicking it sends nothing.
    if (!selected) sw.on_click(send("sidebar", boost::json::value(std::string(t))));
    tints.child(std::move(sw));
  }
  const bool cover_tint = c.sidebar == "cover";
  auto cover_sw = gui::div().id("psb-cover").size(gui::px(22)).flex_none().rounded_full().overflow_hidden().cursor_pointer()
                      .child(ui::art_source(c.cover_art, ui::ArtKind::Crop).size_full().cover());
  // Ringed like the icon tiles but in an off-white instead of lime. The tile is moved in and
  // assigned back, because ringed takes it by value.
  cover_sw = ringed(std::move(cover_sw), cover_tint, ui::packed_rgb(0xf4f2ec));
  if (!cover_tint) cover_sw.on_click(send("sidebar", boost::json::value("cover")));
  tints.child(ui::tooltip_owned(std::move(cover_sw), pick(en, "Tom da capa", "Cover tint")));
  col.child(ui::setting_row(pick(en, "Fundo da barra lateral", "Sidebar background"),
                            pick(en, "Um tom bem leve atrás da lista de canais.", "A subtle tint behind the channel list."),
                            gui::AnyElement(std::move(tints))));
  // As with the assistant switch, the click sends the opposite of the value this build was drawn
  // from.
  col.child(ui::setting_row(pick(en, "Capa em cima dos canais", "Cover above channels"),
                            pick(en, "Usa a capa com o enquadramento escolhido. Desligada, a lista começa pelo nome.",
                                 "Uses the cover with its framing. When off, the list starts with the name."),
                            gui::AnyElement(ui::toggle_switch("psb-banner", c.banner).on_click(send("banner", !c.banner)))));
  return col;
}

}  // namespace zuna::comunidade
