/*
 * Hands links of the watched schemes that go through QDesktopServices to a callback instead of the
 * desktop, until the destructor removes the handlers.
 */
#include "gui/src/url_watch.hpp"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace gui {
namespace {

class UrlReceiver final : public QObject {
  Q_OBJECT

 public:
  explicit UrlReceiver(std::function<void(const std::string&)> seen) : seen_(std::move(seen)) {}

 public Q_SLOTS:
  void open(const QUrl& url) {
    // Calling an empty std::function would throw, so without a callback the link is dropped.
    if (seen_) seen_(url.toString().toStdString());
  }

 private:
  std::function<void(const std::string&)> seen_;
};

}  // namespace

struct UrlWatch::Impl {
  std::vector<std::string> schemes;
  UrlReceiver receiver;
};

UrlWatch::UrlWatch(std::vector<std::string> schemes, std::function<void(const std::string&)> seen)
    : impl_(new Impl{std::move(schemes), UrlReceiver(std::move(seen))}) {
  // The string names the receiver's slot and has to change with it.
  for (const auto& s : impl_->schemes) QDesktopServices::setUrlHandler(QString::fromStdString(s), &impl_->receiver, "open");
}

UrlWatch::~UrlWatch() {
  for (const auto& s : impl_->schemes) QDesktopServices::unsetUrlHandler(QString::fromStdString(s));
}

}  // namespace gui

#include "url_watch.moc"
