// Core: the one UI entity that owns the client state (the Store), the last copy of the audio
// engine's status, and the menus' bookkeeping; and its three loops, the only way background
// work and the passing of time reach the Store.
//
// Thread contract: UI thread only. The loops are callbacks of the UI thread's executor woken
// by their channels (a send posts one wake-up to the Qt loop) and by one `App::after` timer;
// none holds Core across a wait.
//
// Decisions:
// - The timer loop keeps exactly one UI timer, at Store::next_deadline, re-armed on every pass;
//   with nothing due no timer exists at all. It ticks only when that timer fired.
// - A wake that arrives while the media poll is stepping stays queued and is discarded at the
//   next idle wait, so a burst of notifies costs nothing while it polls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "gui/src/app.hpp"
#include "zuna-core/src/store/store.hpp"

namespace zuna {

using Wake = std::monostate;
using WakeSender = Sender<Wake>;
using WakeReceiver = Receiver<Wake>;

struct MenuKey {
  bool english = false;
  bool update_ready = false;
  bool operator==(const MenuKey&) const = default;
};
struct DockKey {
  bool english = false;
  uint32_t voice_flags = 0;
  bool operator==(const DockKey&) const = default;
};

struct Core {
  Core(std::unique_ptr<Store> s, audio::MediaSnapshot m) : store(std::move(s)), media(std::move(m)) {}

  std::unique_ptr<Store> store;
  audio::MediaSnapshot media;
  uint32_t media_watchers = 0;
  std::optional<MenuKey> menu_key;
  std::optional<DockKey> dock_key;

  // The loops; each ends silently when Core is gone or its channel closed.
  static void run_store_events(gui::App& app, gui::WeakEntity<Core> core, StoreEventReceiver rx);
  static void run_store_timer(gui::App& app, gui::WeakEntity<Core> core, WakeReceiver rx);
  static void run_media_poll(gui::App& app, gui::WeakEntity<Core> core, WakeReceiver rx);
};

// The UI global holding the strong handle to Core.
struct CoreHandle {
  gui::Entity<Core> core;
};

// The state pump run after every batch, tick and notify (state_pump.cpp).
void write_runtime_state(Core& core, gui::Context<Core>& cx);

// Core's event when the store opened a community it just joined: the shell reacts to it.
struct CoreEvent {
  std::string community;
};

// Hooks the desktop integration fills: the voice overlay's levels after each media step.
struct CoreHooks {
  std::function<void(const Store&, const std::vector<audio::PeerLevel>&, gui::App&)> overlay_sync;
};
CoreHooks& core_hooks();

// The observer registered on Core: wakes both loops, then runs the state pump.
gui::Subscription register_core_observer(gui::App& app, const gui::Entity<Core>& core,
                                         WakeSender timer_wake, WakeSender media_wake);

inline constexpr std::chrono::milliseconds kMediaPollStep{33};

}  // namespace zuna
