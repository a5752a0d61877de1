// Choosing files through the desktop's file chooser portal (`OpenFile` on
// org.freedesktop.portal.FileChooser), asynchronously: the call returns at once and the callback
// runs later on the calling (UI) thread, from the Qt event loop.
//
// Decisions:
// - No in-process fallback dialog. Qt's own QFileDialog lives in Qt Widgets, which this layer
//   deliberately does not link (our elements draw themselves on Qt Gui only). When no portal
//   answers, the callback gets `FileChooserError::Kind::NoPortal` and the caller shows its own
//   message.
// - The request handle token is ours and unique per call; we subscribe to `Response` on the handle
//   path we expect before calling, so a fast portal cannot answer before we listen, and follow the
//   path the portal returns if an older one picks another.
// - Dismissing the dialog is not an error: the callback gets an empty list.
// - Only local files are returned; any other URI in the answer is dropped.
// - If the portal leaves the bus before answering, the request fails with `Kind::Failed` rather
//   than leaving the caller waiting for ever.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

class QDBusConnection;

namespace gui {

struct FileFilter {
  std::string name;                     // shown in the chooser, e.g. "Images"
  std::vector<std::string> globs;       // e.g. "*.png"
  std::vector<std::string> mime_types;  // e.g. "image/png"
};

struct FileChooserOptions {
  std::string title;
  bool multiple = false;
  bool directory = false;  // choose folders instead of files
  std::vector<FileFilter> filters;
  std::string parent_window;  // portal window identifier ("x11:…", "wayland:…"), empty if none
};

struct FileChooserError {
  enum class Kind { NoPortal, Failed };
  Kind kind;
  std::string message;
};

using FileChooserResult = std::expected<std::vector<std::string>, FileChooserError>;
using FileChooserCallback = std::function<void(FileChooserResult)>;

// Asks the portal on the session bus; `done` runs exactly once.
void choose_files(const FileChooserOptions& options, FileChooserCallback done);
// The same on a given bus (tests use a private one).
void choose_files(const QDBusConnection& bus, const FileChooserOptions& options, FileChooserCallback done);

}  // namespace gui
