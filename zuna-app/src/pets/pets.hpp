// The pets feature's views: the pet home page (`PetsPage`) with its care, vacation and visitor
// controls, the egg hatch view (`PetEggView`), the pet card and picture, the small widgets, and
// the per-thread animation clock with the ticker that moves the moving parts while a pet modal
// is open. Every view is a pure render of the store; actions go through `Store` calls.
//
// Decisions:
// - The moving parts (the page's card, the egg view's band with the rocking egg or the reveal)
//   are views of their own (`MotionView`), each drawing at its own render's instant what the
//   modal's last render handed it. They never hold a kept frame (each render notes itself
//   uncacheable), so the modal around them is kept between frames and follows the Shell by its
//   digest (pets/digest.hpp); the ticker notifies them, never the Shell. Without motion (reduced
//   motion) the parts are drawn inline, still.
// - The timed lines (the error line and the greeting, the vacation and egg countdowns, the egg
//   view's notice and the reveal's end) are taken at this instant by the digest, and the render
//   that shows them asks for a notify where the next one changes (`ui::wake_once`).
// - The clock's `running` mark is the life of the ticker's own timer closure: an app torn down
//   with a ticker pending (a test, a page shot) drops the closure, so the next app's first pet
//   modal starts a fresh ticker instead of finding a stale mark.
// - The egg prompt the store raises once per run is taken by the shell's render through the
//   `take_pet_prompt` route hook; the pets module remembers, per shell, that it took it.
//
// Thread contract: UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-core/src/store/pet_home.hpp"
#include "zuna-core/src/store/pets.hpp"

namespace zuna {
class Shell;
class Store;
}  // namespace zuna
namespace zuna::shell {
struct Routes;
}

namespace zuna::pets {

inline constexpr gui::Hsla kLime{0.2030303f, 1.f, 0.6764706f, 1.f};
inline constexpr gui::Hsla kOrange{0.08277405f, 1.f, 0.7078431f, 1.f};
inline constexpr gui::Hsla kRed{0.006481482f, 0.9677419f, 0.6352941f, 1.f};
inline constexpr std::chrono::milliseconds kTick{66};

// --- animation clock ---
struct Sample {
  float t = 0;
  float hop = 0;
  float pop = 0;
  bool blinking = false;
};

struct Clock {
  std::vector<std::pair<float, float>> blinks;
  std::optional<gui::Instant> start;  // set on first use
  uint32_t random = 2654435769u;
  float next_blink = 1.5f;
  float next_hop = 4.f;
  float last_hop = -10.f;
  float next_pop = 2.f;
  float last_pop = -10.f;
  std::weak_ptr<void> ticker;  // alive while a ticker task runs
  // Set by the ticker while the pets page is open and may move: its animated card repaints
  // itself between renders.
  bool card_paints = false;

