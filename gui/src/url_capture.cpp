/*
 * Routes links of the chosen schemes that go through QDesktopServices to a slot that appends them
 * to a list, until the destructor removes the handlers.
 */
#include "gui/src/url_capture.hpp"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace gui {

namespace detail {

class UrlSink : public QObject {
  Q_OBJECT

 public:
  std::vector<std::string> urls;

 public Q_SLOTS:
  void take(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

}  // namespace detail

UrlCapture::UrlCapture(std::vector<std::string> schemes)
    : schemes_(std::move(schemes)), sink_(std::make_unique<detail::UrlSink>()) {
  // Qt finds the slot by this name at run time, so renaming it means changing the string too.
  for (const auto& s : schemes_) QDesktopServices::setUrlHandler(QString::fromStdString(s), sink_.get(), "take");
}

UrlCapture::~UrlCapture() {
  for (const auto& s : schemes_) QDesktopServices::unsetUrlHandler(QString::fromStdString(s));
}

const std::vector<std::string>& UrlCapture::urls() const { return sink_->urls; }

}  // namespace gui

#include "url_capture.moc"
