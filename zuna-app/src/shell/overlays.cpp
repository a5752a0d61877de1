// The overlay layer: its views, what each follows and draws, and their placing over the pages.
//
// Thread contract: UI thread.
#include "zuna-app/src/shell/overlays.hpp"

#include <unordered_set>

#include "gui/src/window.hpp"
#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/overlay_parts.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/store_follow.hpp"

namespace zuna {

using namespace overlay_parts;

OverlayHooks& overlay_hooks() {
  static OverlayHooks h;
  return h;
}

bool& overlay_covered() {
  thread_local bool covered = false;
  return covered;
}

// --- the layer ---

namespace shell {

namespace {

// Runs `f(shell)` while the Shell lives and the view is open on it. Closed, the root does not
// place the view: no digest to keep (`last` forgets it), and its next placing renders.
template <class F>
void if_open(const OverlayView& v, const gui::WeakEntity<Shell>& weak, const Store& s, std::optional<uint64_t>& last,
             F f) {
  auto sh = weak.upgrade();
  if (!sh) return;
  if (!v.open(sh->peek(), s)) {
    last.reset();
    return;
  }
  f(sh->peek());
}

// Reads a digest outside the tracking of any render (an observer can run inside another view's
// render, an input set there: not its read); one that differs from `last`, or none, renders the
// view, and `last` keeps it.
template <class Read>
void renew_digest(std::optional<uint64_t>& last, gui::Context<OverlayView>& cx, Read read) {
  auto* outer = cx.app().swap_read_tracker(nullptr);
  const std::optional<uint64_t> d = read();
  cx.app().swap_read_tracker(outer);
  if (d && last == d) return;
  last = d;
  cx.notify();
}

}  // namespace

gui::Entity<OverlayView> OverlayView::create(gui::Entity<Shell> shell, gui::Entity<Core> core, Options o, gui::App& app) {
  auto e = app.new_entity<OverlayView>(shell.downgrade(), core, std::move(o));
  e.update(app, [&](OverlayView& v, gui::Context<OverlayView>& cx) {
    if (v.o_.shell_digest) {
      // The Shell is followed by what the view shows of it, Core by its share of Core (or read
      // tracked).
      v.on_shell_ = cx.observe(shell, [](OverlayView& ov, gui::Context<OverlayView>& c) { ov.follow_shell(c); });
      v.media_steps_ = core_notify_calls(app, core.id());
      v.media_status_ = media_status_digest(core.peek().media);
      v.on_core_ = cx.observe(core, [](OverlayView& ov, gui::Context<OverlayView>& c) { ov.follow_core(c); });
      return;
    }
    if (!v.o_.digest) return;  // tracked reads render it
    auto check = [](OverlayView& ov, gui::Context<OverlayView>& c) { ov.follow(c); };
    v.on_core_ = cx.observe(core, check);
    v.on_shell_ = cx.observe(shell, check);
    if (v.o_.input) v.on_input_ = cx.observe(*v.o_.input, check);
  });
  return e;
}

void OverlayView::follow(gui::Context<OverlayView>& cx) {
  const Store& s = *core_.peek().store;
  if_open(*this, shell_, s, last_, [&](const Shell& shell) {
    renew_digest(last_, cx, [&] { return o_.digest(shell, s, cx.app()); });
  });
}

void OverlayView::follow_shell(gui::Context<OverlayView>& cx) {
  const Store& s = *core_.peek().store;
  if_open(*this, shell_, s, last_, [&](const Shell& shell) {
    if (shell_tracked_) return;  // its tracked read of the Shell renders it
    renew_digest(last_, cx, [&] { return o_.shell_digest(shell, s, cx.app()); });
  });
}

void OverlayView::follow_core(gui::Context<OverlayView>& cx) {
  const Core& k = core_.peek();
  // The media poll's step of the levels (up to 30 a second in a call) changes nothing else;
  // any other notify may have changed the Store.
  const bool step = media_step_alone(cx.app(), core_.id(), media_steps_);
  const uint64_t status = media_status_digest(k.media);
  const bool levels_alone = step && status == media_status_;
  if (!levels_alone) ++changes_;
  media_status_ = status;
  if_open(*this, shell_, *k.store, last_share_, [&](const Shell& shell) {
    // Up to 30 a second in a call: a share that shows no levels is as it was.
    if (levels_alone && !(o_.shows_levels && o_.shows_levels(shell))) return;
    if (core_tracked_) return;  // its tracked read of Core renders it
    ++shares;
    renew_digest(last_share_, cx, [&] { return o_.store_share(shell, k, changes_); });
  });
}

gui::AnyElement OverlayView::render(gui::Window& w, gui::Context<OverlayView>& cx) {
  ++renders;
  auto sh = shell_.upgrade();
  std::optional<gui::AnyElement> out;
  if (sh) {
    gui::App& app = cx.app();
    auto draw = [&] { sh->update(app, [&](Shell& s, gui::Context<Shell>& scx) { out = o_.draw(s, w, scx); }); };
    if (o_.shell_digest) {
      // The Shell's read is left to the digest unless it gives none; the rest (Core, nested
      // entities) stays.
      std::unordered_set<gui::EntityId> reads;
      auto* outer = app.swap_read_tracker(&reads);
      draw();
      last_ = o_.shell_digest(sh->peek(), *core_.peek().store, app);
      last_share_ = o_.store_share(sh->peek(), core_.peek(), changes_);
      app.swap_read_tracker(outer);
      shell_tracked_ = !last_;
      core_tracked_ = !last_share_;
      for (gui::EntityId id : reads)
        if ((shell_tracked_ || id != sh->id()) && (core_tracked_ || id != core_.id())) app.record_read(id);
      if (core_tracked_) core_.read(app);
      if (shell_tracked_) sh->read(app);
    } else if (!o_.digest) {
      core_.read(app);
      sh->read(app);
      draw();
    } else {
      // What the digest covers is left out of the reads; the rest (nested entities) stays.
      std::unordered_set<gui::EntityId> reads;
      auto* outer = app.swap_read_tracker(&reads);
      draw();
      last_ = o_.digest(sh->peek(), *core_.peek().store, app);
      app.swap_read_tracker(outer);
      for (gui::EntityId id : reads)
        if (id != core_.id() && id != sh->id() && !(o_.input && id == o_.input->id())) app.record_read(id);
    }
    if (o_.always) w.note_uncacheable();
  }
  // Nothing to show: an empty box out of the flow, so the root's layout stays as it was.
  if (!out || !*out) return gui::AnyElement(gui::div().absolute());
  return std::move(*out);
}

namespace {

std::optional<gui::AnyElement> draw_dialog(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  switch (dialog_of(store_of(shell, cx.app()))) {
    case Dialog::notice:
      if (overlay_hooks().notice_dialog) return overlay_hooks().notice_dialog(shell, w, cx);
      return std::nullopt;
    case Dialog::report:
      if (overlay_hooks().report_dialog) return overlay_hooks().report_dialog(shell, w, cx);
      return std::nullopt;
    case Dialog::verify: return verify_prompt(shell, cx);
    case Dialog::invite: return invite_dialog(shell, cx);
    case Dialog::none: break;
  }
  return std::nullopt;
}

uint64_t whats_new_digest(const Shell& sh, const Store& s, const gui::App&) {
  ui::Digest d;
  d.add(sh.modal.has_value()).add(s.english).add(novidades::check_whats_new().value_or(""));
  return d.h;
}

}  // namespace

namespace {

using MemoShare = std::optional<uint64_t> (*)(const Shell&, const Core&, uint64_t, StoreDigestMemos*);

// A view's share with memos of its own: its count of changes keys them.
OverlayView::StoreShare with_memos(MemoShare share) {
  return [share, memos = std::make_shared<StoreDigestMemos>()](const Shell& sh, const Core& k, uint64_t changes) {
    return share(sh, k, changes, memos.get());
  };
}

}  // namespace

OverlayViews& overlay_views(Shell& sh, gui::Context<Shell>& cx) {
  Regions& r = regions(sh, cx);
  if (r.overlays) return *r.overlays;
  auto v = std::make_shared<OverlayViews>();
  gui::App& app = cx.app();
  const gui::Entity<Shell> self = cx.entity();
  auto make = [&](OverlayView::Options o) { return OverlayView::create(self, sh.core(), std::move(o), app); };
  v->modal = make({.open = [](const Shell& s, const Store&) { return s.modal.has_value(); },
                   .draw = [](Shell& s, gui::Window& w, gui::Context<Shell>& c) -> std::optional<gui::AnyElement> {
                     if (!s.modal) return std::nullopt;
                     return modals::ModalLayer(s, *s.modal, w, c);
                   },
                   .shell_digest = modal_shell_digest,
                   .store_share = with_memos(modal_store_share),
                   .shows_levels = modal_shows_levels});
  v->switcher = make({.open = [](const Shell& s, const Store&) { return s.switcher_open; },
                      .draw = quick_switcher,
                      .digest = switcher_digest,
                      .input = sh.switcher_input ? std::optional<Input>(sh.switcher_input) : std::nullopt});
  v->dialog = make({.open = [](const Shell&, const Store& s) { return dialog_of(s) != Dialog::none; },
                    .draw = draw_dialog,
                    .shell_digest = dialog_shell_digest,
                    .store_share = with_memos(dialog_store_share)});
  v->code_share = make({.open = [](const Shell&, const Store& s) { return s.apps.code_share.has_value(); },
                        .draw = [](Shell& s, gui::Window& w, gui::Context<Shell>& c) -> std::optional<gui::AnyElement> {
                          if (!overlay_hooks().code_share_dialog) return std::nullopt;
                          return overlay_hooks().code_share_dialog(s, w, c);
                        },
                        .shell_digest = code_share_shell_digest,
                        .store_share = with_memos(code_share_store_share)});
  // The stream's tile asks for its layer and picture in each root render's frame, and the frame
  // hooks drop what no render asked for: kept, it would lose the stream.
  v->pip = make({.open = [](const Shell&, const Store&) { return voice::voice_ui_state().pip_user.has_value(); },
                 .draw = pip_window,
                 .always = true});
  v->report_app = make({.open = [](const Shell&, const Store&) { return apps::apps_view_state().report_target.has_value(); },
                        .draw = [](Shell& s, gui::Window&, gui::Context<Shell>& c) { return report_app_dialog(s, c); },
                        .shell_digest = report_app_shell_digest,
                        .store_share = report_app_store_share});
  v->whats_new = make({.open = [](const Shell& s, const Store&) { return !s.modal && novidades::check_whats_new(); },
                       .draw = [](Shell& s, gui::Window&, gui::Context<Shell>& c) { return whats_new_card(s, c); },
                       .digest = whats_new_digest});
  v->drop_zone = make({.open = [](const Shell&, const Store&) { return soltar::drop_state().phase != soltar::DropPhase::inactive; },
                       .draw = drop_zone,
                       .always = true});
  r.overlays = std::move(v);
  return *r.overlays;
}

}  // namespace shell

std::vector<gui::AnyElement> ShellOverlays(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  std::vector<gui::AnyElement> out;
  const shell::OverlayViews& v = shell::overlay_views(shell, cx);
  const Store& st = store_of(shell, cx.app());
  auto place = [&](const gui::Entity<shell::OverlayView>& e) {
    if (!e.peek().open(shell, st)) return false;
    out.push_back(gui::view(e));
    return true;
  };
  place(v.modal);
  place(v.switcher);
  if (place(v.dialog)) overlay_covered() = true;
  place(v.code_share);
  place(v.pip);
  place(v.report_app);
  place(v.whats_new);
  const zuna::shell::Regions& regions = zuna::shell::regions(shell, cx);
  out.push_back(gui::view(regions.call_card));
  out.push_back(gui::view(regions.toast));
  place(v.drop_zone);
  return out;
}

}  // namespace zuna
