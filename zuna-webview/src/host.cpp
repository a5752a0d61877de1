/*
 * Applies JSON commands from standard input to a table of web views keyed by id. read_commands
 * parses lines on its own thread and queues each value on the default main context, where
 * run_queued passes it to handle_host_command. The table is therefore used on the main loop's
 * thread alone and needs no lock. The end of input is queued the same way and at the same
 * priority, so commands read earlier run before the process exits.
 */
#include "zuna-webview/src/host.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "zuna-webview/src/ipc.hpp"
#include "zuna-webview/src/view.hpp"

namespace zuna::webview {

namespace {

std::map<std::string, std::unique_ptr<View>>& views() {
  static auto* table = new std::map<std::string, std::unique_ptr<View>>();  // lives to the exit
  return *table;
}

gboolean run_queued(gpointer data) {
  auto* cell = static_cast<std::unique_ptr<boost::json::value>*>(data);
  if (*cell) {
    handle_host_command(**cell);
    cell->reset();
  }
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, whether or not it ever ran, so the cell is freed
// in both cases.
void free_queued(gpointer data) { delete static_cast<std::unique_ptr<boost::json::value>*>(data); }

gboolean quit_on_end_of_input(gpointer) {
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace

// Holds the stdout lock over text, newline and flush, so lines from different threads can't mix. A
// failed write ends the process with status 0, which relies on SIGPIPE being ignored.
void write_stdout_line(const std::string& line) {
  flockfile(stdout);
  const bool ok = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fputc('\n', stdout) != EOF &&
                  std::fflush(stdout) == 0;
  funlockfile(stdout);
  if (!ok) ::_exit(0);
}

void handle_host_command(const boost::json::value& value) {
  auto command = read_command(value);
  if (!command) return;
  auto& table = views();
  const std::string& id = command->id;
  if (command->op == "bounds") {
    auto it = table.find(id);
    if (it == table.end()) return;
    const auto* visible = command->body.if_contains("visible");
    // A missing or non-boolean "visible" counts as hidden, and then the rectangle in the body
    // isn't read.
    const bool show = visible && visible->is_bool() && visible->get_bool();
    it->second->set_bounds(show, show ? read_rect(command->body) : Rect{});
  } else if (command->op == "close") {
    table.erase(id);
  } else if (command->op == "open") {
    // The old view goes before the new one is made, so a failed reopen leaves no view under this
    // id.
    table.erase(id);
    auto view = create_webview_window(id, command->body, write_stdout_line);
    if (!view) {
      write_stdout_line(failed_event(id, view.error()));
      return;
    }
    table[id] = std::move(*view);
  } else if (command->op == "post") {
    auto it = table.find(id);
    if (it == table.end()) return;
    const auto* msg = command->body.if_contains("msg");
    it->second->post(msg ? *msg : boost::json::value(nullptr));
  }
}

void read_commands() {
  GMainContext* context = g_main_context_ref(g_main_context_default());
  flockfile(stdin);
  std::string line;
  for (;;) {
    line.clear();
    int c = 0;
    bool ended = false;
    // The app's lines have no length limit: they are its own.
    while ((c = getc_unlocked(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF) {
      ended = true;
      // A last line without a newline is still handled before the loop ends.
      if (line.empty()) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Invalid UTF-8 ends reading and so the program, while a line that merely fails to parse is
    // skipped.
    if (!valid_utf8(line)) break;
    if (auto v = parse_line(line)) {
      auto* cell = new std::unique_ptr<boost::json::value>(std::make_unique<boost::json::value>(std::move(*v)));
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
      g_source_set_callback(source, run_queued, cell, free_queued);
      g_source_attach(source, context);
      g_source_unref(source);
    }
    if (ended) break;
  }
  funlockfile(stdin);
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT_IDLE);
  g_source_set_callback(source, quit_on_end_of_input, nullptr, nullptr);
  g_source_attach(source, context);
  g_source_unref(source);
  g_main_context_unref(context);
}

}  // namespace zuna::webview
