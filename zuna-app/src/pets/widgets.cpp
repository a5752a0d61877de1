// Derived pet values and the small widgets: stat bars, step buttons, the greeting line, the
// vacation counter and the picture key.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/pets.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna::pets {

using gui::px;

// The result refers into `pet`, so it must not outlive that object; a temporary pet would leave it
// dangling. The Portuguese name comes back even when it is empty.
const std::string& display_name(const store::Pet& pet, bool english) {
  return english && !pet.species.name_en.empty() ? pet.species.name_en : pet.species.name_pt;
}

// Lowercases the species type first, and the accented and plain spellings of "ceu" and "sertao"
// end in one unaccented key. No pet, an empty type and an unknown type get "mata".
std::string house_key(const std::optional<store::Pet>& pet) {
  if (!pet) return "mata";
  const std::string t = texts::to_lower(pet->species.type);
  if (t == "rio" || t == "mar" || t == "noite" || t == "cerrado" || t == "pantanal") return t;
  if (t == "ceu" || t == "céu") return "ceu";
  if (t == "sertao" || t == "sertão") return "sertao";
  return "mata";
}

bool hibernating(const store::Pet& pet) { return pet.state == "hibernating"; }
// Looks at the state as well as the mood, unlike `resting_mood`: a live pet whose mood is
// "sleeping" rests on the card but still accepts care.
bool resting(const store::Pet& pet) { return pet.state != "alive" || pet.mood == "vacation"; }

bool resting_mood(std::string_view m) {
  return m == "sick" || m == "dead" || m == "hibernating" || m == "sleeping" || m == "vacation";
}

// The view returned is either `m` itself, tied to the caller's storage, or a literal. "dead" has
// no branch and gets "idle".
std::string_view mood_frame(std::string_view m) {
  if (m == "sad" || m == "happy" || m == "sick") return m;
  if (m == "sleeping" || m == "vacation" || m == "hibernating") return "sleeping";
  return "idle";
}

float eye_softness(std::string_view eye) {
  if (eye == "soft") return 0.22f;
  if (eye == "sleepy") return 0.42f;
  return 0;
}

int32_t stat_number(float value) {
  // NaN has to leave first: it fails both bound checks below and would reach the integer cast,
  // which is undefined for it. The work is done in double because the largest int32 has no exact
  // float. 49.5 gives 50, -0.5 gives -1.
  if (std::isnan(value)) return 0;
  const double r = std::round(double(value));
  if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(r);
}

// 0 gives 0.02, 50 gives 0.5 and 140 gives 1. With 0.02 as the first argument of `max`, a NaN
// value loses the comparison and also gives 0.02.
float stat_fill(float value) { return std::min(std::max(0.02f, value / 100.f), 1.f); }

// Compares the unrounded value: 50 is lime, 49.9 orange, 19.9 red. NaN fails both tests and is
// red.
gui::Hsla stat_colour(float value) {
  if (value >= 50) return kLime;
  if (value >= 20) return kOrange;
  return kRed;
}

gui::Div stat_bar(std::string label, float value) {
  const float fill = stat_fill(value);
  auto top = gui::div().flex_row().justify_between().items_center().w_full()
                 .child(gui::div().text_size(12.5f).text_color(ui::text_muted).child(std::move(label)))
                 .child(gui::div().text_size(12.5f).font_weight(600).text_color(ui::white_a(0.92f))
                            .child(std::to_string(stat_number(value))));
  auto bar = gui::div().h(px(6)).w(gui::relative(fill)).rounded_full().bg(stat_colour(value));
  auto track = gui::div().h(px(6)).w_full().rounded_full().bg(ui::white_a(0.08f)).flex_row().child(std::move(bar));
  return gui::div().flex_col().gap(px(6)).w_full().child(std::move(top)).child(std::move(track));
}

gui::Div step_button(std::string id, std::string_view icon) {
  return gui::div()
      .id(std::move(id))
      .size(px(30))
      .flex_none()
      .rounded(10)
      .border_1()
      .border_color(ui::white_a(0.10f))
      .flex_row()
      .items_center()
      .justify_center()
      .cursor_pointer()
      .hover([](gui::StyleEdit& s) { s.bg(gui::Hsla{0.1666667f, 0.0322581f, 0.1215686f, 1.f}); })
      .child(ui::icon(icon, gui::Hsla{0.125f, 0.1428571f, 0.945098f, 1.f}, 14));
}

std::string greeting_line(bool english, std::string_view mood, uint64_t number) {
  return std::string(texts::pet_greeting(mood, number, texts::lang_of(english)));
}

// Hands out the thread's own counter by reference, so a write through it lasts into later renders.
uint32_t& vacation_days() {
  thread_local uint32_t counter = 0;
  return counter;
}

// Limits what is shown without changing the counter: 9 with 4 left shows 4, and 0 left still shows
// 1. An untouched counter of 0 shows 1.
uint32_t vacation_shown(uint32_t counter, uint32_t left) {
  return counter == 0 ? 1 : std::min(counter, std::max(left, 1u));
}

// Rounding is part of the key: hues 120.3 and 120.4 both write 120 and share one picture, while
// saturation and value differ from the second decimal on.
std::string picture_key(std::string_view url, const store::PetGenome& g) {
  return fmt::format("pet:{}#{:.0f}|{:.2f}|{:.2f}|{}|{:.0f}|{}", url, g.hue, g.sat, g.val, g.mark, g.markHue,
                     g.markSeed);
}

bool reduced_motion(const Store& s, const gui::App& app) { return s.prefs.reduce_motion || app.reduced_motion(); }

// A sine in `t`: while pending it swings 6 either way with a period of about 0.35, otherwise 3
// either way with a period of about 2.4.
float egg_offset(bool reduced, bool pending, float t) {
  if (reduced) return 0;
  return pending ? 6.f * std::sin(18.f * t) : 3.f * std::sin(2.6f * t);
}

// Linear over 0.6 s: 0.3 gives 0.5, and from 0.6 on it stays 1. A negative time counts as 0.
float reveal_progress(bool reduced, float seconds) {
  if (reduced) return 1;
  return std::min(std::max(seconds, 0.f) / 0.6f, 1.f);
}

}  // namespace zuna::pets
