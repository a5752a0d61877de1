#include "zuna-app/src/shell/overlays.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <typeindex>
#include <unordered_set>

#include "gui/src/entrance.hpp"
#include "gui/src/window.hpp"
#include "zuna-app/src/atualizar.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/anuncios/ads_digest.hpp"
#include "zuna-app/src/apps/apps_digest.hpp"
#include "zuna-app/src/comunidade/settings_digest.hpp"
#include "zuna-app/src/eventos/modal_digest.hpp"
#include "zuna-app/src/explorar/preview_digest.hpp"
#include "zuna-app/src/media_steps.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/create_digest.hpp"
#include "zuna-app/src/modals/layer.hpp"
#include "zuna-app/src/modals/profile_digest.hpp"
#include "zuna-app/src/modals/settings.hpp"
#include "zuna-app/src/modals/settings_digest.hpp"
#include "zuna-app/src/modals/store_digests.hpp"
#include "zuna-app/src/pets/digest.hpp"
#include "zuna-app/src/mural/preview_digest.hpp"
#include "zuna-app/src/projetos/digest.hpp"
#include "zuna-app/src/social/creator_digest.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/controls.hpp"
#include "zuna-app/src/shell/module_modal_digests.hpp"
#include "zuna-app/src/shell/regions.hpp"
#include "zuna-app/src/shell/root_input.hpp"
#include "zuna-app/src/shell/view_states.hpp"
#include "zuna-app/src/ui/card_avatar.hpp"
#include "zuna-app/src/ui/avatars.hpp"
#include "zuna-app/src/ui/chips.hpp"
#include "zuna-app/src/ui/clock_drawn.hpp"
#include "zuna-app/src/ui/controls.hpp"
#include "zuna-app/src/ui/icon.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/ui/motion.hpp"
#include "zuna-app/src/ui/paint_motions.hpp"
#include "zuna-app/src/ui/paint.hpp"
#include "zuna-app/src/ui/store_follow.hpp"
#include "zuna-app/src/ui/surfaces.hpp"
#include "zuna-app/src/ui/text.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/viewer.hpp"
#include "zuna-core/src/account/rules.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/helpers.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/account.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/times.hpp"
#include "zuna-core/src/texts/voice.hpp"

