// Stands in for the program in the updater's tests: appends one line to $UPDATE_STUB_OUT with
// its arguments (tab-separated) and, when $UPDATE_STUB_WATCH names a pid, whether it is alive.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("UPDATE_STUB_OUT");
  if (!out) return 0;
  std::string line = "args=" + std::to_string(argc - 1);
  for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
  if (const char* w = std::getenv("UPDATE_STUB_WATCH")) {
    long pid = std::strtol(w, nullptr, 10);
    bool alive = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    line += alive ? "\twatched=alive" : "\twatched=gone";
  }
  line += "\n";
  if (FILE* f = std::fopen(out, "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
  return 0;
}
