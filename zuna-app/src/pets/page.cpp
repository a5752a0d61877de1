// The pet home page: header with the house, the pet or the egg; name, chips, stats, care block,
// vacation panel, badge switch, visitors and memorials.
#include <algorithm>
#include <chrono>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/numbers.hpp"
#include "zuna-core/src/texts/pets.hpp"

namespace zuna::pets {

using gui::px;

namespace {

std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

// Milliseconds of the wall clock, the scale of `vacation_until` and `egg_hatch_at`. The error and
// greeting marks are measured with `clock().now()` instead, and the two must not be mixed in one
// subtraction.
int64_t wall_ms(const Store& s) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(s.clock().wall().time_since_epoch()).count();
}

gui::Div muted(std::string text, float size = 12.5f) {
  return gui::div().text_size(size).text_color(ui::text_muted).child(std::move(text));
}

// A click that runs `f` on the store inside one update of Core.
template <class F>
gui::ClickHandler store_click(gui::Entity<Core> core, F f) {
  // The handler runs long after the render that made it, and once for each click. So `f` should
  // capture values, not references to the store's records, and must stay callable after its first
  // run.
  return [core = std::move(core), f = std::move(f)](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    shell::with_store(app, core, f);
  };
}

// Changes the look only. Whether a dimmed button still reacts is decided where its click handler
// is attached.
gui::Div dim(gui::Div d, bool dimmed) {
  if (dimmed) d.opacity(0.5f);
  return d;
}

// The 6 seconds stand again in `next_timed_change`, which arms the wake for the end of this line.
// Change both together. The egg view shows the same `pet_error` for a span of its own.
bool error_shown(const Store& s) {
  return s.pet_error && within(s.pet_error->second, s.clock().now(), std::chrono::seconds(6));
}

// Its 14 seconds are also repeated in `next_timed_change` and have to match there.
bool greeting_shown(const Store& s) {
  return s.pet_greeting && within(s.pet_greeting->at, s.clock().now(), std::chrono::seconds(14));
}

// Empty when no vacation runs. The panel and `timed_key` both take the text from here, so the key
// moves exactly when the words on screen would.
std::string vacation_left(const Store& s, const store::PetHome& home, texts::Lang lang) {
  return home.vacation_until ? texts::pet_time_left(*home.vacation_until - wall_ms(s), lang) : std::string();
}

// The `egg_ready` flag decides that the egg is ready, not the clock. If the hatch time has passed
// and the flag is not set yet, the time left is held at 0 instead of going negative. Without a
// hatch time the line is empty.
std::string egg_line(const Store& s, const store::PetHome& home, bool en) {
  if (!home.egg_hatch_at) return {};
  return home.egg_ready ? pick(en, "Seu ovo está pronto", "Your egg is ready")
                        : pick(en, "Um ovo novo choca em ", "A new egg hatches in ") +
                              texts::pet_time_left(std::max<int64_t>(*home.egg_hatch_at - wall_ms(s), 0),
                                                   texts::lang_of(en));
}

// The early return also guards the read of `pet_error` below, which may be unset. It gives an
// empty element, so callers can add the result without a check.
gui::Div error_line(const Store& s, const store::Pet& pet, bool en) {
  if (!error_shown(s)) return gui::div();
  const std::string& code = s.pet_error->first;
  const auto lang = texts::lang_of(en);
  // "full" is handled apart because its sentence names the pet; the other codes map to fixed
  // texts.
  std::string text = code == "full" ? texts::is_full(display_name(pet, en), lang) : std::string(texts::pet_error(code, lang));
  return muted(std::move(text)).id("pet-error");
}

gui::Div greeting_bubble(const Store& s, bool en) {
  const auto& g = s.pet_greeting;
  if (!greeting_shown(s)) return gui::div();
  // Three sources in order: dots while the answer is pending, the text that arrived, and else a
  // built-in line picked by mood and sequence number. `g` is only read through after the check
  // above has found a greeting.
  std::string text = g->pending ? "..." : g->text ? *g->text : greeting_line(en, g->mood, g->seq);
  return gui::div()
      .id("pet-greeting")
      .absolute()
      .top(px(16))
      .left(px(16))
      .max_w(px(330))
      .px(px(14))
      .py(px(10))
      .rounded(16)
      .bg(gui::Hsla{0, 0, 0, 0.55f})
      .border_1()
      .border_color(ui::white_a(0.12f))
      .text_size(14)
      .text_color(ui::white_a(0.94f))
      .child(std::move(text));
}

// The owner's care block: two buttons, today's counts, a hint and the error line. The clicks only
// call the store; the new numbers appear when the page renders again from the changed home.
gui::Div care_own(Shell& shell, const Store& s, const store::PetHome& home, const store::Pet& pet, bool en) {
  const auto lang = texts::lang_of(en);
  const bool rest = resting(pet);
  const auto& core = shell.core();
  auto feed = ui::button_owned("pet-feed", ui::ButtonKind::Primary,
                               pick(en, "Dar comida", "Feed") + "  ·  " + texts::servings_count(int32_t(home.food), lang));
  feed.on_click(store_click(core, [](Store& st) { st.feed_pet(); }));
  auto hi = ui::button("pet-hi", ui::ButtonKind::Outline, pick(en, "Dar um oi", "Say hi"));
  // While the pet rests the greeting button has no handler, and it is dimmed below on the same
  // flag.
  if (!rest) hi.on_click(store_click(core, [](Store& st) { st.greet_pet(); }));
  auto counts = gui::div().flex_row().justify_between().w_full()
                    .child(muted(pick(en, "Comida de hoje: ", "Food today: ") + std::to_string(home.today.total) +
                                 pick(en, " de ", " of ") + std::to_string(home.today.cap)))
                    .child(muted(en ? std::to_string(home.hiLeft) + " more today"
                                    : "Mais " + std::to_string(home.hiLeft) + " hoje"));
  return gui::div().id("pet-care-block").flex_col().gap(px(10)).w_full()
      .child(gui::div().flex_row().gap(px(8)).child(dim(std::move(feed), home.food == 0 || rest))
                 .child(dim(std::move(hi), rest)))
      .child(std::move(counts))
      .child(muted(pick(en, "Abrir o app dá 3. Ficar online, conversar e estar em chamada dão mais.",
                        "Opening the app gives 3. Being online, chatting and calls give more.")))
      .child(error_line(s, pet, en));
}

// What a visitor gets instead of the owner's block: one pat, and once `cared` is set a line with a
// heart in place of the button. The error line follows in both cases.
gui::Div care_visit(Shell& shell, const Store& s, const std::string& user, const store::Pet& pet, bool en) {
  auto col = gui::div().id("pet-care-block").flex_col().gap(px(10)).w_full();
  if (pet.cared) {
    col.child(gui::div().id("pet-cared").flex_row().items_center().gap(px(6)).child(ui::icon("heart", kLime, 14))
                  .child(muted(std::string(texts::pet_error("cared_today", texts::lang_of(en))), 13.5f)));
  } else {
    auto care = ui::button("pet-care", ui::ButtonKind::Primary, pick(en, "Deixar um carinho", "Leave a pat"));
    // The id is copied into the click, as `user` is a reference owned by the caller and may be
    // gone by then.
    if (!resting(pet)) care.on_click(store_click(shell.core(), [user](Store& st) { st.care_pet(user); }));
    col.child(dim(std::move(care), resting(pet)));
  }
  return std::move(col).child(error_line(s, pet, en));
}

// The upper part depends on `vacation_until`: set, it shows the time left and a button to end it;
// unset, a day picker with a start button. The badge switch and the visitors come after either
// one.
gui::Div vacation_panel(Shell& shell, const Store& s, const store::PetHome& home, bool en, gui::Context<Shell>& cx) {
  const auto lang = texts::lang_of(en);
  const auto& core = shell.core();
  auto panel = gui::div().id("pet-vacation").flex_col().gap(px(12)).w_full().p(px(14)).rounded(16).border_1()
                   .border_color(ui::white_a(0.08f)).child(ui::section_label(pick(en, "Férias", "Vacation")));
  if (home.vacation_until) {
    const std::string left = vacation_left(s, home, lang);
    auto end = ui::button("pet-vac-end", ui::ButtonKind::Outline, pick(en, "Voltar das férias", "End vacation"));
    // Zero days ends the vacation. The start button further down uses the same store call with the
    // chosen number.
    end.on_click(store_click(core, [](Store& st) { st.pet_vacation(0); }));
    panel.child(gui::div().flex_row().items_center().gap(px(8))
                    .child(ui::icon("tree-palm", ui::text_muted, 16))
                    .child(gui::div().flex_1().child(muted(texts::pet_hotel_remaining(left, lang), 13.5f)))
                    .child(std::move(end)));
  } else {
    // The picked count lives outside the store, and what is shown is derived from it and the days
    // left. `shown` is therefore the number to display and to send, not the raw count.
    const uint32_t shown = vacation_shown(vacation_days(), home.vacation_left);
    // Changing the picked count does not go through the store, so the step buttons have to notify
    // the shell themselves. Without it the new number would wait for some other notify.
    auto redraw = [weak = cx.weak_entity()](gui::App& app) {
      weak.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
    };
    auto minus = step_button("pet-vac-minus", "arrow-left");
    minus.on_click([redraw](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      uint32_t& c = vacation_days();
      // The count is unsigned, so 0 is tested before the subtraction: 0 - 1 would wrap to
      // 4294967295. The result never drops below 1: 5 gives 4, 1 stays 1, and 0 becomes 1.
      c = std::max(c == 0 ? 0u : c - 1, 1u);
      redraw(app);
    });
    auto plus = step_button("pet-vac-plus", "arrow-right");
    plus.on_click([redraw](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      uint32_t& c = vacation_days();
      // Stops at 30 whatever the home has left; the days left enter through `vacation_shown` at
      // the next render.
      c = std::min(c + 1, 30u);
      redraw(app);
    });
    auto on = ui::button("pet-vac-on", ui::ButtonKind::Outline, pick(en, "Ligar férias", "Start vacation"));
    // Sends the number this render displayed, so the user gets the days they read on screen. With
    // no days left there is no handler, and the button is dimmed on the same condition below.
    if (home.vacation_left > 0) on.on_click(store_click(core, [shown](Store& st) { st.pet_vacation(shown); }));
    panel.child(gui::div().flex_row().items_center().gap(px(8))
                    .child(std::move(minus))
                    .child(gui::div().id("pet-vac-days").w(px(64)).flex_none().text_center().text_size(13.5f)
                               .child(texts::days_count(shown, lang)))
                    .child(std::move(plus))
                    .child(dim(std::move(on), home.vacation_left == 0)));
    panel.child(muted(texts::pet_hotel_hint(int32_t(home.vacation_left), lang)));
  }
  auto badge = ui::toggle_switch("pet-badge", home.badge);
  // The new value is fixed at render time, as the opposite of the switch's drawn state. Two quick
  // clicks before the next render thus ask for the same state twice instead of flipping it back.
  badge.on_click(store_click(core, [on = !home.badge](Store& st) { st.set_pet_badge(on); }));
  panel.child(gui::div().flex_row().items_center().justify_between().w_full()
                  .child(gui::div().text_size(13.5f).child(pick(en, "Mostrar ao lado da minha foto", "Show next to my photo")))
                  .child(std::move(badge)));
  if (!home.visitors.empty()) {
    std::vector<Visitor> vs;
    // Only the visitors' names are handed on to the pills.
    for (const auto& v : home.visitors) vs.push_back({v.name});
    panel.child(ui::section_label(pick(en, "Visitas de hoje", "Today's visitors")))
        .child(gui::div().id("pet-visitors").flex_row().flex_wrap().gap(px(6)).children(visitor_pills(vs)));
  }
  return panel;
}

// Adds its heading even when the list is empty, so the caller checks for memorials first.
gui::Div memorial_rows(Shell& shell, const store::PetHome& home, bool en, gui::Context<Shell>& cx) {
  auto col = gui::div().flex_col().gap(px(8)).w_full().child(ui::section_label(pick(en, "Memorial", "In memory")));
  for (size_t i = 0; i < home.memorials.size(); ++i) {
    const store::Pet& m = home.memorials[i];
    // The position makes the ids unique within the page: the first row is "pet-mem0" and its card
    // "pet-mem0-card". Two pets with the same name therefore do not clash.
    const std::string id = "pet-mem" + std::to_string(i);
    std::string line = en ? std::to_string(m.days) + " days, level " + std::to_string(m.level)
                          : std::to_string(m.days) + " dias, nível " + std::to_string(m.level);
    line += " · " + pick(en, "Espécie extinta", "Extinct species");
    col.child(gui::div().id(id).flex_row().items_center().gap(px(12)).p(px(8)).rounded(14).bg(ui::white_a(0.03f))
                  .child(PetCard(shell, m, 40, false, cx, id + "-card"))
                  .child(gui::div().flex_col().gap(px(2))
                             .child(gui::div().text_size(14).font_weight(500).child(display_name(m, en)))
                             .child(muted(std::move(line)))));
  }
  return col;
}

}  // namespace

