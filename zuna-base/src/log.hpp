// Logging with targets ("zuna_core::gateway") and filter directives from ZUNA_LOG.
//
// Directives are a comma-separated list of `level` (the default) or `target=level`; a bare
// `target` enables everything for it. A directive for a target covers its sub-targets
// ("zuna_core" covers "zuna_core::gateway"); the longest matching target wins. An unset,
// empty or unparsable ZUNA_LOG gives the default directives as a whole: a half-applied
// filter would hide exactly the logs someone asked for.
//
// Lines go to standard output on spdlog: UTC time, level, target, message, then fields as
// key=value (a value with white space, quotes, '=' or control characters is quoted and
// escaped, so a record is always one line). Colours only when NO_COLOR is unset or empty and
// standard output is a terminal.
#pragma once

#include <fmt/format.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuna::log {

enum class Level { error = 0, warn = 1, info = 2, debug = 3, trace = 4 };

inline constexpr std::string_view kDefaultDirectives = "warn,zuna_core=info,zuna_media=info";

struct Directive {
  std::string target;  // empty: the default for every target
  Level level;
  bool operator==(const Directive&) const = default;
};

class Filter {
 public:
  // Parses directives; nothing when any directive is malformed.
  static std::optional<Filter> parse(std::string_view directives);
  // The default directives.
  static Filter default_filter();
  // ZUNA_LOG, falling back to the default as a whole.
  static Filter from_env();

  // Most verbose level enabled for a target; nothing when the target is silenced entirely.
  std::optional<Level> max_level(std::string_view target) const;
  bool enabled(std::string_view target, Level level) const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
  std::optional<Level> default_;  // unset: off when no directive matches
};

struct Field {
  std::string_view name;
  std::string value;
};

// Installs the process-wide subscriber (filter from ZUNA_LOG, colours unless NO_COLOR).
// Safe to call more than once; the last call wins. Until called, the default filter applies.
void init();
// Replaces the filter (tests, and init()).
void set_filter(Filter filter);
bool enabled(std::string_view target, Level level);
// Writes one record; callers normally use the level helpers below.
void write(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});
void flush();

template <typename... Args>
void log(Level level, std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (!enabled(target, level)) return;
  write(level, target, fmt::format(f, std::forward<Args>(args)...));
}

#define ZUNA_LOG_LEVEL_FN(name)                                                               \
  template <typename... Args>                                                                 \
  void name(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {         \
    log(Level::name, target, f, std::forward<Args>(args)...);                                 \
  }                                                                                           \
  inline void name##_fields(std::string_view target, std::string_view message,               \
                            std::initializer_list<Field> fields) {                            \
    if (enabled(target, Level::name)) write(Level::name, target, message, fields);            \
  }
ZUNA_LOG_LEVEL_FN(error)
ZUNA_LOG_LEVEL_FN(warn)
ZUNA_LOG_LEVEL_FN(info)
ZUNA_LOG_LEVEL_FN(debug)
ZUNA_LOG_LEVEL_FN(trace)
#undef ZUNA_LOG_LEVEL_FN

}  // namespace zuna::log
