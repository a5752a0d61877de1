/*
 * Checks the small building blocks of the interface: text and link helpers, buttons, badges,
 * chips, inputs, images, tooltips and option lists. Helpers without a view are run over tables of
 * inputs and expected results. The others are drawn in a test window whose render closure reads
 * local variables of the test, so a test changes a variable, draws again and compares bounds,
 * pixels or recorded calls. A variable changed this way tells the window nothing, so it needs a
 * forced draw, while changes made through the toolkit are followed by a draw only if needed. Hover
 * delays and entrances are stepped through by advancing the fixture's clock.
 */
#include <gtest/gtest.h>

#include <variant>

#include "support.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/social/tip.hpp"
#include "zuna-app/src/ui/actions.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/fields.hpp"
#include "zuna-app/src/ui/images.hpp"
#include "zuna-app/src/ui/once.hpp"
#include "zuna-app/src/ui/options.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"

namespace zuna::ui {
namespace {

// The last character decides. A letter or digit of any script gets the stop, so 日本 does too, while
// punctuation, an emoji or a trailing space leaves the text as it was.
TEST(Text, FullStopOnlyAfterLettersAndDigits) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},           {"Olá", "Olá."},        {"Ação", "Ação."},     {"Nível 3", "Nível 3."},
               {"Pronto!", "Pronto!"}, {"Quem?", "Quem?"}, {"Fim.", "Fim."},      {"Festa 🎉", "Festa 🎉"},
               {"Espaço ", "Espaço "}, {"日本", "日本."},     {"x)", "x)"}};
  for (const auto& c : cases) EXPECT_EQ(with_full_stop(c.in), c.out) << c.in;
}

TEST(Text, DisplayUrlKeepsTheBareHost) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"https://www.exemplo.com.br/caminho?q=1#x", "exemplo.com.br"},
      {"https://https://site.dev/a", "site.dev"},
      {"http://www.site.dev/a", "site.dev"},  // plain http is stripped too
      {"http://https://site.dev", "site.dev"},
      {"exemplo.com", "exemplo.com"},
      {"www.www.site.dev?x", "site.dev"},
      {"site.dev#top", "site.dev"},
      {"", ""},
      // Only the host: a userinfo part would pass for it.
      {"https://bank.example@evil.example/login", "evil.example"},
      {"https://user:pw@www.site.dev", "site.dev"},
      {"https://a@b@evil.example", "evil.example"},
      {"http://evil.example\\@bank.example/", "evil.example"},
      // A host that mixes scripts shows as its ACE form; one script shows as written.
      {"https://www.\u0430pple.com/login", "xn--pple-43d.com"},
      {"https://p\u0430ypal.com:8443/x", "xn--pypal-4ve.com:8443"},
      {"https://\u0430\u0440\u0440\u04cf\u0435.com", "xn--80ak6aa92e.com"},
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/", "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"},
      {"https://b\u00fccher.de", "b\u00fccher.de"},
      {"https://\u4f8b\u3048.jp", "xn--r8jz45g.jp"},
      {"https://\u4f8b\u3048.\u30c6\u30b9\u30c8", "\u4f8b\u3048.\u30c6\u30b9\u30c8"},
      // Beside an ACE host nothing past ASCII shows; bytes that are not UTF-8 show escaped.
      {"https://p\u0430ypal.com:\u03c3/x", "xn--pypal-4ve.com:%CF%83"},
      {"wapappfanu.com.br\xcf\x83:8\x83" "6", "wapappfanu.com.br%CF%83:8%836"},
      {"https://www.site\xff.dev/a", "site%FF.dev"},
      {"https://\xe2\x82.dev", "%E2%82.dev"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_url(c.in), c.out) << c.in;
}

// One letter can become two, as ß becomes SS, so upper-casing can't be done by swapping letters
// one for one.
TEST(Text, SectionLabelUpperCasesEveryScript) {
  EXPECT_EQ(to_upper("ação e canções"), "AÇÃO E CANÇÕES");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
}

