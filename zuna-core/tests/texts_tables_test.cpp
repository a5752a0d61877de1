/*
 * Checks that the Portuguese and English text tables are complete and that the right language is
 * picked. A table type has one instance per language and a fields() list of member pointers, so a
 * single template can walk both instances. The locale tests cover the choice itself, first from a
 * locale name, then from environment variables, which belong to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "zuna-core/src/texts/locale.hpp"
#include "zuna-core/src/texts/tables.hpp"

using namespace zuna::texts;

namespace {

// Reads the same member pointer from both instances, so a gap is reported with its language and
// its index in fields(). A member that fields() doesn't list is not looked at.
template <typename Table>
void expect_complete(const char* name) {
  const Table& pt = Table::for_language(false);
  const Table& en = Table::for_language(true);
  EXPECT_FALSE(pt.english) << name;
  EXPECT_TRUE(en.english) << name;
  // Addresses are compared, not contents: the bool and the Lang overload must return the same
  // object.
  EXPECT_EQ(&Table::for_language(Lang::en), &en) << name;
  EXPECT_EQ(pt.lang(), Lang::pt) << name;
  // A field left out of an instance would silently read as empty.
  std::size_t i = 0;
  for (auto field : Table::fields()) {
    EXPECT_FALSE((pt.*field).empty()) << name << " pt field " << i;
    EXPECT_FALSE((en.*field).empty()) << name << " en field " << i;
    ++i;
  }
}

}  // namespace

TEST(TextsTables, BothInstancesFillEveryField) {
  expect_complete<AccountTexts>("AccountTexts");
  expect_complete<MainTexts>("MainTexts");
  // The walk above can't notice an entry dropped from fields(), but the count does. Adding or
  // removing a text means changing the number here.
  EXPECT_EQ(AccountTexts::fields().size(), 155u);
  EXPECT_EQ(MainTexts::fields().size(), 231u);
}

TEST(TextsTables, SampleFields) {
  const AccountTexts& apt = AccountTexts::for_language(false);
  const AccountTexts& aen = AccountTexts::for_language(true);
  EXPECT_EQ(apt.march, "março");
  EXPECT_EQ(aen.december, "December");
  EXPECT_EQ(apt.continue_, "Continuar");
  EXPECT_EQ(aen.public_communities_come_back, "Public communities come back after age verification.");
  EXPECT_EQ(apt.if_someone_danger_right, "Se alguém corre perigo agora, ligue 190.");

  const MainTexts& mpt = MainTexts::for_language(false);
  const MainTexts& men = MainTexts::for_language(true);
  EXPECT_EQ(mpt.home, "Início");
  EXPECT_EQ(men.photos_music_ambiences_made,
            "Photos, music and ambiences made for Tavro. Noise suppression: GTCRN and RNNoise. Geist fonts.");
  EXPECT_EQ(mpt.settings_2, "Ajustes…");
  // The space at the end is part of the text.
  EXPECT_EQ(men.get_new_version_at, "Get the new version at ");
  EXPECT_EQ(mpt.open_site, "Abrir ");
}

TEST(TextsTables, ShortcutHintNamesTheLinuxShortcut) {
  EXPECT_EQ(MainTexts::for_language(false).hold_space_bar_while,
            "Segure a barra de espaço com o Tavro Fanu em foco, fora de campos de texto. Ctrl+Shift+M liga e "
            "desliga o microfone de qualquer lugar.");
  EXPECT_EQ(MainTexts::for_language(true).hold_space_bar_while,
            "Hold the space bar while Tavro Fanu is focused, outside text fields. Ctrl+Shift+M toggles your mic "
            "from anywhere.");
}

// Only a name that starts with pt, in either case and with any region, selects Portuguese. Other
// languages, a lone p and an empty name fall to English.
TEST(TextsLocale, FirstLocaleRule) {
  using zuna::locale::prefers_english;
  EXPECT_FALSE(prefers_english("pt_BR.UTF-8"));
  EXPECT_FALSE(prefers_english("pt-PT"));
  EXPECT_FALSE(prefers_english("PT"));
  EXPECT_TRUE(prefers_english("en_US"));
  EXPECT_TRUE(prefers_english("es"));
  EXPECT_TRUE(prefers_english("p"));
  EXPECT_TRUE(prefers_english(""));
}

TEST(TextsLocale, ReadsTheSessionEnvironment) {
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // Values inherited from the session would decide the result, so they are cleared first. Each
  // later step sets a variable that outranks the one before: LC_MESSAGES beats LANG, and LANGUAGE
  // beats both. In ":pt:en" the empty first entry is skipped, so pt decides.
  for (const char* n : names) ::unsetenv(n);
  EXPECT_TRUE(zuna::locale::system_prefers_english());
  ::setenv("LANG", "pt_BR.UTF-8", 1);
  EXPECT_FALSE(zuna::locale::system_prefers_english());
  ::setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
  EXPECT_TRUE(zuna::locale::system_prefers_english());
  ::setenv("LANGUAGE", ":pt:en", 1);
  EXPECT_FALSE(zuna::locale::system_prefers_english());
  for (const char* n : names) ::unsetenv(n);
}
