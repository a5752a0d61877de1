#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/comunidade/settings.hpp"

#include "zuna-app/src/shell/prepare.hpp"

#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "gui/src/window.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/shell/chat_hosting.hpp"
#include "zuna-app/src/novidades.hpp"
#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-core/src/account/state.hpp"
#include "zuna-core/src/store/conta.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-app/src/shell/input_listener.hpp"
#include "zuna-app/src/shell/listeners.hpp"

namespace zuna {

ShellHooks& shell_hooks() {
  static ShellHooks hooks;
  return hooks;
}

std::string_view modal_id(ModalKind kind) {
  static constexpr std::string_view ids[kModalKinds] = {
      "settings", "create",  "manage",  "profile", "apps", "preview", "mural",
      "event",    "project", "projects", "ads",    "creator", "pet",  "pet-rescue"};
  return ids[static_cast<size_t>(kind)];
}

namespace ui {

Input text_input(std::string placeholder, gui::App& app) {
  Input in = app.new_entity<gui::TextInput>();
  if (!placeholder.empty()) {
    in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_placeholder(placeholder, cx); });
  }
  return in;
}

Input multiline_input(gui::App& app, size_t min_rows, size_t max_rows) {
  return app.new_entity<gui::TextInput>(min_rows, max_rows);
}

}  // namespace ui

EventStart new_event_start(int64_t s) {
  const int64_t h = s / 3600;
  if (s < 79'200) return {0, static_cast<uint64_t>((h + 2) * 60)};
  return {1, static_cast<uint64_t>((h + 2 - 24) * 60)};
}

namespace {

using shell::on_input;

Listener rerender(const Input& in, gui::Context<Shell>& cx) {
  return on_input(in, cx, [](Shell&, InputEvent, gui::Context<Shell>& c) { c.notify(); });
}

// An owned form input: the owning view reacts, then the Shell re-renders.
Listener owned(const Input& in, FormInput which, size_t index, gui::Context<Shell>& cx) {
  return on_input(in, cx, [which, index](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
    if (shell_hooks().form_input) shell_hooks().form_input(s, which, index, ev, c);
    c.notify();
  });
}

std::string text_of(const Input& in, const gui::App& app) { return in.read(app).text(); }

// The program's own write: no changed event, so a normalising listener does not call itself.
void set_text(const Input& in, const std::string& text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_text(text, cx); });
}

// The welcome tab's texts, each by its own saver: the welcome (0) and the rules (1).
void save_welcome_input(Shell& s, size_t which, gui::App& app) {
  if (which == 0) comunidade::save_welcome_text(s, app);
  else comunidade::save_rules_text(s, app);
}

}  // namespace

namespace shell {

void core_event_listener(Shell& s, const CoreEvent&, gui::Context<Shell>& cx) {
  if (s.modal && s.modal->kind() == ModalKind::join_or_create) s.modal.reset();
  cx.notify();
}

void room_status_listener(Shell& s, InputEvent ev, gui::Context<Shell>& cx) {
  // Sent on Enter and when the field loses the focus; the store skips an unchanged status.
  if (ev == InputEvent::enter || ev == InputEvent::blur) {
    std::string status = text_of(s.channel_status_input, cx.app());
    s.core().update(cx.app(), [&](Core& k, gui::Context<Core>& kc) {
      k.store->set_channel_status(status);
      kc.notify();
    });
    // Enter hands the keys back to the root, so push-to-talk works at once (the blur that
    // follows sends the same text, which the store skips).
    if (ev == InputEvent::enter)
      if (gui::Window* win = s.window()) s.focus.focus(*win);
  }
  cx.notify();
}

}  // namespace shell

gui::Entity<Shell> Shell::create(gui::Entity<Core> core, gui::Window& w, gui::App& app) {
  gui::Entity<Shell> e = app.new_entity<Shell>(std::move(core));
  e.update(app, [&](Shell& s, gui::Context<Shell>& cx) { s.init(w, cx); });
  return e;
}

