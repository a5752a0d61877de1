// Between the web view host and the rest of the app: the event channel each app keeps (its
// events applied on the UI thread), the kit's slot host, the shell's per-frame hooks and the
// state pump's web view steps.
//
// Thread contract: UI thread (the channel takes sends from the program's reader threads).
#pragma once

#include "gui/src/app.hpp"
#include "zuna-app/src/webview/host.hpp"

namespace zuna {
class Store;
class Shell;
}
namespace zuna::shell {
struct Routes;
}

namespace zuna::apps {

// The app's channel of web view events, made on first use; its events are applied inside an
// update of `Core` on the UI thread, which then redraws.
webview::EventSender webview_event_sender(gui::App& app);
// Applies the events waiting in the app's channel now (what the posted drain does).
void drain_webview_events(gui::App& app);

// The Shell's expanded stages are pruned by the state pump from now on.
void prune_expanded_for(gui::App& app, gui::WeakEntity<Shell> shell);

// The state pump's first steps: page messages to their room views, the preview slot dropped
// unless the bring tab shows a site, expanded stages without a session and room slots without
// a served session closed.
void webview_pump_step(Store& s, gui::App& app);

// The covered flag, the frame sweep, the kit's slot host and the pump step.
void install_webview_host(shell::Routes& r);

}  // namespace zuna::apps
