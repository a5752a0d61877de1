// The committed asset folders hold every file the views and the text system ask for by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Anchored at the source directory the build passes in, so the working directory does not matter.
const fs::path kAssets = fs::path(ZUNA_SOURCE_DIR) / "assets";

// Gives an empty string when the file cannot be opened; the callers' checks on the content then
// fail and name the path.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The icon vocabulary the views refer to, plus heart for the pets page.
const std::set<std::string> kIcons = {
    "arrow-down", "arrow-left", "arrow-right", "arrow-up", "audio-lines", "ban", "bell-off",
    "bell", "calendar-plus", "calendar", "check", "chevron-down", "chevron-left",
    "chevron-right", "circle-check", "circle-dashed", "circle-dot", "circle", "clock-3",
    "compass", "copy", "corner-up-left", "crown", "door-open", "download", "ellipsis", "expand",
    "external-link", "eye-off", "file-text", "flag", "folder-plus", "git-branch", "globe",
    "grip-vertical", "hash", "headphone-off", "headphones", "history", "house", "image-up",
    "image", "key-round", "keyboard", "layout-grid", "link", "lock", "log-out", "megaphone",
    "message-circle-question", "message-circle", "message-square", "mic-off", "mic",
    "monitor-up", "monitor-x", "music-2", "newspaper", "package", "paperclip", "pencil",
    "phone-off", "phone", "picture-in-picture-2", "pin", "play", "plus", "power", "radio",
    "refresh-cw", "search", "send", "settings-2", "settings", "shield-check", "shield", "shrink",
    "smile", "sparkles", "star", "tavro-mark", "timer", "trash-2", "trophy", "user-minus",
    "user-plus", "user-x", "user", "users", "video-off", "video", "volume-1", "volume-2",
    "volume-x", "wand-sparkles", "wifi-off", "wifi", "x", "zoom-in", "zoom-out", "heart"};

}  // namespace

TEST(Assets, IconFolderHoldsExactlyTheVocabularyAsSvg) {
  // A set drops repeats, so a name listed twice, or one added without raising this count, stops
  // the test here.
  ASSERT_EQ(kIcons.size(), 101u);
  std::set<std::string> found;
  for (const auto& e : fs::directory_iterator(kAssets / "icons")) {
    // Other files, such as the licence, are not icons and do not count as unexpected.
    if (e.path().extension() != ".svg") continue;
    // The name without its extension: "bell-off.svg" counts as "bell-off".
    found.insert(e.path().stem().string());
    std::string svg = read_all(e.path());
    EXPECT_NE(svg.find("<svg"), std::string::npos) << e.path();
    // A file cut short would still have its opening tag, hence the look for the closing one.
    EXPECT_NE(svg.find("</svg>"), std::string::npos) << e.path();
    // Drawn as a mask in one tint: no fixed colours.
    EXPECT_EQ(svg.find("fill=\"#"), std::string::npos) << e.path();
    // Catches hexadecimal colours in double-quoted attributes; values such as "none" or
    // "currentColor" pass.
    EXPECT_EQ(svg.find("stroke=\"#"), std::string::npos) << e.path();
  }
  std::set<std::string> missing, extra;
  // set_difference needs both ranges sorted, which std::set gives. The two directions tell a
  // missing file from an unlisted one.
  std::ranges::set_difference(kIcons, found, std::inserter(missing, missing.end()));
  std::ranges::set_difference(found, kIcons, std::inserter(extra, extra.end()));
  EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "unexpected: " << testing::PrintToString(extra);
  EXPECT_TRUE(fs::is_regular_file(kAssets / "icons" / "LICENSE"));
}

TEST(Assets, FontFolderHoldsTheFiveTrueTypeFaces) {
  for (const char* name : {"Geist-Regular.ttf", "Geist-Medium.ttf", "Geist-SemiBold.ttf",
                           "Geist-Bold.ttf", "GeistMono-Regular.ttf"}) {
    std::string data = read_all(kAssets / "fonts" / name);
    // Stops before the signature check when a face is missing or truncated, since a missing file
    // reads as empty.
    ASSERT_GE(data.size(), 4u) << name;
    // sfnt version 1.0: TrueType outlines.
    EXPECT_EQ(data.substr(0, 4), std::string("\0\1\0\0", 4)) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(kAssets / "fonts" / "LICENSE.txt"));
}