// The scheme is matched without regard to case and must be followed by both slashes. A leading
// space is not trimmed, so such a link is refused.
TEST(Actions, OnlyWebLinksReachTheOpener) {
  struct Case {
    const char* link;
    bool opens;
  } cases[] = {{"https://exemplo.com", true}, {"http://exemplo.com/a", true}, {"HTTPS://EXEMPLO.COM", true},
               {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"zuna://join/abc", false},
               {"ftp://host/x", false},       {"https:/broken", false},       {"", false},
               {" https://x.dev", false}};
  for (const auto& c : cases) EXPECT_EQ(is_web_link(c.link), c.opens) << c.link;
  // A download link from the server: https only.
  for (const auto& c : cases) {
    // The fifth character tells the two schemes apart: s in https, a colon in http. Testing opens
    // first matters, because the empty link has no fifth character to read.
    const bool https = c.opens && (c.link[4] == 's' || c.link[4] == 'S');
    EXPECT_EQ(is_secure_link(c.link), https) << c.link;
  }
  // The flag is true for English, which has no language suffix; the Portuguese address ends in
  // /pt-br.
  EXPECT_TRUE(site_url(false).ends_with("/pt-br"));
  EXPECT_FALSE(site_url(true).ends_with("/pt-br"));
  EXPECT_TRUE(web_app_url().ends_with("/"));
}

// The panel carries two click listeners. Both belong to the same element, so stopping the click
// must still let the counting one run and only keep the click from the backdrop around it.
TEST(Actions, StopClickKeepsTheBackdropListenerOut) {
  test::Fixture f;
  int backdrop = 0, panel = 0;
  auto w = f.open({200, 200}, [&](gui::Window&, gui::Context<test::Probe>&) {
    auto count = [&panel](const gui::ClickEvent&, gui::Window&, gui::App&) { ++panel; };
    return gui::AnyElement(
        gui::div().id("backdrop").size_full().on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++backdrop; })
            .child(gui::div().id("panel").size(gui::px(80)).on_click(count).on_click(stop_click())));
  });
  w.click("panel");
  EXPECT_EQ(panel, 1);
  EXPECT_EQ(backdrop, 0);
  // The panel is 80 px square at the top left, so this point lies on the bare backdrop and shows
  // that its listener does work.
  w.click(gui::Point{150, 150});
  EXPECT_EQ(backdrop, 1);
}

TEST(Disabled, SwallowsHoverAndClicks) {
  test::Fixture f;
  int clicks = 0;
  bool disabled = true;
  auto w = f.open({300, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().p(gui::px(10)).child(disabled_if(
        button("b", ButtonKind::Outline, "Salvar").on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++clicks; }),
        disabled)));
  });
  // A point near the button's left edge, clear of the label, so that it reads the fill. Its colour
  // at rest is taken before the pointer moves.
  gui::Point corner = w.bounds_of("b").origin + gui::Point{6, 20};
  gui::Rgba rest = w.pixel(corner);
  w.move_to("b");
  w.draw_if_needed();
  EXPECT_EQ(w.pixel(corner), rest);  // no hover fill through the cover
  w.click("b");
  EXPECT_EQ(clicks, 0);
  // The cover also hides the button's cursor, so the pointer stays an arrow over a disabled
  // button.
  EXPECT_EQ(w.window().current_cursor(), gui::Cursor::Arrow);
  // The render closure reads this flag, so the cover is gone only after the draw that follows.
  disabled = false;
  w.draw();
  w.click("b");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w.window().current_cursor(), gui::Cursor::PointingHand);
  w.draw_if_needed();
  EXPECT_NE(w.pixel(corner), rest);  // enabled, it takes the hover fill
}

