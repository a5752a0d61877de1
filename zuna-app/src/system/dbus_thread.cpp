/*
 * Starts one Qt thread on first use, under a mutex, and registers a routine that stops it when the
 * application object is destroyed.
 */
#include "zuna-app/src/system/dbus_thread.hpp"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace zuna::system {

namespace {

std::mutex mu;
QThread* current = nullptr;

void stop_thread() {
  QThread* t;
  {
    std::lock_guard l(mu);
    t = std::exchange(current, nullptr);
  }
  if (!t) return;
  // Waits with the lock released, so work finishing on the thread can still take `mu`.
  t->quit();
  t->wait();
  delete t;
}

}  // namespace

QThread* dbus_thread() {
  std::lock_guard l(mu);
  if (!current) {
    current = new QThread;
    current->setObjectName(QStringLiteral("zuna-dbus"));
    current->start();
    qAddPostRoutine(stop_thread);
  }
  return current;
}

}  // namespace zuna::system
