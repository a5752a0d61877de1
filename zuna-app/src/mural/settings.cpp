// The Feed tab of the community settings and the highlight banner editor.
#include <algorithm>

#include <boost/json.hpp>

#include "gui/src/window.hpp"
#include "zuna-app/src/images/pick.hpp"
#include "zuna-app/src/mural/detail.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/ui/art_paths.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/once.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/texts/feed.hpp"
#include "zuna-core/src/texts/lang.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::mural {

namespace json = boost::json;

namespace {

// Draws the Feed tab of a community's settings, where a change is saved as it is made, with no
// separate save button. Chips, tiles and the toggle carry a small JSON patch built at render time,
// while text fields build theirs on enter or blur; these go through save_wall_settings, which
// stops when offline and otherwise updates the store and starts the saved mark. The text inputs
// live in the Shell's wall_forms: highlight_editor fills them, on_highlight_input_event reads them
// back, and mural_edited_keys records which were touched since the last fill.
constexpr std::chrono::milliseconds kSavedMarkRefresh{1700};

// Stored as the highlight's kind and drawn in this order. highlight_editor has a target section
// for each of the last four; "community" falls to its final else.
constexpr std::array<std::string_view, 5> kKinds{"community", "project", "event", "live", "offer"};
constexpr std::array<std::string_view, 7> kCtas{"open", "join", "watch", "learn", "signup", "visit", "read"};
// Stored as the highlight's cover and also used to find the thumbnail. A stored cover outside this
// list leaves no tile marked.
constexpr std::array<std::string_view, 12> kCovers{"cover-01", "cover-02", "cover-04", "cover-05",
                                                   "cover-06", "cover-08", "cover-09", "cover-12",
                                                   "earth-sp-night", "room-milkyway", "orbit", "lencois"};

// Wraps one changed field: key "cta" with "join" gives {"highlight":{"cta":"join"}}. Removing the
// whole highlight is a different patch, {"highlight":null}, built in MuralSettings.
json::object highlight_patch(std::string_view key, json::value value) {
  json::object inner;
  inner[key] = std::move(value);
  json::object patch;
  patch["highlight"] = std::move(inner);
  return patch;
}

// The pointer aims into h and lasts only as long as it does. An unknown key gives null, which
// makes the caller save nothing.
const std::string* stored_field(const store::FeedHighlight& h, std::string_view key) {
  if (key == "title") return &h.title;
  if (key == "text") return &h.text;
  if (key == "target") return &h.target;
  return nullptr;
}

gui::Div chip_row() { return gui::div().flex_row().flex_wrap().gap(gui::px(6)).w_full(); }

}  // namespace

// Asks for one more render 1700 ms after a save, so that a mark based on saved_flash_at can go
// away even if nothing else changes. Each save starts its own timer: saves at 0 and 1000 ms give
// renders at 1700 and 2700 ms. The weak handle keeps a waiting timer from holding the Shell alive.
void refresh_saved_mark(gui::WeakEntity<Shell> shell, gui::App& app) {
  app.after(kSavedMarkRefresh, [shell](gui::App& a) {
    shell.update(a, [](Shell&, Cx& cx) { cx.notify(); });
  }).detach();
}

// Common exit for every control in this tab. The store callback cannot return early for the whole
// function, so sent carries its outcome out: offline, the user gets the connection notice and
// neither the flash time nor the timer is touched.
void save_wall_settings(Shell& shell, const std::string& community, json::object patch, Cx& cx) {
  bool sent = false;
  shell::with_store(shell, cx.app(), [&](Store& s) {
    if (!detail::online(s)) {
      store::with_account(s, [](auto&, auto& h) { account::needs_connection(h); });
      return;
    }
    s.update_feed_settings(community, patch);
    s.play_sfx(18);
    sent = true;
  });
  if (!sent) return;
  // Set before notify, so the render that follows already sees the new time; the timer then takes
  // care of the later one.
  shell.saved_flash_at = cx.app().now();
  cx.notify();
  refresh_saved_mark(cx.weak_entity(), cx.app());
}

