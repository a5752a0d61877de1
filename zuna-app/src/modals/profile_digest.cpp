#include "zuna-app/src/modals/profile_digest.hpp"

#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/modals/avatar_picker.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/social/github_card.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna::modals {

std::optional<uint64_t> profile_shell_digest(const Shell& sh, const Store&, gui::App&) {
  const Modal::Profile* m = sh.modal ? sh.modal->as<Modal::Profile>() : nullptr;
  if (!m) return std::nullopt;
  ui::Digest d;
  d.add(std::string_view(m->user)).add(sh.modal_openings);
  // The actions menu, its block question and the own avatar's picker.
  const ProfileViewState& v = sh.profile_view_state;
  d.add(v.profile_menu_open).add(v.profile_picker_open).add(v.profile_block_confirm.has_value());
  if (v.profile_block_confirm) d.add(std::string_view(*v.profile_block_confirm));
  d.add(sh.display_name_editing);
  d.add(std::string_view(sh.avatar_choice)).add(avatar_picker_set());
  d.add(social::github_picking());
  // Pictures that landed: the avatar and pet pictures, covers and the GitHub card's, uploads.
  d.add(ui::UploadedImages::current().picture_changes());
  if (const images::Cache* c = sh.root.avatar_cache.cache.get()) d.add(c->picture_changes());
  return d.h;
}

}  // namespace zuna::modals
