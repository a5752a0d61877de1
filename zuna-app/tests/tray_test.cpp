// The tray's texts, menu rows and icon pixmaps from a TrayState: the tooltip cap, the rows per
// voice state and language, and the unread dot's geometry and byte order in a 22 px icon.
#include <gtest/gtest.h>

#include "zuna-app/src/system/start.hpp"
#include "zuna-app/src/app_menu.hpp"
#include "zuna-app/src/system/tray.hpp"

namespace zuna::system {
namespace {

TEST(TrayTooltip, CountsUpToNinetyNineThenCaps) {
  // The cases sit on both sides of each change: 0 adds no number, 99 is the last exact count and
  // 100 the first capped one.
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "Tavro Fanu"}, {1, "Tavro Fanu (1)"}, {99, "Tavro Fanu (99)"},
      {100, "Tavro Fanu (99+)"}, {5000, "Tavro Fanu (99+)"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(tray_tooltip_title(n), want) << n;
}

using E = SistemaEvent;
using Row = std::pair<std::string, std::optional<SistemaEvent>>;

// Reduces the entries to label and event, leaving out the rest of each entry, so the tables below
// stay readable.
std::vector<Row> rows(const TrayState& s) {
  std::vector<Row> out;
  for (const auto& e : tray_menu_entries(s)) out.emplace_back(e.label, e.sends);
  return out;
}

TEST(TrayMenu, RowsFollowTheVoiceStateTheUpdateAndTheLanguage) {
  // A separator is an entry with an empty label that sends nothing.
  const Row sep{"", std::nullopt};
  struct Case {
    const char* name;
    TrayState state;
    std::vector<Row> want;
  };
  // Rows are compared in full and in order, so an extra, missing or moved row fails the case. Each
  // separator closes a group, and a group without rows has none of its own: the idle menu goes
  // from the open row straight to the update check.
  const Case cases[] = {
      {"idle, English",
       {.english = true},
       {{"Open Tavro Fanu", E{E::ShowWindow{}}}, sep, {"Check for Updates…", E{E::CheckUpdates{}}}, sep,
        {"Quit Tavro Fanu", E{E::Quit{}}}}},
      {"everything on, English",
       {.english = true, .in_voice = true, .muted = true, .deafened = true, .screen = true, .update_ready = true},
       {{"Open Tavro Fanu", E{E::ShowWindow{}}},
        sep,
        {"Unmute microphone", E{E::ToggleMute{}}},
        {"Undeafen", E{E::ToggleDeafen{}}},
        {"Stop sharing screen", E{E::StopScreenShare{}}},
        {"Leave room", E{E::Leave{}}},
        sep,
        {"Restart to Update", E{E::RestartToUpdate{}}},
        {"Check for Updates…", E{E::CheckUpdates{}}},
        sep,
        {"Quit Tavro Fanu", E{E::Quit{}}}}},
      // A direct call counts as voice; a screen flag outside voice shows nothing.
      {"in a call, Portuguese",
       {.in_voice = true},
       {{"Abrir o Tavro Fanu", E{E::ShowWindow{}}},
        sep,
        {"Silenciar microfone", E{E::ToggleMute{}}},
        {"Desligar áudio", E{E::ToggleDeafen{}}},
        {"Sair da sala", E{E::Leave{}}},
        sep,
        {"Procurar atualizações…", E{E::CheckUpdates{}}},
        sep,
        {"Sair do Tavro Fanu", E{E::Quit{}}}}},
      {"update ready, Portuguese; voice flags outside voice show nothing",
       {.in_voice = false, .muted = true, .screen = true, .update_ready = true},
       {{"Abrir o Tavro Fanu", E{E::ShowWindow{}}},
        sep,
        {"Reiniciar para atualizar", E{E::RestartToUpdate{}}},
        {"Procurar atualizações…", E{E::CheckUpdates{}}},
        sep,
        {"Sair do Tavro Fanu", E{E::Quit{}}}}},
      {"voice texts when on, Portuguese",
       {.in_voice = true, .muted = true, .deafened = true, .screen = true},
       {{"Abrir o Tavro Fanu", E{E::ShowWindow{}}},
        sep,
        {"Ativar microfone", E{E::ToggleMute{}}},
        {"Ligar áudio", E{E::ToggleDeafen{}}},
        {"Parar de compartilhar a tela", E{E::StopScreenShare{}}},
        {"Sair da sala", E{E::Leave{}}},
        sep,
        {"Procurar atualizações…", E{E::CheckUpdates{}}},
        sep,
        {"Sair do Tavro Fanu", E{E::Quit{}}}}},
  };
  // The name is printed on failure, as the rows alone don't tell which state produced them.
  for (const auto& c : cases) EXPECT_EQ(rows(c.state), c.want) << c.name;
}

// The dock menu's entries are the app's dock menu model item for item, and the tray's voice
// rows are those entries without the separator, in every voice state and both languages.
TEST(TrayMenu, TheDockEntriesAreTheDockMenuAndTheTrayShowsThem) {
  for (int bits = 0; bits < 16; ++bits) {
    const TrayState st{.english = bool(bits & 8), .in_voice = bool(bits & 1), .muted = bool(bits & 2),
                       .deafened = bool(bits & 4), .screen = bool(bits & 2)};
    // Packs the voice state the way the dock menu takes it: voice in bit 0, muted in bit 8,
    // deafened in bit 16 and screen in bit 24. In voice and deafened alone gives 1 + 65536 =
    // 65537. Outside voice it is 0, whatever the other flags say.
    const uint32_t flags = st.in_voice ? 1u | uint32_t(st.muted) << 8 | uint32_t(st.deafened) << 16 |
                                             uint32_t(st.screen) << 24
                                       : 0;
    std::vector<std::string> model, entries, voice_rows;
    for (const auto& i : dock_menu_items(st.english, flags)) model.push_back(i.label);
    for (const auto& e : dock_entries(st)) {
      entries.push_back(e.label);
      // The tray shows the voice rows in one group, so the dock menu's inner separator is left out
      // of the comparison.
      if (!e.separator()) voice_rows.push_back(e.label);
    }
    EXPECT_EQ(entries, model) << bits;
    const auto tray = tray_menu_entries(st);
    std::vector<std::string> shown;
    // Starts at 2, past the open row and its separator, and stops at the separator that ends the
    // voice group. Outside voice nothing is collected, so the dock entries must be empty too.
    for (size_t i = 2; i < tray.size() && st.in_voice && !tray[i].separator(); ++i) shown.push_back(tray[i].label);
    EXPECT_EQ(shown, voice_rows) << bits;
  }
}

TEST(TrayMenu, SwitchingTheLanguageChangesOnlyTheTexts) {
  TrayState pt{.in_voice = true, .screen = true, .update_ready = true};
  // A copy that differs in the language alone, so a difference between the two menus can come from
  // nothing else.
  TrayState en = pt;
  en.english = true;
  auto a = tray_menu_entries(pt), b = tray_menu_entries(en);
  // Must stop the test on a mismatch, because the loop indexes `b` by the size of `a`.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].sends, b[i].sends) << i;
    // Labels empty in the same places means that the separators didn't move.
    EXPECT_EQ(a[i].label.empty(), b[i].label.empty()) << i;
  }
}

// A R G B of pixel (x, y).
std::array<int, 4> argb(const TrayIcon& icon, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel. Pixel (16, 16) of a 22 px icon
  // starts at (16 * 22 + 16) * 4 = 1472, with its alpha byte first.
  const size_t i = (size_t(y) * icon.width + x) * 4;
  return {icon.data[i], icon.data[i + 1], icon.data[i + 2], icon.data[i + 3]};
}

QImage filled(int n, QColor c) {
  QImage img(n, n, QImage::Format_RGBA8888);
  img.fill(c);
  return img;
}

TEST(TrayIconPixmap, TheDotOfA22PixelIconSitsBottomRightWithADarkRim) {
  // The last argument asks for the dot. The white background makes a pixel that the dot leaves
  // alone easy to recognise.
  const auto white = tray_icon_pixmap(filled(22, Qt::white), 22, true);
  ASSERT_TRUE(white);
  EXPECT_EQ(white->width, 22);
  EXPECT_EQ(white->data.size(), 22u * 22 * 4);
  // Radius 5.28 around (16.22, 16.22): the inner disc coral, the last ~1.3 px the rim colour.
  EXPECT_EQ(argb(*white, 16, 16), (std::array<int, 4>{255, 252, 79, 72}));
  EXPECT_EQ(argb(*white, 13, 16), (std::array<int, 4>{255, 252, 79, 72}));  // d 3.00
  EXPECT_EQ(argb(*white, 19, 18), (std::array<int, 4>{255, 11, 11, 12}));   // d 3.99
  EXPECT_EQ(argb(*white, 21, 21), (std::array<int, 4>{255, 255, 255, 255}));  // d 7.47: outside
  EXPECT_EQ(argb(*white, 5, 5), (std::array<int, 4>{255, 255, 255, 255}));
  // Partial coverage at the edge on a clear background: d 4.467, a 0.8128, values truncated.
  const auto clear = tray_icon_pixmap(filled(22, Qt::transparent), 22, true);
  ASSERT_TRUE(clear);
  // From (20.5, 17.5) the offsets are 4.28 and 1.28, so d is 4.467 and the coverage 5.28 - 4.467 =
  // 0.813. Alpha is 255 * 0.813 = 207.3, cut to 207, and the rim's 11, 11, 12 become 8, 8, 9.
  // Rounding in place of truncating would give 9, 9, 10.
  EXPECT_EQ(argb(*clear, 20, 17), (std::array<int, 4>{207, 8, 8, 9}));
  EXPECT_EQ(argb(*clear, 21, 16), (std::array<int, 4>{0, 0, 0, 0}));  // d 5.29: just outside
}

TEST(TrayIconPixmap, ResamplesToTheSizeAndKeepsTheByteOrder) {
  // A single colour stays the same however it is resampled, so a difference can only come from the
  // byte order or the alpha handling. Four different values make a swapped channel visible.
  const auto plain = tray_icon_pixmap(filled(64, QColor(10, 20, 30, 200)), 22, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 22);
  EXPECT_EQ(plain->height, 22);
  // Samples 0, 7, 14 and 21 on both axes, which takes in the first and last row and column.
  for (int y = 0; y < 22; y += 7)
    for (int x = 0; x < 22; x += 7) EXPECT_EQ(argb(*plain, x, y), (std::array<int, 4>{200, 10, 20, 30}));
  // A null image yields no icon, which lets the caller tell it from a blank one.
  EXPECT_FALSE(tray_icon_pixmap(QImage(), 22, false));
}

}  // namespace
}  // namespace zuna::system

