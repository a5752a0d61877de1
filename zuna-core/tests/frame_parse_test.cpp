// Large gateway frames are parsed into arenas whose first blocks are reused from frame to frame.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <optional>
#include <string>

#include "zuna-base/src/json/text.hpp"
#include "zuna-core/src/frame_parse.hpp"

namespace zuna {
namespace {

// A frame past the arena threshold whose strings are too long to sit inside their values, so
// they live in the arena and name the frame they came from.
std::string large_frame(const std::string& tag) {
  std::string text = R"({"t":"history","tag":")" + tag + R"(","pad":[)";
  for (size_t i = 0; text.size() < gateway::kArenaFrameBytes + 1000; ++i)
    text += (i ? "," : "") + ("\"" + tag + " linha " + std::to_string(i) + "\"");
  return text + "]}";
}

TEST(FrameParse, APartKeptFromALargeFrameOutlivesTheLargeFramesAfterIt) {
  std::optional<boost::json::value> kept;
  {
    auto first = gateway::parse_frame(large_frame("primeiro quadro"));
    ASSERT_TRUE(first);
    kept.emplace(first->at("pad"));  // a copy on the frame's arena
  }
  for (int i = 0; i < 4; ++i) {
    const std::string tag = "quadro seguinte " + std::to_string(i);
    auto later = gateway::parse_frame(large_frame(tag));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->at("tag").as_string(), tag);
  }
  const auto expected = json::parse(large_frame("primeiro quadro"));
  ASSERT_TRUE(expected);
  EXPECT_EQ(*kept, expected->at("pad"));
}

// Trees far larger than their text (small numbers, empty containers) outgrow the first block;
// a frame larger than the earlier ones gets a block of its own.
TEST(FrameParse, LargeFramesOfEveryShapeReadAsThePlainParserReadsThem) {
  const auto repeated = [](std::string_view item, size_t bytes) {
    std::string s = "[";
    while (s.size() < bytes) s += std::string(s.size() > 1 ? "," : "") + std::string(item);
    return s + "]";
  };
  const std::string cases[] = {
      large_frame("texto"),
      repeated("1", 3 * gateway::kArenaFrameBytes),
      repeated("[]", 2 * gateway::kArenaFrameBytes),
      repeated(R"({"a":{"b":[true,null,2.5e300]}})", 2 * gateway::kArenaFrameBytes),
      large_frame(std::string(200, 'x')),
      repeated(R"("mensagem com acentuação ção")", 20 * gateway::kArenaFrameBytes),
  };
  for (const auto& text : cases) {
    auto got = gateway::parse_frame(text);
    auto expected = json::parse(text);
    ASSERT_TRUE(got) << text.substr(0, 40);
    ASSERT_TRUE(expected);
    EXPECT_EQ(*got, *expected) << text.substr(0, 40);
  }
}

}  // namespace
}  // namespace zuna