// Typing only marks the field as edited; enter or blur compares the text with the stored value and
// saves a difference. The community comes from the open settings modal, so an event that arrives
// after it closed is dropped.
void on_highlight_input_event(Shell& shell, std::string_view key, InputEvent ev, Cx& cx) {
  if (ev == InputEvent::change) {
    shell.wall_forms.mural_edited_keys.insert(std::string(key));
    return;
  }
  if (ev != InputEvent::enter && ev != InputEvent::blur) return;
  const auto* m = shell.modal ? shell.modal->as<Modal::ManageCommunity>() : nullptr;
  if (!m) return;
  const std::string community = m->community;
  // Kept as a local value because stored points into its highlight until the comparison below.
  const auto settings = shell.core().read(cx.app()).store->feed_settings_of(community);
  // The highlight may have been switched off while a field still had focus; the late blur must not
  // write a field of it.
  if (!settings.highlight) return;
  WallForms& f = shell.wall_forms;
  // An untouched link field never replaces a chosen project's target.
  if (key == "target" && !f.mural_edited_keys.contains("target")) return;
  const Input& in = key == "title" ? f.banner_title_input : key == "text" ? f.banner_text_input : f.banner_target_input;
  // The comparison uses trimmed text, so "  Hi " against a stored "Hi" sends nothing.
  const std::string value(texts::trim_white_space(in.read(cx.app()).text()));
  const std::string* stored = stored_field(*settings.highlight, key);
  if (!stored || *stored == value) return;
  save_wall_settings(shell, community, highlight_patch(key, json::value(value)), cx);
}

