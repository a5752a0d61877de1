// Picture in picture: the screen share of the voice room, shown in a corner while its room's
// page is not.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/ui/close_button.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/viewer.hpp"

namespace zuna {

using namespace overlay_parts;

// --- picture in picture ---

std::optional<gui::AnyElement> pip_window(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = store_of(shell, app);
  std::string user;
  {
    voice::VoiceUiState& vs = voice::voice_ui_state();
    // An empty `pip_user` is the closed state; the close button and the click that opens the
    // channel both return to it.
    if (!vs.pip_user) return std::nullopt;
    const auto room = st.voice_room();
    bool sharing = false;
    if (room) {
      if (auto it = st.frames.voice.find(*room); it != st.frames.voice.end()) {
        auto p = it->second.find(*vs.pip_user);
        // True only if the voice room has an entry, the chosen user is in it and that user's
        // screen flag is on.
        sharing = p != it->second.end() && p->second.screen;
      }
    }
    // The choice is forgotten when the room is left or the share ends, so a later share by the
    // same user does not bring the window back by itself.
    if (!room || !sharing) {
      vs.pip_user.reset();
      return std::nullopt;
    }
    // Only hidden, not forgotten: while the room's own page is open the window is not drawn, and
    // moving to another page brings it back.
    if (const auto* c = std::get_if<place::Channel>(&st.place); c && c->channel == *room) return std::nullopt;
    user = *vs.pip_user;
  }
  // Can be dereferenced because the block above returned when there was no voice room.
  const std::string room = *st.voice_room();
  const bool en = st.english;
  std::optional<gui::AnyElement> tile;
  // 360 is also the window's width below, and its height of 202.5 is 360 × 9 / 16, a 16:9 picture.
  tile = voice::screen_tile(st, user, 360);
  // New frames of the stream redraw the shell while the window shows.
  voice::ensure_video_ticker(cx, shell.core());
  auto weak = cx.weak_entity();
  gui::Div win = gui::div()
                     .id("pip")
                     .absolute()
                     .right(px(18))
                     .bottom(px(18))
                     .w(px(360))
                     .h(px(202.5f))
                     .rounded(16)
                     .overflow_hidden()
                     .bg(gui::black())
                     .border_1()
                     .border_color(gui::white().alpha(0.14f))
                     .shadow({gui::black().alpha(0.55f), {0, 24}, 60})
                     .flex()
                     .items_center()
                     .justify_center()
                     .cursor_pointer()
                     .on_click([weak, room](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                       // The room id alone does not name a place: `place::Channel` also needs the
                       // community, so all channels are searched for the one with this id. If none
                       // matches, the click does nothing and the window stays.
                       on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                         const Store& store = *s.core().read(a).store;
                         for (const auto& com : store.communities) {
                           for (const auto& cat : com.categories) {
                             for (const auto& ch : cat.channels) {
                               if (ch.id != room) continue;
                               // Cleared before the chat opens, so the window is closed for good
                               // and does not return when the user leaves that page.
                               voice::voice_ui_state().pip_user.reset();
                               s.open_chat(place::Channel{com.id, room}, c);
                               // Leaves all three loops at once, so the communities are not walked
                               // further after `open_chat` has run.
                               return;
                             }
                           }
                         }
                       });
                     });
  // Without a tile to show, the window keeps its size and place and a spinner stands in the
  // middle.
  if (tile) {
    win.child(gui::div().size_full().child(std::move(*tile)));
  } else {
    win.child(ui::spinner(20));
  }
  auto close = ui::close_button(gui::div()
                                .id("pip-close")
                                .size(px(28))
                                .rounded(10)
                                .flex()
                                .items_center()
                                .justify_center()
                                .cursor_pointer()
                                .child(ui::icon("x", gui::rgb(0xf3f2ef), 15)),
                            en, [weak](gui::Window&, gui::App& a) {
                              // The choice lives in the voice state and not in the Shell, so it is
                              // cleared directly, and the Shell is then notified to be drawn again
                              // without the window.
                              voice::voice_ui_state().pip_user.reset();
                              on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                                with_store(a, s.core(), [](Store& store) { store.play_sfx(16); });
                                c.notify();
                              });
                            });
  // The bar is added after the picture so that it lies over it. The name takes the space left
  // between the live badge and the x; its minimum width of 0 lets a long name shrink and be cut
  // instead of pushing the x out.
  win.child(gui::div()
                .absolute()
                .top(px(8))
                .left(px(8))
                .right(px(8))
                .flex()
                .items_center()
                .gap(px(6))
                .py(px(4))
                .pr(px(4))
                .pl(px(8))
                .rounded(12)
                .bg(gui::black().alpha(0.55f))
                .text_size(12)
                .text_color(gui::rgb(0xf3f2ef))
                .child(gui::div()
                           .id("pip-live")
                           .px(px(6))
                           .rounded(6)
                           .bg(gui::rgb(0xfc4f48))
                           .font_weight(700)
                           .child(std::string(texts::MainTexts::for_language(en).live)))
                .child(gui::div().id("pip-name").flex_1().min_w(px(0)).truncate().child(st.user(user).name))
                .child(std::move(close)));
  // The animation's id is fixed, so a redraw for a new video frame carries on the same fade
  // instead of starting another.
  return ui::animated("pip-in", ui::one_shot(std::chrono::milliseconds(250)),
                      [p = std::make_shared<gui::Div>(std::move(win))](float t) mutable {
                        return gui::AnyElement(std::move(*p).opacity(t));
                      });
}

}  // namespace zuna