// The unknown kind comes first in the row on purpose: if it took up any width, the badge after it
// would not start at x 0.
TEST(Badges, UnknownKindTakesNoSpaceAndEarlyHasNoIconWhenFull) {
  test::Fixture f;
  auto w = f.open({400, 60}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().flex_row().items_start()
                               .child(profile_badge("veteran", false, false, "b-x"))
                               .child(profile_badge("early", false, false, "b-e"))
                               .child(profile_badge("early", false, true, "b-c")));
  });
  // Passes both when the element is absent and when it is there with no width.
  EXPECT_EQ(w.bounds("b-x").value_or(gui::Bounds{}).size.width, 0);
  EXPECT_EQ(w.bounds_of("b-e").origin.x, 0);
  EXPECT_EQ(w.bounds_of("b-c").size, (gui::Size{18, 18}));
  int images = 0;
  // Counts the image primitives of the whole scene, so an icon drawn by the full badge would make
  // it two.
  for (const auto& p : w.window().scene().primitives()) images += std::holds_alternative<gui::ImagePrim>(p);
  EXPECT_EQ(images, 1);  // only the compact badge draws the flag
  // The compact badge's tooltip is its label, the full badge's its description.
  w.move_to("b-c");
  // Tooltips open after a delay; 600 ms of test time is enough to pass it.
  f.t.advance(std::chrono::milliseconds(600));
  EXPECT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(last_tooltip(), "Desde o começo");
  w.move_to("b-e");
  f.t.advance(std::chrono::milliseconds(600));
  EXPECT_EQ(last_tooltip(), "Entrou na Fanu antes de março de 2027.");
  w.leave();
  EXPECT_FALSE(w.window().tooltip_visible());
}

// The selected chip is compared for equality and the other for a brighter red channel, so the
// second half shows that a hover does reach the chips.
TEST(Chips, SelectedChipIgnoresHover) {
  test::Fixture f;
  auto w = f.open({300, 60}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().flex_row().gap(gui::px(10)).items_start()
                               .child(chip("on", "Todos", true)).child(chip("off", "Jogos", false)));
  });
  // Near the top edge, above the label, so the sample reads the chip's fill.
  gui::Point on_corner = w.bounds_of("on").origin + gui::Point{16, 3};
  gui::Point off_corner = w.bounds_of("off").origin + gui::Point{16, 3};
  gui::Rgba on_rest = w.pixel(on_corner), off_rest = w.pixel(off_corner);
  w.move_to("on");
  w.draw_if_needed();
  EXPECT_EQ(w.pixel(on_corner), on_rest);
  w.move_to("off");
  w.draw_if_needed();
  EXPECT_GT(int(w.pixel(off_corner).r), int(off_rest.r));  // brightens
}

TEST(Ticket, PresetsExtraChipAndClicks) {
  test::Fixture f;
  uint64_t price = 2000;
  std::vector<uint64_t> picks;
  auto w = f.open({700, 120}, [&](gui::Window&, gui::Context<test::Probe>& cx) {
    // The field holds no price of its own: it shows the one passed in and reports a pick. The
    // callback stores the pick and notifies the probe through a weak handle, which is what makes
    // the later draw_if_needed redraw.
    return gui::AnyElement(ticket_price_field(price, texts::Lang::pt, [&, weak = cx.weak_entity()](gui::App& app, uint64_t a) {
      picks.push_back(a);
      price = a;
      weak.update(app, [](test::Probe&, gui::Context<test::Probe>& c) { c.notify(); });
    }));
  });
  for (uint64_t a : kTicketPresets) EXPECT_TRUE(w.bounds("evf-tkp-" + std::to_string(a))) << a;
  // The price starts at 2000, so this preset is the selected one and its click must report no
  // pick.
  w.click("evf-tkp-2000");  // already selected: nothing
  EXPECT_TRUE(picks.empty());
  w.click("evf-tkp-10000");
  EXPECT_EQ(picks, std::vector<uint64_t>{10000});
  w.draw_if_needed();
  // A sample 5 px in from the left and 15 px down lies in the chip's padding, where the selected
  // fill shows.
  EXPECT_EQ(w.pixel(w.bounds_of("evf-tkp-10000").origin + gui::Point{5, 15}), paper.to_rgba());
  // A price outside the presets adds a seventh chip in the selected look, after the sixth.
  price = 4500;
  // The price was changed behind the field's back, with no notify, so the draw has to be forced.
  w.draw();
  gui::Bounds last = w.bounds_of("evf-tkp-20000");
  // The extra chip is found by its place instead of an id: past the sixth preset's right edge, a 6
  // px gap, then 5 px into the chip.
  EXPECT_EQ(w.pixel({last.right() + 6 + 5, last.top() + 15}), paper.to_rgba());
}