void Shell::init(gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  window_ = &w;
  // The chat view, then the observer of Core, Core's events and the chat view's events.
  chat = chat::ChatView::create(core_, app);
  // No notify here: the root follows its own share of the Store by its root watch
  // (shell/root_follow.hpp), and the views that show the Shell and the Store follow Core on
  // their own. A Shell notify per Store change would render every view that reads the Shell,
  // whatever the change was.
  subscriptions.push_back(cx.observe(core_, [](Shell& s, gui::Context<Shell>& c) { s.sync_media_watch(c); }));
  apps::prune_expanded_for(app, cx.weak_entity());
  subscriptions.push_back(cx.subscribe(core_, [](Shell& s, const CoreEvent& ev, gui::Context<Shell>& c) {
    shell::core_event_listener(s, ev, c);
  }));
  subscriptions.push_back(shell::subscribe_chat(*this, cx));

  onboarding_name_input = ui::text_input("", app);
  subscriptions.push_back(cx.subscribe(onboarding_name_input, [](Shell& s, const gui::TextInputEnter&,
                                                                 gui::Context<Shell>& c) {
    s.submit_onboarding_name(c);
    c.notify();
  }));

  name_input = ui::text_input("", app);
  community_about_input = ui::text_input("", app);
  invite_code_input = ui::text_input("ABC234", app);
  building_input = ui::text_input("", app);
  new_channel_name_input = ui::text_input("", app);
  for (const Input* in : {&name_input, &community_about_input, &invite_code_input, &building_input,
                          &new_channel_name_input}) {
    subscriptions.push_back(rerender(*in, cx));
  }

  channel_status_input = ui::text_input("", app);
  subscriptions.push_back(on_input(channel_status_input, cx, shell::room_status_listener));
  // Multi-line so the message keeps the shared text's line breaks; one row tall, scrolling
  // inside its box.
  code_share_input = ui::multiline_input(app, 1, 4);  // a text and its link: each line shows
  subscriptions.push_back(rerender(code_share_input, cx));
  switcher_input = ui::text_input("", app);
  subscriptions.push_back(on_input(switcher_input, cx, [](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
    if (ev == InputEvent::enter) {
      if (gui::Window* win = s.window()) s.choose_switcher_row(s.switcher_selected, *win, c);
    } else if (ev == InputEvent::change) {
      s.switcher_selected = 0;
    }
    c.notify();
  }));

  focus.focus(w);
  // The platform tells one change twice (activation and focus events): the store hears each
  // change once, as its handler asks the server again on every activation.
  subscriptions.push_back(w.observe_activation([weak = cx.weak_entity(), last = std::make_shared<std::optional<bool>>()](
                                                   gui::Window& win, gui::App& a) {
    const bool active = win.is_active();
    if (std::exchange(*last, active) == active) return;
    weak.update(a, [&](Shell& s, gui::Context<Shell>&) {
      s.core().update(a, [&](Core& k, gui::Context<Core>& kc) {
        k.store->set_window_focus(active);
        kc.notify();
      });
    });
  }));

  (void)novidades::check_whats_new();

  // Account forms: nine listeners.
  AccountForms& af = account_forms;
  af.username_input = ui::text_input("", app);
  for (auto& in : af.birth_date_inputs) in = ui::text_input("", app);
  af.friend_username_input = ui::text_input("", app);
  af.account_username_input = ui::text_input("", app);
  af.profile_text_input = ui::text_input("", app);
  af.report_details_input = ui::report_text_input(app);
  af.appeal_input = ui::report_text_input(app);
  // The two username fields keep a normal username and hand it to the store as the draft; the
  // birth day and year keep their digits (the month is a list, its field at most 2 digits).
  for (auto [in, which] : {std::pair{&af.username_input, FormInput::username},
                           std::pair{&af.account_username_input, FormInput::account_username}}) {
    af.subscriptions.push_back(on_input(*in, cx, [in, which](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
      if (ev == InputEvent::change) {
        const std::string typed = text_of(*in, c.app());
        const std::string kept = shell::normalised_username(typed);
        if (kept != typed) set_text(*in, kept, c.app());
        s.core().update(c.app(), [&](Core& k, gui::Context<Core>& kc) {
          store::with_account(*k.store, [&](account::AccountState& a, account::AccountHost& h) {
            account::set_username_draft(a, h, kept);
          });
          kc.notify();
        });
      }
      if (shell_hooks().form_input) shell_hooks().form_input(s, which, 0, ev, c);
      c.notify();
    }));
  }
  for (size_t i = 0; i < 3; ++i) {
    const Input* in = &af.birth_date_inputs[i];
    af.subscriptions.push_back(on_input(*in, cx, [in, i](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
      if (ev == InputEvent::change) {
        const std::string typed = text_of(*in, c.app());
        const std::string kept = shell::birth_digits(typed, i == 2 ? 4 : 2);
        if (kept != typed) set_text(*in, kept, c.app());
      }
      if (shell_hooks().form_input) shell_hooks().form_input(s, FormInput::birth_date, i, ev, c);
      c.notify();
    }));
  }
  af.subscriptions.push_back(owned(af.friend_username_input, FormInput::friend_username, 0, cx));
  af.subscriptions.push_back(owned(af.profile_text_input, FormInput::profile_text, 0, cx));
  af.subscriptions.push_back(rerender(af.report_details_input, cx));
  af.subscriptions.push_back(rerender(af.appeal_input, cx));

  // Community settings: eleven listeners.
  CommunitySettingsForms& cs = community_settings;
  cs.members_filter_input = ui::text_input("", app);
  cs.new_category_input = ui::text_input("", app);
  for (auto& in : cs.channel_edit_inputs) in = ui::text_input("", app);
  cs.settings_frame_input = ui::text_input("", app);
  cs.invites_input = ui::text_input("", app);
  cs.welcome_text_inputs[0] = ui::multiline_input(app, 4, 8);
  cs.welcome_text_inputs[1] = ui::multiline_input(app, 4, 12);
  cs.new_role_input = ui::text_input("", app);
  cs.role_name_input = ui::text_input("", app);
  cs.emoji_name_input = ui::text_input("", app);
  cs.subscriptions.push_back(owned(cs.new_role_input, FormInput::new_role, 0, cx));
  cs.subscriptions.push_back(owned(cs.role_name_input, FormInput::role_name, 0, cx));
  cs.subscriptions.push_back(owned(cs.emoji_name_input, FormInput::emoji_name, 0, cx));
  cs.subscriptions.push_back(owned(cs.members_filter_input, FormInput::members_filter, 0, cx));
  for (size_t i = 0; i < 2; ++i) cs.subscriptions.push_back(owned(cs.channel_edit_inputs[i], FormInput::channel_edit, i, cx));
  cs.subscriptions.push_back(owned(cs.new_category_input, FormInput::new_category, 0, cx));
  cs.subscriptions.push_back(rerender(cs.settings_frame_input, cx));
  cs.subscriptions.push_back(owned(cs.invites_input, FormInput::invites, 0, cx));
  // One edit counter for both texts: an edit of one drops the other's timed save (that text was
  // saved when its input lost the focus).
  for (size_t i = 0; i < 2; ++i) {
    cs.subscriptions.push_back(on_input(cs.welcome_text_inputs[i], cx, [i](Shell& s, InputEvent ev, gui::Context<Shell>& c) {
      if (ev == InputEvent::change) {
        const uint64_t mine = ++s.community_settings.welcome_text_edits;
        c.after(kWelcomeSaveDelay, [mine, i](Shell& sh, gui::Context<Shell>& c2) {
          if (sh.community_settings.welcome_text_edits == mine) save_welcome_input(sh, i, c2.app());
        }).detach();
      } else if (ev == InputEvent::blur) {
        ++s.community_settings.welcome_text_edits;  // a pending delayed save is now moot
        save_welcome_input(s, i, c.app());
      }
      c.notify();
    }));
  }

  // Wall forms: four re-render listeners and the three banner inputs.
  WallForms& wf = wall_forms;
  wf.composer_input = ui::post_text_input(10, app);
  wf.post_edit_input = ui::post_text_input(12, app);
  wf.composer_extra_input = ui::text_input("", app);
  wf.post_edit_extra_input = ui::text_input("", app);
  wf.banner_title_input = ui::text_input("", app);
  wf.banner_text_input = ui::text_input("", app);
  wf.banner_target_input = ui::text_input("", app);
  for (const Input* in : {&wf.composer_input, &wf.composer_extra_input, &wf.post_edit_input, &wf.post_edit_extra_input}) {
    wf.subscriptions.push_back(rerender(*in, cx));
  }
  wf.subscriptions.push_back(owned(wf.banner_title_input, FormInput::banner_title, 0, cx));
  wf.subscriptions.push_back(owned(wf.banner_text_input, FormInput::banner_text, 0, cx));
  wf.subscriptions.push_back(owned(wf.banner_target_input, FormInput::banner_target, 0, cx));

  // Event form.
  event_form.title_input = ui::text_input("", app);
  event_form.description_input = ui::multiline_input(app, 3, 6);
  const EventStart start = new_event_start(local_seconds_of_day(*core_.read(app).store));
  event_form.day_offset = start.day_offset;
  event_form.start_minute = start.start_minute;

  // Project form.
  ProjectForm& pf = project_form;
  pf.name_input = ui::text_input("", app);
  pf.video_input = ui::text_input("", app);
  pf.tools_input = ui::text_input("", app);
  pf.quick_name_input = ui::text_input("", app);
  pf.quick_sentence_input = ui::text_input("", app);
  pf.sentence_input = ui::multiline_input(app, 2, 4);
  pf.description_input = ui::multiline_input(app, 4, 10);
  pf.links_input = ui::multiline_input(app, 2, 6);
  pf.notes_input = ui::multiline_input(app, 6, 16);
  for (const Input* in : {&pf.name_input, &pf.video_input, &pf.tools_input, &pf.quick_name_input, &pf.quick_sentence_input}) {
    pf.subscriptions.push_back(rerender(*in, cx));
  }

  // Poll composer.
  poll_composer.question_input = ui::text_input("", app);
  for (int i = 0; i < 4; ++i) poll_composer.option_inputs.push_back(ui::text_input("", app));

  // Ads editor.
  ads_editor.inputs = {ui::text_input("", app), ui::text_input("https://", app), ui::text_input("", app),
                       ui::text_input("0", app)};
  for (auto& in : ads_editor.first_list) in = ui::text_input("", app);
  for (auto& in : ads_editor.second_list) in = ui::text_input("", app);

  sync_media_watch(cx);
}

}  // namespace zuna
