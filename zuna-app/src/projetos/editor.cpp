/*
 * Draws the project editor and turns its controls into patches for one project. `render` reads the
 * Store and the Shell's form anew, and the click handlers keep copies of the ids and values they
 * were drawn with. Chips, switches and tiles send their change at once, while the text inputs wait
 * for `save`, which sends them together. The form's `editor_flag` holds the two-step delete,
 * `saved_flash_at` times the saved mark, and the Store's pending upload blocks both upload
 * buttons. Publishing, linking and deleting are drawn for the owner only.
 */
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "zuna-app/src/projetos/common.hpp"
#include "zuna-app/src/projetos/cover.hpp"
#include "zuna-app/src/projetos/forms.hpp"
#include "zuna-app/src/projetos/upload.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::projetos {

namespace {

using Cx = gui::Context<Shell>;

// Shared by `show_saved` and the timer in `save`, which must fire after this span to find the mark
// gone.
constexpr auto kSavedFor = std::chrono::milliseconds(1600);

// The patch holds just the keys to change. There is no connection check here, unlike in `save` and
// `confirm_delete`. The callback may take its arguments by reference because `with_store` runs it
// before returning.
void send_patch(Shell& s, Cx& cx, const std::string& id, boost::json::object patch) {
  with_store(s, cx.app(), [&](Store& st) { st.update_project(id, patch); });
}

gui::Div section(std::string label) { return ui::section_label(std::move(label)).mt(gui::px(22)).mb(gui::px(10)); }

gui::Div text_box(const Input& in) {
  return gui::div().w_full().py(gui::px(10)).px(gui::px(14)).rounded(12).bg(panel_fill()).border_1()
      .border_color(gui::white().alpha(0.10f)).text_size(14).child(gui::view(in));
}

// Wraps a handler that needs no window. The Shell is notified after `f` has run, so handlers such
// as `ask_delete` can set a field and leave the repaint to this.
template <class F>
gui::ClickHandler act(Cx& cx, F f) {
  return on_shell(cx.weak_entity(), [f = std::move(f)](Shell& s, gui::Window&, Cx& c) mutable { f(s, c); });
}

// The upload button of `slot`, which `start` uploads: dimmed and inert while any upload of this
// project runs.
gui::Div upload_button(std::string id, std::string label, std::string_view icon, bool en,
                       const std::optional<store::ProjectUpload>& up, const store::Project& p, std::string_view slot,
                       void (*start)(Shell&, Cx&, const std::string&), Cx& cx) {
  // While a gallery image of this project uploads, both its buttons are dimmed, but only the
  // gallery one reads "Uploading". An upload of another project leaves both usable.
  const bool here = up && up->project == p.id;
  const bool mine = here && up->kind == slot;
  auto b = ui::button(std::move(id), ui::ButtonKind::Outline, mine ? pick(en, "Enviando", "Uploading") : std::move(label))
               .child(ui::icon(icon, grey(), 13));
  // Returning before `on_click` is what makes the button inert; the opacity only shows it.
  if (here) return std::move(b).opacity(0.6f);
  b.on_click(act(cx, [pid = p.id, start](Shell& s, Cx& c) { start(s, c, pid); }));
  return b;
}

// The owner's part of the editor: visibility, search page, community, voice room and deletion.
// Later sections depend on earlier choices, so the order of the blocks follows that.
gui::AnyElement publishing(Shell& shell, const store::Project& p, const Store& st, Cx& cx) {
  const bool en = st.english;
  const std::string id = p.id;
  auto col = gui::div().id("pj-publish").flex_col().w_full();
  // `wanted` counts only while `publicOk` holds. Without it, a project that wants "public" is
  // drawn as private, with "private" as its single chip, and the hint and the Google switch below
  // follow the same value.
  const std::string current = p.publicOk ? p.wanted : std::string("private");
  std::vector<std::pair<std::string, std::string>> options{{"private", pick(en, "Privado", "Private")}};
  if (p.publicOk) {
    options.push_back({"unlisted", pick(en, "Só com o link", "Link only")});
    options.push_back({"public", pick(en, "Público", "Public")});
  }
  col.child(section(pick(en, "Quem vê", "Who can see")));
  auto chips = gui::div().flex_row().gap(gui::px(6));
  for (const auto& [value, label] : options) {
    auto chip = gui::div().id("pj-vis-" + value).flex_row().items_center().h(gui::px(32)).px(gui::px(14)).rounded(9)
                    .text_size(14).font_weight(500).cursor_pointer().child(label);
    if (value == current) chip.bg(light_fill()).text_color(dark_text());
    else chip.text_color(grey());
    // `value` refers into the local `options`, so the handler has to copy it.
    chip.on_click(act(cx, [id, value](Shell& s, Cx& c) { ProjectEditor::pick_visibility(s, c, id, value); }));
    chips.child(std::move(chip));
  }
  col.child(std::move(chips));
  const std::string hint = current == "unlisted" ? pick(en, "Abre para quem receber o link. Não aparece em listas.",
                                                        "Opens for anyone with the link. Not shown in lists.")
                           : current == "public" ? pick(en, "Aparece no seu perfil e na comunidade ligada.",
                                                        "Shows on your profile and in the linked community.")
                                                 : pick(en, "Só os membros sabem que ele existe.", "Only members know it exists.");
  col.child(ui::hint_text(hint).mt(gui::px(8)));
  if (!p.publicOk)
    col.child(gui::div().id("pj-lock-row").flex_row().items_center().gap(gui::px(6)).mt(gui::px(8))
                  .child(ui::icon("lock", grey(), 12))
                  .child(ui::hint_text(pick(en, "Por enquanto, seus projetos ficam privados.", "For now, your projects stay private."))));
  // Independent of the lock row above: a project that is hidden and not `publicOk` shows both.
  if (p.hidden)
    col.child(gui::div().id("pj-hidden-row").flex_row().items_center().gap(gui::px(6)).mt(gui::px(8))
                  .child(ui::icon("eye-off", grey(), 12))
                  .child(ui::hint_text(pick(en,
                                            "A equipe tirou este projeto das listas e das páginas públicas. Ele fica privado até a revisão.",
                                            "The team took this project off lists and public pages. It stays private until the review."))));
  if (current == "public") {
    // The handler keeps the state that was drawn and sends its opposite, as the community switch
    // below does too.
    const bool google = p.google;
    col.child(ui::setting_row(pick(en, "Mostrar no Google", "Show on Google"),
                              pick(en, "Cria uma página do projeto no site público da Tavro Fanu com a apresentação; o espaço e os membros ficam de fora. Desligar tira a página do ar em poucos minutos.",
                                   "Creates a page for the project on the public Tavro Fanu site with its overview; the workspace and the members stay out. Turning it off takes the page down within a few minutes."),
                              ui::toggle_switch("pj-google", google)
                                  .on_click(act(cx, [id, google](Shell& s, Cx& c) { ProjectEditor::toggle_google(s, c, id, google); })))
                  .mt(gui::px(12)));
  }

  const auto rooms = community_room_options(st);
  // Empty means no link, which selects "None". Comparing the optional with a room's community id
  // is false while it is empty, so one test serves both cases.
  const std::optional<std::string> linked = p.community ? std::optional(p.community->id) : std::nullopt;
  col.child(section(pick(en, "Comunidade ligada", "Linked community")));
  auto coms = gui::div().flex_row().flex_wrap().gap(gui::px(6));
  coms.child(option_chip("pj-com-none", pick(en, "Nenhuma", "None"), !linked)
                 .on_click(act(cx, [id](Shell& s, Cx& c) { ProjectEditor::unlink_community(s, c, id); })));
  for (const auto& c : rooms) {
    const std::string cid = c.id;
    coms.child(option_chip("pj-com-" + c.id, c.name, linked == c.id)
                   .on_click(act(cx, [id, cid](Shell& s, Cx& x) { ProjectEditor::link_community(s, x, id, cid); })));
  }
  col.child(std::move(coms));
  // The join button and the voice room need a community, so both are left out until one is linked.
  if (linked) {
    const bool cta = p.cta;
    col.child(ui::setting_row(pick(en, "Botão para entrar na comunidade", "Button to join the community"),
                              pick(en, "Quem abrir a apresentação pode entrar com um clique.",
                                   "Anyone opening the overview can join in one click."),
                              ui::toggle_switch("pj-cta", cta)
                                  .on_click(act(cx, [id, cta](Shell& s, Cx& c) { ProjectEditor::toggle_cta(s, c, id, cta); })))
                  .mt(gui::px(12)));
    col.child(section(pick(en, "Sala de voz do projeto", "Project voice room")));
    // Both the space and its call may be absent; either way no channel is set and "None" is
    // selected.
    const std::optional<std::string> call =
        p.space && p.space->call ? std::optional(p.space->call->channel) : std::nullopt;
    auto row = gui::div().flex_row().flex_wrap().gap(gui::px(6));
    row.child(option_chip("pj-call-none", pick(en, "Nenhuma", "None"), !call)
                  .on_click(act(cx, [id](Shell& s, Cx& c) { ProjectEditor::clear_call(s, c, id); })));
    for (const auto& c : rooms) {
      // Offers rooms of the linked community alone. If that community is not in `rooms`, "None" is
      // the single chip.
      if (c.id != *linked) continue;
      for (const auto& [room, label] : c.rooms)
        row.child(option_chip("pj-call-" + room, label, call == room)
                      .on_click(act(cx, [id, room](Shell& s, Cx& x) { ProjectEditor::pick_call(s, x, id, room); })));
    }
    col.child(std::move(row));
  }

  auto del = gui::div().id("pj-del-box").flex_col().w_full().gap(gui::px(10)).mt(gui::px(26)).p(gui::px(14)).rounded(14)
                 .border_1().border_color(gui::white().alpha(0.06f));
  // 0 shows the delete button, and another value shows the question with its yes and no. The flag
  // lives in the Shell's form, so the question stays up across renders.
  if (!shell.project_form.editor_flag) {
    del.child(gui::div().flex_row().child(ui::button("pj-del", ui::ButtonKind::Danger, pick(en, "Apagar projeto", "Delete project"))
                                              .child(ui::icon("trash-2", gui::hsla(2.f / 360.f, 0.97f, 0.64f), 13))
                                              .on_click(act(cx, [](Shell& s, Cx& c) { ProjectEditor::ask_delete(s, c); }))));
  } else {
    del.child(gui::div().text_size(13.5f).text_color(text_color())
                  .child(pick(en, "Apagar de vez? Os arquivos e as notas saem junto.", "Delete for good? Files and notes go with it.")));
    del.child(gui::div().flex_row().gap(gui::px(8))
                  .child(ui::button("pj-del-yes", ui::ButtonKind::Danger, pick(en, "Apagar", "Delete"))
                             .on_click(act(cx, [id](Shell& s, Cx& c) { ProjectEditor::confirm_delete(s, c, id); })))
                  .child(ui::button("pj-del-no", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                             .on_click(act(cx, [](Shell& s, Cx& c) { ProjectEditor::cancel_delete(s, c); }))));
  }
  col.child(std::move(del));
  return col;
}

}  // namespace

bool show_saved(const std::optional<Instant>& saved_at, Instant now) {
  if (!saved_at) return false;
  // A `now` earlier than the save counts as zero elapsed, so the mark shows instead of working
  // with a negative span. 1599 ms after the save it still shows, at 1600 ms it is gone.
  const auto gone = now < *saved_at ? Instant::duration::zero() : now - *saved_at;
  return gone < kSavedFor;
}

// Comes without a click handler, which the caller adds. Only an unselected chip reacts to hover,
// since the selected one already has its strong colours.
gui::Div option_chip(std::string id, std::string label, bool selected) {
  auto d = gui::div().id(std::move(id)).flex_row().items_center().h(gui::px(30)).px(gui::px(12)).rounded_full()
               .text_size(13).cursor_pointer().child(std::move(label));
  if (selected) {
    d.bg(light_fill()).text_color(dark_text()).font_weight(600);
  } else {
    d.bg(chip_fill()).text_color(grey()).hover([](gui::StyleEdit& e) { e.text_color(text_color()); });
  }
  return d;
}

// The text fields are drawn from the form's inputs, not from `p`, so unsaved typing survives a
// render. Tiles, chips and gallery follow `p` and move once the Store holds the change.
gui::AnyElement ProjectEditor::render(Shell& shell, const store::Project& p, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const ProjectForm& f = shell.project_form;
  const std::string id = p.id;
  const auto& up = st.uploads.pending_project_upload;
  const std::optional<uint64_t> focused = w.focused_id();
  auto col = gui::div().id("pj-editor").flex_col().w_full();

  col.child(section(std::string(texts::MainTexts::for_language(en).cover)));
  auto tiles = gui::div().flex_row().gap(gui::px(6));
  for (std::string_view name : store::highlight_covers()) {
    // `name` is a view, so the handler and the element id work from an owned copy.
    const std::string n(name);
    auto tile = gui::div().id("pj-cv-" + n).flex_1().h(gui::px(46)).rounded(10).cursor_pointer()
                    .hover([](gui::StyleEdit& e) { e.opacity(0.85f); })
                    .child(ui::cover_image(ui::art_thumb_path(n), gui::Corners::all(10)))
                    .on_click(act(cx, [id, n](Shell& s, Cx& c) { ProjectEditor::pick_cover(s, c, id, n); }));
    // An uploaded cover has a "file:" key, which matches no built-in name, and then no tile gets
    // the ring.
    if (p.cover.key == n)
      tile.shadows({gui::BoxShadow{lime(), {0, 0}, 0, 4}, gui::BoxShadow{gui::hsla(60.f / 360.f, 0.024f, 0.08f), {0, 0}, 0, 2}});
    tiles.child(std::move(tile));
  }
  col.child(std::move(tiles));
  col.child(gui::div().flex_row().mt(gui::px(10))
                .child(upload_button("pj-cv-up", pick(en, "Enviar foto", "Upload photo"), "image", en, up, p, "cover",
                                      ProjectEditor::upload_cover, cx)));

  col.child(gui::div().w_full().mt(gui::px(18)).child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).name_2), f.name_input, focused, app).w_full()));
  col.child(ui::field_label(std::string(texts::MainTexts::for_language(en).description)));
  col.child(text_box(f.sentence_input).mb(gui::px(18)));
  col.child(ui::field_label(pick(en, "Como funciona", "How it works")));
  col.child(text_box(f.description_input).mb(gui::px(18)));
  col.child(ui::labeled_input(pick(en, "Ferramentas usadas", "Tools used"), f.tools_input, focused, app));
  col.child(ui::field_label("Links"));
  col.child(text_box(f.links_input).mb(gui::px(18)));
  col.child(ui::labeled_input(pick(en, "Vídeo", "Video"), f.video_input, focused, app));

  auto save_row = gui::div().flex_row().items_center().gap(gui::px(12))
                      .child(ui::button("pj-save", ui::ButtonKind::Primary, std::string(texts::MainTexts::for_language(en).save))
                                 .on_click(act(cx, [id](Shell& s, Cx& c) { ProjectEditor::save(s, c, id); })));
  // Uses the same test as the modal's digest, so the kept frame is dropped when this row has to
  // appear or go.
  if (show_saved(shell.saved_flash_at, app.now()))
    save_row.child(gui::div().id("pj-saved").flex_row().items_center().gap(gui::px(6))
                       .child(ui::icon("check", lime(), 13))
                       .child(gui::div().text_size(13).text_color(grey()).child(std::string(texts::MainTexts::for_language(en).saved))));
  col.child(std::move(save_row));

  col.child(section(pick(en, "Imagens", "Images")));
  auto gallery = gui::div().flex_row().flex_wrap().gap(gui::px(10));
  // A patch replaces the complete image list, so each remove button carries the keys as drawn, and
  // its index counts in that same list.
  std::vector<std::string> keys;
  for (const auto& img : p.images) keys.push_back(img.key);
  for (size_t i = 0; i < p.images.size(); ++i) {
    gallery.child(gui::div().id("pj-img-" + std::to_string(i)).relative().w(gui::px(120)).h(gui::px(76)).rounded(10)
                      .overflow_hidden()
                      .child(project_image(shell, p.images[i], p.id + "-" + std::to_string(i), 10, cx))
                      .child(ui::icon_button("pj-img-rm-" + std::to_string(i), "x", text_color(), 18)
                                 .absolute().top(gui::px(4)).right(gui::px(4)).bg(gui::black().alpha(0.55f)).rounded_full()
                                 .on_click(act(cx, [id, keys, i](Shell& s, Cx& c) { ProjectEditor::remove_image(s, c, id, keys, i); }))));
  }
  col.child(std::move(gallery));
  // The add button is gone once there are 8 images and returns when one is removed.
  if (p.images.size() < 8)
    col.child(gui::div().flex_row().mt(gui::px(10))
                  .child(upload_button("pj-img-up", pick(en, "Adicionar imagem", "Add image"), "plus", en, up, p, "image",
                                        ProjectEditor::add_image, cx)));

  col.child(section(pick(en, "Feito com a Tavro", "Made with Tavro")));
  // Keeps the published sites with an https address. The list of sites may be absent, which gives
  // the same hint as an empty one.
  std::vector<std::pair<std::string, std::string>> made;  // (title, url)
  if (st.apps.sites)
    for (const auto& site : *st.apps.sites)
      if (site.url.starts_with("https://")) made.emplace_back(site.titulo, site.url);
  col.child(ui::hint_text(made.empty() ? pick(en, "Suas criações publicadas na Tavro aparecem aqui.",
                                              "Your published Tavro creations show up here.")
                                       : pick(en, "Escolha uma criação que você publicou na Tavro.",
                                              "Pick a creation you published on Tavro."))
                .mb(gui::px(8)));
  auto mw = gui::div().flex_row().flex_wrap().gap(gui::px(6));
  // Selected only when the project names no creation at all. If it names one that is not in
  // `made`, no chip is selected.
  mw.child(option_chip("pj-mw-none", pick(en, "Nenhuma", "None"), !p.tavro)
               .on_click(act(cx, [id](Shell& s, Cx& c) { ProjectEditor::clear_made_with(s, c, id); })));
  for (size_t i = 0; i < made.size(); ++i) {
    // Copies the pair, because the click handler keeps both strings after `made` is gone.
    const auto [title, url] = made[i];
    // The match is by url, so a creation whose title changed still shows as picked. An empty title
    // is replaced by the host of its address.
    mw.child(option_chip("pj-mw-" + std::to_string(i), title.empty() ? link_host(url) : title, p.tavro && p.tavro->url == url)
                 .on_click(act(cx, [id, title, url](Shell& s, Cx& c) { ProjectEditor::pick_made_with(s, c, id, title, url); })));
  }
  col.child(std::move(mw));

  // The other roles get the editor without the publishing and delete controls.
  if (p.role == "owner") col.child(publishing(shell, p, st, cx));
  return col;
}