namespace {

// Needs an existing highlight, which MuralSettings checks first. The click handlers run after this
// render, when c and h may be gone, so they capture copies of the id and values rather than
// references.
gui::AnyElement highlight_editor(Shell& shell, const store::Community& c, const store::FeedHighlight& h,
                                 gui::Window& w, Cx& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const auto weak = cx.weak_entity();
  WallForms& f = shell.wall_forms;
  const std::string id = c.id;
  auto save = [weak, id](json::object patch) {
    return detail::on_shell(weak, [id, patch](Shell& sh, gui::Window&, Cx& c2) { save_wall_settings(sh, id, patch, c2); });
  };
  auto col = gui::div().id("mu-hl-editor").flex_col().gap(gui::px(14)).w_full();

  // The text fields load once per kind, so typing is kept while the section stays drawn.
  std::string link = (h.kind == "offer" || h.kind == "project") && h.target.starts_with("https://") ? h.target : "";
  col.child(ui::once_per_key("mu-hl-" + id + "-" + h.kind,
                             [weak, title = h.title, text = h.text, link](gui::Window&, gui::App& app) {
                               weak.update(app, [&](Shell& sh, Cx&) {
                                 auto& wf = sh.wall_forms;
                                 detail::set_input_text(wf.banner_title_input, title, app);
                                 detail::set_input_text(wf.banner_text_input, text, app);
                                 detail::set_input_text(wf.banner_target_input, link, app);
                                 // Cleared last, so freshly filled fields count as untouched. With
                                 // project "p7" chosen the link field is empty, and a leftover
                                 // mark would let a mere blur save that empty text over "p7".
                                 wf.mural_edited_keys.clear();
                               });
                             }));
  col.child(MuralHighlightBanner(shell, c, h, false, true, cx));

  auto kinds = chip_row().id("mu-kinds");
  for (auto k : kKinds) {
    auto chip = MuralChip("mu-k-" + std::string(k), std::string(ui::feed_kind_label(en, k)), h.kind == k);
    // The current kind gets no click handler, so clicking it again sends no patch. The same holds
    // for the target and button chips below.
    if (h.kind != k) {
      chip.on_click(detail::on_shell(weak, [id, k = std::string(k)](Shell& sh, gui::Window&, Cx& c2) {
        // The project section reads its chips from project_lists, so the list is requested as the
        // kind is picked.
        if (k == "project") shell::with_store(sh, c2.app(), [&](Store& st) { st.list_community_projects(id); });
        save_wall_settings(sh, id, highlight_patch("kind", json::value(k)), c2);
      }));
    }
    kinds.child(std::move(chip));
  }
  col.child(gui::div().flex_col().child(ui::field_label(en ? "Type" : "Tipo")).child(std::move(kinds)));

  auto cover_head = gui::div().flex_row().items_center().justify_between().w_full()
                        .child(ui::field_label(std::string(texts::MainTexts::for_language(en).cover)))
                        .child(ui::button("mu-cv-tg", ui::ButtonKind::Outline, en ? "Change cover" : "Trocar capa")
                                   .on_click(detail::on_shell(weak, [open = f.mural_cover_picker_open](
                                                                        Shell& sh, gui::Window&, Cx& c2) {
                                     // Sets the opposite of what was drawn, not of the current
                                     // value, so two clicks before a redraw do not cancel out.
                                     sh.wall_forms.mural_cover_picker_open = !open;
                                     c2.notify();
                                   })));
  auto cover = gui::div().flex_col().gap(gui::px(8)).w_full().child(std::move(cover_head));
  if (f.mural_cover_picker_open) {
    auto grid = gui::div().id("mu-cv-grid").grid().grid_cols(4).gap(gui::px(8)).w_full();
    for (auto name : kCovers) {
      const bool selected = h.cover == name;
      // Every tile has the 2 px border, transparent when not selected, so selecting one does not
      // shift the grid. The picture's corner radius of 8 is the tile's 10 less that border.
      auto tile = gui::div().id("mu-cv-" + std::string(name)).aspect_ratio(1.6f).rounded(10).overflow_hidden()
                      .cursor_pointer().border(2).border_color(selected ? ui::lime : ui::white_a(0))
                      .child(ui::cover_image(ui::art_thumb_path(name), gui::Corners::all(8)))
                      .on_click(save(highlight_patch("cover", json::value(name))));
      grid.child(std::move(tile));
    }
    cover.child(std::move(grid));
    // Both tests matter: an upload for another community, or for another picture of this one, must
    // not grey out this button.
    const bool uploading = s.uploads.community_upload && s.uploads.community_upload->community == id &&
                           s.uploads.community_upload->field == "highlight";
    auto up = ui::button("mu-cv-up", ui::ButtonKind::Outline,
                         uploading ? (en ? "Uploading…" : "Enviando…") : (en ? "Upload photo" : "Enviar foto"))
                  .gap(gui::px(6));
    up.child(ui::icon("image", ui::text_primary, 14));
    if (uploading) {
      up.opacity(0.6f);
    } else {
      // Attached only when no highlight upload is running, so this button cannot start a second
      // one. The store gets the path only once the picked image has been prepared, which is why
      // the callback goes back through the Shell.
      up.on_click([weak, id, data_dir = s.data_dir](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        const images::PickKind pick{images::UploadUse::CommunityImage, "highlight"};
        images::pick_and_prepare<Shell>(app, weak, pick, images::prepared_path(data_dir, pick),
                                        [id](Shell& sh, Cx& c2, const std::filesystem::path& path) {
                                          shell::with_store(sh, c2.app(), [&](Store& st) {
                                            st.upload_community_image(id, "highlight", path.string());
                                          });
                                        });
      });
    }
    cover.child(gui::div().flex_row().child(std::move(up)));
  }
  col.child(std::move(cover));

  // A focused id of 0 means no focus and becomes nullopt, so no input is compared with a zero id.
  const auto focused = w.focused_id() ? std::optional<uint64_t>(w.focused_id()) : std::nullopt;
  col.child(ui::labeled_input(en ? "Highlight title" : "Título do destaque", f.banner_title_input, focused, cx.app())
                .id("mu-hl-title-in"));
  col.child(ui::labeled_input(en ? "One line about it" : "Uma frase sobre o destaque", f.banner_text_input, focused,
                              cx.app())
                .id("mu-hl-text-in"));

  auto target = gui::div().id("mu-hl-target").flex_col().gap(gui::px(8)).w_full();
  // Makes a chip that writes value as the target. An empty value is allowed and is what the "next
  // one" event chip sends.
  auto target_chip = [&](std::string chip_id, std::string label, const std::string& value, bool selected) {
    auto chip = MuralChip(std::move(chip_id), std::move(label), selected);
    if (!selected) chip.on_click(save(highlight_patch("target", json::value(value))));
    return chip;
  };
  if (h.kind == "project") {
    target.child(ui::field_label(en ? "Community project" : "Projeto da comunidade"));
    std::vector<store::ProjectSummary> projects;
    // A list not fetched yet and one with no projects both lead to the hint. The link field below
    // is offered either way and writes the same target as the chips, so the last one saved wins.
    if (auto it = s.project_lists.find("community:" + id); it != s.project_lists.end()) projects = it->second;
    if (projects.empty()) {
      target.child(ui::hint_text(en ? "No projects linked to this community yet."
                                    : "Nenhum projeto ligado a esta comunidade ainda."));
    } else {
      auto row = chip_row();
      for (const auto& p : projects) row.child(target_chip("mu-pj-" + p.id, p.name, p.id, p.id == h.target));
      target.child(std::move(row));
    }
    target.child(ui::labeled_input(en ? "Or an outside link" : "Ou um link de fora", f.banner_target_input, focused,
                                   cx.app())
                     .id("mu-hl-link-in"));
  } else if (h.kind == "event") {
    target.child(ui::field_label(en ? "Event" : "Evento"));
    target.child(ui::hint_text(en ? "If you don't pick one, the banner shows the community's next event."
                                  : "Sem escolher, o banner mostra o próximo evento da comunidade."));
    // Uses server time, so a wrong local clock does not hide events. A negative value becomes 0,
    // and then every event with a positive end time is listed.
    const int64_t now = std::max<int64_t>(s.server_now_ms(), 0);
    std::vector<store::EventInfo> upcoming;
    for (const auto& [eid, e] : s.known_events)
      if (e.community == id && e.ends_at > now) upcoming.push_back(e);
    // The filter above goes by end time, so an event under way stays: at now 1000, one running
    // from 900 to 1100 is kept and one ending at 1000 is not. Sorting puts the soonest start
    // first, whatever order known_events has.
    std::sort(upcoming.begin(), upcoming.end(), [](const auto& a, const auto& b) { return a.start_at < b.start_at; });
    bool named = false;
    for (const auto& e : upcoming) named = named || e.id == h.target;
    // A target that names no upcoming event, such as one that has ended, counts as "the next one".
    // The !next test below then keeps a second chip from being marked beside it.
    const bool next = h.auto_ || !named;
    auto row = chip_row();
    row.child(target_chip("mu-ev-", en ? "The next one" : "O próximo", "", next));
    for (const auto& e : upcoming) row.child(target_chip("mu-ev-" + e.id, e.title, e.id, !next && e.id == h.target));
    target.child(std::move(row));
  } else if (h.kind == "live") {
    target.child(ui::field_label(en ? "Room" : "Sala"));
    auto row = chip_row();
    for (const auto& [room, label] : ui::room_options(en, c)) row.child(target_chip("mu-lv-" + room, label, room, room == h.target));
    target.child(std::move(row));
  } else if (h.kind == "offer") {
    // No chips here: the target changes only through this field, and on_highlight_input_event
    // saves it on enter or blur.
    target.child(ui::labeled_input("Link", f.banner_target_input, focused, cx.app()).id("mu-hl-link-in"));
  } else {
    target.child(ui::hint_text(en ? "Takes people to this community's Explore page."
                                  : "Leva para o Explorar desta comunidade."));
  }
  col.child(std::move(target));

  auto ctas = chip_row().id("mu-ctas");
  for (auto k : kCtas) {
    auto chip = MuralChip("mu-cta-" + std::string(k), std::string(texts::feed_cta_label(k, texts::lang_of(en))), h.cta == k);
    if (h.cta != k) chip.on_click(save(highlight_patch("cta", json::value(k))));
    ctas.child(std::move(chip));
  }
  col.child(gui::div().flex_col().child(ui::field_label(en ? "Button" : "Botão")).child(std::move(ctas)));
  return col;
}

}  // namespace

