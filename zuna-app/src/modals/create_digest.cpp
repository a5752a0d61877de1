#include "zuna-app/src/modals/create_digest.hpp"

#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna::modals {

std::optional<uint64_t> create_shell_digest(const Shell& sh, const Store&, gui::App&) {
  const Modal::JoinOrCreate* m = sh.modal ? sh.modal->as<Modal::JoinOrCreate>() : nullptr;
  if (!m) return std::nullopt;
  ui::Digest d;
  d.add(uint8_t(ModalKind::join_or_create)).add(m->join).add(sh.modal_openings);
  // The banner's picture on both tabs; the cover picker and the switch on the create tab.
  d.add(std::string_view(sh.picked_picture)).add(sh.cover_picker_section).add(sh.create_public);
  d.add(sh.create_upload.has_value());
  if (sh.create_upload) d.add(std::string_view(*sh.create_upload)).add(uploaded_cover_ready(*sh.create_upload));
  return d.h;
}

}  // namespace zuna::modals
