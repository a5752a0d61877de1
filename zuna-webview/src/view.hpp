// One view: a WebKitGTK web view in a child window of the app's X11 window, showing the host
// page with its navigation, window, download and permission refusals. GTK main thread only.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "zuna-webview/src/ipc.hpp"

namespace zuna::webview {

// Writes one event line.
using LineWriter = std::function<void(const std::string&)>;

class View {
 public:
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Shows (then moves to `r`) or hides the view as a whole.
  void set_bounds(bool visible, Rect r);
  // Runs the delivery script of `msg` in the host page, held until the page's load committed.
  void post(const boost::json::value& msg);

  struct Impl;

 private:
  explicit View(std::unique_ptr<Impl> impl);
  friend std::expected<std::unique_ptr<View>, std::string> create_webview_window(
      const std::string&, const boost::json::object&, LineWriter);
  std::unique_ptr<Impl> impl_;
};

// The view for an "open" command, or the text of its failed event.
std::expected<std::unique_ptr<View>, std::string> create_webview_window(const std::string& id,
                                                                        const boost::json::object& command,
                                                                        LineWriter write);

}  // namespace zuna::webview
