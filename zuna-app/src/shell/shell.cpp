#include "zuna-app/src/shell/shell.hpp"

#include "gui/src/frame_hooks.hpp"
#include "gui/src/text_input.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/actions.hpp"
#include "zuna-app/src/images/cache.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/onboarding.hpp"
#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-app/src/shell/avatar_photos.hpp"
#include "zuna-app/src/perf.hpp"
#include "zuna-app/src/shell/navigation.hpp"
#include "zuna-app/src/shell/page_host.hpp"
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/pages/home_calls.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/shell/pending.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/root_follow.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/shell/root_renders.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/trilho.hpp"
#include "zuna-app/src/ui/app_state.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/palette.hpp"
#include "zuna-core/src/store/store.hpp"

#include <unordered_set>

namespace zuna {

using shell::with_store;

namespace {

using gui::px;

constexpr ui::CubicBezier kPageCurve{0.22f, 1.f, 0.36f, 1.f};
constexpr gui::Hsla kColumnBg{0.16667f, 0.02439f, 0.08039f, 1};

struct RootRenders {
  uint64_t n = 0;
};

}  // namespace

uint64_t shell::root_renders() { return ui::app_state<RootRenders>().n; }

void Shell::bind_window_listeners(gui::Window& w, gui::Context<Shell>& cx) {
  if (root.listeners_bound) return;
  root.listeners_bound = true;
  auto weak = cx.weak_entity();
  // Every frame the window builds, whether the root renders or is kept around its nested views:
  // the frame-time mark and probe, pictures that left the avatar cache leaving the atlas, the
  // web views' sweep over the frame's bounds, and the avatar photos this frame's views asked
  // for, fetched once at its end. The video tiles' frame opens before any view renders and
  // closes once all have painted, so a kept room page (asked again at the start) or picture in
  // picture keeps its layers and pictures while the root is kept.
  gui::set_frame_hooks(
      w, {.start =
              [weak](gui::Window& win, gui::App& app) {
                perf::mark_frame_start(app);
                if (auto sh = weak.upgrade())
                  if (const auto& photos = sh->peek().root.avatar_cache.cache) photos->release_retired(win);
                if (const auto& f = shell::routes().video_begin_frame) f(win, app);
              },
          .end =
              [weak](gui::Window& win, gui::App& app) {
                if (const auto& f = shell::routes().video_end_frame) f(app);
                if (const auto& f = shell::routes().webview_sweep) f(win, app);
                perf::frame_probe(app);
                win.on_next_frame([weak](gui::Window&, gui::App& a) {
                  weak.update(a, [](Shell& sh, gui::Context<Shell>& c) {
                    if (const auto& photos = sh.root.avatar_cache.cache)
                      shell::serve_avatar_photos(c.app(), sh.core().peek().store->gateway_url, photos,
                                                 c.weak_entity());
                  });
                });
              }});
  // This first frame's hooks were looked up before its render.
  perf::mark_frame_start(cx.app());
  if (const auto& f = shell::routes().video_begin_frame) f(w, cx.app());
  root.drag_listener = w.on_external_drag([weak](const gui::ExternalDragEvent& e, gui::Window&, gui::App& app) {
    if (e.kind != gui::ExternalDragEvent::Enter && e.kind != gui::ExternalDragEvent::Move) return;
    if (shell::on_files_dragged(e.count)) weak.update(app, [](Shell&, gui::Context<Shell>& c) { c.notify(); });
  });
  root.activation_listener = w.observe_activation([weak](gui::Window& win, gui::App& app) {
    if (win.is_active()) return;
    weak.update(app, [&](Shell& sh, gui::Context<Shell>&) {
      with_store(sh, app, [](Store& s) { shell::on_window_deactivated(s); });
    });
  });
}

gui::Div Shell::root_element(gui::Context<Shell>& cx) {
  auto weak = cx.weak_entity();
  return gui::div()
      .id("root")
      .key_context("Zuna")
      .size_full()
      .relative()
      .bg(ui::on_paper)
      .text_color(ui::text_primary)
      .font_family("Geist")
      .text_size(14)
      .line_height(20)
      .track_focus(focus)
      .on_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
          bool used = false;
          if (e.keystroke.key == "escape") {
            used = shell::close_topmost(sh, w, c) != shell::Closed::None;
          } else {
            with_store(sh, app, [&](Store& s) { used = shell::on_root_key_down(sh, s, e, sh.focus.is_focused(w)); });
          }
          if (used) {
            w.stop_propagation();
            c.notify();
          }
        });
      })
      // A focused text field turns Escape into its own action (a composer's capture of it takes
      // the key even when it has nothing to close), so the key never bubbles here: the action
      // closes the topmost layer too, or a profile over the chat stayed open and the next click
      // only hit its scrim.
      .on_action<gui::input::Escape>([weak](const gui::input::Escape&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) {
          if (shell::close_topmost(sh, w, c) == shell::Closed::None) return;
          w.stop_propagation();
          c.notify();
        });
      })
      .on_key_up([weak](const gui::KeyUpEvent& e, gui::Window&, gui::App& app) {
        weak.update(app, [&](Shell& sh, gui::Context<Shell>&) {
          with_store(sh, app, [&](Store& s) { shell::on_root_key_up(s, e); });
        });
      })
      .on_action<actions::ToggleRoomChat>([weak](const actions::ToggleRoomChat&, gui::Window& w, gui::App& app) {
        // Handled here, so the app-level handler does not flip the panel back.
        w.stop_propagation();
        weak.update(app, [&](Shell& sh, gui::Context<Shell>& c) { actions::toggle_room_chat(sh, c); });
      });
}

