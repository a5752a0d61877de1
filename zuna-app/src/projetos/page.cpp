/*
 * Builds the project page shown in the shell's modal: a cover, a heading, a tab bar and one
 * scrolling body panel. ProjectPage looks the project up in the store, settles which tab may be
 * shown, fills the text inputs, and then hands the project to the panel for that tab. The chosen
 * tab, the text inputs and the marks that say what was last loaded into them live in
 * shell.project_form, so they outlast a single build of the page. Click handlers run later, and
 * reach the shell through a weak handle and the store through with_store. Input loading has to
 * stay guarded by those marks, because the page is rebuilt from the store while the user may be
 * typing.
 */
#include <fmt/format.h>

#include <charconv>

#include "zuna-app/src/projetos/common.hpp"
#include "zuna-app/src/projetos/cover.hpp"
#include "zuna-app/src/projetos/forms.hpp"
#include "zuna-app/src/projetos/upload.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/builtin.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna::projetos {

namespace {

// Does nothing for a null input, so callers can pass form fields unchecked. The notify call tells
// the input's observers that its text was replaced from outside.
void set_text(const Input& in, std::string text, gui::App& app) {
  if (!in) return;
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    t.set_text(std::move(text), tc);
    tc.notify();
  });
}

// A null input reads as an empty string, which mirrors the null check in set_text.
std::string text_of(const Input& in, gui::App& app) { return in ? in.read(app).text() : std::string(); }

gui::Div section(std::string label) { return ui::section_label(std::move(label)).mt(gui::px(22)).mb(gui::px(10)); }

// Fills in just the id, photo and frame of a LiveUser, the parts that project members and friend
// cards both have, so one avatar builder serves both lists. The other fields keep their defaults.
ui::AvatarSpec avatar_of(const std::string& id, const std::optional<std::string>& photo, const json::Framing& frame,
                         float size) {
  records::LiveUser u;
  u.id = id;
  u.photo = photo.value_or("");
  u.photoFrame = frame;
  return ui::avatar_sized(u, size);
}

// The handler holds the shell weakly, so a button that is still on screen does not keep the shell
// alive.
gui::Div close_button(bool en, gui::Context<Shell>& cx) {
  return ui::close_button(ui::icon_button("pj-close", "x", grey(), 18), en,
                          [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
                            weak.update(app, [](Shell& s, gui::Context<Shell>& c) { s.close_modal(c); });
                          });
}

// One entry of the tab bar. The code identifies the panel and stays the same for everyone, while
// the position in the bar depends on the viewer's role.
struct Tab {
  uint8_t code;
  std::string label;
};

// Codes are 0 overview, 1 workspace, 2 members and 3 edit. A role that passes neither check gets 0
// and 2; one that passes only is_member gets 0, 1 and 2. Because of such gaps, a tab must be
// matched by its code and not by its index. Code 0 is present for any role, which makes it a valid
// fallback.
std::vector<Tab> tabs_for(std::string_view role, bool en) {
  std::vector<Tab> t{{0, pick(en, "Apresentação", "Overview")}};
  if (is_member(role)) t.push_back({1, pick(en, "Espaço", "Workspace")});
  t.push_back({2, std::string(texts::MainTexts::for_language(en).members_2)});
  if (can_edit(role)) t.push_back({3, std::string(texts::MainTexts::for_language(en).edit)});
  return t;
}

// Fills the six edit inputs once per opening of the page for this project.
void load_edit_inputs(Shell& s, const store::Project& p, gui::App& app) {
  // The selection field holds the id of the project whose values are in the inputs. Without the
  // early return, each rebuild of the page would overwrite what the user is typing.
  ProjectForm& f = s.project_form;
  if (f.selection == p.id) return;
  f.selection = p.id;
  set_text(f.name_input, p.name, app);
  set_text(f.video_input, p.video, app);
  set_text(f.tools_input, tools_text(p.tools), app);
  // The field names do not line up here: sentence_input edits the project's description, and
  // description_input edits its how text. Code that reads these inputs back has to keep the same
  // pairing.
  set_text(f.sentence_input, p.description, app);
  set_text(f.description_input, p.how, app);
  set_text(f.links_input, links_text(p.links), app);
}

