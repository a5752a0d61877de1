// The one Qt thread, `zuna-dbus`, on which the desktop's session-bus services run: QtDBus
// delivers replies and signals through a Qt event loop, and none of these services may hold
// the UI thread. Started on first use; stopped (its objects deleted) when the application
// object goes, so a later application starts a fresh one.
//
// Thread contract: call with a live QCoreApplication, from any thread.
#pragma once

class QThread;

namespace zuna::system {

QThread* dbus_thread();

}  // namespace zuna::system