gui::AnyElement Shell::page_column(gui::Window&, gui::Context<Shell>& cx, const Store& s) {
  const std::string key = shell::page_key(s.place);
  // The page is a view of its own (shell/page_host.hpp): a change it does not show keeps it.
  auto page = gui::AnyElement(gui::view(shell::page_views(*this, cx).host));
  // Home's live dots are painted here, over the kept page (pages/home.hpp).
  std::optional<gui::AnyElement> dots;
  if (std::holds_alternative<place::Home>(s.place)) dots = pages::live_dots(page_views);
  auto wrapped = ui::animated("page-" + key, ui::one_shot(std::chrono::milliseconds(320), kPageCurve),
                              [cell = std::make_shared<gui::AnyElement>(std::move(page)),
                               over = std::make_shared<std::optional<gui::AnyElement>>(std::move(dots))](float t) {
                                auto body = gui::div()
                                                .id("page-body")
                                                .relative()
                                                .size_full()
                                                .opacity(t)
                                                .top(px((1 - t) * 8))
                                                .child(std::move(*cell));
                                if (*over) body.child(std::move(**over));
                                return gui::AnyElement(std::move(body));
                              });
  auto sweep = ui::animated("sweep-" + key, ui::one_shot(std::chrono::milliseconds(360), kPageCurve), [](float t) {
    auto layer = gui::div().id("sweep-layer").absolute().top(px(0)).left(px(0)).size_full();
    if (t < 1) layer.rounded_tl(16).backdrop_blur((1 - t) * 14);
    return gui::AnyElement(std::move(layer));
  });
  // Painted from its bounds alone: the root is kept around its nested views with it.
  auto corner = gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                            [](gui::Bounds b, int&, gui::Window& win, gui::App&) { ui::shell_corner_mask(b, win); })
                    .still();
  return gui::div()
      .id("page-column")
      .relative()
      .flex_1()
      .min_w(px(0))
      .h_full()
      .bg(kColumnBg)
      .border_t(1)
      .border_l(1)
      .border_color(ui::white_a(0.06f))
      .rounded_tl(16)
      .overflow_hidden()
      .child(gui::div().id("page-" + key).size_full().child(std::move(wrapped)))
      .child(gui::div().id("sweep-" + key).absolute().top(px(0)).left(px(0)).size_full().child(std::move(sweep)))
      .child(std::move(corner).absolute().top(px(0)).left(px(0)).size_full())
      .child(pages::viewport_watch());
}

namespace {

// A user who signs in or sets up behind a gate gets no what's-new card for the running version
// (written once: the note is then acknowledged for the run).
void seen_whats_new() {
  if (!novidades::check_whats_new()) return;
  novidades::mark_seen();
  novidades::acknowledge();
}

}  // namespace

