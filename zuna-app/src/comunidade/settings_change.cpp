#include "zuna-app/src/comunidade/settings_change.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::comunidade {

void apply_settings_change(Shell& shell, std::string_view community, const boost::json::value& patch, shell::Cx& cx) {
  shell.root.settings_saved_at = cx.app().now();
  shell.core().update(cx.app(), [&](Core& k, gui::Context<Core>& c) {
    k.store->update_community(community, patch);
    k.store->play_sfx(18);
    c.notify();
  });
  cx.app().after(kSavedMark, [weak = cx.weak_entity()](gui::App& app) {
    weak.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
  }).detach();
}

bool shows_saved_mark(const Shell& shell, gui::Instant now) {
  return shell.root.settings_saved_at && now - *shell.root.settings_saved_at < kSavedMark;
}

}  // namespace zuna::comunidade