namespace zuna {

namespace {

using gui::px;

const gui::Hsla kCard = gui::rgb(0x151514);
const gui::Hsla kMuted = gui::rgb(0xa8a6a0);
const gui::Hsla kFaint = gui::rgb(0x74726c);
const gui::Hsla kLime = gui::rgb(0xdbff5a);
const gui::Hsla kOnLime = gui::rgb(0x0b1400);

template <class F>
void with_store(const gui::Entity<Core>& core, gui::App& app, F f) {
  core.update(app, [&](Core& k, gui::Context<Core>& cx) {
    f(*k.store);
    cx.notify();
  });
}

const Store& store_of(const Shell& s, gui::App& app) { return *s.core().read(app).store; }

gui::Div scrim_base(std::string id) {
  return gui::div()
      .id(std::move(id))
      .absolute()
      .inset(px(0))
      .occlude()  // as the modal's scrim: nothing under a dialog is hovered or pressed
      .bg(gui::black().alpha(0.55f))
      .flex()
      .items_center()
      .justify_center()
      .child(ui::backdrop_blur(gui::Corners::all(0), 6));
}

gui::Div stop_presses(gui::Div d) {
  return std::move(d)
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
      .on_click([](const gui::ClickEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
}

// Runs `f` on the Shell from a handler holding only the window and the app.
template <class F>
void on_shell(const gui::WeakEntity<Shell>& weak, gui::App& app, F f) {
  weak.update(app, [&](Shell& s, gui::Context<Shell>& cx) { f(s, cx); });
}

void run_escape(const gui::WeakEntity<Shell>& weak, gui::Window& w, gui::App& app) {
  on_shell(weak, app, [&](Shell& s, gui::Context<Shell>& cx) {
    if (shell::close_topmost(s, w, cx) != shell::Closed::None) cx.notify();
  });
}

}  // namespace

OverlayHooks& overlay_hooks() {
  static OverlayHooks h;
  return h;
}

bool& overlay_covered() {
  thread_local bool covered = false;
  return covered;
}

const std::vector<std::string_view>& report_reason_keys() {
  static const std::vector<std::string_view> keys = {"golpe", "dados",   "nudez",     "violencia",  "assedio",
                                                     "odio",  "abuso_menor", "csam", "autolesao", "terrorismo",
                                                     "direitos", "spam", "outro"};
  return keys;
}

// --- dialog frame ---

gui::AnyElement dialog_frame(std::string id, float width, gui::AnyElement content, CloseAction close, bool english) {
  auto close_button = ui::tooltip(ui::icon_button(id + "-x", "x", kMuted, 18).absolute().top(px(16)).right(px(16)),
                                  english ? "Close" : "Fechar")
                          .on_click([close](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                            w.stop_propagation();
                            close(w, app);
                          });
  gui::Div card = stop_presses(gui::div()
                                   .id(id + "-card")
                                   .relative()
                                   .w(px(width))
                                   .p(px(26))
                                   .rounded(24)
                                   .bg(kCard)
                                   .border_1()
                                   .border_color(gui::white().alpha(0.10f))
                                   .shadow({gui::black().alpha(0.60f), {0, 40}, 120}))
                      .child(std::move(content))
                      .child(std::move(close_button));
  auto entrance = ui::animated(id + "-in", ui::one_shot(std::chrono::milliseconds(350)),
                               [card = std::make_shared<gui::Div>(std::move(card))](float p) mutable {
                                 return gui::AnyElement(std::move(*card).opacity(p).mt(px(14 * (1 - p))));
                               });
  const std::string scrim_id = id;
  return scrim_base(std::move(id))
      .on_action<gui::input::Escape>([](const gui::input::Escape&, gui::Window& w, gui::App& app) {
        // The topmost layer is this dialog (or one drawn over it): one Escape, one layer.
        if (w.root_is<Shell>())
          if (auto e = w.root().entity_as<Shell>()) run_escape(e->downgrade(), w, app);
        w.stop_propagation();
      })
      .on_click([scrim_id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        if (gui::Window* win = &w; win->root_is<Shell>()) {
          if (auto e = win->root().entity_as<Shell>()) {
            e->update(app, [&](Shell& s, gui::Context<Shell>& c) { shell::close_dialog_by_id(s, c, scrim_id); });
          }
        }
      })
      .child(std::move(entrance));
}

void dialog_scrim_click(std::string_view dialog_id, Shell& shell, gui::App& app) {
  if (dialog_id == "verify-dialog") {
    with_store(shell.core(), app, [](Store& s) {
      s.account.verify_prompt_requested = false;
      s.account.verification_state.reset();
      s.account.verification_starting = false;
      s.account.verification_watch = false;
    });
  } else if (dialog_id == "report-dialog") {
    // A written report is never lost to a stray click; the close button and Escape still discard it.
    if (const Input& in = shell.account_forms.report_details_input) {
      if (in.read(app).text().find_first_not_of(" \t\r\n") != std::string::npos) return;
    }
    with_store(shell.core(), app, [](Store& s) { s.account.report.reset(); });
  }
}

// --- quick switcher ---

std::optional<gui::AnyElement> quick_switcher(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  if (!shell.switcher_open) return std::nullopt;
  gui::App& app = cx.app();
  const auto items = shell.switcher_items(app);
  const size_t selected = items.empty() ? 0 : std::min<size_t>(shell.switcher_selected, items.size() - 1);
  const Store& st = store_of(shell, app);
  auto weak = cx.weak_entity();

  gui::Div panel = stop_presses(gui::div()
                                    .id("switcher-panel")
                                    .w(px(560))
                                    .flex_col()
                                    .bg(kCard)
                                    .border_1()
                                    .border_color(gui::white().alpha(0.10f))
                                    .rounded(20)
                                    .overflow_hidden()
                                    .shadow({gui::black().alpha(0.60f), {0, 40}, 120}));
  panel.child(gui::div()
                  .h(px(58))
                  .px(px(20))
                  .flex()
                  .items_center()
                  .border_b(1)
                  .border_color(gui::white().alpha(0.06f))
                  .text_size(17)
                  .child(gui::AnyView(shell.switcher_input)));
  if (!items.empty()) {
    gui::Div list = gui::div().id("sw-list").flex_col().p(px(6)).max_h(px(380)).overflow_y_scroll();
    for (size_t i = 0; i < items.size(); ++i) {
      const SwitcherItem& it = items[i];
      gui::Div row = gui::div()
                         .id("sw-" + it.id)
                         .py(px(9))
                         .px(px(12))
                         .gap(px(12))
                         .rounded(12)
                         .flex()
                         .items_center()
                         .cursor_pointer()
                         .when(i == selected, [](gui::Div& d) { d.bg(gui::rgb(0x20201e)); })
                         .on_hover([weak, i](bool in, gui::Window&, gui::App& a) {
                           on_shell(weak, a, [i, in](Shell& s, gui::Context<Shell>& c) { shell::switcher_row_hover(s, c, i, in); });
                         })
                         .on_click([weak, i](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
                           on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                             s.choose_switcher_row(i, win, c);
                             c.notify();
                           });
                         });
      if (it.person) {
        row.child(ui::avatar(ui::card_avatar(st.user(*it.person), 22)));
      } else {
        row.child(ui::icon(it.voice ? "volume-2" : "hash", kFaint, 16));
      }
      row.child(gui::div()
                    .flex_col()
                    .flex_1()
                    .min_w(px(0))
                    .child(gui::div().truncate().child(it.title))
                    .child(gui::div().text_size(12).text_color(kFaint).truncate().child(it.subtitle)));
      list.child(std::move(row));
    }
    panel.child(std::move(list));
  }
  auto panel_in = ui::animated("switcher-in", ui::one_shot(std::chrono::milliseconds(250)),
                               [p = std::make_shared<gui::Div>(std::move(panel))](float t) mutable {
                                 return gui::AnyElement(std::move(*p).opacity(t).mt(px(14 * (1 - t))));
                               });
  gui::Div root = gui::div()
                      .id("switcher")
                      .absolute()
                      .inset(px(0))
                      .size_full()
                      .occlude()
                      .bg(gui::black().alpha(0.55f))
                      .flex_col()
                      .items_center()
                      .child(ui::backdrop_blur(gui::Corners::all(0), 6))
                      .child(gui::div().h(gui::pct(14)).flex_none())
                      .child(std::move(panel_in))
                      .capture_action<gui::input::MoveUp>([weak](const gui::input::MoveUp&, gui::Window& win, gui::App& a) {
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.move_switcher_selection(-1, a, c); });
                        win.stop_propagation();
                      })
                      .capture_action<gui::input::MoveDown>([weak](const gui::input::MoveDown&, gui::Window& win, gui::App& a) {
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.move_switcher_selection(1, a, c); });
                        win.stop_propagation();
                      })
                      .capture_action<gui::input::Escape>([weak](const gui::input::Escape&, gui::Window& win, gui::App& a) {
                        run_escape(weak, win, a);
                        win.stop_propagation();
                      })
                      .on_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window& win, gui::App& a) {
                        on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) { s.close_switcher(win, c); });
                      });
  (void)w;
  return ui::animated("switcher-scrim", ui::one_shot(std::chrono::milliseconds(200)),
                      [r = std::make_shared<gui::Div>(std::move(root))](float t) mutable {
                        return gui::AnyElement(std::move(*r).opacity(t));
                      });
}

// --- invite dialog ---

std::optional<gui::AnyElement> invite_dialog(Shell& shell, gui::Context<Shell>& cx) {
  const Store& st = store_of(shell, cx.app());
  if (!st.invite_preview) return std::nullopt;
  const texts::Lang lang = texts::lang_of(st.english);
  const auto& t = texts::MainTexts::for_language(st.english);
  std::optional<std::string_view> name;
  if (st.invite_preview->title) name = *st.invite_preview->title;
  auto core = shell.core();
  CloseAction dismiss = [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
    on_shell(weak, app, [](Shell& s, gui::Context<Shell>& c) { shell::dismiss_invite(s, c); });
  };
  gui::Div content =
      gui::div()
          .flex_col()
          .child(gui::div()
                     .id("inv-question")
                     .mb(px(6))
                     .pr(px(30))
                     .text_size(22)
                     .font_weight(600)
                     .line_height(28)
                     .child(texts::join_community_prompt_text(name, lang)))
          .child(gui::div()
                     .mt(px(20))
                     .flex()
                     .justify_end()
                     .gap(px(10))
                     .child(ui::button("inv-no", ui::ButtonKind::Outline, st.english ? "Not now" : "Agora não")
                                .on_click([dismiss](const gui::ClickEvent&, gui::Window& w, gui::App& app) { dismiss(w, app); }))
                     .child(ui::button("inv-yes", ui::ButtonKind::Primary, t.join_3)
                                .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                  with_store(core, app, [](Store& s) { s.join_invite_link(); });
                                })));
  return dialog_frame("invite-dialog", 480, std::move(content), dismiss, st.english);
}

// --- age verification ---

