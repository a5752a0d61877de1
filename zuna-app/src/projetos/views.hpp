// The projects views: the list of a scope with its new-project form and trending rows, and the
// project page with its tabs (overview, members-only workspace, members, editor).
//
// Decisions:
// - The page keeps its marks in the Shell's project form: `selection` is the project whose
//   values the edit inputs hold; `second_selection` is the notes mark (project, notes time and
//   the text last loaded), so a newer server time replaces the notes input only while it still
//   holds what was loaded (or already equals the new text): typed notes are never lost.
// - Save, delete, leave and applause change nothing while the gateway is not ready and show
//   the needs-a-connection notice, rather than showing a success the server never heard.
// - A confirmed creation opens its page after the frame (deferred), never from the render.
//
// Thread contract: UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-base/src/clock.hpp"
#include "zuna-core/src/store/projetos.hpp"

namespace zuna {
class Shell;
}

namespace zuna::projetos {

gui::AnyElement ProjectsList(Shell& shell, const std::string& scope, gui::Window& w, gui::Context<Shell>& cx);
gui::AnyElement ProjectPage(Shell& shell, const std::string& id, gui::Window& w, gui::Context<Shell>& cx,
                            float max_height);

gui::AnyElement ProjectOverview(Shell& shell, const store::Project& p, gui::Context<Shell>& cx);
gui::AnyElement ProjectNotesPanel(Shell& shell, const store::Project& p, gui::Window& w, gui::Context<Shell>& cx);
gui::AnyElement ProjectMembersPanel(Shell& shell, const store::Project& p, gui::Context<Shell>& cx);

// The Edit tab: cover, texts, images and made-with for editors; the publishing settings and
// the delete box for the owner. The handlers are its click actions (each a no-op once the
// Shell is gone, which the click binding checks).
struct ProjectEditor {
  using Cx = gui::Context<Shell>;
  static gui::AnyElement render(Shell& shell, const store::Project& p, gui::Window& w, Cx& cx);
  static void pick_cover(Shell& s, Cx& cx, const std::string& id, const std::string& name);
  static void upload_cover(Shell& s, Cx& cx, const std::string& id);
  static void add_image(Shell& s, Cx& cx, const std::string& id);
  static void remove_image(Shell& s, Cx& cx, const std::string& id, std::vector<std::string> keys, size_t index);
  static void save(Shell& s, Cx& cx, const std::string& id);
  static void clear_made_with(Shell& s, Cx& cx, const std::string& id);
  static void pick_made_with(Shell& s, Cx& cx, const std::string& id, const std::string& title, const std::string& url);
  static void pick_visibility(Shell& s, Cx& cx, const std::string& id, const std::string& option);
  static void toggle_google(Shell& s, Cx& cx, const std::string& id, bool current);
  static void link_community(Shell& s, Cx& cx, const std::string& id, const std::string& community);
  static void unlink_community(Shell& s, Cx& cx, const std::string& id);
  static void toggle_cta(Shell& s, Cx& cx, const std::string& id, bool current);
  static void pick_call(Shell& s, Cx& cx, const std::string& id, const std::string& room);
  static void clear_call(Shell& s, Cx& cx, const std::string& id);
  static void ask_delete(Shell& s, Cx& cx);
  static void cancel_delete(Shell& s, Cx& cx);
  static void confirm_delete(Shell& s, Cx& cx, const std::string& id);
};
// Whether the saved mark shows at `now` (a clock behind the stamp counts as 0 s).
bool show_saved(const std::optional<Instant>& saved_at, Instant now);

// The rounded option chip of the made-with, community and voice-room choices.
gui::Div option_chip(std::string id, std::string label, bool selected);

// The notes mark kept in the Shell (see above).
struct NotesMark {
  std::string project;
  int64_t notes_at = 0;
  std::string loaded;
  static std::optional<NotesMark> decode(const std::optional<std::string>& text);
  std::string encode() const;
};

// Fills the projects modals' entries of the modal table and the Shell's input hook.
void install_project_modals();

}  // namespace zuna::projetos