// Brings the notes input up to date with the stored notes without discarding unsaved typing. The
// mark kept in second_selection records the project, the notes time and the text last loaded. A
// missing mark, or one for another project, leads straight to a fresh load at the end.
void load_notes(Shell& s, const store::Project& p, gui::App& app) {
  ProjectForm& f = s.project_form;
  // A project without a space is treated as having empty notes at time 0, so the comparisons below
  // need no separate case.
  const int64_t at = p.space ? p.space->notesAt : 0;
  const std::string notes = p.space ? p.space->notes : std::string();
  auto mark = NotesMark::decode(f.second_selection);
  // Same project and same notes time means nothing new has arrived, so the input is left alone
  // whatever it contains. This is the usual path on a rebuild.
  if (mark && mark->project == p.id && mark->notes_at == at) return;
  // The stored notes have a different time now. Suppose "a" was loaded and the store now has "c".
  // If the input holds "ab", it differs from both and is kept. If it still holds "a", the user
  // changed nothing and it is replaced by "c". If it already holds "c", as after the user's own
  // save, the load below just records "c" as the new starting text.
  if (mark && mark->project == p.id) {
    const std::string typed = text_of(f.notes_input, app);
    if (typed != mark->loaded && typed != notes) {
      // Unsaved notes stay; the newer time is remembered with the text that was loaded.
      mark->notes_at = at;
      // Storing the new time makes the next rebuild stop at the early return. The loaded text
      // stays the old one, so a later change to the notes is still compared with what the user
      // started from.
      f.second_selection = mark->encode();
      return;
    }
  }
  f.second_selection = NotesMark{p.id, at, notes}.encode();
  set_text(f.notes_input, notes, app);
}

// Stands in for the whole page while the project is not in the store's map. An id listed in
// missing_projects gets the "not available" text and any other id gets "Loading". It brings its
// own close button because the normal heading, which holds the other one, is not built in this
// case.
gui::AnyElement waiting_page(const std::string& id, const Store& st, gui::Context<Shell>& cx) {
  const bool en = st.english;
  const std::string msg = st.missing_projects.contains(id)
                              ? pick(en, "Este projeto não está disponível.", "This project is not available.")
                              : pick(en, "Carregando", "Loading");
  return gui::div().id("pj-waiting").relative().w_full().h(gui::px(260)).flex().items_center().justify_center()
      .child(gui::div().text_size(14).text_color(grey()).child(msg))
      .child(close_button(en, cx).absolute().top(gui::px(16)).right(gui::px(16)));
}

}  // namespace

// Reverses encode by splitting at the first two separator characters. For "p1", 1700 and "oi" the
// separators sit at positions 2 and 7, leaving "p1", "1700" and "oi". Absent text or fewer than
// two separators gives nullopt, which load_notes treats as nothing loaded yet.
std::optional<NotesMark> NotesMark::decode(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const size_t a = text->find('\x1f');
  if (a == std::string::npos) return std::nullopt;
  const size_t b = text->find('\x1f', a + 1);
  if (b == std::string::npos) return std::nullopt;
  NotesMark m;
  m.project = text->substr(0, a);
  std::from_chars(text->data() + a + 1, text->data() + b, m.notes_at);
  // Everything after the second separator belongs to the loaded text, so notes that contain the
  // separator themselves still come back whole.
  m.loaded = text->substr(b + 1);
  return m;
}

// The free text has to stay last, since decode does not look for separators beyond the second. The
// project id must not contain the separator, or the split would fall in the wrong place.
std::string NotesMark::encode() const { return project + '\x1f' + std::to_string(notes_at) + '\x1f' + loaded; }

