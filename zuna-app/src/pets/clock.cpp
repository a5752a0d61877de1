// The pets' animation clock and the 66 ms ticker.
#include <cmath>
#include <numbers>

#include "zuna-app/src/core.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna::pets {

namespace {
thread_local Clock t_clock;

bool pet_modal_open(const Shell& sh) {
  return sh.modal && (sh.modal->kind() == ModalKind::pets || sh.modal->kind() == ModalKind::pet_rescue);
}
}  // namespace

Clock& clock() { return t_clock; }
void reset_clock() { t_clock = Clock{}; }

float Clock::draw() {
  uint32_t x = random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random = x;
  return float(x % 10000) / 10000.f;
}

Sample Clock::sample(bool resting, gui::Instant now) {
  if (!start) start = now;
  float t = 0;
  if (now > *start) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *start).count();
    t = float(ns / 1'000'000'000) + float(ns % 1'000'000'000) / 1e9f;
  }
  if (t >= next_blink) {
    std::erase_if(blinks, [t](const std::pair<float, float>& b) { return b.second <= t; });
    blinks.emplace_back(t, t + 0.14f);
    if (draw() < 0.3f) blinks.emplace_back(t + 0.3f, t + 0.44f);
    next_blink = t + 2.f + 4.f * draw();
  }
  if (!resting && t >= next_hop) {
    last_hop = t;
    next_hop = t + 5.f + 6.f * draw();
  }
  if (t >= next_pop) {
    last_pop = t;
    next_pop = t + 7.f + 5.f * draw();
  }
  Sample s;
  s.t = t;
  for (const auto& [b, e] : blinks)
    if (b <= t && t < e) s.blinking = true;
  if (!resting) {
    const float u = (t - last_hop) / 0.55f;
    if (u >= 0 && u < 1) s.hop = std::sin(std::numbers::pi_v<float> * u);
  }
  const float d = t - last_pop;
  if (d >= 0 && d < 2.4f) s.pop = std::min(1.f, 4.f * d) * std::min(1.f, (2.4f - d) / 0.35f);
  return s;
}

Sample clock_sample(bool resting, gui::Instant now) { return t_clock.sample(resting, now); }

void start_ticker(gui::WeakEntity<Shell> shell, gui::App& app) {
  Clock& c = t_clock;
  if (c.running()) return;
  auto token = std::make_shared<int>(0);
  c.ticker = token;
  c.card_paints = false;
  c.start = app.now();
  c.next_blink = 1.2f;
  c.next_hop = 3.5f;
  c.last_hop = -10.f;
  c.next_pop = 1.5f;
  c.last_pop = -10.f;
  ticker(std::move(shell), app, std::move(token));
}

void ticker(gui::WeakEntity<Shell> shell, gui::App& app, std::shared_ptr<void> token) {
  app.after(kTick, [shell = std::move(shell), token = std::move(token)](gui::App& a) mutable {
    bool keep = false;
    shell.update(a, [&](Shell& sh, gui::Context<Shell>&) {
      if (!pet_modal_open(sh)) return;
      keep = true;
      const Store& s = *sh.core().read(a).store;
      Clock& c = t_clock;
      if (!s.window_seen || reduced_motion(s, a)) {
        c.card_paints = false;
        return;
      }
      // The moving parts are views of their own: a tick renders those, never the modal (its
      // timed lines wake it themselves). The pets page's card renders once, to become the card
      // that repaints itself between renders; the egg view's band rocks and reveals: it renders
      // every tick.
      if (sh.modal->as<Modal::Pets>()) {
        if (c.card_paints) return;
        c.card_paints = true;
      } else {
        c.card_paints = false;
      }
      notify_motion_views(a);
    });
    // Ending drops the last handle of the token, which clears the clock's running mark.
    if (keep) {
      ticker(std::move(shell), a, std::move(token));
    } else {
      t_clock.card_paints = false;
      release_motion_views(a);
      token.reset();
    }
  }).detach();
}

}  // namespace zuna::pets
