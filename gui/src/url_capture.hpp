// For tests: while a `UrlCapture` lives, the links of its schemes (http and https unless told)
// that the app hands to the desktop's opener (`App::open_url`) are recorded instead of opened.
// Watching a scheme the app must never open (file, a custom one) shows that it did not.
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
  explicit UrlCapture(std::vector<std::string> schemes = {"http", "https"});
  ~UrlCapture();
  UrlCapture(const UrlCapture&) = delete;
  UrlCapture& operator=(const UrlCapture&) = delete;
  // The links asked for, oldest first.
  const std::vector<std::string>& urls() const;

 private:
  std::vector<std::string> schemes_;
  std::unique_ptr<detail::UrlSink> sink_;
};

}  // namespace gui