// Entry point for the modal's content. The order matters: find the project, work out the permitted
// tab, load the inputs that tab needs, and only then build the panels that show those inputs.
gui::AnyElement ProjectPage(Shell& shell, const std::string& id, gui::Window& w, gui::Context<Shell>& cx,
                            float max_height) {
  gui::App& app = cx.app();
  // Has to come before the loaders below. set_text skips a null input silently, yet
  // load_edit_inputs would still record the project as loaded and would not try again on the next
  // build.
  ProjectFormInputs(shell, app);
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  auto it = st.projects.find(id);
  if (it == st.projects.end()) return waiting_page(id, st, cx);
  // A copy, not a reference into the store's map, so the data stays the same for the rest of this
  // build even though the calls below receive the shell and app as mutable.
  const store::Project p = it->second;

  const std::vector<Tab> tabs = tabs_for(p.role, en);
  // The remembered tab counts only if this role has it. With page_tab at 3 and tabs 0 and 2 on
  // offer, nothing matches and the overview is shown. This matters when the role changes while the
  // page is open, or when a tab is remembered from another project. The remembered value itself is
  // not changed.
  uint8_t selected = 0;
  for (const Tab& t : tabs)
    if (t.code == shell.project_form.page_tab) selected = t.code;
  // Edit inputs are filled only when the edit tab is really shown, whereas notes are refreshed for
  // members on any tab. Notes can therefore change in the store while another tab is open, and the
  // input is already settled when the workspace is opened.
  if (selected == 3) load_edit_inputs(shell, p, app);
  if (is_member(p.role)) load_notes(shell, p, app);

  const VisibilityBadge vis = visibility_badge(p.visibility, en);
  std::string meta = pick(en, "por ", "by ") + p.owner.name;
  // The community part is optional, so the line reads "by Ana" or "by Ana · in Club".
  if (p.community) meta += " · " + pick(en, "em ", "in ") + p.community->name;

  // The cover repeats the banner's radius of 23 on its two upper corners so that both follow the
  // same curve, and keeps its lower corners square where the heading begins.
  auto banner = gui::div().relative().w_full().h(gui::px(150)).flex_none().overflow_hidden().rounded_t(23)
                    .child(ProjectCover(shell, p.cover, p.id, {23, 23, 0, 0}, cx));
  auto heading = gui::div().flex_row().flex_none().items_start().gap(gui::px(12)).px(gui::px(26)).pt(gui::px(16))
                     .child(gui::div().flex_col().flex_1().gap(gui::px(6))
                                .child(gui::div().flex_row().items_center().gap(gui::px(6))
                                           .child(ui::icon(vis.icon, grey(), 13))
                                           .child(ui::section_label(std::string(vis.text))))
                                .child(gui::div().text_size(26).font_weight(700).text_color(text_color()).child(p.name))
                                .child(gui::div().text_size(13).text_color(grey()).child(meta)))
                     .child(close_button(en, cx));

  auto bar = segment_bar("pj-tabs");
  // The element id uses the position, but the click stores the code. For a role with tabs 0 and 2,
  // the second button is "pj-tabs-1" and stores 2.
  for (size_t i = 0; i < tabs.size(); ++i) {
    const uint8_t code = tabs[i].code;
    bar.child(segment("pj-tabs-" + std::to_string(i), tabs[i].label, code == selected)
                  .on_click(on_shell(cx.weak_entity(), [code](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                    s.project_form.page_tab = code;
                    // Changing tabs also resets editor_flag, so its value does not carry over from
                    // one visit of the edit tab to the next.
                    s.project_form.editor_flag = 0;
                    with_store(s, c.app(), [](Store& store) { store.play_sfx(3); });
                  })));
  }

  gui::AnyElement body;
  // Only codes from tabs_for can reach this switch, so the members-only and edit panels are not
  // built for a role that lacks those tabs. The default case is the overview, code 0.
  switch (selected) {
    case 1: body = ProjectNotesPanel(shell, p, w, cx); break;
    case 2: body = ProjectMembersPanel(shell, p, cx); break;
    case 3: body = ProjectEditor::render(shell, p, w, cx); break;
    default: body = ProjectOverview(shell, p, cx); break;
  }

  // The page may grow to max_height and no further. Banner, heading and tab bar are flex_none and
  // keep their size, so the body has to give way. Its min height of 0 lets it shrink below the
  // height of its content, and the overflow then scrolls inside it. Without that, long content
  // would push past the limit.
  return gui::div()
      .id("pj-page")
      .flex_col()
      .w_full()
      .max_h(gui::px(max_height))
      .child(std::move(banner))
      .child(std::move(heading))
      .child(gui::div().flex_none().px(gui::px(24)).pt(gui::px(14)).child(std::move(bar)))
      .child(gui::div()
                 .id("pj-body")
                 .flex_col()
                 .flex_auto()
                 .min_h(gui::px(0))
                 .overflow_y_scroll()
                 .child(gui::div().flex_none().flex_col().pt(gui::px(4)).px(gui::px(26)).pb(gui::px(26)).child(std::move(body))));
}

// ---- Overview ----

