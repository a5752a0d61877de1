// The Channels tab on the demo store: the cycles of the row pills, the row's menu (topic,
// emoji, move, delete with its question), the inline topic and name edits (an untouched topic
// sends nothing, in either language), the category header (icon picker, rename, delete), the
// new-category form, the slow mode of new channels and the drop position rule.
#include <gtest/gtest.h>

#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/comunidade/channels_tab.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/tests/demo_view.hpp"
#include "zuna-app/tools/page-shots/demo.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;
using demo::Demo;
using namespace testing_support::community;
namespace cs = comunidade;

// Id of the community opened in these tests. The ids below are this id, a slash and a name, so
// their common prefix is 13 characters long, and the drop test cuts exactly that many.
constexpr const char* kOwned = "c-0000000001";
const std::string kGeral = "c-0000000001/geral";
const std::string kSala = "c-0000000001/sala-de-estar";
const std::string kTexto = "c-0000000001/cat-texto";

// The tab has to be chosen before the modal opens, since the modal shows whatever settings_tab
// holds. The clock then moves half a second so that the first click lands on a settled page.
void open(Demo& d) {
  d.update_shell([&](Shell& sh, gui::Context<Shell>& cx) {
    sh.controls.settings_tab = cs::kChannels;
    sh.open_modal(Modal::ManageCommunity{kOwned}, d.window->window(), cx);
  });
  d.advance(500ms);
}

// Ends an inline edit the way a person would. With a text, it is set and the change event is
// emitted by hand before the commit; with nullopt the field keeps what the edit filled in. The
// commit is Enter by default and a blur when `enter` is false.
void type_and(Demo& d, const Input& in, const std::optional<std::string>& text, bool enter = true) {
  in.update(d.app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& tc) {
    if (text) {
      t.set_text(*text, tc);
      tc.emit(gui::TextInputChange{});
    }
    if (enter) {
      tc.emit(gui::TextInputEnter{});
    } else {
      tc.emit(gui::TextInputBlur{});
    }
  });
  d.advance(50ms);
}

// Both cycles are stepped from the same starting numbers. A value on the list moves to the one
// after it and the last wraps to 0 (900 gives 0, limit 20 gives 0). A value off the list joins at
// the first step: slow 45 gives 5, limit 7 gives 2.
TEST(CommunityChannels, Cycles) {
  struct Case {
    uint32_t now, slow, limit;
  };
  const Case cases[] = {{0, 5, 2}, {5, 10, 2}, {10, 30, 12}, {30, 60, 2}, {60, 300, 2}, {300, 900, 2},
                        {900, 0, 2}, {45, 5, 2}, {2, 5, 4}, {12, 5, 20}, {20, 5, 0}, {7, 5, 2}};
  for (const auto& k : cases) {
    EXPECT_EQ(cs::next_slow(k.now), k.slow) << k.now;
    EXPECT_EQ(cs::next_limit(k.now), k.limit) << k.now;
  }
  // Below 60 the label counts seconds; from 60 on it is whole minutes with the rest dropped, so 90
  // reads "1 min" and not "2 min".
  for (auto [s, label] : std::initializer_list<std::pair<uint32_t, const char*>>{
           {5, "5 s"}, {45, "45 s"}, {59, "59 s"}, {60, "1 min"}, {90, "1 min"}, {120, "2 min"}, {900, "15 min"}}) {
    EXPECT_EQ(cs::slow_label(s), label);
  }
}

// A pill has no list to choose from: the click itself sends the value that follows the current one
// in the cycle, in a patch with that single setting.
TEST(CommunityChannels, PillsSendTheNextValue) {
  Demo d;
  open(d);
  click(d, "cs-slow-" + kGeral);
  EXPECT_EQ(d.sent().back(), R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/geral","slow":5})");
  click(d, "cs-lim-" + kSala);  // 12 people now
  EXPECT_EQ(d.sent().back(),
            R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/sala-de-estar","limit":20})");
  EXPECT_TRUE(d.shows_text("Salvo."));
}

