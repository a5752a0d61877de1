/*
 * Draws the projects modal for one scope, such as "mine", "owner:" or "community:" followed by an
 * id, and registers it with the modal layer. Each draw is built afresh from the store and the
 * shell's `project_form`; the click handlers change those two, and a later draw shows the result.
 * Creation comes full circle here: the form calls `create_project`, and once the store holds an id
 * in `created_project`, the next draw takes it and opens that project's page instead of the list.
 */
#include <fmt/format.h>

#include <chrono>

#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/projetos/common.hpp"
#include "zuna-app/src/projetos/cover.hpp"
#include "zuna-app/src/projetos/forms.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/projects.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::projetos {

namespace {

using Cx = gui::Context<Shell>;

// Both parts stay empty for a scope without a colon, so such a scope matches neither the "owner"
// nor the "community" branches.
struct Scope {
  std::string prefix, rest;
};

// Only the first colon splits: "community:a:b" gives "community" and "a:b".
Scope split_scope(const std::string& scope) {
  const size_t colon = scope.find(':');
  if (colon == std::string::npos) return {};
  return {scope.substr(0, colon), scope.substr(colon + 1)};
}

// Nanoseconds of the wall clock: any text with sub-second resolution mixes well enough.
std::string wall_time_text() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  // The fraction is padded to nine digits, so 5 nanoseconds past a second read ".000000005" and
  // not ".5".
  return fmt::format("{}.{:09}", ns.count() / 1'000'000'000, ns.count() % 1'000'000'000);
}

gui::AnyElement trending(Shell& shell, const std::vector<store::ProjectSummary>& list, const Store& st, Cx& cx) {
  const bool en = st.english;
  auto col = gui::div().id("pj-trending").flex_col().gap(gui::px(4)).mt(gui::px(22));
  col.child(ui::section_label(pick(en, "Em alta nesta semana", "Trending this week")));
  col.child(ui::hint_text(pick(en, "Pessoas adultas diferentes que aplaudiram nos últimos 7 dias.",
                               "Different adults who applauded in the last 7 days."))
                .mb(gui::px(6)));
  // Shows at most five rows, in the order of the list; the number on each row is the store's own
  // `pos`, not this index.
  for (size_t i = 0; i < list.size() && i < 5; ++i) {
    const auto& p = list[i];
    // Copied because the click handler runs after this draw, when `list` may have changed.
    const std::string id = p.id;
    col.child(gui::div().id("pj-rk-" + p.id).flex_row().items_center().gap(gui::px(12)).h(gui::px(52)).px(gui::px(10))
                  .rounded(12).cursor_pointer().hover([](gui::StyleEdit& e) { e.bg(gui::white().alpha(0.04f)); })
                  .child(gui::div().w(gui::px(22)).text_size(14).font_weight(600).text_color(grey()).child(std::to_string(p.pos)))
                  .child(gui::div().w(gui::px(36)).h(gui::px(36)).flex_none().overflow_hidden().rounded(9)
                             .child(ProjectCover(shell, p.cover, p.id, gui::Corners::all(9), cx)))
                  .child(gui::div().flex_col().flex_1()
                             .child(gui::div().text_size(14).font_weight(600).text_color(text_color()).truncate().child(p.name))
                             .child(gui::div().text_size(12).text_color(dim()).child(pick(en, "por ", "by ") + p.owner.name)))
                  .child(gui::div().text_size(12.5f).text_color(grey()).child(texts::people_count(p.score, texts::lang_of(en))))
                  .on_click(on_shell(cx.weak_entity(), [id](Shell& s, gui::Window& w, Cx& c) {
                    s.open_modal(Modal::Project{id}, w, c);
                  })));
  }
  return col;
}

}  // namespace

