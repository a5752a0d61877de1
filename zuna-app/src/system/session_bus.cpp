/*
 * Turns queued commands into D-Bus traffic. A sender's waker posts a step to the task's thread;
 * the step moves new commands into a local queue and runs them until one starts an asynchronous
 * call, and the reply to that call resumes the queue. The last badge count and the cookie of the
 * current keep-awake hold carry over from one command to the next.
 */
#include "zuna-app/src/system/session_bus.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "zuna-app/src/system/dbus_thread.hpp"
#include "zuna-base/src/log.hpp"

namespace zuna::system {

namespace {

constexpr std::string_view kLog = "tavro_zuna::system::bus";
const QString kReason = QStringLiteral("Camera or screen in a voice room");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kSessionManager = QStringLiteral("org.gnome.SessionManager");
const QString kSessionManagerPath = QStringLiteral("/org/gnome/SessionManager");

std::atomic<uint64_t> task_counter{0};

// Lets a sender's waker reach the task without outliving it.
struct Mailbox {
  // Held both while posting and while clearing the target, so the task cannot be destroyed between
  // the null check and the post.
  std::mutex mu;
  QObject* target = nullptr;
};

// Apart from the mailbox, the members have no lock: once the task is moved and started, they are
// touched only on its own thread.
class SessionBusTask : public QObject {
 public:
  SessionBusTask(Receiver<BusCmd> rx, std::string address)
      : rx_(std::move(rx)), address_(std::move(address)), mailbox_(std::make_shared<Mailbox>()) {
    // Qt keeps connections by name for the whole process, so each task needs a name of its own; a
    // reused one would hand back the existing connection.
    name_ = QStringLiteral("zuna-bus-%1").arg(++task_counter);
  }
  ~SessionBusTask() override {
    {
      // Cleared before anything else is torn down; a waker that still fires afterwards finds no
      // target and does nothing. Calls already posted to this object are discarded by Qt on
      // destruction.
      std::lock_guard l(mailbox_->mu);
      mailbox_->target = nullptr;
    }
    rx_.set_waker(nullptr);
    if (connected_) QDBusConnection::disconnectFromBus(name_);
  }

  // On the task's thread.
  void start() {
    conn_ = address_.empty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)
                             : QDBusConnection::connectToBus(QString::fromStdString(address_), name_);
    connected_ = true;
    if (!conn_.isConnected()) {
      log::info_fields(kLog, "sem barramento da sessão: sem número no lançador",
                       {{"error", conn_.lastError().message().toStdString()}});
      return end();
    }
    {
      std::lock_guard l(mailbox_->mu);
      mailbox_->target = this;
    }
    // Captures the mailbox instead of `this`, and only posts, because it can run on a sender's
    // thread.
    rx_.set_waker([box = mailbox_] {
      std::lock_guard l(box->mu);
      if (auto* t = box->target)
        QMetaObject::invokeMethod(t, [t] { static_cast<SessionBusTask*>(t)->step(); }, Qt::QueuedConnection);
    });
  }

 private:
  enum class Service { ScreenSaver, SessionManager };
  struct Held {
    uint32_t cookie;
    Service service;
  };

  // Can run at any time: while a call is in flight it only collects commands. For a switch-on
  // followed by a badge of 3, the badge waits in pending_ until the inhibit reply brings
  // finished() here again.
  void step() {
    if (ended_) return;
    for (auto& c : rx_.drain()) pending_.push_back(std::move(c));
    while (!busy_ && !pending_.empty()) {
      BusCmd c = std::move(pending_.front());
      pending_.pop_front();
      run(c);
    }
    // Tested after the queue has been worked off, so commands sent just before the last sender
    // went away still run and an outstanding reply is awaited.
    if (!busy_ && pending_.empty() && rx_.is_finished()) end();
  }

  // Every path that sets busy_ has to end here; otherwise the flag stays set and the queue stalls.
  void finished() {
    busy_ = false;
    step();
  }

  void run(const BusCmd& c) {
    if (const auto* b = std::get_if<BusCmd::Badge>(&c.kind)) {
      last_count_ = b->count;
      set_launcher_badge(last_count_, false);
    } else if (std::holds_alternative<BusCmd::Urgent>(c.kind)) {
      // The signal carries count and urgency together, so the last count is sent again: a badge of
      // 3 followed by Urgent gives count 3 with urgent true, and the next badge clears the
      // urgency.
      set_launcher_badge(last_count_, true);
    } else if (std::get<BusCmd::Inhibit>(c.kind).on) {
      if (!held_) inhibit();
    } else if (held_) {
      // Emptied before the call goes out, so a later switch-on asks for a new hold even if this
      // release fails.
      release(*std::exchange(held_, std::nullopt));
    }
  }