// Builds the patch inside the callback so that the change and its sound share one visit to the
// Store.
void ProjectEditor::pick_cover(Shell& s, Cx& cx, const std::string& id, const std::string& name) {
  with_store(s, cx.app(), [&](Store& st) {
    boost::json::object patch;
    patch["cover"] = name;
    st.update_project(id, patch);
    st.play_sfx(3);
  });
}

// The slot strings here and in `add_image` are the ones `render` hands to `upload_button`, which
// compares them with the pending upload's kind. The upload gets a weak Shell since it goes on
// after the click.
void ProjectEditor::upload_cover(Shell&, Cx& cx, const std::string& id) { start_image_upload(cx.weak_entity(), id, "cover", cx.app()); }
void ProjectEditor::add_image(Shell&, Cx& cx, const std::string& id) { start_image_upload(cx.weak_entity(), id, "image", cx.app()); }

void ProjectEditor::remove_image(Shell& s, Cx& cx, const std::string& id, std::vector<std::string> keys, size_t index) {
  // `keys` is this call's own copy. With keys a, b, c and index 1 the patch carries a, c. An index
  // past the end erases nothing and sends the list as it was.
  if (index < keys.size()) keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
  boost::json::array images;
  for (auto& k : keys) images.emplace_back(k);
  boost::json::object patch;
  patch["images"] = std::move(images);
  send_patch(s, cx, id, std::move(patch));
}

