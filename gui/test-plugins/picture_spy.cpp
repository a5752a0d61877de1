// An image plug-in that decodes nothing and counts the devices it is asked about. The decoder
// tests load it to see which bytes an installed plug-in gets to look at.
#include <QImageIOPlugin>
#include <QIODevice>

#include <atomic>

class PictureSpy final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "picture_spy.json")
  Q_PROPERTY(int seen READ seen)

 public:
  int seen() const { return seen_.load(); }
  // Listed as a reader of its own format; asked about bytes, it counts them and reads none.
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
    if (!device) return format == "zunaspy" ? CanRead : Capabilities();
    ++seen_;
    return {};
  }
  QImageIOHandler* create(QIODevice*, const QByteArray&) const override { return nullptr; }

 private:
  mutable std::atomic<int> seen_{0};
};

#include "picture_spy.moc"
