// VoiceDock: the strip at the foot of the side column: the voice card (back to the room, or
// leave it), the update confirmation during a call, and the user's own row with the microphone
// and deafen switches, the update pill and the settings button.
//
// Decisions:
// - The owner view is any view with the shell's `core()`, `update_prompt_open`, `open_modal`
//   and `open_person_profile` (the Shell; a stand-in in tests), so the dock mounts alone.
// - The prompt flag is the owner's; store flags keep the updater's names (`ready_version`,
//   `update_after_call`). "Depois" only closes; the link queues the restart after the call.
//
// Thread contract: UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gui/src/app.hpp"
#include "gui/src/element.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/shell.hpp"

namespace zuna::voice {

// What the dock shows, worked out from the store and the media snapshot.
struct DockModel {
  bool shown = false;  // a signed-in user
  bool card = false;   // the voice card
  std::string room;
  std::string title;
  std::string subtitle;
  bool connected = false;  // the bars
  bool in_voice = false;
  bool muted = false, deafened = false, speaking = false;
  std::string name, status, avatar;
  bool online = false;
  std::optional<std::string> update_version;
  bool update_after_call = false;
  bool busy = false;  // in a room or a call: an update asks first
};
DockModel dock_model(const Store& s, const audio::MediaSnapshot& media);
// What the dock shows of the two (its model, the language and my id), for a view that keeps it
// by a digest.
uint64_t dock_digest(const Store& s, const audio::MediaSnapshot& media);

// The owner's side of the handlers.
struct DockOwner {
  std::function<void(gui::App&, std::function<void(bool& prompt_open)>)> prompt;
  std::function<void(gui::Window&, gui::App&, Modal)> open_modal;
  std::function<void(gui::Window&, gui::App&, std::string)> open_profile;
};

gui::AnyElement voice_dock(const Core& core, bool prompt_open, const gui::Entity<Core>& core_handle,
                           DockOwner owner);

// Clears the owner's prompt flag when the confirmation may not show (once; it does not come
// back by itself).
bool dock_prompt_allowed(const DockModel& m);

void dock_open_room(gui::App& app, const gui::Entity<Core>& core, const std::string& room);
void dock_leave(gui::App& app, const gui::Entity<Core>& core);

template <class V>
gui::AnyElement voice_dock(V& view, gui::Window&, gui::Context<V>& cx) {
  const gui::Entity<Core>& core = view.core();
  const Core& k = core.read(cx.app());
  DockModel m = dock_model(*k.store, k.media);
  if (view.update_prompt_open && !dock_prompt_allowed(m)) view.update_prompt_open = false;
  auto weak = cx.weak_entity();
  DockOwner owner;
  owner.prompt = [weak](gui::App& app, std::function<void(bool&)> f) {
    weak.update(app, [&](V& v, gui::Context<V>& c) {
      f(v.update_prompt_open);
      c.notify();
    });
  };
  // The shell's modal operations take the window; a plain test owner's do not.
  owner.open_modal = [weak](gui::Window& w, gui::App& app, Modal md) {
    weak.update(app, [&](V& v, gui::Context<V>& c) {
      if constexpr (requires { v.open_modal(md, w, c); })
        v.open_modal(std::move(md), w, c);
      else
        v.open_modal(std::move(md));
      c.notify();
    });
  };
  owner.open_profile = [weak](gui::Window& w, gui::App& app, std::string id) {
    weak.update(app, [&](V& v, gui::Context<V>& c) {
      if constexpr (requires { v.open_person_profile(id, w, c); })
        v.open_person_profile(std::move(id), w, c);
      else
        v.open_person_profile(std::move(id));
      c.notify();
    });
  };
  return voice_dock(k, view.update_prompt_open, core, std::move(owner));
}

}  // namespace zuna::voice
