// Opening and closing the one modal, the shell's update actions, and the forms an opening
// prepares.
#include <ctime>

#include "gui/src/window.hpp"
#include "zuna-app/src/shell/prepare.hpp"
#include "zuna-app/src/shell/routes.hpp"
#include "zuna-app/src/shell/shell.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/eventos/save.hpp"

#include "zuna-app/src/store_update.hpp"
#include "zuna-app/src/ui/card_actions.hpp"
#include "zuna-core/src/ranking/ranking.hpp"
#include "zuna-core/src/store/conta_market.hpp"
#include "zuna-app/src/ui/language_chips.hpp"
#include "zuna-app/src/voice/controls.hpp"
#include "zuna-core/src/store/store.hpp"
#include "zuna-core/src/texts/tables.hpp"
#include "zuna-core/src/texts/unicode.hpp"

namespace zuna {

using shell::with_store;

namespace {

// Runs inside the input's own update, because the setter needs that input's context and not the
// Shell's; the view is copied into a string before it is handed over.
void set_placeholder(const Input& in, std::string_view text, gui::App& app) {
  in.update(app, [&](gui::TextInput& t, gui::Context<gui::TextInput>& cx) { t.set_placeholder(std::string(text), cx); });
}

// Callers may ask for the state already in force: the early return means the engine hears only
// real changes, so closing a modal or changing page can switch the test off without checking
// first.
void set_mic_test(Store& st, bool on) {
  if (st.mic_test == on) return;
  st.mic_test = on;
  st.engine().set_mic_test(on);
}

// The kind's requests to the store, each in its own update of Core.
void kind_work(Shell& s, const Modal& m, gui::Window& w, gui::Context<Shell>& cx) {
  // Runs before open_modal stores the new modal, so `s.modal` still holds the previous one here,
  // except where a case sets it itself.
  gui::App& app = cx.app();
  const ShellHooks& h = shell_hooks();
  switch (m.kind()) {
    case ModalKind::settings: {
      with_store(s, app, [](Store& st) { ranking::fetch_profile_prefs(st); });
      // The profile page's GitHub card shows the linked account from my own summary.
      with_store(s, app, [](Store& st) { ranking::fetch_profile(st, st.my_id()); });
      // With no `me` yet, the request goes out with an empty id.
      with_store(s, app, [](Store& st) { st.get_profile(st.me ? std::string_view(st.me->id) : std::string_view()); });
      with_store(s, app, [](Store& st) { st.list_my_projects(); });
      break;
    }
    case ModalKind::profile: {
      const std::string user = m.as<Modal::Profile>()->user;
      // Cleared before the requests, so nothing kept from the person viewed last shows under the
      // new one.
      s.profile_view_state = {};
      with_store(s, app, [&](Store& st) { ranking::fetch_profile(st, user); });
      with_store(s, app, [&](Store& st) { st.get_profile_stats(user); });
      with_store(s, app, [&](Store& st) { st.get_profile(user); });
      with_store(s, app, [&](Store& st) { st.get_pet(std::string_view(user)); });
      with_store(s, app, [&](Store& st) {
        // While `me` is unknown, an empty user id counts as one's own profile and any other id as
        // somebody else's.
        const bool own = st.me ? st.me->id == user : user.empty();
        if (own) {
          st.list_my_projects();
        } else {
          st.list_owner_projects(user);
        }
      });
      break;
    }
    case ModalKind::project: {
      prepare_project_page(s, app);
      const std::string id = m.as<Modal::Project>()->project;
      with_store(s, app, [&](Store& st) { st.get_project(id); });
      with_store(s, app, [](Store& st) {
        // The site list is fetched only while there is none, so opening further projects reuses
        // it.
        if (!st.apps.sites) st.fetch_sites();
      });
      break;
    }
    case ModalKind::projects: {
      prepare_new_project(s, app);
      const std::string& scope = m.as<Modal::Projects>()->scope;
      // Splits at the first colon: "community:42" gives the prefix "community" and the rest "42",
      // and "owner:a:b" keeps "a:b" whole. Without a colon both parts stay empty and the last
      // branch lists my own projects.
      const size_t colon = scope.find(':');
      const std::string prefix = colon == std::string::npos ? std::string() : scope.substr(0, colon);
      const std::string rest = colon == std::string::npos ? std::string() : scope.substr(colon + 1);
      with_store(s, app, [&](Store& st) {
        if (prefix == "owner") {
          st.list_owner_projects(rest);
        } else if (prefix == "community") {
          st.list_community_projects(rest);
        } else {
          st.list_my_projects();
        }
      });
      break;
    }
    case ModalKind::pets: {
      const std::string user = m.as<Modal::Pets>()->user;
      with_store(s, app, [&](Store& st) { st.get_pet(std::string_view(user)); });
      if (h.ensure_pets_ticker) h.ensure_pets_ticker(app);
      break;
    }
    case ModalKind::pet_rescue:
      if (h.ensure_pets_ticker) h.ensure_pets_ticker(app);
      break;
    case ModalKind::join_or_create:
      with_store(s, app, [](Store& st) {
        // Drops the busy mark and the error of an earlier attempt, so the create form doesn't open
        // showing them.
        st.frames.creating = false;
        st.frames.create_error.reset();
      });
      break;
    case ModalKind::manage_community: {
      // Set ahead of open_modal's own assignment, so the hook below is handed a shell that already
      // holds this community's modal.
      s.modal = m;
      const std::string id = m.as<Modal::ManageCommunity>()->community;
      if (h.prepare_community_settings) h.prepare_community_settings(s, id, app);
      with_store(s, app, [&](Store& st) { st.list_community_projects(id); });
      break;
    }
    case ModalKind::creator:
      with_store(s, app, [](Store& st) { store::request_creator_dashboard(st); });
      break;
    case ModalKind::event: {
      const auto* e = m.as<Modal::Event>();
      eventos::prefill_form(s, e->community, e->event, w, app);
      const std::string community = e->community;
      with_store(s, app, [&](Store& st) {
        // An id left from an earlier creation would make follow_created_event turn a blank
        // new-event form into that old event.
        st.created_event.reset();
        st.list_events(community);
      });
      break;
    }
    // These kinds ask for nothing on opening. They are listed instead of left to a default, so a
    // compiler's switch warning can point out a kind added later.
    case ModalKind::apps:
    case ModalKind::community_preview:
    case ModalKind::wall:
    case ModalKind::ads:
      break;
  }
}

// The first channel with this id decides; an id found in no community counts as not a voice room.
bool voice_room_shown(const Store& st, std::string_view channel) {
  for (const auto& c : st.communities) {
    for (const auto& cat : c.categories) {
      for (const auto& ch : cat.channels) {
        if (ch.id == channel) return ch.voice;
      }
    }
  }
  return false;
}

}  // namespace

void Shell::open_modal(Modal m, gui::Window& w, gui::Context<Shell>& cx) {
  gui::App& app = cx.app();
  switcher_open = false;
  community_menu_open = false;
  display_name_editing = false;
  // Text typed under the save delay is saved before another modal takes the settings' place.
  if (modal && modal->kind() == ModalKind::manage_community && m.kind() != ModalKind::manage_community) {
    comunidade::flush_pending_saves(*this, app);
  }
  // Goes before kind_work, so the forms prepared there for the new modal are filled after this
  // reset and not before it.
  reset_shared_forms(*this, m, app);
  ++modal_openings;
  if (const auto* st = m.as<Modal::Settings>(); st && st->page == kSettingsVoicePage) {
    with_store(*this, app, [](Store& s) { set_mic_test(s, true); });
  }
  // Must come before the move below, since it reads the kind and payload out of `m`.
  kind_work(*this, m, w, cx);
  modal = std::move(m);
  with_store(*this, app, [](Store& s) { s.play_sfx(15); });
  // Needs the new `modal` in place, because media_watch_wanted reads the settings page from it.
  sync_media_watch(cx);
  cx.notify();
}

void Shell::close_modal(gui::Context<Shell>& cx) {
  // Text typed under the save delay is saved before the modal goes.
  if (modal && modal->kind() == ModalKind::manage_community) comunidade::flush_pending_saves(*this, cx.app());
  // Closing with nothing open leaves `was` empty, so no sound plays and the microphone test is
  // left alone.
  std::optional<Modal> was = std::exchange(modal, std::nullopt);
  // A push-to-talk capture left armed would swallow the next key typed anywhere.
  ptt_capture = false;
  if (was) {
    with_store(*this, cx.app(), [](Store& s) {
      set_mic_test(s, false);
      s.play_sfx(16);
    });
  }
  sync_media_watch(cx);
  cx.notify();
}

// Changes the page without going through open_modal, so the requests kind_work makes for the
// settings aren't sent again.
void Shell::select_settings_page(uint8_t page, gui::Context<Shell>& cx) {
  // Another page is shown afresh; the same page keeps what was typed in it.
  if (!modal || modal->as<Modal::Settings>() == nullptr || modal->as<Modal::Settings>()->page != page) ++modal_openings;
  modal = Modal::Settings{page};
  with_store(*this, cx.app(), [page](Store& s) {
    // Any page but the voice one switches the test off, and so does being in a voice room.
    set_mic_test(s, page == kSettingsVoicePage && !s.in_voice());
    s.play_sfx(3);
  });
  sync_media_watch(cx);
  cx.notify();
}

void Shell::follow_created_event(gui::Context<Shell>& cx) {
  const Modal::Event* e = modal ? modal->as<Modal::Event>() : nullptr;
  // Only a form for a new event follows; a modal that already names an event stays on it.
  if (!e || e->event) return;
  const Store& st = *core_.read(cx.app()).store;
  if (!st.created_event) return;
  // `e` points into `modal`, so the replacement is built in full from it before the assignment;
  // `e` must not be read afterwards.
  modal = Modal::Event{e->community, *st.created_event};
  // Consumed once followed, so the next new-event form starts without it.
  with_store(*this, cx.app(), [](Store& s) { s.created_event.reset(); });
  cx.notify();
}

void Shell::open_person_profile(const ranking::Entry& entry, gui::Window& w, gui::Context<Shell>& cx) {
  // An entry that yields no key opens nothing.
  if (auto key = ranking::profile_key(entry, *core_.read(cx.app()).store)) open_person_profile(*key, w, cx);
}

void Shell::open_chat(Place view, gui::Context<Shell>& cx) {
  // The popovers of the view being left go with it, whatever the store makes of the view.
  community_menu_open = false;
  voice::close_member_popover();
  with_store(*this, cx.app(), [&](Store& s) { s.open_chat(std::move(view)); });
}

// Four cases want the media watch: a conversation during a call, a voice channel on screen, the
// second onboarding step (signed out or with the test flag set), and the settings' voice page.
bool media_watch_wanted(const Shell& sh, const Store& st) {
  if (std::holds_alternative<place::Dm>(st.place)) {
    if (st.call.has_value()) return true;
  } else if (const auto* c = std::get_if<place::Channel>(&st.place)) {
    if (voice_room_shown(st, c->channel)) return true;
  }
  if ((!st.me || sh.mic_test_flag) && sh.onboarding_step == 2) return true;
  const auto* settings = sh.modal ? sh.modal->as<Modal::Settings>() : nullptr;
  return settings && settings->page == kSettingsVoicePage;
}

void Shell::sync_media_watch(gui::Context<Shell>& cx) {
  const bool wanted = media_watch_wanted(*this, *core_.read(cx.app()).store);
  // `media_watch` records whether this shell is counted in Core. Returning when nothing changed
  // keeps its share at zero or one: going from page 1 to page 6 takes one off, and a repeated call
  // takes off nothing more.
  if (wanted == media_watch) return;
  media_watch = wanted;
  core_.update(cx.app(), [wanted](Core& k, gui::Context<Core>& kc) {
    if (wanted) {
      ++k.media_watchers;
    } else if (k.media_watchers > 0) {
      --k.media_watchers;
    }
    kc.notify();
  });
}

void Shell::sync_placeholders(gui::App& app) {
  const uint8_t english = core_.read(app).store->english ? 1 : 0;
  // The language is 0 or 1, so a stored 2 matches neither and the texts are set on that pass.
  if (placeholder_lang != 2 && placeholder_lang == english) return;
  placeholder_lang = english;
  if (!community_about_input) return;  // a bare Shell has no inputs
  const auto& t = texts::MainTexts::for_language(english != 0);
  set_placeholder(community_about_input, t.friends_who_game_together, app);
  set_placeholder(building_input, t.podcast_friends, app);
  set_placeholder(new_channel_name_input, t.channel_name, app);
  set_placeholder(switcher_input, t.go_channel_conversation, app);
  AccountForms& af = account_forms;
  // The account forms may be absent even when the inputs above exist.
  if (!af.username_input) return;
  const auto& at = texts::AccountTexts::for_language(english != 0);
  set_placeholder(af.birth_date_inputs[0], at.day, app);
  set_placeholder(af.birth_date_inputs[2], at.year, app);
  set_placeholder(af.friend_username_input, at.username_2, app);
  set_placeholder(af.profile_text_input, at.line_about_up_190, app);
  set_placeholder(af.report_details_input, at.what_happened_optional, app);
  set_placeholder(af.appeal_input, at.tell_us_why_think, app);
}

void Shell::submit_onboarding_name(gui::Context<Shell>& cx) {
  if (onboarding_step != 1) return;
  const std::string name = std::string(texts::trim_white_space(onboarding_name_input.read(cx.app()).text()));
  // A name of nothing but white space stays on the first step.
  if (name.empty()) return;
  // Set before sync_media_watch below, which counts this shell as a watcher because of step 2.
  onboarding_step = 2;
  // Cleared before the test starts, so sound noted earlier doesn't count for this one.
  shell::heard_flag() = false;
  with_store(*this, cx.app(), [](Store& s) {
    s.play_sfx(15);
    set_mic_test(s, true);
  });
  sync_media_watch(cx);
}

}  // namespace zuna