std::optional<gui::AnyElement> verify_prompt(Shell& shell, gui::Context<Shell>& cx) {
  const Store& st = store_of(shell, cx.app());
  if (!st.account.verify_prompt_requested) return std::nullopt;
  const bool en = st.english;
  const auto& t = texts::AccountTexts::for_language(en);
  const records::Verify* v = st.account.account ? &st.account.account->verify : nullptr;
  const bool overdue = v && v->overdue;
  const bool verified = v && v->state == "verified";
  const bool busy = st.account.verification_starting;
  auto core = shell.core();
  CloseAction dismiss = [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
    on_shell(weak, app, [](Shell& s, gui::Context<Shell>& c) { shell::close_verify_dialog(s, c); });
  };
  gui::Div col = gui::div().flex_col();
  col.child(ui::section_label(t.age_verification));
  col.child(gui::div().mt(px(10)).child(ui::display_title(t.confirm_age, 28)));
  col.child(gui::div()
                .id("vd-body")
                .mt(px(14))
                .text_size(14)
                .line_height(21)
                .text_color(kMuted)
                .child(overdue ? std::string(t.verification_deadline_passed_public)
                               : std::string(en ? "You've used Tavro Fanu for 8 hours. Confirm your age to get full mode back."
                                     : "Você já usou o Tavro Fanu por 8 horas. Confirme sua idade para voltar ao modo "
                                       "completo.")));
  if (v && v->grace_until && !overdue) {
    const std::string when = texts::local_datetime_from_ms(*v->grace_until, texts::lang_of(en));
    col.child(gui::div().id("vd-deadline").child(ui::hint_text(en ? "Deadline: " + when + "." : "Prazo até " + when + ".")));
  }
  if (const auto& status = st.account.verification_state) {
    std::string_view text;
    if (*status == "done") {
      text = t.age_verified;
    } else if (*status == "opened") {
      text = t.finish_browser_when_youre;
    } else if (*status == "already") {
      text = t.age_already_verified;
    } else if (*status == "unavailable") {
      text = t.age_verification_isnt_open;
    } else {
      text = t.couldnt_verify_try_again;
    }
    col.child(gui::div()
                  .id("vd-status")
                  .mt(px(12))
                  .py(px(10))
                  .px(px(14))
                  .rounded(12)
                  .bg(gui::rgb(0x191918))
                  .border_1()
                  .border_color(gui::white().alpha(0.10f))
                  .text_size(13)
                  .line_height(19)
                  .child(std::string(text)));
  }
  auto now_button = ui::button("vd-now", ui::ButtonKind::Primary, t.verify_now);
  now_button.child(ui::icon("shield-check", kOnLime, 16));
  now_button.on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    with_store(core, app, [](Store& s) {
      if (s.account.verification_starting) return;
      // Until the dialog closes, the status is asked every 8 s and the final state shown.
      s.account.verification_watch = true;
      store::with_account(s, [](account::AccountState& a, account::AccountHost& h) { account::start_verification(a, h); });
    });
  });
  col.child(gui::div()
                .mt(px(20))
                .flex()
                .justify_end()
                .gap(px(10))
                .child(ui::button("vd-later", ui::ButtonKind::Outline, t.later)
                           .on_click([dismiss](const gui::ClickEvent&, gui::Window& w, gui::App& app) { dismiss(w, app); }))
                .child(ui::disabled_if(std::move(now_button), busy || verified)));
  return dialog_frame("verify-dialog", 480, std::move(col), dismiss, en);
}

// --- picture in picture ---

std::optional<gui::AnyElement> pip_window(Shell& shell, gui::Window&, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  const Store& st = store_of(shell, app);
  std::string user;
  {
    voice::VoiceUiState& vs = voice::voice_ui_state();
    if (!vs.pip_user) return std::nullopt;
    const auto room = st.voice_room();
    bool sharing = false;
    if (room) {
      if (auto it = st.frames.voice.find(*room); it != st.frames.voice.end()) {
        auto p = it->second.find(*vs.pip_user);
        sharing = p != it->second.end() && p->second.screen;
      }
    }
    if (!room || !sharing) {
      vs.pip_user.reset();
      return std::nullopt;
    }
    if (const auto* c = std::get_if<place::Channel>(&st.place); c && c->channel == *room) return std::nullopt;
    user = *vs.pip_user;
  }
  const std::string room = *st.voice_room();
  const bool en = st.english;
  std::optional<gui::AnyElement> tile;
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
                       on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                         const Store& store = *s.core().read(a).store;
                         for (const auto& com : store.communities) {
                           for (const auto& cat : com.categories) {
                             for (const auto& ch : cat.channels) {
                               if (ch.id != room) continue;
                               voice::voice_ui_state().pip_user.reset();
                               s.open_chat(place::Channel{com.id, room}, c);
                               return;
                             }
                           }
                         }
                       });
                     });
  if (tile) {
    win.child(gui::div().size_full().child(std::move(*tile)));
  } else {
    win.child(ui::spinner(20));
  }
  auto close = ui::tooltip(gui::div()
                               .id("pip-close")
                               .size(px(28))
                               .rounded(10)
                               .flex()
                               .items_center()
                               .justify_center()
                               .cursor_pointer()
                               .child(ui::icon("x", gui::rgb(0xf3f2ef), 15)),
                           en ? "Close" : "Fechar")
                   .on_click([weak](const gui::ClickEvent&, gui::Window& ww, gui::App& a) {
                     ww.stop_propagation();
                     voice::voice_ui_state().pip_user.reset();
                     on_shell(weak, a, [&](Shell& s, gui::Context<Shell>& c) {
                       with_store(s.core(), a, [](Store& store) { store.play_sfx(16); });
                       c.notify();
                     });
                   });
  win.child(gui::div()
                .absolute()
                .top(px(8))
                .left(px(8))
                .right(px(8))
                .flex()
                .items_center()
                .gap(px(6))
                .pt(px(4))
                .pr(px(4))
                .pb(px(4))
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
                           .child(en ? "LIVE" : "AO VIVO"))
                .child(gui::div().id("pip-name").flex_1().min_w(px(0)).truncate().child(st.user(user).name))
                .child(std::move(close)));
  return ui::animated("pip-in", ui::one_shot(std::chrono::milliseconds(250)),
                      [p = std::make_shared<gui::Div>(std::move(win))](float t) mutable {
                        return gui::AnyElement(std::move(*p).opacity(t));
                      });
}

// --- report-app dialog ---