// Draws the tab from the stored settings, so a control shows its new state once the store has it.
// The highlight editor is added only while a highlight exists, and the wall is requested here if
// nobody has loaded it.
gui::AnyElement MuralSettings(Shell& shell, const store::Community& c, gui::Window& w, Cx& cx) {
  refresh_placeholders(shell, cx);
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const std::string id = c.id;
  const store::FeedSettings settings = s.feed_settings_of(id);
  auto it = s.mural.walls.find(id);
  if (it == s.mural.walls.end() || (!it->second.loaded && !it->second.loading)) {
    // After the frame: a store request made inside a render would notify Core mid-frame.
    cx.app().defer([core = shell.core(), id](gui::App& app) {
      core.update(app, [&](Core& c, gui::Context<Core>& ccx) {
        // Checked again because several renders may queue this before the first one runs; the
        // first request marks the wall as loading and the others stop here.
        auto at = c.store->mural.walls.find(id);
        if (at != c.store->mural.walls.end() && (at->second.loaded || at->second.loading)) return;
        c.store->list_posts(id, "", false);
        ccx.notify();
      });
    });
  }
  const auto weak = cx.weak_entity();
  auto save = [weak, id](json::object patch) {
    return detail::on_shell(weak, [id, patch](Shell& sh, gui::Window&, Cx& c2) { save_wall_settings(sh, id, patch, c2); });
  };
  // Builds a flat patch such as {"postPolicy":"admins"}. A null value means none:
  // {"mainCall":null} clears the main room.
  auto one = [](std::string_view key, json::value v) {
    json::object o;
    o[key] = std::move(v);
    return o;
  };

  auto segments = gui::div().id("mu-policy").flex_row().p(gui::px(3)).rounded(10).bg(ui::white_a(0.05f));
  for (size_t i = 0; i < 2; ++i) {
    // Index 0 is all members and 1 is admins only. admins_only equals exactly one of the two, so
    // one segment is always marked.
    const bool admins = i == 1;
    const bool selected = settings.admins_only == admins;
    auto seg = gui::div().id("mu-policy-" + std::to_string(i)).h(gui::px(30)).px(gui::px(12)).rounded(8).flex_row()
                   .items_center().text_size(12.5f).cursor_pointer()
                   .child(admins ? (en ? "Admins only" : "Só admins") : (en ? "All members" : "Todos os membros"))
                   .on_click(save(one("postPolicy", json::value(admins ? "admins" : "all"))));
    if (selected) seg.bg(ui::paper).text_color(ui::on_paper).font_weight(600);
    else seg.text_color(ui::text_muted);
    segments.child(std::move(seg));
  }
  auto col = gui::div().id("mu-settings").flex_col().gap(gui::px(18)).w_full()
                 .child(ui::setting_row(en ? "Who can post" : "Quem publica",
                                        std::string(en ? "Every member can comment. Choose who can start new posts."
                                                       : "Todo membro comenta. Aqui você escolhe quem abre posts novos."),
                                        std::move(segments)));
  auto rooms = chip_row().id("mu-rooms");
  {
    auto none = MuralChip("mu-mc-", en ? "None" : "Nenhuma", !settings.main_call);
    if (settings.main_call) none.on_click(save(one("mainCall", json::value(nullptr))));
    rooms.child(std::move(none));
  }
  for (const auto& [room, label] : ui::room_options(en, c)) {
    // An empty main_call equals no room, so "None" is then the only chip marked.
    const bool selected = settings.main_call == room;
    auto chip = MuralChip("mu-mc-" + room, label, selected);
    if (!selected) chip.on_click(save(one("mainCall", json::value(room))));
    rooms.child(std::move(chip));
  }
  col.child(gui::div().flex_col().child(ui::field_label(en ? "Main room" : "Sala principal"))
                .child(ui::hint_text(en ? "Shows at the top of the feed, one click to join."
                                        : "Aparece no topo do mural para entrar com um clique."))
                .child(gui::div().mt(gui::px(8)).w_full().child(std::move(rooms))));
  // Starting values for a highlight switched on from nothing. The community kind needs no target,
  // so the banner is usable before anything else is chosen.
  json::object on;
  on["kind"] = "community";
  on["cta"] = "open";
  // The patch depends on the state drawn: with a highlight set the click sends null and removes
  // it, otherwise it sends the starting object.
  col.child(ui::setting_row(en ? "Highlight" : "Destaque",
                            std::string(en ? "A banner at the top of the feed, with a cover and a button."
                                           : "Um banner no topo do mural, com capa e botão."),
                            ui::toggle_switch("mu-hl", settings.highlight.has_value())
                                .on_click(save(settings.highlight ? one("highlight", json::value(nullptr))
                                                                  : one("highlight", json::value(on))))));
  if (settings.highlight) col.child(highlight_editor(shell, c, *settings.highlight, w, cx));
  return col;
}

}  // namespace zuna::mural