// Everything on the page that changes with time alone, as one string: two flags, the vacation
// text, a bar and the egg text. With an error shown, no greeting, no vacation and no egg it is
// "10|". It calls the functions that draw the lines, so a new timed line belongs here and in
// `next_timed_change` alike.
std::string timed_key(const Store& s, const std::string& user) {
  std::string key{error_shown(s) ? '1' : '0', greeting_shown(s) ? '1' : '0'};
  if (const auto it = s.pet_homes.find(user); it != s.pet_homes.end()) {
    key += vacation_left(s, it->second, texts::lang_of(s.english));
    // Keeps the two texts apart, so that the end of one can't be read as the start of the other.
    key += '|';
    key += egg_line(s, it->second, s.english);
  }
  return key;
}

namespace {

// A countdown to `until_ms` (wall) shows another text when the time left crosses a whole hour
// in hours, and a whole day (or the switch to hours) in days: a millisecond past it, named by
// the wall instant. The page is kept until then, so a wake that finds its text unchanged arms
// no other: the step must be the text's next change, not the next hour.
std::optional<TimedChange> countdown_step(int64_t until_ms, int64_t wall) {
  constexpr int64_t kDay = 86'400'000, kLastDays = 172'799'999;  // texts::pet_time_left's steps
  const int64_t left = until_ms - wall;
  if (left <= 3'599'999) return std::nullopt;  // "under 1 h" until it ends, or over
  // Hours: with 5,400,000 ms left the remainder is 1,800,000, so the step comes in 1,800,001 ms,
  // at 3,599,999 left. Days: with 300,000,000 left, (299,999,999 % 86,400,000) + 1 = 40,800,000,
  // which lands on exactly 3 days. The `min` catches the switch to hours: at 172,800,000 left a
  // full day would be next, but the switch is 1 ms away and wins.
  const int64_t in = left > kLastDays ? std::min((left - 1) % kDay + 1, left - kLastDays) : left % 3'600'000 + 1;
  // A few ms more: a timer that fires as the wall clock still reads the instant before would
  // find the texts unchanged.
  return TimedChange{std::chrono::milliseconds(in + 5), wall + in};
}

}  // namespace