// Called for every draw of the modal. It changes the store only through deferred work and click
// handlers, so `st` can be read by reference throughout.
gui::AnyElement ProjectsList(Shell& shell, const std::string& scope, gui::Window& w, Cx& cx) {
  gui::App& app = cx.app();
  ProjectFormInputs(shell, app);
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;

  if (st.created_project) {
    // Opening a modal asks the store and plays a sound: after the frame, not inside it.
    gui::Window* window = &w;
    // Captures the window by pointer, so the window must outlive the deferred call. `st` is not
    // captured; the store is reached again through `with_store`.
    cx.defer([window](Shell& s, Cx& c) {
      std::optional<std::string> id;
      // Takes the id and clears it in one step. If two draws queued this work before it ran, the
      // second finds nothing and returns, so the page opens once.
      with_store(s, c.app(), [&](Store& store) { id = std::exchange(store.created_project, std::nullopt); });
      if (!id) return;
      s.open_modal(Modal::Project{*id}, *window, c);
      // Written after `open_modal`, so this choice of tab is the last one made.
      s.project_form.page_tab = 3;
      c.notify();
    });
    // The list is left out of this draw, since the project's page is about to take over.
    return gui::div();
  }

  const Scope sc = split_scope(scope);
  std::string title = pick(en, "Projetos", "Projects");
  // Decides only whether the creation controls appear; the list below is drawn either way. Scopes
  // that are neither an owner's nor a community's keep the value true.
  bool permitted = true;
  if (sc.prefix == "owner") {
    title += ": " + st.user(sc.rest).name;
    const std::string me = st.me ? st.me->id : std::string();
    // Projects can be started only from one's own owner scope, not while looking at another
    // person's.
    permitted = sc.rest == me;
  } else if (sc.prefix == "community") {
    const store::Community* c = st.community(sc.rest);
    title = texts::projects_of(c ? c->name : std::string(), texts::lang_of(en));
    // A community the store does not know gets a title built from an empty name and no creation
    // controls.
    permitted = c != nullptr;
  }
  const auto& acc = st.account;
  const bool signed_in = acc.session_state == account::SessionState::signed_in && acc.account;
  const bool create = permitted && signed_in;
  // Whether the account may choose who sees a project. With no account, a minor's account or the
  // "protegido" mode, "private" is the only choice offered.
  const bool wider = acc.account && !acc.account->minor && acc.account->mode != "protegido";

  // Capped at 86% of the window's height, so a 1000 px window gives at most 860 px and longer
  // content scrolls. `inner` is `flex_none` so that it keeps its full height and overflows instead
  // of being squeezed.
  auto col = gui::div().id("pj-list").flex_col().w_full().max_h(gui::px(0.86f * w.viewport_size().height)).overflow_y_scroll();
  auto inner = gui::div().flex_none().flex_col().p(gui::px(28)).child(ui::title(title, 24));
  auto weak = cx.weak_entity();
  const ProjectForm& f = shell.project_form;
  // With creation allowed, either the button or the open panel is drawn, as `new_panel_open` says.
  // Without it neither is, whatever the flag holds.
  if (create && !f.new_panel_open) {
    inner.child(gui::div().flex_row().mt(gui::px(16))
                    .child(ui::button("pj-new", ui::ButtonKind::Primary, pick(en, "Novo projeto", "New project"))
                               .child(ui::icon("plus", dark_text(), 14))
                               .on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx& c) {
                                 s.project_form.new_panel_open = 1;
                                 with_store(s, c.app(), [](Store& store) { store.play_sfx(3); });
                               }))));
  } else if (create) {
    auto panel = gui::div().id("pj-new-form").flex_col().mt(gui::px(16)).p(gui::px(18)).rounded(16).bg(panel_fill())
                     .border_1().border_color(gui::white().alpha(0.06f))
                     .child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).name_2), f.quick_name_input, w.focused_id(), app))
                     .child(ui::labeled_input(std::string(texts::MainTexts::for_language(en).description), f.quick_sentence_input, w.focused_id(), app))
                     .child(ui::field_label(pick(en, "Quem vê", "Who can see")));
    // The keys are the values stored in `visibility` and passed to `create_project`; only the
    // second part of a pair is shown and translated.
    std::vector<std::pair<std::string, std::string>> chips{{"private", pick(en, "Privado", "Private")}};
    if (wider) {
      chips.push_back({"unlisted", pick(en, "Só com o link", "Link only")});
      chips.push_back({"public", pick(en, "Público", "Public")});
    }
    auto row = gui::div().flex_row().gap(gui::px(6));
    for (size_t i = 0; i < chips.size(); ++i) {
      // The handler keeps its own copy of the key, as `chips` is gone once this draw returns.
      const std::string key = chips[i].first;
      auto chip = gui::div().id("pj-new-vis-" + std::to_string(i)).flex_row().items_center().h(gui::px(32)).px(gui::px(14))
                      .rounded(9).cursor_pointer().text_size(13.5f).font_weight(500).child(chips[i].second)
                      .on_click(on_shell(weak, [key](Shell& s, gui::Window&, Cx&) { s.project_form.visibility = key; }));
      if (key == f.visibility) chip.bg(light_fill()).text_color(dark_text());
      else chip.bg(chip_fill()).text_color(grey());
      row.child(std::move(chip));
    }
    panel.child(std::move(row));
    if (!wider)
      panel.child(ui::hint_text(pick(en, "Por enquanto, seus projetos ficam privados.", "For now, your projects stay private."))
                      .mt(gui::px(8)));
    // Read anew on each draw, so the button follows the typing. A missing input counts as an empty
    // name, and a name of spaces alone leaves the button dimmed.
    const std::string name = f.quick_name_input ? f.quick_name_input.read(app).text() : std::string();
    const bool ready = !texts::trim_white_space(name).empty();
    auto go = ui::button("pj-new-go", ui::ButtonKind::Primary, pick(en, "Criar projeto", "Create project"));
    // The click handler is attached only when the name has visible text; the dimmed button has no
    // action at all.
    if (ready) {
      // Owned by the handler, because `sc` ends with this draw. Outside a community scope it stays
      // empty and the project is created without one.
      const std::optional<std::string> community = sc.prefix == "community" ? std::optional(sc.rest) : std::nullopt;
      go.on_click(on_shell(weak, [community](Shell& s, gui::Window&, Cx& c) {
        const ProjectForm& pf = s.project_form;
        // Both texts are read at the click and not captured while drawing, so the project gets
        // what the inputs hold at that moment.
        const std::string n = pf.quick_name_input.read(c.app()).text();
        const std::string d = pf.quick_sentence_input.read(c.app()).text();
        // The time is part of the hash, so two projects with the same name can still get different
        // covers.
        const std::string cover = new_project_cover(n, wall_time_text());
        // A minor's or protected account never sends a wider choice left from an earlier account.
        with_store(s, c.app(), [&](Store& store) {
          // Worked out again from the store instead of capturing `wider`, since the account can
          // change between the draw and the click.
          const auto& a = store.account.account;
          const bool may = a && !a->minor && a->mode != "protegido";
          const std::string vis = may ? pf.visibility : std::string("private");
          // The community is passed as a view into the handler's own string, which is valid for
          // this call.
          store.create_project(n, d, cover, community ? std::optional<std::string_view>(*community) : std::nullopt, vis);
        });
      }));
    } else {
      go.opacity(0.5f);
    }
    panel.child(gui::div().flex_row().gap(gui::px(8)).mt(gui::px(14))
                    .child(std::move(go))
                    .child(ui::button("pj-new-no", ui::ButtonKind::Outline, std::string(texts::MainTexts::for_language(en).cancel))
                               .on_click(on_shell(weak, [](Shell& s, gui::Window&, Cx&) { s.project_form.new_panel_open = 0; }))));
    inner.child(std::move(panel));
  }

  if (sc.prefix == "community") {
    // Rankings are keyed by the bare community id, while `project_lists` below is keyed by the
    // whole scope: "7" here, "community:7" there.
    if (auto it = st.project_rankings.find(sc.rest); it != st.project_rankings.end() && !it->second.empty())
      inner.child(trending(shell, it->second, st, cx));
  }

  auto it = st.project_lists.find(scope);
  // A missing entry means the list has not arrived, and an empty one means there are no projects.
  // Storing an empty list too early would show the empty message in place of "Loading".
  if (it == st.project_lists.end()) {
    inner.child(gui::div().id("pj-list-loading").mt(gui::px(22)).text_size(14).text_color(grey()).child(pick(en, "Carregando", "Loading")));
  } else if (it->second.empty()) {
    const std::string empty = sc.prefix == "community" ? pick(en, "Nenhum projeto público nesta comunidade ainda.",
                                                              "No public projects in this community yet.")
                              : sc.prefix == "owner"   ? pick(en, "Nenhum projeto público ainda.", "No public projects yet.")
                                                       : pick(en, "Comece um projeto para trabalhar com amigos ou mostrar o que você fez.",
                                                              "Start a project to work with friends or show what you made.");
    inner.child(gui::div().id("pj-list-empty").mt(gui::px(22)).text_size(14).text_color(grey()).child(empty));
  } else {
    // Set for "mine" and for every owner scope, one's own or not; community lists go without it.
    const bool badge = scope == "mine" || scope.starts_with("owner:");
    inner.child(ui::section_label(pick(en, "Projetos", "Projects")).mt(gui::px(22)).mb(gui::px(10)));
    auto grid = gui::div().id("pj-grid").grid_cols(3).gap(gui::px(12));
    for (const auto& p : it->second) grid.child(ProjectCard(shell, p, badge, cx));
    inner.child(std::move(grid));
  }
  col.child(std::move(inner));
  return col;
}

// Must run before either modal is drawn. Each slot is indexed by its `ModalKind`, and its function
// reads the matching `Modal` type, so the two must be changed together. Running it again just
// writes the same entries.
void install_project_modals() {
  modals::kind_table()[static_cast<size_t>(ModalKind::projects)] =
      [](Shell& s, const Modal& m, gui::Window& w, Cx& cx, float) -> gui::AnyElement {
    return ProjectsList(s, m.as<Modal::Projects>()->scope, w, cx);
  };
  modals::kind_table()[static_cast<size_t>(ModalKind::project)] =
      [](Shell& s, const Modal& m, gui::Window& w, Cx& cx, float budget) -> gui::AnyElement {
    return ProjectPage(s, m.as<Modal::Project>()->project, w, cx, budget);
  };
  // Lets the shell refresh the placeholders through the hook, without calling this module by name.
  shell_hooks().rebuild_project_inputs = [](Shell& s, gui::App& app) { ProjectFormInputs(s, app); };
}

}  // namespace zuna::projetos