// At most one row menu is open here, and the delete question lives and dies with it. The steps run
// on one Demo, so each click depends on the menu state left by the one before.
TEST(CommunityChannels, MenuEmojiMoveAndDeleteQuestion) {
  Demo d;
  open(d);
  click(d, "cs-more-" + kSala);
  EXPECT_FALSE(has(d, "cs-tp-" + kSala));  // a voice channel has no topic
  click(d, "cs-more-" + kGeral);          // opens this one, closes the other
  EXPECT_FALSE(has(d, "cs-menu-" + kSala));
  EXPECT_TRUE(has(d, "cs-tp-" + kGeral));
  click(d, "cs-em-" + kGeral + "-🔥");
  EXPECT_EQ(d.sent().back(), R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/geral","emoji":"🔥"})");
  EXPECT_TRUE(has(d, "cs-menu-" + kGeral));  // an emoji leaves the menu open
  click(d, "cs-del-" + kGeral);
  EXPECT_TRUE(d.shows_text("Apagar? As mensagens somem."));
  click(d, "cs-more-" + kGeral);  // closes and forgets the question
  click(d, "cs-more-" + kGeral);
  EXPECT_TRUE(has(d, "cs-del-" + kGeral));
  // The delete button being back shows that the question was forgotten. This click therefore only
  // asks again, and the frame goes out on the confirmation after it.
  click(d, "cs-del-" + kGeral);
  click(d, "cs-delok-" + kGeral);
  EXPECT_EQ(d.sent().back(), R"({"t":"channel:delete","id":"c-0000000001","channel":"c-0000000001/geral"})");
  EXPECT_FALSE(has(d, "cs-menu-" + kGeral));
  click(d, "cs-more-" + kSala);
  // The id ends with the target category. Nothing after the last dash is the place outside all
  // categories, which travels as an explicit null.
  click(d, "cs-mv-" + kSala + "-");
  EXPECT_EQ(d.sent().back(),
            R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/sala-de-estar","category":null})");
  EXPECT_FALSE(has(d, "cs-menu-" + kSala));  // a move closes the menu
}

// An edit that ends with its starting text must close without a frame. Each language runs on a
// Demo of its own, so no state passes from one round to the other.
TEST(CommunityChannels, UntouchedTopicSendsNothingInEitherLanguage) {
  for (bool english : {false, true}) {
    Demo d({.english = english});
    open(d);
    // Slot 0 holds the topic and slot 1 the name. The same handle serves both openings of the
    // topic box below.
    const Input topic = d.shell_state().community_settings.channel_edit_inputs[0];
    click(d, "cs-more-" + kGeral);
    click(d, "cs-tp-" + kGeral);
    ASSERT_TRUE(has(d, "cs-topic-box"));
    // Counted after the box is open, so that whatever the opening clicks send cannot hide or fake
    // a commit.
    const size_t from = d.sent().size();
    type_and(d, topic, std::nullopt);  // Enter with the text it started from
    EXPECT_EQ(d.sent().size(), from) << english;
    EXPECT_FALSE(has(d, "cs-topic-box"));
    click(d, "cs-tp-" + kGeral);
    type_and(d, topic, std::string("  Conversa livre "), false);  // blur commits too
    EXPECT_EQ(d.sent().back(),
              R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/geral","topic":"Conversa livre"})");
  }
}

// One input serves channel names and category names. What differs is the frame: the same commit
// gives channel:update or category:update depending on which rename was started.
TEST(CommunityChannels, RenameChannelAndCategory) {
  Demo d;
  open(d);
  const Input rename = d.shell_state().community_settings.channel_edit_inputs[1];
  click(d, "cs-name-" + kGeral);
  ASSERT_TRUE(has(d, "cs-rename-box"));
  // Opening the edit fills the field with the current name.
  EXPECT_EQ(rename.read(d.app).text(), "geral");
  const size_t from = d.sent().size();
  type_and(d, rename, std::string("   "));  // blank: nothing, the edit closes
  EXPECT_EQ(d.sent().size(), from);
  EXPECT_FALSE(has(d, "cs-rename-box"));
  click(d, "cs-name-" + kGeral);
  type_and(d, rename, std::string("papo-geral"));
  EXPECT_EQ(d.sent().back(), R"({"t":"channel:update","id":"c-0000000001","channel":"c-0000000001/geral","name":"papo-geral"})");
  click(d, "cat-ren-" + kTexto);
  EXPECT_FALSE(has(d, "cat-del-" + kTexto));  // no buttons while renaming
  type_and(d, rename, std::string("Conversas"));
  EXPECT_EQ(d.sent().back(), R"({"t":"category:update","id":"c-0000000001","category":"c-0000000001/cat-texto","name":"Conversas"})");
}

