/*
 * Sends an `OpenFile` call over D-Bus and turns its outcome into one callback. `choose_files`
 * registers the marshalled types, then gives a connected bus to a heap-allocated `Request`, which
 * subscribes to the response signal before it calls. An error reply, the response or the loss of
 * the portal each lead to `finish`, which runs the callback and schedules the object's deletion.
 * Replies and signals arrive through the Qt event loop, so one has to be running.
 */
#include "gui/src/file_chooser.hpp"
#include "gui/src/portal_bus.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QUrl>
#include <atomic>

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Goes over the bus as the structure (us), and a filter as (sa(us)): the field types and the order
// in which the operators stream them are the wire format.
struct PortalRule {
  uint kind = 0;  // 0: glob, 1: MIME type
  QString pattern;
};
struct PortalFilter {
  QString name;
  QList<PortalRule> rules;
};

}  // namespace

// The macro specialises a Qt template, which has to happen at global scope, so the unnamed
// namespace is closed around it.
Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

QDBusArgument& operator<<(QDBusArgument& a, const PortalRule& r) {
  a.beginStructure();
  a << r.kind << r.pattern;
  a.endStructure();
  return a;
}
// No code here reads a rule back, but `qDBusRegisterMetaType` needs both streaming directions.
const QDBusArgument& operator>>(const QDBusArgument& a, PortalRule& r) {
  a.beginStructure();
  a >> r.kind >> r.pattern;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const PortalFilter& f) {
  a.beginStructure();
  a << f.name << f.rules;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalFilter& f) {
  a.beginStructure();
  a >> f.name >> f.rules;
  a.endStructure();
  return a;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// One outstanding request; deletes itself once the callback has run.
class Request final : public QObject {
  Q_OBJECT
 public:
  Request(QDBusConnection bus, gui::FileChooserCallback done) : bus_(std::move(bus)), done_(std::move(done)) {}

  void start(const gui::FileChooserOptions& o) {
    static std::atomic<unsigned> counter{0};
    const QString token = QStringLiteral("zuna_chooser_%1").arg(++counter);
    // The portal builds the request path from the caller's unique bus name without its colon and
    // with dots as underscores: ":1.42" gives "1_42", and the first request's path ends in
    // "1_42/zuna_chooser_1".
    QString sender = bus_.baseService().mid(1).replace('.', '_');
    listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QVariantMap opts;
    opts["handle_token"] = token;
    opts["multiple"] = o.multiple;
    opts["directory"] = o.directory;
    opts["modal"] = true;
    if (!o.filters.empty()) {
      QList<PortalFilter> filters;
      for (const auto& f : o.filters) {
        // A filter with the glob "*.png" and the type "image/png" becomes the rules (0, "*.png")
        // and (1, "image/png").
        PortalFilter pf{q(f.name), {}};
        for (const auto& g : f.globs) pf.rules.push_back({0, q(g)});
        for (const auto& m : f.mime_types) pf.rules.push_back({1, q(m)});
        filters.push_back(std::move(pf));
      }
      opts["filters"] = QVariant::fromValue(filters);
    }

    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.portal.FileChooser", "OpenFile");
    m << q(o.parent_window) << q(o.title) << opts;
    // The dialog stays open as long as the user likes; the reply only carries the handle.
    auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      QDBusPendingReply<QDBusObjectPath> r = *w;
      if (r.isError()) {
        const QDBusError e = r.error();
        // These errors mean nobody answered at that name, path or interface, or the bus itself was
        // lost; any other error came from a portal that is there, and is reported as a failure.
        const bool absent = e.type() == QDBusError::ServiceUnknown || e.type() == QDBusError::UnknownObject ||
                            e.type() == QDBusError::UnknownInterface || e.type() == QDBusError::UnknownMethod ||
                            e.type() == QDBusError::NoReply || e.type() == QDBusError::Disconnected;
        finish(std::unexpected(gui::FileChooserError{
            absent ? gui::FileChooserError::Kind::NoPortal : gui::FileChooserError::Kind::Failed,
            (absent ? "no file chooser portal: " : "the file chooser failed: ") + e.message().toStdString()}));
        return;
      }
      if (r.value().path() != path_) listen(r.value().path());
      // The reply carries the unique name of the process that answered. Watching that name notices
      // a portal that restarts under the same well-known name, since the new process knows nothing
      // of this request.
      watch_portal(r.reply().service());
    });
  }

 public Q_SLOTS:
  // Code 0 is success and 1 a dismissed dialog. The `SLOT` strings in `listen` and `finish` name
  // this signature, so a change here has to be made there too, or the connection fails at run time
  // only.
  void response(uint code, const QVariantMap& results) {
    if (code == 1) return finish(std::vector<std::string>{});
    if (code != 0) {
      return finish(std::unexpected(gui::FileChooserError{gui::FileChooserError::Kind::Failed,
                                                          "the file chooser failed (response " +
                                                              std::to_string(code) + ")"}));
    }
    std::vector<std::string> paths;
    for (const QString& u : results.value("uris").toStringList()) {
      QUrl url(u);
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    finish(std::move(paths));
  }

 private:
  void listen(const QString& path) {
    // The first call has no earlier path to drop; a later one replaces it, so a single path is
    // subscribed at a time.
    if (!path_.isEmpty()) bus_.disconnect(kService, path_, kRequest, "Response", this, SLOT(response(uint, QVariantMap)));
    path_ = path;
    bus_.connect(kService, path_, kRequest, "Response", this, SLOT(response(uint, QVariantMap)));
  }

  void watch_portal(const QString& owner) {
    if (owner.isEmpty()) return;
    auto* watcher = new QDBusServiceWatcher(owner, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
      gone();
    });
    // It may have left before the watcher existed.
    QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
    m << owner;
    auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      QDBusPendingReply<bool> r = *w;
      // An error here says nothing about the portal, so the request goes on waiting. Both this
      // answer and the watcher may report the loss; `finish` ignores the second.
      if (!r.isError() && !r.value()) gone();
    });
  }

  void gone() {
    finish(std::unexpected(
        gui::FileChooserError{gui::FileChooserError::Kind::Failed, "the file chooser portal went away"}));
  }

  // The first outcome wins: `done_` is emptied before the callback runs, so a later signal or
  // reply returns at the top. Deletion is deferred because this runs inside the object's own slots
  // and lambdas.
  void finish(gui::FileChooserResult r) {
    if (!done_) return;
    bus_.disconnect(kService, path_, kRequest, "Response", this, SLOT(response(uint, QVariantMap)));
    auto done = std::move(done_);
    done_ = nullptr;
    deleteLater();
    done(std::move(r));
  }

  QDBusConnection bus_;
  gui::FileChooserCallback done_;
  QString path_;
};

}  // namespace

