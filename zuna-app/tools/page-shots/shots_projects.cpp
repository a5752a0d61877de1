// The projects shots: the own list with the new-project form open, a community's list with its
// trending rows, the owner's edit tab with the publishing settings and with the delete
// confirmation, the owner's workspace, a visitor's overview and the waiting page.
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/tools/page-shots/paths.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {
namespace {

// The community's projects row in its room list.
void community_projects(demo::Demo& d) {
  paths::enter(d, "c-0000000001", "c-0000000001/geral");
  paths::click(d, "ch-projects", std::chrono::milliseconds(600));
}

// The project page of `id`, with `inside` in it when named.
std::function<std::string(demo::Demo&)> on_project(std::string id, std::string inside = {}) {
  return [id, inside](demo::Demo& d) {
    const auto& modal = d.shell_state().modal;
    const auto* p = modal ? modal->as<Modal::Project>() : nullptr;
    if (!p || p->project != id) return "no project page of " + id;
    return paths::modal("project", inside)(d);
  };
}

// Scrolls the page body to its end, where the publishing settings and the delete box are.
void scroll_body(demo::Demo& d, float dy) {
  d.advance(std::chrono::milliseconds(700));  // the frame's entrance first: it takes no wheel before
  // At the body's left padding: an input under the pointer would take the wheel itself.
  if (auto b = d.window->bounds("pj-body")) {
    const gui::Point p{b->origin.x + 10, b->origin.y + 40};
    d.window->window().dispatch_mouse_move({p, std::nullopt, {}});
    d.window->window().dispatch_scroll_wheel({p, {0, dy}, true, {}});
  }
  d.window->draw();
}

const demo::Options kTall{.size = {1400, 1300}};

// The own profile's projects, all of them (the list the server answers with).
void own_projects(demo::Demo& d) {
  paths::click(d, "rail-me", std::chrono::milliseconds(600));
  paths::reveal(d, "profile-scroll", "pf-pj-all");
  paths::click(d, "pf-pj-all", std::chrono::milliseconds(600));
}

// The own project `id` from that list.
void own_project(demo::Demo& d, const std::string& id) {
  own_projects(d);
  paths::click(d, "pj-card-" + id, std::chrono::milliseconds(600));
}

// The project page's tab of `code`, by its segment.
void tab_by_click(demo::Demo& d, uint8_t code) {
  for (int i = 0; i < 6 && d.shell_state().project_form.page_tab != code; ++i) paths::click(d, "pj-tabs-" + std::to_string(i));
}

std::function<std::string(demo::Demo&)> on_tab(uint8_t code, std::string also = {}) {
  return [code, also](demo::Demo& d) {
    if (d.shell_state().project_form.page_tab != code) return std::string("another tab shows");
    std::string missing = paths::modal("project")(d);
    if (missing.empty() && !also.empty()) missing = paths::shows(also)(d);
    return missing;
  };
}

}  // namespace

void add_projects_shots(ShotList& list) {
  // The new-project form from the list's button, "unlisted" picked.
  list.push_back(beside_ci({"project-list-mine-form", [](demo::Demo& d) {
                              own_projects(d);
                              paths::click(d, "pj-new");
                              paths::click(d, "pj-new-vis-1");
                            }, std::chrono::milliseconds(900), {}, paths::modal("projects", "pj-new-form")}));
  // The community's projects row in its room list.
  list.push_back(beside_ci({"project-list-community", community_projects, std::chrono::milliseconds(900), {}, paths::modal("projects")}));
  list.push_back(beside_ci({"project-owner-edit", [](demo::Demo& d) {
                              own_project(d, "0000000000000000");
                              tab_by_click(d, 3);
                              scroll_body(d, 900);
                            }, std::chrono::milliseconds(900), kTall, on_tab(3)}));
  list.push_back(beside_ci({"project-owner-delete", [](demo::Demo& d) {
                              own_project(d, "0000000000000000");
                              tab_by_click(d, 3);
                              scroll_body(d, 4000);
                              paths::click(d, "pj-del");
                              scroll_body(d, 4000);
                            }, std::chrono::milliseconds(900), kTall, on_tab(3, "pj-del-box")}));
  list.push_back(beside_ci({"project-owner-workspace", [](demo::Demo& d) {
                              own_project(d, "0000000000000000");
                              tab_by_click(d, 1);
                            }, std::chrono::milliseconds(900), kTall, on_tab(1)}));
  // Another member's project from the community's list (its page came with the hello).
  list.push_back(beside_ci({"project-visitor-overview", [](demo::Demo& d) {
                              community_projects(d);
                              paths::click(d, "pj-card-0000000000000004", std::chrono::milliseconds(600));
                            }, std::chrono::milliseconds(900), kTall, on_project("0000000000000004", "pj-overview")}));
  // A trending project of the community, whose page the server has not sent yet.
  list.push_back(beside_ci({"project-waiting", [](demo::Demo& d) {
                              community_projects(d);
                              paths::reveal(d, "pj-list", "pj-rk-0000000000000200");
                              paths::click(d, "pj-rk-0000000000000200", std::chrono::milliseconds(600));
                            }, std::chrono::milliseconds(900), {}, on_project("0000000000000200", "pj-waiting")}));
}

}  // namespace zuna::shots
