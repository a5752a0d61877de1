// The project forms' readers: links text to link records, a link's host, the editor's save
// patch, the file size label, and the image keys and default covers of the pictures.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "zuna-app/src/projetos/cover.hpp"
#include "zuna-app/src/projetos/forms.hpp"
#include "zuna-app/src/projetos/views.hpp"

namespace zuna::projetos {
namespace {

TEST(ParseLinks, LinesToRecords) {
  struct Case {
    const char* text;
    std::vector<LinkRecord> want;
  } cases[] = {
      {"Site: https://a.example/x", {{"Site", "https://a.example/x"}}},
      {"https://only.example", {{"", "https://only.example"}}},
      {"Blog -: http://b.example/p more words", {{"Blog", "http://b.example/p"}}},
      {"A | - : https://c.example", {{"A | -", "https://c.example"}}},
      {"old http://x.example new https://y.example", {{"old http://x.example new", "https://y.example"}}},
      {"HTTPS://caps.example\nno scheme.example\n\n  \r\nok https://d.example\r\n", {{"ok", "https://d.example"}}},
      {"  Docs\t https://e.example\u00a0tail", {{"Docs", "https://e.example"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_links(c.text), c.want);
  }
}

// Eight lines hold an address and the limit is six, so L0 to L5 come back. If the first line took
// a place, the last record would be L4.
TEST(ParseLinks, StopsAtTheLimitAndSkippedLinesDoNotCount) {
  std::string text = "nothing here\n";
  for (int i = 0; i < 8; ++i) text += "L" + std::to_string(i) + " https://l" + std::to_string(i) + ".example\n";
  const auto links = parse_links(text, 6);
  ASSERT_EQ(links.size(), 6u);
  EXPECT_EQ(links.front(), (LinkRecord{"L0", "https://l0.example"}));
  EXPECT_EQ(links.back(), (LinkRecord{"L5", "https://l5.example"}));
}

TEST(LinkHost, BareHosts) {
  struct Case {
    const char* link;
    const char* host;
  } cases[] = {
      {"https://www.Example.com/path?q=1#top", "Example.com"},
      {"example.com/a/b", "example.com"},
      {"http://localhost:8080/x", "localhost:8080"},
      {"https://www.www.two.example", "two.example"},
      {"https://", ""},
      {"ftp://a.example://b", "a.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(link_host(c.link), c.host) << c.link;
}

TEST(SavePatch, SixKeysInOrderEvenWhenEmpty) {
  EXPECT_EQ(boost::json::serialize(save_patch({})),
            R"({"name":"","description":"","how":"","video":"","tools":[],"links":[]})");
  // Name and video are trimmed, while description and how keep their spaces and line breaks. Tools
  // are split at commas, trimmed, and dropped when empty.
  const EditorTexts t{"  Mapa  ", "  frase\n", " como ", " https://v.example ", " Rust , ,SQLite,  ,", "Site https://s.example"};
  EXPECT_EQ(boost::json::serialize(save_patch(t)),
            R"({"name":"Mapa","description":"  frase\n","how":" como ","video":"https://v.example",)"
            R"("tools":["Rust","SQLite"],"links":[{"label":"Site","url":"https://s.example"}]})");
  EXPECT_EQ(split_tools("one"), std::vector<std::string>{"one"});
  EXPECT_TRUE(split_tools("   ").empty());
}

TEST(EditorFill, LinksAndToolsTexts) {
  // A link without a label is written as the bare address with no space before it, which
  // parse_links reads back as an empty label.
  EXPECT_EQ(links_text({{"Site", "https://a.example"}, {"", "https://b.example"}}), "Site https://a.example\nhttps://b.example");
  EXPECT_EQ(tools_text({"Rust", "Qt"}), "Rust, Qt");
  EXPECT_EQ(tools_text({}), "");
}

// Sizes are cut down, not rounded: 1'048'575 / 1024 is just under 1024 and shows 1023. Anything
// below 1 KB is raised to 1.
TEST(FileSizeLabel, KilobytesThenMegabytes) {
  struct Case {
    uint64_t bytes;
    const char* label;
  } cases[] = {{0, "1 KB"}, {300, "1 KB"}, {1'048'575, "1023 KB"}, {1'048'576, "1.0 MB"}, {2'621'440, "2.5 MB"}};
  for (const Case& c : cases) EXPECT_EQ(file_size_label(c.bytes), c.label) << c.bytes;
}

TEST(ProjectCover, UploadKeysAndDefaults) {
  const std::string hex = "0123456789abcdef0123456789ABCDEF";
  EXPECT_EQ(image_cache_key("file:" + hex), "proj:" + hex);
  EXPECT_FALSE(image_cache_key("file:" + hex.substr(1)));     // 31 digits
  EXPECT_FALSE(image_cache_key("file:" + hex + "0"));         // 33 digits
  EXPECT_FALSE(image_cache_key("file:" + hex.substr(1) + "g"));
  EXPECT_FALSE(image_cache_key("cover-07"));
  EXPECT_EQ(default_cover(""), "cover-02");
  // The same id must give the same cover on each call.
  EXPECT_EQ(default_cover("0000000000000004"), default_cover("0000000000000004"));
  EXPECT_EQ(new_project_cover("x", "1.5").substr(0, 6), "cover-");
}

// The mark's time is half open: 1599 ms still shows it, 1600 ms does not.
TEST(SavedMark, ShowsFor1600MsAndAClockBehindCountsAsZero) {
  const Instant at{std::chrono::seconds(100)};
  EXPECT_FALSE(show_saved(std::nullopt, at));
  EXPECT_TRUE(show_saved(at, at + std::chrono::milliseconds(1599)));
  EXPECT_FALSE(show_saved(at, at + std::chrono::milliseconds(1600)));
  EXPECT_TRUE(show_saved(at, at - std::chrono::seconds(30)));
}

TEST(NotesMark, KeepsTheLoadedTextWithItsSeparators) {
  // The space after \x1f ends the escape; a c right behind it would be read as another hex digit.
  const NotesMark m{"p1", 1234, "a\nb\x1f c"};
  const auto back = NotesMark::decode(m.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->project, "p1");
  EXPECT_EQ(back->notes_at, 1234);
  EXPECT_EQ(back->loaded, "a\nb\x1f c");
}

}  // namespace
}  // namespace zuna::projetos