namespace zuna::system {
namespace {

TEST(TrayIconSets, TheBuiltInIconGivesThreeSizesWithAndWithoutTheDot) {
  const QImage source = app_icon_image();
  // Stops here when the built-in image fails to load, since `plain[0]` and `dot[0]` below need
  // sets that aren't empty.
  ASSERT_EQ(source.size(), QSize(1024, 1024));
  EXPECT_TRUE(source.hasAlphaChannel());
  auto [plain, dot] = tray_icon_sets(source);
  // Packs width and height into one number, so 22 by 22 becomes 22022 and a swapped or unequal
  // side would show.
  auto sizes = [](const std::vector<TrayIcon>& v) {
    std::vector<int> out;
    for (const auto& i : v) out.push_back(i.width * 1000 + i.height);
    return out;
  };
  EXPECT_EQ(sizes(plain), (std::vector<int>{22022, 32032, 64064}));
  EXPECT_EQ(sizes(dot), sizes(plain));
  // Same sizes but different bytes: the second set really has the dot drawn in.
  EXPECT_NE(plain[0].data, dot[0].data);
  // An image that cannot be decoded leaves both sets empty.
  auto [none, none_dot] = tray_icon_sets(QImage());
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(none_dot.empty());
}

}  // namespace
}  // namespace zuna::system
