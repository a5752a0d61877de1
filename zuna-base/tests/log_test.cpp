/*
 * Checks which log lines a filter lets through and how a line that passes is rendered. The table
 * sets ZUNA_LOG and goes through Filter::from_env, where text that cannot be parsed gives the
 * defaults, while the second test calls Filter::parse directly and sees the refusal itself. The
 * last test drives the process-wide logger from init to flush and reads what reached standard
 * output, so it has to put a filter back when it ends.
 */
#include "zuna-base/src/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuna-base/tests/env_var.hpp"

#include <cstdlib>
#include <optional>
#include <string>

using zuna::log::Filter;
using zuna::log::Level;

namespace {

using zuna::test_support::EnvVar;

struct Case {
  std::optional<std::string> zuna_log;  // nothing: unset
  std::string target;
  Level level;
  bool enabled;
};

}  // namespace

TEST(LogFilter, DirectiveTable) {
  // Each row is judged alone. In "zuna_core::gateway=error,trace" the bare trace is the default
  // for other targets, but zuna_core::gateway::tls falls under the gateway directive, whose limit
  // is error, so warn is off.
  const Case cases[] = {
      // Unset, empty, unparsable or not Unicode: the default directives as a whole.
      {std::nullopt, "zuna_core::gateway", Level::info, true},
      {std::nullopt, "zuna_core::gateway", Level::debug, false},
      {std::nullopt, "zuna_media::turn", Level::info, true},
      {std::nullopt, "zuna_video::linux", Level::info, false},
      {std::nullopt, "zuna_video::linux", Level::warn, true},
      {"", "zuna_core", Level::info, true},
      {" , ", "zuna_video", Level::info, false},
      {"not a filter!", "zuna_core", Level::info, true},
      {"not a filter!", "zuna_video", Level::warn, true},
      {"debug,zuna_core=loud", "zuna_video", Level::debug, false},  // no half-applied filter
      {"zuna_core=", "zuna_core", Level::info, true},
      {"=debug", "zuna_core", Level::debug, false},
      {"zuna_core=info=debug", "zuna_core", Level::debug, false},
      {"zuna_\xff=debug", "zuna_core", Level::debug, false},
      // A directive covers its sub-targets, and only at a "::" boundary.
      {"zuna_core=debug", "zuna_core::gateway", Level::debug, true},
      {"zuna_core=debug", "zuna_core::gateway", Level::trace, false},
      {"zuna_core=debug", "zuna_media::turn", Level::error, false},  // no default: off
      {"info,zuna_core=trace", "zuna_core2", Level::debug, false},
      {"info,zuna_core=trace", "zuna_core2", Level::info, true},
      // The most specific target wins, whatever the order.
      {"zuna_core=warn,zuna_core::gateway=trace", "zuna_core::gateway", Level::trace, true},
      {"zuna_core::gateway=trace,zuna_core=warn", "zuna_core::gateway", Level::trace, true},
      {"zuna_core::gateway=trace,zuna_core=warn", "zuna_core::store", Level::info, false},
      {"zuna_core::gateway=error,trace", "zuna_core::gateway::tls", Level::warn, false},
      // A repeated directive overrides the earlier one.
      {"zuna_core=debug,zuna_core=error", "zuna_core", Level::warn, false},
      // A bare target enables everything for it; levels are case-blind; spaces are ignored.
      {"zuna_media", "zuna_media::audio", Level::trace, true},
      {" WARN , zuna_core = Debug ", "zuna_core", Level::debug, true},
      {" WARN , zuna_core = Debug ", "zuna_media", Level::info, false},
  };
  for (const auto& c : cases) {
    // Set before from_env() reads it; nullopt leaves the variable unset, which is a different
    // input from the empty string.
    EnvVar env("ZUNA_LOG", c.zuna_log);
    Filter f = Filter::from_env();
    EXPECT_EQ(f.enabled(c.target, c.level), c.enabled)
        << "ZUNA_LOG=" << (c.zuna_log ? "\"" + *c.zuna_log + "\"" : "<unset>") << " target "
        << c.target << " level " << static_cast<int>(c.level);
  }
}

TEST(LogFilter, UnparsableTextIsRefusedWhole) {
  EXPECT_FALSE(Filter::parse("info,zuna_core=verbose"));
  EXPECT_FALSE(Filter::parse("zuna core=info"));
  EXPECT_FALSE(Filter::parse(""));
  // The bare level becomes the default and is not listed among the directives, so directives()
  // holds one entry and an unmatched target gets warn.
  auto f = Filter::parse("warn,zuna_core=info");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->directives(), (std::vector<zuna::log::Directive>{{"zuna_core", Level::info}}));
  EXPECT_EQ(f->max_level("elsewhere"), Level::warn);
}

TEST(LogOutput, LineCarriesTimeLevelTargetAndQuotedFieldsWithoutColourUnderNoColor) {
  EnvVar colour("NO_COLOR", "1");
  EnvVar filter("ZUNA_LOG", "zuna_core=debug");
  zuna::log::init();
  // A destructor puts the default filter back on every way out of the test, so later tests do not
  // inherit zuna_core=debug.
  struct Restore {
    ~Restore() { zuna::log::set_filter(Filter::default_filter()); }
  } restore;
  testing::internal::CaptureStdout();
  // The url has nothing to escape and is printed bare; the space, newline and quotes in the second
  // value force quoting, with the newline written as a backslash and n.
  zuna::log::debug_fields("zuna_core::gateway", "conectando ao gateway",
                          {{"url", "wss://127.0.0.1:1/g"}, {"motivo", "a b\n\"c\""}});
  zuna::log::info("zuna_media::turn", "turn: sem resposta {}", 3);  // filtered out
  // Output must be flushed before the capture ends, or the line could be missing from the text.
  zuna::log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  // The pattern has to match the whole output, so a stray line from the filtered call above would
  // also fail here.
  EXPECT_THAT(out, testing::MatchesRegex(
                       "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}Z DEBUG "
                       "zuna_core::gateway: conectando ao gateway url=wss://127.0.0.1:1/g "
                       "motivo=\"a b\\\\n\\\\\"c\\\\\"\"\n"));
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}
