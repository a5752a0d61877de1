/*
 * Posts desktop notifications over D-Bus and turns clicks on them back into the caller's own ids.
 * One bridge object per app, kept as an app global and created on first use, owns the bus
 * connection, the click handlers and the map from server numbers to ids. A post returns at once;
 * the server's number enters the map when the reply comes, and clicks are looked up there.
 */
#include "gui/src/notifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "gui/src/app.hpp"

namespace gui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Servers that read body markup would render another user's "<a>" or "<img>", and a bare "&"
// breaks their parse: the body goes as text. The summary is plain text to every server.
QString body_text(const std::string& body) {
  QString out;
  const QString in = QString::fromStdString(body);
  out.reserve(in.size());
  for (QChar c : in) {
    if (c == u'&') out += QStringLiteral("&amp;");
    else if (c == u'<') out += QStringLiteral("&lt;");
    else if (c == u'>') out += QStringLiteral("&gt;");
    else out += c;
  }
  return out;
}

class NotificationBridge final : public QObject {
  Q_OBJECT

 public:
  NotificationBridge(App& app, QDBusConnection bus) : app_(app), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
      bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                   SLOT(action_invoked(uint, QString)));
    }
  }

  bool post(const DesktopNotification& n) {
    if (!bus_.isConnected()) return false;
    // Zero asks for a new notice; a number the server gave earlier for this id replaces that one.
    uint replaces = 0;
    for (const auto& [server, ours] : ids_) {
      if (ours == n.id) replaces = server;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The "default" action is what makes a click on the notice itself come back as ActionInvoked;
    // -1 leaves the timeout to the server.
    m << QString::fromStdString(n.app_name) << replaces << QString() << QString::fromStdString(n.title)
      << body_text(n.body) << QStringList{QStringLiteral("default"), QString()}
      << QVariantMap{} << int(-1);
    auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    const std::string id = n.id;
    // With `this` as context, the callback is dropped if the bridge is destroyed before the reply.
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
      QDBusPendingReply<uint> reply = *w;
      if (!reply.isError()) ids_[reply.value()] = id;
      w->deleteLater();
    });
    return true;
  }

  std::vector<std::function<void(App&, const std::string&)>> handlers;

 private Q_SLOTS:
  void action_invoked(uint server_id, const QString&) {
    auto it = ids_.find(server_id);
    // The signal also arrives for other programs' notices, whose numbers are not in the map.
    if (it == ids_.end()) return;
    const std::string id = it->second;
    // Iterates a copy, since a handler may register another and reallocate the vector.
    auto copy = handlers;
    app_.batch([&](App& a) {
      for (auto& h : copy) h(a, id);
    });
  }

 private:
  App& app_;
  QDBusConnection bus_;
  std::map<uint, std::string> ids_;
};

// A QObject cannot be copied, so the global holds it by pointer.
struct BridgeHolder {
  std::shared_ptr<NotificationBridge> bridge;
};

NotificationBridge& bridge_of(App& app) {
  if (!app.has_global<BridgeHolder>())
    app.set_global(BridgeHolder{std::make_shared<NotificationBridge>(app, QDBusConnection::sessionBus())});
  return *app.global<BridgeHolder>().bridge;
}

}  // namespace

bool post_notification(App& app, const DesktopNotification& n) { return bridge_of(app).post(n); }

// The new bridge starts with no handlers or ids, so click handlers must be registered after this
// call.
void use_notification_bus(App& app, const std::string& address) {
  auto bus = QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("gui-notifications"));
  app.set_global(BridgeHolder{std::make_shared<NotificationBridge>(app, bus)});
}

void on_notification_clicked(App& app, std::function<void(App&, const std::string& id)> fn) {
  bridge_of(app).handlers.push_back(std::move(fn));
}

}  // namespace gui

#include "notifications.moc"