// The framed box of a labelled input, found in the last frame by its 42 px height and 1 px border.
std::optional<gui::QuadPrim> input_box(gui::TestWindow& w) {
  // Gives the first match in paint order, so the window under test should hold a single such box.
  // The quad is copied out and stays usable after the next frame.
  for (const auto& p : w.window().scene().primitives())
    if (auto* q = std::get_if<gui::QuadPrim>(&p); q && q->bounds.size.height == 42 && q->border.top == 1) return *q;
  return std::nullopt;
}

TEST(LabeledInput, TypingEditsCodeSetStaysQuietAndFocusLightsTheFrame) {
  test::Fixture f;
  auto input = f.t.app().new_entity<gui::TextInput>();
  int changes = 0;
  auto sub = f.t.app().subscribe<gui::TextInputChange>(input, [&](gui::App&, const gui::TextInputChange&) { ++changes; });
  bool window_focus_known = true;
  auto w = f.open({320, 120}, [&](gui::Window& win, gui::Context<test::Probe>& cx) {
    // An empty value stands for a window focus that is not known, which is different from knowing
    // that another element has it.
    std::optional<uint64_t> focused;
    if (window_focus_known) focused = win.focused_id();
    return gui::AnyElement(gui::div().p(gui::px(10)).font_family("DejaVu Sans")
                               .child(labeled_input("Nome", input, focused, cx.app())));
  });
  auto box = input_box(w);
  ASSERT_TRUE(box);
  // The frame's alpha tells the state: 0.10 when dim, 0.28 when focused.
  EXPECT_FLOAT_EQ(box->border_color.a, 0.10f);

  w.click(box->bounds.center());
  w.draw_if_needed();
  // The box is looked up again, because the earlier copy still holds the colour of the frame
  // before the click.
  ASSERT_TRUE(input_box(w));
  EXPECT_FLOAT_EQ(input_box(w)->border_color.a, 0.28f);
  w.type("Ana Luíza");
  EXPECT_EQ(input.read(f.t.app()).text(), "Ana Luíza");
  // How many change events one typed text makes is left open; what counts is that there is at
  // least one.
  EXPECT_GT(changes, 0);

  // Compared with the count before set_text, since typing has already raised it.
  int before = changes;
  input.update(f.t.app(), [](gui::TextInput& in, gui::Context<gui::TextInput>& cx) { in.set_text("Bia", cx); });
  w.draw_if_needed();
  EXPECT_EQ(input.read(f.t.app()).text(), "Bia");
  EXPECT_EQ(changes, before);  // a value set from code is no edit

  // The input still has the focus here; only the value handed to labeled_input is empty.
  window_focus_known = false;  // without a known window focus the frame stays dim
  w.draw();
  EXPECT_FLOAT_EQ(input_box(w)->border_color.a, 0.10f);
  window_focus_known = true;
  // The focus is reported again, but the input no longer holds it, so the frame must be dim for
  // this reason too.
  w.window().blur();
  w.draw_if_needed();
  EXPECT_FLOAT_EQ(input_box(w)->border_color.a, 0.10f);
}

// The second flag wins over the first: with it set the accent is danger either way. Without it the
// first flag picks lime, and neither gives white at 70%.
TEST(Outlined, AccentRule) {
  EXPECT_EQ(outlined_accent(true, true), danger);
  EXPECT_EQ(outlined_accent(false, true), danger);
  EXPECT_EQ(outlined_accent(true, false), lime);
  EXPECT_EQ(outlined_accent(false, false), white_a(0.70f));
}