// Category actions act at once: picking an icon sends it and closes the picker, while a channel's
// emoji leaves its menu open, and delete has no question in between.
TEST(CommunityChannels, CategoryIconDeleteAndCreate) {
  Demo d;
  open(d);
  click(d, "pci-" + kTexto);
  EXPECT_TRUE(has(d, "pci-picker-" + kTexto));
  click(d, "pci-c-0000000001/cat-voz");  // the picker moves
  EXPECT_FALSE(has(d, "pci-picker-" + kTexto));
  click(d, "pcie-c-0000000001/cat-voz-🎧");
  EXPECT_EQ(d.sent().back(), R"({"t":"category:update","id":"c-0000000001","category":"c-0000000001/cat-voz","emoji":"🎧"})");
  EXPECT_FALSE(has(d, "pci-picker-c-0000000001/cat-voz"));
  click(d, "cat-del-" + kTexto);
  EXPECT_EQ(d.sent().back(), R"({"t":"category:delete","id":"c-0000000001","category":"c-0000000001/cat-texto"})");

  click(d, "cs-add-cat");
  ASSERT_TRUE(has(d, "cs-newcat"));
  const Input name = d.shell_state().community_settings.new_category_input;
  const size_t from = d.sent().size();
  type_and(d, name, std::string("  "));
  EXPECT_EQ(d.sent().size(), from);
  // After the refused blank the same field still accepts a name. The frame carries it trimmed: "
  // Eventos " goes out as "Eventos".
  type_and(d, name, std::string(" Eventos "));
  EXPECT_EQ(d.sent().back(), R"({"t":"category:create","id":"c-0000000001","name":"Eventos"})");
  EXPECT_FALSE(has(d, "cs-newcat"));
}

TEST(CommunityChannels, SlowModeOfNewChannels) {
  Demo d({.english = true});
  open(d);
  EXPECT_TRUE(d.shows_text("Slow mode for new channels"));
  const size_t from = d.sent().size();
  click(d, "cs-slowdef-0");  // already the community's
  EXPECT_EQ(d.sent().size(), from);
  click(d, "cs-slowdef-300");
  // The patch is searched for its key and value instead of being compared whole, so this check
  // does not fix the rest of the frame.
  EXPECT_NE(d.sent().back().find(R"("slowDefault":300)"), std::string::npos) << d.sent().back();
}

// Calls the drop rule directly on the demo community, without dragging anything. The last check
// compares 16 characters, exactly the length of "sala-de-estar@- ", because the order of the
// remaining rows is not its subject.
TEST(CommunityChannels, DropPositions) {
  Demo d;
  const store::Community& c = *d.store().community(kOwned);
  // Writes a layout as "channel@category " per entry with the 13-character community prefix
  // removed. An entry without a category shows "-", which must be cut at 0: substr(13) on a
  // one-character string would throw.
  auto order = [](const std::vector<store::LayoutEntry>& l) {
    std::string out;
    for (const auto& e : l) out += e.channel.substr(13) + "@" + e.category.value_or("-").substr(e.category ? 13 : 0) + " ";
    return out;
  };
  // Before a row: its place and its category.
  EXPECT_EQ(order(cs::layout_after_drop(c, kSala, std::string("c-0000000001/rust"), kTexto)),
            "geral@cat-texto vagas@cat-texto sala-de-estar@cat-texto rust@cat-texto front-end@cat-texto "
            "trabalho-focado@cat-voz ");
  // On a category: after its last channel.
  EXPECT_EQ(order(cs::layout_after_drop(c, kGeral, std::nullopt, std::string("c-0000000001/cat-voz"))),
            "vagas@cat-texto rust@cat-texto front-end@cat-texto sala-de-estar@cat-voz trabalho-focado@cat-voz "
            "geral@cat-voz ");
  // On the no-category place with no loose channel: the start.
  EXPECT_EQ(order(cs::layout_after_drop(c, kSala, std::nullopt, std::nullopt)).substr(0, 16), "sala-de-estar@- ");
}

}  // namespace
}  // namespace zuna
