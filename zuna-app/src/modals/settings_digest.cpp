#include "zuna-app/src/modals/settings_digest.hpp"

#include "zuna-app/src/enquadrar/enquadrar.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/voice_page.hpp"
#include "zuna-app/src/perfil/editor.hpp"
#include "zuna-app/src/perfil/showcase.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::modals {

namespace {

void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

// The Profile page: the picked photo and cover, the picker, the saved label at this instant,
// the showcase editor's drafts, and whether the own card is due to be asked for again.
void add_profile_share(ui::Digest& d, const Shell& sh, const Store& st, gui::App& app) {
  const Instant now = app.now();
  d.add(std::string_view(sh.picked_picture)).add(saved_label_shown(sh.saved_flash_at, now));
  d.add(saved_label_shown(st.profile_saved_at, now));  // the showcase's own label
  const ProfilePageState& pp = sh.profile_page;
  add_optional(d, pp.cover_choice);
  d.add(pp.avatar_picker_open).add(pp.bio_edited).add(avatar_picker_set());
  if (const perfil::ProfileEditorState* ed = sh.profile_editor.get()) {
    const perfil::HighlightEdit& h = ed->highlight;
    d.add(std::string_view(h.kind)).add(std::string_view(h.ref)).add(std::string_view(h.cta)).add(std::string_view(h.cover));
    add_optional(d, ed->taken_cover);
    d.add(ed->links.size()).add(ed->seen.size());
    for (const auto& [k, v] : ed->seen) d.add(std::string_view(k)).add(std::string_view(v));
  }
  d.add(social::github_picking());
  // The showcase asks for a missing own card at most once a second, from its render.
  if (st.me && !st.me->id.empty() && !st.profile_of_cached(st.me->id)) {
    const std::optional<Instant>& asked = perfil::own_card_asked_at();
    d.add(!asked || now < *asked || now - *asked >= perfil::kOwnCardAskGap);
  }
}

}  // namespace

std::optional<uint64_t> settings_shell_digest(const Shell& sh, const Store& st, gui::App& app) {
  const Modal::Settings* m = sh.modal ? sh.modal->as<Modal::Settings>() : nullptr;
  if (!m) return std::nullopt;
  // Its framing editors (the photo's, the cover's) follow their drag and the pointer; another
  // modal's editor, left open on this thread, does not show here.
  if (enquadrar::is_active_target(enquadrar::MyPhoto{}) || enquadrar::is_active_target(enquadrar::MyCover{}))
    return std::nullopt;
  ui::Digest d;
  d.add(m->page).add(sh.modal_openings);
  // Pictures that landed: avatars (the blocked list, the photo row), the GitHub card's.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  // Voice: the talk key's capture, the open device list, the lists' answers.
  d.add(sh.ptt_capture);
  add_optional(d, picker_state().open);
  d.add(device_lists().listings).add(device_lists().listing);
  if (m->page == 1) d.add(device_relist_due(app.now()));  // the Voice page
  d.add(app_page_digest(app, st));
  // Its timed bits (the own card's re-ask) flip with the clock alone: another page would render
  // for nothing at the next notify.
  if (m->page == 0) add_profile_share(d, sh, st, app);
  d.add(settings_slots().account_digest(sh, app));
  return d.h;
}

}  // namespace zuna::modals
