// A file chooser portal for tests, served on a connection of the test's own.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <utility>
#include <vector>

namespace gui::testing_portal {

// Answers OpenFile the way the portal does: a request handle on the caller's path, then
// `Response` on it. The signal goes out before the reply, as a fast portal's may.
class FakePortal : public QDBusVirtualObject {
 public:
  uint code = 0;
  QStringList uris;
  QString title;
  QVariantMap options;
  bool silent = false;  // hand out the handle but never answer on it
  bool hold = false;    // keep the answer until release(), as a user still choosing does
  int requests = 0;     // OpenFile calls answered so far
  std::function<void()> on_silent;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != "org.freedesktop.portal.FileChooser" || m.member() != "OpenFile" ||
        m.arguments().size() != 3)
      return false;
    ++requests;
    title = m.arguments()[1].toString();
    options = qdbus_cast<QVariantMap>(m.arguments()[2]);
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(m.service().mid(1).replace('.', '_'), options.value("handle_token").toString());
    QDBusMessage s = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
    s << code << QVariantMap{{"uris", uris}};
    if (hold)
      held_.emplace_back(bus, s);
    else if (!silent)
      bus.send(s);
    bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    if (silent && on_silent) QTimer::singleShot(0, on_silent);
    return true;
  }
  // Sends the answers kept while `hold` was set, with the current code and files.
  void release() {
    for (auto& [bus, s] : held_) {
      QDBusMessage answer = QDBusMessage::createSignal(s.path(), s.interface(), s.member());
      answer << code << QVariantMap{{"uris", uris}};
      bus.send(answer);
    }
    held_.clear();
  }

 private:
  std::vector<std::pair<QDBusConnection, QDBusMessage>> held_;
};

}  // namespace gui::testing_portal
