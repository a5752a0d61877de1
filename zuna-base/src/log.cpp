/*
 * Turns filter directives into per-target level decisions, and log records into lines on standard
 * output. One process-wide state holds the active filter and the spdlog logger behind a shared
 * mutex: level checks read the filter under a shared lock, while init and set_filter replace it
 * under an exclusive one. Writing a record does not consult the filter, so callers check enabled
 * first, as the level helpers do. The logger is built by init or, failing that, by the first
 * write.
 */
#include "zuna-base/src/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace zuna::log {
namespace {

std::optional<Level> parse_level(std::string_view s) {
  // Only the input is folded to lower case, so the words compared against must be lower case
  // already: "WARN" matches, "warning" fails on length.
  auto eq = [&](std::string_view w) {
    if (s.size() != w.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != w[i]) return false;
    return true;
  };
  if (eq("error")) return Level::error;
  if (eq("warn")) return Level::warn;
  if (eq("info")) return Level::info;
  if (eq("debug")) return Level::debug;
  if (eq("trace")) return Level::trace;
  return std::nullopt;
}

// Strips spaces and tabs only; a line break stays in and makes the directive malformed.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool valid_target(std::string_view t) {
  // An empty name is refused, so "=info" makes the whole filter malformed.
  if (t.empty()) return false;
  for (char c : t) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// "zuna_core" covers "zuna_core" and "zuna_core::x", not "zuna_core2".
bool covers(std::string_view directive, std::string_view target) {
  if (target.size() < directive.size() || target.substr(0, directive.size()) != directive)
    return false;
  // The prefix test above guarantees the target is at least as long as the directive, so substr
  // cannot throw; for "zuna_core2" it yields "2", which is not "::".
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

spdlog::level::level_enum to_spd(Level l) {
  switch (l) {
    case Level::error: return spdlog::level::err;
    case Level::warn: return spdlog::level::warn;
    case Level::info: return spdlog::level::info;
    case Level::debug: return spdlog::level::debug;
    case Level::trace: return spdlog::level::trace;
  }
  // Reached only for a value outside the enumerators.
  return spdlog::level::info;
}

// The mutex guards both members. The filter is in force from construction; the logger stays null
// until init or the first write.
struct State {
  std::shared_mutex mu;
  Filter filter = Filter::default_filter();
  std::shared_ptr<spdlog::logger> logger;
};

State& state() {
  static State* s = new State();  // never destroyed: engine threads may log during exit
  return *s;
}

// Our level names (spdlog would say "warning" and "critical"), padded to one width.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name = "TRACE";
    switch (msg.level) {
      case spdlog::level::err:
      case spdlog::level::critical: name = "ERROR"; break;
      case spdlog::level::warn: name = " WARN"; break;
      case spdlog::level::info: name = " INFO"; break;
      case spdlog::level::debug: name = "DEBUG"; break;
      default: break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog copies a pattern formatter by cloning its custom flags; this one adds no state, so a
  // fresh instance will do.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

std::shared_ptr<spdlog::logger> make_logger() {
  const char* nc = std::getenv("NO_COLOR");
  bool colour = !(nc && *nc);
  std::shared_ptr<spdlog::sinks::sink> sink;
  if (colour) {
    // Automatic: escape sequences only when standard output is a terminal.
    sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
  } else {
    sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  }
  // The pattern ends the time with a literal Z, which is true only with UTC.
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // Time, level, then the already-built "target: message fields" text.
  formatter->add_flag<LevelFlag>('L').set_pattern(colour ? "%Y-%m-%dT%H:%M:%S.%fZ %^%L%$ %v"
                                                         : "%Y-%m-%dT%H:%M:%S.%fZ %L %v");
  sink->set_formatter(std::move(formatter));
  auto logger = std::make_shared<spdlog::logger>("zuna", sink);
  // The logger passes everything so that the filter alone decides; spdlog's default level would
  // drop debug and trace.
  logger->set_level(spdlog::level::trace);
  // Warnings and errors are flushed at once; lower levels may sit in the stream's buffer until
  // flush.
  logger->flush_on(spdlog::level::warn);
  return logger;
}

// A value with a space, quote, '=' or control character is quoted and escaped, so one record
// stays one line and its fields stay separable.
void append_field_value(std::string& line, std::string_view v) {
  // An empty value is not plain: it is written as "" so the field visibly has a value.
  bool plain = !v.empty();
  // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and count as control
  // characters.
  for (unsigned char c : v)
    if (c <= ' ' || c == '"' || c == '=' || c == '\\' || c == 0x7f) plain = false;
  if (plain) {
    line.append(v);
    return;
  }
  line.push_back('"');
  for (unsigned char c : v) {
    switch (c) {
      case '"': line.append("\\\""); break;
      case '\\': line.append("\\\\"); break;
      case '\n': line.append("\\n"); break;
      case '\r': line.append("\\r"); break;
      case '\t': line.append("\\t"); break;
      default:
        // An escape byte, for example, becomes the four characters \x1b; bytes from 0x80 up pass
        // through unchanged.
        if (c < ' ' || c == 0x7f) {
          line.append(fmt::format("\\x{:02x}", c));
        } else {
          line.push_back(static_cast<char>(c));
        }
    }
  }
  line.push_back('"');
}

}  // namespace

// Blank parts are skipped and a later bare level replaces an earlier one: "warn,,a=info," gives
// the default warn and one directive.
std::optional<Filter> Filter::parse(std::string_view text) {
  Filter f;
  bool any = false;
  while (true) {
    size_t comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    if (!part.empty()) {
      any = true;
      size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        // Levels are tried before targets, so a bare "info" sets the default and cannot name a
        // target.
        if (auto lvl = parse_level(part)) {
          f.default_ = *lvl;
        } else if (valid_target(part)) {
          f.directives_.push_back({std::string(part), Level::trace});
        } else {
          return std::nullopt;
        }
      } else {
        std::string_view target = trim(part.substr(0, eq));
        auto lvl = parse_level(trim(part.substr(eq + 1)));
        if (!lvl || !valid_target(target)) return std::nullopt;
        f.directives_.push_back({std::string(target), *lvl});
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Text with only blanks and commas counts as no filter; returning the empty one would silence
  // every target.
  if (!any) return std::nullopt;
  return f;
}

// Dereferences without a check, so the default directives must stay parsable when they are edited.
Filter Filter::default_filter() { return *parse(kDefaultDirectives); }

Filter Filter::from_env() {
  const char* v = std::getenv("ZUNA_LOG");
  if (!v) return default_filter();
  if (auto f = parse(v)) return *f;
  return default_filter();
}

// With the default directives, "zuna_core::gateway" gets info and "other" falls to the bare warn.
// With "a=debug" alone, "other" gets nothing.
std::optional<Level> Filter::max_level(std::string_view target) const {
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    // Later directives of equal length win, as a repeated directive overrides.
    if (covers(d.target, target) && (!best || d.target.size() >= best->target.size())) best = &d;
  }
  if (best) return best->level;
  return default_;
}

bool Filter::enabled(std::string_view target, Level level) const {
  auto max = max_level(target);
  // Lower numbers are more severe: under a maximum of info (2), warn (1) passes and debug (3) does
  // not.
  return max && static_cast<int>(level) <= static_cast<int>(*max);
}

void set_filter(Filter filter) {
  auto& s = state();
  std::unique_lock lock(s.mu);
  s.filter = std::move(filter);
}

void init() {
  // Built before the lock is taken, so other threads wait only for the swap.
  auto logger = make_logger();
  auto& s = state();
  std::unique_lock lock(s.mu);
  s.filter = Filter::from_env();
  s.logger = std::move(logger);
}

bool enabled(std::string_view target, Level level) {
  auto& s = state();
  std::shared_lock lock(s.mu);
  return s.filter.enabled(target, level);
}

void write(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields) {
  auto& s = state();
  std::shared_ptr<spdlog::logger> logger;
  {
    std::shared_lock lock(s.mu);
    // The copied pointer keeps the logger alive if init replaces it meanwhile, and lets formatting
    // and output run without the lock.
    logger = s.logger;
  }
  if (!logger) {
    std::unique_lock lock(s.mu);
    // Checked again because another thread may have installed a logger between the two locks.
    if (!s.logger) s.logger = make_logger();
    logger = s.logger;
  }
  std::string line;
  line.reserve(target.size() + message.size() + 16);
  line.append(target).append(": ").append(message);
  for (const auto& f : fields) {
    line.push_back(' ');
    line.append(f.name).push_back('=');
    append_field_value(line, f.value);
  }
  // The line goes in as an argument, not as the format string, so braces in a message are printed
  // as they are.
  logger->log(to_spd(level), "{}", line);
}

void flush() {
  auto& s = state();
  // A shared lock is enough: the pointer is only read here.
  std::shared_lock lock(s.mu);
  if (s.logger) s.logger->flush();
}

}  // namespace zuna::log
