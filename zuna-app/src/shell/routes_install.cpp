// One line per hosted view or hook; each owner adds its own.
#include "zuna-app/src/shell/routes.hpp"

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/conta/entry.hpp"
#include "zuna-app/src/comunidade/settings.hpp"
#include "zuna-app/src/comunidade/view.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/account_inputs.hpp"
#include "zuna-app/src/trilho_voice_tip.hpp"
#include "zuna-app/src/explorar/explore.hpp"
#include "zuna-app/src/pages/conversations.hpp"
#include "zuna-app/src/pages/home.hpp"
#include "zuna-app/src/pages/rankings.hpp"
#include "zuna-app/src/shell/chat_hosting.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/social/profile_view.hpp"
#include "zuna-app/src/video/tiles.hpp"

namespace zuna::shell {

void install_routes(Routes& r) {
  r.overlays = ShellOverlays;
  r.account_entry = conta::AccountEntryPage;
  r.banner = verification_banner;
  r.rail_voice_tip = trilho::rail_voice_tip;
  social::install_profile_modal();
  r.conversations = pages::ConversationsPage;
  r.home = pages::HomePage;
  r.explore = explorar::ExplorePage;
  r.ranking = pages::RankingsPage;
  r.community = comunidade::CommunityView;
  comunidade::install_settings();
  install_chat_routes(r);
  r.video_begin_frame = [](gui::Window& w, gui::App&) { video::begin_frame(w); };
  r.video_end_frame = [](gui::App& app) {
    if (auto* h = app.try_global<CoreHandle>()) video::end_frame(h->core.read(app).store->engine());
  };
  // The chat view's assistant marks go to the store's seen map.
  chat::hooks().mark_ai_seen = [](Store& s, std::string_view key, std::string_view previous) {
    s.mark_ai_seen(key, previous.empty() ? std::nullopt : std::optional<std::string_view>(previous));
  };
}

}  // namespace zuna::shell