std::optional<gui::AnyElement> report_app_dialog(Shell& shell, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  std::optional<std::pair<std::string, std::string>> target;
  std::optional<std::string_view> reason;
  Input details = apps::form_inputs(app).report_details;
  {
    apps::AppsViewState& as = apps::apps_view_state();
    if (!as.report_target) return std::nullopt;
    // A report about another app than the one last drawn starts with no reason and no
    // details, so one app's report never goes out with another's.
    thread_local std::string last_drawn;
    if (as.report_target->first != last_drawn) {
      last_drawn = as.report_target->first;
      as.report_reason.reset();
      if (!details.peek().text().empty()) {
        details.update(app, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
      }
    }
    target = as.report_target;
    reason = as.report_reason;
  }
  const Store& st = store_of(shell, app);
  const bool en = st.english;
  const texts::Lang lang = texts::lang_of(en);
  auto core = shell.core();

  gui::Div chips = gui::div().mt(px(12)).flex().flex_wrap().gap(px(6));
  for (std::string_view key : report_reason_keys()) {
    const bool chosen = reason && *reason == key;
    gui::Div chip = gui::div()
                        .id("rr-" + std::string(key))
                        .py(px(7))
                        .px(px(12))
                        .rounded_full()
                        .border_1()
                        .text_size(13)
                        .cursor_pointer()
                        .child(std::string(texts::report_reason_label(key, lang)))
                        .on_click([core, key](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                          apps::apps_view_state().report_reason = key;
                          with_store(core, a, [](Store& s) { s.play_sfx(3); });
                        });
    if (chosen) {
      chip.bg(kLime).border_color(kLime).text_color(kOnLime);
    } else {
      chip.bg(gui::rgb(0x1b1b1a)).border_color(gui::white().alpha(0.10f)).text_color(kMuted);
    }
    chips.child(std::move(chip));
  }
  auto cancel = [core, details](gui::App& a) {
    apps::AppsViewState& as = apps::apps_view_state();
    as.report_target.reset();
    as.report_reason.reset();
    details.update(a, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
    with_store(core, a, [](Store& s) { s.play_sfx(16); });
  };
  gui::Div card = stop_presses(gui::div()
                                   .id("rr-card")
                                   .w(px(520))
                                   .p(px(26))
                                   .rounded(24)
                                   .bg(kCard)
                                   .border_1()
                                   .border_color(gui::white().alpha(0.10f))
                                   .shadow({gui::black().alpha(0.60f), {0, 40}, 120})
                                   .flex_col());
  card.child(gui::div().text_size(22).font_weight(600).line_height(26).child(en ? "Report app" : "Denunciar app"));
  card.child(gui::div().id("rr-sub").mt(px(6)).child(
      ui::hint_text(target->second + " · " + (en ? "What is the problem?" : "Qual é o problema?"))));
  card.child(std::move(chips));
  card.child(gui::div().mt(px(16)).text_size(12.5f).font_weight(500).text_color(kMuted).child(
      en ? "Details (optional)" : "Detalhes (opcional)"));
  card.child(gui::div()
                 .mt(px(8))
                 .h(px(42))
                 .px(px(14))
                 .rounded(12)
                 .bg(gui::rgb(0x191918))
                 .border_1()
                 .border_color(gui::white().alpha(0.10f))
                 .flex()
                 .items_center()
                 .child(gui::div().flex_1().child(gui::AnyView(details))));
  const std::string app_id = target->first;
  card.child(gui::div()
                 .mt(px(18))
                 .flex()
                 .justify_end()
                 .gap(px(8))
                 .child(ui::button("rr-cancel", ui::ButtonKind::Outline, en ? "Cancel" : "Cancelar")
                            .on_click([cancel](const gui::ClickEvent&, gui::Window&, gui::App& a) { cancel(a); }))
                 .child(ui::disabled_if(
                     ui::button("rr-send", ui::ButtonKind::Primary, en ? "Send" : "Enviar")
                         .on_click([core, details, app_id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                           apps::AppsViewState& as = apps::apps_view_state();
                           // The report goes for the app this dialog was drawn for, never a later target.
                           if (!as.report_reason || !as.report_target || as.report_target->first != app_id) return;
                           const std::string key(*as.report_reason);
                           std::string text = details.read(a).text();
                           details.update(a, [](gui::TextInput& t, gui::Context<gui::TextInput>& tc) { t.set_text("", tc); });
                           as.report_target.reset();
                           with_store(core, a, [&](Store& s) { s.report_app(app_id, key, text); });
                         }),
                     !reason)));
  return gui::AnyElement(scrim_base("rr-scrim")
                             .on_click([cancel](const gui::ClickEvent&, gui::Window&, gui::App& a) { cancel(a); })
                             .child(std::move(card)));
}

// --- what's new ---

std::optional<gui::AnyElement> whats_new_card(Shell& shell, gui::Context<Shell>& cx) {
  if (shell.modal) return std::nullopt;
  const auto version = novidades::check_whats_new();
  if (!version) return std::nullopt;
  const novidades::Note* note = novidades::note(*version);
  if (!note) return std::nullopt;
  const bool en = store_of(shell, cx.app()).english;
  gui::Div notes = gui::div().id("wn-notes").mt(px(12)).flex_col().gap(px(10));
  for (std::string_view n : en ? note->en : note->pt) {
    notes.child(gui::div()
                    .flex()
                    .items_start()
                    .gap(px(12))
                    .child(gui::div().size(px(6)).mt(px(7)).rounded_full().bg(kLime).flex_none())
                    .child(gui::div().flex_1().min_w(px(0)).text_size(14).line_height(21).text_color(kMuted).child(std::string(n))));
  }
  auto core = shell.core();
  gui::Div card = ui::glass_surface(gui::div().id("wn-card").w(px(360)).p(px(18)).rounded(18).flex_col())
                      .child(ui::title(en ? "What's new in Tavro Fanu." : "Novidades na Fanu.", 18))
                      .child(std::move(notes))
                      .child(gui::div().mt(px(18)).flex().justify_end().child(
                          ui::button("wn-ok", ui::ButtonKind::Light, texts::AccountTexts::for_language(en).got)
                              .h(px(34))
                              .px(px(16))
                              .text_size(13)
                              .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                                with_store(core, a, [](Store& s) {
                                  novidades::acknowledge();
                                  novidades::mark_seen();
                                  s.play_sfx(16);
                                });
                              })));
  return gui::AnyElement(gui::div().absolute().right(px(18)).bottom(px(18)).child(std::move(card)));
}

// --- incoming call ---

namespace {

gui::Div call_round_button(std::string id, std::string_view icon, gui::Hsla fill, bool on_green, std::string tip) {
  return ui::tooltip(gui::div()
                         .id(std::move(id))
                         .size(px(44))
                         .rounded(9999)
                         .bg(fill)
                         .flex()
                         .items_center()
                         .justify_center()
                         .cursor_pointer()
                         .hover([](gui::StyleEdit& s) { s.opacity(0.9f); })
                         .child(ui::icon(icon, on_green ? gui::rgb(0x03230f) : gui::white(), 19)),
                     tip);
}

// The card's and the toast's entrance on the standard curve. Past 99 % of the eased way (62 % of
// its time) each frame would change the card by under a level of opacity and a tenth of a pixel,
// yet cost a full render of it and its shadow: the entrance ends there.
ui::Animation settling_entrance(gui::Duration d) {
  static const float settled = [] {
    float lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
      const float m = (lo + hi) / 2;
      (ui::ease_cubic_bezier(ui::kStandardCurve, m) < 0.99f ? lo : hi) = m;
    }
    return hi;
  }();
  ui::Animation a = ui::one_shot(std::chrono::duration_cast<gui::Duration>(d * settled));
  a.easing = [ease = std::move(a.easing)](float t) { return t >= 1 ? 1.f : ease(t * settled); };
  return a;
}

