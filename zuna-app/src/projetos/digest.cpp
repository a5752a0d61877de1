/*
 * Hashes what the open project modal shows from the Shell and the picture caches, so that a kept
 * frame can be told from a stale one; other modals get no digest.
 */
#include "zuna-app/src/projetos/digest.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna::projetos {

std::optional<uint64_t> projects_shell_digest(const Shell& sh, const Store&, gui::App& app) {
  if (!sh.modal) return std::nullopt;
  ui::Digest d;
  if (const auto* list = sh.modal->as<Modal::Projects>()) {
    // The leading 0 or 1 keeps a scope and a project with the same text apart.
    d.add(uint8_t(0)).add(std::string_view(list->scope));
  } else if (const auto* page = sh.modal->as<Modal::Project>()) {
    d.add(uint8_t(1)).add(std::string_view(page->project));
  } else {
    return std::nullopt;
  }
  d.add(sh.modal_openings);
  const ProjectForm& f = sh.project_form;
  d.add(f.page_tab).add(f.editor_flag).add(f.new_panel_open).add(std::string_view(f.visibility));
  // Adds whether the mark shows, not its time, so the digest moves only when that answer flips.
  d.add(show_saved(sh.saved_flash_at, app.now()));
  // Covers, images and avatars that landed.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::projetos
