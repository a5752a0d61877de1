/*
 * Checks the store's JSON helpers by value, then the log event for an opened gateway. The helper
 * tests compare results as maps or serialised text, so key order counts in the merge cases. The
 * trace test changes the process's log filter, captures standard output, and puts the default
 * filter back on its way out.
 */
#include "zuna-core/src/store/json_util.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace zuna::store {
namespace {

TEST(CountsOf, OnlyNonNegativeIntegersCount) {
  auto v = boost::json::parse(
      R"({"a":3,"b":-1,"c":"x","d":2.5,"e":18446744073709551615,"f":null,"g":0})");
  auto counts = counts_of(v.as_object());
  // Keys with an unusable value stay in the map with 0 instead of being left out, and the largest
  // unsigned 64-bit number passes unchanged.
  std::map<std::string, uint64_t> want{{"a", 3},  {"b", 0}, {"c", 0}, {"d", 0},
                                       {"e", UINT64_MAX}, {"f", 0}, {"g", 0}};
  EXPECT_EQ(counts, want);
}

TEST(MergeFields, CopiesAllButTypeKeepingOrder) {
  struct Case {
    const char* target;
    const char* source;
    const char* out;
  };
  // A target that is not an object becomes an empty one, even when the source has no fields to
  // give (null <- 7 yields {}). A key already present keeps its place: "a" stays second while
  // going from 0 to 5.
  const Case cases[] = {
      {"[1,2]", R"({"t":"account","a":1})", R"({"a":1})"},
      {R"({"x":1,"a":0,"y":2})", R"({"t":"u","a":5,"z":{"k":[1]}})", R"({"x":1,"a":5,"y":2,"z":{"k":[1]}})"},
      {R"({"x":1})", "[3]", R"({"x":1})"},
      {"null", "7", "{}"},
  };
  for (const auto& c : cases) {
    auto target = boost::json::parse(c.target);
    merge_fields(target, boost::json::parse(c.source));
    EXPECT_EQ(boost::json::serialize(target), c.out) << c.target << " <- " << c.source;
  }
}

TEST(PickText, EnglishFallsBackToPortugueseWhenEmpty) {
  EXPECT_EQ(pick_text(true, string_pair("Olá", "Hello")), "Hello");
  EXPECT_EQ(pick_text(false, string_pair("Olá", "Hello")), "Olá");
  EXPECT_EQ(pick_text(true, string_pair("Olá", "")), "Olá");
}

}  // namespace
}  // namespace zuna::store

#include "zuna-base/src/log.hpp"
#include "zuna-core/tests/temp_dir.hpp"

namespace zuna::store {
namespace {

TEST(TraceGatewayOpened, DebugEventOfTheStoreTarget) {
  test::ScopedEnv colour("NO_COLOR", "1");
  test::ScopedEnv filter("ZUNA_LOG", "zuna_core::store=debug");
  log::init();
  // A destructor restores the filter, so it also runs if the test leaves early.
  struct Restore {
    ~Restore() { log::set_filter(log::Filter::default_filter()); }
  } restore;
  testing::internal::CaptureStdout();
  trace_gateway_opened(true);
  log::set_filter(*log::Filter::parse("zuna_core::store=info"));
  trace_gateway_opened(false);  // filtered out
  // Flushed before the capture ends, so that the text being searched includes both calls' output.
  log::flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("zuna_core::store"), std::string::npos) << out;
  EXPECT_NE(out.find("gateway abriu me=true"), std::string::npos) << out;
  EXPECT_EQ(out.find("me=false"), std::string::npos) << out;
}

}  // namespace
}  // namespace zuna::store
