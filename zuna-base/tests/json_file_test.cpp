/*
 * Writes small files to a temporary folder and checks that reading gives the object's keys, or an
 * empty object for other content.
 */
#include "zuna-base/src/json/file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(JsonObjectFile, ObjectOrNothing) {
  // The process id keeps parallel runs out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("json-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    const char* text;
    // Top-level keys expected; the nested "c" is not counted.
    std::size_t keys;
  };
  const Case cases[] = {
      {"object.json", R"({"a":1,"b":{"c":[true]}})", 2},
      {"empty.json", "", 0},
      {"broken.json", R"({"a":)", 0},
      {"array.json", "[1,2]", 0},
      {"string.json", R"("text")", 0},
      {"trailing.json", R"({"a":1} x)", 0},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read.
    std::ofstream(dir / c.name, std::ios::binary) << c.text;
    EXPECT_EQ(zuna::json::read_object_file(dir / c.name).size(), c.keys) << c.name;
  }
  const boost::json::object read = zuna::json::read_object_file(dir / "object.json");
  EXPECT_EQ(read.at("b").at("c").at(0), true);
  EXPECT_TRUE(zuna::json::read_object_file(dir / "missing.json").empty());
  EXPECT_TRUE(zuna::json::read_object_file(dir).empty()) << "a directory is not a file";
  fs::remove_all(dir);
}

}  // namespace
