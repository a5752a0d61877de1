/*
 * Compares the results of folding for search, lower-casing and trimming with literal UTF-8 texts.
 * Folding drops case and most accents so that a plain query can match, while to_lower keeps the
 * accents and follows the full Unicode mapping. The functions take a text and return a new one, so
 * the tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuna-core/src/texts/search.hpp"
#include "zuna-core/src/texts/unicode.hpp"
#include "zuna-core/src/texts/unicode_detail.hpp"

using zuna::texts::fold_for_search;

TEST(TextsSearch, FoldsCaseAndAccents) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"", ""},
      {"ÁRVORE", "arvore"},
      {"AÇÃO", "acao"},
      {"João", "joao"},
      {"São Paulo", "sao paulo"},
      {"Coração Étnico Ônibus Ü", "coracao etnico onibus u"},
      {"Straße", "strasse"},
      {"Æsir", "aesir"},
      {"Œuvre", "oeuvre"},
      {"ŞİŞLİ", "sisli"},
      {"e\u0301", "e"},
      {"Ħ", "ħ"},
      {"Ð", "ð"},
      {"ΣΟΦΙΑ", "σοφια"},
      {"Łódź Ærø Șțiință", "lodz aero stiinta"},
      {"ĳ ŀ ŋ þ ĸ", "ĳ ŀ ŋ þ ĸ"},
      {"  Two  spaces! 123 😀 東京 ", "  two  spaces! 123 😀 東京 "},
      {"\u00AA\u00BA\u00B5", "\u00AA\u00BA\u00B5"},  // below U+00C0 only A-Z change
      {"ǅ", "ǆ"},                                      // a lower case outside the table stays
  };
  for (const Row& r : rows) EXPECT_EQ(fold_for_search(r.in), r.out) << r.in;
}

TEST(TextsSearch, IllFormedBytesBecomeReplacementCharacters) {
  // A lead byte with nothing after it gives one U+FFFD, and the letter before it still folds.
  EXPECT_EQ(fold_for_search(std::string("A\xC3", 2)), "a\uFFFD");
  // The literal is split because B would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(fold_for_search(std::string("\xFF" "B", 2)), "\uFFFDb");
}

TEST(TextsUnicode, LowerCaseUsesFullMappingWithContext) {
  using zuna::texts::to_lower;
  EXPECT_EQ(to_lower("Discurso de Ódio"), "discurso de ódio");
  EXPECT_EQ(to_lower("ΟΔΥΣΣΕΥΣ"), "οδυσσευς");  // final sigma
  // One character becomes two, so the result can be longer than its input.
  EXPECT_EQ(to_lower("İ"), "i\u0307");
}

TEST(TextsUnicode, LatinOneTextsLowerAsIcuLowersThem) {
  using zuna::texts::to_lower;
  // A text with a character outside Latin-1 is lowered by ICU whole: each Latin-1 text must
  // lower to the same bytes on its own.
  const std::string other = "Ж", other_lower = "ж";
  // Joining the whole range lets the last check catch rules that depend on neighbouring
  // characters.
  std::string all;
  for (char32_t c = 0; c < 0x100; ++c) {
    std::string one;
    zuna::texts::detail::append_utf8(one, c);
    all += one;
    EXPECT_EQ(to_lower(one) + other_lower, to_lower(one + other)) << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(to_lower(all) + other_lower, to_lower(all + other));
  EXPECT_EQ(to_lower("MENSAGEM NÚMERO 7 À ÇÃO @ANA"), "mensagem número 7 à ção @ana");
}

TEST(TextsUnicode, TrimUsesTheWhiteSpaceProperty) {
  using zuna::texts::trim_white_space;
  // Only the ends are trimmed: the ideographic space between App and x stays.
  EXPECT_EQ(trim_white_space(" \t\u00A0\u2003 App\u3000 x \u2028"), "App\u3000 x");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx");  // zero width space has no White_Space
}
