// Hands the addresses the program asks the desktop to open, for chosen URL schemes, to a
// function of ours instead of the desktop's opener: tests see what would have opened without a
// browser starting. `App::open_url` goes through the same desktop services, so it is covered.
//
// Thread contract: UI thread, with the Qt application alive for the watch's whole life.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui {

class UrlWatch {
 public:
  UrlWatch(std::vector<std::string> schemes, std::function<void(const std::string&)> seen);
  // The desktop's opener serves the schemes again.
  ~UrlWatch();
  UrlWatch(const UrlWatch&) = delete;
  UrlWatch& operator=(const UrlWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui
