// The egg hatch view: the rocking egg with hatch or rescue, then the reveal of the new pet.
#include <chrono>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/lists.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-app/src/ui/wake_once.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/pets.hpp"

namespace zuna::pets {

using gui::px;

namespace {

// The Portuguese text comes first and the English one second, while `en` set to true selects the
// second. Swapped arguments would still compile and show the wrong language.
std::string pick(bool en, std::string_view pt, std::string_view e) { return std::string(en ? e : pt); }

constexpr gui::Hsla kBody{0.125f, 0.043956f, 0.6431373f, 1.f};
constexpr gui::Hsla kNotice{0.125f, 0.0357143f, 0.4392157f, 1.f};

// Both states of the view draw on this band. Its fixed height keeps the text below in place when
// the egg gives way to the reveal, `relative` anchors the absolutely placed opened egg, and
// `justify_end` stands the picture on the bottom edge, so the pet grows upwards.
gui::Div band() {
  return gui::div().id("pet-egg-band").relative().w_full().h(px(260)).flex_none().rounded_tl(23).rounded_tr(23)
      .bg(gui::Hsla{0, 0, 0, 0.22f}).flex_col().items_center().justify_end().pb(px(18));
}

gui::Div body() {
  return gui::div().flex_col().items_center().gap(px(8)).pt(px(20)).px(px(28)).pb(px(26)).w_full();
}

// `egg_timed_key`, `next_egg_change` and the view all measure with these two spans. A span changed
// in just one of them would put the wake at another instant than the change on screen.
constexpr auto kNoticeSpan = std::chrono::seconds(8);
constexpr auto kRevealSpan = std::chrono::seconds(600);

// True while the new pet is still being introduced: a hatch mark, an own home that holds a pet,
// and less than 600 seconds since the mark. The mark alone is not enough, as the reveal has
// nothing to draw until the home record carries the pet.
bool reveal_shown(const Store& s) {
  if (!s.pet_hatched_at) return false;
  const auto it = s.pet_homes.find(s.my_id());
  return it != s.pet_homes.end() && it->second.pet && within(*s.pet_hatched_at, s.clock().now(), kRevealSpan);
}

}  // namespace

// Two flags, notice then reveal, so the key changes just when one of them turns. With an error 3
// seconds old and no hatch it is "10"; once the error is 8 seconds old it is "00".
std::string egg_timed_key(const Store& s) {
  const bool notice = s.pet_error && within(s.pet_error->second, s.clock().now(), kNoticeSpan);
  return {notice ? '1' : '0', reveal_shown(s) ? '1' : '0'};
}

// Gives the nearest end among the marks now on screen, or nothing when neither is shown. An error
// 3 seconds old ends in 5 seconds and a hatch 100 seconds old in 500, so the result is the error's
// 5 seconds; the render after that wake arms the other.
std::optional<TimedChange> next_egg_change(const Store& s) {
  const Instant now = s.clock().now();
  std::optional<TimedChange> next;
  auto take = [&](std::optional<TimedChange> v) {
    if (v && (!next || v->in < next->in)) next = v;
  };
  if (s.pet_error) take(mark_end(s.pet_error->second, now, kNoticeSpan));
  // Asks `reveal_shown`, not just the hatch mark: without a pet there is no reveal on screen whose
  // end would need a wake.
  if (reveal_shown(s)) take(mark_end(*s.pet_hatched_at, now, kRevealSpan));
  return next;
}

// Builds one of two screens from the own home record: the reveal, which returns early, or the egg
// with its two buttons. The wake is armed before that branch, so both screens get their timed
// change.
gui::AnyElement PetEggView(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  const Store& s = *shell.core().read(cx.app()).store;
  const bool en = s.english;
  const auto lang = texts::lang_of(en);
  const std::string me = s.my_id();
  // Static because `home` is a reference: with no record yet it needs an object that outlives the
  // expression. Binding to it also avoids copying the whole record on each render.
  static const store::PetHome kNoHome;
  const auto it = s.pet_homes.find(me);
  const store::PetHome& home = it == s.pet_homes.end() ? kNoHome : it->second;
  const bool reduced = reduced_motion(s, cx.app());
  const Instant now = s.clock().now();
  // The notice's and the reveal's ends: the view is kept between the notifies it reads.
  if (const std::optional<TimedChange> next = next_egg_change(s)) ui::wake_once(cx, "pet-egg-timed", next->at, next->in);

  // The same test as `reveal_shown`, on the instant taken above. The two have to stay alike, or
  // the key and the wake would follow another state than the one drawn.
  const bool reveal = s.pet_hatched_at && home.pet &&
                      within(*s.pet_hatched_at, now, kRevealSpan);
  auto col = gui::div().id("pet-egg-view").flex_col().w_full();
  if (reveal) {
    const store::Pet& pet = *home.pet;
    // The band grows the pet out of the opened egg; in motion at its own frames' instants.
    auto reveal_band = [hatched = *s.pet_hatched_at, reduced](Instant at, auto card_of) {
      // An instant before the hatch mark counts as zero seconds, so the progress never gets a
      // negative time.
      const float e = at > hatched ? std::chrono::duration<float>(at - hatched).count() : 0.f;
      const float p = reveal_progress(reduced, e);
      auto head = band();
      // Placed absolutely, so the growing pet does not push it aside. It fades from 0.85 at
      // progress 0 to 0.85 * 0.6 = 0.51 at progress 1 and stays visible behind the pet.
      head.child(gui::img(std::string("pets/egg_open.webp")).id("pet-egg-open").size(px(150)).absolute().bottom(px(6))
                     .left(px(0)).right(px(0)).mx_auto().opacity(0.85f * (1 - 0.4f * p)));
      // The card grows with the progress from 150 * 0.6 = 90 to 150 * 1.0 = 150, fading in at the
      // same time.
      head.child(gui::div().id("pet-reveal-pet").opacity(p).child(card_of(150 * (0.6f + 0.4f * p))));
      return head;
    };
    // With reduced motion the band is drawn once, as part of the modal, at this render's instant.
    // No motion view is involved, so no frame moves it.
    if (reduced) {
      col.child(reveal_band(now, [&](float size) { return PetCard(shell, pet, size, true, cx); }));
    } else {
      // The closure runs on later frames, after this render is gone, so it holds its own copies of
      // the pet and its art and a handle to Core instead of references into the store. The key is
      // the one the rocking egg uses: one view serves both, and handing over the new drawing
      // replaces the egg's.
      col.child(motion_view("egg-band",
                            [reveal_band, pet, art = card_art(shell, pet, cx), core = shell.core()](gui::Window&, gui::App& app) {
                              return gui::AnyElement(reveal_band(core.peek().store->clock().now(), [&](float size) {
                                return card_box(pet, size, "pet-card").child(moving_card(pet, size, art, "pet-card", app));
                              }));
                            },
                            cx.app()));
    }
    auto chips = gui::div().id("pet-reveal-chips").flex_row().flex_wrap().justify_center().gap(px(6))
                     .child(chip(texts::pet_biome_label(pet.species.type, lang)))
                     .child(chip(std::string(texts::pet_personality_label(pet.nature, lang))));
    if (pet.soulbound) chips.child(chip(pick(en, "Para sempre seu", "Yours for good")));
    auto see = ui::button("pet-see-home", ui::ButtonKind::Primary, pick(en, "Ver a casinha", "See the pet home"));
    // The mark is cleared before the modal changes. Left set, it would bring the reveal back
    // whenever the egg view opened again within its 600 seconds. The user id is captured by value,
    // as the click comes after this function has returned.
    see.w_full().mt(px(14)).on_click([weak = cx.weak_entity(), core = shell.core(), me](const gui::ClickEvent&,
                                                                                         gui::Window& w, gui::App& app) {
      shell::with_store(app, core, [](Store& st) { st.pet_hatched_at.reset(); });
      weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { sh.open_modal(Modal::Pets{me}, w, c); });
    });
    const std::string name = display_name(pet, en);
    col.child(body()
                   .child(gui::div().id("pet-reveal-title").text_size(22).font_weight(600)
                              .child(en ? "Meet " + name + "!" : "Nasceu " + name + "!"))
                   .child(std::move(chips))
                   .child(gui::div().mt(px(6)).text_size(14).text_color(kBody).text_center()
                              .child(pick(en, "Uma espécie só sua. Ninguém mais no mundo vai ter uma igual.",
                                          "A species that is only yours. Nobody else in the world will have one.")))
                   .child(std::move(see)));
    return col;
  }

  const bool pending = s.pet_rescue_pending;
  // The egg rocks at its own frames' instants.
  auto rock = [pending, reduced](gui::App& app) {
    // Time stays at 0 with reduced motion, and the offset function is told of it too. Otherwise
    // the time comes from the app's frame clock, not from `now`, which is fixed for this render.
    const float t = reduced ? 0.f : clock_sample(true, app.now()).t;
    return band().child(gui::img(std::string("pets/egg.webp")).id("pet-egg-rock").size(px(170))
                            .relative().left(px(egg_offset(reduced, pending, t))));
  };
  // A rescue wins over a hatch time: when the home has both, the view shows the rescue texts.
  const bool hatch = !home.rescue && home.egg_hatch_at;
  std::string title = hatch ? pick(en, "Seu ovo está pronto", "Your egg is ready")
                            : pick(en, "Um ovo apareceu para você", "An egg showed up for you");
  std::string text = hatch ? pick(en, "Ele esperou 3 dias. Chegou a hora de conhecer quem vem aí.",
                                  "It waited 3 days. Time to meet who is coming.")
                           : pick(en, "Ninguém sabe o que tem dentro. Ele choca agora e fica com você para sempre.",
                                  "Nobody knows what is inside. It hatches now and stays with you for good.");
  std::string label = pending ? pick(en, "Chocando...", "Hatching...")
                              : hatch ? pick(en, "Chocar", "Hatch") : pick(en, "Resgatar", "Rescue");
  // `noneFree` comes first and has no time limit, as it describes the home itself. An error from
  // the last request shows just for its 8 seconds, and only when `noneFree` is not set.
  std::optional<std::string> notice;
  if (home.noneFree) {
    notice = std::string(texts::pet_error("none_free", lang));
  } else if (s.pet_error && within(s.pet_error->second, now, kNoticeSpan)) {
    notice = std::string(texts::pet_error(s.pet_error->first, lang));
  }
  // A pending request blocks a second one. Beyond that it takes a rescue or a ready egg, and
  // `noneFree` overrules both.
  const bool enabled = !pending && (home.rescue || home.egg_ready) && !home.noneFree;

  auto later = ui::button("pet-later", ui::ButtonKind::Outline, pick(en, "Agora não", "Not now"));
  // Only closes the modal; the store is not touched, so the egg stays as it was.
  later.flex_1().on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [](Shell& sh, gui::Context<Shell>& c) { sh.close_modal(c); });
  });
  auto rescue = ui::button("pet-rescue", ui::ButtonKind::Primary, std::move(label));
  rescue.flex_1();
  // The disabled button gets no click handler at all; the opacity is just its look. The same
  // `rescue_pet` call serves both labels, rescue and hatch.
  if (enabled) {
    rescue.on_click([core = shell.core()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      shell::with_store(app, core, [](Store& st) { st.rescue_pet(); });
    });
  } else {
    rescue.opacity(0.5f);
  }
  auto b = body()
               .child(gui::div().id("pet-egg-title").text_size(20).font_weight(600).text_center().child(std::move(title)))
               .child(gui::div().text_size(14).text_color(kBody).text_center().child(std::move(text)));
  if (notice)
    b.child(gui::div().id("pet-egg-notice").mt(px(4)).text_size(12.5f).text_color(kNotice).text_center()
                .child(std::move(*notice)));
  b.child(gui::div().flex_row().gap(px(8)).w_full().mt(px(14)).child(std::move(later)).child(std::move(rescue)));
  // In motion the egg goes through its own view, so its frames redraw without building the modal
  // again; `rock` is copied in, along with the pending flag of this render.
  if (reduced) col.child(rock(cx.app()));
  else col.child(motion_view("egg-band", [rock](gui::Window&, gui::App& app) { return gui::AnyElement(rock(app)); }, cx.app()));
  col.child(std::move(b));
  return col;
}

}  // namespace zuna::pets