// The card's and the toast's entrance: a paint-only motion (gui::entrance), so its steps repaint
// the card's pixels without rendering the alerts' view or the root. It comes down 8 px to its
// place by whole device pixels (between pixels the card needed new coverage for its rounded
// fills, a new copy of its avatar and its shadows' slow clipped path at each place).
gui::AnyElement alert_entrance(gui::Div card, std::string id) {
  ui::Animation a = settling_entrance(std::chrono::milliseconds(240));
  return gui::entrance(std::move(card), std::move(id), {a.duration, std::move(a.easing), -8});
}

constexpr float kRingAvatar = 52, kRingGrowth = 18;
constexpr uint64_t kRingPulseMs = 2000;
constexpr auto kRingFrame = std::chrono::milliseconds(80);

// The ring's side at pulse phase p, in device pixels: even, so it grows by a whole pixel on each
// edge around a centre on the pixel grid.
int ring_side_px(float phase, float scale) {
  const float t = ui::ease_cubic_bezier(ui::kStandardCurve, phase);
  return 2 * int(std::lround((kRingAvatar + kRingGrowth * t) * scale / 2));
}

// The ring's look at pulse phase p, and how long from p until it next changes.
struct RingStep {
  float side = 0, alpha = 0;
  gui::Duration next{};
};

RingStep ring_step(float phase, float scale) {
  const float s = std::max(scale, 0.01f);
  const int side_px = ring_side_px(phase, s);
  RingStep r;
  r.side = float(side_px) / s;
  // The fade follows the side, not the clock: between two sides the ring's pixels stay put.
  const float grown = std::clamp((r.side - kRingAvatar) / kRingGrowth, 0.f, 1.f);
  r.alpha = 0.55f * (1 - grown);
  // The next side: the eased way's next half step of a device pixel on each edge, found on the
  // (rising) curve by halving; past the last side, the pulse's wrap.
  const float next_t = ((float(side_px / 2) + 0.5f) * 2 / s - kRingAvatar) / kRingGrowth;
  float next = 1;
  if (next_t < 1) {
    float lo = phase, hi = 1;
    for (int i = 0; i < 24; ++i) {
      const float m = (lo + hi) / 2;
      (ring_side_px(m, s) != side_px ? hi : lo) = m;
    }
    next = hi;
  }
  r.next = std::chrono::duration_cast<gui::Duration>(
      std::chrono::microseconds(int64_t(std::ceil((next - phase) * kRingPulseMs * 1000)) + 1000));
  return r;
}

// The ring that pulses out of a ringing caller's avatar (52 px, growing to 70 px and fading
// every 2 s). A paint-only motion (ui::motion_canvas), and one that steps only when its pixels
// change: its side steps by a device pixel on each edge and its fade goes with the side, so a
// pulse is ten looks, asked for at most every 80 ms (the eased start passes several sides in
// one). Its steps repaint the ring alone and render nothing, the card's view kept around them.
// Each look repeats every pulse, and the renderer draws it from its kept coverage.
gui::AnyElement ringing_pulse() {
  auto paint = [](gui::Bounds b, gui::Window& w) -> std::optional<gui::Duration> {
    const float s = std::max(w.scale_factor(), 0.01f);
    const RingStep r = ring_step(ui::animation_phase("in-pulse", kRingPulseMs), s);
    const gui::Point c{std::round((b.origin.x + b.size.width / 2) * s) / s,
                       std::round((b.origin.y + b.size.height / 2) * s) / s};
    w.paint_quad({{{c.x - r.side / 2, c.y - r.side / 2}, {r.side, r.side}}, gui::Corners::all(r.side / 2),
                  std::nullopt, gui::Edges<float>::all(2), gui::rgb(0x08ec63).alpha(r.alpha), false});
    return std::max<gui::Duration>(r.next, kRingFrame);
  };
  auto ring = ui::motion_canvas(gui::div().size_full(), std::move(paint));
  return gui::div()
      .id("in-pulse")
      .absolute()
      .top(px(-kRingGrowth / 2))
      .left(px(-kRingGrowth / 2))
      .size(px(kRingAvatar + kRingGrowth))
      .child(std::move(ring));
}

}  // namespace

void answer_with_video(Store& s) {
  s.accept_call();
  if (!s.call || !s.voice_session) return;
  if (s.engine().snapshot().audio_error) return;
  if (!s.voice_session->video) s.toggle_camera();
}

std::optional<gui::AnyElement> incoming_call_card(Shell& shell, gui::Context<Shell>&) {
  // Untracked: the card is drawn by a view that follows what it shows (shell/regions.hpp).
  const Store& st = *shell.core().peek().store;
  if (!st.call || st.call->outgoing || st.call->answered) return std::nullopt;
  const store::CallRecord& call = *st.call;
  const bool en = st.english;
  const store::UserCard caller = st.user(call.peer);
  auto core = shell.core();
  gui::Div avatar_block = gui::div()
                              .relative()
                              .size(px(52))
                              .flex_none()
                              .child(ringing_pulse())
                              .child(ui::avatar(ui::card_avatar(caller, 52)));
  gui::Div card = gui::div()
                      .id("in-card")
                      .w(px(360))
                      .p(px(14))
                      .rounded(18)
                      .bg(gui::rgb(0x161618).alpha(0.72f))
                      .border_1()
                      .border_color(gui::white().alpha(0.14f))
                      .shadows({{gui::black().alpha(0.38f), {0, 24}, 64},
                                {gui::black().alpha(0.20f), {0, 2}, 6},
                                {gui::white().alpha(0.08f), {0, 1}, 0, 0, true}})
                      .flex()
                      .items_center()
                      .gap(px(12))
                      .child(std::move(avatar_block))
                      .child(gui::div()
                                 .flex_col()
                                 .flex_grow()
                                 .min_w(px(0))
                                 .gap(px(2))
                                 .child(gui::div().id("in-name").text_size(17).font_weight(700).text_color(gui::white().alpha(0.96f)).truncate().child(caller.name))
                                 .child(gui::div().id("in-sub").text_size(13).text_color(gui::white().alpha(0.78f)).child(
                                     call.video ? (en ? "wants to video call" : "quer falar por vídeo")
                                                : (en ? "is calling you" : "está te ligando"))));
  card.child(call_round_button("call-decline", "phone-off", gui::rgb(0xfc4f48), false,
                                   std::string(texts::MainTexts::for_language(en).decline_2))
                 .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_store(core, a, [](Store& s) { s.decline_call(); });
                 }));
  if (call.video) {
    card.child(call_round_button("call-accept-video", "video", gui::rgb(0x08ec63), true, en ? "Answer with video" : "Atender com vídeo")
                   .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                     with_store(core, a, [](Store& s) { answer_with_video(s); });
                   }));
  }
  card.child(call_round_button("call-accept", "phone", gui::rgb(0x08ec63), true, en ? "Answer" : "Atender")
                 .on_click([core](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                   with_store(core, a, [](Store& s) { s.accept_call(); });
                 }));
  return gui::AnyElement(
      gui::div().id("incoming").absolute().top(px(16)).right(px(18)).child(alert_entrance(std::move(card), "incoming-in")));
}

