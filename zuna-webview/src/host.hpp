// The program's command loop: the view table on the GTK main thread, the command handler, the
// reader thread that queues one command per line, and the one writer of event lines.
#pragma once

#include <boost/json/value.hpp>

#include <string>

namespace zuna::webview {

// Writes one line and flushes; exits with status 0 at once when that fails (the app is gone).
void write_stdout_line(const std::string& line);
// Runs one command on the GTK main thread.
void handle_host_command(const boost::json::value& command);
// The reader thread's body: one queued command per line, then the end-of-input exit.
void read_commands();

}  // namespace zuna::webview
