// Uploading a project's cover, gallery image or file: the file dialog, the picture's
// preparation off the UI thread, then the store's one project upload.
//
// Decisions:
// - Each pick prepares its own file (a per-pick name beside "project-<kind>.jpg"), so two quick
//   picks never share one file; the prepared file goes when its upload ends or is refused.
// - Kind "file" goes up as picked (a PDF stays a PDF); that file is the user's and is kept.
//
// Thread contract: UI thread; the preparation runs on the background executor.
#pragma once

#include <filesystem>
#include <string>

#include "gui/src/app.hpp"
#include "zuna-app/src/images/pick.hpp"

namespace zuna {
class Shell;
}

namespace zuna::projetos {

// The file dialog the uploads use (tests put their own).
images::Chooser& upload_chooser();

// Starts the task for `project` and `slot` ("cover", "image" or "file"); returns at once.
void start_image_upload(gui::WeakEntity<Shell> shell, std::string project, std::string slot, gui::App& app);

// Hands a picked (and prepared) file to the store; a prepared file the store does not take is
// removed at once, one it takes when its upload is over.
void upload_task(Shell& shell, gui::Context<Shell>& cx, const std::string& project, const std::string& slot,
                 const std::filesystem::path& path);

}  // namespace zuna::projetos