TEST(Images, ZoomedCoverGrowsAroundTheCentre) {
  test::Fixture f;
  float zoom = 1;
  auto w = f.open({300, 300}, [&](gui::Window&, gui::Context<test::Probe>&) {
    // The box is the frame the picture is placed against, and it clips what sticks out once the
    // picture is zoomed.
    return gui::AnyElement(gui::div().id("box").relative().size(gui::px(200)).overflow_hidden()
                               .child(zoomed_cover(std::string("photos/moon.jpg"), gui::Corners::all(12), zoom).id("pic")));
  });
  EXPECT_EQ(w.bounds_of("pic"), (gui::Bounds{{0, 0}, {200, 200}}));
  zoom = 1.5f;
  w.draw();
  // At 1.5 the 200 px picture is 300 px wide and high. The extra 100 px is split evenly, so it
  // starts at -50 on both axes and its centre stays at 100.
  EXPECT_EQ(w.bounds_of("pic"), (gui::Bounds{{-50, -50}, {300, 300}}));
  // A zoomed picture drops its own rounding, as its corners lie outside the box. At zoom 1 they
  // meet the box's corners, so the radius stays.
  EXPECT_EQ(zoomed_cover(std::string("x"), gui::Corners::all(12), 1.5f).style().radius, gui::Corners{});
  EXPECT_EQ(zoomed_cover(std::string("x"), gui::Corners::all(12), 1.f).style().radius, gui::Corners::all(12));
}

// An empty list gives an empty array, and the order is kept as given: b stays before a, with no
// sorting.
TEST(Images, JsonStringList) {
  EXPECT_TRUE(json_string_list({}).as_array().empty());
  auto v = json_string_list({"b", "a"});
  ASSERT_EQ(v.as_array().size(), 2u);
  EXPECT_EQ(v.as_array()[0].as_string(), "b");
  EXPECT_EQ(v.as_array()[1].as_string(), "a");
}

TEST(OncePerKey, RunsOnAppearanceAndOnANewKey) {
  test::Fixture f;
  bool shown = true;
  std::string key = "cs-gen-1";
  std::vector<std::string> runs;
  auto w = f.open({100, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    auto d = gui::div();
    // The key is captured by value, so a run records the key of the render that made it and not
    // whatever the variable holds later.
    if (shown) d.child(once_per_key(key, [&, k = key](gui::Window&, gui::App&) { runs.push_back(k); }));
    return gui::AnyElement(std::move(d));
  });
  // Further frames with the same key must not run the callback again.
  w.draw();
  w.draw();
  EXPECT_EQ(runs, std::vector<std::string>{"cs-gen-1"});
  key = "cs-gen-2";
  w.draw();
  EXPECT_EQ(runs.size(), 2u);
  // A frame without the element makes it forget its key, so cs-gen-2 runs a second time when the
  // element comes back.
  shown = false;
  w.draw();
  shown = true;
  w.draw();
  EXPECT_EQ(runs, (std::vector<std::string>{"cs-gen-1", "cs-gen-2", "cs-gen-2"}));
}

// The inner call sets the first text and the outer one the second, so the last text set is the one
// shown.
TEST(Tooltip, ASecondTextReplacesTheFirst) {
  test::Fixture f;
  auto w = f.open({200, 100}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().items_start()
                               .child(tooltip(tooltip(gui::div().id("t").size(gui::px(40)), "primeiro"), "segundo")));
  });
  w.move_to("t");
  f.t.advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(w.window().tooltip_visible());
  EXPECT_EQ(last_tooltip(), "segundo");
  EXPECT_TRUE(w.bounds("ui-tip"));
}

