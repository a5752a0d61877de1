/*
 * Condenses what the community preview takes from the Shell and the uploaded pictures into one
 * number, or gives nothing when no such modal is open.
 */
#include "zuna-app/src/explorar/preview_digest.hpp"

#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna::explorar {

std::optional<uint64_t> preview_shell_digest(const Shell& sh, const Store&, gui::App&) {
  const Modal::CommunityPreview* m = sh.modal ? sh.modal->as<Modal::CommunityPreview>() : nullptr;
  if (!m) return std::nullopt;
  ui::Digest d;
  // With the opening count included, reopening the same community gives a new digest.
  d.add(uint8_t(ModalKind::community_preview)).add(std::string_view(m->community)).add(sh.modal_openings);
  // The cover, when it is an uploaded picture.
  d.add(ui::UploadedImages::current().picture_changes());
  return d.h;
}

}  // namespace zuna::explorar