// The end is exclusive: with a span of 6 seconds a mark is shown at 5.999 and gone at 6.000. A
// mark that lies ahead of `now` counts as shown. The egg view uses this test as well.
bool within(Instant at, Instant now, std::chrono::milliseconds span) { return now < at || now - at < span; }

// A mark shown from `at` for `span` ends at `at + span`; the wait rounds up, as a wake a part
// of a millisecond early would find the mark still shown and arm nothing more.
std::optional<TimedChange> mark_end(Instant at, Instant now, std::chrono::milliseconds span) {
  if (!within(at, now, span)) return std::nullopt;
  // With 2.3 ms left the wait is 3 ms. It is always above zero here, since a mark past its end has
  // already returned.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(at + span - now);
  // The second value is the mark's end itself, so it stays the same however often the page renders
  // before it, while the wait shrinks.
  return TimedChange{left, (at + span).time_since_epoch().count()};
}

// The counterpart of `timed_key`: the nearest instant at which that key can move by time alone.
// One wake is enough, as the render it causes asks again for the next change.
std::optional<TimedChange> next_timed_change(const Store& s, const std::string& user) {
  const Instant now = s.clock().now();
  std::optional<TimedChange> next;
  auto take = [&](std::optional<TimedChange> v) {
    // Compares the waits, never the `at` values: those of the marks are ticks of the store's clock
    // and those of the countdowns are wall milliseconds, so they have no common scale.
    if (v && (!next || v->in < next->in)) next = v;
  };
  if (s.pet_error) take(mark_end(s.pet_error->second, now, std::chrono::seconds(6)));
  if (s.pet_greeting) take(mark_end(s.pet_greeting->at, now, std::chrono::seconds(14)));
  if (const auto it = s.pet_homes.find(user); it != s.pet_homes.end()) {
    const int64_t wall = wall_ms(s);
    if (it->second.vacation_until) take(countdown_step(*it->second.vacation_until, wall));
    // A ready egg shows a fixed sentence, so its hatch time no longer needs a wake.
    if (it->second.egg_hatch_at && !it->second.egg_ready) take(countdown_step(*it->second.egg_hatch_at, wall));
  }
  return next;
}