// Every tip maker: the kit's, the chat's and the social pages' (plain).
TEST(Tooltip, LongTextsWrapAt280ExceptInThePlainTipAndTheRichTipRisesIn) {
  // Twelve times eight characters make 96, too long for one line of 280 px, so a tip with the
  // width limit has to wrap.
  std::string words;
  for (int i = 0; i < 12; ++i) words += "palavra ";
  // The rich flag marks the makers whose tip both wraps and rises in; the plain one does neither.
  struct Case {
    const char* name;
    std::function<gui::Div(gui::Div, std::string)> attach;
    bool rich;
  };
  const Case cases[] = {
      {"kit", [](gui::Div d, std::string t) { return tooltip_owned(std::move(d), std::move(t)); }, true},
      {"chat", [](gui::Div d, std::string t) { return std::move(d).tooltip(chat::text_tooltip(std::move(t))); }, true},
      {"social", [](gui::Div d, std::string t) { return social::plain_tooltip(std::move(d), std::move(t)); }, false},
  };
  for (const Case& c : cases) {
    // A fresh fixture per maker, so neither the clock nor an open tip carries over into the next
    // case.
    test::Fixture f;
    auto w = f.open({900, 400}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::AnyElement(gui::div().items_start().child(c.attach(gui::div().id("t").size(gui::px(40)), words)));
    });
    w.move_to("t");
    // The tip opens within this step and its entrance has not moved yet, so the offset checked
    // below is the starting one.
    f.t.advance(std::chrono::milliseconds(600));
    ASSERT_TRUE(w.window().tooltip_visible()) << c.name;
    auto tip = w.bounds("ui-tip");
    // The outer element keeps its place while the inner box moves, so the distance between their
    // tops is the entrance's offset.
    auto box = w.bounds("ui-tip-box");
    ASSERT_TRUE(tip && box) << c.name;
    EXPECT_FLOAT_EQ(box->top() - tip->top(), c.rich ? 4.f : 0.f) << c.name;  // the entrance starts 4 px low
    // After 200 ms the entrance is over and the box sits level with its outer element.
    f.t.advance(std::chrono::milliseconds(200));
    w.draw();
    box = w.bounds("ui-tip-box");
    EXPECT_FLOAT_EQ(box->top(), w.bounds("ui-tip")->top()) << c.name;
    if (c.rich) {
      EXPECT_LE(box->size.width, 280.f) << c.name;
      // The limit is 12 + 2 × 15.6 = 43.2 px. One line makes 27.6 and stays under it, three lines
      // make 58.8 and pass it.
      EXPECT_GT(box->size.height, 12 + 15.6f * 2) << c.name;  // several lines
    } else {
      EXPECT_GT(box->size.width, 280.f) << c.name;
      EXPECT_LT(box->size.height, 12 + 15.6f * 2) << c.name;  // one line
    }
  }
}

TEST(Options, FeedKindsAndHighlightCtas) {
  EXPECT_EQ(feed_kind_label(false, "live"), "Ao vivo");
  // Kinds are matched by exact case, and an unknown or empty one falls back to the community
  // label.
  EXPECT_EQ(feed_kind_label(false, "Live"), "Comunidade");
  EXPECT_EQ(feed_kind_label(true, ""), "Community");
  // The language flag runs the other way here: true gives the Portuguese labels, while for
  // feed_kind_label true gives the English ones.
  auto minor = highlight_cta_options(kHighlightCtaKeys, true, "project", false);
  ASSERT_EQ(minor.size(), 2u);
  EXPECT_EQ(minor[0], (std::pair<std::string, std::string>{"learn", "Conhecer"}));
  EXPECT_EQ(minor[1], (std::pair<std::string, std::string>{"join", "Participar"}));
  // The four choices need both a project and a true last flag; with either one missing only two
  // are left.
  EXPECT_EQ(highlight_cta_options(kHighlightCtaKeys, false, "community", true).size(), 2u);
  auto all = highlight_cta_options(kHighlightCtaKeys, false, "project", true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].second, "Buy");
}

// Lists are built category by category, each in its own channel order, and the voice flag sorts a
// channel into one list or the other. Text channels get a # before the name, rooms don't.
TEST(Options, ChannelListsKeepTheCommunityOrder) {
  store::Community empty;
  EXPECT_TRUE(room_options(false, empty).empty());
  auto channel = [](const char* id, const char* name, bool voice) {
    store::Channel ch;
    ch.id = id;
    ch.name = name;
    ch.voice = voice;
    return ch;
  };
  store::Community c;
  c.categories.resize(2);
  // Both kinds share this category, so a list that failed to filter would show the wrong one.
  c.categories[0].channels = {channel("t1", "geral", false), channel("v1", "Sala 1", true)};
  c.categories[1].channels = {channel("v2", "Sala 2", true)};
  EXPECT_EQ(room_options(true, c), (std::vector<Option>{{"v1", "Sala 1"}, {"v2", "Sala 2"}}));
  EXPECT_EQ(text_channel_options(false, c), (std::vector<Option>{{"t1", "#geral"}}));
}

