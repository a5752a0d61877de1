// One line per hosted view or hook; each owner adds its own.
#include "zuna-app/src/shell/routes.hpp"

#include "zuna-app/src/apps/directory.hpp"
#include "zuna-app/src/apps/webview_glue.hpp"
#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/conta/account_page.hpp"
#include "zuna-app/src/conta/birth_date_form.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/conta/notice_dialog.hpp"
#include "zuna-app/src/conta/report_dialog.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/modals/app_page.hpp"
#include "zuna-app/src/modals/create_dialog.hpp"
#include "zuna-app/src/modals/profile_page.hpp"
#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-app/src/trilho_voice_tip.hpp"
#include "zuna-app/src/anuncios/cards.hpp"
#include "zuna-app/src/eventos/views.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/explorar/preview.hpp"
#include "zuna-app/src/mural/mural.hpp"
#include "zuna-app/src/pages/conversations.hpp"
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/src/pages/state.hpp"
#include "zuna-app/src/pets/pets.hpp"
#include "zuna-app/src/shell/chat_hosting.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/social/creator_dashboard.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/src/video/tiles.hpp"
#include "zuna-app/src/voice/page.hpp"
#include "zuna-app/src/voice/room_sync.hpp"
#include "zuna-app/src/voice/tile_view.hpp"
#include "zuna-app/src/projetos/views.hpp"
#include "zuna-core/src/store/voice_step.hpp"

namespace zuna::shell {

// Runs inside the initialiser of the static table in `routes()`. Code reached from here must write
// through `r`: calling `routes()` before this returns would re-enter that initialiser, which is
// undefined behaviour. Installers handed `r` can also overwrite an entry, so a later line wins
// over an earlier one.
void install_routes(Routes& r) {
  r.overlays = ShellOverlays;
  // Shell::render calls this entry without testing it, so leaving it empty would throw
  // std::bad_function_call at the account gate. The banner and the overlays are tested first and
  // may be empty.
  r.account_entry = conta::AccountEntryPage;
  r.banner = verification_banner;
  r.rail_voice_tip = trilho::rail_voice_tip;
  social::install_profile_modal();
  social::install_creator_modal();
  r.conversations = pages::ConversationsPage;
  r.home = pages::HomePage;
  r.explore = explorar::ExplorePage;
  r.ranking = pages::LeaderboardPage;
  r.community = comunidade::CommunityView;
  // The hook's signature carries no window, so the shell's own is passed on.
  r.ensure_room_chat_input = [](Shell& sh, Cx& cx) { voice::ensure_room_chat_input(sh, sh.window(), cx); };
  comunidade::install_settings();
  modals::install_profile_page();
  modals::install_app_page();
  modals::install_create_dialog();
  conta::install_account_page();
  conta::install_birth_date_form();
  conta::install_notice_dialog();
  conta::install_report_dialog();
  projetos::install_project_modals();
  mural::install();
  explorar::install_explore_views();
  eventos::install_event_views();
  anuncios::install_ads_views(r);
  pets::install(r);
  install_chat_routes();
  apps::install_webview_host(r);
  apps::install_apps_modal(r);
  // The Store argument goes unused: the request is taken through a free function, not from the
  // instance passed in.
  r.take_voice_step_request = [](Store&) { return store::take_voice_step_request(); };
  // The pages draw the shell's one chat view and the voice room page in their slots.
  comunidade::view_slots().chat_pane = [](Shell& sh, const std::string& conversation, gui::Window& w,
                                          gui::Context<Shell>& cx) { return sh.chat_pane(conversation, w, cx); };
  comunidade::view_slots().voice_room = [](Shell& sh, const comunidade::VoiceRoomInfo& room, gui::Window& w,
                                           gui::Context<Shell>& cx) {
    // A room opened from a community page is never a call, so both mode flags are fixed here.
    voice::VoiceRoomProps props{.id = room.channel, .name = room.name, .caption = room.label, .art = room.art,
                                .voice_icon = true, .call_mode = false, .full = room.full};
    (void)w;
    return voice::voice_room_view(sh, props, cx);
  };
  pages::page_slots().voice_room = [](Shell& sh, const pages::CallStageRoom& room, gui::Window& w,
                                      gui::Context<Shell>& cx) {
    // One flag picks the mode: a community room gives voice_icon true and call_mode false, any
    // other room the reverse. `full` isn't set, so it keeps the default of VoiceRoomProps.
    voice::VoiceRoomProps props{.id = room.room, .name = room.name, .caption = room.title, .art = room.art,
                                .voice_icon = room.community_room, .call_mode = !room.community_room};
    (void)w;
    return voice::voice_room_view(sh, props, cx);
  };
  // Called from the window's frame-start hook, so it also runs on frames where the root is kept
  // and Shell::render doesn't run; nothing here may count on a render. bind_window_listeners calls
  // it directly for the first frame, whose hooks were looked up too early.
  r.video_begin_frame = [](gui::Window& w, gui::App& app) {
    voice::keep_kept_room(w, app);
    video::begin_frame(w);
    voice::begin_tile_frame(app);
  };
  r.video_end_frame = [](gui::App& app) {
    // The hook gets only the App, so the engine is reached through the global CoreHandle. Without
    // that global the frame's end is skipped.
    if (auto* h = app.try_global<CoreHandle>()) video::end_frame(h->core.read(app).store->engine());
  };
  // The chat view's assistant marks go to the store's seen map.
  chat::hooks().mark_ai_seen = [](Store& s, std::string_view key, std::string_view previous) {
    // An empty `previous` means there was no earlier mark and is passed as nullopt, so the store
    // isn't handed an empty string as if it were a mark; any other text goes through unchanged.
    s.mark_ai_seen(key, previous.empty() ? std::nullopt : std::optional<std::string_view>(previous));
  };
}

}  // namespace zuna::shell
