/*
 * Lets the user pick a file for a project slot, hands it to the store, and deletes the prepared
 * image once it is no longer needed. The store tracks one pending project upload at a time, and
 * the cleanup relies on that.
 */
#include "zuna-app/src/projetos/upload.hpp"

#include <memory>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::projetos {

namespace {

bool names(const std::optional<store::ProjectUpload>& u, const std::string& project, const std::string& slot) {
  return u && u->project == project && u->kind == slot;
}

// The error_code overload keeps a failed removal from throwing; the result is ignored.
void remove_file(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

}  // namespace

// Returned by reference, so assigning to it changes the chooser for later uploads.
images::Chooser& upload_chooser() {
  static images::Chooser c = images::default_chooser();
  return c;
}

void start_image_upload(gui::WeakEntity<Shell> shell, std::string project, std::string slot, gui::App& app) {
  auto strong = shell.upgrade();
  if (!strong) return;
  const images::PickKind pick{images::UploadUse::ProjectImage, slot};
  const std::filesystem::path dir = strong->read(app).core().read(app).store->data_dir;
  const std::filesystem::path prepared = images::prepared_path(dir, pick);
  images::pick_and_prepare<Shell>(
      app, shell, pick, prepared,
      [project, slot](Shell& s, gui::Context<Shell>& cx, const std::filesystem::path& path) {
        upload_task(s, cx, project, slot, path);
      },
      upload_chooser());
}

void upload_task(Shell& shell, gui::Context<Shell>& cx, const std::string& project, const std::string& slot,
                 const std::filesystem::path& path) {
  bool taken = false;
  shell.core().update(cx.app(), [&](Core& k, gui::Context<Core>& kc) {
    Store& st = *k.store;
    // Read before the upload call. Afterwards, a pending entry with the same project and slot
    // could equally be an earlier upload.
    const bool busy = st.uploads.pending_project_upload.has_value();
    st.upload_project_image(project, slot, path.string());
    taken = !busy && names(st.uploads.pending_project_upload, project, slot);
    kc.notify();
  });
  // Files in this slot are not deleted here.
  if (slot == "file") return;
  if (!taken) {
    remove_file(path);
    return;
  }
  // Removed once the store's one project upload is over (done or failed).
  auto watch = std::make_shared<gui::Subscription>();
  *watch = cx.app().observe(shell.core(), [core = shell.core().downgrade(), path, watch](gui::App& app) mutable {
    auto c = core.upgrade();
    // Any pending upload postpones the cleanup; a vanished core does not.
    if (c && c->read(app).store->uploads.pending_project_upload) return;
    remove_file(path);
    // The callback owns its own subscription. Moving it to a local first keeps it alive while
    // reset ends the observation.
    auto self = std::move(watch);
    self->reset();
  });
}

}  // namespace zuna::projetos