gui::AnyElement ProjectOverview(Shell& shell, const store::Project& p, gui::Context<Shell>& cx) {
  // Public face of the project, open to any role. Sections whose data is empty are left out
  // entirely, heading included, so a sparse project shows no blank blocks.
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  const auto lang = texts::lang_of(en);
  auto weak = cx.weak_entity();
  auto col = gui::div().id("pj-overview").flex_col().w_full();

  if (!p.description.empty())
    col.child(gui::div().mt(gui::px(16)).text_size(15).line_height(22).text_color(text_color()).child(p.description));

  auto actions = gui::div().flex_row().items_center().gap(gui::px(10)).mt(gui::px(16));
  // Any visibility other than "private" counts as open. Applause depends on it: the count is shown
  // on open projects to everyone, the owner included, while the button is left out for the owner.
  const bool open = p.visibility != "private";
  if (p.role != "owner" && open) {
    const std::string label = std::string("👏  ") + (p.mine ? pick(en, "Aplaudido", "Applauded") : pick(en, "Aplaudir", "Applaud"));
    // Handlers keep their own copies of the strings they need. p refers to ProjectPage's local
    // copy, which is gone by the time a click arrives.
    const std::string id = p.id;
    // The p.mine flag changes only the look and the label. The click makes the same react_project
    // call in both states, so the handler does not say which way the reaction should go.
    actions.child(ui::button("pj-clap", p.mine ? ui::ButtonKind::Outline : ui::ButtonKind::Primary, label)
                      .on_click(on_shell(weak, [id](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                        // When this check returns false the click ends here and the store is not
                        // asked to react.
                        if (!online_or_notice(s, c.app())) return;
                        with_store(s, c.app(), [&](Store& store) { store.react_project(id); });
                      })));
  }
  if (open)
    actions.child(gui::div().text_size(13).text_color(grey()).child(texts::applause_count(p.reactions, lang)));
  // Both parts are needed: the session state must be signed_in and an account must be present. The
  // report button is offered only then, and only to people who are not members.
  const bool signed_in = st.account.session_state == account::SessionState::signed_in && st.account.account;
  if (!is_member(p.role) && signed_in) {
    const std::string id = p.id, name = p.name;
    actions.child(ui::button("pj-report", ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).report))
                      .h(gui::px(34))
                      .child(ui::icon("flag", grey(), 13))
                      .on_click(on_shell(weak, [id, name](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                        // Clears the page's modal before the report begins. The report target
                        // carries copies of the id and name, so it does not depend on the page
                        // still being there.
                        s.modal.reset();
                        with_store(s, c.app(), [&](Store& store) {
                          store::with_account(store, [&](auto& as, auto& h) {
                            account::begin_report(as, h, account::ReportTarget{"project", id, std::nullopt, name});
                          });
                        });
                      })));
  }
  col.child(std::move(actions));

  if (!p.images.empty()) {
    // Images fill rows of three, so seven of them take three rows with one in the last. Each image
    // is also given a key made of project id and index, such as "p1-0", which keeps images of
    // different projects apart.
    auto grid = gui::div().grid_cols(3).gap(gui::px(10)).mt(gui::px(18));
    for (size_t i = 0; i < p.images.size(); ++i)
      grid.child(gui::div().id("pj-ov-img-" + std::to_string(i)).h(gui::px(120)).overflow_hidden().rounded(12)
                     .child(project_image(shell, p.images[i], p.id + "-" + std::to_string(i), 12, cx)));
    col.child(std::move(grid));
  }
  if (!p.video.empty())
    col.child(gui::div().flex_row().mt(gui::px(14))
                  .child(ui::button("pj-video", ui::ButtonKind::Outline, pick(en, "Ver vídeo", "Watch video"))
                             .child(ui::icon("play", grey(), 14))
                             .on_click(ui::open_link(p.video))));
  if (!p.how.empty()) {
    col.child(section(pick(en, "Como funciona", "How it works")));
    col.child(gui::div().text_size(14).line_height(21).text_color(text_color()).child(p.how));
  }
  if (!p.tools.empty()) {
    col.child(section(pick(en, "Ferramentas usadas", "Tools used")));
    auto row = gui::div().flex_row().flex_wrap().gap(gui::px(8));
    for (const std::string& t : p.tools)
      row.child(gui::div().flex_row().items_center().h(gui::px(28)).px(gui::px(11)).rounded_full().bg(chip_fill())
                    .border_1().border_color(gui::white().alpha(0.06f)).text_size(12.5f).text_color(text_color()).child(t));
    col.child(std::move(row));
  }
  if (!p.links.empty()) {
    col.child(section("Links"));
    auto list = gui::div().flex_col().gap(gui::px(4));
    for (size_t i = 0; i < p.links.size(); ++i) {
      // Links need no label. An empty label is replaced by the host taken from the address, and
      // the second line shows the host either way, so the reader can see where the row leads
      // before clicking.
      const auto& l = p.links[i];
      const std::string host = link_host(l.url);
      const std::string id = "pj-link-" + std::to_string(i);
      list.child(gui::div().id(id).flex_row().items_center().gap(gui::px(10)).h(gui::px(40)).px(gui::px(12)).rounded(10)
                     .cursor_pointer().hover([](gui::StyleEdit& e) { e.bg(gui::white().alpha(0.04f)); })
                     .child(ui::icon("link", grey(), 14))
                     .child(gui::div().flex_col().flex_1()
                                .child(gui::div().text_size(14).text_color(text_color()).truncate().child(l.label.empty() ? host : l.label))
                                .child(gui::div().text_size(12.5f).text_color(dim()).truncate().child(host)))
                     .child(ui::icon("external-link", dim(), 13))
                     .on_click(ui::open_link(l.url)));
    }
    col.child(std::move(list));
  }
  if (p.tavro) {
    col.child(section(pick(en, "Feito com a Tavro", "Made with Tavro")));
    // Follows the same rule as the link rows: the host is shown below and also takes the place of
    // an empty title.
    const std::string host = link_host(p.tavro->url);
    col.child(gui::div().id("pj-tavro").flex_row().items_center().gap(gui::px(12)).p(gui::px(12)).rounded(14).bg(panel_fill())
                  .border_1().border_color(gui::white().alpha(0.06f)).cursor_pointer()
                  .hover([](gui::StyleEdit& e) { e.border_color(gui::hsla(73.f / 360.f, 1.f, 0.676f, 0.4f)); })
                  .child(ui::icon("tavro-mark", text_color(), 18))
                  .child(gui::div().flex_col().flex_1()
                             .child(gui::div().text_size(14).font_weight(600).text_color(text_color())
                                        .child(p.tavro->title.empty() ? host : p.tavro->title))
                             .child(gui::div().text_size(12).text_color(dim()).child(host)))
                  .child(gui::div().text_size(13).text_color(grey()).child(std::string(texts::MainTexts::for_language(en).open)))
                  .on_click(ui::open_link(p.tavro->url)));
  }
  if (p.community) {
    const store::ProjectCommunity& c = *p.community;
    col.child(section(pick(en, "Comunidade", "Community")));
    auto card = gui::div().id("pj-community").flex_row().items_center().gap(gui::px(12)).p(gui::px(12)).rounded(14)
                    .bg(panel_fill()).border_1().border_color(gui::white().alpha(0.06f))
                    .child(gui::div().w(gui::px(44)).h(gui::px(44)).flex_none().overflow_hidden().rounded(11)
                               .child(ui::art_source(store::cover_art_for(c.id, c.photo), ui::ArtKind::Thumb).size_full().cover()))
                    .child(gui::div().flex_col().flex_1()
                               .child(gui::div().text_size(14.5f).font_weight(600).text_color(text_color()).child(c.name))
                               .child(gui::div().text_size(12.5f).text_color(dim()).child(texts::members_count(c.members, lang))));
    const std::string cid = c.id;
    // Joined is tested first, so a member gets "Open community" even if the community is also
    // joinable. When neither flag is set the card is shown without a button.
    if (c.joined) {
      card.child(ui::button("pj-com-open", ui::ButtonKind::Outline, pick(en, "Abrir comunidade", "Open community"))
                     .h(gui::px(34))
                     .on_click(on_shell(weak, [cid](Shell& s, gui::Window&, gui::Context<Shell>& cx2) {
                       // Opening the community closes this page first, since the user is leaving
                       // it. Joining, further down, leaves the modal as it is, and the card can
                       // switch to its joined form on a later build.
                       s.modal.reset();
                       with_store(s, cx2.app(), [&](Store& store) { store.enter_community(cid); });
                     })));
    } else if (c.joinable) {
      card.child(ui::button("pj-com-join", ui::ButtonKind::Primary, pick(en, "Entrar na comunidade", "Join the community"))
                     .h(gui::px(34))
                     .on_click(on_shell(weak, [cid](Shell& s, gui::Window&, gui::Context<Shell>& cx2) {
                       with_store(s, cx2.app(), [&](Store& store) { store.join_community(cid); });
                     })));
    }
    col.child(std::move(card));
  }
  col.child(section(std::string(texts::MainTexts::for_language(en).members_2)));
  auto stack = gui::div().flex_row().items_center();
  // At most eight avatars are drawn, but the text beside them counts all members: with twelve
  // there are eight pictures and a count of 12.
  for (size_t i = 0; i < p.members.size() && i < 8; ++i) {
    const auto& u = p.members[i].user;
    auto a = gui::div().id("pj-ov-m-" + std::to_string(i)).p(gui::px(2)).rounded_full()
                 .bg(gui::hsla(60.f / 360.f, 0.032f, 0.122f))
                 .child(ui::avatar(avatar_of(u.id, u.photo, u.photoFrame, 30)));
    // From the second avatar on, a negative margin makes the pictures overlap. Each is 30 wide
    // plus 2 of padding on both sides, 34 in total, so the next one starts 26 further right. The
    // padded background leaves a ring that separates them.
    if (i > 0) a.ml(gui::px(-8));
    stack.child(std::move(a));
  }
  col.child(gui::div().flex_row().items_center().gap(gui::px(12))
                .child(std::move(stack))
                .child(gui::div().text_size(13).text_color(grey()).child(texts::members_count(p.members.size(), lang))));
  return col;
}