void ProjectEditor::save(Shell& s, Cx& cx, const std::string& id) {
  gui::App& app = cx.app();
  // Has to come before the saved mark is set: offline, the notice goes up, no mark shows, and the
  // typed text stays in the inputs.
  if (!online_or_notice(s, app)) return;
  const ProjectForm& f = s.project_form;
  // An input that was not created yet reads as empty text.
  auto read = [&](const Input& in) { return in ? in.read(app).text() : std::string(); };
  // Filled by position: video comes before tools and links, which is not their order on screen.
  // All six have the same type, so a swap would compile and save texts under the wrong fields.
  const EditorTexts t{read(f.name_input), read(f.sentence_input), read(f.description_input),
                      read(f.video_input), read(f.tools_input),   read(f.links_input)};
  s.saved_flash_at = app.now();
  with_store(s, app, [&](Store& st) {
    st.update_project(id, save_patch(t));
    st.play_sfx(18);
  });
  // Nothing else need repaint the Shell when the mark ends, so this wakes it at 1650 ms, 50 ms
  // past the limit. After a second save at 1000 ms, the first wake finds a mark 650 ms old and
  // leaves it; the second wake removes it. Detached because no one keeps the task.
  cx.after(kSavedFor + std::chrono::milliseconds(50), [](Shell&, Cx& later) { later.notify(); }).detach();
}

