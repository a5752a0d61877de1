// The drop zone: where dragged files would go, shown while a drag of files is over the window
// and faded out after it leaves.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include <typeindex>

#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-core/src/store/helpers.hpp"

namespace zuna {

using namespace overlay_parts;

// --- drop zone ---

std::optional<gui::AnyElement> drop_zone(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  // The state is kept outside the Shell, and drawing moves it on: this function takes the phase
  // from hovering to leaving and from leaving to inactive.
  soltar::DropState& ds = soltar::drop_state();
  if (ds.phase == soltar::DropPhase::inactive) return std::nullopt;
  // Only a drag of files from outside counts. A drag of another type, or none, is taken as the
  // files having left.
  const bool dragging = w.active_drag_type() == std::type_index(typeid(gui::ExternalPaths));
  const gui::Instant now = app.now();
  // The end of a hover is noticed here, at the first drawing without the drag. The phase changes
  // at once, so later drawings neither restart the fade nor set a second timer.
  if (!dragging && ds.phase == soltar::DropPhase::hovering) {
    ds.phase = soltar::DropPhase::leaving;
    ds.leaving_since = now;
    auto weak = cx.weak_entity();
    // One millisecond past the 140 ms fade, so that the redraw it asks for finds the time over and
    // removes the zone. A redraw at 139 ms would still find it fading.
    app.after(std::chrono::milliseconds(141), [weak](gui::App& a) {
      on_shell(weak, a, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
    }).detach();
  }
  const Store& st = store_of(shell, app);
  const bool reduce = st.prefs.reduce_motion;
  enum class Look { fixed, entering, fading } look = Look::fixed;
  if (ds.phase == soltar::DropPhase::hovering) {
    look = reduce ? Look::fixed : Look::entering;
  } else {
    const auto since = now - ds.leaving_since;
    // If the files left at 1000 ms, a drawing at 1060 still fades and one at 1141 ends it. With
    // reduced motion the zone goes in the same drawing that noticed the leave.
    if (reduce || since >= std::chrono::milliseconds(140)) {
      ds.phase = soltar::DropPhase::inactive;
      return std::nullopt;
    }
    look = Look::fading;
  }
  OverlayHooks::DropTarget target;
  if (overlay_hooks().drop_target) {
    target = overlay_hooks().drop_target(shell, app);
  } else {
    target.title = st.english ? "Nothing can take files here" : "Aqui nada recebe arquivos";
    target.explanation = st.english ? "Open a channel or a conversation and drop again."
                                    : "Abra um canal ou uma conversa e solte de novo.";
  }
  // The file count matters only when there is a target to take them; otherwise the explanation
  // stands in its place.
  const uint32_t files = ds.files;
  std::string text;
  if (target.target) {
    text = texts::drop_hint(files, texts::lang_of(st.english));
  } else {
    text = target.explanation;
  }
  // Part of the animation ids, so a new generation gets an animation of its own instead of
  // continuing a finished one.
  const std::string gen = std::to_string(ds.generation);
  gui::AnyElement zone;
  if (look == Look::fixed) {
    zone = ui::drop_zone_panel(target.target, target.title, text, 1, 18, 0);
  } else if (look == Look::entering) {
    zone = ui::animated("drop-in-" + gen, ui::one_shot(std::chrono::milliseconds(180)),
                        [accept = target.target, title = target.title, text](float x) {
                          // The last two values run from 34 and 8 at the start through 26 and 4
                          // halfway to 18 and 0, which is the panel as the fixed look draws it.
                          return gui::AnyElement(ui::drop_zone_panel(accept, title, text, x, 18 + 16 * (1 - x), 8 * (1 - x)));
                        });
  } else {
    zone = ui::animated("drop-out-" + gen, ui::one_shot(std::chrono::milliseconds(140)),
                        [accept = target.target, title = target.title, text](float x) {
                          return gui::AnyElement(ui::drop_zone_panel(accept, title, text, 1, 18, 0).opacity(1 - x));
                        });
  }
  auto weak = cx.weak_entity();
  // The catcher covers the whole window, so a drop counts wherever it lands.
  return gui::AnyElement(gui::div()
                             .id("drop-catch")
                             .absolute()
                             .inset(px(0))
                             .on_drop<gui::ExternalPaths>([weak](const gui::ExternalPaths& p, gui::Window& win, gui::App& a) {
                               soltar::DropState& s = soltar::drop_state();
                               // A zone already leaving keeps its first start time, so a drop does
                               // not lengthen the fade.
                               if (s.phase == soltar::DropPhase::hovering) {
                                 s.phase = soltar::DropPhase::leaving;
                                 s.leaving_since = a.now();
                               }
                               on_shell(weak, a, [&](Shell& sh, gui::Context<Shell>&) {
                                 // With no hook set, the dropped files are ignored.
                                 if (overlay_hooks().drop_files) overlay_hooks().drop_files(sh, p.paths, win, a);
                               });
                             })
                             .child(std::move(zone)));
}

}  // namespace zuna