// ---- Workspace ----

gui::AnyElement ProjectNotesPanel(Shell& shell, const store::Project& p, gui::Window& w, gui::Context<Shell>& cx) {
  // Members' workspace with notes, files and the call. Someone who can edit gets the input, the
  // upload button and the remove buttons, while other members see the same content to read and
  // open.
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  auto weak = cx.weak_entity();
  const std::string members_only = pick(en, "Só os membros veem esta parte.", "Only members see this part.");
  // A project can arrive without its space. The panel then shows only the members hint, and
  // nothing past this line has to test for it again.
  if (!p.space) return ui::hint_text(members_only).mt(gui::px(16));
  const store::ProjectSpace& sp = *p.space;
  const bool edit = can_edit(p.role);
  const std::string id = p.id;
  auto col = gui::div().id("pj-notes").flex_col().w_full();
  col.child(ui::hint_text(members_only).mt(gui::px(14)));
  col.child(section(pick(en, "Notas", "Notes")));
  if (edit) {
    col.child(gui::div().id("pj-notes-box").px(gui::px(14)).py(gui::px(10)).rounded(12).bg(panel_fill()).border_1()
                  .border_color(gui::white().alpha(0.10f)).text_size(14)
                  .child(gui::view(shell.project_form.notes_input)));
    auto row = gui::div().flex_row().items_center().gap(gui::px(12)).mt(gui::px(10))
                   .child(ui::button("pj-notes-save", ui::ButtonKind::Primary, pick(en, "Salvar notas", "Save notes"))
                              .h(gui::px(34))
                              .on_click(on_shell(weak, [id](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                // The text is read at the moment of the click, not when the button
                                // was built, so it includes whatever was typed since.
                                const std::string notes = text_of(s.project_form.notes_input, c.app());
                                with_store(s, c.app(), [&](Store& store) {
                                  // The patch names only the notes, so no other project field is
                                  // sent along with them. Once the saved text appears in the
                                  // store, load_notes finds it equal to the input and takes it as
                                  // the new starting point.
                                  boost::json::object patch;
                                  patch["notes"] = notes;
                                  store.update_project(id, patch);
                                  store.play_sfx(18);
                                });
                              })));
    // Either an id or a name is enough to show who edited last. With both empty there is no known
    // editor and the line is left out.
    if (!sp.notesBy.id.empty() || !sp.notesBy.name.empty()) {
      const std::string when = texts::time_hm(sp.notesAt, texts::lang_of(en));
      row.child(gui::div().text_size(12.5f).text_color(dim())
                    .child(fmt::format("{} {}, {}", pick(en, "Editado por", "Edited by"), sp.notesBy.name, when)));
    }
    col.child(std::move(row));
  } else {
    // Readers get a short explanation in place of empty notes, in the same box.
    const std::string notes = sp.notes.empty() ? pick(en, "Ideias, tarefas, decisões. Só os membros veem.",
                                                      "Ideas, tasks, decisions. Only members see this.")
                                               : sp.notes;
    col.child(gui::div().id("pj-notes-text").p(gui::px(14)).rounded(12).bg(panel_fill()).border_1()
                  .border_color(gui::white().alpha(0.06f)).text_size(14).line_height(21).text_color(text_color()).child(notes));
  }

  auto head = gui::div().flex_row().items_center().child(section(pick(en, "Arquivos", "Files")).flex_1());
  if (edit) {
    const auto& up = st.uploads.pending_project_upload;
    // The label changes only when the pending upload is a file for this very project. An upload
    // for another project, or an image of this one, does not count.
    const bool uploading = up && up->project == p.id && up->kind == "file";
    auto b = ui::button("pj-file-up", ui::ButtonKind::Outline,
                        uploading ? pick(en, "Enviando", "Uploading") : pick(en, "Enviar arquivo", "Upload file"))
                 .h(gui::px(32))
                 .child(ui::icon("paperclip", grey(), 13));
    if (uploading) {
      // While the upload runs the button is dimmed and gets no click handler, so a second click
      // cannot start another one from here.
      b.opacity(0.6f);
    } else {
      // Files take the same route as project images. The slot name "file" is what tells them
      // apart, both in the test above and in upload_task.
      b.on_click([weak, id](const gui::ClickEvent&, gui::Window&, gui::App& a) { start_image_upload(weak, id, "file", a); });
    }
    head.child(std::move(b));
  }
  col.child(std::move(head));
  if (sp.files.empty()) {
    col.child(ui::hint_text(pick(en, "Nenhum arquivo ainda. Só os membros abrem o que estiver aqui.",
                                 "No files yet. Only members can open what is here.")));
  }
  for (const auto& f : sp.files) {
    // Copied for the handlers below, because f refers to an entry that need not outlive this
    // build.
    const std::string fid = f.id;
    auto row = gui::div().id("pj-f-" + f.id).flex_row().items_center().gap(gui::px(12)).h(gui::px(48)).px(gui::px(12))
                   .rounded(12).hover([](gui::StyleEdit& e) { e.bg(gui::white().alpha(0.04f)); })
                   .child(ui::icon("file-text", grey(), 16))
                   .child(gui::div().flex_col().flex_1()
                              .child(gui::div().text_size(14).text_color(text_color()).truncate().child(f.name))
                              .child(gui::div().text_size(12).text_color(dim())
                                         .child(file_size_label(f.size) + " · " + f.by.name)))
                   .child(ui::tooltip(ui::icon_button("pj-f-open-" + f.id, "download", grey(), 18), texts::MainTexts::for_language(en).open)
                              .on_click(on_shell(weak, [id, fid](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                with_store(s, c.app(), [&](Store& store) { store.open_project_file(id, fid, true); });
                              })));
    if (edit)
      row.child(ui::tooltip(ui::icon_button("pj-f-rm-" + f.id, "trash-2", dim(), 18), en ? "Remove" : "Remover")
                    .on_click(on_shell(weak, [id, fid](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                      with_store(s, c.app(), [&](Store& store) { store.remove_project_file(id, fid); });
                    })));
    col.child(std::move(row));
  }

  col.child(section(pick(en, "Chamada", "Call")));
  if (sp.call) {
    // The handler captures this copy, so it acts on the call as it was when the card was built,
    // including whether the user was inside the community.
    const store::ProjectCall call = *sp.call;
    col.child(gui::div().id("pj-call-card").flex_row().items_center().gap(gui::px(12)).p(gui::px(12)).rounded(14)
                  .bg(panel_fill()).border_1().border_color(gui::white().alpha(0.06f))
                  .child(ui::icon("volume-2", grey(), 17))
                  .child(gui::div().flex_1().text_size(14).font_weight(500).text_color(text_color()).child(call.name))
                  .child(ui::button("pj-call", ui::ButtonKind::Primary, pick(en, "Entrar na chamada", "Join the call"))
                             .h(gui::px(34))
                             .on_click(on_shell(weak, [call](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                               s.modal.reset();
                               with_store(s, c.app(), [&](Store& store) {
                                 // Someone already in the community is taken to the channel and
                                 // joined to voice. Anyone else only joins the community with this
                                 // click; the voice room needs another one later, once the project
                                 // reports them as inside.
                                 if (call.inside) {
                                   store.open_chat(place::Channel{call.community, call.channel});
                                   store.join_voice(call.channel);
                                 } else {
                                   store.join_community(call.community);
                                 }
                               });
                               s.sync_media_watch(c);
                             }))));
  } else {
    col.child(ui::hint_text(pick(en, "Ligue uma sala de voz da comunidade em Editar.",
                                 "Link a voice room from the community in Edit.")));
  }
  (void)w;
  return col;
}