// --- toasts ---

std::optional<ToastAction> toast_action(const store::Notice& n, bool en) {
  const store::NoticeButton button = store::notice_button(n);
  switch (button) {
    case store::NoticeButton::none: return std::nullopt;
    // The action's own label is the overlay's.
    case store::NoticeButton::action: return ToastAction{std::string(texts::MainTexts::for_language(en).open), false};
    case store::NoticeButton::download: return ToastAction{std::string(store::notice_button_label(button, en)), false};
    default: return ToastAction{std::string(store::notice_button_label(button, en)), true};
  }
}

std::optional<gui::AnyElement> notice_toast(Shell& shell, gui::Context<Shell>&) {
  // Untracked, as the call card.
  const Store& st = *shell.core().peek().store;
  if (st.notices.queue().empty()) return std::nullopt;
  const store::Notice& n = st.notices.queue().front();
  const bool en = st.english;
  const uint64_t id = n.id;
  const std::string sid = std::to_string(id);
  auto core = shell.core();
  gui::Div texts = gui::div().flex_col().child(
      gui::div().id("toast-title-" + sid).text_size(14).font_weight(600).text_color(gui::white().alpha(0.96f)).child(n.title));
  if (!n.body.empty()) {
    texts.child(gui::div()
                    .id("toast-body-" + sid)
                    .mt(px(2))
                    .text_size(13)
                    .line_height(18)
                    .line_clamp(3)
                    .text_color(gui::white().alpha(0.78f))
                    .child(n.body));
  }
  gui::Div card = gui::div()
                      .id("toast-" + sid)
                      .relative()
                      .pt(px(14))
                      .pr(px(40))
                      .pb(px(14))
                      .pl(px(16))
                      .rounded(18)
                      .bg(gui::rgb(0x151413).alpha(0.72f))
                      .border_1()
                      .border_color(n.error ? gui::rgb(0xfc4f48).alpha(0.45f) : gui::white().alpha(0.14f))
                      .shadows({{gui::black().alpha(0.28f), {0, 8}, 24}, {gui::white().alpha(0.08f), {0, 1}, 0, 0, true}})
                      .on_hover([core, id](bool in, gui::Window&, gui::App& a) {
                        with_store(core, a, [&](Store& s) { s.notice_hover(id, in); });
                      })
                      .child(std::move(texts));
  if (auto act = toast_action(n, en)) {
    auto button = ui::button("toast-act-" + sid, act->lime ? ui::ButtonKind::Primary : ui::ButtonKind::Light, act->label)
                      .h(px(32))
                      .px(px(14))
                      .text_size(13)
                      .rounded(8)
                      .on_click([core, id](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                        std::optional<store::Notice> copy;
                        for (const auto& q : core.read(a).store->notices.queue()) {
                          if (q.id == id) copy = q;
                        }
                        if (!copy) return;
                        if (copy->update_ready) {
                          with_store(core, a, [id](Store& s) { s.dismiss_notice(id); });
                          atualizar::restart_action_deferred(a);
                          return;
                        }
                        // Only a secure page opens from a notice.
                        if (copy->link && account::secure_page_allowed(*copy->link)) {
                          a.open_url(*copy->link);
                        }
                        with_store(core, a, [&](Store& s) {
                          s.dismiss_notice(id);
                          if (copy->app_channel) s.join_app(*copy->app_channel);
                          if (copy->action && copy->action->kind == "chat") {
                            if (copy->action->target.starts_with("dm:")) {
                              s.open_chat(place::Dm{copy->action->target.substr(3)});
                            }
                          } else if (copy->action && copy->action->kind == "channel") {
                            const auto& t = copy->action->target;
                            const auto slash = t.find('/');
                            s.open_chat(place::Channel{slash == std::string::npos ? t : t.substr(0, slash), t});
                          }
                          if (copy->channel) s.join_voice(*copy->channel);
                        });
                      });
    card.child(gui::div().mt(px(10)).flex().child(std::move(button)));
  }
  card.child(ui::tooltip(ui::icon_button("toast-x-" + sid, "x", gui::white().alpha(0.58f), 14)
                             .absolute()
                             .top(px(8))
                             .right(px(8))
                             .size(px(26)),
                         en ? "Close" : "Fechar")
                 .on_click([core, id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                   w.stop_propagation();
                   with_store(core, a, [id](Store& s) { s.dismiss_notice(id); });
                 }));
  auto in = alert_entrance(std::move(card), "toast-in-" + sid);
  // At 56 px the toast lay over a ringing call card (16 px from the top, 82 px high) and its
  // close button over the card's decline button: while the card shows, the toast sits below it.
  const bool ringing = st.call && !st.call->outgoing && !st.call->answered;
  return gui::AnyElement(gui::div().absolute().top(px(ringing ? 110 : 56)).right(px(18)).w(px(340)).child(std::move(in)));
}

// --- drop zone ---

