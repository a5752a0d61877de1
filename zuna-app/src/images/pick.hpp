// Picking a picture for upload: the open-file dialog, the preparation job on the background
// executor, then either the picker's success step or the upload kind's one notice.
//
// Decisions:
// - The prepared path comes from the caller, one file per pick (prepared_path gives a unique
//   name from the kind's base name), so a second pick never overwrites a file being uploaded.
// - A project "file" upload goes up unchanged (a PDF stays a PDF): the chosen path itself is
//   handed on, with no job.
// - The success step runs in an update of the picker's entity; a picker gone by then gets
//   nothing, no notice is shown, and the prepared file is removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/file_chooser.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/images/prepare.hpp"

namespace zuna::images {

enum class UploadUse : uint8_t {
  ProfilePhoto,          // "avatar-upload.jpg", square
  CommunityCreateCover,  // "community-create-{ms}.jpg", cover
  ProfileCover,          // "profile-{kind}.jpg" (banner, hlcover), cover
  CommunityImage,        // "community-{kind}.jpg" (icon: square; cover, highlight: cover)
  AdCreative,            // "ad-creative.jpg", cover
  CommunityEmoji,        // "community-emoji.png", emoji
  AppMedia,              // "app-{kind}.png" for icone, else .jpg; mini-app media job
  ProjectImage,          // "project-{kind}.jpg" (cover, image: cover job; file: unchanged)
};

struct PickKind {
  UploadUse use;
  std::string kind;          // the upload kind string where the use has several
  int64_t created_ms = 0;    // CommunityCreateCover: when the creation dialog opened
};

// The kind's fixed file name.
std::string prepared_name(const PickKind& pick);
// The kind's name with a per-pick mark before the extension, in `data_dir`.
std::filesystem::path prepared_path(const std::filesystem::path& data_dir, const PickKind& pick);
// Whether the kind goes up as picked, without a job.
bool unchanged_upload(const PickKind& pick);

struct PickNotice {
  std::string title, message;
};
PickNotice failure_notice(const PickKind& pick, bool english);

// Runs the kind's job (blocking).
JobResult run_job(const PickKind& pick, const std::filesystem::path& source, const std::filesystem::path& prepared);

// The creation form's pending cover: the fresh path replaces it, and the previous file is
// deleted only when it is another file (errors ignored).
void replace_pending_cover(std::optional<std::filesystem::path>& pending, std::filesystem::path fresh);

using Chooser = std::function<void(const gui::FileChooserOptions&, gui::FileChooserCallback)>;
// The desktop's dialog (gui::choose_files); tests pass their own.
Chooser default_chooser();

namespace detail {
// Dialog, job, then `done(app, path or nothing)` on the UI thread; nothing = failure notice due.
// Closing the dialog without a choice calls nothing.
void pick_then(gui::App& app, const Chooser& choose, PickKind pick, std::filesystem::path prepared,
               std::function<void(gui::App&, std::optional<std::filesystem::path>)> done);
void show_failure(gui::App& app, const PickKind& pick);
void remove_quietly(const std::filesystem::path& path);
}  // namespace detail

// One file, files only, no type filter. On success `on_success(view, cx, path)` runs in an
// update of `picker` with the path to upload; on failure the kind's notice goes up through
// Store::push_toast (long display), in the store's language.
template <class T>
void pick_and_prepare(gui::App& app, gui::WeakEntity<T> picker, PickKind pick, std::filesystem::path prepared,
                      std::function<void(T&, gui::Context<T>&, const std::filesystem::path&)> on_success,
                      Chooser choose = default_chooser()) {
  detail::pick_then(app, choose, pick, prepared,
                    [picker, pick, prepared, on_success = std::move(on_success)](
                        gui::App& a, std::optional<std::filesystem::path> path) {
                      if (!picker.upgrade()) {
                        // Nobody will upload it now. Only our own file: an unchanged upload
                        // hands on the user's.
                        if (path && *path == prepared) detail::remove_quietly(prepared);
                        return;
                      }
                      if (!path) {
                        detail::show_failure(a, pick);
                        return;
                      }
                      picker.update(a, [&](T& v, gui::Context<T>& cx) { on_success(v, cx, *path); });
                    });
}

}  // namespace zuna::images