// Clears with null, where the community and the call are cleared with an empty string.
void ProjectEditor::clear_made_with(Shell& s, Cx& cx, const std::string& id) {
  boost::json::object patch;
  patch["tavro"] = nullptr;
  send_patch(s, cx, id, std::move(patch));
}

// Title and url travel as one nested object, so they change together.
void ProjectEditor::pick_made_with(Shell& s, Cx& cx, const std::string& id, const std::string& title, const std::string& url) {
  boost::json::object tavro;
  tavro["title"] = title;
  tavro["url"] = url;
  boost::json::object patch;
  patch["tavro"] = std::move(tavro);
  send_patch(s, cx, id, std::move(patch));
}

void ProjectEditor::pick_visibility(Shell& s, Cx& cx, const std::string& id, const std::string& option) {
  boost::json::object patch;
  patch["visibility"] = option;
  send_patch(s, cx, id, std::move(patch));
}

// `current` is the value on screen when the switch was drawn. Two clicks before a redraw send the
// same value twice and do not flip it back.
void ProjectEditor::toggle_google(Shell& s, Cx& cx, const std::string& id, bool current) {
  boost::json::object patch;
  patch["google"] = !current;
  send_patch(s, cx, id, std::move(patch));
}

// Linking also turns the join button on in the same patch, and so does picking the already linked
// community again.
void ProjectEditor::link_community(Shell& s, Cx& cx, const std::string& id, const std::string& community) {
  boost::json::object patch;
  patch["community"] = community;
  patch["cta"] = true;
  send_patch(s, cx, id, std::move(patch));
}