  bool running() const { return !ticker.expired(); }
  float draw();
  Sample sample(bool resting, gui::Instant now);
};

// The UI thread's clock.
Clock& clock();
// A fresh clock for this thread (tests).
void reset_clock();
Sample clock_sample(bool resting, gui::Instant now);
// Starts the ticker for `shell` unless one runs; restarts the clock's time line when it starts.
void start_ticker(gui::WeakEntity<Shell> shell, gui::App& app);
// One ticker step after 66 ms; it schedules the next while a pet modal is open.
void ticker(gui::WeakEntity<Shell> shell, gui::App& app, std::shared_ptr<void> token);

// --- derived values and small widgets ---
// `species.name.en` when English is on and it is not empty, else `species.name.pt`.
const std::string& display_name(const store::Pet& pet, bool english);
// "mata", "rio", "mar", "ceu", "noite", "sertao", "cerrado", "pantanal".
std::string house_key(const std::optional<store::Pet>& pet);
bool hibernating(const store::Pet& pet);
// The care actions are off: not alive, or on vacation.
bool resting(const store::Pet& pet);
// The card's resting moods ("sick", "dead", "hibernating", "sleeping", "vacation").
bool resting_mood(std::string_view mood);
// The frame name of a mood ("idle" for every other mood).
std::string_view mood_frame(std::string_view mood);
float eye_softness(std::string_view eye);

// What a stat line shows for `value`: rounded half away from zero, saturated to 32 bits, NaN 0.
int32_t stat_number(float value);
// The fill's share of the track: max(2 %, value / 100), at most 1.
float stat_fill(float value);
gui::Hsla stat_colour(float value);
gui::Div stat_bar(std::string label, float value);
gui::Div step_button(std::string id, std::string_view icon);
std::string greeting_line(bool english, std::string_view mood, uint64_t number);

// The vacation selector's counter (per UI thread) and the day count it shows.
uint32_t& vacation_days();
uint32_t vacation_shown(uint32_t counter, uint32_t left);

// "pet:{url}#{hue}|{sat}|{val}|{mark}|{markHue}|{markSeed}".
std::string picture_key(std::string_view url, const store::PetGenome& genome);
bool reduced_motion(const Store& s, const gui::App& app);

// What of `user`'s pets page changes with time, besides the card: the error line and greeting
// shown or not, and the vacation and egg countdowns.
std::string timed_key(const Store& s, const std::string& user);
// The same for the egg view: the notice shown or not, the reveal or the egg.
std::string egg_timed_key(const Store& s);
// The next change of `timed_key` / `egg_timed_key`: how long from now (never short of it, so a
// wake finds the text moved), and a number naming that instant, the same at every render that
// finds it, so one wake is armed for it (`ui::wake_once`). None when nothing shown changes.
struct TimedChange {
  std::chrono::milliseconds in{0};
  int64_t at = 0;
};
// Whether a mark shown from `at` for `span` still shows at `now`, and its end; none once it ended.
bool within(Instant at, Instant now, std::chrono::milliseconds span);
std::optional<TimedChange> mark_end(Instant at, Instant now, std::chrono::milliseconds span);
std::optional<TimedChange> next_timed_change(const Store& s, const std::string& user);
std::optional<TimedChange> next_egg_change(const Store& s);

// --- moving parts ---
// A moving part of a pet modal as a view of its own. `draw` comes from the modal's last render
// and reads the clock as it draws.
class MotionView {
 public:
  using Draw = std::function<gui::AnyElement(gui::Window&, gui::App&)>;
  Draw draw;
  uint64_t renders = 0;  // renders so far (tests and diagnostics)
  gui::AnyElement render(gui::Window& w, gui::Context<MotionView>& cx);
};
// This app's motion view named `key` (made on first use) drawing `draw`, as an element.
gui::AnyElement motion_view(const std::string& key, MotionView::Draw draw, gui::App& app);
// A tick: every motion view of this app renders at the next frame.
void notify_motion_views(gui::App& app);
// The pet modal closed: the views let go of what they drew (the pictures among it).
void release_motion_views(gui::App& app);
// The renders so far of the motion view `key`; 0 when there is none (tests).
uint64_t motion_renders(const std::string& key);

// --- views ---
// The recoloured picture when the shell's image cache holds it; starts its load otherwise.
std::shared_ptr<gui::ImageData> PetImage(Shell& shell, const std::string& url, const store::PetGenome& genome,
                                         gui::Context<Shell>& cx);
// One pet at `size` px; `id` names the card box ("-frame", "-shadow", "-bubble", "-blink" below it).
gui::Div PetCard(Shell& shell, const store::Pet& pet, float size, bool animated, gui::Context<Shell>& cx,
                 std::string id = "pet-card");
// The card's pictures (loads started as `PetImage` does), for a card drawn outside the Shell's
// render.
struct CardArt {
  std::shared_ptr<gui::ImageData> mood, blink;
};
CardArt card_art(Shell& shell, const store::Pet& pet, gui::Context<Shell>& cx);
// The card's box, and the moving card drawn inside it at this instant.
gui::Div card_box(const store::Pet& pet, float size, const std::string& id);
gui::AnyElement moving_card(const store::Pet& pet, float size, const CardArt& art, const std::string& id, gui::App& app);
gui::AnyElement PetsPage(Shell& shell, const std::string& user, float max_height, gui::Window& w,
                         gui::Context<Shell>& cx);
gui::AnyElement PetEggView(Shell& shell, gui::Window& w, gui::Context<Shell>& cx);

// The rocking offset of the egg and the reveal's progress.
float egg_offset(bool reduced, bool pending, float t);
float reveal_progress(bool reduced, float seconds);

// Fills the modal layer's two pet entries, the shell's ticker hook and the egg prompt hook.
void install(shell::Routes& routes);

}  // namespace zuna::pets
