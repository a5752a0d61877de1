#include "zuna-app/src/apps/apps_digest.hpp"

#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/apps/apps.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::apps {

namespace {

void add_list(ui::Digest& d, const std::optional<std::vector<std::string>>& list) {
  d.add(list.has_value());
  if (!list) return;
  d.add(list->size());
  for (const std::string& id : *list) d.add(std::string_view(id));
}

}  // namespace

std::optional<uint64_t> apps_shell_digest(const Shell& sh, const Store& st, gui::App&) {
  const Modal::Apps* m = sh.modal ? sh.modal->as<Modal::Apps>() : nullptr;
  if (!m) return std::nullopt;
  const AppsUi& ui = sh.apps_ui;
  // A framing editor of the open images section is read tracked; one left open elsewhere is
  // not this modal's to show.
  if (const auto key = enquadrar::active_target_key();
      key && ui.images_app && key->starts_with(enquadrar::crop_key(enquadrar::AppImage{*ui.images_app, ""})))
    return std::nullopt;
  ui::Digest d;
  d.add(m->tab).add(sh.modal_openings);
  d.add(std::string_view(ui.last_search));
  add_list(d, ui.picked_sites);
  add_list(d, ui.picked_apps);
  d.add(ui.images_app.has_value());
  if (ui.images_app) d.add(std::string_view(*ui.images_app));
  d.add(std::string_view(ui.form_key)).add(ui.form_min_age).add(ui.form_max_people);
  d.add(ui.inputs.has_value()).add(ui.inputs_lang);
  if (m->tab == 2) d.add(!st.apps.sites || is_stale(st.apps, "sites", st.clock().now()));
  // Icons, covers and previews that landed (the shell's image cache), uploads.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::apps