namespace gui {

void choose_files(const QDBusConnection& bus, const FileChooserOptions& options, FileChooserCallback done) {
  // Has to run before a message holding filters is sent, as QtDBus cannot marshal an unregistered
  // type. The static makes it happen once.
  static const bool registered = [] {
    qDBusRegisterMetaType<PortalRule>();
    qDBusRegisterMetaType<QList<PortalRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
    return true;
  }();
  (void)registered;
  if (!bus.isConnected()) {
    // Still later, from the event loop, so callers see one order whatever the outcome.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done)] {
          done(std::unexpected(FileChooserError{FileChooserError::Kind::NoPortal, "no file chooser portal: no session bus"}));
        },
        Qt::QueuedConnection);
    return;
  }
  (new Request(bus, std::move(done)))->start(options);
}

namespace {
// Empty means the session bus.
std::optional<QDBusConnection>& portal_bus_override() {
  static std::optional<QDBusConnection> bus;
  return bus;
}
}  // namespace

QDBusConnection portal_bus() {
  const auto& bus = portal_bus_override();
  return bus ? *bus : QDBusConnection::sessionBus();
}

// Applies to later calls that name no bus; a request already started keeps the connection it was
// given.
void set_portal_bus(std::optional<QDBusConnection> bus) { portal_bus_override() = std::move(bus); }

void choose_files(const FileChooserOptions& options, FileChooserCallback done) {
  choose_files(portal_bus(), options, std::move(done));
}

}  // namespace gui

#include "file_chooser.moc"
