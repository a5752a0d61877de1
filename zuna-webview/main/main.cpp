// tavro-zuna-webview: shows mini-apps in web views inside the app's X11 window, driven by JSON
// lines on standard input, reporting on standard output.
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <csignal>
#include <thread>

#include "zuna-webview/src/host.hpp"
#include "zuna-webview/src/ipc.hpp"

int main(int argc, char** argv) {
  // A parent that went away must end us through the failed write (status 0), not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    zuna::webview::write_stdout_line(zuna::webview::ready_event(false));
    return 1;
  }
  std::thread(zuna::webview::read_commands).detach();
  zuna::webview::write_stdout_line(zuna::webview::ready_event(true));
  gtk_main();
  return 0;
}
