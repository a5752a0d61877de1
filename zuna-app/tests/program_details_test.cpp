// Small things a user meets in the running program (the set-up `main` runs, the demo session on
// the loopback backend): tooltips that follow their element, the sidebar event card's countdown,
// the age prompt's button, the visibility cards, the member rows' owner tag and the community
// menu's icons. Found by element ids, clicked through the real shell.
#include <gtest/gtest.h>

#include <QTextLayout>

#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/tests/program_fixture.hpp"
#include "zuna-core/src/texts/tables.hpp"

namespace zuna {
namespace {

using namespace std::chrono_literals;

// In the demo session Luana owns c-…1 and is a plain member of c-…4.
constexpr const char* kOwned = "c-0000000001";
constexpr const char* kMember = "c-0000000004";

class ProgramDetails : public test::ProgramFixture {
 protected:
  void go(Place p) {
    update([&](Store& s) { s.place = std::move(p); });
    advance(600ms);
  }
  void enter(const std::string& community) {
    update([&](Store& s) { s.enter_community(community); });
    advance(1200ms);
  }
  std::vector<const gui::ImagePrim*> images_in(gui::Bounds b) {
    win().draw_if_needed();
    std::vector<const gui::ImagePrim*> out;
    for (const auto& p : main->scene().primitives())
      if (const auto* i = std::get_if<gui::ImagePrim>(&p); i && b.contains(i->bounds.origin) &&
                                                            b.contains({i->bounds.right(), i->bounds.bottom()}))
        out.push_back(i);
    return out;
  }
  const gui::TextPrim* text_starting(std::string_view start, std::optional<gui::Bounds> inside = std::nullopt) {
    win().draw_if_needed();
    for (const auto& p : main->scene().primitives()) {
      const auto* t = std::get_if<gui::TextPrim>(&p);
      if (!t || !t->text || !t->text->layout || (inside && !inside->contains(t->bounds.center()))) continue;
      if (t->text->layout->text().toStdString().starts_with(start)) return t;
    }
    return nullptr;
  }
  // The colour of an icon's most opaque pixel.
  static gui::Rgba tint_of(const QImage& img) {
    gui::Rgba best{};
    int alpha = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (const QColor c = QColor::fromRgba(img.pixel(x, y)); c.alpha() > alpha) {
          alpha = c.alpha();
          best = {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255};
        }
    return best;
  }
  static bool near(gui::Rgba a, gui::Rgba b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6;
  }
};

// A click on the deafen button changes its tip's words in the same moment, under the pointer.
TEST_F(ProgramDetails, TheDeafenTipFollowsTheClickAtOnce) {
  std::string room, community;
  join_fullest_room(room, community);
  go(place::Dm{});
  ASSERT_TRUE(shows("dock-deaf"));
  const auto& t = texts::MainTexts::for_language(false);
  win().move_to("dock-deaf");
  advance(700ms);
  ASSERT_TRUE(main->tooltip_visible());
  EXPECT_EQ(ui::last_tooltip(), std::string(t.deafen));
  win().click("dock-deaf");
  advance(100ms);
  ASSERT_TRUE(store().voice_session && store().voice_session->deafened);
  EXPECT_TRUE(main->tooltip_visible());
  EXPECT_EQ(ui::last_tooltip(), std::string(t.undeafen));
  EXPECT_TRUE(shows_text(t.undeafen));
  win().click("dock-deaf");
  advance(100ms);
  EXPECT_EQ(ui::last_tooltip(), std::string(t.deafen));
}

// "Aceitar" on the first of the demo's two requests: the row goes, and its tip with it; the next
// row's button, now under the still pointer, shows its tip once the pointer moves.
TEST_F(ProgramDetails, AnAcceptedRequestTakesItsTipAlong) {
  go(place::Dm{});
  ASSERT_TRUE(shows("fi-ok-u-046") && shows("fi-ok-u-047"));
  const bool first46 = win().bounds_of("fi-ok-u-046").origin.y < win().bounds_of("fi-ok-u-047").origin.y;
  const std::string first = first46 ? "fi-ok-u-046" : "fi-ok-u-047", next = first46 ? "fi-ok-u-047" : "fi-ok-u-046";
  const gui::Point at = win().center_of(first);
  win().move_to(at);
  advance(700ms);
  ASSERT_TRUE(main->tooltip_visible());
  EXPECT_EQ(ui::last_tooltip(), std::string(texts::AccountTexts::for_language(false).accept));
  win().click(at);
  ASSERT_TRUE(wait_until([&] { return !shows(first); })) << "the request was never accepted";
  advance(100ms);
  ASSERT_TRUE(shows(next) && win().bounds_of(next).contains(at)) << "the next request moved elsewhere";
  EXPECT_FALSE(main->tooltip_visible());
  advance(1000ms);
  EXPECT_FALSE(main->tooltip_visible()) << "a tip came up over the next row under the still pointer";
  win().move_to(gui::Point{at.x + 2, at.y});
  advance(700ms);
  EXPECT_TRUE(main->tooltip_visible());
}

// The sidebar card of an event 1 h 3 min away wraps its countdown between its parts, never
// between a number and its unit.
TEST_F(ProgramDetails, TheEventCardKeepsEachUnitWithItsNumber) {
  enter(kOwned);
  update([](Store& s) {
    store::EventInfo e;
    e.id = "ev-soon";
    e.community = kOwned;
    e.title = "Papo de quinta";
    e.start_at = s.server_now_ms() + (63 * 60 + 20) * 1000;
    e.ends_at = e.start_at + 3'600'000;
    e.duration = 60;
    e.me = true;  // as for an event the user just made: the pill reads "Vou" with its check
    s.known_events[e.id] = e;
  });
  advance(400ms);
  ASSERT_TRUE(shows("ev-ev-soon"));
  const gui::TextPrim* label = text_starting("Começa em", win().bounds_of("ev-ev-soon"));
  ASSERT_TRUE(label);
  const QTextLayout& layout = *label->text->layout;
  ASSERT_GE(layout.lineCount(), 2) << "the countdown fits one line: the card shows no wrap to check "
                                   << label->bounds.size.width << " in " << win().bounds_of("ev-ev-soon").size.width;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QString part = layout.text().mid(line.textStart(), line.textLength()).trimmed();
    EXPECT_FALSE(part.startsWith("min") || part.startsWith("h")) << "line " << i << ": " << part.toStdString();
  }
}

// "Verificar agora" carries its shield before the words.
TEST_F(ProgramDetails, VerifyNowHasItsIconBeforeTheLabel) {
  update([](Store& s) {
    if (!s.account.account) s.account.account = records::Account{};
    s.account.account->verify.state = "requested";
    s.account.verify_prompt_requested = true;
  });
  advance(600ms);
  ASSERT_TRUE(shows("vd-now"));
  const gui::Bounds button = win().bounds_of("vd-now");
  const auto icons = images_in(button);
  const gui::TextPrim* label = text_starting("Verificar agora", button);
  ASSERT_EQ(icons.size(), 1u);
  ASSERT_TRUE(label);
  EXPECT_FLOAT_EQ(icons[0]->bounds.size.width, 16);
  EXPECT_LT(icons[0]->bounds.right(), label->bounds.left());
  EXPECT_TRUE(near(tint_of(*icons[0]->image), gui::rgb(0x0B1400).to_rgba()));
}

// The visibility card already selected still takes a click and sends its patch again.
TEST_F(ProgramDetails, TheSelectedVisibilityCardSendsItsPatchAgain) {
  enter(kOwned);
  win().click("banner-text");
  advance(300ms);
  win().click("bn-manage");
  advance(600ms);
  win().click("cs-lock");
  advance(600ms);
  const bool is_public = store().community(kOwned)->is_public;
  const std::string card = is_public ? "cs-pub" : "cs-priv";
  const std::string patch = std::string(R"("patch":{"public":)") + (is_public ? "true" : "false") + "}";
  ASSERT_TRUE(shows(card));
  auto sent = [&] {
    size_t n = 0;
    for (const auto& f : server->frames()) n += f.find(R"("t":"community:update")") != std::string::npos && f.find(patch) != std::string::npos;
    return n;
  };
  for (size_t k = 1; k <= 2; ++k) {
    win().click(card);
    EXPECT_TRUE(wait_until([&] { return sent() == k; })) << "click " << k << ": " << sent() << " sent";
    advance(100ms);
    EXPECT_EQ(store().community(kOwned)->is_public, is_public);
  }
}

// The owner tag follows the row's role: the community record naming an admin its owner gives
// that admin's row no second owner tag.
TEST_F(ProgramDetails, TheOwnerTagFollowsTheRowsRole) {
  const auto& t = texts::MainTexts::for_language(false);
  update([](Store& s) { s.prefs.show_members = true; });
  // Another community's member list asks for a page; the session's answer carries every roster.
  enter(kMember);
  ASSERT_TRUE(wait_until([&] { return store().rosters.contains(kOwned) && !store().rosters.at(kOwned).rows.empty(); }));
  go(place::Home{});
  std::string admin;
  for (const auto& [index, row] : store().rosters.at(kOwned).rows)
    if (row.role == "admin" && admin.empty()) admin = row.id;
  ASSERT_FALSE(admin.empty()) << "the demo's owned community has no admin";
  update([&](Store& s) {
    for (auto& c : s.communities)
      if (c.id == kOwned) c.owner = admin;
  });
  enter(kOwned);
  ASSERT_TRUE(shows("m-u-demo") && shows("m-" + admin));
  EXPECT_TRUE(text_starting(std::string(t.owner), win().bounds_of("m-u-demo")));
  EXPECT_FALSE(text_starting(std::string(t.owner), win().bounds_of("m-" + admin)));
  EXPECT_TRUE(text_starting("Admin", win().bounds_of("m-" + admin)));
}

// The community menu draws its rows' icons grey (#A8A6A0) under bright labels, and the danger
// rows' icons in their red.
TEST_F(ProgramDetails, TheCommunityMenuIconsAreGreyAndTheDangerOnesRed) {
  enter(kMember);
  win().click("banner-text");
  advance(400ms);
  ASSERT_TRUE(shows("bn-notify") && shows("bn-leave"));
  struct Case {
    const char* row;
    gui::Rgba icon;
  } cases[] = {{"bn-notify", ui::text_muted.to_rgba()}, {"bn-leave", gui::rgb(0xFC4F48).to_rgba()}};
  for (const auto& c : cases) {
    const auto icons = images_in(win().bounds_of(c.row));
    ASSERT_EQ(icons.size(), 1u) << c.row;
    const gui::Rgba got = tint_of(*icons[0]->image);
    EXPECT_TRUE(near(got, c.icon)) << c.row << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }
  const gui::TextPrim* label = text_starting(std::string(texts::MainTexts::for_language(false).notifications),
                                             win().bounds_of("bn-notify"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->color.to_rgba(), ui::text_primary.to_rgba());
}

}  // namespace
}  // namespace zuna
