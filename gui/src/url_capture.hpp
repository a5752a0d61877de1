// For tests: while a `UrlCapture` lives, the web links the app hands to the desktop's opener
// (`App::open_url`, http and https) are recorded instead of opened.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gui {

namespace detail {
class UrlSink;
}

class UrlCapture {
 public:
  UrlCapture();
  ~UrlCapture();
  UrlCapture(const UrlCapture&) = delete;
  UrlCapture& operator=(const UrlCapture&) = delete;
  // The links asked for, oldest first.
  const std::vector<std::string>& urls() const;

 private:
  std::unique_ptr<detail::UrlSink> sink_;
};

}  // namespace gui