// Each dot runs 0.15 of a cycle behind the one before, and the phase wraps below zero: for dot 2,
// 0.15 - 0.30 = -0.15 becomes 0.85. The bump is 0.5 at both 0.15 and 0.45, and 0 from the dot's
// rest at 0.6 and 0.85.
TEST(Swatch, TypingDotPhases) {
  EXPECT_NEAR(typing_bump(typing_phase(0.15f, 0)), 0.5f, 1e-5);
  EXPECT_NEAR(typing_bump(typing_phase(0.15f, 1)), 0, 1e-5);
  EXPECT_NEAR(typing_phase(0.15f, 2), 0.85f, 1e-5);
  EXPECT_EQ(typing_bump(0.85f), 0);
  EXPECT_EQ(typing_bump(0.6f), 0);
  EXPECT_NEAR(typing_bump(0.45f), 0.5f, 1e-5);
}

}  // namespace
}  // namespace zuna::ui

namespace zuna::ui {
namespace {

// Both kinds must rise by 1 px and show the label as their tooltip; only the fill on hover differs
// between them.
TEST(RoundControl, LiftsOnHoverAndOnlyKindZeroGainsTheWhiteFill) {
  for (uint8_t kind : {0, 2}) {
    test::Fixture f;
    auto w = f.open({120, 120}, [&](gui::Window&, gui::Context<test::Probe>&) {
      return gui::AnyElement(gui::div().p(gui::px(30)).items_start()
                                 .child(round_control_button("rc", kind, gui::div(), "Microfone")));
    });
    gui::Bounds rest = w.bounds_of("rc");
    // The control is given an empty div as its content, so its centre shows the bare fill.
    gui::Rgba fill_rest = w.pixel(rest.center());
    w.move_to("rc");
    w.draw_if_needed();
    EXPECT_EQ(w.bounds_of("rc").origin.y, rest.origin.y - 1) << int(kind);
    // Sampled from the bounds after the lift, so both readings come from the same spot of the
    // button.
    gui::Rgba fill_hover = w.pixel(w.bounds_of("rc").center());
    if (kind == 0) EXPECT_GT(int(fill_hover.r), int(fill_rest.r));
    else EXPECT_EQ(fill_hover, fill_rest);
    f.t.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(last_tooltip(), "Microfone");
  }
}

TEST(Swatch, SelectedShowsTheGapRingInsideTheLightRing) {
  test::Fixture f;
  auto w = f.open({100, 60}, [&](gui::Window&, gui::Context<test::Probe>&) {
    return gui::AnyElement(gui::div().p(gui::px(20)).flex_row().gap(gui::px(20)).items_start()
                               .child(color_swatch("s1", Rgb8{255, 0, 0}, true, "Vermelho"))
                               .child(color_swatch("s2", std::nullopt, false, "Sem cor")));
  });
  gui::Bounds b = w.bounds_of("s1");
  float cy = b.center().y;
  EXPECT_EQ(w.pixel({b.center().x, cy}), (gui::Rgba{255, 0, 0, 255}));
  // Rings this thin may be blended with their neighbours at the edges, so up to 16 steps per
  // channel are allowed.
  auto near = [](gui::Rgba a, gui::Rgba e) {
    return std::abs(a.r - e.r) <= 16 && std::abs(a.g - e.g) <= 16 && std::abs(a.b - e.b) <= 16;
  };
  EXPECT_TRUE(near(w.pixel({b.left() - 1.5f, cy}), packed_rgb(0x151514).to_rgba()));
  EXPECT_TRUE(near(w.pixel({b.left() - 3.5f, cy}), text_primary.to_rgba()));
  gui::Bounds plain = w.bounds_of("s2");
  // An unselected swatch has no rings, so the window's black shows right beside it.
  EXPECT_EQ(w.pixel({plain.left() - 2.5f, plain.center().y}), gui::black().to_rgba());  // no shadow
}

}  // namespace
}  // namespace zuna::ui