std::optional<gui::AnyElement> drop_zone(Shell& shell, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  soltar::DropState& ds = soltar::drop_state();
  if (ds.phase == soltar::DropPhase::inactive) return std::nullopt;
  const bool dragging = w.active_drag_type() == std::type_index(typeid(gui::ExternalPaths));
  const gui::Instant now = app.now();
  if (!dragging && ds.phase == soltar::DropPhase::hovering) {
    ds.phase = soltar::DropPhase::leaving;
    ds.leaving_since = now;
    auto weak = cx.weak_entity();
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
  const uint32_t files = ds.files;
  std::string text;
  if (target.target) {
    text = texts::drop_hint(files, texts::lang_of(st.english));
  } else {
    text = target.explanation;
  }
  const std::string gen = std::to_string(ds.generation);
  gui::AnyElement zone;
  if (look == Look::fixed) {
    zone = ui::drop_zone_panel(target.target, target.title, text, 1, 18, 0);
  } else if (look == Look::entering) {
    zone = ui::animated("drop-in-" + gen, ui::one_shot(std::chrono::milliseconds(180)),
                        [accept = target.target, title = target.title, text](float x) {
                          return gui::AnyElement(ui::drop_zone_panel(accept, title, text, x, 18 + 16 * (1 - x), 8 * (1 - x)));
                        });
  } else {
    zone = ui::animated("drop-out-" + gen, ui::one_shot(std::chrono::milliseconds(140)),
                        [accept = target.target, title = target.title, text](float x) {
                          return gui::AnyElement(ui::drop_zone_panel(accept, title, text, 1, 18, 0).opacity(1 - x));
                        });
  }
  auto weak = cx.weak_entity();
  return gui::AnyElement(gui::div()
                             .id("drop-catch")
                             .absolute()
                             .inset(px(0))
                             .on_drop<gui::ExternalPaths>([weak](const gui::ExternalPaths& p, gui::Window& win, gui::App& a) {
                               soltar::DropState& s = soltar::drop_state();
                               if (s.phase == soltar::DropPhase::hovering) {
                                 s.phase = soltar::DropPhase::leaving;
                                 s.leaving_since = a.now();
                               }
                               on_shell(weak, a, [&](Shell& sh, gui::Context<Shell>&) {
                                 if (overlay_hooks().drop_files) overlay_hooks().drop_files(sh, p.paths, win, a);
                               });
                             })
                             .child(std::move(zone)));
}

// --- the layer ---

namespace shell {

gui::Entity<OverlayView> OverlayView::create(gui::Entity<Shell> shell, gui::Entity<Core> core, Options o, gui::App& app) {
  auto e = app.new_entity<OverlayView>(shell.downgrade(), core, std::move(o));
  e.update(app, [&](OverlayView& v, gui::Context<OverlayView>& cx) {
    if (v.o_.shell_digest) {
      // The Shell is followed by what the view shows of it, Core by its share of Core (or read
      // tracked).
      v.on_shell_ = cx.observe(shell, [](OverlayView& ov, gui::Context<OverlayView>& c) { ov.follow_shell(c); });
      if (v.o_.store_share) {
        v.media_steps_ = core_notify_calls(app, core.id());
        v.media_status_ = media_status_digest(core.peek().media);
        v.on_core_ = cx.observe(core, [](OverlayView& ov, gui::Context<OverlayView>& c) { ov.follow_core(c); });
      }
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
  auto sh = shell_.upgrade();
  if (!sh) return;
  const Shell& shell = sh->peek();
  const Store& s = *core_.peek().store;
  // Closed, the root does not place the view: no digest to keep, and its next placing renders.
  if (!o_.open(shell, s)) {
    last_.reset();
    return;
  }
  // An observer can run inside another view's render (an input set there): not its read.
  auto* outer = cx.app().swap_read_tracker(nullptr);
  const uint64_t d = o_.digest(shell, s, cx.app());
  cx.app().swap_read_tracker(outer);
  if (last_ == d) return;
  last_ = d;
  cx.notify();
}

void OverlayView::follow_shell(gui::Context<OverlayView>& cx) {
  auto sh = shell_.upgrade();
  if (!sh) return;
  const Shell& shell = sh->peek();
  const Store& s = *core_.peek().store;
  if (!o_.open(shell, s)) {
    last_.reset();
    return;
  }
  if (shell_tracked_) return;  // its tracked read of the Shell renders it
  auto* outer = cx.app().swap_read_tracker(nullptr);
  const std::optional<uint64_t> d = o_.shell_digest(shell, s, cx.app());
  cx.app().swap_read_tracker(outer);
  if (d && last_ == d) return;
  last_ = d;
  cx.notify();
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
  auto sh = shell_.upgrade();
  if (!sh) return;
  const Shell& shell = sh->peek();
  if (!o_.open(shell, *k.store)) {
    last_share_.reset();
    return;
  }
  // Up to 30 a second in a call: a share that shows no levels is as it was.
  if (levels_alone && !(o_.shows_levels && o_.shows_levels(shell))) return;
  if (core_tracked_) return;  // its tracked read of Core renders it
  ++shares;
  auto* outer = cx.app().swap_read_tracker(nullptr);
  const std::optional<uint64_t> d = o_.store_share(shell, k, changes_);
  cx.app().swap_read_tracker(outer);
  if (d && last_share_ == d) return;
  last_share_ = d;
  cx.notify();
}

gui::AnyElement OverlayView::render(gui::Window& w, gui::Context<OverlayView>& cx) {
  ++renders;
  auto sh = shell_.upgrade();
  std::optional<gui::AnyElement> out;
  if (sh) {
    gui::App& app = cx.app();
    auto draw = [&] { sh->update(app, [&](Shell& s, gui::Context<Shell>& scx) { out = o_.draw(s, w, scx); }); };
    if (o_.shell_digest) {
      // The Shell's read is left to the digest unless it gives none, or the render drew with the
      // animation clock (whose ticks notify the Shell alone); the rest (Core, nested entities)
      // stays.
      std::unordered_set<gui::EntityId> reads;
      auto* outer = app.swap_read_tracker(&reads);
      const bool frame_drawn = ui::exchange_clock_drawn(false);
      draw();
      const bool clock = ui::exchange_clock_drawn(frame_drawn);
      if (clock) ui::exchange_clock_drawn(true);
      last_ = clock ? std::nullopt : o_.shell_digest(sh->peek(), *core_.peek().store, app);
      last_share_ = o_.store_share ? o_.store_share(sh->peek(), core_.peek(), changes_) : std::nullopt;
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

void add_picture(ui::Digest& d, std::string_view ref) {
  d.add(ref);
  if (ui::is_upload_key(ref)) d.add(reinterpret_cast<uintptr_t>(ui::uploaded_image(ref.substr(5)).get()));
}

// The dialog slot: one dialog at a time, by priority, the lower one back when it closes.
enum class Dialog : uint8_t { none, notice, report, verify, invite };

Dialog dialog_of(const Store& st) {
  if (!st.frames.mod_notices.empty()) return Dialog::notice;
  if (st.account.report) return Dialog::report;
  if (st.account.verify_prompt_requested) return Dialog::verify;
  if (st.invite_preview) return Dialog::invite;
  return Dialog::none;
}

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

void add_optional(ui::Digest& d, const std::optional<std::string>& v) {
  d.add(v.has_value());
  if (v) d.add(std::string_view(*v));
}

uint64_t whats_new_digest(const Shell& sh, const Store& s, const gui::App&) {
  ui::Digest d;
  d.add(sh.modal.has_value()).add(s.english).add(novidades::check_whats_new().value_or(""));
  return d.h;
}

}  // namespace

uint64_t overlays_open_digest(const Shell&, const Store& s) {
  ui::Digest d;
  d.add(uint8_t(dialog_of(s))).add(s.apps.code_share.has_value());
  d.add(voice::voice_ui_state().pip_user.has_value()).add(apps::apps_view_state().report_target.has_value());
  d.add(novidades::check_whats_new().value_or("")).add(uint8_t(soltar::drop_state().phase));
  return d.h;
}

uint64_t switcher_digest(const Shell& sh, const Store& s, const gui::App& app) {
  ui::Digest d;
  d.add(sh.switcher_open).add(sh.switcher_selected).add(s.english);
  const std::string query = sh.switcher_input ? sh.switcher_input.read(app).text() : std::string();
  // The rows come back from the last query's while its text, the index's revisions, the voice
  // room's people and (for the empty query) the unread conversations hold.
  const auto items = switcher_items_of(s, query);
  d.add(items.size());
  for (const SwitcherItem& it : items) {
    d.add(it.id).add(it.title).add(it.subtitle).add(it.voice).add(it.person.has_value());
    if (it.person) add_picture(d, s.user(*it.person).photo.value_or(""));
  }
  return d.h;
}

std::optional<uint64_t> modal_shell_digest(const Shell& sh, const Store& s, gui::App& app) {
  if (!sh.modal) return std::nullopt;
  switch (sh.modal->kind()) {
    case ModalKind::settings: return modals::settings_shell_digest(sh, s, app);
    case ModalKind::profile: return modals::profile_shell_digest(sh, s, app);
    case ModalKind::manage_community: return comunidade::settings_shell_digest(sh, s, app);
    case ModalKind::projects:
    case ModalKind::project: return projetos::projects_shell_digest(sh, s, app);
    case ModalKind::apps: return apps::apps_shell_digest(sh, s, app);
    case ModalKind::ads: return anuncios::ads_shell_digest(sh, s, app);
    case ModalKind::creator: return social::creator_shell_digest(sh, s, app);
    case ModalKind::pets:
    case ModalKind::pet_rescue: return pets::pets_shell_digest(sh, s, app);
    case ModalKind::join_or_create: return modals::create_shell_digest(sh, s, app);
    case ModalKind::community_preview: return explorar::preview_shell_digest(sh, s, app);
    case ModalKind::wall: return mural::preview_shell_digest(sh, s, app);
    case ModalKind::event: return eventos::event_shell_digest(sh, s, app);
    default: return std::nullopt;  // a kind without a digest of its own reads the Shell tracked
  }
}

std::optional<uint64_t> dialog_shell_digest(const Shell& sh, const Store& s, gui::App&) {
  // The report dialog's details, the appeal's text: inputs of their own, read as nested views.
  ui::Digest d;
  const Dialog k = dialog_of(s);
  d.add(uint8_t(k));
  if (k == Dialog::notice) {
    if (!overlay_hooks().notice_digest) return std::nullopt;
    d.add(overlay_hooks().notice_digest(sh, s));
  }
  return d.h;
}

std::optional<uint64_t> code_share_shell_digest(const Shell& sh, const Store&, gui::App&) {
  ui::Digest d;
  d.add(sh.code_share_selected);
  add_optional(d, sh.code_share_target);
  // The share's picture lands in the chat view's cache, with a notify of the Shell.
  d.add(bool(sh.chat));
  if (sh.chat) d.add(sh.chat.peek().images.picture_changes());
  return d.h;
}

namespace {

// The apps views' record the report-app dialog draws: its target and the reason picked (a pick
// comes with a notify of Core, its sound's).
uint64_t report_app_record_digest() {
  const apps::AppsViewState& as = apps::apps_view_state();
  ui::Digest d;
  d.add(as.report_target.has_value());
  if (as.report_target) d.add(std::string_view(as.report_target->first)).add(std::string_view(as.report_target->second));
  d.add(as.report_reason.has_value());
  if (as.report_reason) d.add(*as.report_reason);
  return d.h;
}

}  // namespace

std::optional<uint64_t> report_app_shell_digest(const Shell&, const Store&, gui::App&) {
  return report_app_record_digest();
}

uint64_t media_status_digest(const audio::MediaSnapshot& m) {
  ui::Digest d;
  add_optional(d, m.audio_error);
  add_optional(d, m.mic_elsewhere);
  add_optional(d, m.room);
  d.add(m.session_seq).add(m.connected).add(m.connecting).add(m.muted).add(m.deafened).add(m.screen_watching);
  d.add(m.direct);
  return d.h;
}

// The shares below with the memos of their view (none: every walk runs).
std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);
std::optional<uint64_t> dialog_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);
std::optional<uint64_t> code_share_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos);

std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return modal_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> modal_store_share(const Shell& sh, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  ui::Digest d;
  // The frame's close button names itself in the language.
  d.add(k.store->english);
  if (!sh.modal) return d.add(changes).h;
  std::optional<uint64_t> own;
  switch (sh.modal->kind()) {
    case ModalKind::settings: {
      const Modal::Settings& m = *sh.modal->as<Modal::Settings>();
      own = modals::settings_store_digest(m, k);
      // The App page's desktop rows (the tray, autostart, the shortcuts' portal, the updater)
      // change with no notify of their own: taken at Core's notifies, as before.
      if (own && sh.window() && modals::shown_page(m.page, modals::developer_switch()) == kSettingsAppPage)
        own = ui::Digest{}.add(*own).add(modals::app_page_digest(sh.window()->app(), *k.store)).h;
      break;
    }
    case ModalKind::profile: own = modals::profile_store_digest(*sh.modal->as<Modal::Profile>(), k); break;
    case ModalKind::manage_community:
      own = modals::manage_community_store_digest(*sh.modal->as<Modal::ManageCommunity>(), sh.controls.settings_tab, k);
      break;
    default: own = module_modal_store_digest(*sh.modal, k, changes, memos); break;
  }
  d.add(uint8_t(sh.modal->kind()));
  return own ? d.add(*own).h : d.add(changes).h;
}

bool modal_shows_levels(const Shell& sh) {
  if (!sh.modal || sh.modal->kind() != ModalKind::settings) return false;
  const uint8_t page = modals::shown_page(sh.modal->as<Modal::Settings>()->page, modals::developer_switch());
  return page == kSettingsVoicePage || page == kSettingsAppPage;
}

std::optional<uint64_t> dialog_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return dialog_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> dialog_store_share(const Shell&, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  const Store& s = *k.store;
  ui::Digest d;
  const Dialog kind = dialog_of(s);
  d.add(uint8_t(kind)).add(s.english);
  switch (kind) {
    case Dialog::verify: {
      const account::AccountState& a = s.account;
      d.add(a.verification_starting);
      add_optional(d, a.verification_state);
      d.add(a.account.has_value());
      if (a.account) {
        const records::Verify& v = a.account->verify;
        d.add(v.overdue).add(std::string_view(v.state)).add(v.grace_until.has_value()).add(v.grace_until.value_or(0));
      }
      return d.h;
    }
    case Dialog::invite:
      add_optional(d, s.invite_preview->title);
      return d.h;
    case Dialog::notice: return d.add(notice_store_digest(k, changes, memos).value_or(changes)).h;
    case Dialog::report: return d.add(report_store_digest(k).value_or(changes)).h;
    default: return d.add(changes).h;
  }
}

std::optional<uint64_t> code_share_store_share(const Shell& sh, const Core& k, uint64_t changes) {
  return code_share_store_share(sh, k, changes, nullptr);
}

std::optional<uint64_t> code_share_store_share(const Shell&, const Core& k, uint64_t changes, StoreDigestMemos* memos) {
  return ui::Digest{}.add(code_share_store_digest(k, changes, memos).value_or(changes)).h;
}

std::optional<uint64_t> report_app_store_share(const Shell&, const Core& k, uint64_t) {
  // The app's name and the reasons come from the apps' record; of the Store only the language.
  return ui::Digest{}.add(k.store->english).add(report_app_record_digest()).h;
}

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
