// One line per hosted view or hook; each owner adds its own.
#include "zuna-app/src/shell/routes.hpp"

#include "zuna-app/src/chat/chat_view.hpp"
#include "zuna-app/src/core.hpp"
#include "zuna-app/src/shell/chat_hosting.hpp"
#include "zuna-app/src/shell/overlays.hpp"
#include "zuna-app/src/video/tiles.hpp"

namespace zuna::shell {

void install_routes(Routes& r) {
  r.overlays = ShellOverlays;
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
