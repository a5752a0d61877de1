// Text shaping: wrapping, truncation, line clamp, line height, letter spacing, rich runs.
#include <gtest/gtest.h>

#include <QFile>

#include "gui/tests/support.hpp"

namespace gui {
namespace {

ResolvedTextStyle style(float size = 14) {
  ResolvedTextStyle s;
  s.family = "DejaVu Sans";
  s.size = size;
  return s;
}

std::string line_text(const ShapedText& t, size_t i) {
  QTextLine l = t.layout->lineAt(int(i));
  QString s = t.layout->text().mid(l.textStart(), l.textLength());
  while (s.endsWith(QChar::LineSeparator) || s.endsWith(QChar(' '))) s.chop(1);
  return s.toStdString();
}

class TextTest : public ::testing::Test {
 protected:
  TestApp app;  // Qt needs its application object for fonts
  TextSystem ts;
};

TEST_F(TextTest, WrapsAtWordsAndLineHeightSetsTheBox) {
  ResolvedTextStyle s = style();
  s.line_height = {false, 20};
  auto one = ts.shape("uma frase curta", s, {}, std::nullopt);
  ASSERT_EQ(one->lines.size(), 1u);
  EXPECT_FLOAT_EQ(one->size.height, 20);
  auto wrapped = ts.shape("uma frase curta", s, {}, one->size.width * 0.75f);
  EXPECT_EQ(wrapped->lines.size(), 2u);
  EXPECT_FLOAT_EQ(wrapped->size.height, 40);
  EXPECT_LE(wrapped->size.width, one->size.width * 0.75f + 0.5f);
  // A factor line height scales with the size.
  s.line_height = {true, 1.45f};
  s.size = 11.5f;
  EXPECT_NEAR(ts.shape("x", s, {}, std::nullopt)->size.height, 16.675, 1e-3);
}

TEST_F(TextTest, TruncateAndLineClamp) {
  const std::string long_text = "Comunidade de exploração espacial com muitas palavras para cortar";
  ResolvedTextStyle s = style();
  s.nowrap = true;
  s.truncate = true;
  auto natural = ts.shape(long_text, s, {}, std::nullopt);
  auto cut = ts.shape(long_text, s, {}, 120);
  EXPECT_TRUE(cut->truncated);
  ASSERT_EQ(cut->lines.size(), 1u);
  EXPECT_LE(cut->lines[0].width, 120.5f);
  EXPECT_LT(cut->lines[0].width, natural->size.width);
  EXPECT_TRUE(cut->layout->text().endsWith(QChar(0x2026)));
  // Text that fits is left alone.
  EXPECT_FALSE(ts.shape("curto", s, {}, 120)->truncated);

  ResolvedTextStyle c = style();
  c.line_clamp = 2;
  c.truncate = true;
  auto clamped = ts.shape(long_text, c, {}, 120);
  ASSERT_EQ(clamped->lines.size(), 2u);
  EXPECT_TRUE(clamped->truncated);
  EXPECT_TRUE(QString::fromStdString(line_text(*clamped, 1)).endsWith(QChar(0x2026)));
  auto unclamped = ts.shape(long_text, style(), {}, 120);
  EXPECT_GT(unclamped->lines.size(), 2u);
  EXPECT_EQ(line_text(*clamped, 0), line_text(*unclamped, 0));
}

TEST_F(TextTest, LetterSpacingWeightsAndUppercase) {
  ResolvedTextStyle s = style();
  float plain = ts.shape("espaço", s, {}, std::nullopt)->size.width;
  s.letter_spacing_em = 0.1f;
  float spaced = ts.shape("espaço", s, {}, std::nullopt)->size.width;
  EXPECT_NEAR(spaced - plain, 6 * 0.1f * 14, 2.0);
  ResolvedTextStyle bold = style();
  bold.weight = 700;
  EXPECT_GT(ts.shape("negrito", bold, {}, std::nullopt)->size.width, ts.shape("negrito", style(), {}, std::nullopt)->size.width);
  ResolvedTextStyle up = style();
  up.uppercase = true;
  EXPECT_EQ(ts.shape("ação", up, {}, std::nullopt)->layout->text().toStdString(), "AÇÃO");
}

TEST_F(TextTest, CacheReusesLayoutsAndDropsUnusedOnes) {
  ResolvedTextStyle s = style();
  auto a = ts.shape("cache", s, {}, std::nullopt);
  auto b = ts.shape("cache", s, {}, 500);  // fits: the natural layout is reused
  s.color = rgb(0xff0000);                 // colour does not change shaping
  auto c = ts.shape("cache", s, {}, std::nullopt);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a.get(), c.get());
  // A text unused for some frames (a row measured ahead of a scroll) is still there when it
  // comes back; one unused for a second of frames is gone.
  for (int i = 0; i < 12; ++i) ts.end_frame();
  EXPECT_EQ(ts.shape("cache", s, {}, std::nullopt).get(), a.get());
  for (int i = 0; i < 60; ++i) ts.end_frame();
  EXPECT_EQ(ts.cache_size(), 0u);
}

TEST_F(TextTest, RunsColourByByteRangeAndHitTest) {
  const std::string s = "olá @maria veja";
  size_t at = s.find('@');
  TextRun mention;
  mention.start = at;
  mention.length = 6;
  mention.color = rgb(0x00ff00);
  mention.weight = 700;
  mention.underline = true;
  std::vector<TextRun> runs{mention};
  auto shaped = ts.shape(s, style(), runs, std::nullopt);
  bool coloured = false, plain = false;
  for (auto& g : shaped->lines[0].glyphs) (g.color ? coloured : plain) = true;
  EXPECT_TRUE(coloured);
  EXPECT_TRUE(plain);
  EXPECT_EQ(shaped->lines[0].decorations.size(), 1u);  // the underline
  QTextLine l = shaped->layout->lineAt(0);
  float x_inside = float(l.cursorToX(int(at) + 2)) + 1;  // "á" is two bytes, one UTF-16 unit
  auto byte = shaped->byte_at({x_inside, 5});
  ASSERT_TRUE(byte);
  EXPECT_GE(*byte, at);
  EXPECT_LT(*byte, at + 6);
  EXPECT_FALSE(shaped->byte_at({shaped->size.width + 10, 5}));
}

TEST_F(TextTest, FontsRegisterFromBytes) {
  QFile f("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  EXPECT_TRUE(ts.add_font({reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())}));
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(ts.add_font(junk));
}

TEST_F(TextTest, Utf8ToUtf16Map) {
  auto m = utf8_to_utf16_map("aé😀b");  // 1 + 2 + 4 + 1 bytes; 1 + 1 + 2 + 1 units
  EXPECT_EQ(m, (std::vector<int>{0, 1, 1, 2, 2, 2, 2, 4, 5}));
}

TEST(TextElement, TruncatedLabelInARowEllipsizes) {
  TestApp t;
  auto w = test::open_probe(t, {120, 40}, [](Window&, Context<test::Probe>&) {
    return div().size_full().flex_row().font_family("DejaVu Sans").child(
        div().id("label").flex_1().min_w(0).truncate().child("Um nome de comunidade muito comprido"));
  });
  EXPECT_EQ(w.bounds_of("label").size.width, 120);
  bool found = false;
  for (auto& p : w.window().scene().primitives())
    if (auto* tp = std::get_if<TextPrim>(&p)) {
      found = true;
      EXPECT_TRUE(tp->text->truncated);
      EXPECT_LE(tp->text->lines[0].width, 120.5f);
    }
  EXPECT_TRUE(found);
}

// Shaped text holds Qt font engines of the application that shaped it: a later application in
// the same process must not be handed those layouts from the cache.
TEST(TextElement, ASecondApplicationShapesTheSameTextAfresh) {
  for (int round = 0; round < 2; ++round) {
    TestApp t;
    auto w = test::open_probe(t, {200, 40}, [](Window&, Context<test::Probe>&) {
      return div().id("label").font_family("DejaVu Sans").child("Texto repetido");
    });
    bool found = false;
    for (auto& p : w.window().scene().primitives())
      if (std::get_if<TextPrim>(&p)) found = true;
    EXPECT_TRUE(found) << round;
    w.save_png(testing::TempDir() + "/second-app.png");  // paints the shaped glyphs
  }
}

}  // namespace
}  // namespace gui