gui::AnyElement Shell::render(gui::Window& w, gui::Context<Shell>& cx) {
  // The root's reads of Core are left to the root watch's digest of what it takes of the Store,
  // with the gate's share behind a gate (shell/root_follow.hpp), so a change only a kept view
  // could show builds no frame. The other reads are handed on.
  gui::App& app = cx.app();
  ++ui::app_state<RootRenders>().n;
  auto render_root = [&]() -> gui::AnyElement {
    // The duties of every built frame are the window's frame hooks (bind_window_listeners),
    // the video frame's begin and end among them. These stay with the root's render: the
    // animation clock's sweep and what follows only the root's own reads (the listeners, the
    // covered mark, the placeholders, the account form's prefill).
    ui::begin_animation_frame();
    bind_window_listeners(w, cx);
    const shell::Routes& r = shell::routes();

    // The root watch takes the onboarding's voice step request after each notify of Core, the
    // gates' frames included.
    (void)shell::root_watch(*this, cx);
    const Core& k = core_.read(cx);
    const Store& s = *k.store;
    // The avatar photos' cache, on the Store's clock, as the app's timers are: a failure's pause
    // ends by both at once.
    auto& photos = root.avatar_cache.cache;
    if (!photos) photos = std::make_shared<images::Cache>(s.runtime(), s.clock_handle());
    // A pending code-share prompt and a what's-new note cover the page as a modal does.
    const bool covered = s.apps.code_share.has_value() || modal.has_value() || switcher_open ||
                         (r.miniapp_overlay_open && r.miniapp_overlay_open(app)) ||
                         novidades::check_whats_new().has_value();
    if (r.publish_covered) r.publish_covered(app, covered);
    sync_placeholders(app);
    shell::prefill_account_setup(*this, app);
    overlay_covered() = modal.has_value() || switcher_open;

    gui::Div body = root_element(cx);
    auto finish = [&](gui::Div b) { return gui::AnyElement(std::move(b)); };

    // Account gate: a restricted account sees only the account screen.
    if (const uint8_t code = s.account_restriction(); code != 255) {
      // The waiting screen of the session check (code 0) is every start's first frames: an
      // upgraded user who is let in after it still has the note to see.
      if (code != 0) seen_whats_new();
      gui::AnyElement page = r.account_entry(*this, code, w, cx);
      body.child(gui::div().id("account-gate").size_full().child(page ? std::move(page) : gui::AnyElement(gui::div())));
      return finish(std::move(body));
    }
    // Onboarding gate: no identity yet, or its closing steps still run.
    if (onboarding::shows(*this, s)) {
      seen_whats_new();
      body.child(onboarding::screen(*this, k, w, cx));
      return finish(std::move(body));
    }

    // The editor bridge asked for the user's sites: the apps modal at its sites tab, only over the
    // normal shell (opening it clears the request, so a gate shown first keeps it for later).
    if (r.open_apps_directory && s.apps.bring_tab_request) r.open_apps_directory(*this, cx, 2);
    if (r.take_pet_prompt) r.take_pet_prompt(*this, w, cx);
    // A profile, project or community the store was waiting for opens its modal now; checked
    // first, since serving it updates Core.
    if (s.view_request) shell::serve_pending_requests(*this, w, cx);
    auto column = gui::div().id("shell").size_full().flex_col();
    if (const auto& banner = r.banner) {
      if (gui::AnyElement b = banner(*this, w, cx)) column.child(std::move(b));
    }
    const shell::Regions& regions = shell::regions(*this, cx);
    column.child(gui::view(regions.title_bar));
    auto row = gui::div().id("shell-body").flex_row().flex_1().min_h(px(0)).w_full();
    row.child(gui::view(regions.rail));
    if (r.ensure_room_chat_input) r.ensure_room_chat_input(*this, cx);
    row.child(page_column(w, cx, s));
    column.child(std::move(row));
    body.child(std::move(column));
    if (r.overlays)
      for (auto& o : r.overlays(*this, w, cx)) body.child(std::move(o));
    return finish(std::move(body));
  };
  std::unordered_set<gui::EntityId> reads;
  auto* outer = app.swap_read_tracker(&reads);
  gui::AnyElement out = render_root();
  app.swap_read_tracker(outer);
  // Behind the gates too: the watch follows what the gate shows of Core.
  const gui::EntityId core_id = core_.id();
  for (gui::EntityId id : reads)
    if (id != core_id) app.record_read(id);
  (void)shell::root_watch(*this, cx).read(app);
  return out;
}

}  // namespace zuna