  // A signal has no reply, so busy_ is left alone and the next command can follow at once.
  void set_launcher_badge(uint32_t count, bool urgent) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/ai/melvaro/zuna"),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Update"));
    QVariantMap props;
    // The C++ type decides the D-Bus type: qint64 is sent as `x`, while a bare uint32_t would be
    // sent as `u`.
    props.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    props.insert(QStringLiteral("count-visible"), count != 0);
    props.insert(QStringLiteral("urgent"), urgent);
    m << QStringLiteral("application://tavro-zuna.desktop") << props;
    if (!conn_.send(m)) log::debug_fields(kLog, "LauncherEntry não foi", {{"error", conn_.lastError().message().toStdString()}});
  }

  // Calls `m` and hands `then` the cookie, or none when the reply is not one.
  void call_for_cookie(const QDBusMessage& m, std::function<void(std::optional<uint32_t>)> then) {
    busy_ = true;
    auto* w = new QDBusPendingCallWatcher(conn_.asyncCall(m), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [then = std::move(then)](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusMessage r = w->reply();
      // Only a reply of exactly one uint32 counts; errors and other shapes all become nullopt,
      // which leaves callers a single failure path.
      if (r.type() == QDBusMessage::ReplyMessage && r.signature() == QLatin1String("u"))
        then(r.arguments().at(0).toUInt());
      else
        then(std::nullopt);
    });
  }

  // Asks the screen saver service first and the session manager only when no cookie came back.
  // busy_ stays set across both calls, so no other command runs between them.
  void inhibit() {
    QDBusMessage ss = QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath, kScreenSaver, QStringLiteral("Inhibit"));
    ss << QStringLiteral("Tavro Fanu") << kReason;
    call_for_cookie(ss, [this](std::optional<uint32_t> cookie) {
      if (cookie) {
        held_ = Held{*cookie, Service::ScreenSaver};
        return finished();
      }
      QDBusMessage sm =
          QDBusMessage::createMethodCall(kSessionManager, kSessionManagerPath, kSessionManager, QStringLiteral("Inhibit"));
      sm << QStringLiteral("ai.melvaro.zuna") << 0u << kReason << 8u;
      call_for_cookie(sm, [this](std::optional<uint32_t> cookie) {
        if (cookie) held_ = Held{*cookie, Service::SessionManager};
        else log::info(kLog, "nenhum serviço para manter a tela acordada");
        finished();
      });
    });
  }

  // A cookie means something only to the service that issued it, and the two spell the method
  // differently, hence the service kept in Held.
  void release(Held h) {
    QDBusMessage m = h.service == Service::ScreenSaver
                         ? QDBusMessage::createMethodCall(kScreenSaver, kScreenSaverPath, kScreenSaver,
                                                          QStringLiteral("UnInhibit"))
                         : QDBusMessage::createMethodCall(kSessionManager, kSessionManagerPath, kSessionManager,
                                                          QStringLiteral("Uninhibit"));
    m << h.cookie;
    busy_ = true;
    auto* w = new QDBusPendingCallWatcher(conn_.asyncCall(m), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      if (w->isError()) log::debug_fields(kLog, "inibição não saiu", {{"error", w->error().message().toStdString()}});
      finished();
    });
  }

  void end() {
    // Deletion is deferred, so this flag stops steps that are still queued ahead of it.
    ended_ = true;
    deleteLater();
  }

  Receiver<BusCmd> rx_;
  std::string address_;
  std::shared_ptr<Mailbox> mailbox_;
  QString name_;
  QDBusConnection conn_{QString()};
  bool connected_ = false;
  bool busy_ = false;
  bool ended_ = false;
  std::deque<BusCmd> pending_;
  uint32_t last_count_ = 0;
  std::optional<Held> held_;
};

}  // namespace

void spawn_session_bus_task(Receiver<BusCmd> rx, std::string address) {
  QThread* thread = dbus_thread();
  auto* task = new SessionBusTask(std::move(rx), std::move(address));
  task->moveToThread(thread);
  QObject::connect(thread, &QThread::finished, task, &QObject::deleteLater);
  // Queued so that the connection is made on the bus thread, after the move.
  QMetaObject::invokeMethod(task, [task] { task->start(); }, Qt::QueuedConnection);
}

}  // namespace zuna::system
