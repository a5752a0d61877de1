// The projects shots: the own list with the new-project form open, a community's list with its
// trending rows, the owner's edit tab with the publishing settings and with the delete
// confirmation, the owner's workspace, a visitor's overview and the waiting page.
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/tools/page-shots/shots.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::shots {
namespace {

void signed_in(demo::Demo& d) {
  d.update([](Store& s) {
    s.account.session_state = account::SessionState::signed_in;
    records::Account a;
    a.id = "acc-demo";
    a.age = "adult";
    a.mode = "completo";
    s.account.account = a;
  });
}

void open(demo::Demo& d, Modal m) {
  projetos::install_project_modals();
  signed_in(d);
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) { s.open_modal(std::move(m), d.window->window(), cx); });
  d.advance(std::chrono::milliseconds(300));
}

void tab(demo::Demo& d, uint8_t code, bool confirm = false) {
  d.update_shell([&](Shell& s, gui::Context<Shell>& cx) {
    s.project_form.page_tab = code;
    s.project_form.editor_flag = confirm ? 1 : 0;
    cx.notify();
  });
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

}  // namespace

void add_projects_shots(ShotList& list) {
  list.push_back({"project-list-mine-form", [](demo::Demo& d) {
                    open(d, Modal::Projects{"mine"});
                    d.update_shell([](Shell& s, gui::Context<Shell>& cx) {
                      s.project_form.new_panel_open = 1;
                      s.project_form.visibility = "unlisted";
                      cx.notify();
                    });
                  }});
  list.push_back({"project-list-community", [](demo::Demo& d) {
                    open(d, Modal::Projects{"community:c-0000000001"});
                  }});
  list.push_back({"project-owner-edit", [](demo::Demo& d) {
                    open(d, Modal::Project{"0000000000000000"});
                    tab(d, 3);
                    scroll_body(d, 900);
                  }, std::chrono::milliseconds(900), kTall});
  list.push_back({"project-owner-delete", [](demo::Demo& d) {
                    open(d, Modal::Project{"0000000000000000"});
                    tab(d, 3, true);
                    scroll_body(d, 4000);
                  }, std::chrono::milliseconds(900), kTall});
  list.push_back({"project-owner-workspace", [](demo::Demo& d) {
                    open(d, Modal::Project{"0000000000000000"});
                    tab(d, 1);
                  }, std::chrono::milliseconds(900), kTall});
  list.push_back({"project-visitor-overview", [](demo::Demo& d) {
                    open(d, Modal::Project{"0000000000000004"});
                  }, std::chrono::milliseconds(900), kTall});
  list.push_back({"project-waiting", [](demo::Demo& d) { open(d, Modal::Project{"p-not-yet"}); }});
}

}  // namespace zuna::shots