// ---- Members ----

gui::AnyElement ProjectMembersPanel(Shell& shell, const store::Project& p, gui::Context<Shell>& cx) {
  // Lists the members with controls that depend on who is looking. The owner can change roles,
  // remove people and add friends; an editor or viewer can only leave.
  gui::App& app = cx.app();
  const Store& st = *shell.core().read(app).store;
  const bool en = st.english;
  auto weak = cx.weak_entity();
  const bool owner = p.role == "owner";
  const std::string id = p.id;
  auto col = gui::div().id("pj-members").flex_col().w_full().gap(gui::px(2)).pt(gui::px(12));
  for (const auto& m : p.members) {
    const std::string uid = m.user.id;
    auto row = gui::div().id("pj-m-" + uid).flex_row().items_center().gap(gui::px(12)).h(gui::px(52)).px(gui::px(10))
                   .rounded(12)
                   .child(ui::avatar(avatar_of(uid, m.user.photo, m.user.photoFrame, 32)))
                   .child(gui::div().flex_1().text_size(14).font_weight(500).text_color(text_color()).truncate()
                              .child(m.user.name));
    // The role switch appears only when the owner is looking, and not on the owner's own row. The
    // owner role is therefore not offered for change or removal, and those rows fall through to a
    // plain label.
    if (owner && m.role != "owner") {
      auto sw = segment_bar("pj-role-" + uid);
      // The first value is the role sent to the store and the second is the translated label. Keep
      // the two apart: comparing or sending a label would break when the language changes.
      const std::pair<const char*, std::string> choices[] = {{"editor", pick(en, "Pode editar", "Can edit")},
                                                             {"viewer", pick(en, "Pode ver", "Can view")}};
      for (size_t i = 0; i < 2; ++i) {
        const std::string role = choices[i].first;
        sw.child(segment("pj-role-" + uid + "-" + std::to_string(i), choices[i].second, m.role == role)
                     .on_click(on_shell(weak, [id, uid, role](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                       with_store(s, c.app(), [&](Store& store) { store.set_project_member(id, uid, role); });
                     })));
      }
      row.child(std::move(sw));
      row.child(ui::tooltip(ui::icon_button("pj-m-rm-" + uid, "user-minus", dim(), 18), en ? "Remove" : "Remover")
                    .on_click(on_shell(weak, [id, uid](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                      // Removal goes through the same store call as a role change, so both have to
                      // be kept in mind when set_project_member changes.
                      with_store(s, c.app(), [&](Store& store) { store.set_project_member(id, uid, ""); });
                    })));
    } else {
      // Any role other than owner or editor is labelled "Can view", so an unfamiliar role is shown
      // with the lowest permission.
      const std::string label = m.role == "owner"    ? std::string(texts::MainTexts::for_language(en).owner)
                                : m.role == "editor" ? pick(en, "Pode editar", "Can edit")
                                                     : pick(en, "Pode ver", "Can view");
      row.child(gui::div().text_size(13).text_color(grey()).child(label));
    }
    col.child(std::move(row));
  }
  // The two roles are named outright, so neither the owner nor someone outside the project is
  // offered a way to leave.
  if (p.role == "editor" || p.role == "viewer") {
    col.child(gui::div().flex_row().mt(gui::px(12))
                  .child(ui::button("pj-leave", ui::ButtonKind::Danger, pick(en, "Sair do projeto", "Leave project"))
                             .h(gui::px(34))
                             .on_click(on_shell(weak, [id](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                               // This check comes before the modal is closed, so when it fails the
                               // page stays open and the user can try again.
                               if (!online_or_notice(s, c.app())) return;
                               s.modal.reset();
                               with_store(s, c.app(), [&](Store& store) { store.leave_project(id); });
                             }))));
  }
  if (owner) {
    // Gathers the ids of the people already in the project, which friend_candidates takes together
    // with the friend list.
    std::set<std::string> in_project;
    for (const auto& m : p.members) in_project.insert(m.user.id);
    const auto candidates = friend_candidates(st.frames.friends, in_project, st);
    col.child(section(pick(en, "Adicionar amigos", "Add friends")));
    col.child(ui::hint_text(pick(en, "Só amigos entram nos seus projetos.", "Only friends can join your projects.")));
    if (candidates.empty())
      col.child(ui::hint_text(pick(en, "Quando você tiver amigos na Fanu, eles aparecem aqui.",
                                   "When you have friends on Fanu, they show up here.")));
    for (const auto& [fid, card] : candidates) {
      col.child(gui::div().id("pj-fr-" + fid).flex_row().items_center().gap(gui::px(12)).h(gui::px(48)).px(gui::px(10))
                    .child(ui::avatar(avatar_of(fid, card.photo, card.frame, 30)))
                    .child(gui::div().flex_1().text_size(14).text_color(text_color()).truncate().child(card.name))
                    .child(ui::button("pj-add-" + fid, ui::ButtonKind::Outline, std::string(texts::AccountTexts::for_language(en).add))
                               .h(gui::px(32))
                               .child(ui::icon("user-plus", grey(), 13))
                               .on_click(on_shell(weak, [id, fid](Shell& s, gui::Window&, gui::Context<Shell>& c) {
                                 // A friend always starts as a viewer. The owner can raise them to
                                 // editor with the role switch, which appears once they are listed
                                 // as a member.
                                 with_store(s, c.app(), [&](Store& store) { store.set_project_member(id, fid, "viewer"); });
                               }))));
    }
  }
  return col;
}

}  // namespace zuna::projetos