// An empty id means no community. The patch leaves the join button and the voice room unmentioned.
void ProjectEditor::unlink_community(Shell& s, Cx& cx, const std::string& id) {
  boost::json::object patch;
  patch["community"] = "";
  send_patch(s, cx, id, std::move(patch));
}

void ProjectEditor::toggle_cta(Shell& s, Cx& cx, const std::string& id, bool current) {
  boost::json::object patch;
  patch["cta"] = !current;
  send_patch(s, cx, id, std::move(patch));
}

// `room` is the room's id from the option list, not its label.
void ProjectEditor::pick_call(Shell& s, Cx& cx, const std::string& id, const std::string& room) {
  boost::json::object patch;
  patch["call"] = room;
  send_patch(s, cx, id, std::move(patch));
}

void ProjectEditor::clear_call(Shell& s, Cx& cx, const std::string& id) {
  boost::json::object patch;
  patch["call"] = "";
  send_patch(s, cx, id, std::move(patch));
}

// Changes nothing in the Store: it only swaps the delete button for the question, and
// `cancel_delete` swaps it back.
void ProjectEditor::ask_delete(Shell& s, Cx&) { s.project_form.editor_flag = 1; }
void ProjectEditor::cancel_delete(Shell& s, Cx&) { s.project_form.editor_flag = 0; }

void ProjectEditor::confirm_delete(Shell& s, Cx& cx, const std::string& id) {
  // Checked before the modal closes, so an offline click leaves the page and its question open.
  // Once online, the modal is closed first and the project deleted after, so that no page stays
  // open on a project that is gone.
  if (!online_or_notice(s, cx.app())) return;
  s.modal.reset();
  with_store(s, cx.app(), [&](Store& st) { st.delete_project(id); });
}

}  // namespace zuna::projetos