// Builds the page from top to bottom out of one home record: header, then pet, egg or an empty
// line, then the memorials. The owner and a visitor share the layout; `home.self` decides which
// controls appear.
gui::AnyElement PetsPage(Shell& shell, const std::string& user, float max_height, gui::Window&, gui::Context<Shell>& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const auto lang = texts::lang_of(en);
  // The page is kept between the notifies it reads: a notify where a timed line changes next,
  // where the digest's `timed_key` moves.
  if (const std::optional<TimedChange> next = next_timed_change(s, user))
    ui::wake_once(cx, "pet-page-timed", next->at, next->in);
  auto scroll = gui::div().id("pet-scroll").flex_col().w_full().max_h(px(max_height)).overflow_y_scroll();
  const auto it = s.pet_homes.find(user);
  // A hidden home looks the same as one that does not exist, so a visitor can't tell them apart
  // from the page.
  if (it == s.pet_homes.end() || it->second.hidden) {
    return std::move(scroll).child(gui::div().id("pet-none").p(px(28)).w_full().text_center().text_color(ui::text_muted)
                            .child(pick(en, "Ainda sem bichinho.", "No pet yet.")));
  }
  const store::PetHome& home = it->second;
  auto content = gui::div().flex_col().flex_none().w_full();

  // Header: the house with the pet or the egg over it.
  auto close = gui::div().id("pet-close").absolute().top(px(12)).right(px(12)).size(px(36)).rounded_full()
                   .bg(gui::Hsla{0, 0, 0, 0.4f}).flex_row().items_center().justify_center().cursor_pointer()
                   .child(ui::icon("x", ui::white_a(0.92f), 16))
                   .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     weak.update(app, [](Shell& sh, gui::Context<Shell>& c) { sh.close_modal(c); });
                   });
  // Fixed height and clipped, as the house picture covers the whole area and would otherwise spill
  // past the rounded corners. The picture's id contains the house key, so another house is another
  // element.
  auto header = gui::div().id("pet-house").relative().w_full().h(px(300)).flex_none().rounded_tl(23).rounded_tr(23)
                    .overflow_hidden()
                    .child(gui::img(std::string("pets/house_" + house_key(home.pet) + ".webp"))
                               .id("pet-house-" + house_key(home.pet)).cover().absolute().inset(px(0)));
  // A pet takes precedence over an egg. When the home has both, only the pet is drawn here, and
  // the body below follows the same order.
  if (home.pet) {
    header.child(gui::div().absolute().left(px(0)).right(px(0)).bottom(px(24)).flex_row().justify_center()
                     .child(PetCard(shell, *home.pet, 170, true, cx)));
  } else if (home.egg_hatch_at) {
    header.child(gui::div().absolute().left(px(0)).right(px(0)).bottom(px(30)).flex_row().justify_center()
                     .child(gui::img(std::string("pets/egg.webp")).id("pet-egg").size(px(130))));
  }
  // The greeting belongs to the user's own pet, so it is left out on other people's pages even
  // while it is still running.
  if (home.self && home.pet) header.child(greeting_bubble(s, en));
  header.child(std::move(close));
  content.child(std::move(header));

  auto body = gui::div().flex_col().gap(px(16)).pt(px(16)).px(px(22)).pb(px(22)).w_full();
  if (home.pet) {
    const store::Pet& pet = *home.pet;
    // Hibernation replaces the stored mood, which may still hold an older value.
    const std::string mood = hibernating(pet) ? std::string(texts::pet_mood_label("hibernating", lang))
                                              : std::string(texts::pet_mood_label(pet.mood, lang));
    body.child(gui::div().flex_row().items_baseline().gap(px(10))
                   .child(gui::div().id("pet-name").text_size(24).font_weight(600).child(display_name(pet, en)))
                   .child(muted(mood, 13.5f).id("pet-mood")));
    auto chips = gui::div().id("pet-chips").flex_row().flex_wrap().gap(px(6));
    chips.child(chip(texts::pet_biome_label(pet.species.type, lang)));
    // The label may come back empty, and then the chip is left out instead of drawn blank.
    if (auto p = texts::pet_personality_label(pet.nature, lang); !p.empty()) chips.child(chip(std::string(p)));
    chips.child(chip(pick(en, "Nível ", "Level ") + std::to_string(pet.level)));
    if (home.self) chips.child(chip(texts::days_together(pet.days, lang)));
    if (pet.soulbound) chips.child(chip(pick(en, "Para sempre seu", "Yours for good")));
    body.child(std::move(chips));
    if (hibernating(pet))
      body.child(muted(pick(en, "Hibernando até você voltar. Nada se perde.",
                            "Hibernating until you are back. Nothing is lost."), 13));
    // Gives both bars of a row an equal share of its width, whatever their labels' length.
    auto cell = [](gui::Div d) { return gui::div().flex_1().child(std::move(d)); };
    body.child(gui::div().id("pet-stats").flex_col().gap(px(12)).w_full()
                   .child(gui::div().flex_row().gap(px(18))
                              .child(cell(stat_bar(pick(en, "Barriga", "Belly"), pet.needs.hunger)))
                              .child(cell(stat_bar(pick(en, "Alegria", "Joy"), pet.needs.happy))))
                   .child(gui::div().flex_row().gap(px(18))
                              .child(cell(stat_bar(pick(en, "Energia", "Energy"), pet.needs.energy)))
                              .child(cell(stat_bar(pick(en, "Vínculo", "Bond"), pet.needs.bond)))));
    if (home.self) {
      body.child(care_own(shell, s, home, pet, en));
      body.child(vacation_panel(shell, s, home, en, cx));
    } else {
      body.child(care_visit(shell, s, user, pet, en));
    }
  } else if (home.egg_hatch_at) {
    body.child(gui::div().id("pet-egg-line").text_size(15).font_weight(500).child(egg_line(s, home, en)));
    // Only the owner gets the button, and only once the egg is ready. The click does not hatch
    // anything: it opens the egg view, where the request is made.
    if (home.egg_ready && home.self) {
      auto hatch = ui::button("pet-hatch", ui::ButtonKind::Primary, pick(en, "Chocar", "Hatch"));
      hatch.on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { sh.open_modal(Modal::PetRescue{}, w, c); });
      });
      body.child(std::move(hatch));
    }
  } else {
    body.child(muted(pick(en, "Ainda sem bichinho.", "No pet yet."), 14).id("pet-none"));
  }
  // Independent of the branches above: memorials also show when the home has just an egg or
  // nothing.
  if (!home.memorials.empty()) body.child(memorial_rows(shell, home, en, cx));
  content.child(std::move(body));
  return std::move(scroll).child(std::move(content));
}

}  // namespace zuna::pets
